// The list windows of the file, function and symbol lists: the marked text
// painted in the code-view colours with its links underlined, a click on a
// link carried out by the list model, and the Save bar of the file and
// function lists.
#include <QApplication>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/qt/list_browsers_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

QColor table_colour(int code)
{
    if (code < 0 || code > 18)
        code = 1;
    return ColourFromValue(GetDisplayColor(code));
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

QtFrameUi* frame_ui = nullptr;
QtListBrowsers seam;

}  // namespace

BrowserListWidget::BrowserListWidget(std::string text, ListKind kind, QWidget* parent)
    : QAbstractScrollArea(parent), kind_(kind)
{
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setFont(FontFromRecord(TheDisplaySettings().fonts[FONT_BROWSER].record));
    const QFontMetrics m(viewport()->font());
    lineHeight_ = std::max(1, m.height());
    charWidth_ = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    setText(std::move(text));
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { viewport()->update(); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { viewport()->update(); });
}

void BrowserListWidget::setText(std::string text)
{
    lines_ = split_lines(text);
    layout();
    viewport()->update();
}

std::string BrowserListWidget::text() const
{
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i != 0)
            out += '\n';
        out += lines_[i];
    }
    return out;
}

void BrowserListWidget::layout()
{
    size_t widest = 0;
    links_.clear();
    for (size_t row = 0; row < lines_.size(); ++row) {
        const std::string& line = lines_[row];
        size_t column = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\x01') {
                ++i;
                continue;
            }
            if (line[i] == LINK_START && i + 1 < line.size()) {
                const size_t end = line.find(LINK_END, i + 2);
                const size_t stop = end == std::string::npos ? line.size() : end;
                std::string shown;
                for (size_t k = i + 2; k < stop; ++k)
                    if (line[k] == '\x01')
                        ++k;
                    else
                        shown += line[k];
                links_.push_back({row, column, column + shown.size(), std::string(1, line[i + 1]) + shown});
                column += shown.size();
                i = stop;
                continue;
            }
            if (line[i] != LINK_END)
                ++column;
        }
        widest = std::max(widest, column);
    }
    const int page = std::max(1, viewport()->height() / lineHeight_);
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(lines_.size()) - page));
    verticalScrollBar()->setPageStep(page);
    const int columns = std::max(1, viewport()->width() / charWidth_);
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(widest) - columns));
    horizontalScrollBar()->setPageStep(columns);
}

void BrowserListWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layout();
}

void BrowserListWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    const QFontMetrics m(viewport()->font());
    QFont underlined = viewport()->font();
    underlined.setUnderline(true);
    const int top = verticalScrollBar()->value(), left = horizontalScrollBar()->value();
    // A colour mark holds on to the next mark, across line ends too.
    QColor fg = table_colour(1);
    for (size_t row = 0; row < lines_.size() && row < static_cast<size_t>(top); ++row)
        for (size_t i = 0; i + 1 < lines_[row].size(); ++i)
            if (lines_[row][i] == '\x01')
                fg = table_colour(static_cast<unsigned char>(lines_[row][++i]));
    for (size_t row = static_cast<size_t>(top); row < lines_.size(); ++row) {
        const int y = static_cast<int>(row - static_cast<size_t>(top)) * lineHeight_;
        if (y > viewport()->height())
            break;
        const std::string& line = lines_[row];
        bool inLink = false;
        int column = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\x01' && i + 1 < line.size()) {
                fg = table_colour(static_cast<unsigned char>(line[++i]));
                continue;
            }
            if (line[i] == LINK_START) {
                ++i;
                inLink = true;
                continue;
            }
            if (line[i] == LINK_END) {
                inLink = false;
                continue;
            }
            if (column >= left) {
                painter.setFont(inLink ? underlined : viewport()->font());
                painter.setPen(fg);
                painter.drawText((column - left) * charWidth_, y + m.ascent(), QString(QLatin1Char(line[i])));
            }
            ++column;
        }
    }
}

const BrowserListWidget::Link* BrowserListWidget::linkAt(const QPoint& at) const
{
    const size_t row = static_cast<size_t>(verticalScrollBar()->value() + at.y() / lineHeight_);
    const size_t column = static_cast<size_t>(horizontalScrollBar()->value() + at.x() / charWidth_);
    for (const Link& l : links_)
        if (l.row == row && column >= l.first && column < l.end)
            return &l;
    return nullptr;
}

void BrowserListWidget::clickLink(size_t row, const std::string& link, int keyFlags)
{
    std::string above;
    for (size_t i = 0; i <= row && i < lines_.size(); ++i)
        above += lines_[i] + "\n";
    std::string line = row < lines_.size() ? lines_[row] : std::string();
    OpenBrowserSelection(link, keyFlags, above, &line);
    if (row < lines_.size() && line != lines_[row]) {
        lines_[row] = line;
        layout();
        viewport()->update();
    }
}

void BrowserListWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    if (const Link* l = linkAt(event->pos())) {
        const Link copy = *l;
        clickLink(copy.row, copy.text, (event->modifiers() & Qt::ShiftModifier) != 0 ? LINK_KEY_SHIFT : 0);
    }
}

void BrowserListWidget::command(int id)
{
    if (id != 118 || kind_ == LIST_NONE || !InteractivePlatform())
        return;
    const bool files = kind_ == LIST_FILES;
    const QString name = QFileDialog::getSaveFileName(
        this, "File List", {}, files ? "Files(*.fls);;All Files(*.*)" : "Functions(*.fns);;All Files(*.*)");
    if (name.isEmpty())
        return;
    if (files)
        SaveFileList(name.toStdString());
    else
        SaveFunctionList(name.toStdString());
}

bool QtListBrowsers::OpenListWindow(std::string_view title, std::string text, ListKind kind, std::string_view)
{
    if (frame_ui == nullptr)
        return false;
    auto* pane = new BrowserListWidget(std::move(text), kind);
    HostWindow* host = frame_ui->createHost("LISTHOST", QString::fromStdString(std::string(title)), pane);
    if (host == nullptr) {
        delete pane;
        return false;
    }
    if (kind != LIST_NONE) {
        auto* bar = new ChildMenuBarWidget(BuildMenu(ListMenuRows()), pane, 0, nullptr);
        bar->onCommand = [pane](int id, int) { pane->command(id); };
        host->setBar(0, bar);
    }
    host->resize(520, 320);
    last_ = pane;
    return true;
}

void InstallListBrowsers(QtFrameUi* frame)
{
    frame_ui = frame;
    SetListBrowsersUi(frame != nullptr ? &seam : nullptr);
}

QtListBrowsers& TheQtListBrowsers() { return seam; }

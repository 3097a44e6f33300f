// The file, function and symbol lists in list windows: the window is the
// frame's list window; this part gives it the list's text, finds its links,
// carries a clicked link out through the list model and runs Save and
// Print of the file and function lists.
#include <QFileDialog>

#include "debugger/ui/model/list_printing.h"
#include "debugger/ui/model/popup_menus.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/qt/list_browsers_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/selection_popups_qt.h"

namespace {

// Shows marked text lists in list windows, works out where the links stand in them and passes link
// clicks, Save and Print on to the list model. InstallListBrowsers has to run with a frame first:
// it registers the opener and fills the shared action table through which clicks and bar commands
// reach the widget behind a ListWindow. The widget keeps no copy of the text but reads it from the
// window's view on every use, so rows and links follow the present text.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // With <= a final newline yields one more, empty line: "a\n" gives "a" and "", and an empty
    // text gives one empty line, so the result is never empty.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Serves here only as a switch: while it is null, OpenListWindow opens nothing.
QtFrameUi* frame_ui = nullptr;
QtListBrowsers seam;

// Null when the list has no window or its window is not a BrowserListWidget, so callers test the
// result.
BrowserListWidget* widget_of(ListWindow& list) { return dynamic_cast<BrowserListWidget*>(
        static_cast<ListWindowWidget*>(list.view.window)); }

// The lists' actions for every list window.
void install_actions()
{
    ListActions& actions = TheListActions();
    actions.openSelection = [](std::string_view item, ListWindow& list, int, int y, int keys) {
        BrowserListWidget* w = widget_of(list);
        if (w == nullptr || item.empty())
            return;
        // The row clicked, counted from the top of the whole text: with topLine 10, a line height
        // of 16 and y 40 it is 10 + 2 = 12. The max keeps a height of 0 from dividing by zero.
        const int row = list.view.topLine + y / std::max(1, list.view.lineHeight);
        // A negative row becomes 0 before the cast, which would otherwise turn it into a huge
        // index.
        w->clickLink(static_cast<size_t>(std::max(0, row)), std::string(item),
                     (keys & KEY_SHIFT) != 0 ? LINK_KEY_SHIFT : 0);
    };
    actions.command = [](ListWindow& list, int id) {
        // These two need the widget, which knows the kind of list to write; other ids go to the
        // popup commands. Without a widget they are dropped.
        if (id == 118 || id == 121) {
            if (BrowserListWidget* w = widget_of(list))
                w->command(id);
            return;
        }
        RunPopupCommand(id);
    };
}

}  // namespace

BrowserListWidget::BrowserListWidget(ListWindow& list, QWidget* parent) : ListWindowWidget(list, parent) {}

std::string BrowserListWidget::text() const
{
    const auto& text = list().view.text;
    return text ? *text : std::string();
}

// Rebuilds the cache on each call, so the reference, and a pointer from linkAt, hold only until
// the next call.
const std::vector<BrowserListWidget::Link>& BrowserListWidget::links() const
{
    links_.clear();
    const std::vector<std::string> lines = split_lines(text());
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        // Counts shown characters, while i counts bytes; markup moves i but not the column, which
        // lets a link be compared with a mouse position.
        size_t column = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            // This byte and the one after it are markup and take no column.
            if (line[i] == '\x01') {
                ++i;
                continue;
            }
            // After LINK_START comes the kind letter, then the shown text. For "ab", LINK_START,
            // "Vcnt", LINK_END, "x" the link has first 2, end 5 and text "Vcnt", and the x stands
            // in column 5.
            if (line[i] == LINK_START && i + 1 < line.size()) {
                const size_t end = line.find(LINK_END, i + 2);
                // A link without an end mark runs to the end of its line.
                const size_t stop = end == std::string::npos ? line.size() : end;
                std::string shown;
                for (size_t k = i + 2; k < stop; ++k)
                    if (line[k] == '\x01')
                        ++k;
                    else
                        shown += line[k];
                links_.push_back({row, column, column + shown.size(), std::string(1, line[i + 1]) + shown});
                column += shown.size();
                // Leaves i on the end mark; the loop's own step then passes it.
                i = stop;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c < 0x13 || c > 0x1A)
                ++column;
        }
    }
    return links_;
}

int BrowserListWidget::lineHeight() const { return std::max(1, list().view.lineHeight); }
int BrowserListWidget::charWidth() const { return std::max(1, list().view.charWidth); }

const BrowserListWidget::Link* BrowserListWidget::linkAt(const QPoint& at) const
{
    // Pixels become a row and column of the whole text by adding the scroll position, the same
    // terms in which links() records its places.
    const size_t row = static_cast<size_t>(list().view.topLine + at.y() / lineHeight());
    const size_t column = static_cast<size_t>(list().view.leftColumn + at.x() / charWidth());
    for (const Link& l : links())
        if (l.row == row && column >= l.first && column < l.end)
            return &l;
    return nullptr;
}

void BrowserListWidget::clickLink(size_t row, const std::string& link, int keyFlags)
{
    const std::vector<std::string> lines = split_lines(text());
    std::string above;
    // The clicked line itself is included, as the last one. A row past the end gives the whole
    // text here and an empty line below.
    for (size_t i = 0; i <= row && i < lines.size(); ++i)
        above += lines[i] + "\n";
    std::string line = row < lines.size() ? lines[row] : std::string();
    ListWindow& record = list();
    // The line goes by pointer so that the model can change it; the comparison below finds out
    // whether it did.
    OpenBrowserSelection(link, keyFlags, above, &line);
    if (!link.empty() && link[0] == 'V') {
        // A variable of another window's list: its popup at the pointer.
        ShowVariablePopup(this, (keyFlags & LINK_KEY_SHIFT) != 0 ? KEY_SHIFT : 0);
        return;
    }
    // The activation switch is rewritten in place (same length).
    if (row < lines.size() && line != lines[row] && line.size() == lines[row].size()) {
        // The rows here count from 0 and the call gets one more: row 4 is passed as 5.
        OverwriteListLine(record, static_cast<int>(row) + 1, line);
        viewport()->update();
    }
}

void BrowserListWidget::command(int id)
{
    const int value = kind();
    if (value == LIST_NONE)
        return;
    // Printing comes before the platform test because only Save opens a file dialog here.
    if (id == 121) {
        if (value == LIST_FILES)
            PrintFileList();
        else
            PrintFunctionList();
        return;
    }
    if (id != 118 || !InteractivePlatform())
        return;
    const bool files = value == LIST_FILES;
    const QString name = QFileDialog::getSaveFileName(
        this, "File List", {}, files ? "Files(*.fls);;All Files(*.*)" : "Functions(*.fns);;All Files(*.*)");
    // A cancelled dialog gives an empty name.
    if (name.isEmpty())
        return;
    if (files)
        SaveFileList(name.toStdString());
    else
        SaveFunctionList(name.toStdString());
}

bool QtListBrowsers::OpenListWindow(std::string_view title, std::string text, ListKind kind, std::string_view file)
{
    if (frame_ui == nullptr)
        return false;
    // LIST_HOSTED brings the bar with Save and Print; a list of kind LIST_NONE has nothing for
    // them to write and opens without it.
    ListWindow* list = CreateListWindow(title, kind == LIST_NONE ? LIST_SYMBOLS : LIST_HOSTED, kind, file);
    if (list == nullptr)
        return false;
    AppendBufferStrings(list->view, {text});
    ListTextLoaded(*list, 0);
    // Held in a QPointer, which turns null by itself when the widget is deleted.
    last_ = widget_of(*list);
    return last_ != nullptr;
}

void InstallListBrowsers(QtFrameUi* frame)
{
    frame_ui = frame;
    // The seam is a static object, so the registered pointer stays valid; a null frame takes it
    // out again and empties the action table.
    SetListBrowsersUi(frame != nullptr ? &seam : nullptr);
    if (frame != nullptr)
        install_actions();
    else
        TheListActions() = {};
}

QtListBrowsers& TheQtListBrowsers() { return seam; }

// The frame's dialogs: the About box, the KEYBIND dialog and the splash.
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/splash.h"
#include "debugger/ui/qt/qt_frame.h"

// Puts up three windows whose content comes from the model layer. The about box and the splash
// take their texts from Versions(), while the key dialog keeps no binding state of its own. Its
// buttons, list and function keys change model_, and sync() then copies the model's state back
// into the widgets, so the model has the last word on what is shown. The splash measures its texts
// first, lets LayoutSplash place them, and later paints from the stored fonts and rectangles.
AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About Kiv");
    const VersionTexts& v = Versions();
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel;
    icon->setPixmap(FrameIcon("KIVIcon").pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    // Static texts 115, 116, 141, 142, 143 and 144, centred.
    const std::pair<int, QString> texts[] = {
        {115, "for 68HCS12(Paged) BDM"},
        {116, "Varnel Format"},
        {141, QString::fromStdString(v.kernel)},
        {142, QString::fromStdString(v.processor)},
        {143, QString::fromStdString(v.target)},
        {144, QString::fromStdString(v.copyright)},
    };
    for (const auto& [id, text] : texts) {
        auto* label = new QLabel(text);
        label->setObjectName(QString::number(id));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    // done(0) gives the same result as QDialog::Rejected, so a caller cannot tell OK from Escape.
    QObject::connect(ok, &QPushButton::clicked, this, [this] { done(0); });
    layout->addWidget(ok, 0, Qt::AlignCenter);
    setMinimumSize(300, 195);
}

KeyBindDialog::KeyBindDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Key Binding");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);

    auto* group = new Group3D("&Key Selection");
    auto* keys = new QGridLayout(group);
    // The top margin is one text line plus 16 pixels, so the key rows move down as the group's
    // font grows.
    keys->setContentsMargins(10, group->fontMetrics().height() + 16, 10, 10);
    for (int k = 0; k < FUNCTION_KEYS; ++k) {
        auto* button = new QPushButton(QString("F%1").arg(k + 1));
        button->setFocusPolicy(Qt::NoFocus);
        const int id = KeyBindingDialog::KEY_FIRST + k;
        controls_[id] = button;
        QObject::connect(button, &QPushButton::clicked, this, [this, id] { press(id); });
        // Six keys to a row: F8 has k = 7 and lands in row 1, column 1. Shift and Ctrl take row 2,
        // so more than twelve keys would run into them.
        keys->addWidget(button, k / 6, k % 6);
    }
    for (auto [id, text, column] : {std::tuple{KeyBindingDialog::SHIFT, "Shift", 0},
                                    std::tuple{KeyBindingDialog::CTRL, "Ctrl", 1}}) {
        auto* button = new QPushButton(text);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        controls_[id] = button;
        // The id is captured by an initialiser because a structured binding cannot be captured by
        // plain name before C++20.
        QObject::connect(button, &QPushButton::clicked, this, [this, id = id] { press(id); });
        // Shift covers columns 0 to 2 and Ctrl columns 3 to 5, half of the six key columns each.
        keys->addWidget(button, 2, column * 3, 1, 3);
    }
    layout->addWidget(group);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Key:"), 0, 0);
    keyField_ = new ReadEdit;
    controls_[KeyBindingDialog::KEY_FIELD] = keyField_;
    fields->addWidget(keyField_, 0, 1);
    fields->addWidget(new QLabel("Binding:"), 1, 0);
    binding_ = new QComboBox;
    // The list index goes straight to model_.Select() and comes back from selection(), so the
    // items must stay in the order of KeyBindingCommands().
    for (const KeyCommand& c : KeyBindingCommands())
        binding_->addItem(c.name);
    // Qt selects the first item added to an empty box; -1 clears that until the model supplies a
    // selection.
    binding_->setCurrentIndex(-1);
    controls_[KeyBindingDialog::BINDING] = binding_;
    QObject::connect(binding_, &QComboBox::activated, this, [this](int index) {
        if (syncing_)
            return;
        model_.Select(index);
        sync();
    });
    fields->addWidget(binding_, 1, 1);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    for (auto [id, text] : {std::pair{KeyBindingDialog::SET, "Set"}, std::pair{KeyBindingDialog::CLEAR, "Clear"},
                            std::pair{KeyBindingDialog::CLOSE, "&Close"},
                            std::pair{KeyBindingDialog::CANCEL, "&Cancel"}}) {
        auto* button = new QPushButton(text);
        button->setAutoDefault(false);
        controls_[id] = button;
        QObject::connect(button, &QPushButton::clicked, this, [this, id = id] { press(id); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // The model opens last because sync() uses the fields and the Shift and Ctrl buttons, which
    // must exist by then.
    model_.Open();
    sync();
}

QWidget* KeyBindDialog::control(int id) const
{
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

// The button's id goes to the model, whose answer says whether the dialog ends. The widgets are
// synced first, then the model's result becomes the dialog's.
void KeyBindDialog::press(int id)
{
    bool ends = model_.Press(id);
    sync();
    if (ends)
        done(model_.result());
}

// Copies the model's state into the widgets. A click has already toggled Shift or Ctrl on its own,
// so setChecked() here restores agreement with the model. While syncing_ is set, the list's
// handler ignores calls, so a refresh cannot feed back as a choice.
void KeyBindDialog::sync()
{
    syncing_ = true;
    keyField_->setText(QString::fromStdString(model_.keyText()));
    binding_->setCurrentIndex(model_.selection());
    static_cast<QPushButton*>(control(KeyBindingDialog::SHIFT))->setChecked(model_.shift());
    static_cast<QPushButton*>(control(KeyBindingDialog::CTRL))->setChecked(model_.ctrl());
    syncing_ = false;
}

void KeyBindDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12) {
        // The key is passed as an offset from KEY_F1: F3 becomes KEY_F1 + 2. Other keys go on to
        // QDialog, which handles Escape and Enter.
        model_.FunctionKeyDown(KEY_F1 + (event->key() - Qt::Key_F1));
        sync();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KeyBindDialog::paintEvent(QPaintEvent*)
{
    // The dialogs' look: a raised frame inset 3/4, a sunken one 4/5 further in.
    QPainter p(this);
    QRect r = rect();
    // right() is the last column inside the dialog, not one past it. At a width of 200 it is 199,
    // so the raised frame runs from column 3 to 195 and the sunken one from 7 to 190.
    Draw3DFrame(p, QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(r.right() - 4, r.bottom() - 4)), true);
    Draw3DFrame(p, QRect(QPoint(r.left() + 7, r.top() + 7), QPoint(r.right() - 9, r.bottom() - 9)), false);
}

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    const VersionTexts& v = Versions();
    // The order must match SplashTexts(): index i pairs a text with its scale, colours, font and
    // rectangle.
    texts_ = {QString::fromStdString(v.kernelVersion), SPLASH_TITLE, QString::fromStdString(v.copyright),
              SPLASH_FORMAT};
    const int base = QFontMetrics(QApplication::font()).height();
    SplashInput in;
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the desktop size keeps the values SplashInput starts with.
    if (screen != nullptr) {
        in.desktopWidth = screen->geometry().width();
        in.desktopHeight = screen->geometry().height();
    }
    for (size_t i = 0; i < 4; ++i) {
        QFont f("Times New Roman");
        f.setStyleHint(QFont::Serif);
        f.setBold(true);
        f.setItalic(true);
        f.setPixelSize(SplashTexts()[i].scale * base);
        // The font that is measured here is kept for painting, so the drawn text matches the
        // widths and heights given to the layout.
        fonts_[i] = f;
        QFontMetrics m(f);
        in.widths[i] = m.horizontalAdvance(texts_[i]);
        in.heights[i] = m.height();
    }
    layout_ = LayoutSplash(in);
    setGeometry(layout_.window.left, layout_.window.top, layout_.window.width(), layout_.window.height());
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    Draw3DFrame(p, rect().adjusted(1, 1, -1, -1), true);
    for (size_t i = 0; i < 4; ++i) {
        const Rect& r = layout_.texts[i];
        QRect box(r.left, r.top, r.width(), r.height());
        p.setFont(fonts_[i]);
        // The shadow is drawn first and the face over it, one pixel up and left; the other order
        // would cover the face.
        p.setPen(ColourFromValue(SplashTexts()[i].shadow));
        p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, texts_[i]);
        p.setPen(ColourFromValue(SplashTexts()[i].face));
        p.drawText(box.translated(-1, -1), Qt::AlignCenter | Qt::TextDontClip, texts_[i]);
    }
    const Rect& icon = layout_.icon;
    p.drawPixmap(icon.left, icon.top, FrameIcon("KIVIcon").pixmap(32, 32));
}

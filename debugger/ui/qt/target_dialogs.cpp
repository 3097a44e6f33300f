// The target layer's dialogs over its logic (target_options, load_writes,
// realtime_views, flash_dialog, hardware_breaks).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <utility>
#include <vector>

#include "debugger/kernel/run_state.h"
#include "debugger/target/flash_dialog.h"
#include "debugger/target/flash_family_hcs12.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/realtime_views.h"
#include "debugger/target/target_options.h"
#include "debugger/ui/model/hardware_break_dialogs.h"
#include "debugger/ui/model/setup_dialog.h"
#include "debugger/ui/model/target_dialog_models.h"
#include "debugger/ui/model/target_dialogs.h"
#include "debugger/ui/qt/dialog_controls.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/target_dialogs_qt.h"

namespace {

// Builds the target layer's modal dialogs in code, runs them and hands the entries to the target
// code. Controls carry their number as object name; follow_model sends clicks and typed texts to a
// model by that number, and show_model puts the model's state back on the controls. Dialogs with a
// model take their result from it rather than from the widgets. InstallQtTargetDialogs has to run
// first: it stores the owner callback kept here and fills the table of runners.
std::function<QWidget*()> dialog_owner;

// Asked anew for each dialog, so the parent may differ from one opening to the next. With no
// callback installed the dialog simply has no parent.
QWidget* owner() { return dialog_owner ? dialog_owner() : nullptr; }

// The object name is the key by which show_model, follow_model and TargetDialogControl find a
// control, so a number must be unique within its dialog. The widget comes back with its own type,
// so creation and numbering fit in one expression.
template <typename W>
W* numbered(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Radio buttons standing for values of one field (exclusive among
// themselves only: several fields share a group box).
struct RadioSet {
    std::vector<std::pair<QRadioButton*, int>> buttons;
    QButtonGroup* exclusive = nullptr;
    void add(QWidget* parent, QGridLayout* grid, int row, int column, int id, const char* text, int value)
    {
        // Qt makes radio buttons with the same parent exclude each other. Several sets can sit in
        // one group box, so each set needs its own button group, or picking an access kind would
        // clear the compare size beside it. The dialog owns the group, which therefore doesn't
        // depend on the life of the RadioSet.
        if (exclusive == nullptr)
            exclusive = new QButtonGroup(parent);
        auto* b = numbered(new QRadioButton(text, parent), id);
        exclusive->addButton(b);
        grid->addWidget(b, row, column);
        buttons.emplace_back(b, value);
    }
    void set(int value, int fallback)
    {
        for (auto& [b, v] : buttons)
            if (v == value) {
                b->setChecked(true);
                return;
            }
        set(fallback, fallback == value ? 0 : fallback);
    }
    int value() const
    {
        for (const auto& [b, v] : buttons)
            if (b->isChecked())
                return v;
        return buttons.empty() ? 0 : buttons.back().second;
    }
};

// A group box with a grid, at a place of the dialog's grid.
QGridLayout* group(QWidget* parent, QGridLayout* grid, int id, const char* title, int row, int column, int span = 1)
{
    auto* box = numbered(new QGroupBox(title, parent), id);
    grid->addWidget(box, row, column, 1, span);
    // The layout is installed on the box, so widgets added to it become the box's children and are
    // hidden or disabled along with it.
    return new QGridLayout(box);
}

QPushButton* button(QWidget* parent, QGridLayout* grid, int id, const char* text, int row, int column)
{
    auto* b = numbered(new QPushButton(text, parent), id);
    grid->addWidget(b, row, column);
    return b;
}

QLineEdit* edit(QWidget* parent, QGridLayout* grid, int id, const char* label, int labelId, int row, int column,
                std::optional<EditClass> kind = std::nullopt)
{
    // With a kind given, the field is a FilteredEdit of that class; without one it takes free
    // text, as file names need. The cast gives both branches of the conditional a common type.
    QLineEdit* e = numbered(kind ? static_cast<QLineEdit*>(new FilteredEdit(*kind, parent)) : new QLineEdit(parent), id);
    auto* l = numbered(new QLabel(label, parent), labelId);
    // The buddy makes the label's underlined letter move the focus to the field.
    l->setBuddy(e);
    grid->addWidget(l, row, column);
    // A field takes two grid columns: a call with column 2 puts the label in 2 and the edit in 3,
    // so the next free column is 4.
    grid->addWidget(e, row, column + 1);
    return e;
}

// The status field of the flash and verify dialogs: its text, and a red bar
// from the left over the part done.
class ProgressField : public ReadEdit {
public:
    explicit ProgressField(QWidget* parent) : ReadEdit(parent) { setEnabled(false); }
    // Out-of-range values are clamped to 0 and 1. The bar is repainted at once, not merely
    // scheduled, because progress is reported from inside a button's handler, while the event loop
    // isn't getting its turn.
    void setFraction(double f)
    {
        fraction_ = f < 0 ? 0 : f > 1 ? 1 : f;
        repaint();
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class draws first, so the bar lies over the text. At a width of 200 and a
        // fraction of 0.25 it covers the left 50 pixels; at 0 only the text is seen.
        ReadEdit::paintEvent(event);
        if (fraction_ <= 0)
            return;
        QPainter p(this);
        p.fillRect(QRect(0, 0, static_cast<int>(width() * fraction_), height()), QColor(255, 0, 0));
    }

private:
    double fraction_ = 0;
};

// Shows the model's controls: shown, enabled, checked, changed label texts.
void show_model(QWidget* d, const ControlDialog& m)
{
    // The search is recursive, so controls inside group boxes are reached as well.
    for (QWidget* w : d->findChildren<QWidget*>()) {
        bool ok = false;
        const int id = w->objectName().toInt(&ok);
        // Widgets without a number, such as plain captions, aren't known to the model and keep
        // their state.
        if (!ok)
            continue;
        w->setVisible(m.Shown(id));
        w->setEnabled(m.Enabled(id));
        // Setting a check from code sends toggled but not clicked, and follow_model listens to
        // clicked, so showing the model doesn't feed back into it. A label whose model text is
        // empty keeps the caption it was built with.
        if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && b->isCheckable()) {
            // An exclusive group unchecks the others itself.
            if (m.Checked(id) || !m.IsRadio(id))
                b->setChecked(m.Checked(id));
        } else if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && !m.Text(id).empty()) {
            l->setText(q(m.Text(id)));
        }
    }
}

// The dialog's controls follow the model: clicks and typed texts go to it
// by control number, and it is shown again after each click.
void follow_model(QWidget* d, ControlDialog& m)
{
    // Has to run after all numbered controls are created, since later ones would not be connected.
    // The model is captured by reference and must stay alive while the dialog runs. Combo boxes
    // are not handled here; dialogs that have them connect them separately.
    for (QWidget* w : d->findChildren<QWidget*>()) {
        bool ok = false;
        const int id = w->objectName().toInt(&ok);
        if (!ok)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The text is set before the signal is connected, so the first fill isn't sent back to
            // the model as an edit. From then on typing only updates the model; the controls are
            // not shown again for it.
            e->setText(q(m.Text(id)));
            QObject::connect(e, &QLineEdit::textChanged, d,
                             [&m, id](const QString& text) { m.SetText(id, text.toStdString()); });
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && b->isCheckable()) {
            // The whole dialog is shown again, not just this button, because one choice can
            // enable, hide or relabel others.
            QObject::connect(b, &QAbstractButton::clicked, d, [d, &m, id] {
                m.Click(id);
                show_model(d, m);
            });
        }
    }
    show_model(d, m);
}

// --- Ram Address, Speed, Refresh Timing ---------------------------------------

// A dialog of one edit with "&Ok" and "&Cancel" (the resource's controls);
// OK runs `ok` (false: stays).
std::optional<std::string> one_field(const char* resource, std::string_view shown,
                                     const std::function<bool(const std::string&)>& ok)
{
    // An unknown resource gives the same empty result as Cancel.
    const OneFieldDialog* r = FindOneFieldDialog(resource);
    if (r == nullptr)
        return std::nullopt;
    FramedDialog d(owner());
    d.setObjectName(r->resource);
    d.setWindowTitle(r->title);
    auto* grid = new QGridLayout(&d);
    grid->setContentsMargins(16, 16, 16, 16);
    // Any filter other than Hex or Decimal leaves the kind empty, and the edit then accepts any
    // text.
    std::optional<EditClass> kind;
    if (r->filter == FieldFilter::Hex)
        kind = EditClass::HexEdit;
    else if (r->filter == FieldFilter::Decimal)
        kind = EditClass::NumEdit;
    QLineEdit* e = edit(&d, grid, r->edit, r->label, 0, 0, 0, kind);
    e->setText(q(shown));
    auto* okButton = button(&d, grid, r->ok, "&Ok", 1, 0);
    auto* cancel = button(&d, grid, r->cancel, "&Cancel", 1, 1);
    okButton->setDefault(true);
    QObject::connect(okButton, &QPushButton::clicked, &d, [&] {
        if (ok(e->text().toStdString()))
            d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog is closed but not yet destroyed, so its edit can still be read.
    return e->text().toStdString();
}

bool run_ram_address()
{
    // The address is applied inside the OK handler, and the handler accepts any text, so OK closes
    // the dialog each time. The result only tells OK from Cancel.
    return one_field("RAMFLASH", RamAddressText(),
                     [](const std::string& text) {
                         ApplyRamAddress(text);
                         return true;
                     })
        .has_value();
}

std::optional<std::string> run_speed(std::string_view shown)
{
    // Nothing is applied here: the typed text goes back to the caller, and no value means the
    // dialog was cancelled.
    return one_field("SPEED", shown, [](const std::string&) { return true; });
}

bool run_timer()
{
    return one_field("TIMER", std::to_string(RealTime().timingMs),
                     [](const std::string& text) {
                         ApplyRefreshTiming(text);
                         return true;
                     })
        .has_value();
}

// --- Verify FLASH ---------------------------------------------------------------

bool run_verify()
{
    FramedDialog d(owner());
    d.setObjectName("VERIFY");
    d.setWindowTitle("Verify FLASH");
    auto* grid = new QGridLayout(&d);
    grid->setContentsMargins(16, 16, 16, 16);
    // The literal control numbers in this dialog have to agree with the VERIFY_ constants used
    // below, since the model and the lookups go by number.
    QLineEdit* file = edit(&d, grid, 20211, "&File:", 20210, 0, 0);
    file->setText(q(VerifyDialogFile()));
    auto* browse = button(&d, grid, 20212, "&Browse", 0, 2);
    QGridLayout* capture = group(&d, grid, 20203, "Capture", 1, 0, 2);
    RadioSet all;
    all.add(&d, capture, 0, 0, 20204, "&All", 0);
    all.add(&d, capture, 0, 1, 20205, "&Select", 1);
    edit(&d, capture, 20206, "F&rom:", 20208, 1, 0, EditClass::HexEdit);
    edit(&d, capture, 20207, "&To:", 20209, 2, 0, EditClass::HexEdit);
    QGridLayout* kind = group(&d, grid, 20214, "&Adresses:", 2, 0, 2);
    RadioSet physical;
    physical.add(&d, kind, 0, 0, 123, "Ph&ysical", 1);
    physical.add(&d, kind, 0, 1, 124, "Pa&ged", 0);
    auto* progress = numbered(new ProgressField(&d), 20213);
    grid->addWidget(progress, 3, 0, 1, 3);
    auto* verify = button(&d, grid, 20202, "&Verify", 4, 0);
    auto* cancel = button(&d, grid, 20201, "&Cancel", 4, 1);
    verify->setDefault(true);

    VerifyModel model(VerifyDialogFile(), VerifyAddressesPhysical());
    follow_model(&d, model);
    // Connected after follow_model on purpose of order: Qt calls handlers in the order they were
    // connected, so the model has already taken the click when Physical() is read. The lookup
    // result is used without a null check, so both numbers must belong to buttons made above.
    for (int id : {VERIFY_PHYSICAL, VERIFY_PAGED})
        QObject::connect(static_cast<QAbstractButton*>(TargetDialogControl(&d, id)), &QAbstractButton::clicked, &d,
                         [&model] { SetVerifyAddressesPhysical(model.Physical()); });
    // Setting the field's text also updates the model through the textChanged connection, so a
    // browsed name needs no further step. A cancelled file dialog returns an empty name and keeps
    // the old one.
    QObject::connect(browse, &QPushButton::clicked, &d, [&] {
        QString chosen = QFileDialog::getOpenFileName(&d, "Select File", {}, "S-RECORD Files(*.s19)");
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    QObject::connect(verify, &QPushButton::clicked, &d, [&] {
        progress->setFraction(0);
        // With 512 of 2048 read the bar stands at a quarter. A size of 0 is skipped because it
        // can't be divided by.
        auto shown = [progress](uint64_t read, uint64_t size, uint32_t) {
            if (size != 0)
                progress->setFraction(static_cast<double>(read) / static_cast<double>(size));
        };
        // The entries come from the model, which holds what was typed so far. A false result keeps
        // the dialog open for another try.
        if (VerifyDialogVerify(model.Text(VERIFY_FILE), model.Select(), model.Text(VERIFY_FROM),
                               model.Text(VERIFY_TO), shown))
            d.accept();
    });
    // Alone among the Cancel buttons here, this one also requests a stop, and does so before the
    // dialog closes.
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] {
        RequestStop();
        d.reject();
    });
    return d.exec() == QDialog::Accepted;
}

// --- Memory Window Configuration ------------------------------------------------

std::optional<std::pair<std::string, MemoryViewConfig>> run_realtime_config(std::string_view address,
                                                                            const MemoryViewConfig& config)
{
    FramedDialog d(owner());
    d.setObjectName("KIVDATA_CONF");
    d.setWindowTitle("Memory Window Configuration");
    auto* grid = new QGridLayout(&d);
    grid->setContentsMargins(16, 16, 16, 16);
    QLineEdit* field = edit(&d, grid, 704, "Address", 703, 0, 0);
    field->setText(q(address));
    QGridLayout* ascii = group(&d, grid, 714, "ASCII", 1, 0);
    RadioSet asciiSet;
    asciiSet.add(&d, ascii, 0, 0, 715, "On", 1);
    asciiSet.add(&d, ascii, 0, 1, 716, "Off", 0);
    QGridLayout* unit = group(&d, grid, 706, "Unit", 1, 1);
    RadioSet unitSet;
    unitSet.add(&d, unit, 0, 0, 711, "Byte", 1);
    unitSet.add(&d, unit, 0, 1, 712, "Word", 2);
    unitSet.add(&d, unit, 0, 2, 713, "Long", 4);
    QGridLayout* format = group(&d, grid, 705, "Format", 2, 0, 2);
    RadioSet formatSet;
    formatSet.add(&d, format, 0, 0, 707, "Binary", 1);
    formatSet.add(&d, format, 0, 1, 708, "Octal", 2);
    formatSet.add(&d, format, 0, 2, 709, "Decimal", 3);
    formatSet.add(&d, format, 0, 3, 710, "Hexadecimal", 4);
    auto* ok = button(&d, grid, 701, "OK", 3, 0);
    auto* cancel = button(&d, grid, 702, "Cancel", 3, 1);
    ok->setDefault(true);
    // The model takes the current settings as its start; choices made in the dialog change only
    // the model until the result is returned.
    RealTimeConfigModel model(std::string(address), config);
    follow_model(&d, model);
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        // An empty address, or one that evaluates to nothing (its message
        // shown), keeps the dialog open.
        if (model.AddressGiven() && ResolveRealTimeAddress(model.Text(CONF_ADDRESS)))
            d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    // The address goes back as typed; the OK handler resolved it only to check that it can be
    // evaluated.
    return std::make_pair(model.Text(CONF_ADDRESS), model.Config());
}

// --- Program the Flash ---------------------------------------------------------

bool run_flash(std::string_view resource)
{
    // The layout decides which protection and erase controls exist for this resource. An unknown
    // resource returns false, just as Cancel does.
    const FlashDialogLayout* layout = FindFlashDialogLayout(resource);
    if (layout == nullptr)
        return false;
    FlashDialogState state = OpenFlashDialog();
    FramedDialog d(owner());
    d.setObjectName(layout->resource);
    d.setWindowTitle("Program the Flash");
    auto* grid = new QGridLayout(&d);
    grid->setContentsMargins(16, 16, 16, 16);
    QLineEdit* file = edit(&d, grid, FLASH_FILE, "&File:", 109, 0, 0);
    file->setText(q(state.file));
    auto* browse = button(&d, grid, FLASH_BROWSE, "&Browse", 0, 2);
    QGridLayout* kind = group(&d, grid, 126, "&Adresses:", 1, 0);
    RadioSet paged;
    paged.add(&d, kind, 0, 0, FLASH_PHYSICAL, "Ph&ysical", 0);
    paged.add(&d, kind, 0, 1, FLASH_PAGED, "Pa&ged", 1);
    QGridLayout* capture = group(&d, grid, 102, "Capture", 1, 1, 2);
    RadioSet select;
    select.add(&d, capture, 0, 0, FLASH_ALL, "&All", 0);
    select.add(&d, capture, 0, 1, FLASH_SELECT, "&Select", 1);
    edit(&d, capture, FLASH_FROM, "F&rom:", 107, 1, 0, EditClass::HexEdit);
    edit(&d, capture, FLASH_TO, "&To:", 105, 2, 0, EditClass::HexEdit);

    // Rows 0 and 1 are taken, and each optional group uses up the next one. With neither
    // protection group, erase is in row 2, progress in 3, bytes in 4 and the buttons in 5; with
    // both groups each of these moves down by two.
    int row = 2;
    if (layout->protect[0] != nullptr) {
        QGridLayout* protect = group(&d, grid, 127, "Boot Block Protect", row++, 0, 3);
        // The captions end at the first null or after four. The control numbers run on from
        // FLASH_PROTECT_BOX, so the third box is that constant plus 2.
        for (int i = 0; i < 4 && layout->protect[i] != nullptr; ++i) {
            auto* box = numbered(new QCheckBox(layout->protect[i], &d), FLASH_PROTECT_BOX + i);
            protect->addWidget(box, 0, i);
        }
    }
    if (layout->protectionBlocks > 0) {
        QGridLayout* lists = group(&d, grid, 128, "Protection", row++, 0, 3);
        const Hcs12FlashLayout& hcs12 = Hcs12LayoutOfChip(Options().chipModel);
        for (int b = 0; b < layout->protectionBlocks; ++b) {
            if (layout->protectionBlocks > 1)
                lists->addWidget(new QLabel(QString("Block %1").arg(b), &d), b, 0);
            // Each block has a Low list in column 2 and a High list in column 4, with captions
            // before them. The block is added to the list's base number, so block 1 has
            // FLASH_LOW_LIST + 1 and FLASH_HIGH_LIST + 1. Column 0 names the block only when there
            // are several.
            for (bool high : {false, true}) {
                auto* combo = numbered(new QComboBox(&d), (high ? FLASH_HIGH_LIST : FLASH_LOW_LIST) + b);
                for (const std::string& entry : Hcs12ProtectionList(hcs12, b, high))
                    combo->addItem(q(entry));
                combo->setCurrentIndex(0);
                lists->addWidget(new QLabel(high ? "High" : "Low", &d), b, high ? 3 : 1);
                lists->addWidget(combo, b, high ? 4 : 2);
            }
        }
    }
    QGridLayout* erase = group(&d, grid, 129, layout->eraseGroup, row++, 0, 3);
    for (int i = 0; i < 4 && layout->erase[i] != nullptr; ++i) {
        auto* box = numbered(new QCheckBox(layout->erase[i], &d), FLASH_ERASE_BOX + i);
        // Two boxes to a row: the fourth, i = 3, goes to row 1, column 1.
        erase->addWidget(box, i / 2, i % 2);
    }
    auto* progress = numbered(new ProgressField(&d), FLASH_STATUS);
    grid->addWidget(progress, row++, 0, 1, 3);
    auto* bytes = numbered(new ReadEdit(&d), FLASH_BYTES);
    grid->addWidget(new QLabel("Bytes:", &d), row, 0);
    grid->addWidget(bytes, row++, 1);
    auto* program = button(&d, grid, FLASH_PROGRAM, "&Program", row, 0);
    auto* eraseButton = button(&d, grid, FLASH_ERASE, "&Erase", row, 1);
    auto* cancel = button(&d, grid, FLASH_CANCEL, "&Cancel", row, 2);
    program->setDefault(true);

    // The controls follow the model; the protection lists tell it their
    // choices.
    FlashModel model(*layout, state);
    follow_model(&d, model);
    for (QComboBox* combo : d.findChildren<QComboBox*>()) {
        bool ok = false;
        const int id = combo->objectName().toInt(&ok);
        if (!ok)
            continue;
        // follow_model skips combo boxes, and the signal reports only later changes, so the model
        // must be given the starting index here.
        model.SetList(id, combo->currentIndex());
        QObject::connect(combo, &QComboBox::currentIndexChanged, &d,
                         [&model, id](int index) { model.SetList(id, index); });
    }
    // Evaluated at each click, so Erase and Program work on the entries as they are at that
    // moment.
    auto take = [&] { return model.Result(); };
    QObject::connect(browse, &QPushButton::clicked, &d, [&] {
        QString chosen = QFileDialog::getSaveFileName(
            &d, "Select File", {},
            "S-RECORD Files(*.S19);;S-RECORD Files(*.sr);;S-RECORD Files(*.hex);;All Files(*.*)");
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    QObject::connect(eraseButton, &QPushButton::clicked, &d, [&] {
        if (FlashDialogErase(take()))
            d.accept();
    });
    QObject::connect(program, &QPushButton::clicked, &d, [&] {
        FlashDialogState s = take();
        // QFileInfo reports 0 for a file that doesn't exist; the bar then stays at its start while
        // the byte count can still change.
        const double size = static_cast<double>(QFileInfo(file->text()).size());
        progress->setFraction(0);
        // Programming runs inside this click handler, so texts and counts are painted at once; a
        // scheduled update would wait until the handler returns.
        auto status = [progress](std::string_view text) {
            progress->setText(q(text));
            progress->repaint();
        };
        auto shown = [progress, bytes, size](uint64_t characters, uint32_t programmed) {
            // The bar measures characters of the file against its size, not bytes programmed: 5000
            // characters of a 20000 byte file fill a quarter. The programmed bytes are shown
            // separately in their own field.
            if (size > 0)
                progress->setFraction(static_cast<double>(characters) / size);
            bytes->setText(QString::number(programmed));
            bytes->repaint();
        };
        if (FlashDialogProgram(s, status, shown))
            d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    return d.exec() == QDialog::Accepted;
}

// --- Hardware Breakpoints ------------------------------------------------------

bool run_tk144_breaks()
{
    Tk144BreakDialog s = OpenTk144BreakDialog();
    FramedDialog d(owner());
    d.setObjectName("TK144HDBKPT");
    d.setWindowTitle("Hardware Breakpoints");
    auto* grid = new QGridLayout(&d);
    grid->setContentsMargins(16, 16, 16, 16);
    QGridLayout* status = group(&d, grid, 130, "&Status", 0, 0);
    // The trailing underscore matters: a local named owner would hide the function that supplies
    // the dialog's parent.
    RadioSet owner_;
    owner_.add(&d, status, 0, 0, 131, "&Allocate (to user)", 1);
    owner_.add(&d, status, 0, 1, 132, "&Release (to KIV)", 0);
    QGridLayout* mode = group(&d, grid, 135, "&Mode", 0, 1);
    RadioSet modeSet;
    modeSet.add(&d, mode, 0, 0, 136, "&SWI Dual Address", 0x40);
    modeSet.add(&d, mode, 1, 0, 137, "BDM &Dual Mode", 0xC0);
    modeSet.add(&d, mode, 2, 0, 138, "BDM &Full Mode", 0x80);
    auto* programOnly = numbered(new QCheckBox("Break on &Program Addresses Only", &d), 139);
    auto* enable1 = numbered(new QCheckBox("&Enable BreakPoint 1", &d), 146);
    grid->addWidget(programOnly, 1, 0);
    grid->addWidget(enable1, 1, 1);
    QGridLayout* b0 = group(&d, grid, 140, "Breakpoint &0", 2, 0);
    RadioSet full0, access0;
    full0.add(&d, b0, 0, 0, 141, "Upper 8 bits", 0);
    full0.add(&d, b0, 0, 1, 142, "16 bits", 1);
    QLineEdit* value0 = edit(&d, b0, 160, "Value", 159, 1, 0, EditClass::HexEdit);
    access0.add(&d, b0, 2, 0, 156, "Read", 0x03);
    access0.add(&d, b0, 2, 1, 157, "Write", 0x02);
    access0.add(&d, b0, 2, 2, 158, "Read/Write", 0);
    QGridLayout* b1 = group(&d, grid, 143, "Breakpoint &1", 2, 1);
    // Three independent choices share this one box: compare size, access kind and byte selection.
    // They need three sets, or a click in one would clear the others.
    RadioSet full1, access1, bytes;
    full1.add(&d, b1, 0, 0, 144, "Upper 8 bits", 0);
    full1.add(&d, b1, 0, 1, 145, "16 bits", 1);
    QLineEdit* value1 = edit(&d, b1, 155, "Value", 154, 1, 0, EditClass::HexEdit);
    access1.add(&d, b1, 2, 0, 150, "Read", 0x0C);
    access1.add(&d, b1, 2, 1, 151, "Write", 0x08);
    access1.add(&d, b1, 2, 2, 153, "Read/Write", 0);
    bytes.add(&d, b1, 3, 0, 161, "Low Byte Only", 0x20);
    bytes.add(&d, b1, 3, 1, 162, "High Byte Only", 0x10);
    bytes.add(&d, b1, 3, 2, 163, "16 bits", 0);
    auto* ok = button(&d, grid, 133, "&Ok", 3, 0);
    auto* cancel = button(&d, grid, 134, "&Cancel", 3, 1);
    ok->setDefault(true);

    (void)value0;
    (void)value1;
    (void)programOnly;
    (void)enable1;
    // The model starts from the state read at the top. OK passes its result on, and the dialog
    // closes only if that is accepted; Cancel drops the model's changes.
    Tk144BreakModel model(s);
    follow_model(&d, model);
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        if (Tk144BreakDialogOk(model.Result()))
            d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    return d.exec() == QDialog::Accepted;
}

bool run_kd128_breaks()
{
    Kd128BreakDialog s = OpenKd128BreakDialog();
    FramedDialog d(owner());
    d.setObjectName("KD128HDBKPT");
    d.setWindowTitle("Hardware Breakpoints");
    auto* grid = new QGridLayout(&d);
    grid->setContentsMargins(16, 16, 16, 16);
    // One set for each choice. Sets with suffix 0 or 1 share a breakpoint's box, where range and
    // access have to be selectable independently.
    RadioSet owner_, state, debug, mode, type, range0, range1, access0, access1, compare;
    // The pointer g is reused for each group in turn, so the controls that follow an assignment
    // belong to the group just made.
    QGridLayout* g = group(&d, grid, 130, "&Status", 0, 0);
    owner_.add(&d, g, 0, 0, 131, "&Allocate (to user)", 1);
    owner_.add(&d, g, 0, 1, 132, "&Release (to KIV)", 0);
    g = group(&d, grid, 164, "&State", 0, 1);
    state.add(&d, g, 0, 0, 165, "&Enabled", 1);
    state.add(&d, g, 0, 1, 166, "&Disabled", 0);
    g = group(&d, grid, 167, "&Debug Mode", 1, 0);
    debug.add(&d, g, 0, 0, 183, "Enter &BDM", 1);
    debug.add(&d, g, 0, 1, 184, "Execute &SWI", 0);
    g = group(&d, grid, 135, "&Mode", 1, 1);
    mode.add(&d, g, 0, 0, 137, "&Dual Address", 0);
    mode.add(&d, g, 0, 1, 138, "BDM &Full Mode", 1);
    g = group(&d, grid, 168, "&Type", 2, 0, 2);
    type.add(&d, g, 0, 0, 169, "&Tagged (instruction execution)", 1);
    type.add(&d, g, 0, 1, 170, "&Force (next instruction)", 0);
    g = group(&d, grid, 140, "BreakPoint &0", 3, 0);
    QLineEdit* page0 = edit(&d, g, 171, "PPAGE", 188, 0, 0, EditClass::HexEdit);
    QLineEdit* address0 = edit(&d, g, 160, "Address", 189, 1, 0, EditClass::HexEdit);
    range0.add(&d, g, 2, 0, 173, "Full Compare", 0);
    range0.add(&d, g, 2, 1, 174, "256 byte Range", 0x40);
    range0.add(&d, g, 3, 0, 175, "16k byte Range", 0xC0);
    access0.add(&d, g, 4, 0, 156, "Read", 0x0C);
    access0.add(&d, g, 4, 1, 157, "Write", 0x08);
    access0.add(&d, g, 5, 0, 158, "Read/Write", 0);
    g = group(&d, grid, 143, "BreakPoint &1", 3, 1);
    QLineEdit* page1 = edit(&d, g, 172, "PPAGE", 186, 0, 0, EditClass::HexEdit);
    QLineEdit* value1 = edit(&d, g, 155, "Address", 187, 1, 0, EditClass::HexEdit);
    range1.add(&d, g, 2, 0, 176, "Full Compare", 0);
    range1.add(&d, g, 2, 1, 177, "256 byte Range", 0x10);
    range1.add(&d, g, 3, 0, 178, "16k byte Range", 0x30);
    access1.add(&d, g, 4, 0, 150, "Read", 0x03);
    access1.add(&d, g, 4, 1, 151, "Write", 0x02);
    access1.add(&d, g, 5, 0, 153, "Read/Write", 0);
    QGridLayout* cmp = group(&d, grid, 185, "Compare", 4, 0, 2);
    // A single ampersand in a button's text marks the shortcut letter; doubled, it appears as one
    // literal ampersand.
    compare.add(&d, cmp, 0, 0, 179, "High && Low", 0);
    compare.add(&d, cmp, 0, 1, 180, "High", 0x10);
    compare.add(&d, cmp, 0, 2, 181, "Low", 0x20);
    compare.add(&d, cmp, 0, 3, 182, "No Compare", 0x30);
    auto* ok = button(&d, grid, 133, "&Ok", 5, 0);
    auto* cancel = button(&d, grid, 134, "&Cancel", 5, 1);
    ok->setDefault(true);

    (void)page0;
    (void)address0;
    (void)page1;
    (void)value1;
    // Built only after all controls exist, because follow_model connects just the widgets it finds
    // at the time of the call.
    Kd128BreakModel model(s);
    follow_model(&d, model);
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        if (Kd128BreakDialogOk(model.Result()))
            d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    return d.exec() == QDialog::Accepted;
}

// The resource names chosen between here are also the object names of the two dialogs. Any other
// name opens nothing and returns false, which a caller can't tell from Cancel.
bool run_hardware_breaks(std::string_view resource)
{
    if (resource == "TK144HDBKPT")
        return run_tk144_breaks();
    if (resource == "KD128HDBKPT")
        return run_kd128_breaks();
    return false;
}


// --- Setup (CONNECT) ------------------------------------------------------------

QComboBox* list(QWidget* parent, QGridLayout* grid, int id, const char* label, int row, int column,
                const SetupModel& model)
{
    auto* box = numbered(new QComboBox(parent), id);
    for (const std::string& item : model.Items(id))
        box->addItem(q(item));
    // findText returns -1 if the model's selection isn't among its items, and the box then shows
    // no choice instead of a wrong one.
    box->setCurrentIndex(box->findText(q(model.Selected(id))));
    grid->addWidget(new QLabel(label, parent), row, column);
    grid->addWidget(box, row, column + 1);
    return box;
}

QCheckBox* check(QWidget* parent, QGridLayout* grid, int id, const char* text, int row, int column)
{
    auto* box = numbered(new QCheckBox(text, parent), id);
    grid->addWidget(box, row, column);
    return box;
}

bool run_setup()
{
    // The model is opened before the widgets because the list boxes read their items and
    // selections from it while they are built.
    SetupModel model(OpenSetupDialog());
    FramedDialog d(owner());
    d.setObjectName("CONNECT");
    d.setWindowTitle("Setup");
    auto* grid = new QGridLayout(&d);
    grid->setContentsMargins(16, 16, 16, 16);
    auto read_only = [&](int id, const char* label, int row, int column) {
        auto* field = numbered(new ReadEdit(&d), id);
        grid->addWidget(new QLabel(label, &d), row, column);
        grid->addWidget(field, row, column + 1);
    };
    read_only(SETUP_DLL_VERSION, "DLL Version", 0, 0);
    read_only(SETUP_FIRMWARE_VERSION, "Firmware Version", 0, 2);
    read_only(SETUP_CABLE, "Cable", 1, 0);
    // These boxes are collected because follow_model connects only line edits and checkable
    // buttons; their handlers are added in the loop further down.
    std::vector<QComboBox*> lists = {
        list(&d, grid, SETUP_CABLE_TYPE, "Cable &Type", 1, 2, model),
        list(&d, grid, SETUP_PORT, "&Port", 2, 0, model),
        list(&d, grid, SETUP_TARGET, "T&arget", 2, 2, model),
    };
    edit(&d, grid, SETUP_REGBASE, "&REGBASE", SETUP_REGBASE_LABEL, 3, 0, EditClass::HexEdit);
    edit(&d, grid, SETUP_RAM, "RAM for &Programming", SETUP_RAM_LABEL, 3, 2, EditClass::HexEdit);
    QGridLayout* eeprom = group(&d, grid, SETUP_EEPROM_GROUP, "EEPROM", 4, 0, 4);
    check(&d, eeprom, SETUP_EEPROM_ENABLE, "EEPROM &Enable", 0, 0);
    check(&d, eeprom, SETUP_ERASE_EEPROM, "Erase EEPROM on Load", 0, 1);
    edit(&d, eeprom, SETUP_EEPROM_START, "Start", SETUP_EEPROM_START_LABEL, 1, 0, EditClass::HexEdit);
    edit(&d, eeprom, SETUP_EEPROM_END, "End", 0, 1, 2, EditClass::HexEdit);
    QGridLayout* options = group(&d, grid, SETUP_OPTIONS, "Options", 5, 0, 4);
    check(&d, options, SETUP_FLASH_ENABLE, "&Flash Enable", 0, 0);
    check(&d, options, SETUP_ERASE_FLASH, "Erase Flash on Load", 0, 1);
    check(&d, options, SETUP_VERIFY, "&Verify Load", 0, 2);
    check(&d, options, SETUP_RESET_ON_CONNECT, "Reset on &Connection", 1, 0);
    check(&d, options, SETUP_RESET_ON_LOAD, "Reset on &Load", 1, 1);
    QGridLayout* exec = group(&d, grid, SETUP_EXEC_GROUP, "Execution Mode", 6, 0, 2);
    RadioSet execSet;
    execSet.add(&d, exec, 0, 0, SETUP_ISTEP, "&Instruction Steps", SETUP_ISTEP);
    execSet.add(&d, exec, 1, 0, SETUP_BGNDSTEP, "&BGND Steps", SETUP_BGNDSTEP);
    execSet.add(&d, exec, 2, 0, SETUP_HARDBREAKS, "Use &Hard Bkpts", SETUP_HARDBREAKS);
    QGridLayout* clock = group(&d, grid, SETUP_CLOCK_GROUP, "BDM Clock", 6, 2, 2);
    RadioSet clockSet;
    clockSet.add(&d, clock, 0, 0, SETUP_CLOCK_DEFAULT, "&Default", 0);
    clockSet.add(&d, clock, 0, 1, SETUP_CLOCK_BUS, "&Bus Speed", 1);
    edit(&d, clock, SETUP_RESET_SPEED, "Reset Speed (KHz)", SETUP_RESET_SPEED_LABEL, 1, 0, EditClass::NumEdit);
    edit(&d, clock, SETUP_ALT_SPEED, "Speed (KHz)", SETUP_ALT_SPEED_LABEL, 2, 0, EditClass::NumEdit);
    QLineEdit* inits = edit(&d, grid, SETUP_INITS, "&Inits", SETUP_INITS_LABEL, 7, 0);
    QLineEdit* resetInits = edit(&d, grid, SETUP_RESET_INITS, "R&eset Inits", SETUP_RESET_INITS_LABEL, 8, 0);
    auto* browseInits = button(&d, grid, SETUP_BROWSE_INITS, "Browse", 7, 2);
    auto* browseReset = button(&d, grid, SETUP_BROWSE_RESET_INITS, "Browse", 8, 2);
    auto* ok = button(&d, grid, SETUP_OK, "OK", 9, 0);
    auto* cancel = button(&d, grid, SETUP_CANCEL, "Cancel", 9, 1);
    ok->setDefault(true);
    follow_model(&d, model);

    // A list's selection runs the model's rules; the edits it fills show
    // the model's texts again.
    for (QComboBox* box : lists)
        QObject::connect(box, &QComboBox::activated, &d, [&d, &model, box](int) {
            // The choice is passed by its text, not its index. The activated signal comes only
            // from the user's own pick, so filling a box from code does not run the model's rules.
            model.Select(box->objectName().toInt(), box->currentText().toStdString());
            for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
                const std::string text = model.Text(e->objectName().toInt());
                // Edits that already agree are left alone, since setText would reset their cursor
                // and undo history. A changed one also reports back to the model, with the text
                // the model just gave.
                if (e->text().toStdString() != text)
                    e->setText(q(text));
            }
            // The rules may have altered more than texts, so visibility, enabling and checks are
            // brought up to date too.
            show_model(&d, model);
        });
    // Shared by both Browse buttons. At most 510 characters of the path go into the field, and
    // setting it updates the model through textChanged.
    auto browse = [&d](QLineEdit* field) {
        QString chosen = QFileDialog::getOpenFileName(&d, "Select File", {}, "Config Files(*.cfg)");
        if (!chosen.isEmpty())
            field->setText(chosen.left(510));
    };
    QObject::connect(browseInits, &QPushButton::clicked, &d, [&] { browse(inits); });
    QObject::connect(browseReset, &QPushButton::clicked, &d, [&] { browse(resetInits); });
    // Unlike in the flash and breakpoint dialogs, OK has no way to be refused here: the model is
    // handed over and the dialog closes.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        SetupDialogOk(model);
        d.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    return d.exec() == QDialog::Accepted;
}

}  // namespace

QWidget* TargetDialogControl(QWidget* dialog, int id)
{
    // Finds controls at any depth, also inside group boxes. The result is null for a null dialog
    // or a number it doesn't have.
    return dialog != nullptr ? dialog->findChild<QWidget*>(QString::number(id)) : nullptr;
}

// Installing again replaces both the owner callback and the runners. The callback is kept and
// called at each opening, so whatever it captures must stay valid as long as dialogs can be
// opened.
void InstallQtTargetDialogs(std::function<QWidget*()> ownerOf)
{
    dialog_owner = std::move(ownerOf);
    TargetDialogRunners& r = TargetDialogs();
    r.setup = run_setup;
    r.ramAddress = run_ram_address;
    r.speed = run_speed;
    r.timer = run_timer;
    r.verify = run_verify;
    r.realTimeConfig = run_realtime_config;
    r.flash = run_flash;
    r.hardwareBreak = run_hardware_breaks;
}

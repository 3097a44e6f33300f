// The frame's event editors, session files and load dialogs offscreen over a
// program built by the kit: each opened from its menu command, filled
// through its numbered controls and accepted.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/kernel/program_file.h"
#include "debugger/target/realtime_views.h"
#include "debugger/ui/model/frame_target_host.h"
#include "debugger/ui/model/load_dialogs.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/variables_browser.h"
#include "debugger/ui/model/event_editor.h"
#include "debugger/ui/model/file_function_dialogs.h"
#include "debugger/ui/model/help_book.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/symbol_dialog.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/dialog_controls.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/help_window_qt.h"
#include "qt_program_fixture.h"

namespace {

// Running it gives v = add(2, 3) = 5 and total = 5 + 1 = 6, the value the address dialog test
// counts on. The names add, main, v and total are used by the tests below, so renaming one here
// breaks them.
const char* const frame_dialogs_main_c = R"(int v;
int total;

int add(int a, int b)
{
    int s = a + b;
    return s;
}

int main(void)
{
    v = add(2, 3);
    total = v + 1;
    return 0;
}
)";

// A dialog step: a text into a control, a pick in a combo box, or a click.
struct Step {
    enum Kind { Type, Pick, Click } kind;
    int control;
    // Used by Type and Pick; Click ignores it, hence the default. The pointer is not copied into
    // the step, so the text must outlive it.
    const char* text = "";
};

// Returns void because the ASSERT macros need that. A failed one leaves this function with the
// remaining steps undone, but the caller goes on, so drive() still gets to close the dialog.
void fill(QDialog& dialog, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(s.control);
        switch (s.kind) {
        case Step::Type:
            // A number may belong to a plain field or to a combo box with an editable text. The
            // field is tried first, so a step need not say which it is.
            if (auto* edit = DialogControl<QLineEdit>(dialog, s.control)) {
                // setText bypasses the field's validator. A test about which characters a field
                // accepts has to send key events instead.
                edit->setText(s.text);
            } else {
                auto* box = DialogControl<QComboBox>(dialog, s.control);
                ASSERT_NE(box, nullptr);
                box->setEditText(s.text);
            }
            break;
        case Step::Pick: {
            auto* box = DialogControl<QComboBox>(dialog, s.control);
            ASSERT_NE(box, nullptr);
            // findText matches the whole entry and its case by default, so "add" does not pick an
            // entry that merely starts with it.
            const int i = box->findText(s.text);
            ASSERT_GE(i, 0) << s.text;
            box->setCurrentIndex(i);
            // Qt sends activated for a user's choice and not for setCurrentIndex, so it is sent by
            // hand; otherwise code listening for it would not see the pick.
            emit box->activated(i);
            break;
        }
        case Step::Click: {
            auto* button = DialogControl<QAbstractButton>(dialog, s.control);
            ASSERT_NE(button, nullptr);
            button->click();
            break;
        }
        }
    }
}

// What a driven dialog left: its command or error, and whether it ended.
struct Driven {
    // Stays false when the menu command opened no dialog, which would otherwise look like a dialog
    // with empty results.
    bool opened = false;
    // Tells whether the last step itself closed the dialog, before drive() closes one that stayed
    // open.
    bool ended = false;
    // Taken from properties of the same names on the dialog; a property that was not set reads as
    // an empty text.
    std::string command, error;
    std::vector<std::string> controls;  // texts read just before Ok
};

// Base of the dialog tests: SetUp builds a program, starts the real frame and loads the program. A
// test then installs a driver, a callback that is handed the dialog a menu command opens and acts
// as its user, and checks the kernel's state after the command returns.
class FrameDialogsQt : public QtProgramTest {
protected:
    // Keeps the pointer and not a copy, so the source text must live as long as the fixture; the
    // string literals at file scope do.
    explicit FrameDialogsQt(const char* main_c = frame_dialogs_main_c) : main_c_(main_c) {}
    void SetUp() override
    {
        // A fatal failure inside BuildProgram leaves only that function. The wrapper ends SetUp
        // too, so that no load is tried without a program.
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", main_c_}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
    }
    void TearDown() override
    {
        // Drivers hold references to locals of the test body, which are gone by now. The driver is
        // removed before the base closes the frame, so that no dialog opened on the way out can
        // call it.
        SetDialogDriver(nullptr);
        QtProgramTest::TearDown();
    }

    // Runs the menu command with a driver that fills the dialog, reads the
    // listed controls and presses the last step's button.
    Driven drive(int menu, const std::vector<Step>& steps, const std::vector<int>& read = {})
    {
        Driven d;
        // The driver runs while FrameCommand is still waiting for the dialog, so it may refer to
        // d, steps and read. Once drive() has returned, those references would be stale.
        SetDialogDriver([&](QDialog& dialog) {
            d.opened = true;
            // All but the last step are done first, so that the controls can be read in between.
            // The list must not be empty, since end() - 1 and back() need an element.
            std::vector<Step> before(steps.begin(), steps.end() - 1);
            fill(dialog, before);
            for (int n : read) {
                auto* edit = DialogControl<QLineEdit>(dialog, n);
                // A number with no line edit behind it gives "?", which keeps the list as long as
                // read and shows up in the comparison.
                d.controls.push_back(edit != nullptr ? edit->text().toStdString() : "?");
            }
            fill(dialog, {steps.back()});
            d.command = dialog.property("command").toString().toStdString();
            d.error = dialog.property("error").toString().toStdString();
            d.ended = !dialog.isVisible();
            // A dialog that refused its input is still running; without this reject the menu
            // command would not return.
            if (dialog.isVisible())
                dialog.reject();
        });
        FrameCommand(static_cast<uint32_t>(menu));
        SetDialogDriver(nullptr);
        return d;
    }

    // Gives an empty text when no file is listed, so callers must check before using it as a pick.
    static std::string file_name()
    {
        std::vector<std::string> files = BrowserListFiles(false);
        return files.empty() ? std::string() : files.front();
    }
    // Points into the event list, so it is fetched anew after a command that may have changed the
    // list; null when there are no events.
    const EventRecord* last_event() const { return Events().empty() ? nullptr : &Events().back(); }

private:
    const char* main_c_;
};

}  // namespace

TEST_F(FrameDialogsQt, CodeEventEditorBuildsItsCommands)
{
    const FunctionRecord* add = FindFunctionByName("add", nullptr);
    ASSERT_NE(add, nullptr);
    // Taken from the loaded program's records, so the expected commands follow the source text if
    // its lines move.
    const std::string first = std::to_string(add->firstLine), last = std::to_string(add->lastLine);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // The options stand between the verb and the place with a blank on either side. With no
        // options both blanks remain, which gives "break  add()"; with a count it is "watch /C:2
        // add()".
        std::string command;
        // Choosing 101 fills in the function's first and last lines, 102 the first line twice. An
        // address leaves both fields empty.
        std::vector<std::string> lines;  // 111 and 113 before Ok
    } cases[] = {
        {"whole function",
         {{Step::Pick, 611, "add"}, {Step::Click, 101}, {Step::Click, 150}},
         "break  add():" + first + ":" + last + " {}",
         {first, last}},
        {"on entry, counted watch with an action",
         {{Step::Pick, 611, "add"},
          {Step::Click, 102},
          {Step::Click, 141},
          {Step::Type, 109, "2"},
          {Step::Type, 117, "print v"},
          {Step::Click, 150}},
         "watch /C:2 add():" + first + ":" + first + " {print v}",
         {first, first}},
        {"address", {{Step::Type, 119, "0x1000"}, {Step::Click, 150}}, "break  @0x1000 {}", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one event list that is not cleared between them, and the count after the
        // loop depends on that.
        Driven d = drive(805, c.steps, {111, 113});
        ASSERT_TRUE(d.opened);
        EXPECT_TRUE(d.ended);
        EXPECT_EQ(d.command, c.command);
        EXPECT_EQ(d.controls, c.lines);
        EXPECT_TRUE(d.error.empty()) << d.error;
    }
    // The entry watch on add took the place of the whole-function event.
    ASSERT_EQ(Events().size(), 2u);
    // The event list ends with the address event, the last row, so its key is the 0x1000 typed
    // there.
    EXPECT_EQ(Events().back().key, 0x1000u);
}

TEST_F(FrameDialogsQt, CodeEventEditorKeepsItsDialogOnABadField)
{
    // The cases hold a pointer to this text, so it is kept in a named variable that outlives them.
    const std::string file = file_name();
    ASSERT_FALSE(file.empty());
    const struct {
        std::vector<Step> steps;
        const char* error;
    } cases[] = {
        {{{Step::Click, 150}}, "Missing Specification"},
        {{{Step::Type, 119, "0x1000"}, {Step::Pick, 611, "main"}, {Step::Click, 150}},
         "Illegal Address AND File/Func Specification"},
        {{{Step::Type, 119, "0x1000"}, {Step::Type, 111, "3"}, {Step::Click, 150}},
         "Illegal Address AND Start/End Specification"},
        {{{Step::Pick, 610, file.c_str()}, {Step::Type, 113, "9"}, {Step::Click, 150}}, "Missing START specification"},
        {{{Step::Type, 111, "9"}, {Step::Click, 150}}, "Missing File/Func Specification"},
        {{{Step::Type, 119, "nothing_known"}, {Step::Click, 150}}, "Incorrect Address Specification"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Driven d = drive(805, c.steps);
        ASSERT_TRUE(d.opened);
        // A refused dialog must still be open with its error set; drive() closes it only after
        // noting this.
        EXPECT_FALSE(d.ended);
        EXPECT_EQ(d.error, c.error);
    }
    // Checked once after all the rows: no refusal may leave an event behind.
    EXPECT_TRUE(Events().empty());
}

TEST_F(FrameDialogsQt, DataEventEditorAndSuspendedEvents)
{
    Driven d = drive(806, {{Step::Pick, 615, "v"}, {Step::Type, 109, "2"}, {Step::Click, 150}});
    ASSERT_TRUE(d.opened);
    // Field 109 became the count, /C:2. The access part, /T:A, comes from the dialog's own
    // default, as no step chose it.
    EXPECT_EQ(d.command, "dbreak /T:A /C:2 v {}");
    ASSERT_NE(last_event(), nullptr);
    EXPECT_TRUE(last_event()->dataAccess());
    // A new event starts enabled, which is the contrast to the suspended one below.
    EXPECT_EQ(last_event()->enabled, 1);

    // A new code event saved as "Suspended" is made and then suspended.
    d = drive(805, {{Step::Pick, 611, "main"}, {Step::Click, 801}, {Step::Click, 150}});
    EXPECT_TRUE(d.ended);
    ASSERT_NE(last_event(), nullptr);
    EXPECT_EQ(last_event()->kind, 't');
    EXPECT_EQ(last_event()->enabled, 0);

    // The time editor makes nothing.
    d = drive(807, {{Step::Pick, 611, "main"}, {Step::Click, 150}});
    EXPECT_TRUE(d.ended);
    // Still the data event and the suspended code event, although the time editor closed as if it
    // had been accepted.
    EXPECT_EQ(Events().size(), 2u);
}

namespace {

// Fills a file dialog's name field and accepts it.
std::function<void(QDialog&)> choose_file(const std::string& path, std::string* title)
{
    // Takes a copy of the path but keeps the title as a pointer, so the caller's string must live
    // as long as the driver is installed.
    return [path, title](QDialog& dialog) {
        *title = dialog.windowTitle().toStdString();
        // The dialog always ends here, whatever went wrong.
        if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) {
            // Ended as its Open or Save button ends it once it took the name
            // (its own checks would ask about an existing file).
            name->setText(QString::fromStdString(path));
            if (auto* files = qobject_cast<QFileDialog*>(&dialog))
                files->selectFile(QString::fromStdString(path));
            dialog.done(QDialog::Accepted);
        }
        // Reached when the name field was not found. ADD_FAILURE does not leave the function, so
        // the dialog is still rejected and the menu command can return.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << path;
            dialog.reject();
        }
    };
}

}  // namespace

TEST_F(FrameDialogsQt, SessionSavedAndRestoredThroughTheFileMenu)
{
    run("break /C:2 add {print v}");
    run("watch @0x1000");
    // Suspends the second event, the watch. Its saved line below carries an /i that the command
    // typed above did not have, so the session has to keep the suspended state too.
    run("break /s 2");
    run("monit /x v");
    run("monit total");
    FrameCommand(MENU_FREE);
    FrameCommand(MENU_REGISTERS);
    FrameCommand(MENU_COMMAND_WINDOW);
    // Both windows must exist before their hosts are used below, since a missing one is a null
    // pointer.
    ASSERT_TRUE(ui.host(ViewKind::Registers) != nullptr && ui.host(ViewKind::Command) != nullptr);
    ui.host(ViewKind::Registers)->setGeometry(40, 300, 320, 180);
    ui.host(ViewKind::Command)->setGeometry(380, 300, 400, 150);
    ASSERT_NE(OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, 4, 0x1000, "data:0x1000", 0), nullptr);
    // Read back from the window instead of reusing the numbers above, because Qt may adjust a
    // geometry to a widget's size limits.
    const QRect registers = ui.host(ViewKind::Registers)->geometry();
    const QRect command = ui.host(ViewKind::Command)->geometry();

    // Saved without an extension: ".ssn" is added.
    std::string title;
    SetDialogDriver(choose_file(dir.file("work"), &title));
    FrameCommand(132);
    EXPECT_EQ(title, "Session File");
    const std::string saved = dir.read("work.ssn");
    // A fatal check that prints the whole file, as the rest of the test has nothing to restore
    // without it.
    ASSERT_NE(saved.find("[Events]\n1=break /C:2 add():"), std::string::npos) << saved;
    EXPECT_NE(saved.find("2=watch /i  @0x1000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Monitors]\n1=monit /x v\n2=monit total\n"), std::string::npos) << saved;

    // Everything forgotten and moved, then the session read back.
    rmevent(-1, 0);
    RemoveMonitor(-1);
    CloseAllMemoryWindows();
    // The command is a toggle: the window is open, so this closes it, and the session must open it
    // again as well as place it.
    FrameCommand(MENU_REGISTERS);
    // Moves the command window, which stays open, so that restoring it has to change its geometry
    // and cannot pass by leaving it alone.
    ui.host(ViewKind::Command)->setGeometry(0, 0, 200, 100);
    ASSERT_EQ(ui.host(ViewKind::Registers), nullptr);
    SetDialogDriver(choose_file(dir.file("work.ssn"), &title));
    FrameCommand(131);
    ASSERT_NE(ui.host(ViewKind::Registers), nullptr);
    EXPECT_EQ(ui.host(ViewKind::Registers)->geometry(), registers);
    EXPECT_EQ(ui.host(ViewKind::Command)->geometry(), command);
    EXPECT_EQ(MemoryWindows().size(), 1u);
    // The count matches the two events saved, so reading a session back neither drops nor doubles
    // them.
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_EQ(Monitors().size(), 2u);
    // The setting keeps the bare file name, while the dialog was given the full path.
    EXPECT_EQ(ReadSetting("Session", "File", ""), "work.ssn");

    // Written again, the file is the same.
    SetDialogDriver(choose_file(dir.file("again.ssn"), &title));
    FrameCommand(132);
    // Compares the whole text, so anything written to the file that the restore lost or changed
    // shows up here, including order and numbering.
    EXPECT_EQ(dir.read("again.ssn"), saved);
}

TEST_F(FrameDialogsQt, LoadDialogsAndRecentFiles)
{
    // "&Load": the chosen file is loaded and heads the recent files.
    std::string title;
    SetDialogDriver(choose_file(dir.file("prog.h12"), &title));
    FrameCommand(101);
    EXPECT_EQ(title, "Load");
    EXPECT_EQ(ProgramFileName(), dir.file("prog.h12"));
    // The list holds the full path once, while the setting below holds the bare name.
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{dir.file("prog.h12")});
    EXPECT_EQ(ReadSetting("Load", "File", ""), "prog.h12");
    const MenuItem* item = FindMenuItem(180);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, "&1 " + dir.file("prog.h12"));
    // One recent file makes one item; the next id must not be in the menu at all.
    EXPECT_EQ(FindMenuItem(181), nullptr);

    // A recent file's item loads it again.
    run("zero");
    // No driver is needed, as the item already knows its file and no file dialog is expected.
    SetDialogDriver(nullptr);
    FrameCommand(180);
    EXPECT_EQ(ProgramFileName(), dir.file("prog.h12"));

    // "Start From" keeps its text for the start; the open dialog after it is cancelled.
    std::vector<std::string> titles;
    SetDialogDriver([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        // One driver serves both dialogs. Control 105 exists in the first alone, so finding it
        // tells which of the two is open.
        if (auto* start = DialogControl<QLineEdit>(dialog, 105)) {
            start->setText("main");
            DialogControl<QPushButton>(dialog, 106)->click();
        } else {
            dialog.reject();
        }
    });
    FrameCommand(104);
    // The titles are collected as the dialogs open, so this checks their order as well as that
    // both appeared.
    EXPECT_EQ(titles, (std::vector<std::string>{"Start From", "Load and Start"}));
    // The text survives although the file dialog after it was cancelled.
    EXPECT_EQ(StartFromText(), "main");

    // "Reload Segment": every section listed; all selected and reloaded.
    std::vector<std::string> lines;
    size_t selected = 0;
    SetDialogDriver([&](QDialog& dialog) {
        auto* list = DialogControl<QListWidget>(dialog, 300);
        // Inside the driver a fatal check leaves only the lambda; the test body goes on and fails
        // on the empty list below.
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        DialogControl<QPushButton>(dialog, 304)->click();
        // Counted after 304 has selected the entries and before 305 is pressed, since the dialog
        // may be over after that.
        selected = static_cast<size_t>(list->selectedItems().size());
        DialogControl<QPushButton>(dialog, 305)->click();
    });
    FrameCommand(146);
    EXPECT_EQ(lines, SegmentLines());
    // Without this, an empty dialog would agree with an empty list of segments and the comparison
    // above would prove nothing.
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(selected, lines.size());
}

TEST_F(FrameDialogsQt, RefreshFrequencyRefusesBadTexts)
{
    struct Case {
        const char* text;
        bool ends;
        uint32_t frequency;
    };
    // The refused texts come first and must leave the starting value of 1000. "25x" is not taken
    // as 25, and "0x40" is read as hexadecimal: 4 * 16 = 64.
    const Case cases[] = {{"", false, 1000}, {"25x", false, 1000}, {"0x40", true, 64}, {"250", true, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Driven d = drive(215, {{Step::Type, 800, c.text}, {Step::Click, 1}});
        ASSERT_TRUE(d.opened);
        EXPECT_EQ(d.ended, c.ends);
        EXPECT_EQ(RefreshFrequency(), c.frequency);
    }
    // The function returns a reference to a setting that outlives this test, so the value is put
    // back for those that run after it.
    RefreshFrequency() = 1000;
}

namespace {

// Hands the event straight to the widget, with no need for keyboard focus, and returns when it has
// been handled. sendEvent does not take ownership, so the event can live on the stack.
void press_key(QWidget& to, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&to, &press);
}

}  // namespace

TEST_F(FrameDialogsQt, EventEditorCountAndLinesTakeDigitsOnly)
{
    // Hit Count, Start and End are digits-only fields: typed letters are
    // dropped; the action and address fields take any text.
    const FunctionRecord* add = FindFunctionByName("add", nullptr);
    ASSERT_NE(add, nullptr);
    std::map<int, std::string> typed;
    std::string command;
    SetDialogDriver([&](QDialog& dialog) {
        for (int control : {EDIT_COUNT, EDIT_START, EDIT_END, EDIT_ACTION, EDIT_ADDRESS}) {
            auto* edit = DialogControl<QLineEdit>(dialog, control);
            ASSERT_NE(edit, nullptr) << control;
            // Emptied first, so that text the editor put there does not mix with what is typed.
            edit->clear();
            // One key event per character, as a user types. The key code can be 0 because a line
            // edit inserts the event's text.
            for (QChar c : QString("1x2"))
                press_key(*edit, 0, QString(c));
            typed[control] = edit->text().toStdString();
        }
        // The typed count stays; the function's first line fills Start and End.
        DialogControl<QLineEdit>(dialog, EDIT_ADDRESS)->clear();
        DialogControl<QLineEdit>(dialog, EDIT_ACTION)->clear();
        // Picking the function and then 102 replaces the "12" typed into Start and End, while the
        // count is not touched, which gives "/C:12" with the function's first line twice.
        fill(dialog, {{Step::Pick, 611, "add"}, {Step::Click, 102}, {Step::Click, EDIT_OK}});
        command = dialog.property("command").toString().toStdString();
    });
    FrameCommand(805);
    SetDialogDriver(nullptr);
    EXPECT_EQ(typed[EDIT_COUNT], "12");
    EXPECT_EQ(typed[EDIT_START], "12");
    EXPECT_EQ(typed[EDIT_END], "12");
    EXPECT_EQ(typed[EDIT_ACTION], "1x2");
    EXPECT_EQ(typed[EDIT_ADDRESS], "1x2");
    const std::string line = std::to_string(add->firstLine);
    // The line numbers are the function's own, so the digits typed earlier must be gone from both
    // fields.
    EXPECT_EQ(command, "break /C:12 add():" + line + ":" + line + " {}");
}

TEST_F(FrameDialogsQt, AddressDialogsTakeAPickedSymbolOrFunction)
{
    // "&C Function" in the "Data Window Address" dialog opens the function
    // selection; the function picked moves the window to its entry.
    const FunctionRecord* add = FindFunctionByName("add", nullptr);
    // startNode is checked as well as the function, because the entry address is read through it
    // below.
    ASSERT_TRUE(add != nullptr && add->startNode != nullptr);
    MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, 4, 0x1000, "data:0x1000", 0);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> titles;
    std::vector<int> help_ids;
    // Clicking a pick button inside the driver opens a second dialog, and the driver is called
    // again for it before click() returns. The titles therefore stand in the order of opening, and
    // the code after a click sees the picked value.
    SetDialogDriver([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        help_ids.push_back(DialogHelpContext());
        if (dialog.windowTitle() == "Function Browser") {
            auto* functions = dialog.findChild<QComboBox*>("611");
            ASSERT_NE(functions, nullptr);
            const int i = functions->findText("add");
            ASSERT_GE(i, 0);
            functions->setCurrentIndex(i);
            // Sent by hand for the same reason as in fill(): setting the index alone does not
            // count as a user's choice.
            emit functions->activated(i);
            dialog.findChild<QPushButton*>("609")->click();
        } else if (dialog.windowTitle() == "Symbol Browser") {
            // Typed into the combo box instead of picked from its list, so this branch covers the
            // other way of naming a symbol.
            dialog.findChild<QComboBox*>("612")->setEditText("_total");
            dialog.findChild<QPushButton*>("614")->click();
        } else if (dialog.windowTitle() == "Data Window Address") {
            // No Ok follows: picking a function ends this dialog by itself, and it counts as
            // accepted.
            DialogControl<QPushButton>(dialog, PICK_FUNCTION_BUTTON)->click();
        } else {
            // The register's update dialog: the picked symbol's value goes
            // into its field, then Ok writes it.
            DialogControl<QPushButton>(dialog, PICK_SYMBOL_BUTTON)->click();
            // The field's text is stored among the titles, after "Symbol Browser", so one
            // comparison at the end covers the dialogs and the value filled in.
            titles.push_back(DialogControl<QLineEdit>(dialog, 704)->text().toStdString());
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
    });
    EXPECT_TRUE(RunMemoryAddressDialog(nullptr, *w));
    EXPECT_EQ(w->firstAddress, add->startNode->address);
    // The caption shows the picked name, not the address it stands for.
    EXPECT_EQ(w->title, "data:add");

    uint32_t total = 0;
    ASSERT_NE(getsymbolvalue("_total", &total), 0);
    FrameCommand(MENU_REGISTERS);
    BeginRegisterEdit(5, 3);  // the name of X
    SetDialogDriver(nullptr);
    // Brings the cache up to date first, so the comparison sees the value the dialog wrote.
    RefreshRegisters();
    EXPECT_EQ(TheRegisterCache().x, total);
    // Room enough: "0x", at most eight digits for 32 bits and the closing zero make 11 characters.
    char field[16];
    std::snprintf(field, sizeof field, "0x%x", total);
    EXPECT_EQ(titles, (std::vector<std::string>{"Data Window Address", "Function Browser", "Update $x",
                                                "Symbol Browser", field}));
    // Four ids against five titles, because the fifth title is the field's text. The nested dialog
    // has its own id while it runs.
    EXPECT_EQ(help_ids, (std::vector<int>{MEMORY_ADDRESS_HELP_ID, FunctionDialog::HELP_ID, REGISTER_UPDATE_HELP_ID,
                                          SymbolDialog::HELP_ID}));
}

TEST_F(FrameDialogsQt, TheAddressDialogTakesANameOrAWholeNumberElseItStaysOpen)
{
    // total holds 6 here: its name moves the window to where it lies, not
    // to what it holds.
    run("go");
    uint32_t total = 0;
    // The symbol table holds the C name with a leading underscore, and the value of a symbol is
    // its address, which is what the cases compare with.
    ASSERT_NE(getsymbolvalue("_total", &total), 0);
    const FunctionRecord* add = FindFunctionByName("add", nullptr);
    ASSERT_TRUE(add != nullptr && add->startNode != nullptr);
    // The address is left at 0 in the rows that are refused, where it is not used. 0x1000 and 4096
    // are the same address in two spellings.
    struct Case {
        const char* text;
        bool ends;
        uint32_t address;
    } cases[] = {
        {"total", true, total},   {"_total", true, total},    {"main.c:total", true, total},
        {"add", true, add->startNode->address}, {"0x1000", true, 0x1000}, {"4096", true, 4096},
        {"total+1", false, 0},     {"12x", false, 0},          {"", false, 0},
        {"no_such_name", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new window for each row, starting at 0x800, an address no row asks for in its text, so
        // a window that did not move can be told from one that did.
        MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, 4, 0x800, "data:0x800", 0);
        ASSERT_NE(w, nullptr);
        bool stayed = false;
        SetDialogDriver([&](QDialog& dialog) {
            DialogControl<QLineEdit>(dialog, 704)->setText(c.text);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // Noted before the reject below, which would hide whether Ok had closed the dialog.
            stayed = dialog.isVisible();
            if (stayed)
                dialog.reject();
        });
        EXPECT_EQ(RunMemoryAddressDialog(nullptr, *w), c.ends);
        SetDialogDriver(nullptr);
        EXPECT_EQ(stayed, !c.ends);
        EXPECT_EQ(w->firstAddress, c.ends ? c.address : 0x800u);
        // The caption takes the text as typed, so "main.c:total" and "_total" give different
        // captions for the same address. After a refusal the old caption stays.
        EXPECT_EQ(w->title, c.ends ? std::string("data:") + c.text : "data:0x800");
        // Closes the row's window, so w must not be used beyond this point.
        CloseAllMemoryWindows();
    }
}

TEST_F(FrameDialogsQt, F1OpensTheHelpWindowAtTheDialogOrTheMenuItem)
{
    // Goes in before any key is sent, so that the F1 events below pass through it.
    ui.InstallMessageFilter();
    // F1 in the Code Event Editor: the help window, modal over the dialog,
    // at the editor's section, its caption naming it.
    std::string page, anchor, caption;
    bool modal = false, shown = false;
    int scrolled = 0;
    SetDialogDriver([&](QDialog& dialog) {
        // The key goes to a field inside the dialog, where the focus would be, so the help has to
        // be found from the field's dialog.
        press_key(*DialogControl<QLineEdit>(dialog, EDIT_COUNT), Qt::Key_F1);
        HelpWindow* help = ui.helpWindow();
        ASSERT_NE(help, nullptr);
        // The values are copied out because the window is closed again before the checks run.
        page = help->page();
        anchor = help->anchor();
        caption = help->windowTitle().toStdString();
        modal = help->windowModality() == Qt::ApplicationModal;
        shown = help->isVisible();
        scrolled = help->browser()->verticalScrollBar()->value();
        // The help window is modal over the dialog, so it is closed first.
        help->close();
        dialog.reject();
    });
    FrameCommand(805);
    SetDialogDriver(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(modal);
    EXPECT_EQ(page, "windows");
    EXPECT_EQ(anchor, "code-event-editor");
    EXPECT_EQ(caption, "Kiv Help - Windows and Dialogs: Code Event Editor");
    // The section lies below the top of its page, so a position above 0 shows that the page was
    // scrolled to it and not merely opened.
    EXPECT_GT(scrolled, 0);

    // F1 on the highlighted item of an open menu: the menus close, the help
    // window (not modal) is at the item.
    QMenu* debug = ui.mainWindow()->popupFor(MenuAt({MENU_DEBUG}));
    ASSERT_NE(debug, nullptr);
    debug->popup(QPoint(10, 10));
    // Stands in for the mouse or arrow keys that highlight an item; the F1 that follows asks about
    // this item.
    ui.mainWindow()->actionFor(MENU_STEP)->hover();
    press_key(*debug, Qt::Key_F1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Asked for again instead of kept from the driver, since the first window was closed there.
    HelpWindow* help = ui.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->page(), "menus");
    // The anchor is the letter m followed by the item's command id, so the help page has to keep
    // an anchor under that id.
    EXPECT_EQ(help->anchor(), "m203");
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    EXPECT_EQ(help->windowTitle().toStdString(), "Kiv Help - Menus: Step");

    // Help > On C Library, then a link followed and Back.
    FrameCommand(13003);
    // Read through the pointer fetched before, so the open help window is expected to change its
    // page and not be replaced.
    EXPECT_EQ(help->page(), "clib");
    // A link of the page, as a click follows it.
    help->browser()->setSource(help->browser()->source().resolved(QUrl("windows#load")));
    EXPECT_EQ(help->page(), "windows");
    EXPECT_EQ(help->windowTitle().toStdString(), "Kiv Help - Windows and Dialogs: Loading programs");
    help->browser()->backward();
    EXPECT_EQ(help->page(), "clib");
    // A word that must appear in the rendered text shows that the page was loaded again and is not
    // blank after going back.
    EXPECT_NE(help->browser()->toPlainText().indexOf("memcpy"), -1);
    help->close();
}

namespace {

// Running it gives depth_count 3, squares 0, 1, 4 and 9, and total = 3 + 4 = 7. Such small values
// are far from the addresses, so a window opened at what a name holds instead of where it lies
// would be noticed.
const char* const memory_dialog_main_c = R"(int depth_count;
int squares[4];
int total;

int add(int a, int b)
{
    return a + b;
}

int main(void)
{
    int i;
    depth_count = 3;
    for (i = 0; i < 4; i++)
        squares[i] = i * i;
    total = add(depth_count, 4);
    return 0;
}
)";

// The frame over a program with a scalar, an array and a function.
class MemoryDialogQt : public FrameDialogsQt {
protected:
    // Only the source text differs; building, starting and loading are inherited.
    MemoryDialogQt() : FrameDialogsQt(memory_dialog_main_c) {}
};

}  // namespace

TEST_F(MemoryDialogQt, ShowMemoryOpensANameWhereItLiesElseItStaysOpen)
{
    // depth_count holds 3 and total 7 here: a name opens the window where
    // it lies, as the window's own address dialog does; the real-time
    // window's configuration reads its address text the same way.
    run("go");
    uint32_t depth = 0, squares = 0, total = 0;
    ASSERT_NE(getsymbolvalue("_depth_count", &depth), 0);
    ASSERT_NE(getsymbolvalue("_squares", &squares), 0);
    ASSERT_NE(getsymbolvalue("_total", &total), 0);
    const FunctionRecord* add = FindFunctionByName("add", nullptr);
    ASSERT_TRUE(add != nullptr && add->startNode != nullptr);
    const uint32_t add_at = add->startNode->address;
    // The code flag picks the radio button and with it the window's kind; it does not change how
    // the text is read. "total" opens at the same address as code or as data.
    struct Case {
        const char* text;
        bool code;
        bool opens;
        uint32_t address;
    } cases[] = {
        {"depth_count", false, true, depth}, {"main.c:total", false, true, total}, {"total", true, true, total},
        {"squares", false, true, squares},   {"_total", false, true, total},       {"add", true, true, add_at},
        {"add", false, true, add_at},        {"0x1000", false, true, 0x1000},      {"4096", true, true, 4096},
        {"&squares[1]", false, true, squares + 2},
        {"12x", false, false, 0},            {"no_such_name", false, false, 0},    {"total+", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.code ? " (code)" : " (data)"));
        bool shown = false, stayed = false;
        SetDialogDriver([&](QDialog& dialog) {
            // Tells the right dialog from another one that might open in its place, which the
            // checks after the command could not show.
            shown = dialog.windowTitle() == "Memory Window";
            // The radio buttons are found by their captions, mnemonic included, so a changed
            // caption leaves the dialog's default choice in place.
            for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
                if (b->text() == (c.code ? "&Code" : "&Data"))
                    b->click();
            dialog.findChild<QLineEdit*>()->setText(c.text);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // Ok closes the dialog when the text names an address; otherwise it is still visible
            // and has to be rejected, or the command would not return.
            stayed = dialog.isVisible();
            if (stayed)
                dialog.reject();
        });
        FrameCommand(360);
        SetDialogDriver(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(stayed, !c.opens);
        // A refused text must not leave a half-made window. The count works because the windows
        // are closed at the end of each row.
        EXPECT_EQ(MemoryWindows().size(), c.opens ? 1u : 0u);
        // The count above is not a fatal check, so this guards back() against an empty list when a
        // window that should have opened did not.
        if (c.opens && !MemoryWindows().empty()) {
            const MemoryWindowState& w = *MemoryWindows().back();
            EXPECT_EQ(w.kind, c.code ? MEMORY_CODE : MEMORY_DATA);
            EXPECT_EQ(w.firstAddress, c.address);
            // As in the window's own address dialog, the caption is the typed text; the prefix
            // follows the kind, as in "code:total".
            EXPECT_EQ(w.title, std::string(c.code ? "code:" : "data:") + c.text);
        }
        // Switched on just around the lookup below and off again after it, so the next row's
        // dialog runs without it.
        InstallFrameTargetHost(true);
        // Gets the text alone, without the code or data choice, and must agree with the dialog on
        // both the address and the refusals. The optional is spelled out because a number and
        // nullopt share no common type.
        EXPECT_EQ(ResolveRealTimeAddress(c.text), c.opens ? std::optional<uint32_t>(c.address) : std::nullopt);
        InstallFrameTargetHost(false);
        CloseAllMemoryWindows();
    }
}

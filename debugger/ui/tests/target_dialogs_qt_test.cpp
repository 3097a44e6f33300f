// The target layer's dialogs offscreen: each opened from the Target menu
// of the frame's main window (or by the layer, as the Speed and real-time
// configuration dialogs are), filled through its numbered controls and
// accepted, over the target layer with a simulated pod and the settings
// kept by a recording host.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "debugger/target/hardware_breaks.h"
#include "debugger/target/realtime_views.h"
#include "debugger/target/tests/target_fixture.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/target_dialogs.h"
#include "debugger/ui/model/target_menu_link.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/target_dialogs_qt.h"
#include "debugger/ui/tests/qt_dialogs.h"

namespace {

// The recording host whose dialogs are the window layer's.
class DialogHost : public RecordingTargetHost {
public:
    // The overrides look up TargetDialogs() at each call, so runners installed after this host was
    // built are the ones used, and the result goes back to the target layer unchanged.
    bool RunSetupDialog() override { return TargetDialogs().setup(); }
    bool RunRamAddressDialog() override { return TargetDialogs().ramAddress(); }
    bool RunVerifyDialog() override { return TargetDialogs().verify(); }
    bool RunTimerDialog() override { return TargetDialogs().timer(); }
    bool RunFlashDialog(std::string_view r) override { return TargetDialogs().flash(r); }
    bool RunHardwareBreakDialog(std::string_view r) override { return TargetDialogs().hardwareBreak(r); }
    std::optional<std::string> RunSpeedDialog(std::string_view shown) override { return TargetDialogs().speed(shown); }
    std::optional<std::pair<std::string, MemoryViewConfig>> RunRealTimeConfigDialog(
        std::string_view text, const MemoryViewConfig& config) override
    {
        return TargetDialogs().realTimeConfig(text, config);
    }
};

// Finds a control by its resource number. A missing one is recorded as a failure naming the
// dialog, since a function that returns a value cannot use a fatal assertion.
QWidget* at(QWidget& d, int id)
{
    QWidget* w = TargetDialogControl(&d, id);
    EXPECT_NE(w, nullptr) << d.objectName().toStdString() << " has no control " << id;
    return w;
}
// Replaces a line edit's text with one key press per character, so that a field's filter can
// refuse characters singly, which setText would not exercise. The widget must be a QLineEdit, as
// the cast is unchecked.
void type(QWidget* w, const std::string& text)
{
    static_cast<QLineEdit*>(w)->clear();
    w->setFocus();
    for (char c : text) {
        // The key code is 0 because a line edit inserts the event's text, not its key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(w, &press);
    }
}
// Serves push buttons, radio buttons and check boxes alike through their common base. Qt ignores
// click() on a disabled button, so a control has to be enabled first.
void click(QWidget* w) { static_cast<QAbstractButton*>(w)->click(); }

class TargetDialogsQt : public TargetLayerTest {
protected:
    static void SetUpTestSuite() { qt_test::EnsureApplication(); }
    void SetUp() override
    {
        // The base fixture goes first: its host's settings seed the dialog host, which then takes
        // that host's place in the target layer.
        TargetLayerTest::SetUp();
        dialogs.settings = host.settings;
        SetTargetHost(&dialogs);
        SetFrameUi(&ui);
        LoadMainMenu();
        ui.CreateMainWindow({0, 0, 900, 600});
        ui.ShowMainWindow();
        SetTargetMenuHandler(&TargetMenuCommand);
        // The parent is passed as a callable that asks ui for its main window, so no window
        // pointer is stored here.
        InstallQtTargetDialogs([this]() -> QWidget* { return ui.mainWindow(); });
    }
    void TearDown() override
    {
        // The installed callable captures this fixture, so it is replaced before the fixture goes
        // away. The runners and the menu handler are global too and are reset so that nothing
        // carries over into the next test.
        InstallQtTargetDialogs({});
        TargetDialogs() = TargetDialogRunners{};
        SetTargetMenuHandler(nullptr);
        ui.DestroyMainWindow();
        // The frame's pointer to ui is cleared because ui is a member and dies with the fixture.
        SetFrameUi(nullptr);
        TargetLayerTest::TearDown();
    }
    // The Target menu's item, its dialog driven.
    bool from_menu(int id, const std::function<void(QWidget&)>& drive)
    {
        // An item the menu lacks gives false, which the callers' ASSERT_TRUE turns into a stop.
        // Otherwise the trigger opens the modal dialog and drive works on it while it is open.
        QAction* action = ui.mainWindow()->actionFor(id);
        EXPECT_NE(action, nullptr) << id;
        if (action == nullptr)
            return false;
        return qt_test::WithModalDialog([action] { action->trigger(); }, drive);
    }
    bool wrote(const std::string& write) const
    {
        // Looks for an exact "SECTION/KEY=value" entry among all the writes recorded so far, not
        // just the latest one.
        return std::find(dialogs.settingWrites.begin(), dialogs.settingWrites.end(), write) !=
               dialogs.settingWrites.end();
    }
    // The last error the layer reported, and none since.
    std::string last_error()
    {
        // Reading also empties the list, so a later check cannot pass on an old message; with no
        // new error the result is an empty string.
        std::string e = frame.errorBoxes.empty() ? std::string() : frame.errorBoxes.back();
        frame.errorBoxes.clear();
        return e;
    }

    DialogHost dialogs;
    QtFrameUi ui;
};

}  // namespace

TEST_F(TargetDialogsQt, RamAddressTimingAndSpeed)
{
    ASSERT_TRUE(from_menu(20051, [](QWidget& d) {
        EXPECT_EQ(d.objectName().toStdString(), "RAMFLASH");
        type(at(d, 100), "0x3g000");  // 'g' refused by the hexadecimal field
        EXPECT_EQ(static_cast<QLineEdit*>(at(d, 100))->text().toStdString(), "0x3000");
        click(at(d, 1));
        EXPECT_FALSE(d.isVisible());
    }));
    // The accepted text reaches both places: the option as the number 0x3000 and the settings as
    // text with its prefix.
    EXPECT_EQ(Options().ramForProgramming, 0x3000u);
    EXPECT_TRUE(wrote("FLASH/RAMFORPROG=0x3000"));

    ASSERT_TRUE(from_menu(20105, [](QWidget& d) {
        EXPECT_EQ(d.objectName().toStdString(), "TIMER");
        // The field opens with the current timing, 10, before it is replaced by 25.
        EXPECT_EQ(static_cast<QLineEdit*>(at(d, 231))->text().toStdString(), "10");
        type(at(d, 231), "25");
        click(at(d, 232));
    }));
    EXPECT_EQ(RealTime().timingMs, 25);
    EXPECT_TRUE(wrote("REALTIME/TIMING=25"));

    std::optional<std::string> speed;
    // The speed dialog is opened through the host, the way the layer asks for it, and hands back
    // text. The decimal field drops the 'k', so "2k000" comes back as "2000".
    ASSERT_TRUE(qt_test::WithModalDialog([&] { speed = Host().RunSpeedDialog("16000"); }, [](QWidget& d) {
        EXPECT_EQ(static_cast<QLineEdit*>(at(d, 236))->text().toStdString(), "16000");
        type(at(d, 236), "2k000");
        click(at(d, 1));
    }));
    // The fallback text makes a cancelled dialog show up plainly in the failure message.
    EXPECT_EQ(speed.value_or("(cancelled)"), "2000");
    EXPECT_EQ(SpeedDialogCode(std::stoi(*speed)), 99);
}

TEST_F(TargetDialogsQt, VerifyMessagesKeepTheDialogOpen)
{
    struct Case {
        bool select;
        const char* from;
        const char* to;
        std::string file;
        std::string message;
    };
    // The rows follow the order of the checks. One empty end of the range is enough for the
    // address message; with All chosen no addresses are needed, so an empty file name is reported
    // next, and a name that is given is then looked up on disk.
    const Case cases[] = {
        {true, "", "0x9000", "x.s19", "Missing From/to Addresses"},
        {true, "0x8000", "", "x.s19", "Missing From/to Addresses"},
        {false, "", "", "", "Missing File Name"},
        {false, "", "", dir.file("none.s19"), "Can't Locate: " + dir.file("none.s19")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(from_menu(20053, [&](QWidget& d) {
            EXPECT_EQ(d.objectName().toStdString(), "VERIFY");
            EXPECT_TRUE(static_cast<QRadioButton*>(at(d, 20204))->isChecked());
            // isVisibleTo asks whether the control would show whenever the dialog does, so the
            // answer rests on the control's own state and not on the window's.
            EXPECT_FALSE(at(d, 20206)->isVisibleTo(&d));
            if (c.select) {
                click(at(d, 20205));
                EXPECT_TRUE(at(d, 20206)->isVisibleTo(&d));
                type(at(d, 20206), c.from);
                type(at(d, 20207), c.to);
            }
            static_cast<QLineEdit*>(at(d, 20211))->setText(QString::fromStdString(c.file));
            // A failed check reports its message and leaves the dialog open, so 20201 has to close
            // it before the next row can open its own.
            click(at(d, 20202));
            EXPECT_TRUE(d.isVisible());
            EXPECT_NE(last_error().find(c.message), std::string::npos) << c.message;
            click(at(d, 20201));
        }));
    }
}

TEST_F(TargetDialogsQt, FlashDialogBoxesAndMessages)
{
    // Before a connection the model is the TK144's: its dialog, block 0
    // protected and erased when it opens.
    ASSERT_TRUE(from_menu(20050, [&](QWidget& d) {
        EXPECT_EQ(d.objectName().toStdString(), "TK144FLASH");
        EXPECT_TRUE(static_cast<QCheckBox*>(at(d, 115))->isChecked());
        EXPECT_TRUE(static_cast<QCheckBox*>(at(d, 119))->isChecked());
        EXPECT_EQ(static_cast<QCheckBox*>(at(d, 122))->text().toStdString(), "Erase Block 3");
        EXPECT_FALSE(at(d, 108)->isVisibleTo(&d));
        // Unchecks the one erase box that was set, so the Erase button finds nothing to do.
        click(at(d, 119));
        click(at(d, 114));  // Erase with nothing checked
        EXPECT_EQ(last_error(), "Nothing to Erase !! ");
        // The same dialog is kept while each step cures the last complaint: a range with only one
        // end, then both ends but no file name, then a name that no file has.
        click(at(d, 104));
        type(at(d, 108), "0x8000");
        click(at(d, 101));
        EXPECT_EQ(last_error(), "Missing From/to Addresses");
        type(at(d, 106), "0x80ff");
        static_cast<QLineEdit*>(at(d, 110))->clear();
        click(at(d, 101));
        EXPECT_EQ(last_error(), "Missing File Name");
        static_cast<QLineEdit*>(at(d, 110))->setText(QString::fromStdString(dir.file("none.s19")));
        click(at(d, 101));
        EXPECT_EQ(last_error(), "Can't Locate: " + dir.file("none.s19"));
        EXPECT_TRUE(d.isVisible());
        click(at(d, 100));
    }));
    // An HCS12 chip: its erase boxes and protection lists ("None" first).
    FrameCommand(20065);
    // The same menu item now opens another resource, because the dialog is picked by the chip
    // model that command 20065 has just set.
    ASSERT_TRUE(from_menu(20050, [&](QWidget& d) {
        EXPECT_EQ(d.objectName().toStdString(), "WQ384FLASH");
        EXPECT_EQ(static_cast<QCheckBox*>(at(d, 122))->text().toStdString(), "3 (Pages 30,31,32,33)");
        for (int id : {150, 153, 155, 158}) {
            auto* list = static_cast<QComboBox*>(at(d, id));
            EXPECT_EQ(list->count(), 5) << id;
            EXPECT_EQ(list->currentText().toStdString(), "None");
        }
        click(at(d, 100));
    }));
}

TEST_F(TargetDialogsQt, HardwareBreakDialogsStoreTheirSettings)
{
    ASSERT_TRUE(from_menu(20052, [&](QWidget& d) {
        EXPECT_EQ(d.objectName().toStdString(), "TK144HDBKPT");
        // The value field can be edited only while 131 is chosen; 132 disables it again.
        click(at(d, 131));
        EXPECT_TRUE(at(d, 160)->isEnabled());
        click(at(d, 162));  // High Byte Only
        static_cast<QLineEdit*>(at(d, 160))->clear();
        click(at(d, 133));
        EXPECT_EQ(last_error(), " Missing Value for BreakPoint 0");
        EXPECT_TRUE(d.isVisible());
        // The value is typed with its 0x prefix but is stored without it, as the write checked
        // after the dialog shows.
        type(at(d, 160), "0x1234");
        click(at(d, 132));  // back to the debugger: nothing is written to the chip
        EXPECT_FALSE(at(d, 160)->isEnabled());
        // Accepting with the debugger in charge still saves the fields, although they are disabled
        // by then.
        click(at(d, 133));
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_TRUE(wrote("HDBKPT/BRKAVAL=1234"));

    FrameCommand(20065);  // DP256: the KD128 layout
    ASSERT_TRUE(from_menu(20052, [&](QWidget& d) {
        EXPECT_EQ(d.objectName().toStdString(), "KD128HDBKPT");
        click(at(d, 131));
        click(at(d, 174));  // 256 byte Range
        // Range and address have to be entered before 132 is clicked, since disabled controls take
        // neither clicks nor keys.
        type(at(d, 160), "0x8000");
        click(at(d, 132));
        click(at(d, 133));
        EXPECT_FALSE(d.isVisible());
    }));
    // Opening the dialog again shows that the range choice and the address were kept from the
    // accepted one.
    ASSERT_TRUE(from_menu(20052, [&](QWidget& d) {
        EXPECT_TRUE(static_cast<QRadioButton*>(at(d, 174))->isChecked());
        EXPECT_EQ(static_cast<QLineEdit*>(at(d, 160))->text().toStdString(), "0x8000");
        click(at(d, 134));
    }));
}

TEST_F(TargetDialogsQt, RealTimeConfiguration)
{
    std::optional<std::pair<std::string, MemoryViewConfig>> chosen;
    ASSERT_TRUE(qt_test::WithModalDialog([&] { chosen = Host().RunRealTimeConfigDialog("0x0", MemoryViewConfig{}); },
                            [](QWidget& d) {
                                EXPECT_EQ(d.objectName().toStdString(), "KIVDATA_CONF");
                                EXPECT_TRUE(static_cast<QRadioButton*>(at(d, 712))->isChecked());
                                EXPECT_TRUE(static_cast<QRadioButton*>(at(d, 710))->isChecked());
                                static_cast<QLineEdit*>(at(d, 704))->clear();
                                // Accepting without an address is refused and the dialog stays, so
                                // the same dialog can go on to a valid one.
                                click(at(d, 701));
                                EXPECT_TRUE(d.isVisible());  // an empty address
                                static_cast<QLineEdit*>(at(d, 704))->setText("0x1000");
                                // Three choices in one go: the default unit 2 and format 4 come
                                // back as 1 and 3, and ascii as 0.
                                click(at(d, 711));
                                click(at(d, 709));
                                click(at(d, 716));
                                click(at(d, 701));
                            }));
    // The result is empty when the dialog is cancelled, so this must hold before the pair is read.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, "0x1000");
    EXPECT_EQ(chosen->second.unitSize, 1);
    EXPECT_EQ(chosen->second.format, 3);
    EXPECT_EQ(chosen->second.ascii, 0);
}

TEST_F(TargetDialogsQt, SetupAppliesTheChoices)
{
    // The pod is connected first; the dialog then opens with DP256 as its target.
    connected_pod();
    bool ok = false;
    ASSERT_TRUE(qt_test::WithModalDialog([&] { ok = Host().RunSetupDialog(); }, [](QWidget& d) {
        EXPECT_EQ(d.objectName().toStdString(), "CONNECT");
        EXPECT_FALSE(static_cast<QLineEdit*>(at(d, 240))->text().isEmpty());
        auto* target = static_cast<QComboBox*>(at(d, 223));
        EXPECT_EQ(target->currentText().toStdString(), "DP256");
        EXPECT_TRUE(static_cast<QRadioButton*>(at(d, 221))->isChecked());
        // A selection brings its defaults at once.
        target->setCurrentIndex(target->findText("DB128"));
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the test emits it to bring in the chip's defaults.
        emit target->activated(target->currentIndex());
        EXPECT_EQ(static_cast<QLineEdit*>(at(d, 216))->text().toStdString(), "0x1000");
        EXPECT_EQ(static_cast<QLineEdit*>(at(d, 230))->text().toStdString(), "0x7ff");
        // The bus clock shows the speed fields.
        EXPECT_FALSE(at(d, 236)->isVisibleTo(&d));
        // The speed field has to be shown by this choice before a speed is typed into it.
        click(at(d, 234));
        EXPECT_TRUE(at(d, 236)->isVisibleTo(&d));
        type(at(d, 236), "4000");
        click(at(d, 220));
        click(at(d, 214));
        click(at(d, 200));
    }));
    EXPECT_TRUE(ok);
    // DB128 is stored as model 8, and the 0x1000 below is the value that choice filled in; nothing
    // typed it.
    EXPECT_EQ(Options().chipModel, 8);
    EXPECT_EQ(Options().execMode, EXEC_ISTEP);
    EXPECT_EQ(Options().ramForProgramming, 0x1000u);
    EXPECT_TRUE(Options().verifyOnLoad);
    // The typed speed and the choice of the bus clock are kept under separate keys.
    EXPECT_TRUE(wrote("OPTIONS/BDMRSPEED=4000"));
    EXPECT_TRUE(wrote("OPTIONS/BDMSPEED=BUSSPEED"));
}

TEST_F(TargetDialogsQt, Kd128FullModeHidesBreakpointOnesRangePageAndAccess)
{
    FrameCommand(20065);  // DP256: the KD128 layout
    ASSERT_TRUE(from_menu(20052, [&](QWidget& d) {
        click(at(d, 131));
        click(at(d, 170));  // Force: the access radios show
        click(at(d, 137));
        // isHidden reads the control's own hidden flag, so it tells a control that the mode took
        // away from one that is merely inside a closed window.
        for (int id : {172, 176, 186, 150})
            EXPECT_FALSE(at(d, id)->isHidden()) << id;
        EXPECT_EQ(static_cast<QLabel*>(at(d, 187))->text().toStdString(), "Address");
        click(at(d, 138));  // full mode: breakpoint 1 compares data
        for (int id : {172, 176, 186, 150, 151, 153})
            EXPECT_TRUE(at(d, id)->isHidden()) << id;
        // Not all of breakpoint 1's controls go: this one stays, and the label at 187 changes from
        // "Address" to "Value" because the field now holds data to compare.
        EXPECT_FALSE(at(d, 179)->isHidden());
        EXPECT_EQ(static_cast<QLabel*>(at(d, 187))->text().toStdString(), "Value");
        click(at(d, 181));  // Low
        click(at(d, 133));
    }));
    // A second opening proves that the mode and the Low choice made within it were both stored;
    // 134 then leaves the dialog.
    ASSERT_TRUE(from_menu(20052, [&](QWidget& d) {
        EXPECT_TRUE(static_cast<QRadioButton*>(at(d, 138))->isChecked());
        EXPECT_TRUE(static_cast<QRadioButton*>(at(d, 181))->isChecked());
        click(at(d, 134));
    }));
}

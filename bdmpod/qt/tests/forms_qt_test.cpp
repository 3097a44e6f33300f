// The library's forms as Qt dialogs, offscreen, in a Qt Widgets program:
// each dialog is opened by the library as it would be in the debugger and
// driven through its widgets (lists, radio buttons, check boxes, typed
// fields, buttons, Enter), and the settings it stores are read back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include "bdmpod/core/connect.h"
#include "bdmpod/core/connect_dialog.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/pod_forms.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "bdmpod/qt/forms_qt.h"

namespace pod_test {
namespace {

using namespace bdmpod;
using Script = std::function<void(QtFormDialog&)>;

// Runs the script queued for each modal form when its dialog is shown (a
// dialog without one is closed by its close box, and so is one its script
// left open); message boxes are recorded and answered with their safe
// button.
class Driver : public QObject {
public:
    // Keyed by the form object's address, with one queue per form. An opening takes the script at
    // the front, so scripts for different forms can be queued in any order, while those for one
    // form run in the order they were added.
    std::map<FormModel*, std::deque<Script>> scripts;
    // Message box texts in the order the boxes were shown, so a test can compare the whole vector
    // and catch an unexpected box as well as a missing one.
    std::vector<std::string> boxes;
    // Counts modal form dialogs as they are shown. Message boxes and modeless forms do not add to
    // it.
    int dialogs = 0;

    void then(FormModel& form, Script script) { scripts[&form].push_back(std::move(script)); }

    // Installed on the application object, so it sees the Show event of any dialog, including
    // those the library opens from inside another. The reaction is queued rather than run here,
    // because the dialog is still being shown; the queued call runs once the dialog's own event
    // loop turns. Returning false lets the event go on to its receiver.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* box = dynamic_cast<QMessageBox*>(object)) {
            boxes.push_back(box->text().toStdString());
            // The box can be gone by the time the queued call runs; the QPointer is then null and
            // the call does nothing.
            QPointer<QMessageBox> shown(box);
            QMetaObject::invokeMethod(
                qApp,
                [shown] {
                    if (!shown)
                        return;
                    // No is preferred to Cancel and Cancel to Ok, so a question is declined where
                    // it can be, and Ok is pressed on a box that merely informs.
                    QAbstractButton* safe = shown->button(QMessageBox::No);
                    if (safe == nullptr)
                        safe = shown->button(QMessageBox::Cancel);
                    if (safe == nullptr)
                        safe = shown->button(QMessageBox::Ok);
                    safe->click();
                },
                Qt::QueuedConnection);
        } else if (auto* dialog = dynamic_cast<QtFormDialog*>(object); dialog != nullptr && dialog->isModal()) {
            ++dialogs;
            Script script;
            // Indexing creates an empty queue for a form without a script, which leaves `script`
            // empty and leads to the reject below.
            auto& queue = scripts[&dialog->form()];
            if (!queue.empty()) {
                // The script leaves the queue before it runs, so if it opens the same form again,
                // that opening gets the next script and not this one.
                script = std::move(queue.front());
                queue.pop_front();
            }
            QPointer<QtFormDialog> shown(dialog);
            QMetaObject::invokeMethod(
                qApp,
                [shown, script] {
                    // Calling an empty std::function would throw, so a dialog without a script
                    // skips straight to the close.
                    if (shown && script)
                        script(*shown);
                    // Checked again after the script, which may have closed or destroyed the
                    // dialog. Without this reject a dialog left open would keep its modal loop
                    // running and the test would hang.
                    if (shown && shown->isVisible())
                        shown->reject();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// Looks a widget up by its object name at any depth below the dialog. A wrong name or a wrong
// widget type is recorded as a test failure that prints the name.
template <class W>
W* child(QWidget& dialog, const QString& name)
{
    W* w = dialog.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}
void click(QWidget& d, const QString& name) { child<QAbstractButton>(d, name)->click(); }
void pick(QWidget& d, const QString& name, int line)
{
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is emitted
    // by hand to make the form react as it would to a real pick.
    QComboBox* list = child<QComboBox>(d, name);
    list->setCurrentIndex(line);
    emit list->activated(line);
}
// Types `text` over the field's text, key by key.
void type(QWidget& d, const QString& name, const QString& text)
{
    QLineEdit* field = child<QLineEdit>(d, name);
    // With the old text selected, the first key replaces it; otherwise the keys would be added to
    // the text already there.
    field->selectAll();
    QTest::keyClicks(field, text);
}
// Tries a label, then an edit field, then a button. The last lookup goes through child(), so a
// name that fits none of the three is reported as a failure.
QString text_of(QWidget& d, const QString& name)
{
    if (auto* label = d.findChild<QLabel*>(name))
        return label->text();
    if (auto* field = d.findChild<QLineEdit*>(name))
        return field->text();
    return child<QAbstractButton>(d, name)->text();
}

class QtFormsTest : public PodTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and the host is installed on top of it; TearDown undoes the
        // filter and the driven mode before the base fixture goes.
        PodTest::SetUp();
        install_host();
        qApp->installEventFilter(&driver);
        SetQtFormsDriven(true);
    }
    void TearDown() override
    {
        SetQtFormsDriven(false);
        qApp->removeEventFilter(&driver);
        PodTest::TearDown();
    }
    // Keys have the form SECTION/NAME. Reading a key that was not stored yields an empty string,
    // so a setting that was not written shows up as a failed comparison.
    std::map<std::string, std::string>& settings() { return current_host().settings; }
    Driver driver;
};

TEST_F(QtFormsTest, TheLibraryShowsItsFormsOnlyOnTheGuiThread)
{
    EXPECT_EQ(Forms(), &QtForms());
    // Starts out non-null so that the null seen after the join must have come from the worker's
    // own call to Forms().
    FormHost* elsewhere = &QtForms();
    std::thread worker([&] { elsewhere = Forms(); });
    worker.join();
    EXPECT_EQ(elsewhere, nullptr);
}

TEST_F(QtFormsTest, ConnectionDialogDrivenByItsControls)
{
    add_usb_pod(usb_personality(5, 40));
    // Captured by reference, which works because the script runs inside show_communication_dialog,
    // while this variable is still alive.
    bool show_first = false;
    driver.then(ConnectionForm(), [&show_first](QtFormDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Orlen HC(S)12 Connection Manager - v2.78.00.00");
        // No Ethernet pod answers here.
        pick(d, "DebugInterfaceType", 3);
        EXPECT_FALSE(child<QComboBox>(d, "PCPort")->isVisible());
        EXPECT_EQ(text_of(d, "PortValueInterfaceLabel").toStdString(),
                  "Undetected. Check Power/Connections. Click Refresh List.");
        EXPECT_EQ(text_of(d, "Button4").toStdString(), "Specify IP");
        // The parallel interface: no power control.
        pick(d, "DebugInterfaceType", 0);
        EXPECT_FALSE(child<QAbstractButton>(d, "RelayCheckBox")->isEnabled());
        EXPECT_EQ(text_of(d, "Button4").toStdString(), "Add LPT Port");
        pick(d, "DebugInterfaceType", 1);
        QComboBox* ports = child<QComboBox>(d, "PCPort");
        EXPECT_TRUE(ports->isVisible());
        EXPECT_EQ(ports->count(), 1);
        EXPECT_EQ(ports->currentIndex(), 0);
        EXPECT_FALSE(child<QComboBox>(d, "ComboBox_pci_delay")->isVisible());
        // The Hubcat's power: no voltage choice, its own delays.
        EXPECT_FALSE(child<QComboBox>(d, "VoltageComboBox")->isEnabled());
        EXPECT_EQ(text_of(d, "PowerUpOvcNumericField").toStdString(), "1000");
        // The values set from here on are the ones read back from the settings after the dialog
        // has closed.
        click(d, "PowerOffOnExitCheckbox");
        type(d, "PowerDownOvcNumericField", "300");
        click(d, "reset_delay_checkbox");
        type(d, "reset_delay_edit", "250");
        click(d, "HC12BDMSpeed_1");
        // 5000 is more than the setting takes: the test expects 4096 to be stored as IO_DELAY_CNT.
        type(d, "HC12_Io_delay_cnt", "5000");
        click(d, "Show_the_dialog_checkbox");
        // The box's first state is not assumed. Its state after the click is noted, and the stored
        // SHOWDIALOG value must agree with it.
        show_first = child<QAbstractButton>(d, "Show_the_dialog_checkbox")->isChecked();
        // Abort: nothing is opened, the values are kept all the same.
        click(d, "Button2");
    });
    // -1 is neither of the codes expected in these tests (1 for connected, 3 for cancelled), so a
    // code that was left unwritten would be noticed.
    int32_t code = -1;
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 0);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(driver.dialogs, 1);
    EXPECT_EQ(settings()["STARTUP/interface_selection"], "1");
    EXPECT_EQ(settings()["STARTUP/PORT"], "21");
    EXPECT_EQ(settings()["STARTUP/RESET_DELAY"], "250");
    EXPECT_EQ(settings()["STARTUP/IO_DELAY_SET"], "1");
    EXPECT_EQ(settings()["STARTUP/IO_DELAY_CNT"], "4096");
    EXPECT_EQ(settings()["STARTUP/GyrexPro_poweroffonexit"], "1");
    EXPECT_EQ(settings()["STARTUP/Hubcat_PowerDownDelay"], "300");
    EXPECT_EQ(settings()["STARTUP/SHOWDIALOG"], show_first ? "1" : "0");
    EXPECT_EQ(settings()["UXD12/HOTPLUGGING"], "0");
}

// Opens the same form three times in a row. Button1 and Button3 both connect and differ in the
// HOTPLUGGING setting they leave, 0 and 1; Escape must give the same result and code as the abort
// button.
TEST_F(QtFormsTest, ConnectHotsyncAndTheCloseBox)
{
    add_usb_pod(usb_personality(5, 40));
    driver.then(ConnectionForm(), [](QtFormDialog& d) { click(d, "Button1"); });
    int32_t code = -1;
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 1);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(settings()["UXD12/HOTPLUGGING"], "0");
    driver.then(ConnectionForm(), [](QtFormDialog& d) { click(d, "Button3"); });
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 1);
    EXPECT_EQ(settings()["UXD12/HOTPLUGGING"], "1");
    // Escape is the window's close box: cancelled, nothing opened.
    driver.then(ConnectionForm(), [](QtFormDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 0);
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(KeepEnumeration);
}

TEST_F(QtFormsTest, SmallFormsFromTheConnectionDialog)
{
    // The port address 0x378 is the one that the LPT form's first label has to show below.
    rack->add_parallel_pod(parallel_personality(3, 20), SimPodRack::flat(), 0x378);
    // Both flags start at the opposite of the defaults, so the effect of Enter in the options form
    // can be seen: 1 becomes 0 here and 0 becomes 1 on the next line.
    SetClkSw = 1;
    ResyncOnCopReset = 0;
    driver.then(AdvancedOptionsForm(), [](QtFormDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "HC(S)12 Advanced Options");
        EXPECT_TRUE(child<QAbstractButton>(d, "clkswBit_checkbox")->isChecked());
        // Enter presses the default button: defaults shown, the form stays.
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(child<QAbstractButton>(d, "clkswBit_checkbox")->isChecked());
        EXPECT_TRUE(child<QAbstractButton>(d, "resyncOnCopReset_checkbox")->isChecked());
        click(d, "OK_button");
    });
    driver.then(LptAddressForm(), [](QtFormDialog& d) {
        EXPECT_EQ(text_of(d, "LPT1Label").toStdString(), "LPT1 Detected via BIOS at Hex Address 0378.");
        EXPECT_FALSE(child<QAbstractButton>(d, "LPT1UseAddress")->isEnabled());
        EXPECT_FALSE(child<QWidget>(d, "LPT4Group")->isVisible());
        EXPECT_FALSE(child<QLineEdit>(d, "LPT2Address")->isEnabled());
        // The LPT2 address field was disabled until now; choosing its button is what opens it for
        // typing. The hexadecimal text 02bc is read back as 0x2BC at the end.
        click(d, "LPT2UseAddress");
        type(d, "LPT2Address", "02bc");
        click(d, "BitBtn2");
    });
    driver.then(IpAddressForm(), [](QtFormDialog& d) {
        // 300 does not fit in one part of an IPv4 address, so this entry must produce the one
        // message box expected below and add nothing to the list.
        type(d, "IPOvcPictureField", "1.2.3.300");
        click(d, "AddIPButton");
        type(d, "IPOvcPictureField", "127.0.0.8");
        click(d, "AddIPButton");
        // A second click with the same address must not add a duplicate: the count stays at 1.
        click(d, "AddIPButton");
        EXPECT_EQ(child<QComboBox>(d, "IPComboBox")->count(), 1);
        click(d, "IPOkButton");
    });
    driver.then(ConnectionForm(), [](QtFormDialog& d) {
        // This click opens a modal form inside the script. The inner form's loop runs that form's
        // own script and closes it before click() returns, so the next step finds the connection
        // dialog in front again.
        click(d, "Advanced_Button");
        pick(d, "DebugInterfaceType", 0);
        // Button4 depends on the interface picked: with the parallel one it opens the LPT address
        // form, with interface 3 the IP address form.
        click(d, "Button4");
        EXPECT_EQ(child<QComboBox>(d, "PCPort")->count(), 2);  // LPT1 and the new LPT2
        pick(d, "DebugInterfaceType", 3);
        EXPECT_EQ(text_of(d, "Button4").toStdString(), "Specify IP");
        click(d, "Button4");
        EXPECT_EQ(child<QComboBox>(d, "PCPort")->count(), 1);  // the pod of the address given
        click(d, "Button2");
    });
    DialogLoop();
    // The connection dialog and the three small forms. The message box about the bad address is
    // not counted.
    EXPECT_EQ(driver.dialogs, 4);
    EXPECT_EQ(SetClkSw, 0);
    EXPECT_EQ(ResyncOnCopReset, 1);
    EXPECT_EQ(ReadVirtualLptAddress(2), 0x2BC);
    EXPECT_EQ(CountUserIpAddresses(), 1);
    EXPECT_EQ(ReadUserIpAddress(1), "127.0.0.8");
    EXPECT_EQ(driver.boxes, std::vector<std::string>{"Invalid IP Address 1.2.3.300"});
    // The flags changed in the options form are written to the settings by this call, so it has to
    // come before the two reads.
    WriteConnectionSettings();
    EXPECT_EQ(settings()["UXD12/SETCLKSW"], "0");
    EXPECT_EQ(settings()["UXD12/RESYNCONCOPRESET"], "1");
}

TEST_F(QtFormsTest, PowerCyclePromptAnswersEnterWithOk)
{
    driver.then(PowerCycleForm(), [](QtFormDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Power Down Dialog (Attempt POR Debug Entry)");
        EXPECT_EQ(text_of(d, "Label1").toStdString(),
                  "The target MCU is not responding. Please turn MCU power off (Under 0.1v), turn MCU power on, and "
                  "then click OK.");
        EXPECT_FALSE(child<QWidget>(d, "PowerDownImage")->isVisible());
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(RunForm(PowerCycleForm()), kModalOk);
    EXPECT_EQ(driver.dialogs, 1);
}

// A modeless form has no loop of its own and the driver passes it by, so the test calls the
// library directly and looks at the dialog between the calls.
TEST_F(QtFormsTest, ProgressFormShowsTheStatusAndCloses)
{
    ShowUpdateForm();
    SetUpdateStatus("Erasing flash...");
    QtFormDialog* shown = QtForms().Modeless(UpdateForm());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(text_of(*shown, "StatusLabel").toStdString(), "Erasing flash...");
    // Finishing hides the dialog without destroying it, which is why its label can still be read
    // afterwards.
    FinishUpdateForm("Firmware update successful.", "v1");
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(text_of(*shown, "interfacedetectedlabel").toStdString(), "Firmware update successful.");
}

// The row's index is the id given to OnClick, so Fail is 0. Its row has no modal result, so a
// click on it closes nothing by itself; Ok carries kModalOk.
const ControlRow kFailingRows[] = {{"Fail", CONTROL_BUTTON}, {"Ok", CONTROL_BUTTON, -1, kModalOk}};

// A handler's failure ends the dialog and reaches the caller of the form,
// not Qt's event loop.
TEST_F(QtFormsTest, AHandlersFailureEndsTheDialog)
{
    struct Failing : FormModel {
        Failing() : FormModel("Failing", kFailingRows) {}
        int closes = 0;
        void Close() override { ++closes; }
        void OnClick(int32_t id) override
        {
            if (id == 0)
                throw std::runtime_error("handler");
        }
    } form;
    driver.then(form, [](QtFormDialog& d) {
        click(d, "Fail");
        // Already hidden when click() returns: the failure is dealt with during the click, before
        // control gets back to the script.
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_THROW(RunForm(form), std::runtime_error);
    // Close must run exactly once even though the form ended by an exception.
    EXPECT_EQ(form.closes, 1);
    EXPECT_FALSE(form.visible);
}

}  // namespace
}  // namespace pod_test

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the variable has to be
    // set before that. A value given from outside is kept, which allows a run on a real display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

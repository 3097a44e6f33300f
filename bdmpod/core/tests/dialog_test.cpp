// The connection manager and the small forms driven by their controls
// through a scripted form host, as a user would: the dialog loop of the
// connection export, the speed lists and codes, the power controls, the
// settings the dialog stores, and the LPT, IP and advanced options forms.
#include <functional>
#include <map>

#include "bdmpod/core/connect.h"
#include "bdmpod/core/connect_dialog.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/pod_forms.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

using namespace bdmpod;
using D = ConnectionDialog;
using Script = std::function<void(FormModel&)>;

// Runs each form through the script queued for it (or closes it by its
// close box), as the Qt layer runs the user's events.
class ScriptedForms : public FormHost {
public:
    // One queue per form, keyed by the form's address, so a form opened from inside another form's
    // script finds its own events. Each run takes the front entry, which makes the order of the
    // then() calls the order of the runs.
    std::map<FormModel*, std::vector<Script>> scripts;
    std::vector<std::string> boxes;
    int32_t box_answer = 2;
    // Counts the modal runs of all forms together, which lets a test tell a dialog that closed at
    // once from one that was not shown.
    int runs = 0;

    void then(FormModel& form, Script script) { scripts[&form].push_back(std::move(script)); }

    // Stands in for the event loop: the form is shown, one queued script drives its controls, and
    // the value a button left in modal_result is the answer. A form without a script is shown and
    // closed again, so the run ends instead of waiting for input.
    int32_t RunModal(FormModel& form) override
    {
        ++runs;
        form.Show();
        auto& queue = scripts[&form];
        if (!queue.empty()) {
            // The script leaves the queue before it runs, because it may click a button that
            // enters RunModal again. A nested run of the same form would then get the next script,
            // not this one a second time.
            Script script = std::move(queue.front());
            queue.erase(queue.begin());
            script(form);
        }
        // A zero modal_result means that no button of the script ended the form, so the close box
        // does it.
        if (form.modal_result == 0)
            form.CloseBox();
        // The result is read after Close, so a form must keep its modal_result when it closes.
        form.Close();
        return form.modal_result;
    }
    void ShowModeless(FormModel&) override {}
    void HideModeless(FormModel&) override {}
    // The text is kept for later comparison and the answer is fixed beforehand, so a message does
    // not wait for a user.
    int32_t MessageBox(std::string_view text, int32_t, int32_t) override
    {
        boxes.emplace_back(text);
        return box_answer;
    }
};

// Puts the scripted host under the dialogs for one test. GoogleTest builds a new fixture for each
// test, so the queues, the recorded texts and the run count start empty.
class DialogTest : public PodTest {
protected:
    void SetUp() override
    {
        PodTest::SetUp();
        SetFormHost(&forms);
        install_host();
    }
    void TearDown() override
    {
        // The form host points at a member of this fixture, so it is unset here, before the
        // fixture is destroyed.
        SetFormHost(nullptr);
        PodTest::TearDown();
    }
    // A reference to the host's own map, so a test can plant stored settings before the dialog and
    // read what was written after it. Reading a key that is absent adds it with an empty text.
    std::map<std::string, std::string>& settings() { return current_host().settings; }
    // The line of the port list that shows `text`.
    static int32_t line_of(const FormModel& f, int32_t id, const std::string& part)
    {
        const auto& items = f[id].items;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].find(part) != std::string::npos)
                return static_cast<int32_t>(i);
        return -1;
    }
    ScriptedForms forms;
};

TEST(SpeedCodes, ListLinesOfCodes)
{
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},     {31, 31},   {32, 32},   {63, 32}, {64, 33},
                                                {100, 33},  {128, 34},  {1023, 36}, {2048, 38}, {4095, 38},
                                                {4096, 0},  {-1, 0}};
    for (auto [code, line] : rows)
        EXPECT_EQ(SpeedCodeToListIndex(code), line) << code;
}

TEST_F(DialogTest, ConnectOverUsbStoresTheChoices)
{
    add_usb_pod(usb_personality(5, 40));
    // Differs from the line the script picks, so the "1" checked at the end must come from the
    // form.
    settings()["STARTUP/interface_selection"] = "0";
    forms.then(ConnectionForm(), [](FormModel& f) {
        f.Select(D::DebugInterfaceType, 1);
        EXPECT_EQ(f[D::PCPort].items.size(), 1u);
        EXPECT_EQ(f[D::PCPort].selected, 0);
        // The USB speed list with the stored FREQ_NORMAL code selected.
        ASSERT_EQ(f[D::ComboBox_pci_delay].items.size(), 32u);
        EXPECT_EQ(f[D::ComboBox_pci_delay].items[0],
                  " (0)  :  Hubcat = 1.00Mhz  ,  Hubcat FX = 25.00Mhz  ,  OSJTAG = 0.25Mhz");
        EXPECT_EQ(f[D::ComboBox_pci_delay].items[9],
                  " (9)  :  Hubcat = 0.10Mhz  ,  Hubcat FX =  2.50Mhz  ,  OSJTAG = 0.25Mhz");
        f.Select(D::ComboBox_pci_delay, 5);
        EXPECT_EQ(f[D::label2_pci_delay].text, "BDM_SPEED = 5");
        f.Check(D::reset_delay_checkbox, true);
        f.Type(D::reset_delay_edit, "250");
        f.Click(D::Button1);
    });
    // Starts at a value the checks do not accept, so a result that was not written would show.
    int32_t code = -1;
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 1);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(check_cable_error(), 0);
    EXPECT_EQ(ConnectionForm().caption, "Orlen HC(S)12 Connection Manager - v2.78.00.00");
    EXPECT_EQ(ConnectionForm()[D::Button2].text, "&Abort");
    EXPECT_EQ(settings()["STARTUP/interface_selection"], "1");
    // Port numbers run on through all kinds. The USB ports start above 20, so the first pod is 20
    // + 1 = 21.
    EXPECT_EQ(settings()["STARTUP/PORT"], "21");
    EXPECT_EQ(settings()["STARTUP/FREQ_NORMAL"], "5");
    EXPECT_EQ(settings()["STARTUP/RESET_DELAY"], "250");
    // The script left this option alone; it is stored all the same, along with the changed ones.
    EXPECT_EQ(settings()["UXD12/HOTPLUGGING"], "0");
}

// An abort gives up the connection but not the edits: the result is 0 with code 3, yet the values
// left in the form are stored.
TEST_F(DialogTest, AbortKeepsTheFormsValuesAndTheEnumeration)
{
    add_usb_pod(usb_personality(5, 40));
    settings()["STARTUP/interface_selection"] = "2";
    settings()["STARTUP/USE_GYREXPRO_RELAYS"] = "1";
    // The ports are counted and one is opened before the dialog runs, so the stored settings are
    // loaded by hand first.
    ReadConnectionSettings();
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    forms.then(ConnectionForm(), [](FormModel& f) {
        EXPECT_TRUE(f[D::VoltageComboBox].enabled);
        // The stored relay setting of 1 had enabled the power fields; clearing the box must
        // disable them at once, with the form still open.
        f.Check(D::RelayCheckBox, false);
        EXPECT_FALSE(f[D::VoltageComboBox].enabled);
        EXPECT_FALSE(f[D::PowerUpOvcNumericField].enabled);
        // 5000 lies above the limit of this field and is stored as 4096.
        f.Type(D::HC12_Io_delay_cnt, "5000");
        f.Click(D::Button2);
    });
    int32_t code = -1;
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 0);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(settings()["STARTUP/USE_GYREXPRO_RELAYS"], "0");
    EXPECT_EQ(settings()["STARTUP/IO_DELAY_CNT"], "4096");
    EXPECT_TRUE(KeepEnumeration);
    // The ports were counted again, which closed the open port.
    EXPECT_FALSE(PortIsOpen);

    // After a cancel the next run keeps the ports found and the open port;
    // Refresh List counts again.
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    forms.then(ConnectionForm(), [](FormModel& f) {
        EXPECT_TRUE(PortIsOpen);
        f.Click(D::Button5);
        EXPECT_FALSE(PortIsOpen);
        f.CloseBox();
    });
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 0);
    EXPECT_EQ(code, 3);
}

TEST_F(DialogTest, ProgrammerSpeedListsRoundCodesUp)
{
    settings()["STARTUP/interface_selection"] = "2";
    settings()["STARTUP/FREQ_GYREX"] = "100";
    // The call below passes 0 as its first argument, so this setting is what brings up the dialog.
    settings()["STARTUP/SHOWDIALOG"] = "1";
    int shown = 0;
    // Queued twice as copies. Both copies capture the same counter by reference, which is how the
    // second run knows that it has to abort.
    Script run = [&](FormModel& f) {
        ++shown;
        const auto& lines = f[D::ComboBox_pci_delay].items;
        // 32 single codes and the 7 doublings from 32 to 4095 make 39 lines.
        ASSERT_EQ(lines.size(), 39u);
        EXPECT_EQ(lines[0], " (0)  :  Shift Frequency =  10.000Mhz");
        EXPECT_EQ(lines[32], " (64)  :  Shift Frequency =  0.382Mhz");
        EXPECT_EQ(f[D::ComboBox_pci_delay].selected, 33);  // 100 lies in 64..127
        EXPECT_FALSE(f[D::edit_io_delay_cnt].enabled);
        if (shown == 1)
            f.Click(D::Button1);  // COM1 has no pod: the dialog comes again
        else
            f.Click(D::Button2);
    };
    forms.then(ConnectionForm(), run);
    forms.then(ConnectionForm(), run);
    init_interface(nullptr, 0);
    install_host();
    int32_t code = -1;
    EXPECT_EQ(show_communication_dialog(0, 0, &code), 0);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(settings()["STARTUP/FREQ_GYREX"], "127");
    // Only the first run tried to open the port, so the message appears once although the dialog
    // was shown twice.
    EXPECT_EQ(current_host().count("Unable to open specified port."), 1);
}

TEST_F(DialogTest, InterfacesWithoutALineAndWithoutPower)
{
    rack->add_usb_programmer_pod(PodPersonality{PodLink::Programmer, 6, 10, "2"}, SimPodRack::flat(), 2);
    settings()["STARTUP/interface_selection"] = "90";
    settings()["STARTUP/FREQ_SKEINPATH"] = "7";
    forms.then(ConnectionForm(), [](FormModel& f) {
        // The stored interface 90 has no line in the list, hence -1. Its ports and its own speed
        // setting, FREQ_SKEINPATH, are shown all the same until a line is picked.
        EXPECT_EQ(f[D::DebugInterfaceType].selected, -1);
        ASSERT_EQ(f[D::PCPort].items.size(), 1u);  // the USB trace pod
        EXPECT_EQ(f[D::ComboBox_pci_delay].selected, 7);
        EXPECT_FALSE(f[D::RelayCheckBox].enabled);
        f.Select(D::DebugInterfaceType, 0);
        // The parallel interface: no power, the GyrexPro delays shown.
        EXPECT_FALSE(f[D::RelayCheckBox].enabled);
        EXPECT_EQ(f[D::PowerUpOvcNumericField].text, "250");
        EXPECT_FALSE(f[D::ComboBox_pci_delay].enabled);
        EXPECT_EQ(f[D::PortValueInterfaceLabel].text, "");
        // With no network device found the port list is hidden and the label tells the user what
        // to do; for the parallel interface above the label was empty.
        f.Select(D::DebugInterfaceType, 3);
        EXPECT_EQ(f[D::Button4].text, "Specify IP");
        EXPECT_FALSE(f[D::PCPort].visible);
        EXPECT_EQ(f[D::PortValueInterfaceLabel].text, "Undetected. Check Power/Connections. Click Refresh List.");
        f.Click(D::Button2);
    });
    // DialogLoop is entered directly here, without the export around it, so the stored settings
    // are loaded first.
    ReadConnectionSettings();
    DialogLoop();
    EXPECT_EQ(forms.runs, 1);
}

TEST_F(DialogTest, WithoutAFormHostThereIsNoDialog)
{
    // SetUp installed the scripted host. With it gone the call must end with code 0, which a
    // caller can tell from the 3 of a cancel.
    SetFormHost(nullptr);
    int32_t code = -1;
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(InterfacePortKinds(), 7);
    EXPECT_EQ(InterfaceLinkProtocol(), 0);
    EXPECT_EQ(forms.runs, 0);
}

TEST_F(DialogTest, AdvancedOptionsFromTheDialog)
{
    // Both flags start opposite to their defaults, 0 and 1, so that showing the defaults must flip
    // both boxes.
    SetClkSw = 1;
    ResyncOnCopReset = 0;
    forms.then(AdvancedOptionsForm(), [](FormModel& f) {
        EXPECT_TRUE(f[AdvancedOptionsForm_::clkswBit_checkbox].checked);
        f.Enter();  // the default button: defaults shown, the form stays open
        EXPECT_EQ(f.modal_result, 0);
        EXPECT_FALSE(f[AdvancedOptionsForm_::clkswBit_checkbox].checked);
        EXPECT_TRUE(f[AdvancedOptionsForm_::resyncOnCopReset_checkbox].checked);
        f.Click(AdvancedOptionsForm_::OK_button);
    });
    forms.then(ConnectionForm(), [](FormModel& f) {
        f.Click(D::Advanced_Button);
        f.Click(D::Button2);
    });
    DialogLoop();
    // The OK of the options form is enough to change the flags: the connection form around it was
    // left by its abort button.
    EXPECT_EQ(SetClkSw, 0);
    EXPECT_EQ(ResyncOnCopReset, 1);
    WriteConnectionSettings();
    EXPECT_EQ(settings()["UXD12/SETCLKSW"], "0");
    EXPECT_EQ(settings()["UXD12/RESYNCONCOPRESET"], "1");
}

TEST_F(DialogTest, LptAddressesDetectedAndGiven)
{
    using L = LptAddressForm_;
    rack->add_parallel_pod(parallel_personality(3, 20), SimPodRack::flat(), 0x378);
    // These two ports get their addresses by hand and LPT4 stays without one, so together with the
    // detected LPT1 the form has all three kinds of label to show.
    WriteVirtualLptAddress(2, 0x278);
    WriteVirtualLptAddress(3, 0x3BC);
    forms.then(LptAddressForm(), [](FormModel& f) {
        EXPECT_EQ(f[L::Port(0, L::Label)].text, "LPT1 Detected via BIOS at Hex Address 0378.");
        EXPECT_FALSE(f[L::Port(0, L::UseAddress)].enabled);
        EXPECT_FALSE(f[L::Port(0, L::Address)].enabled);
        EXPECT_EQ(f[L::Port(1, L::Label)].text, "LPT2 not listed in BIOS. Currently specified at 0278.");
        EXPECT_TRUE(f[L::Port(1, L::Address)].enabled);
        EXPECT_EQ(f[L::Port(3, L::Label)].text, "LPT4 not listed in BIOS.");
        EXPECT_FALSE(f[L::Port(3, L::Group)].visible);
        f.Click(L::Port(1, L::Disabled));
        EXPECT_FALSE(f[L::Port(1, L::Address)].enabled);
        // A field that holds no number leaves its port as it was.
        f.Type(L::Port(2, L::Address), "x");
        // The field has four uppercase hex places and shows X for a place without a digit: "x"
        // becomes XXXX and "2bc-" becomes 2BCX. That is why the address is typed again as 02bc,
        // which fills all four places.
        EXPECT_EQ(f[L::Port(2, L::Address)].text, "XXXX");
        f.Click(L::Port(3, L::UseAddress));
        f.Type(L::Port(3, L::Address), "2bc-");
        EXPECT_EQ(f[L::Port(3, L::Address)].text, "2BCX");
        f.Type(L::Port(3, L::Address), "02bc");
        f.Click(L::BitBtn2);
    });
    forms.then(ConnectionForm(), [](FormModel& f) {
        f.Select(D::DebugInterfaceType, 0);
        // The address form runs nested here, with its own script. Afterwards LPT1, LPT3 and LPT4
        // have an address and LPT2 is disabled, which leaves three lines.
        f.Click(D::Button4);
        // The list follows the addresses at once.
        EXPECT_EQ(f[D::PCPort].items.size(), 3u);
        f.Click(D::Button2);
    });
    DialogLoop();
    // A disabled port is kept as address 0, both in the stored address and in PortTable, which is
    // indexed by port number.
    EXPECT_EQ(ReadVirtualLptAddress(2), 0);
    EXPECT_EQ(ReadVirtualLptAddress(3), 0x3BC);
    EXPECT_EQ(ReadVirtualLptAddress(4), 0x2BC);
    EXPECT_EQ(PortTable[4], 0x2BCu);
    EXPECT_EQ(PortTable[2], 0u);
}

TEST_F(DialogTest, IpAddressesAndTheNetworkCard)
{
    using I = IpAddressForm_;
    forms.then(IpAddressForm(), [this](FormModel& f) {
        for (const char* bad : {"1.2.3.300", "1.2.3", "1.2.x.4", " "}) {
            f.Type(I::IPOvcPictureField, bad);
            f.Click(I::AddIPButton);
        }
        EXPECT_EQ(forms.boxes, (std::vector<std::string>{"Invalid IP Address 1.2.3.300", "Invalid IP Address 1.2.3",
                                                         "Invalid IP Address 1.2.x.4", "Invalid IP Address "}));
        f.Type(I::IPOvcPictureField, " 127.0.0.7 ");
        f.Click(I::AddIPButton);
        // The second click offers the same address again, and the list must not grow.
        f.Click(I::AddIPButton);
        f.Type(I::IPOvcPictureField, "127.0.0.8");
        f.Click(I::AddIPButton);
        EXPECT_EQ(f[I::IPComboBox].items, (std::vector<std::string>{"127.0.0.7", "127.0.0.8"}));
        f.Select(I::IPComboBox, 0);
        f.Click(I::RemoveIPButton);
        EXPECT_EQ(f[I::IPComboBox].items, (std::vector<std::string>{"127.0.0.8"}));
        // An empty text is accepted here, unlike for a pod address, and clears the card address
        // that the test stores before the dialog runs.
        f.Type(I::NetworkCardPictureField1, "");
        f.Click(I::Button2);
        f.Click(I::IPOkButton);
    });
    WriteNetworkCardIp("127.0.0.1");
    forms.then(ConnectionForm(), [](FormModel& f) {
        f.Select(D::DebugInterfaceType, 3);
        f.Click(D::Button4);
        // The user's pod is listed at once (it answers no discovery here).
        EXPECT_EQ(f[D::PCPort].items.size(), 1u);
        f.Click(D::Button2);
    });
    DialogLoop();
    EXPECT_EQ(CountUserIpAddresses(), 1);
    EXPECT_EQ(ReadUserIpAddress(1), "127.0.0.8");
    EXPECT_EQ(ReadNetworkCardIp(), "");
}

}  // namespace
}  // namespace pod_test

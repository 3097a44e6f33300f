/*
 * Fills the connection dialog from the settings, keeps its lists in step with the chosen interface
 * and port, and takes the user's choices back. Show copies the settings globals into the controls
 * and Close copies them out again. A refresh runs from RefreshPortList, which enumerates, through
 * ShowPortList, which fills the list and picks a line, to BuildSpeedList, which needs that port to
 * choose its lines. The free functions work on the single dialog returned by ConnectionForm and
 * share InterfaceSelection and SettingsPort with the code outside, so these must be set before a
 * list is rebuilt.
 */
#include "bdmpod/core/connect_dialog.h"

#include <cstdio>

#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/errors.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/pod_forms.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/usb_port.h"

namespace bdmpod {

// While true, RefreshPortList leaves PortsEnumerated alone instead of clearing it. It serves one
// showing of the dialog: Show clears it at its end.
bool KeepEnumeration = false;

namespace {

using D = ConnectionDialog;

// Guards the part of Create that must run once; ResetConnectionDialog clears it to have that part
// run again.
bool set_up_once = false;

// One row per control, in the order of the ids in ConnectionDialog. The third value is the id of
// the enclosing group, -1 for none, and the fourth is the modal result a button ends the dialog
// with.
const ControlRow kRows[] = {
    {"error_label", CONTROL_LABEL},
    {"Connection port and Interface Type", CONTROL_GROUP},
    {"DebugInterfaceType", CONTROL_LIST, D::PortGroup},
    {"DebugInterfaceTypeValueLabel", CONTROL_LABEL, D::PortGroup},
    {"PCPort", CONTROL_LIST, D::PortGroup},
    {"PortValueInterfaceLabel", CONTROL_LABEL, D::PortGroup},
    {"HelpFAQLink", CONTROL_BUTTON, D::PortGroup},
    {"Button4", CONTROL_BUTTON, D::PortGroup},
    {"Button5", CONTROL_BUTTON, D::PortGroup},
    {"scanninglabel", CONTROL_LABEL, D::PortGroup},
    {"demoboardlabel", CONTROL_LABEL, D::PortGroup},
    {"DEMOBOARDLABEL2", CONTROL_BUTTON, D::PortGroup},
    {"Cabledetectedlabel", CONTROL_LABEL, D::PortGroup},
    {"Cabledetectedvaluelabel", CONTROL_LABEL, D::PortGroup},
    {"cableflashversionlabel", CONTROL_LABEL, D::PortGroup},
    {"cableflashversionvaluelabel", CONTROL_LABEL, D::PortGroup},
    {"show_connections_button", CONTROL_BUTTON, D::PortGroup},
    {"Target CPU Information", CONTROL_GROUP},
    {"CpuTargetType", CONTROL_LIST, D::CpuGroup},
    {"CpuTargetTypeValueLabel", CONTROL_LABEL, D::CpuGroup},
    {"Advanced_Button", CONTROL_BUTTON, D::CpuGroup},
    {"HC12BDMSpeed", CONTROL_RADIOS},
    {"HC12_Io_delay_cnt", CONTROL_EDIT},
    {"GroupBox3", CONTROL_GROUP},
    {"label_io_delay_cnt", CONTROL_LABEL, D::GroupBox3},
    {"edit_io_delay_cnt", CONTROL_EDIT, D::GroupBox3},
    {"label_pci_delay", CONTROL_LABEL, D::GroupBox3},
    {"ComboBox_pci_delay", CONTROL_LIST, D::GroupBox3},
    {"label2_pci_delay", CONTROL_LABEL, D::GroupBox3},
    {"swd_checkbox", CONTROL_CHECK, D::GroupBox3},
    {"MCU_Freq_radiogroup", CONTROL_RADIOS},
    {"MCU_Freq_edit", CONTROL_EDIT},
    {"Reset Options", CONTROL_GROUP},
    {"reset_delay_checkbox", CONTROL_CHECK, D::ResetGroup},
    {"reset_delay_edit", CONTROL_EDIT, D::ResetGroup},
    {"reset_delay_units", CONTROL_LABEL, D::ResetGroup},
    {"AutoUnsecureCheckBox", CONTROL_CHECK, D::ResetGroup},
    {"PowerGroupBox", CONTROL_GROUP},
    {"RelayCheckBox", CONTROL_CHECK, D::PowerGroupBox},
    {"PowerOffOnExitCheckbox", CONTROL_CHECK, D::PowerGroupBox},
    {"VoltageLabel", CONTROL_LABEL, D::PowerGroupBox},
    {"VoltageComboBox", CONTROL_LIST, D::PowerGroupBox},
    {"PowerUpLabel", CONTROL_LABEL, D::PowerGroupBox},
    {"PowerUpOvcNumericField", CONTROL_EDIT, D::PowerGroupBox},
    {"PowerUpMsLabel", CONTROL_LABEL, D::PowerGroupBox},
    {"PowerDownLabel", CONTROL_LABEL, D::PowerGroupBox},
    {"PowerDownOvcNumericField", CONTROL_EDIT, D::PowerGroupBox},
    {"PowerDownMsLabel", CONTROL_LABEL, D::PowerGroupBox},
    {"Button1", CONTROL_BUTTON, -1, D::kConnect},
    {"Button3", CONTROL_BUTTON, -1, D::kHotsync},
    {"Button2", CONTROL_BUTTON, -1, D::kAbort},
    {"Show_the_dialog_checkbox", CONTROL_CHECK},
    {"TrimGroupBox", CONTROL_GROUP},
    {"Error_Label2", CONTROL_LABEL},
};
// Compares the counts alone, so it catches a forgotten row but not two rows that changed places.
static_assert(std::size(kRows) == D::kControls);

const char* const kInterfaces[] = {
    "BDM Hubcat or WIREBOX - Parallel Port",
    "USB Hubcat, USB Hubcat FX, or Embedded OSBDM",
    "Gyrex PRO - Serial Port",
    "Gyrex PRO - Ethernet Port",
    "Gyrex PRO - USB Port",
};

// Sorts interface selections into protocols: the USB Hubcat line gives 1, the three Gyrex PRO
// lines after the serial one's start at 2 give 2, as do 90 and 91. The parallel port (0) and no
// selection (-1) both give 0.
uint8_t protocol_of(int32_t interface_selection)
{
    switch (interface_selection) {
    case 1: return 1;
    case 2:
    case 3:
    case 4:
    case 90:
    case 91: return 2;
    default: return 0;
    }
}

// The width is a minimum, padded with spaces on the left so that list lines align: fixed(1.0, 5,
// 2) gives " 1.00" and fixed(25.0, 5, 2) gives "25.00".
std::string fixed(double value, int width, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

// A number typed into a field: decimal digits only, else 0.
int64_t field_number(const std::string& text)
{
    std::string t = TrimText(text);
    // Twelve digits at most keep the sum below far from the limit of int64_t, so it cannot
    // overflow. A sign or a decimal point makes the whole text count as 0.
    if (t.empty() || t.size() > 12)
        return 0;
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The descriptor text of the USB pod on a port line, upper-cased.
std::string usb_descriptor(int32_t port)
{
    // USB ports 20 to 39 stand for devices 0 to 19. Another port gives an empty text, in which
    // holds finds none of its words.
    return port >= 20 && port <= 39 ? UpperCaseText(UsbDeviceText(port - 20, 99)) : "";
}

// A plain, case-sensitive substring search, so the words must be upper case to match the text from
// usb_descriptor.
bool holds(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text.find(w) != std::string::npos)
            return true;
    return false;
}

// Callers take 0 to mean that no port is chosen.
int32_t selected_port() { return ListIndexToPort(ConnectionForm()[D::PCPort].selected); }

// The port list of the dialog, filled by the port numbering.
class PortLines : public PortListView {
public:
    void Clear() override
    {
        // The selection goes with the lines, or it would point into an empty list.
        ControlState& c = ConnectionForm()[D::PCPort];
        c.items.clear();
        c.selected = -1;
    }
    int32_t Add(const std::string& line) override
    {
        ControlState& c = ConnectionForm()[D::PCPort];
        c.items.push_back(line);
        return static_cast<int32_t>(c.items.size()) - 1;
    }
};
PortLines port_lines;

// OnClick makes the same test on InterfaceSelection to decide which form Button4 opens, so caption
// and action have to change together. Call this after the selection has changed.
void set_button4_caption()
{
    ConnectionForm()[D::Button4].text = InterfaceSelection == 3 ? "Specify IP" : "Add LPT Port";
}

// Selects a line and copies its text into the control. A line outside the list, such as 2 in a
// list of two, becomes -1 with an empty text, so callers may pass -1 to clear the choice. It
// changes the fields alone and triggers no change handling.
void select(ControlState& c, int32_t line)
{
    c.selected = line >= 0 && static_cast<size_t>(line) < c.items.size() ? line : -1;
    c.text = c.selected >= 0 ? c.items[static_cast<size_t>(c.selected)] : "";
}

}  // namespace

// Sets captions, limits and visibility that do not depend on the settings. ResetConnectionDialog
// does not run this again, so a caption changed later stays changed after a reset.
ConnectionDialog::ConnectionDialog() : FormModel("ORLENIX Connection Manager", kRows)
{
    FormModel& f = *this;
    f[PortGroup].text = "Connection port and Interface Type";
    f[Button4].text = "Add LPT Port";
    f[Button5].text = "Refresh List";
    f[HelpFAQLink].text = "(FAQ #29)";
    f[scanninglabel].text = "SCANNING";
    f[scanninglabel].visible = false;
    f[demoboardlabel].text = "* Contains Embedded Debug Hardware";
    f[DEMOBOARDLABEL2].text = "Click for info.";
    f[Cabledetectedlabel].text = "Interface Detected :";
    f[cableflashversionlabel].text = "Firmware Version : ";
    f[show_connections_button].text = "Socket Programming Adapter Settings ...";
    f[show_connections_button].visible = false;
    f[CpuGroup].text = "Target CPU Information";
    f[Advanced_Button].text = "Advanced";
    f[HC12BDMSpeed].text = "BDM Communications Speed";
    f[HC12BDMSpeed].items = {"Autodetect communications speed",
                             "Use IO_DELAY_CNT =                                        (Decimal)"};
    f[HC12_Io_delay_cnt].max_length = 6;
    f[GroupBox3].text = "BDM Communication Speed";
    f[label_io_delay_cnt].text = "PC Parallel Port wait states : IO_DELAY_CNT = ";
    f[label_pci_delay].text = "Debug Shift Speed :";
    f[label2_pci_delay].text = "BDM_SPEED = ";
    f[swd_checkbox].visible = false;
    f[MCU_Freq_radiogroup].text = "MCU Internal Bus Frequency (For programming)";
    f[ResetGroup].text = "Reset Options";
    f[reset_delay_checkbox].text = "Delay after Reset and before communicating to target for";
    f[reset_delay_edit].max_length = 10;
    f[reset_delay_units].text = "milliseconds (decimal).";
    f[AutoUnsecureCheckBox].visible = false;
    f[PowerGroupBox].text = "Power Control for Gyrex / Hubcat Universal FX";
    f[RelayCheckBox].text = "Provide power to target";
    f[PowerOffOnExitCheckbox].text = "Power off target upon software exit";
    f[VoltageLabel].text = "Voltage";
    f[VoltageComboBox].items = {"5V", "3V", "2V"};
    f[PowerUpLabel].text = "Power up delay";
    f[PowerDownLabel].text = "Power down delay";
    f[PowerUpMsLabel].text = "mS";
    f[PowerDownMsLabel].text = "mS";
    f[Button1].text = "&Connect (Reset)";
    f[Button3].text = "&Hotsync";
    f[Button2].text = "&Abort";
    f[Show_the_dialog_checkbox].text =
        "Show this dialog before attempting to contact target (Otherwise only display on Error)";
    f[TrimGroupBox].text = "Trim Control ";
    f[TrimGroupBox].visible = false;
    f[Error_Label2].visible = false;
}

// The interface names and the Advanced button are set on every call; what follows the set_up_once
// test is done on the first call and after ResetConnectionDialog.
void ConnectionDialog::Create()
{
    FormModel& f = *this;
    f[DebugInterfaceType].items.assign(std::begin(kInterfaces), std::end(kInterfaces));
    f[Advanced_Button].visible = true;
    if (set_up_once)
        return;
    set_up_once = true;
    f[MCU_Freq_radiogroup].enabled = false;
    f[MCU_Freq_edit].enabled = false;
    f[HC12BDMSpeed].visible = true;
    f[GroupBox3].visible = false;
    f[HC12_Io_delay_cnt].visible = true;
    f[Show_the_dialog_checkbox].visible = true;
    f[CpuTargetType].items = CpuTargetTypes();
    ControlState& speeds = f[ComboBox_pci_delay];
    speeds.items.clear();
    for (int n = 0; n < 32; ++n)
        speeds.items.push_back(" " + std::to_string(n) + "  -  BDM CLOCK FREQ  =  " +
                               std::to_string(33000000 / (2 * n + 5)) + " Hz");
    // A list of one line shows as a label.
    for (auto [list, label] : {std::pair{DebugInterfaceType, DebugInterfaceTypeValueLabel},
                               std::pair{CpuTargetType, CpuTargetTypeValueLabel}}) {
        // An empty list is not a list of one, so it stays visible as a list.
        bool one = f[list].items.size() == 1;
        f[list].visible = !one;
        f[label].visible = one;
        if (one)
            f[label].text = f[list].items[0];
    }
}

// Loads the controls from the settings. The order matters: the port line has to be selected before
// BuildSpeedList, which reads the port from the list, and the relay box has to be set before
// UpdatePowerControls, which enables the power fields by it.
void ConnectionDialog::Show()
{
    FormModel& f = *this;
    f[HelpFAQLink].visible = false;
    f[Show_the_dialog_checkbox].checked = ShowDialog;
    f[Button3].visible = true;
    f[show_connections_button].visible = false;
    f[PowerGroupBox].visible = true;
    select(f[DebugInterfaceType], InterfaceSelection >= 0 && InterfaceSelection <= 4 ? InterfaceSelection : -1);
    set_button4_caption();
    if (KeepEnumeration)
        RefreshPortList();
    int32_t line = SettingsPort >= 1 && SettingsPort <= 179 ? PortToListIndex(SettingsPort) : -1;
    // A line of -1 passes this test and clears the selection, while one beyond the end of the list
    // leaves the current selection as it is.
    if (line < static_cast<int32_t>(f[PCPort].items.size()))
        select(f[PCPort], line);
    f[RelayCheckBox].checked = UseGyrexProRelays != 0;
    f[PowerOffOnExitCheckbox].checked = GyrexProPowerOffOnExit != 0;
    // 0 shows as 2V, 255 as 5V and any other value as 3V. Close writes 128 for 3V, so a stored 100
    // comes back as 128.
    select(f[VoltageComboBox], GyrexProCurrentVoltage == 0 ? 2 : (GyrexProCurrentVoltage == 255 ? 0 : 1));
    f[PowerUpOvcNumericField].text = std::to_string(GyrexProPowerUpDelay);
    f[PowerDownOvcNumericField].text = std::to_string(GyrexProPowerDownDelay);
    // Replaces the delays just written with the Hubcat's own pair when that interface is selected.
    UpdatePowerControls();
    BuildSpeedList(InterfaceSelection, selected_port());
    f[HC12_Io_delay_cnt].text = std::to_string(SpeedCode);
    f[edit_io_delay_cnt].text = std::to_string(SpeedCode);
    f[HC12BDMSpeed].selected = SpeedKnown ? 1 : 0;
    ControlState& speeds = f[ComboBox_pci_delay];
    int32_t code_line = SpeedCodeToListIndex(StoredSpeedCode(InterfaceSelection, selected_port()));
    if (!speeds.items.empty()) {
        select(speeds, code_line < static_cast<int32_t>(speeds.items.size()) ? code_line : 0);
        // Selecting a line does not run the change handling, so it is called here to update the
        // BDM_SPEED label and store the line.
        OnChange(ComboBox_pci_delay);
    }
    f[reset_delay_checkbox].checked = ResetDelay != 0;
    f[reset_delay_edit].text = ResetDelay != 0 ? std::to_string(ResetDelay) : "0";
    KeepEnumeration = false;
}

// Copies the controls back into the settings. It does not look at which button ended the dialog.
void ConnectionDialog::Close()
{
    FormModel& f = *this;
    ShowDialog = f[Show_the_dialog_checkbox].checked;
    const ControlState& cpu = f[CpuTargetType];
    SelectCpuTargetType(cpu.selected >= 0 ? cpu.items[static_cast<size_t>(cpu.selected)] : "");
    // The store keeps 16 bits: a longer delay is held at the most it takes.
    int64_t delay = f[reset_delay_checkbox].checked ? field_number(f[reset_delay_edit].text) : 0;
    // 0 means no delay: an unchecked box stores 0, and Show then leaves the box unchecked. A
    // checked box with 0 or an unreadable number in its field comes back unchecked too.
    ResetDelay = static_cast<uint16_t>(std::min<int64_t>(delay, 0xFFFF));
    UseGyrexProRelays = f[RelayCheckBox].checked ? 1 : 0;
    GyrexProPowerOffOnExit = f[PowerOffOnExitCheckbox].checked ? 1 : 0;
    // In the order of the voltage list, 5V, 3V, 2V, and the reverse of the mapping in Show.
    // Without a selection the stored voltage stays.
    const int32_t volts[] = {255, 128, 0};
    int32_t v = f[VoltageComboBox].selected;
    if (v >= 0 && v < 3)
        GyrexProCurrentVoltage = volts[v];
    // The field takes six characters, so 999999 is possible; it is held at 4096, the highest code
    // BuildSpeedList offers. The value comes from this field, not from edit_io_delay_cnt, which
    // Show fills with the same number.
    SpeedCode = static_cast<uint16_t>(std::min<int64_t>(field_number(f[HC12_Io_delay_cnt].text), 4096));
    SpeedKnown = f[HC12BDMSpeed].selected == 1 ? 1 : 0;
    // field_number can return twelve digits, so the value is limited before it is narrowed to 32
    // bits.
    int32_t up = static_cast<int32_t>(std::min<int64_t>(field_number(f[PowerUpOvcNumericField].text), INT32_MAX));
    int32_t down = static_cast<int32_t>(std::min<int64_t>(field_number(f[PowerDownOvcNumericField].text), INT32_MAX));
    // The two fields serve both pod families, so the current interface decides which pair of
    // settings receives them, by the same ranges as in UpdatePowerControls. For the parallel port
    // neither pair changes.
    if (InterfaceSelection == 1) {
        HubcatPowerUpDelay = up;
        HubcatPowerDownDelay = down;
    } else if (InterfaceSelection >= 2 && InterfaceSelection <= 4) {
        GyrexProPowerUpDelay = up;
        GyrexProPowerDownDelay = down;
    }
}

void ConnectionDialog::OnClick(int32_t id)
{
    switch (id) {
    case Button4:
        if (InterfaceSelection == 3)
            RunForm(IpAddressForm());
        else
            RunForm(LptAddressForm());
        // The form just closed may have changed an address, so the ports are listed anew whatever
        // its result.
        RefreshPortList();
        return;
    case Button5: RefreshPortList(); return;
    case Advanced_Button: RunForm(AdvancedOptionsForm()); return;
    case RelayCheckBox: UpdatePowerControls(); return;
    default: return;
    }
}

void ConnectionDialog::OnChange(int32_t id)
{
    FormModel& f = *this;
    switch (id) {
    case DebugInterfaceType: {
        int32_t line = f[DebugInterfaceType].selected;
        if (line >= 0 && line != InterfaceSelection) {
            // Set first, because the three calls that follow read it to choose the delays, the
            // caption and the ports. Choosing the same interface again skips them and just
            // rebuilds the speed list.
            InterfaceSelection = line;
            UpdatePowerControls();
            set_button4_caption();
            RefreshPortList();
        }
        BuildSpeedList(InterfaceSelection, selected_port());
        return;
    }
    case PCPort: BuildSpeedList(InterfaceSelection, selected_port()); return;
    case ComboBox_pci_delay: {
        int32_t line = f[ComboBox_pci_delay].selected;
        f[label2_pci_delay].text = "BDM_SPEED = " + std::to_string(line);
        StoreSpeedCode(InterfaceSelection, selected_port(), line);
        return;
    }
    case RelayCheckBox: UpdatePowerControls(); return;
    default: return;
    }
}

// Builds the dialog on first use and returns the same object from then on. The constructor must
// not call a helper that comes through here, since that would re-enter the initialization of the
// static.
ConnectionDialog& ConnectionForm()
{
    static ConnectionDialog dialog;
    return dialog;
}

bool ConnectionDialogExists() { return Forms() != nullptr; }

// Enumerates the ports again and rebuilds the lists. The line chosen in the dialog counts before
// SettingsPort, which stands in when nothing is chosen.
void RefreshPortList()
{
    int32_t port = selected_port();
    if (port == 0)
        port = SettingsPort;
    bool ethernet = (port >= 61 && port <= 99) || (port >= 121 && port <= 159);
    // An Ethernet pod can get another number from the enumeration, so its IP is taken under the
    // old number first and looked up afterwards. If a pod at port 61 is then found as 63,
    // SettingsPort follows it to 63.
    std::string ip = ethernet ? GetEthernetPortIp(port) : "";
    if (!KeepEnumeration)
        PortsEnumerated = false;
    EnumeratePorts();
    if (!ip.empty()) {
        int16_t number = 0;
        // The last argument tells the two Ethernet ranges apart: 0 for ports 61 to 99, 1 for 121
        // to 159.
        FindEthernetPort(ip, number, true, port >= 121 ? 1 : 0);
        if (number != 0)
            SettingsPort = static_cast<uint16_t>(number);
    }
    ShowPortList();
}

void ShowPortList()
{
    ConnectionDialog& f = ConnectionForm();
    // The view is registered just for the length of the fill, so port numbering done at other
    // times does not write to the dialog's list.
    SetPortListView(&port_lines);
    FillPortList();
    SetPortListView(nullptr);
    f[D::HelpFAQLink].visible = false;
    f[D::PortValueInterfaceLabel].text.clear();
    ControlState& ports = f[D::PCPort];
    // The bounds also protect the array access; a port outside them selects no line.
    int32_t line = SettingsPort >= 1 && SettingsPort <= 179 ? PortListIndex[SettingsPort] : -1;
    select(ports, line);
    // When the stored port is not in the list, the first line is taken and SettingsPort changes
    // with it, so the setting and the display agree.
    if (ports.selected < 0 && !ports.items.empty()) {
        select(ports, 0);
        SettingsPort = static_cast<uint16_t>(ListIndexToPort(0));
    }
    bool any = !ports.items.empty();
    ports.visible = any;
    f[D::PortValueInterfaceLabel].visible = !any;
    f[D::HelpFAQLink].visible = !any;
    if (!any) {
        uint8_t kinds = InterfacePortKinds();
        // The first match wins: kinds of 20, which holds both 4 and 16, gives the USB text.
        f[D::PortValueInterfaceLabel].text =
            kinds & (4 | 32)  ? "Undetected. Disconnect/Connect USB cable. Click Refresh List."
            : kinds & 16      ? "Undetected. Check Power/Connections. Click Refresh List."
                              : "Undetected. Check Driver/Port Installation.";
    }
    BuildSpeedList(InterfaceSelection, selected_port());
}

// Builds the speed lines for an interface and port, enables the matching fields and selects the
// stored speed. The port is tested first, so ports 11 to 19 get their own list whatever the
// interface is.
void BuildSpeedList(int32_t interface_selection, int32_t port)
{
    ConnectionDialog& f = ConnectionForm();
    ControlState& list = f[D::ComboBox_pci_delay];
    auto fields = [&](bool delay_enabled, bool pci_label_enabled, bool list_enabled, bool label2_visible) {
        f[D::edit_io_delay_cnt].enabled = delay_enabled;
        f[D::label_io_delay_cnt].enabled = delay_enabled;
        f[D::label_pci_delay].enabled = pci_label_enabled;
        list.enabled = list_enabled;
        f[D::label2_pci_delay].visible = label2_visible;
    };
    auto line_head = [](int n) { return " (" + std::to_string(n) + ")  :  "; };
    uint8_t protocol = protocol_of(interface_selection);
    std::string descriptor = usb_descriptor(port);
    if (port >= 11 && port <= 19) {
        list.items.clear();
        for (int n = 0; n < 32; ++n)
            list.items.push_back(line_head(n) + "Shift Frequency = " + " " + fixed(33.0 / (2 * n + 5), 4, 2) + "Mhz");
        f[D::label_pci_delay].text = "Debug Shift Speed = ";
        fields(false, true, true, true);
    } else if (protocol == 0) {
        // The list keeps its former lines here and is merely disabled, so the selection at the end
        // still runs if it holds any.
        f[D::label_pci_delay].text = "Debug Shift Speed = ";
        fields(true, false, false, false);
    } else if (protocol == 1 && holds(descriptor, {"OSBDM", "OSJTAG"})) {
        // These devices get an empty list, which makes the function return before a speed is
        // selected or announced.
        list.items.clear();
        fields(false, false, false, true);
    } else if (protocol == 1) {
        list.items.clear();
        for (int n = 0; n < 32; ++n)
            list.items.push_back(line_head(n) + "Hubcat = " + fixed(1.0 / (n + 1), 4, 2) + "Mhz  ,  Hubcat FX = " +
                                 fixed(25.0 / (n + 1), 5, 2) + "Mhz  ,  OSJTAG = 0.25Mhz");
        fields(false, true, true, true);
    } else {
        list.items.clear();
        for (int n = 0; n < 32; ++n)
            list.items.push_back(line_head(n) + "Shift Frequency = " + " " + fixed(50.0 / (2 * n + 5), 5, 3) + "Mhz");
        for (int n = 64; n <= 4096; n *= 2)
            list.items.push_back(line_head(n) + "Shift Frequency = " + " " + fixed(50.0 / (2 * n + 3), 5, 3) + "Mhz");
        fields(false, true, true, true);
    }
    // Narrower than the test above: an OSJTAG device without OSBDM in its text keeps the speed
    // choice enabled.
    bool osbdm = protocol == 1 && descriptor.find("OSBDM") != std::string::npos;
    f[D::HC12BDMSpeed].enabled = !osbdm;
    f[D::HC12_Io_delay_cnt].enabled = !osbdm;
    UpdateDemoBoardLabels();
    if (list.items.empty()) {
        list.selected = -1;
        return;
    }
    int32_t line = SpeedCodeToListIndex(StoredSpeedCode(interface_selection, port));
    select(list, line < static_cast<int32_t>(list.items.size()) ? line : 0);
    // select does not announce the new line, so this call does.
    f.Changed(D::ComboBox_pci_delay);
}

// Shows either the embedded-hardware note or the labels for the detected interface and its
// firmware, never both. The note needs a selected port, protocol 1 and one of the words in the USB
// descriptor.
void UpdateDemoBoardLabels()
{
    ConnectionDialog& f = ConnectionForm();
    bool demo = f[D::PCPort].selected >= 0 && protocol_of(InterfaceSelection) == 1 &&
                holds(usb_descriptor(selected_port()), {"REF", "DEMO", "OSJTAG", "OSBDM"});
    f[D::demoboardlabel].visible = demo;
    f[D::DEMOBOARDLABEL2].visible = demo;
    for (int32_t id : {D::Cabledetectedlabel, D::Cabledetectedvaluelabel, D::cableflashversionlabel,
                       D::cableflashversionvaluelabel})
        f[id].visible = !demo;
}

// Enables the power controls by interface and relay box and fills the delay fields from the
// settings of the selected pod family. The voltage can be chosen for the Gyrex PRO alone, and only
// while the relay box is checked.
void UpdatePowerControls()
{
    ConnectionDialog& f = ConnectionForm();
    ControlState& relay = f[D::RelayCheckBox];
    relay.enabled = true;
    bool checked = relay.checked;
    int32_t up = GyrexProPowerUpDelay, down = GyrexProPowerDownDelay;
    if (InterfaceSelection == 1) {
        f[D::VoltageComboBox].enabled = f[D::VoltageLabel].enabled = false;
        up = HubcatPowerUpDelay;
        down = HubcatPowerDownDelay;
    } else if (InterfaceSelection >= 2 && InterfaceSelection <= 4) {
        f[D::VoltageComboBox].enabled = f[D::VoltageLabel].enabled = checked;
    } else {
        relay.enabled = false;
        f[D::VoltageComboBox].enabled = f[D::VoltageLabel].enabled = false;
        // Just the local copy is cleared. The box keeps its mark, so going back to a pod with
        // power control finds it as it was.
        checked = false;
    }
    f[D::PowerUpOvcNumericField].text = std::to_string(up);
    f[D::PowerDownOvcNumericField].text = std::to_string(down);
    bool on = checked && relay.enabled;
    for (int32_t id : {D::PowerOffOnExitCheckbox, D::PowerUpLabel, D::PowerDownLabel, D::PowerUpOvcNumericField,
                       D::PowerDownOvcNumericField, D::PowerUpMsLabel, D::PowerDownMsLabel})
        f[id].enabled = on;
}

// Runs the dialog and returns its modal result. Unless the user gave up, the chosen port becomes
// SettingsPort and its driver is loaded; with open set, the cable is also reset and the speed made
// active.
int32_t RunConnectionDialog(bool open)
{
    ConnectionDialog& f = ConnectionForm();
    // A call made while the dialog is showing must not start a second run of the same form, so it
    // returns the result held so far.
    if (f.visible)
        return f.modal_result;
    // A host that is shutting down shows no dialog.
    if (HostTerminating())
        throw CommandException();
    RefreshPortList();
    int32_t result = RunForm(f);
    // Read after the form has ended, so that it reflects the user's choice and not the line
    // selected by the refresh.
    int32_t port = selected_port();
    if (port != 0 && result != D::kAbort && result != D::kClosed) {
        SettingsPort = static_cast<uint16_t>(port);
        LOAD_PORT_DRIVER(static_cast<uint16_t>(port));
        if (open && LinkProtocol != 0 && SettingsPort != 0)
            ResetCable();
    }
    bool cancelled = result == D::kAbort || result == D::kClosed;
    if (open && !cancelled && f[D::ComboBox_pci_delay].selected >= 0) {
        // The speed is stored under this interface and port before it is made active.
        StoreSpeedCode(InterfaceSelection, port, f[D::ComboBox_pci_delay].selected);
        MakeSpeedCodeSetActive();
    }
    return result;
}

// Puts the dialog back to its state before first use. set_up_once has to be cleared before Create,
// which would otherwise return ahead of the one-time setup.
void ResetConnectionDialog()
{
    set_up_once = false;
    KeepEnumeration = false;
    ConnectionDialog& f = ConnectionForm();
    f.visible = false;
    f.modal_result = 0;
    f[D::PCPort].items.clear();
    f[D::PCPort].selected = -1;
    f.Create();
}

}  // namespace bdmpod

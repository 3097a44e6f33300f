/*
 * Fills in and runs four dialog models: row tables give the controls and their parents, the
 * constructors add captions and limits, and the click handlers act on the control ids. Show loads
 * the current settings into the options, parallel-port and IP forms; the power-cycle prompt has no
 * such step here. The option and port values are written back only on OK, while the add, remove
 * and card buttons of the IP form act at once. Typed addresses go through the small parsers before
 * they reach a settings call. Each form is one shared object, so its control state lasts from one
 * showing to the next.
 */
#include "bdmpod/core/pod_forms.h"

#include <array>

#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/ethernet.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/strings.h"

namespace bdmpod {

namespace {

// ------------------------------------------------------- advanced options

using A = AdvancedOptionsForm_;
// The rows must stand in the order of the form's Control enum, because the code finds a control by
// its enum value as an index. A new control needs its row and its enum entry at the same place.
const ControlRow kAdvancedRows[] = {
    {"clkswBit_checkbox", CONTROL_CHECK},
    {"resyncOnCopReset_checkbox", CONTROL_CHECK},
    {"OK_button", CONTROL_BUTTON, -1, kModalOk},
    {"Cancel_Button", CONTROL_BUTTON, -1, kModalCancel},
    {"Default_Button", CONTROL_BUTTON},
};
// This catches a missing or an extra row, but not two rows that have changed places.
static_assert(std::size(kAdvancedRows) == A::kControls);

// ------------------------------------------------------------ LPT form

using L = LptAddressForm_;
// Places each row by its enum index instead of by its position in a list, so the order of the
// assignments does not matter. With Memo at 0 and five controls per port, the address field of
// LPT3 lands at 1 + 2 * 5 + 4 = 15, and the OK button follows the 25 port controls at 26.
constexpr std::array<ControlRow, L::kControls> make_lpt_rows()
{
    std::array<ControlRow, L::kControls> rows{};
    rows[L::Memo] = {"Memo1", CONTROL_MEMO};
    // The columns follow the PortControl order: group, label, the two radio buttons, address
    // field.
    const char* names[5][5] = {
        {"LPT1Group", "LPT1Label", "LPT1Disabled", "LPT1UseAddress", "LPT1Address"},
        {"LPT2Group", "LPT2Label", "LPT2Disabled", "LPT2UseAddress", "LPT2Address"},
        {"LPT3Group", "LPT3Label", "LPT3Disabled", "LPT3UseAddress", "LPT3Address"},
        {"LPT4Group", "LPT4Label", "LPT4Disabled", "LPT4UseAddress", "LPT4Address"},
        {"LPT5Group", "LPT5Label", "LPT5Disabled", "LPT5UseAddress", "LPT5Address"},
    };
    for (int32_t n = 0; n < 5; ++n) {
        // The group's own index is the parent of the port's other four controls.
        int32_t group = L::Port(n, L::Group);
        rows[group] = {names[n][0], CONTROL_GROUP};
        rows[L::Port(n, L::Label)] = {names[n][1], CONTROL_LABEL, group};
        rows[L::Port(n, L::Disabled)] = {names[n][2], CONTROL_RADIO, group};
        rows[L::Port(n, L::UseAddress)] = {names[n][3], CONTROL_RADIO, group};
        rows[L::Port(n, L::Address)] = {names[n][4], CONTROL_EDIT, group};
    }
    rows[L::BitBtn2] = {"BitBtn2", CONTROL_BUTTON, -1, kModalOk};
    rows[L::BitBtn1] = {"BitBtn1", CONTROL_BUTTON, -1, kModalCancel};
    return rows;
}
constexpr std::array<ControlRow, L::kControls> kLptRows = make_lpt_rows();

const char* const kLptMemo =
    "Choose the EPP or ECP mode for the parallel port in the computer's BIOS set-up. On Windows XP set the printer "
    "port's legacy Plug and Play detection in its properties. IEEE 1284 compliant extension cables are needed. "
    "A port that the BIOS does not list (a virtual or PCI parallel port) can be used by giving its address here; "
    "the addresses given are remembered for all of the pod maker's applications.";

// The address field takes 0-9, A-F and X, four characters padded with X.
std::string address_text(const std::string& typed)
{
    // Other characters are dropped, small letters are raised, and whatever follows the fourth
    // accepted character is ignored. Typing "3bc" gives "3BCX", and an empty field gives "XXXX".
    std::string out;
    for (char c : typed) {
        char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || u == 'X')
            out += u;
        if (out.size() == 4)
            break;
    }
    // The padding is no hexadecimal digit, so hex_value refuses a field with fewer than four
    // digits; 0x3BC has to be entered as "03BC".
    while (out.size() < 4)
        out += 'X';
    return out;
}

// "$" and the field's text as a number; nothing when it is none.
bool hex_value(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    // The sum is kept apart from the caller's variable, which therefore stays as it was when a
    // later character is refused. "0378" runs through 0, 3, 55 and ends at 888, which is 0x378.
    // Four digits reach 65535 at most; the loop itself sets no limit on the length.
    int32_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
        if (d < 0)
            return false;
        v = v * 16 + d;
    }
    value = v;
    return true;
}

// Both radio buttons share one state, since a choice between them makes sense only when both can
// be clicked; the address field is switched separately.
void set_port_enabled(L& f, int32_t n, bool radios, bool field)
{
    f[L::Port(n, L::Disabled)].enabled = radios;
    f[L::Port(n, L::UseAddress)].enabled = radios;
    f[L::Port(n, L::Address)].enabled = field;
}

// ------------------------------------------------------------- IP form

using I = IpAddressForm_;
const ControlRow kIpRows[] = {
    {"Memo1", CONTROL_MEMO},
    {" Specify Gyrex Ethernet IP to Add to Registry (Added to Auto-Detected Devices)", CONTROL_GROUP},
    {"IPOvcPictureField", CONTROL_EDIT, I::AddGroup},
    {"AddIPButton", CONTROL_BUTTON, I::AddGroup},
    {" Specify Gyrex Ethernet IP to Remove from Registry ", CONTROL_GROUP},
    {"IPComboBox", CONTROL_LIST, I::RemoveGroup},
    {"RemoveIPButton", CONTROL_BUTTON, I::RemoveGroup},
    {" Ethernet IP of the Network Card to Use (Leave blank for Default or Single Network Card Computers) ",
     CONTROL_GROUP},
    {"NetworkCardPictureField1", CONTROL_EDIT, I::CardGroup},
    {"Button2", CONTROL_BUTTON, I::CardGroup},
    {"IPOkButton", CONTROL_BUTTON, -1, kModalOk},
};
static_assert(std::size(kIpRows) == I::kControls);

const char* const kIpMemo =
    "Ethernet pods on the local network are found by a broadcast. Pods outside it, or pods that are not detected, "
    "can be added here by their address; they then appear among the pods to choose from. Addresses no longer "
    "needed can be removed. A computer with two network cards can name the card to use; leave it blank for the "
    "default card.";

// Cuts at each point and keeps empty pieces, so the number of words is always the number of points
// plus one. "1..2" gives three words with an empty one in the middle, and an empty text gives one
// empty word. Callers rely on this when they count to four.
std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        words.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return words;
        start = dot + 1;
    }
}

// A decimal word's value; -1 when the word is no number.
int32_t word_value(const std::string& word)
{
    // Nine digits are the most that surely fit: 999999999 is below the int32_t limit of
    // 2147483647, while ten digits could overflow. A sign is refused like any other non-digit, so
    // -1 can't be mistaken for a value.
    if (word.empty() || word.size() > 9)
        return -1;
    int32_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

void invalid_ip(const std::string& text)
{
    ShowMessageDialog("Invalid IP Address " + text, kDialogError, kButtonOk, 0);
}

// Rebuilds the list from the stored addresses, whose numbers start at 1 while the list's items
// start at 0. The first address becomes the selection; with none stored, the selection is -1 and
// the text is emptied, so that no removed address stays in view.
void fill_ip_list(I& f)
{
    ControlState& list = f[I::IPComboBox];
    list.items.clear();
    int32_t count = CountUserIpAddresses();
    for (int32_t n = 1; n <= count; ++n)
        list.items.push_back(ReadUserIpAddress(n));
    list.selected = list.items.empty() ? -1 : 0;
    list.text = list.items.empty() ? "" : list.items[0];
}

// ------------------------------------------------------- power-cycle prompt

using P = PowerCycleForm_;
const ControlRow kPowerRows[] = {
    {"Label1", CONTROL_LABEL},
    {"PowerDownImage", CONTROL_PICTURE},
    {"PowerUpImage", CONTROL_PICTURE},
    {"PowerDownUpImage", CONTROL_PICTURE},
    {"Button1", CONTROL_BUTTON, -1, kModalOk},
};
static_assert(std::size(kPowerRows) == P::kControls);

}  // namespace

AdvancedOptionsForm_::AdvancedOptionsForm_() : FormModel("HC(S)12 Advanced Options", kAdvancedRows)
{
    FormModel& f = *this;
    f[clkswBit_checkbox].text = "Set CLKSW bit in BDM control register (MC9S12 only)";
    f[resyncOnCopReset_checkbox].text = "Resynchronize from hardware reset (COP, etc)";
    f[OK_button].text = "&OK";
    f[Cancel_Button].text = "&Cancel";
    f[Default_Button].text = "&Default Settings";
    default_button = Default_Button;
}

void AdvancedOptionsForm_::Show()
{
    (*this)[clkswBit_checkbox].checked = SetClkSw != 0;
    (*this)[resyncOnCopReset_checkbox].checked = ResyncOnCopReset != 0;
}

// Only OK changes the two settings. The default button just sets the boxes, CLKSW off and
// resynchronisation on, so the user can still cancel after it.
void AdvancedOptionsForm_::OnClick(int32_t id)
{
    if (id == OK_button) {
        SetClkSw = (*this)[clkswBit_checkbox].checked ? 1 : 0;
        ResyncOnCopReset = (*this)[resyncOnCopReset_checkbox].checked ? 1 : 0;
    } else if (id == Default_Button) {
        (*this)[clkswBit_checkbox].checked = false;
        (*this)[resyncOnCopReset_checkbox].checked = true;
    }
}

LptAddressForm_::LptAddressForm_() : FormModel("Specify Parallel Port by Address", kLptRows)
{
    FormModel& f = *this;
    f[Memo].text = kLptMemo;
    for (int32_t n = 0; n < 5; ++n) {
        std::string lpt = "LPT" + std::to_string(n + 1);
        f[Port(n, Group)].text = lpt + " (Parallel Port " + std::to_string(n + 1) + ")";
        // Only the groups of LPT1 to LPT3 are shown. The controls of LPT4 and LPT5 still exist,
        // and Show and the OK button go through all five ports.
        f[Port(n, Group)].visible = n < 3;
        f[Port(n, Disabled)].text = "Disabled";
        f[Port(n, UseAddress)].text = "Use Hex Address :";
        f[Port(n, Address)].max_length = 4;
    }
    f[BitBtn2].text = "OK";
    f[BitBtn1].text = "Cancel";
}

void LptAddressForm_::Show()
{
    // Clearing the flag first makes the enumeration run afresh, so the form shows the ports as
    // they are now and not an earlier result.
    PortsEnumerated = false;
    EnumeratePorts();
    FormModel& f = *this;
    for (int32_t n = 0; n < 5; ++n) {
        std::string lpt = "LPT" + std::to_string(n + 1);
        // The port table and the user flags count from 1, the form's ports from 0.
        uint32_t address = PortTable[n + 1];
        bool user = PortUserFlag[n + 1] != 0;
        // The address is joined from its high and its low byte, 0x03 and 0x78 for 0x378; bits
        // above the lower 16 are not shown.
        std::string hex = ByteToHex(static_cast<uint8_t>(address >> 8)) + ByteToHex(static_cast<uint8_t>(address));
        f[Port(n, Address)].text = hex;
        bool use = address != 0;
        f[Port(n, UseAddress)].checked = use;
        f[Port(n, Disabled)].checked = !use;
        // Three cases decide what can be edited. An address given by the user leaves everything
        // open, one found through the BIOS locks the port's radio buttons and field, and a port
        // without an address keeps its field closed until the user picks the address button.
        if (use && user) {
            f[Port(n, Label)].text = lpt + " not listed in BIOS. Currently specified at " + hex + ".";
            set_port_enabled(*this, n, true, true);
        } else if (use) {
            f[Port(n, Label)].text = lpt + " Detected via BIOS at Hex Address " + hex + ".";
            set_port_enabled(*this, n, false, false);
        } else {
            f[Port(n, Label)].text = lpt + " not listed in BIOS.";
            set_port_enabled(*this, n, true, false);
        }
    }
}

void LptAddressForm_::OnChange(int32_t id)
{
    // Dividing by the controls per port leaves the control's place within its port. Id 15 gives
    // (15 - 1) % 5 = 4, an address field; id 13 gives 2, a radio button, and is passed over.
    if (id >= kFirstPort && id < BitBtn2 && (id - kFirstPort) % kPerPort == Address)
        (*this)[id].text = address_text((*this)[id].text);
}

void LptAddressForm_::OnClick(int32_t id)
{
    FormModel& f = *this;
    if (id >= kFirstPort && id < BitBtn2) {
        int32_t n = (id - kFirstPort) / kPerPort, c = (id - kFirstPort) % kPerPort;
        if (c == Disabled || c == UseAddress) {
            // The model sets both buttons of the pair itself, so exactly one of them is checked
            // after a click, and the address field opens only together with its button.
            f[Port(n, Disabled)].checked = c == Disabled;
            f[Port(n, UseAddress)].checked = c == UseAddress;
            f[Port(n, Address)].enabled = c == UseAddress;
        }
        return;
    }
    if (id != BitBtn2)
        return;
    // The ports are counted again with the addresses given; the connection
    // manager's list follows them (no restart of the host is needed).
    try {
        // A port set to use an address is written only if its field is a full number; otherwise
        // nothing is written for that port. A disabled port is written as 0, the value that Show
        // reads as no address.
        for (int32_t n = 0; n < 5; ++n) {
            if (f[Port(n, UseAddress)].checked) {
                int32_t value = 0;
                if (hex_value(f[Port(n, Address)].text, value))
                    WriteVirtualLptAddress(n + 1, value);
            } else if (f[Port(n, Disabled)].checked) {
                WriteVirtualLptAddress(n + 1, 0);
            }
        }
        // The addresses must be written before this point, because the new enumeration is meant to
        // take them in.
        PortsEnumerated = false;
        EnumeratePorts();
    } catch (...) {
    }
}

IpAddressForm_::IpAddressForm_() : FormModel("Specify Gyrex PRO IP Address", kIpRows)
{
    FormModel& f = *this;
    f[Memo].text = kIpMemo;
    // The rows of the three groups carry their captions as names, so the same text serves for
    // both.
    f[AddGroup].text = kIpRows[AddGroup].name;
    f[RemoveGroup].text = kIpRows[RemoveGroup].name;
    f[CardGroup].text = kIpRows[CardGroup].name;
    // Fifteen characters hold the longest address, four words of three digits and three points.
    f[IPOvcPictureField].max_length = 15;
    f[NetworkCardPictureField1].max_length = 15;
    f[AddIPButton].text = "Add IP";
    f[RemoveIPButton].text = "Remove IP";
    f[Button2].text = "Set Network Card to Use";
    f[IPOkButton].text = "OK";
}

void IpAddressForm_::Show()
{
    (*this)[IPOvcPictureField].text.clear();
    fill_ip_list(*this);
    (*this)[NetworkCardPictureField1].text = ReadNetworkCardIp();
}

// Unlike the other forms, this one stores each change at its own button, and IPOkButton has no
// work to do here. After an address is added or removed, the list is read again from the stored
// addresses and not patched in place.
void IpAddressForm_::OnClick(int32_t id)
{
    FormModel& f = *this;
    switch (id) {
    case AddIPButton: {
        std::string ip = TrimText(f[IPOvcPictureField].text);
        if (!ValidIpAddress(ip)) {
            invalid_ip(ip);
            return;
        }
        AddUserIpAddress(ip);
        fill_ip_list(*this);
        return;
    }
    case RemoveIPButton: {
        const ControlState& list = f[IPComboBox];
        // The selected item goes before the text; the text counts only when nothing is selected,
        // at -1.
        std::string ip = TrimText(list.selected >= 0 ? list.items[static_cast<size_t>(list.selected)] : list.text);
        std::vector<std::string> words = words_of(ip);
        if (words.size() != 4) {
            invalid_ip(ip);
            return;
        }
        for (const std::string& w : words) {
            int32_t v = word_value(TrimText(w));
            if (v < 0) {
                invalid_ip(ip);
                return;
            }
            if (v > 255)
                return;
        }
        RemoveUserIpAddress(ip);
        fill_ip_list(*this);
        return;
    }
    case Button2: {
        std::string ip = TrimText(f[NetworkCardPictureField1].text);
        // An empty field is let through on purpose, as it stands for the default card;
        // ValidIpAddress alone would refuse it, since it yields one word and not four.
        if (!ip.empty() && !ValidIpAddress(ip)) {
            invalid_ip(ip);
            return;
        }
        WriteNetworkCardIp(ip);
        BindNetworkOrAny(ip);
        return;
    }
    default: return;
    }
}

PowerCycleForm_::PowerCycleForm_() : FormModel("Power Down Dialog (Attempt POR Debug Entry)", kPowerRows)
{
    FormModel& f = *this;
    f[Message].text =
        "The target MCU is not responding. Please turn MCU power off (Under 0.1v), turn MCU power on, and then "
        "click OK.";
    for (int32_t id : {PowerDownPicture, PowerUpPicture, PowerCyclePicture})
        f[id].visible = false;
    f[Button1].text = "OK";
    default_button = Button1;
}

// The form object outlives the dialog, so the pictures are hidden again on OK; otherwise one made
// visible would still be there at the next prompt.
void PowerCycleForm_::OnClick(int32_t id)
{
    if (id == Button1)
        for (int32_t p : {PowerDownPicture, PowerUpPicture, PowerCyclePicture})
            (*this)[p].visible = false;
}

// Built at the first call and then kept, as are the three other forms below; callers share the one
// object and must not treat it as a fresh form.
AdvancedOptionsForm_& AdvancedOptionsForm()
{
    static AdvancedOptionsForm_ form;
    return form;
}

LptAddressForm_& LptAddressForm()
{
    static LptAddressForm_ form;
    return form;
}

IpAddressForm_& IpAddressForm()
{
    static IpAddressForm_ form;
    return form;
}

PowerCycleForm_& PowerCycleForm()
{
    static PowerCycleForm_ form;
    return form;
}

bool ValidIpAddress(const std::string& text)
{
    std::vector<std::string> words = words_of(TrimText(text));
    if (words.size() != 4)
        return false;
    for (const std::string& w : words) {
        int32_t v = word_value(TrimText(w));
        if (v < 0 || v > 255)
            return false;
    }
    return true;
}

}  // namespace bdmpod

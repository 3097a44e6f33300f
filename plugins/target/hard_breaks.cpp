/*
 * Presents the settings of the HCS12 breakpoint module as a dialog and, on OK, saves them and
 * writes them to the chip. OpenHardBreakDialog fills a model from the saved settings and hands its
 * commands to Command, which works on a Session shared through the handler. Two control bytes
 * carry the state: ShowSettings turns them into radios and visibility, and Control0FromRadios and
 * Control1FromRadios turn the radios back into bytes. The allocation radios write straight to the
 * caller's variable, so Cancel has to put the opening value back.
 */
#include "plugins/target/hard_breaks.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "plugins/target/host_binding.h"
#include "plugins/target/plugin_state.h"

namespace wq384 {

namespace {

const char kSection[] = "HDBKPT";

// The controls that follow the allocation: enabled while the user holds
// the module.
const int kAllocationControls[] = {204, 205, 207, 208, 210, 211, 213, 214, 216, 217, 218, 219, 220, 221, 222,
                                   223, 227, 228, 229, 230, 231, 232, 234, 235, 236, 237, 238, 239};

// State of one dialog run, owned by the handler. `allocated` points at the caller's variable,
// which must outlive the dialog; `at_opening` is the value Cancel restores. The control bytes are
// working copies for redrawing, and Ok builds both afresh from the radios.
struct Session {
    int32_t* allocated = nullptr;
    int32_t at_opening = 0;
    uint32_t register_base = 0;
    uint8_t control0 = 0;
    uint8_t control1 = 0;
};

void BuildControls(DialogModel& d)
{
    // The group number tells apart choices that sit in one box: "BreakPoint 1" holds groups 8, 9
    // and 10, each with a selection of its own.
    auto radio = [&](int id, const char* text, int parent, int row, int group) {
        d.add(MakeControl(id, ControlKind::Radio, text, parent, row, group));
    };
    auto group = [&](int id, const char* text, int row) {
        d.add(MakeControl(id, ControlKind::Group, text, 0, row));
    };
    auto item = [&](int id, ControlKind kind, const char* text, int parent, int row) {
        d.add(MakeControl(id, kind, text, parent, row));
    };
    group(200, "&Status", 0);
    radio(201, "&Allocate (to user)", 200, 0, 1);
    radio(202, "&Release (to KIV)", 200, 1, 1);
    group(203, "&State", 0);
    radio(204, "&Enabled", 203, 0, 2);
    radio(205, "&Disabled", 203, 1, 2);
    group(206, "&Debug Mode", 0);
    radio(207, "Enter &BDM", 206, 0, 3);
    radio(208, "Execute &SWI", 206, 1, 3);
    group(209, "&Mode", 1);
    radio(210, "&Dual Address", 209, 0, 4);
    radio(211, "BDM &Full Mode", 209, 1, 4);
    group(212, "&Type", 1);
    radio(213, "&Force (next instruction)", 212, 0, 5);
    radio(214, "&Tagged (instruction execution)", 212, 1, 5);

    group(215, "BreakPoint &0", 2);
    item(-1, ControlKind::Label, "PPAGE", 215, 0);
    item(216, ControlKind::Edit, "", 215, 0);
    item(-2, ControlKind::Label, "Address", 215, 0);
    item(217, ControlKind::Edit, "", 215, 0);
    radio(218, "Full Compare", 215, 1, 6);
    radio(219, "256 byte Range", 215, 1, 6);
    radio(220, "16k byte Range", 215, 1, 6);
    radio(221, "Any Access", 215, 2, 7);
    radio(222, "Read Access", 215, 2, 7);
    radio(223, "Write Access", 215, 2, 7);

    group(224, "BreakPoint &1", 3);
    // The labels 225 and 226 have real identifiers, unlike -1 and -2 above, because ShowSettings
    // hides the first and changes the text of the second.
    item(225, ControlKind::Label, "PPAGE", 224, 0);
    item(237, ControlKind::Edit, "", 224, 0);
    item(226, ControlKind::Label, "Address", 224, 0);
    item(238, ControlKind::Edit, "", 224, 0);
    radio(227, "Full Compare", 224, 1, 8);
    radio(228, "256 byte Range", 224, 1, 8);
    radio(229, "16k byte Range", 224, 1, 8);
    item(233, ControlKind::Label, "Compare", 224, 1);
    radio(239, "High && Low", 224, 1, 9);
    radio(234, "High", 224, 1, 9);
    radio(235, "Low", 224, 1, 9);
    radio(236, "No Compare", 224, 1, 9);
    radio(230, "Any Access", 224, 2, 10);
    radio(231, "Read Access", 224, 2, 10);
    radio(232, "Write Access", 224, 2, 10);

    item(240, ControlKind::Button, "&Ok", 0, 4);
    item(241, ControlKind::Button, "&Cancel", 0, 4);
    d.cancel_id = 241;
}

// The radios 201 and 202 and the two buttons are not in the list, so the user can still take the
// module back or leave the dialog while it is released.
void EnableControls(DialogModel& d, bool on)
{
    for (int id : kAllocationControls)
        d.enable(id, on);
}

void ShowAll(DialogModel& d, std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        d.show(id, on);
}

void ShowSettings(DialogModel& d, uint8_t c0, uint8_t c1)
{
    // Bits 7-6 hold the range of breakpoint 0. The pattern 0x80 has no radio of its own and shows
    // as "Full Compare", so it reads back as 0x00.
    const uint8_t range0 = c1 & 0xC0;
    d.set_checked(range0 == 0xC0 ? 220 : range0 == 0x40 ? 219 : 218);
    if (!(c0 & kBrkTagged)) {
        // Bits 3-2 are the access choice of breakpoint 0 and bits 1-0 that of breakpoint 1. In
        // each pair the upper bit turns the distinction on and the lower one selects read: 0x0C is
        // read, 0x08 write, anything else any access.
        const uint8_t access0 = c1 & 0x0C, access1 = c1 & 0x03;
        d.set_checked(access0 == 0x0C ? 222 : access0 == 0x08 ? 223 : 221);
        d.set_checked(access1 == 0x03 ? 231 : access1 == 0x02 ? 232 : 230);
        ShowAll(d, {221, 222, 223, 230, 231, 232}, true);
        d.set_checked(213);
    } else {
        ShowAll(d, {221, 222, 223, 230, 231, 232}, false);
        d.set_checked(214);
    }
    // Bits 5-4 mean different things in the two modes: 0x10 is "High" in full mode but "256 byte
    // Range" in dual mode. Full mode hides 230-232, so this part must come after the trigger type
    // above, which may just have shown them.
    const uint8_t bits54 = c1 & 0x30;
    if (c0 & kBrkFullMode) {
        d.set_checked(bits54 == 0x30 ? 236 : bits54 == 0x20 ? 235 : bits54 == 0x10 ? 234 : 239);
        ShowAll(d, {239, 234, 235, 236, 233}, true);
        ShowAll(d, {227, 228, 229, 230, 231, 232, 225, 237}, false);
        d.set_text(226, "Value");
        d.set_checked(211);
    } else {
        d.set_checked(bits54 == 0x30 ? 229 : bits54 == 0x10 ? 228 : 227);
        ShowAll(d, {227, 228, 229}, true);
        ShowAll(d, {239, 234, 235, 236, 233}, false);
        ShowAll(d, {225, 237}, true);
        d.set_text(226, "Address");
        d.set_checked(210);
    }
    d.set_checked(c0 & kBrkEnable ? 204 : 205);
    d.set_checked(c0 & kBrkBackground ? 207 : 208);
}

// Control 1 as the radios give it.
uint8_t Control1FromRadios(const DialogModel& d)
{
    // The reverse of ShowSettings. For example 219, 211, 236, 213, 223 and 230 checked give 0x40 |
    // 0x30 | 0x08 = 0x78. Tagged leaves the four access bits 0, whatever the hidden access radios
    // hold.
    uint8_t c1 = 0;
    if (d.checked(219))
        c1 |= 0x40;
    if (d.checked(220))
        c1 |= 0xC0;
    if (d.checked(211)) {
        c1 |= d.checked(234) ? 0x10 : d.checked(235) ? 0x20 : d.checked(236) ? 0x30 : 0;
    } else {
        c1 |= d.checked(228) ? 0x10 : d.checked(229) ? 0x30 : 0;
    }
    if (!d.checked(214)) {
        c1 |= d.checked(222) ? 0x0C : d.checked(223) ? 0x08 : 0;
        c1 |= d.checked(231) ? 0x03 : d.checked(232) ? 0x02 : 0;
    }
    return c1;
}

// Only one radio of each pair adds a bit; its partner stands for 0. With 204, 211 and 207 checked
// and 214 not, the result is 0x80 | 0x40 | 0x20 = 0xE0.
uint8_t Control0FromRadios(const DialogModel& d)
{
    uint8_t c0 = 0;
    if (d.checked(204))
        c0 |= kBrkEnable;
    if (d.checked(211))
        c0 |= kBrkFullMode;
    if (d.checked(207))
        c0 |= kBrkBackground;
    if (d.checked(214))
        c0 |= kBrkTagged;
    return c0;
}

// Lowercase digits without a prefix, so 255 becomes "ff". HexSetting parses this form, and the
// dialog's opening puts "0x" in front of it for the edit boxes.
std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Takes at most the first 12 characters of the box and keeps the low 16 bits of the number: a
// parsed 0x12345 becomes 0x2345.
uint16_t BoxNumber(const DialogModel& d, int id)
{
    return static_cast<uint16_t>(ParseNumber(d.text(id).substr(0, 12)));
}

// A page of 0 for an address of a fixed page names that page.
uint8_t PageFor(uint16_t page, uint16_t address)
{
    // A page other than 0 passes through, cut to its low eight bits. Page 0 also stays 0 for
    // addresses outside the two fixed ranges, such as 0x8123.
    if (page == 0 && address >= 0x4000 && address <= 0x7FFF)
        return 0x3E;
    if (page == 0 && address >= 0xC000)
        return 0x3F;
    return static_cast<uint8_t>(page);
}

void Ok(DialogModel& d, Session& s)
{
    *s.allocated = d.checked(201) ? 1 : 0;
    // This runs on each OK that leaves the module released, even if it was already released at
    // opening.
    if (!*s.allocated)
        HostNotifyBkptChanged();
    s.control0 = Control0FromRadios(d);
    s.control1 = Control1FromRadios(d);
    const uint16_t address0 = BoxNumber(d, 217), page0 = BoxNumber(d, 216);
    const uint16_t address1 = BoxNumber(d, 238), page1 = BoxNumber(d, 237);
    // Saved before the pod is considered, so the choices survive when the module is released or
    // the pod is not ready. The pages are stored as typed; PageFor applies only to the bytes for
    // the chip.
    WriteSetting(kSection, "BrkCt0", Hex(s.control0));
    WriteSetting(kSection, "BrkCt1", Hex(s.control1));
    WriteSetting(kSection, "BrkAval", Hex(address0));
    WriteSetting(kSection, "BrkAvalPage", Hex(page0));
    WriteSetting(kSection, "BrkDval", Hex(address1));
    WriteSetting(kSection, "BrkDvalPage", Hex(page1));
    if (*s.allocated && PodReady()) {
        // Register order from base + 0x28: two control bytes, then page, high and low address byte
        // for each breakpoint. Address 0xC123 with page 0 puts 0x3F, 0xC1 and 0x23 at base + 0x2A
        // to 0x2C.
        const uint8_t bytes[8] = {s.control0,
                                  s.control1,
                                  PageFor(page0, address0),
                                  static_cast<uint8_t>(address0 >> 8),
                                  static_cast<uint8_t>(address0),
                                  PageFor(page1, address1),
                                  static_cast<uint8_t>(address1 >> 8),
                                  static_cast<uint8_t>(address1)};
        for (int i = 0; i < 8; ++i)
            Pod().put_data_byte_block(static_cast<int32_t>(s.register_base + 0x28 + i), 1, &bytes[i]);
    }
    d.end(1);
}

void Command(DialogModel& d, Session& s, int id)
{
    // A change of a mode radio shows the settings again; the choices made
    // so far in the other radios are kept for it.
    auto show_again = [&](uint8_t set, uint8_t clear) {
        // The radios must be read before ShowSettings sets them again from the bytes, or choices
        // made since the last redraw would be lost. Control 0 changes only by the given bits: 0x80
        // with kBrkFullMode set becomes 0xC0.
        s.control1 = Control1FromRadios(d);
        s.control0 = static_cast<uint8_t>((s.control0 | set) & ~clear);
        ShowSettings(d, s.control0, s.control1);
    };
    switch (id) {
    case 201:
        *s.allocated = 1;
        EnableControls(d, true);
        show_again(0, 0);
        break;
    case 202:
        *s.allocated = 0;
        EnableControls(d, false);
        show_again(0, 0);
        break;
    case 204: show_again(kBrkEnable, 0); break;
    case 205: show_again(0, kBrkEnable); break;
    case 207: show_again(kBrkBackground, 0); break;
    case 208: show_again(0, kBrkBackground); break;
    case 211: show_again(kBrkFullMode, 0); break;
    case 210: show_again(0, kBrkFullMode); break;
    case 214: show_again(kBrkTagged, 0); break;
    case 213: show_again(0, kBrkTagged); break;
    case 240: Ok(d, s); break;
    case 241:
        *s.allocated = s.at_opening;
        d.end(0);
        break;
    default: break;
    }
}

// A setting that is empty or does not start with a hex number gives 0; a larger value keeps its
// low eight bits.
uint8_t HexSetting(const char* key)
{
    return static_cast<uint8_t>(std::strtoul(ReadSetting(kSection, key).c_str(), nullptr, 16));
}

}  // namespace

void OpenHardBreakDialog(DialogModel& d, int32_t& allocated, uint32_t register_base)
{
    BuildControls(d);
    auto session = std::make_shared<Session>();
    session->allocated = &allocated;
    session->at_opening = allocated;
    session->register_base = register_base;
    session->control0 = HexSetting("BrkCt0");
    session->control1 = HexSetting("BrkCt1");
    d.set_text(217, "0x" + ReadSetting(kSection, "BrkAval"));
    d.set_text(216, "0x" + ReadSetting(kSection, "BrkAvalPage"));
    d.set_text(238, "0x" + ReadSetting(kSection, "BrkDval"));
    d.set_text(237, "0x" + ReadSetting(kSection, "BrkDvalPage"));
    if (allocated) {
        d.set_checked(201);
    } else {
        d.set_checked(202);
        EnableControls(d, false);
    }
    ShowSettings(d, session->control0, session->control1);
    // The handler holds its own share of the session, which therefore lives on after this function
    // returns.
    d.on_command = [session](DialogModel& model, int id) { Command(model, *session, id); };
}

int32_t RunHardBreaks(int32_t allocated, uint32_t register_base)
{
    State().register_base = register_base;
    // The dialog works on this local copy, so what its radios wrote can be dropped below when it
    // ends without OK or Cancel.
    int32_t state = allocated;
    DialogModel dialog("HDBKPT", "Hardware Breakpoints");
    OpenHardBreakDialog(dialog, state, register_base);
    Ui().RunDialog(dialog);
    // A dialog that ended without an answer (closed, or no display) leaves
    // the state it was given.
    if (!dialog.ended())
        state = allocated;
    return state;
}

}  // namespace wq384

// Sections of the assembly text.
#include "tools/codegen/sections.h"

#include <list>
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/gen_options.h"

namespace {

struct SectionRecord {
    uint8_t state = 0;  // 0x1 declared, 0x2 default section of its kind
    int kind = 0;
    std::string name;
};

// Maps a kind that callers request to the kind compared with current_kind and the record whose
// name is written. The two kinds differ under some options: with constants_in_code, a request for
// kKindConst opens kKindText.
struct SectionSlot {
    int requested;
    int opened;
    SectionRecord* record;
};

struct DefaultSection {
    const char* name;
    int kind;
};

constexpr DefaultSection kDefaults[] = {
    {"data", kKindData},     {"text", kKindText},       {"const", kKindConst},   {"bss", kKindBss},
    {"bsct", kKindBsct},     {"ubsct", kKindUbsct},     {"debug", kKindDebug},   {"eeprom", kKindEeprom},
    {"const.w", kKindConstW}, {"fdata", kKindFdata},    {"ftext", kKindFtext},   {"gconst", kKindGconst},
    {"gconst.w", kKindGconstW}, {"gdata", kKindGdata},  {"gbss", kKindGbss},     {"fgdata", kKindFgdata},
    {"feeprom", kKindFeeprom},
};
constexpr int kSlots = sizeof kDefaults / sizeof kDefaults[0];
constexpr size_t kNameMax = 13;

// Slots keep pointers into this list, so it must be a container whose elements stay put when a
// named section is pushed to the front.
std::list<SectionRecord> records;  // new records at the front
SectionSlot slots[kSlots];
// Besides real kinds this holds 0, -1 or -2, which equal no opened kind and so force the next
// selection to write a line. The negative ones also add ",new", and -2 remembers that the debug
// section was the one left.
int current_kind = kKindText;
uint16_t used_kinds = 0;

SectionRecord* find_record(std::string_view name) {
    for (auto& r : records)
        if (r.name == name) return &r;
    return nullptr;
}

SectionRecord* default_record(int kind) {
    for (auto& r : records)
        if ((r.state & 0x2) && r.kind == kind) return &r;
    return nullptr;
}

SectionSlot* slot_of(int kind) {
    for (auto& s : slots)
        if (s.requested == kind) return &s;
    return nullptr;
}

std::string_view type_word(int kind) {
    // The two exact comparisons come first because kKindUbsct (24) contains the 0x8 bit and would
    // otherwise be typed as bss. The bit tests then cover the variants: kKindFtext is 132, or 128
    // + 4, and gives ".text".
    if (kind == kKindBsct) return ".bsct";
    if (kind == kKindUbsct) return ".ubsct";
    if (kind & 0x8) return " .bss";
    if (kind & 0x4) return ".text";
    return ".data";
}

void open_section(SectionRecord* r) {
    if (r->state == 3 && r->kind == kKindBsct) {
        asm_printf(" bsct;");
        used_kinds |= 0x10;
        return;
    }
    // A declared section normally needs just a switch line. After request_new_section the kind is
    // negative, so even a declared one goes on to the full section line.
    if ((r->state & 0x1) && current_kind >= 0) {
        asm_printf(" switch .%p;", {verbatim(r->name)});
        if (r->state & 0x2) used_kinds |= static_cast<uint16_t>(r->kind);
        return;
    }
    r->state |= 0x1;
    std::string type;
    if (opt.split_constants && (r->kind & 0x2)) {
        type = ".data";
        if (r->kind & 0x100) type += ",even";
    } else {
        type = type_word(r->kind);
        if (even_alignment()) type += ",even";
    }
    if (current_kind < 0) type += ",new";
    asm_printf(".%p: section %p;", {verbatim(r->name), type});
}

}  // namespace

void init_sections() {
    records.clear();
    current_kind = kKindText;
    used_kinds = 0;
    // Runs backwards because push_front reverses the order, which leaves the records in table
    // order.
    for (int i = kSlots - 1; i >= 0; --i) {
        SectionRecord r;
        r.name = kDefaults[i].name;
        r.kind = kDefaults[i].kind;
        int k = r.kind;
        bool known = k == kKindData || k == kKindText || k == kKindBss || k == kKindBsct ||
                     k == kKindUbsct || k == kKindDebug;
        // State 3 counts as declared from the start, so its first use writes no section line;
        // state 2 gets one when first opened.
        r.state = known ? 3 : 2;
        records.push_front(r);
    }
    for (int i = 0; i < kSlots; ++i) {
        int kind = kDefaults[i].kind;
        int opened = kind;
        if (opt.constants_in_code && (kind == kKindConst || kind == kKindConstW)) opened = kKindText;
        if (opt.no_bss && kind == kKindBss) opened = kKindData;
        slots[i] = {kind, opened, default_record(opened)};
    }
}

void select_section(int kind, int align) {
    if (opt.split_constants && align && (kind & 0x2)) {
        // Turns 2 into 258 (kKindConstW) and 66 into 322 (kKindGconstW). The kind passed in must
        // not carry 0x100 already: 258 would become 514, which has no slot and panics.
        kind += 0x100;
    } else if ((opt.pic & 0x04) && kind == kKindData) {
        kind = kKindText;
    }
    SectionSlot* s = slot_of(kind);
    if (!s) panic("BAD SECTION");
    if (s->opened != current_kind) {
        // Written before the switch, so this marker still lands in the debug section being left;
        // the one below follows the opening for the same reason.
        if (optimizer_runs() && (current_kind == kKindDebug || current_kind == -2)) write_marker("XL");
        open_section(s->record);
        current_kind = s->opened;
        if (current_kind == kKindDebug) write_marker("XL");
    }
    if (align) asm_printf(" even;");
}

// Writes no section line itself; it only redirects the slot of the kind, and the next
// select_section opens the result. An empty name brings back the default section.
void use_named_section(SpaceFlags f, std::string_view name_in) {
    int kind;
    if (f & 0x200) {
        kind = (f & 0x40) ? kKindFtext : kKindText;
    } else if (f & 0x100) {
        if (opt.constants_in_code) return;
        kind = (f & 0x4000) ? kKindGconst : kKindConst;
    } else if (f & 0x4) {
        kind = (f & 0x40) ? kKindFeeprom : kKindEeprom;
    } else if (f & 0x4000) {
        kind = (f & 0x40) ? kKindFgdata : (f & 0x80) ? kKindGbss : kKindGdata;
    } else if (f & 0x40) {
        kind = kKindFdata;
    } else if (f & 0x2) {
        kind = (f & 0x80) ? kKindUbsct : kKindBsct;
    } else if (f & 0x80) {
        kind = kKindBss;
    } else {
        kind = kKindData;
    }
    // The slot may now name another section of the same kind. Without this reset select_section
    // would see equal kinds and write no line.
    if (kind == current_kind) current_kind = 0;
    std::string name(name_in);
    for (;;) {
        SectionRecord* r;
        if (!name.empty()) {
            if (name.size() > kNameMax) {
                report_error("section name too long: ", name);
                name.resize(kNameMax);
            }
            r = find_record(name);
            if (!r) {
                records.push_front(SectionRecord{0, kind, name});
                r = &records.front();
            }
            // A name first used for text may be shared by text and constants, as kinds 4 and 2
            // both meet 0x6; data (1) under that name is reported.
            if (r->kind != kind && !((r->kind & 0x4) && (kind & 0x6))) report_error("section type conflict: ", name);
        } else {
            SectionSlot* s = slot_of(kind);
            r = default_record(s ? s->opened : kind);
        }
        if (SectionSlot* s = slot_of(kind)) {
            if (r) s->record = r;
        }
        // Constants get a second round for their 0x100 twin: "tab" with kind 2 is followed by
        // "tab.w" with kind 258. The added bit then ends the loop.
        if (opt.split_constants && (kind & 0x2) && !(kind & 0x100)) {
            if (!name.empty()) name += ".w";
            kind += 0x100;
            continue;
        }
        break;
    }
    // Constant requests open kKindText here, so their slots must follow the text slot to the same
    // record.
    if (opt.constants_in_code && kind == kKindText) {
        SectionSlot* text = slot_of(kKindText);
        for (int k : {kKindConst, kKindConstW})
            if (SectionSlot* s = slot_of(k)) s->record = text->record;
    }
}

void request_new_section() { current_kind = current_kind == kKindDebug ? -2 : -1; }
int current_section_kind() { return current_kind; }
void set_current_section_kind(int kind) { current_kind = kind; }
uint16_t used_section_kinds() { return used_kinds; }

// Branch sizing ahead of the passes: the record of the first pass and the
// later passes run on it.
#include "tools/asm/sizing_forecast.h"

#include <vector>

#include "tools/asm/assembler.h"
#include "tools/asm/expression.h"
#include "tools/asm/sections.h"
#include "tools/asm/symbols.h"

namespace {

enum class EventKind : uint8_t { kLabel, kSized, kAlign, kPic };
// What a sized instruction's target is: a value that no label moves, a
// symbol (a label, or one never defined) plus a constant, or the
// instruction's own location plus a constant.
enum class TargetKind : uint8_t { kConstant, kSymbol, kHere };

struct Event {
    EventKind kind;
    TargetKind target = TargetKind::kConstant;
    bool pic = false;          // kPic: the new state
    uint32_t section = 0;      // first-pass section number
    uint32_t location = 0;     // first-pass location
    int32_t addend = 0;        // kSized: target minus symbol or location; kAlign: boundary
    uint32_t extra = 0;        // kSized: index of the note; kAlign: the first pass's padding
    int32_t slot = -1;         // kLabel, kSized kSymbol: the symbol's slot
};

bool recording = false;
bool unmodelled = false;
std::vector<Event> events;
std::vector<EncSized> notes;
std::vector<AsmSection*> section_of;  // by first-pass section number
std::vector<AsmSymbol*> slot_symbols; // the symbols the record names, by slot
std::vector<int32_t> slot_values;     // their values in the pass being run

int32_t slot_of(AsmSymbol* s) {
    if (s->forecast_slot < 0) {
        s->forecast_slot = int32_t(slot_symbols.size());
        slot_symbols.push_back(s);
    }
    return s->forecast_slot;
}

uint32_t section_index(AsmSection* s) {
    uint32_t n = uint32_t(s->number);
    if (n >= section_of.size()) section_of.resize(n + 1, nullptr);
    section_of[n] = s;
    return n;
}

// The encoder's host while passes run on the record: locations are counted,
// nothing is stored, and any diagnostic ends the forecast (the source's own
// passes report it).
class ForecastHost final : public EncoderHost {
public:
    int32_t at = 0;
    int section = 0;
    bool abs = false;
    int pass_number = 1;
    bool another = false;
    bool failed = false;

    bool evaluate(std::string_view, EncValue&, size_t& consumed) override {
        consumed = 0;
        return false;
    }
    int32_t location() override { return at; }
    int current_section() override { return section; }
    bool section_is_abs() override { return abs; }
    int pass() override { return pass_number; }
    void emit_byte(uint8_t) override { ++at; }
    void emit_short_value(const EncValue&, bool one_byte) override { at += one_byte ? 1 : 2; }
    void emit_relocation(int, int, const EncValue*) override {}
    bool optimising() override { return true; }
    void request_another_pass() override { another = true; }
    bool another_pass_requested() override { return another; }
    void set_deferred_branch_error() override { failed = true; }
    void error(std::string_view) override { failed = true; }
};

// The target values of the sized instructions as the later passes compute
// them, but for the label's value or the location added at each use: a symbol
// never defined stays what it is, so its target is a constant.
void prepare_targets() {
    for (Event& e : events) {
        if (e.kind != EventKind::kSized) continue;
        EncValue& v = notes[e.extra].target;
        if (e.target == TargetKind::kHere) {
            v.section = section_of[e.section]->number;
        } else if (e.target == TargetKind::kSymbol) {
            const AsmSymbol* s = slot_symbols[size_t(e.slot)];
            v.symbol = s;
            v.section = s->section;
            v.flags = (s->flags & kSymZpage) ? kValDirectPage : (s->flags & kSymLong) ? kValLong : kValRelocatable;
            v.external = !s->defined();
            v.xref_bits = (s->state & kStateXref5) ? 5 : (s->state & kStateXref9) ? 9 : 0;
            if (!s->defined()) {
                v.value = int32_t(uint32_t(s->value) + uint32_t(e.addend));
                e.target = TargetKind::kConstant;
            }
        }
    }
}

// The symbols the record names must still mean what they meant in the first
// pass: targets are labels or never defined, and no symbol read before its
// definition became anything but a label.
bool record_still_holds() {
    for (const Event& e : events) {
        if (e.kind != EventKind::kSized || e.target != TargetKind::kSymbol) continue;
        const AsmSymbol* s = slot_symbols[size_t(e.slot)];
        if (s->state & (kStateAlias | kStateWeak | kStateLiteral | kStateSet | kStateReserved)) return false;
        if (s->defined() && !s->position) return false;
        if (s->defined() && (s->flags & kSymAbsolute)) return false;
    }
    // A symbol read before its definition must have been read as what it
    // became: a label of an ordinary section.
    for (AsmSymbol* s = first_symbol(); s; s = s->link)
        if (s->read_undefined && (s->defined() ? !s->position : false)) return false;
        else if (s->read_undefined && (s->flags & (kSymZpage | kSymLong | kSymBit))) return false;
    return true;
}

}  // namespace

void forecast_begin_first_pass(bool enabled) {
    recording = enabled;
    unmodelled = false;
    events.clear();
    notes.clear();
    section_of.clear();
    for (AsmSymbol* s : slot_symbols) s->forecast_slot = -1;
    slot_symbols.clear();
    asm_clear_position_values();
}

void forecast_forget_symbols() {
    slot_symbols.clear();
    events.clear();
    notes.clear();
    recording = false;
}

bool forecast_recording() { return recording; }

void forecast_label(AsmSymbol* label, AsmSection* section, uint32_t location) {
    if (unmodelled) return;
    if (section->attributes & kSecAbs) {
        forecast_unmodelled();
        return;
    }
    Event e{EventKind::kLabel};
    e.section = section_index(section);
    e.location = location;
    e.slot = slot_of(label);
    events.push_back(e);
}

void forecast_sized(const EncSized& sized) {
    if (unmodelled) return;
    if (in_offset_block()) {
        forecast_unmodelled();
        return;
    }
    Event e{EventKind::kSized};
    e.section = section_index(current_section());
    e.location = uint32_t(sized.start);
    e.extra = uint32_t(notes.size());
    const EncValue& t = sized.target;
    int reads = t.host_data & 0x0F;
    bool here = t.host_data & 0x10;
    bool plain = (t.flags & ~kValClassMask) == 0;
    if (reads == 0) {
        e.target = TargetKind::kConstant;
    } else if (reads == 1 && here && !t.symbol && plain) {
        e.target = TargetKind::kHere;
        e.addend = int32_t(uint32_t(t.value) - uint32_t(sized.start));
    } else if (reads == 1 && !here && t.symbol && plain) {
        AsmSymbol* symbol = const_cast<AsmSymbol*>(static_cast<const AsmSymbol*>(t.symbol));
        e.target = TargetKind::kSymbol;
        e.slot = slot_of(symbol);
        e.addend = int32_t(uint32_t(t.value) - uint32_t(symbol->value));
    } else {
        forecast_unmodelled();
        return;
    }
    notes.push_back(sized);
    events.push_back(e);
}

void forecast_align(AsmSection* section, uint32_t location, uint32_t boundary, uint32_t pad) {
    if (unmodelled) return;
    Event e{EventKind::kAlign};
    e.section = section_index(section);
    e.location = location;
    e.addend = int32_t(boundary);
    e.extra = pad;
    events.push_back(e);
}

void forecast_pic(bool on) {
    if (unmodelled) return;
    Event e{EventKind::kPic};
    e.pic = on;
    events.push_back(e);
}

void forecast_unmodelled() {
    unmodelled = true;
    events.clear();
    notes.clear();
}

void forecast_statement_end(bool data, bool instruction) {
    int values = asm_position_values();
    asm_clear_position_values();
    if (values == 0 || data) return;
    if (instruction && values == kPositionRelocatable) return;
    forecast_unmodelled();
}

int forecast_passes() {
    bool usable = recording && !unmodelled;
    recording = false;
    if (!usable || !record_still_holds()) return 0;

    prepare_targets();
    slot_values.resize(slot_symbols.size());
    for (size_t i = 0; i < slot_symbols.size(); ++i) slot_values[i] = slot_symbols[i]->value;
    const EncSizes first = encoder_sizes();
    ForecastHost host;
    std::vector<int64_t> delta(section_of.size());
    for (int pass = 1; pass <= kPassLimit; ++pass) {
        EncSizes before = encoder_sizes();
        encoder_begin_pass();
        host.pass_number = pass;
        host.another = false;
        std::fill(delta.begin(), delta.end(), 0);
        for (const Event& e : events) {
            if (e.kind == EventKind::kPic) {
                encoder_set_pic(e.pic);
                continue;
            }
            int32_t here = int32_t(int64_t(e.location) + delta[e.section]);
            if (e.kind == EventKind::kLabel) {
                int32_t& value = slot_values[size_t(e.slot)];
                if (here != value) host.another = true;
                value = here;
            } else if (e.kind == EventKind::kAlign) {
                uint32_t n = uint32_t(e.addend);
                uint32_t pad = (n - uint32_t(here) % n) % n;
                delta[e.section] += int64_t(pad) - int64_t(e.extra);
            } else {
                const EncSized& note = notes[e.extra];
                EncValue target = note.target;
                if (e.target == TargetKind::kSymbol)
                    target.value = int32_t(uint32_t(slot_values[size_t(e.slot)]) + uint32_t(e.addend));
                else if (e.target == TargetKind::kHere)
                    target.value = int32_t(uint32_t(here) + uint32_t(e.addend));
                AsmSection* s = section_of[e.section];
                host.at = here;
                host.section = s->number;
                host.abs = s->attributes & kSecAbs;
                int size = encoder_resize(host, note, target);
                delta[e.section] += size - note.size;
                if (host.failed) break;
            }
        }
        if (host.failed) break;
        if (!host.another) {
            encoder_set_sizes(std::move(before));
            for (size_t i = 0; i < slot_symbols.size(); ++i)
                if (slot_symbols[i]->position) slot_symbols[i]->value = slot_values[i];
            return pass;
        }
    }
    encoder_set_sizes(first);
    return 0;
}

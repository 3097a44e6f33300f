// Branch sizing ahead of the passes: the record of the first pass and the
// later passes run on it.
#include "tools/asm/sizing_forecast.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/asm/assembler.h"
#include "tools/asm/encoder_sizing.h"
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
    bool pic = false;          // kPic: the new state
    uint32_t section = 0;      // first-pass section number
    uint32_t location = 0;     // first-pass location
    int32_t addend = 0;        // kAlign: boundary
    uint32_t extra = 0;        // kSized: index of the note; kAlign: the first pass's padding
    int32_t slot = -1;         // kLabel: the symbol's slot
};

// How a sized instruction's target is computed from the label values.
struct Target {
    TargetKind kind = TargetKind::kConstant;
    int32_t slot = -1;   // kSymbol: the symbol's slot
    int32_t addend = 0;  // target minus the symbol's value or the instruction's location
};

bool recording = false;
bool unmodelled = false;
std::vector<Event> events;
std::vector<EncSized> notes;
std::vector<Target> targets;  // of each note
std::vector<AsmSection*> section_of;  // by first-pass section number
std::vector<AsmSymbol*> slot_symbols; // the symbols the record names, by slot
std::vector<int32_t> slot_values;     // their values in the pass being run
std::vector<int> section_number_of;   // by first-pass section number: the section's number
// Test-only: a sizing taken from an earlier one is also made again, and a
// difference reported (the forecast is then given up).
bool check_taken_sizings = false;
std::vector<uint8_t> section_abs_of;  // and whether it is abs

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
// passes report it). It gives each instruction its floor and notes what a
// sizing did besides choosing a size: read the pass's jumps, add one, or
// anything else (ask for another pass, fail).
class ForecastHost final : public EncoderHost {
public:
    int32_t at = 0;
    int section = 0;
    bool abs = false;
    int pass_number = 1;
    bool another = false;
    bool failed = false;
    int floor = 0;
    bool read_jumps = false;
    bool added_jump = false;
    bool other_effect = false;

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
    void request_another_pass() override {
        another = true;
        other_effect = true;
    }
    bool another_pass_requested() override { return another; }
    void set_deferred_branch_error() override { failed = other_effect = true; }
    void error(std::string_view) override { failed = other_effect = true; }

    int sized_floor() const { return floor; }
    void jumps_read() { read_jumps = true; }
    void jump_added() { added_jump = true; }
};

// An event as the passes after the first run it, with what the last sizing
// of a recorded instruction depended on and chose. A sizing that did nothing
// but choose a size (and perhaps add a jump to the pass's jumps) chooses the
// same again for a distance of the same zone (distance_zone) and the same
// floor; nor does a floor of the size it chose change it, the sizing taking
// the shortest form that reaches and is no shorter than the floor. Such an
// instruction is not sized again: its size is taken, and its jump added.
// (The floor is that of the last sizing while the passes may shrink, and the
// last size from the grow-only passes on: a taken size never depends on it.)
// A conditional branch that looked for a jump to its target chose the short
// form exactly when it found one in reach: it is sized again only when that
// answer changes.
struct Step {
    EventKind kind;
    bool pic = false;        // kPic: the new state
    uint8_t state = 0;       // kSized: kMemo... bits
    uint8_t size = 0;        // kSized: the size the last sizing chose
    int8_t growth = 0;       // kSized: that size less the size in the first pass
    uint8_t first_size = 0;  // kSized: the size in the first pass
    uint8_t bit_field = 0;   // kSized: a bit branch's offset byte from its start (0 other kinds)
    uint32_t section = 0;    // first-pass section number
    int32_t location = 0;    // first-pass location
    // kLabel: the label's slot; kSized: the slot whose value the target
    // adds to its addend (that of no symbol, 0, for a constant or "*")
    int32_t slot = -1;
    int32_t here_mask = 0;   // kSized: all ones when the target adds the instruction's location
    int32_t addend = 0;      // kSized: the target's addend (its value for kConstant); kAlign: boundary
    uint32_t extra = 0;      // kSized: index of the note; kAlign: the first pass's padding
    int target_section = 0;  // kSized: the target's section
    // kSized, once sized: the distances of the zone of the last sizing's
    // distance, zone_first to zone_first + zone_span
    int64_t zone_first = 0;
    uint64_t zone_span = 0;
};
constexpr uint8_t kMemoKnown = 1;  // zone, floor and size are those of a sizing
constexpr uint8_t kMemoJump = 2;   // the sizing adds a jump to the pass's jumps
constexpr uint8_t kMemoRead = 4;   // the sizing looked for a jump to its target
constexpr uint8_t kMemoAgain = 8;  // the sizing depends on more: always made again

// The target values of the sized instructions as the later passes compute
// them, but for the label's value or the location added at each use: a symbol
// never defined stays what it is, so its target is a constant.
void prepare_targets() {
    for (const Event& e : events) {
        if (e.kind != EventKind::kSized) continue;
        EncValue& v = notes[e.extra].target;
        Target& t = targets[e.extra];
        if (t.kind == TargetKind::kHere) {
            v.section = section_of[e.section]->number;
        } else if (t.kind == TargetKind::kSymbol) {
            const AsmSymbol* s = slot_symbols[size_t(t.slot)];
            v.symbol = s;
            v.section = s->section;
            v.flags = (s->flags & kSymZpage) ? kValDirectPage : (s->flags & kSymLong) ? kValLong : kValRelocatable;
            v.external = !s->defined();
            v.xref_bits = (s->state & kStateXref5) ? 5 : (s->state & kStateXref9) ? 9 : 0;
            if (!s->defined()) {
                v.value = int32_t(uint32_t(s->value) + uint32_t(t.addend));
                t.kind = TargetKind::kConstant;
            }
        }
    }
}

// The symbols the record names must still mean what they meant in the first
// pass: targets are labels or never defined, and no symbol read before its
// definition became anything but a label.
bool record_still_holds() {
    for (const Target& t : targets) {
        if (t.kind != TargetKind::kSymbol) continue;
        const AsmSymbol* s = slot_symbols[size_t(t.slot)];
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
    targets.clear();
    section_of.clear();
    for (AsmSymbol* s : slot_symbols) s->forecast_slot = -1;
    slot_symbols.clear();
    asm_clear_position_values();
}

void forecast_forget_symbols() {
    slot_symbols.clear();
    events.clear();
    notes.clear();
    targets.clear();
    recording = false;
}

bool forecast_recording() { return recording; }

void forecast_set_checking(bool on) { check_taken_sizings = on; }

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

int forecast_sized(const EncSized& sized) {
    if (unmodelled) return -1;
    if (in_offset_block()) {
        forecast_unmodelled();
        return -1;
    }
    Event e{EventKind::kSized};
    e.section = section_index(current_section());
    e.location = uint32_t(sized.start);
    e.extra = uint32_t(notes.size());
    const EncValue& v = sized.target;
    int reads = v.host_data & 0x0F;
    bool here = v.host_data & 0x10;
    bool plain = (v.flags & ~kValClassMask) == 0;
    Target t;
    if (reads == 0) {
        t.kind = TargetKind::kConstant;
    } else if (reads == 1 && here && !v.symbol && plain) {
        t.kind = TargetKind::kHere;
        t.addend = int32_t(uint32_t(v.value) - uint32_t(sized.start));
    } else if (reads == 1 && !here && v.symbol && plain) {
        AsmSymbol* symbol = const_cast<AsmSymbol*>(static_cast<const AsmSymbol*>(v.symbol));
        t.kind = TargetKind::kSymbol;
        t.slot = slot_of(symbol);
        t.addend = int32_t(uint32_t(v.value) - uint32_t(symbol->value));
    } else {
        forecast_unmodelled();
        return -1;
    }
    notes.push_back(sized);
    targets.push_back(t);
    events.push_back(e);
    return int(e.extra);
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
    targets.clear();
}

void forecast_statement_end(bool data, bool instruction) {
    int values = asm_position_values();
    asm_clear_position_values();
    if (values == 0 || data) return;
    if (instruction && values == kPositionRelocatable) return;
    forecast_unmodelled();
}

namespace {

std::vector<Step> steps_of_events(int32_t no_symbol_slot) {
    std::vector<Step> steps;
    steps.reserve(events.size());
    for (const Event& e : events) {
        Step st{e.kind};
        st.pic = e.pic;
        st.section = e.section;
        st.location = int32_t(e.location);
        st.slot = e.slot;
        st.addend = e.addend;
        st.extra = e.extra;
        if (e.kind == EventKind::kSized) {
            const Target& t = targets[e.extra];
            const EncSized& note = notes[e.extra];
            st.slot = t.kind == TargetKind::kSymbol ? t.slot : no_symbol_slot;
            st.here_mask = t.kind == TargetKind::kHere ? -1 : 0;
            st.addend = t.kind == TargetKind::kConstant ? note.target.value : t.addend;
            st.first_size = note.size;
            st.bit_field = note.kind == EncSizedKind::kBitBranch ? note.field : 0;
            st.target_section = note.target.section;
        }
        steps.push_back(st);
    }
    return steps;
}

// The sizes a pass gave the recorded branches and jumps (the instructions
// whose size may change), per section number in statement order, as the
// encoder keeps them.
EncSizes sizes_of_pass(const EncSizes& shape, const std::vector<Step>& steps) {
    EncSizes sizes(shape.size());
    for (const Step& st : steps) {
        if (st.kind != EventKind::kSized) continue;
        EncSizedKind kind = notes[st.extra].kind;
        if (kind != EncSizedKind::kBranch && kind != EncSizedKind::kJump) continue;
        size_t n = size_t(section_of[st.section]->number);
        if (n >= sizes.size()) sizes.resize(n + 1);
        sizes[n].push_back(st.size);
    }
    return sizes;
}

// Sizes the recorded instruction of `st` at `here` for the target value with
// the floor, on `host` made ready for it; the size chosen.
int size_on(ForecastHost& host, const Step& st, int32_t here, int32_t target_value, int floor) {
    const EncSized& note = notes[st.extra];
    EncValue target = note.target;
    target.value = target_value;
    host.at = here;
    host.section = section_number_of[st.section];
    host.abs = section_abs_of[st.section];
    host.floor = floor;
    host.read_jumps = host.added_jump = host.other_effect = false;
    return resize_for(host, note, target);
}

// Sizings shared by instructions alike. Two recorded instructions that
// differ only in their locations, target values and symbols choose the same
// for distances of the same zone, the same floor and the same pic state: the
// sizing sees nothing else of them. A sizing that did nothing but choose a
// size (and perhaps add a jump) is kept under that likeness, and an
// instruction alike takes its size and adds its jump instead of being sized.
struct SharedSizing {
    const OpcodeEntry* row = nullptr;  // null: a free entry
    uint64_t shape = 0;     // the note's kind, mnemonic and form (note_shape)
    uint64_t sections = 0;  // the target's section and the instruction's
    uint32_t context = 0;   // abs section, pic, zone, floor and kSharedRead... bits
    uint8_t size = 0;
    // the kMemo... bits of the sizing (never kMemoAgain); kMemoRead alone for
    // a likeness whose sizing looks for a jump
    uint8_t state = 0;
};
std::vector<SharedSizing> shared_sizings;
size_t shared_count = 0;
// Per note: its shape, kNoShape when it cannot be told apart by one.
std::vector<uint64_t> note_shapes;
constexpr uint64_t kNoShape = ~uint64_t(0);

// (A bit branch is sized with the size of its fixed bytes; the other kinds'
// first-pass sizes are nothing to their sizing.)
uint64_t note_shape(const EncSized& n) {
    const EncValue& t = n.target;
    if (n.mnemonic < 0 || n.mnemonic >= (1 << 20) || t.xref_bits > 15) return kNoShape;
    uint64_t fixed_size = n.kind == EncSizedKind::kBitBranch ? n.size : 0;
    return uint64_t(n.mnemonic) | uint64_t(n.kind) << 20 | uint64_t(n.field) << 22 | uint64_t(n.postbyte) << 30 |
           fixed_size << 38 | uint64_t(t.flags) << 46 | uint64_t(t.xref_bits) << 54 |
           uint64_t(t.external) << 58 | uint64_t(t.symbol != nullptr) << 59;
}

SharedSizing& shared_slot(const SharedSizing& key) {
    size_t mask = shared_sizings.size() - 1;
    uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(key.row)) ^ key.shape * 0x9E3779B97F4A7C15ull ^
                  key.sections * 0xC2B2AE3D27D4EB4Full ^ key.context) * 0x9E3779B97F4A7C15ull;
    for (size_t i = size_t(h >> 32) & mask;; i = (i + 1) & mask) {
        SharedSizing& e = shared_sizings[i];
        if (!e.row || (e.row == key.row && e.shape == key.shape && e.sections == key.sections &&
                       e.context == key.context))
            return e;
    }
}

void keep_shared(const SharedSizing& sizing) {
    if ((shared_count + 1) * 2 > shared_sizings.size()) {
        std::vector<SharedSizing> old(shared_sizings.size() * 2);
        old.swap(shared_sizings);
        for (const SharedSizing& e : old)
            if (e.row) shared_slot(e) = e;
    }
    SharedSizing& e = shared_slot(sizing);
    if (!e.row) ++shared_count;
    e = sizing;
}

// A shared sizing that looked for a jump to its target is kept twice: under
// its likeness, to tell that the sizing looks for one, and with whether it
// found one in reach, which it depends on besides.
constexpr uint32_t kSharedReadKnown = 1u << 24;
constexpr uint32_t kSharedReadFound = 1u << 25;

// Sizes the recorded instruction of `st` again at `here` for the target
// value, its distance `d` and the floor, or takes the sizing of an
// instruction alike; false when the sizing failed. A size it changes is
// noted in `changed` after the first of these passes (whose sizes before are
// those of the first pass, kept apart).
[[gnu::noinline]] bool size_again(ForecastHost& host, Step& st, int32_t here, int32_t target_value, int64_t d,
                                  int floor, std::vector<std::pair<Step*, uint8_t>>& changed) {
    int zone = distance_zone_span(st.bit_field, d, st.zone_first, st.zone_span);
    const int section = section_number_of[st.section];
    auto jump_in_reach = [&] {
        const int32_t* j = enc_sizing::jump_at(section, st.target_section, target_value);
        return j && enc_sizing::fits8(distance(*j, here, 2));
    };
    SharedSizing key;
    const SharedSizing* shared = nullptr;
    bool reads = false;  // the likeness is known to look for a jump
    if (uint64_t shape = note_shapes[st.extra]; shape != kNoShape && floor < 256) {
        key.row = notes[st.extra].row;
        key.shape = shape;
        key.sections = uint64_t(uint32_t(st.target_section)) << 32 | uint32_t(section);
        key.context = uint32_t(section_abs_of[st.section]) | uint32_t(enc_state.pic) << 1 | uint32_t(zone) << 2 |
                      uint32_t(floor) << 8;
        shared = &shared_slot(key);
        if (shared->row && (shared->state & kMemoRead)) {
            reads = true;
            key.context |= kSharedReadKnown | (jump_in_reach() ? kSharedReadFound : 0);
            shared = &shared_slot(key);
        }
        if (!shared->row) shared = nullptr;
    }
    int size = 0;
    uint8_t state = 0;
    if (shared && !check_taken_sizings) {
        size = shared->size;
        state = shared->state;
        if (state & kMemoJump) enc_sizing::add_jump(section, st.target_section, target_value, here);
    } else {
        size = size_on(host, st, here, target_value, floor);
        if (host.failed) return false;
        state = uint8_t(kMemoKnown | (host.added_jump ? kMemoJump : 0) | (host.read_jumps ? kMemoRead : 0) |
                        (host.other_effect ? kMemoAgain : 0));
        if ((shared && (shared->size != size || shared->state != state)) || (reads && !(state & kMemoRead))) {
            std::fprintf(stderr, "vam12: internal error: a shared branch size differs\n");
            host.failed = true;
            return false;
        }
        if (key.row && !shared && !(state & kMemoAgain)) {
            if ((state & kMemoRead) && !reads) {
                key.state = kMemoRead;
                keep_shared(key);
                key.context |= kSharedReadKnown | (jump_in_reach() ? kSharedReadFound : 0);
            }
            key.size = uint8_t(size);
            key.state = state;
            keep_shared(key);
        }
    }
    if (size != st.size && host.pass_number > 1) changed.emplace_back(&st, st.size);
    st.size = uint8_t(size);
    st.growth = int8_t(size - int(st.first_size));
    st.state = state;
    return true;
}

bool taken_sizing_differs(ForecastHost& host, const Step& st, int32_t here, int32_t target_value, int floor) {
    ForecastHost probe = host;
    // A jump the probe adds is the one the taken sizing adds after it.
    int size = size_on(probe, st, here, target_value, floor);
    bool differs = size != st.size || probe.other_effect || probe.added_jump != ((st.state & kMemoJump) != 0);
    if (differs) std::fprintf(stderr, "vam12: internal error: a remembered branch size differs\n");
    return differs;
}

}  // namespace

namespace {

// One pass after the first on the record: goes through every event in
// statement order, as the source's pass would: labels take the location of
// the pass, and each sized instruction is sized for the distance to its
// target and its floor, unless the last sizing of it is known to choose the
// same (see Step), whose size and jump are then taken. `Checking`: a taken
// sizing is also made again (forecast_set_checking). Returns false when a
// sizing failed.
template <bool Checking>
bool run_pass_on_record(ForecastHost& host, std::vector<Step>& steps, std::vector<int64_t>& delta,
                        std::vector<std::pair<Step*, uint8_t>>& changed) {
    // The floor is the size of the pass before (the last sizing's) from the
    // grow-only passes on.
    const unsigned floor_mask = host.pass_number >= kGrowOnlyPass ? 0xFF : 0;
    int32_t* values = slot_values.data();
    int64_t* shifts = delta.data();
    const int* section_numbers = section_number_of.data();
    for (Step& st : steps) {
        int64_t& shift = shifts[st.section];
        int32_t here = int32_t(int64_t(st.location) + shift);
        if (st.kind == EventKind::kSized) [[likely]] {
            int32_t target_value = int32_t(uint32_t(values[st.slot]) + (uint32_t(here) & uint32_t(st.here_mask)) +
                                           uint32_t(st.addend));
            int64_t d = distance(target_value, here);
            bool same = (st.state & (kMemoKnown | kMemoAgain)) == kMemoKnown &&
                        uint64_t(d - st.zone_first) <= st.zone_span;
            if (same && (st.state & kMemoRead)) [[unlikely]] {
                const int32_t* j = enc_sizing::jump_at(section_numbers[st.section], st.target_section, target_value);
                same = (j && enc_sizing::fits8(distance(*j, here, 2))) == (st.size == 2);
            }
            int floor = int(st.size & floor_mask);
            if constexpr (Checking)
                if (same && taken_sizing_differs(host, st, here, target_value, floor)) return false;
            if (!same) {
                if (!size_again(host, st, here, target_value, d, floor, changed)) return false;
            } else if (st.state & kMemoJump) {
                enc_sizing::add_jump(section_numbers[st.section], st.target_section, target_value, here);
            }
            shift += st.growth;
        } else if (st.kind == EventKind::kLabel) {
            int32_t& value = values[st.slot];
            if (here != value) host.another = true;
            value = here;
        } else if (st.kind == EventKind::kAlign) {
            uint32_t n = uint32_t(st.addend);
            uint32_t pad = (n - uint32_t(here) % n) % n;
            shift += int64_t(pad) - int64_t(st.extra);
        } else {
            encoder_set_pic(st.pic);
        }
    }
    return true;
}

}  // namespace

// The passes after the first, on the record (run_pass_on_record), until one
// moves no label.
[[gnu::noinline]] int forecast_passes() {
    bool usable = recording && !unmodelled;
    recording = false;
    if (!usable || !record_still_holds()) return 0;

    prepare_targets();
    // The values of the symbols the record names, and after them that of no
    // symbol, 0, which constant targets and those of "*" add.
    const int32_t no_symbol_slot = int32_t(slot_symbols.size());
    slot_values.resize(slot_symbols.size() + 1);
    for (size_t i = 0; i < slot_symbols.size(); ++i) slot_values[i] = slot_symbols[i]->value;
    slot_values[size_t(no_symbol_slot)] = 0;
    const EncSizes first = encoder_sizes();
    ForecastHost host;
    // (A pic switch, read like the other events, counts as in section 0.)
    std::vector<int64_t> delta(std::max<size_t>(section_of.size(), 1));
    section_number_of.assign(section_of.size(), 0);
    section_abs_of.assign(section_of.size(), 0);
    for (size_t i = 0; i < section_of.size(); ++i)
        if (section_of[i]) {
            section_number_of[i] = section_of[i]->number;
            section_abs_of[i] = (section_of[i]->attributes & kSecAbs) != 0;
        }
    std::vector<Step> steps = steps_of_events(no_symbol_slot);
    // The steps say all the events said: their room serves the last pass.
    std::vector<Event>().swap(events);
    note_shapes.resize(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) note_shapes[i] = note_shape(notes[i]);
    shared_sizings.assign(64, SharedSizing{});
    shared_count = 0;
    // The instructions whose size the pass changed, with their size before.
    std::vector<std::pair<Step*, uint8_t>> changed;
    for (int pass = 1; pass <= kPassLimit; ++pass) {
        encoder_begin_pass();
        host.pass_number = pass;
        host.another = false;
        changed.clear();
        std::fill(delta.begin(), delta.end(), 0);
        bool ran = check_taken_sizings ? run_pass_on_record<true>(host, steps, delta, changed)
                                       : run_pass_on_record<false>(host, steps, delta, changed);
        if (!ran) break;
        if (!host.another) {
            // The encoder resumes with the sizes of the pass before this one:
            // those of the first pass, or this pass's with its changes undone.
            if (pass == 1) {
                encoder_set_sizes(first);
            } else {
                for (auto it = changed.rbegin(); it != changed.rend(); ++it) it->first->size = it->second;
                encoder_set_sizes(sizes_of_pass(first, steps));
            }
            for (size_t i = 0; i < slot_symbols.size(); ++i)
                if (slot_symbols[i]->position) slot_symbols[i]->value = slot_values[i];
            return pass;
        }
    }
    encoder_set_sizes(first);
    return 0;
}

const EncSized& forecast_note(uint32_t note) { return notes[note]; }

EncValue forecast_target(uint32_t note, int32_t here) {
    EncValue target = notes[note].target;
    const Target& t = targets[note];
    if (t.kind == TargetKind::kSymbol)
        target.value = int32_t(uint32_t(slot_symbols[size_t(t.slot)]->value) + uint32_t(t.addend));
    else if (t.kind == TargetKind::kHere)
        target.value = int32_t(uint32_t(here) + uint32_t(t.addend));
    return target;
}

void forecast_release() {
    recording = false;
    std::vector<Event>().swap(events);
    std::vector<EncSized>().swap(notes);
    std::vector<Target>().swap(targets);
    std::vector<int32_t>().swap(slot_values);
    std::vector<uint64_t>().swap(note_shapes);
}

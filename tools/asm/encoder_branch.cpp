// Branch sizing of the encoder: relative branches short and long, lbsr/bsr as
// jsr, bra as jmp or lbra, conditional branches through a nearby jump, and
// jmp/jsr shortened to bra/bsr. Jumps seen in the pass are kept per section.
//
// Sizes are chosen anew in every pass from the label values of the pass
// before, so a branch may grow in one pass and shrink in the next. Each sized
// instruction's size is remembered by its order within its section; from
// pass kGrowOnlyPass on, an instruction is never made shorter than it was in
// the previous pass, so the sizes can only grow and the pass loop ends.
#include <vector>

#include "tools/asm/encoder_internal.h"

namespace {

// The jumps (bra, lbra, jmp) seen so far in the pass, by section, target
// section and target value, with the location of the latest one. An
// open-addressed table that a new pass empties by changing its generation.
struct JumpSlot {
    uint32_t generation = 0;
    int section = 0;
    int target_section = 0;
    int32_t target = 0;
    int32_t location = 0;
};
std::vector<JumpSlot> g_jumps(1024);
uint32_t g_generation = 1;
size_t g_jump_count = 0;

size_t jump_hash(int section, int target_section, int32_t target) {
    uint64_t h = uint64_t(uint32_t(target)) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(uint32_t(section)) << 20) ^ uint64_t(uint32_t(target_section)) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
}

// The slot of the key: the one holding it, or the free one where it goes.
JumpSlot& jump_slot(int section, int target_section, int32_t target) {
    size_t mask = g_jumps.size() - 1;
    for (size_t i = jump_hash(section, target_section, target) & mask;; i = (i + 1) & mask) {
        JumpSlot& j = g_jumps[i];
        if (j.generation != g_generation ||
            (j.section == section && j.target_section == target_section && j.target == target))
            return j;
    }
}

void grow_jumps() {
    std::vector<JumpSlot> old;
    old.swap(g_jumps);
    g_jumps.assign(old.size() * 2, JumpSlot{});
    for (const JumpSlot& j : old)
        if (j.generation == g_generation) jump_slot(j.section, j.target_section, j.target) = j;
}

// Sizes of the sized instructions of each section (by section number), in
// statement order: those of the pass before and those of the current pass.
EncSizes g_previous_sizes;
EncSizes g_sizes;

constexpr uint8_t kOpBra = 0x20;
constexpr uint8_t kOpBsr = 0x07;
constexpr uint8_t kOpBrn = 0x21;
constexpr uint8_t kOpJmpExt = 0x06;
constexpr uint8_t kOpJsrIdx = 0x15;
constexpr uint8_t kPage2 = 0x18;

bool fits8(int64_t v) { return v >= -128 && v <= 127; }

// The location of the latest jump of the pass to `target` from the current
// section, or null.
const int32_t* find_jump(EncoderHost& host, const EncValue& target) {
    JumpSlot& j = jump_slot(host.current_section(), target.section, target.value);
    return j.generation == g_generation ? &j.location : nullptr;
}

// A 16-bit offset from the end of the field, relocated pc-relative unless the
// target lies in the current section or the section is abs.
void emit_branch16(EncoderHost& host, const EncValue& target) {
    EncValue off = target;
    off.value = wrap32(distance(target.value, host.location(), 2));
    if (in_current_section(host, target) || host.section_is_abs())
        off = EncValue{off.value};
    else
        off.flags |= kValPcRelative;
    host.emit_short_value(off, false);
}

// lbsr (or bsr) as jsr with a pc-relative indexed operand.
void emit_jsr_form(EncoderHost& host, const EncValue& target, int floor) {
    int32_t start = host.location();
    host.emit_byte(kOpJsrIdx);
    if (same_section(host, target)) {
        int64_t d = distance(target.value, start, 2);
        EncValue off;
        if (d >= -16 && d <= 15 && floor <= 2) {
            host.emit_byte(static_cast<uint8_t>(0xC0 | (d & 0x1F)));
        } else if (d - 1 >= -256 && d - 1 <= 255 && floor <= 3) {
            host.emit_byte(d - 1 < 0 ? 0xF9 : 0xF8);
            off.value = wrap32(d - 1);
            host.emit_short_value(off, true);
        } else {
            host.emit_byte(0xFA);
            off.value = wrap32(d - 2);
            host.emit_short_value(off, false);
        }
        return;
    }
    if (target.symbol) host.emit_relocation(kRelocExtended, kRelocSubBankCheck, &target);
    host.emit_byte(0xFA);
    EncValue off = target;
    off.value = wrap32(distance(target.value, start, 4));
    off.flags |= kValPcRelative;
    host.emit_short_value(off, false);
}

}  // namespace

void clear_jumps() {
    if (++g_generation == 0) {
        // The generation wrapped: forget every slot for good.
        g_jumps.assign(g_jumps.size(), JumpSlot{});
        g_generation = 1;
    }
    g_jump_count = 0;
}

void begin_sizes_pass() {
    g_previous_sizes.swap(g_sizes);
    for (std::vector<uint8_t>& v : g_sizes) v.clear();
}

int size_floor(EncoderHost& host) {
    if (!host.optimising() || host.pass() < kGrowOnlyPass) return 0;
    size_t section = size_t(host.current_section());
    if (section >= g_previous_sizes.size()) return 0;
    const std::vector<uint8_t>& previous = g_previous_sizes[section];
    size_t index = section < g_sizes.size() ? g_sizes[section].size() : 0;
    return index < previous.size() ? previous[index] : 0;
}

void note_size(EncoderHost& host, int32_t start) {
    int64_t size = distance(host.location(), start);
    size_t section = size_t(host.current_section());
    if (section >= g_sizes.size()) g_sizes.resize(section + 1);
    g_sizes[section].push_back(static_cast<uint8_t>(size < 0 || size > 255 ? 0 : size));
}

void record_jump(EncoderHost& host, const EncValue& target, int32_t location) {
    JumpSlot& j = jump_slot(host.current_section(), target.section, target.value);
    if (j.generation != g_generation) {
        j = JumpSlot{g_generation, host.current_section(), target.section, target.value, location};
        if (++g_jump_count * 2 > g_jumps.size()) grow_jumps();
        return;
    }
    j.location = location;
}

EncSizes encoder_sizes() { return g_sizes; }
void encoder_set_sizes(EncSizes sizes) { g_sizes = std::move(sizes); }

void emit_branch8(EncoderHost& host, const EncValue& target, bool deferrable) {
    int32_t field = host.location();
    int64_t off = distance(target.value, field, 1);
    if (!target.absolute() && !in_current_section(host, target)) {
        host.error(encmsg::kBadRelocatable);
    } else if (!fits8(off)) {
        if (deferrable && host.optimising() && host.pass() > 0)
            host.set_deferred_branch_error();
        else
            host.error(encmsg::kValueTooLarge);
    }
    host.emit_byte(static_cast<uint8_t>(off & 0xFF));
}

void encode_branch(EncoderHost& host, int mnemonic, const OpcodeEntry& row, const EncValue& target,
                   int floor) {
    static const int kLbsr = isa_find_mnemonic("lbsr");
    static const int kLbra = isa_find_mnemonic("lbra");
    static const int kBsr = isa_find_mnemonic("bsr");
    static const int kBra = isa_find_mnemonic("bra");

    int32_t start = host.location();
    bool reach_known = target.absolute() || in_current_section(host, target);
    bool reaches = reach_known && fits8(distance(target.value, start, 2));
    // The two-byte forms only while the instruction was no longer before.
    bool near = reaches && floor <= 2;

    if (mnemonic == kLbsr) {
        if (host.optimising() && near && same_section(host, target)) {
            host.emit_byte(kOpBsr);
            emit_branch8(host, target, false);
        } else {
            emit_jsr_form(host, target, floor);
        }
        return;
    }
    if (!host.optimising()) {
        if (row.prefix) host.emit_byte(row.prefix);
        host.emit_byte(row.opcode);
        if (row.prefix == kPage2)
            emit_branch16(host, target);
        else
            emit_branch8(host, target, false);
        return;
    }

    bool is_long = row.prefix == kPage2;
    if (is_long) {
        if (row.opcode != kOpBrn && same_section(host, target) && near) {
            if (mnemonic == kLbra) record_jump(host, target, start);
            host.emit_byte(row.opcode);
            emit_branch8(host, target, false);
            return;
        }
        if (mnemonic == kLbra && reaches) record_jump(host, target, start);
        host.emit_byte(kPage2);
        host.emit_byte(row.opcode);
        emit_branch16(host, target);
        return;
    }

    if (near || row.opcode == kOpBrn) {
        if (mnemonic == kBra) record_jump(host, target, start);
        host.emit_byte(row.opcode);
        emit_branch8(host, target, false);
        return;
    }
    if (mnemonic == kBsr) {
        emit_jsr_form(host, target, floor);
        return;
    }
    if (mnemonic == kBra) {
        record_jump(host, target, start);
        if (enc_state.pic) {
            host.emit_byte(kPage2);
            host.emit_byte(kOpBra);
            emit_branch16(host, target);
        } else {
            host.emit_byte(kOpJmpExt);
            host.emit_short_value(target, false);
        }
        return;
    }
    // A conditional branch that does not reach.
    if (reach_known && floor <= 2) {
        if (const int32_t* j = find_jump(host, target); j && fits8(distance(*j, start, 2))) {
            EncValue via;
            via.value = *j;
            via.section = host.current_section();
            via.flags = host.section_is_abs() ? 0 : kValRelocatable;
            via.symbol = nullptr;
            host.emit_byte(row.opcode);
            emit_branch8(host, via, false);
            return;
        }
    }
    host.emit_byte(kPage2);
    host.emit_byte(row.opcode);
    emit_branch16(host, target);
}

bool shorten_jump(EncoderHost& host, int mnemonic, const EncValue& target, int floor) {
    static const int kJmp = isa_find_mnemonic("jmp");
    if (!host.optimising() || !same_section(host, target)) return false;
    int32_t start = host.location();
    bool is_jmp = mnemonic == kJmp;
    if (is_jmp) record_jump(host, target, start);
    if (!fits8(distance(target.value, start, 2)) || floor > 2) return false;
    host.emit_byte(is_jmp ? kOpBra : kOpBsr);
    emit_branch8(host, target, false);
    return true;
}

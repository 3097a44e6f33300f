// Branch sizing of the encoder: relative branches short and long, lbsr/bsr as
// jsr, bra as jmp or lbra, conditional branches through a nearby jump, jmp/jsr
// shortened to bra/bsr, and loop primitives with their reach. Jumps seen in
// the pass are kept per section.
//
// Sizes are chosen anew in every pass from the label values of the pass
// before, so a branch may grow in one pass and shrink in the next. Each sized
// instruction's size is remembered by its order within its section; from
// pass kGrowOnlyPass on, an instruction is never made shorter than it was in
// the previous pass, so the sizes can only grow and the pass loop ends.
//
// The functions are templates of the host: the encoder runs them through its
// EncoderHost, and a host that sizes whole passes in memory (a final class)
// runs them on its own type, without a virtual call per byte or question.
// Such a host may also keep the sizes itself (SizingHost below) and be told
// when the pass's jumps are looked at or added to, so that it can tell which
// sizings depend on nothing but the distance and the floor.
#pragma once

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tools/asm/encoder.h"
#include "tools/asm/encoder_internal.h"

namespace enc_sizing {

// A host that gives each sized instruction its floor itself and counts the
// sizes itself (it sizes instructions one by one, not in statement order),
// and that is told when a sizing reads or adds to the pass's jumps.
template <class Host>
concept SizingHost = requires(Host& h) {
    { h.sized_floor() } -> std::convertible_to<int>;
    h.jumps_read();
    h.jump_added();
};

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
extern std::vector<JumpSlot> jumps;
extern uint32_t generation;
extern size_t jump_count;
void grow_jumps();

inline size_t jump_hash(int section, int target_section, int32_t target) {
    uint64_t h = uint64_t(uint32_t(target)) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(uint32_t(section)) << 20) ^ uint64_t(uint32_t(target_section)) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
}

// The slot of the key: the one holding it, or the free one where it goes.
inline JumpSlot& jump_slot(int section, int target_section, int32_t target) {
    size_t mask = jumps.size() - 1;
    for (size_t i = jump_hash(section, target_section, target) & mask;; i = (i + 1) & mask) {
        JumpSlot& j = jumps[i];
        if (j.generation != generation ||
            (j.section == section && j.target_section == target_section && j.target == target))
            return j;
    }
}

// Sizes of the sized instructions of each section (by section number), in
// statement order: those of the pass before and those of the current pass.
extern EncSizes previous_sizes;
extern EncSizes sizes;
void add_sizes_section(size_t section);
inline std::vector<uint8_t>& sizes_of(size_t section) {
    if (section >= sizes.size()) [[unlikely]]
        add_sizes_section(section);
    return sizes[section];
}

// Mnemonic numbers the sizing tells apart.
struct Mnemonics {
    int lbsr, lbra, bsr, bra, jmp, jsr;
};
const Mnemonics& mnemonics();

constexpr uint8_t kOpBra = 0x20;
constexpr uint8_t kOpBsr = 0x07;
constexpr uint8_t kOpBrn = 0x21;
constexpr uint8_t kOpJmpExt = 0x06;
constexpr uint8_t kOpJsrIdx = 0x15;
constexpr uint8_t kPage2 = 0x18;

inline bool fits8(int64_t v) { return v >= -128 && v <= 127; }

// The location of the latest jump of the pass from `section` to `target` in
// `target_section`, or null.
inline const int32_t* jump_at(int section, int target_section, int32_t target) {
    JumpSlot& j = jump_slot(section, target_section, target);
    return j.generation == generation ? &j.location : nullptr;
}

// The same from the current section to `target`.
template <class Host>
const int32_t* find_jump(Host& host, const EncValue& target) {
    if constexpr (SizingHost<Host>) host.jumps_read();
    return jump_at(host.current_section(), target.section, target.value);
}

// Records a jump at `location` from `section` to `target` in `target_section`.
inline void add_jump(int section, int target_section, int32_t target, int32_t location) {
    JumpSlot& j = jump_slot(section, target_section, target);
    if (j.generation != generation) {
        j = JumpSlot{generation, section, target_section, target, location};
        if (++jump_count * 2 > jumps.size()) grow_jumps();
        return;
    }
    j.location = location;
}

// A 16-bit offset from the end of the field, relocated pc-relative unless the
// target lies in the current section or the section is abs.
template <class Host>
void emit_branch16(Host& host, const EncValue& target) {
    EncValue off = target;
    off.value = wrap32(distance(target.value, host.location(), 2));
    if (in_current_section(host, target) || host.section_is_abs())
        off = EncValue{off.value};
    else
        off.flags |= kValPcRelative;
    host.emit_short_value(off, false);
}

// lbsr (or bsr) as jsr with a pc-relative indexed operand.
template <class Host>
void emit_jsr_form(Host& host, const EncValue& target, int floor) {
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

}  // namespace enc_sizing

// The least size of the next sized instruction of the current section (0: any).
template <class Host>
int size_floor(Host& host) {
    if constexpr (enc_sizing::SizingHost<Host>) return host.sized_floor();
    if (host.pass() < kGrowOnlyPass || !host.optimising()) return 0;
    size_t section = size_t(host.current_section());
    if (section >= enc_sizing::previous_sizes.size()) return 0;
    const std::vector<uint8_t>& previous = enc_sizing::previous_sizes[section];
    size_t index = section < enc_sizing::sizes.size() ? enc_sizing::sizes[section].size() : 0;
    return index < previous.size() ? previous[index] : 0;
}

// Remembers the size of the sized instruction that started at `start`.
template <class Host>
void note_size(Host& host, int32_t start) {
    if constexpr (enc_sizing::SizingHost<Host>) return;
    int64_t size = distance(host.location(), start);
    enc_sizing::sizes_of(size_t(host.current_section()))
        .push_back(static_cast<uint8_t>(size < 0 || size > 255 ? 0 : size));
}

// Records a jump (bra, lbra, jmp) at `location` to `target`.
template <class Host>
void record_jump(Host& host, const EncValue& target, int32_t location) {
    using namespace enc_sizing;
    if constexpr (SizingHost<Host>) host.jump_added();
    add_jump(host.current_section(), target.section, target.value, location);
}

// Emits an 8-bit branch offset byte at the current location.
template <class Host>
void emit_branch8(Host& host, const EncValue& target, bool deferrable) {
    int32_t field = host.location();
    int64_t off = distance(target.value, field, 1);
    if (!target.absolute() && !in_current_section(host, target)) {
        host.target_error(encmsg::kBadRelocatable);
    } else if (!enc_sizing::fits8(off)) {
        if (deferrable && host.optimising() && host.pass() > 0)
            host.set_deferred_branch_error();
        else
            host.target_error(encmsg::kValueTooLarge);
    }
    host.emit_byte(static_cast<uint8_t>(off & 0xFF));
}

// Relative-branch rows. `floor` is the least size the instruction may take
// (size_floor).
template <class Host>
void encode_branch(Host& host, int mnemonic, const OpcodeEntry& row, const EncValue& target, int floor) {
    using namespace enc_sizing;
    const Mnemonics& m = mnemonics();

    int32_t start = host.location();
    bool reach_known = target.absolute() || in_current_section(host, target);
    bool reaches = reach_known && fits8(distance(target.value, start, 2));
    // The two-byte forms only while the instruction was no longer before.
    bool near = reaches && floor <= 2;

    if (mnemonic == m.lbsr) {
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
            if (mnemonic == m.lbra) record_jump(host, target, start);
            host.emit_byte(row.opcode);
            emit_branch8(host, target, false);
            return;
        }
        if (mnemonic == m.lbra && reaches) record_jump(host, target, start);
        host.emit_byte(kPage2);
        host.emit_byte(row.opcode);
        emit_branch16(host, target);
        return;
    }

    if (near || row.opcode == kOpBrn) {
        if (mnemonic == m.bra) record_jump(host, target, start);
        host.emit_byte(row.opcode);
        emit_branch8(host, target, false);
        return;
    }
    if (mnemonic == m.bsr) {
        emit_jsr_form(host, target, floor);
        return;
    }
    if (mnemonic == m.bra) {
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

// jmp/jsr with an extended operand: true when it was turned into bra/bsr.
template <class Host>
bool shorten_jump(Host& host, int mnemonic, const EncValue& target, int floor) {
    using namespace enc_sizing;
    if (!host.optimising() || !same_section(host, target)) return false;
    int32_t start = host.location();
    bool is_jmp = mnemonic == mnemonics().jmp;
    if (is_jmp) record_jump(host, target, start);
    if (!fits8(distance(target.value, start, 2)) || floor > 2) return false;
    host.emit_byte(is_jmp ? kOpBra : kOpBsr);
    emit_branch8(host, target, false);
    return true;
}

// The first distance of each zone after the first: 9-bit, byte and 5-bit
// reaches (d - 3, d - 2 and d - 2 from -256, -128 and -16) and their ends.
inline constexpr int64_t kDistanceZoneStarts[] = {-253, -126, -14, 18, 130, 259};

// The sizing of an instruction tells its forms apart only by where the
// distance from its start to its target (`d`) lies against a few bounds: a
// byte offset's reach from the end of a two-byte branch, the 5-bit and 9-bit
// reaches of the jsr form, the loop primitives' reach, and a bit branch's
// reach from its offset byte. Distances of the same zone make the same
// choices (for the same floor, pic state and jumps of the pass).
// `bit_field`: a bit branch's offset byte's distance from its start, 0 for
// the other kinds.
inline int distance_zone(int bit_field, int64_t d) {
    if (bit_field != 0) return int(d >= int64_t(bit_field) - 127) + int(d >= int64_t(bit_field) + 129);
    int zone = 0;
    for (int64_t start : kDistanceZoneStarts) zone += int(d >= start);
    return zone;
}

// The zone of `d` as distance_zone gives it, and the distances of that zone:
// `first` to `first + span` (the outer zones end beyond any distance of two
// 32-bit addresses).
inline int distance_zone_span(int bit_field, int64_t d, int64_t& first, uint64_t& span) {
    constexpr int64_t kBeyond = int64_t(1) << 40;
    int64_t bit_starts[] = {int64_t(bit_field) - 127, int64_t(bit_field) + 129};
    const int64_t* starts = bit_field != 0 ? bit_starts : kDistanceZoneStarts;
    int count = bit_field != 0 ? 2 : int(std::size(kDistanceZoneStarts));
    int zone = distance_zone(bit_field, d);
    first = zone == 0 ? -kBeyond : starts[zone - 1];
    int64_t last = zone == count ? kBeyond : starts[zone] - 1;
    span = uint64_t(last - first);
    return zone;
}

// A relative-branch row, sized.
template <class Host>
void encode_sized_branch(Host& host, int mnemonic, const OpcodeEntry& row, const EncValue& target) {
    int32_t at = host.location();
    encode_branch(host, mnemonic, row, target, size_floor(host));
    note_size(host, at);
}

// jmp or jsr with an extended operand: bra/bsr when near, else the extended
// form (a jsr to a symbol with its bank check).
template <class Host>
void encode_sized_jump(Host& host, int mnemonic, const OpcodeEntry& row, const EncValue& target) {
    int32_t start = host.location();
    if (!shorten_jump(host, mnemonic, target, size_floor(host))) {
        if (row.prefix) host.emit_byte(row.prefix);
        host.emit_byte(row.opcode);
        if (mnemonic == enc_sizing::mnemonics().jsr && !target.absolute() && target.symbol != nullptr)
            host.emit_relocation(kRelocExtended, kRelocSubBankCheck, &target);
        host.emit_short_value(target, false);
    }
    note_size(host, start);
}

// The range check of a loop primitive at `start`: a target in another
// section is refused; one out of reach asks for another pass while branches
// may still move (passes 1 to 5, or a pass already asked for), else it is an error.
template <class Host>
int64_t check_loop_reach(Host& host, const EncValue& target, int32_t start) {
    int64_t off = distance(target.value, start, 3);
    if (!target.absolute() && !in_current_section(host, target)) {
        host.target_error(encmsg::kBadRelocatable);
    } else if (off < -256 || off > 255) {
        if (host.optimising() && (host.another_pass_requested() || (host.pass() >= 1 && host.pass() <= 5)))
            host.request_another_pass();
        else
            host.target_error(encmsg::kValueTooLarge);
    }
    return off;
}

// The three bytes of a loop primitive: opcode, postbyte with the offset's
// sign, and the offset's low 8 bits.
template <class Host>
void emit_loop(Host& host, const OpcodeEntry& row, uint8_t postbyte, int64_t off) {
    host.emit_byte(row.opcode);
    host.emit_byte(static_cast<uint8_t>(postbyte | (off < 0 ? 0x10 : 0)));
    host.emit_byte(static_cast<uint8_t>(off & 0xFF));
}

// encoder_emit_sized and encoder_resize (encoder.h) for any host.
template <class Host>
void emit_sized_for(Host& host, const EncSized& sized, const EncValue& target) {
    switch (sized.kind) {
    case EncSizedKind::kBranch: encode_sized_branch(host, sized.mnemonic, *sized.row, target); break;
    case EncSizedKind::kJump: encode_sized_jump(host, sized.mnemonic, *sized.row, target); break;
    case EncSizedKind::kLoop:
        emit_loop(host, *sized.row, sized.postbyte, check_loop_reach(host, target, host.location()));
        break;
    case EncSizedKind::kBitBranch: emit_branch8(host, target, true); break;
    }
}

template <class Host>
int resize_for(Host& host, const EncSized& sized, const EncValue& target) {
    int32_t start = host.location();
    bool bit_branch = sized.kind == EncSizedKind::kBitBranch;
    if (bit_branch)
        for (int i = 0; i < sized.field; ++i) host.emit_byte(0);
    emit_sized_for(host, sized, target);
    if (bit_branch)
        for (int i = sized.field + 1; i < sized.size; ++i) host.emit_byte(0);
    return int(distance(host.location(), start));
}

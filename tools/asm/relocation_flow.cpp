// Encoder and decoder of relocation flows.
#include "tools/asm/relocation_flow.h"

#include <algorithm>

namespace {

// The mask makes a kind with higher bits set use the entry of its low bits instead of indexing
// further into the table.
const RelocationKindInfo& kind_info(uint8_t kind) { return relocation_kinds()[kind & kFlowKindMask]; }

// Reads one flow through a bounds-checked cursor.
struct FlowCursor {
    std::span<const uint8_t> bytes;
    size_t at = 0;

    // Reads `n` bytes, highest first: 01 2C gives 300. `at` never passes the end, so the
    // subtraction cannot wrap. On failure neither `at` nor `value` changes; with `n` 0 it succeeds
    // and sets `value` to 0, which serves kinds without addend bytes.
    bool take(size_t n, uint32_t& value) {
        if (bytes.size() - at < n) return false;
        value = 0;
        for (size_t i = 0; i < n; ++i) value = (value << 8) | bytes[at++];
        return true;
    }
};

// The counterpart of FlowCursor::take: highest byte first, and nothing at all when `n` is 0.
void put_bytes(std::vector<uint8_t>& out, uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

// Width of the field in the section data that the relocation changes, not of its code in the flow.
// For the extended kind the width depends on the extended code.
uint32_t relocation_field_bytes(const FlowRelocation& r) {
    if (r.kind == kRelocationExtendedKind) return extended_data_bytes(r.extended_code);
    return kind_info(r.kind).data_bytes;
}

// Walks the codes while tracking a position in the section data. Skips advance it and relocations
// do not, so several relocations can apply at one place. On failure `flow` keeps the codes decoded
// before the bad one.
bool decode_relocation_flow(std::span<const uint8_t> bytes, const FlowLimits& limits,
                            RelocationFlow& flow, std::string& error) {
    flow.codes.clear();
    FlowCursor in{bytes};
    uint32_t position = 0;
    while (in.at < bytes.size()) {
        size_t start = in.at;
        uint8_t first = bytes[in.at++];
        FlowCode code;
        uint32_t value = 0;
        if (first < kFlowRelocationBit) {
            code.is_skip = true;
            code.long_skip = first & kFlowLongSkipBit;
            if (code.long_skip) {
                if (!in.take(1, value)) {
                    error = "skip code cut off at flow byte " + std::to_string(start);
                    return false;
                }
                // The low six bits of the first byte are the high part: 1 there and a second byte
                // of 0x2C give 256 + 44 = 300.
                code.distance = uint16_t((first & 0x3F) * 256 + value);
            } else {
                code.distance = first & 0x3F;
            }
            // `position` is held within the data by this very check, so the subtraction cannot
            // wrap. With 10 bytes of data and position 8, a skip of 2 is accepted and one of 3
            // refused.
            if (limits.data_size - position < code.distance) {
                error = "skip past the data at flow byte " + std::to_string(start);
                return false;
            }
            position += code.distance;
            flow.codes.push_back(code);
            continue;
        }
        FlowRelocation& r = code.relocation;
        r.position = position;
        r.kind = first & kFlowKindMask;
        r.pc_relative = first & kFlowPcRelativeBit;
        r.wide_index = first & kFlowWideIndexBit;
        if (!in.take(r.wide_index ? 2 : 1, value)) {
            error = "relocation index cut off at flow byte " + std::to_string(start);
            return false;
        }
        r.index = uint16_t(value);
        if (r.index > limits.max_index) {
            error = "relocation index " + std::to_string(r.index) + " outside the tables";
            return false;
        }
        if (r.kind == kRelocationExtendedKind) {
            if (!in.take(1, value)) {
                error = "extended code cut off at flow byte " + std::to_string(start);
                return false;
            }
            r.extended_code = uint8_t(value);
            // Extended code 0 has no offset bytes after it; the encoder leaves them out in the
            // same way.
            if (r.extended_code != 0 && !in.take(4, r.extended_offset)) {
                error = "extended offset cut off at flow byte " + std::to_string(start);
                return false;
            }
        } else if (!in.take(kind_info(r.kind).addend_bytes, r.addend_high)) {
            error = "addend cut off at flow byte " + std::to_string(start);
            return false;
        }
        uint32_t width = relocation_field_bytes(r);
        // The whole field has to fit, not just its first byte: at position 8 of 10 bytes a width
        // of 2 passes and a width of 4 does not.
        if (position > limits.data_size || limits.data_size - position < width) {
            error = "relocated field outside the data at flow byte " + std::to_string(start);
            return false;
        }
        flow.codes.push_back(code);
    }
    return true;
}

// Writes each code in the form it is marked with, long or short, wide or narrow, rather than the
// shortest one, so a decoded flow keeps its encoding. Relocation positions are not consulted; the
// skips alone place them. Codes are appended to `bytes`, and those written before a failure stay
// there for the caller to discard.
bool encode_relocation_flow(const RelocationFlow& flow, std::vector<uint8_t>& bytes,
                            std::string& error) {
    for (const FlowCode& code : flow.codes) {
        if (code.is_skip) {
            if (code.long_skip) {
                if (code.distance > kFlowLongSkipMax) {
                    error = "skip of " + std::to_string(code.distance) + " bytes";
                    return false;
                }
                bytes.push_back(uint8_t(kFlowLongSkipBit | (code.distance >> 8)));
                bytes.push_back(uint8_t(code.distance));
            } else {
                if (code.distance > kFlowShortSkipMax) {
                    error = "short skip of " + std::to_string(code.distance) + " bytes";
                    return false;
                }
                bytes.push_back(uint8_t(code.distance));
            }
            continue;
        }
        const FlowRelocation& r = code.relocation;
        // A larger kind would spill into the flag bits of the first byte.
        if (r.kind > kFlowKindMask) {
            error = "relocation kind " + std::to_string(r.kind);
            return false;
        }
        if (!r.wide_index && r.index > 0xFF) {
            error = "relocation index " + std::to_string(r.index) + " needs two bytes";
            return false;
        }
        uint8_t first = kFlowRelocationBit | r.kind;
        if (r.pc_relative) first |= kFlowPcRelativeBit;
        if (r.wide_index) first |= kFlowWideIndexBit;
        bytes.push_back(first);
        put_bytes(bytes, r.index, r.wide_index ? 2 : 1);
        if (r.kind == kRelocationExtendedKind) {
            bytes.push_back(r.extended_code);
            if (r.extended_code != 0) put_bytes(bytes, r.extended_offset, 4);
            continue;
        }
        int n = kind_info(r.kind).addend_bytes;
        // The addend must fit the bytes its kind stores: 0x1FF with one byte leaves 1 after the
        // shift and is refused, and with no bytes only 0 passes. Four bytes hold any value, and
        // testing `n` first avoids a shift by 32, which is undefined for a 32-bit value.
        if (n < 4 && (r.addend_high >> (8 * n)) != 0) {
            error = "addend " + std::to_string(r.addend_high) + " too wide for kind " +
                    std::to_string(r.kind);
            return false;
        }
        put_bytes(bytes, r.addend_high, n);
    }
    return true;
}

// Splits a distance too long for one code: kFlowLongSkipMax + 5 becomes a code of the maximum and
// one of 5. A distance of 0 adds nothing.
void append_flow_skip(RelocationFlow& flow, uint32_t distance) {
    while (distance > 0) {
        FlowCode code;
        code.is_skip = true;
        uint32_t part = std::min<uint32_t>(distance, kFlowLongSkipMax);
        code.distance = uint16_t(part);
        code.long_skip = part > kFlowShortSkipMax;
        flow.codes.push_back(code);
        distance -= part;
    }
}

// Expects the relocations in ascending position, since skips only move forward. Positions 4, 4 and
// 10 give a skip of 4, two relocations, a skip of 6 and the third relocation. No skip is added for
// data after the last one.
RelocationFlow make_relocation_flow(std::span<const FlowRelocation> relocations) {
    RelocationFlow flow;
    uint32_t position = 0;
    for (const FlowRelocation& r : relocations) {
        if (r.position > position) append_flow_skip(flow, r.position - position);
        position = std::max(position, r.position);
        FlowCode code;
        code.relocation = r;
        code.relocation.position = position;
        // Only ever widens: a relocation already marked wide stays so even with a small index.
        if (r.index > 0xFF) code.relocation.wide_index = true;
        flow.codes.push_back(code);
    }
    return flow;
}

// Recomputes each position from the skips before it and ignores the one stored in the code, so it
// also suits flows whose skips were changed.
std::vector<FlowRelocation> flow_relocations(const RelocationFlow& flow) {
    std::vector<FlowRelocation> out;
    uint32_t position = 0;
    for (const FlowCode& code : flow.codes) {
        if (code.is_skip) {
            position += code.distance;
        } else {
            out.push_back(code.relocation);
            out.back().position = position;
        }
    }
    return out;
}

// One index covers both tables: 0 is no target, then come the sections, then the symbols. With 3
// sections, 3 is section 2 and 4 is symbol 0, both counted from 0. The symbol number is not
// compared with the symbol table here.
FlowTarget flow_target(const ObjectFile& file, uint16_t index) {
    FlowTarget t;
    if (index == 0) return t;
    if (index <= file.sections.size()) {
        t.kind = FlowTarget::section;
        t.number = index - 1u;
    } else {
        t.kind = FlowTarget::symbol;
        t.number = index - file.sections.size() - 1u;
    }
    return t;
}

// Encoder and decoder of relocation flows: the per-section byte streams that
// say where in the section's data relocations apply.
//
// A reader keeps a data position starting at 0. A byte below 0x80 is a skip
// code: bit 6 clear skips (byte & 0x3F) bytes, bit 6 set skips
// (byte & 0x3F) * 256 + next byte. A byte of 0x80 or more is a relocation
// code: kind in bits 0-3, pc-relative in bit 4, two-byte index in bit 5; then
// the index (one byte, or two high byte first), then the addend bytes of the
// kind (relocation_kinds()), or for kind 15 a sub-code byte and, when it is
// not 0, a 32-bit offset. A relocation code never moves the data position;
// a skip code follows it to pass the field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/object_format.h"

// Bounds a decoded flow must keep.
struct FlowLimits {
    uint32_t data_size = 0;   // the position never passes it; fields lie inside it
    uint32_t max_index = 0;   // section count + symbol count
};

// Decodes `bytes`; fills the positions of the relocations. On a code cut off
// by the end of the flow, a position past the data, a field that does not fit
// in the data or an index above the limit, returns false with `error` set.
bool decode_relocation_flow(std::span<const uint8_t> bytes, const FlowLimits& limits,
                            RelocationFlow& flow, std::string& error);

// Encodes the codes as written (positions are not used). Returns false when a
// code cannot be written: a kind above 15, a skip above 16383 (63 in the short
// form), an index above 255 without the two-byte form or above 65535, or an
// addend that does not fit in the bytes of its kind.
bool encode_relocation_flow(const RelocationFlow& flow, std::vector<uint8_t>& bytes,
                            std::string& error);

// Builds the flow a writer emits for relocations given with their positions
// (in non-decreasing order): before each one a skip from the previous position,
// 0-63 in one byte, longer distances in the two-byte form, above 16383 split;
// no skip for a distance of 0. An index above 255 gets the two-byte form.
RelocationFlow make_relocation_flow(std::span<const FlowRelocation> relocations);

// Appends the skip codes for `distance` bytes (nothing for 0).
void append_flow_skip(RelocationFlow& flow, uint32_t distance);

// The relocations of a flow, with their positions, in flow order.
std::vector<FlowRelocation> flow_relocations(const RelocationFlow& flow);

// Bytes of data the field of `relocation` covers (0 for checks and kinds
// without a defined field).
uint32_t relocation_field_bytes(const FlowRelocation& relocation);

// What the index of a relocation code names in a relocatable object.
struct FlowTarget {
    enum Kind { absolute, section, symbol } kind = absolute;
    size_t number = 0;  // section: index into sections; symbol: index into symbols
};
// Index 0 is absolute, 1..n the section n, above n the (index - n)-th symbol
// record. The reader has checked the index against the tables.
FlowTarget flow_target(const ObjectFile& file, uint16_t index);

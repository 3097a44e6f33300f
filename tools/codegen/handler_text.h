// Small text helpers shared by the template handlers: numbers as the
// templates want them and the parts of a bit-field type word.
#pragma once
#include <cstdint>
#include <string>

#include "tools/codegen/code_state.h"
#include "tools/codegen/trees.h"

// A number in a handler text: its low 16 bits in signed decimal.
inline std::string hnum(int64_t v) { return std::to_string(static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF))); }

inline int field_offset(TypeWord t) { return (t >> 4) & 0x3F; }
inline int field_width(TypeWord t) { return (t >> 10) & 0x3F; }
// The field's mask in its container; a width of 32 is the whole long.
inline uint32_t field_mask(TypeWord t) { return field_width(t) >= 32 ? 0xFFFFFFFFu : bitfield_mask(t); }
// Ones in the low `w` bits.
inline uint32_t low_ones(int w) { return w >= 32 ? 0xFFFFFFFFu : ((1u << w) - 1); }

inline bool is_global_operand(const CodeNode* v) { return (v->loc.attr & kSpGpage) != 0; }

// Drops a trailing ";" so that the expander ends the last line itself.
inline std::string without_last_semicolon(std::string s) {
    if (!s.empty() && s.back() == ';') s.pop_back();
    return s;
}

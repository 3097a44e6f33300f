// Sections of one source, the byte and value emitters and the relocation-flow encoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/asm/block_chain.h"
#include "tools/asm/expression.h"

// SectionAttribute bits (object file).
enum : uint8_t {
    kSecBss = 0x01,
    kSecHilo = 0x02,
    kSecEven = 0x04,
    kSecZpage = 0x08,
    kSecAbs = 0x10,
    kSecBit = 0x20,
    kSecLong = 0x40,
    kSecCode = 0x80,
};

// Section state bits.
enum : uint8_t {
    kSecStateDebug = 0x01,
    kSecStateUsed = 0x02,
    kSecStateClosed = 0x04,
    kSecStateNewFirst = 0x08,
    kSecStateNewSelected = 0x10,
};

// RelocationCode kinds the assembler writes.
enum : int {
    kRelocLow = 0,
    kRelocWord = 1,
    kRelocLong = 2,
    kRelocHigh = 4,
    kRelocPage = 6,
    kRelocPageWord = 7,
    kRelocPhysPage = 10,
    kRelocPhysWord = 11,
    kRelocExtendedKind = 15,
    kRelocPcRelative = 0x10,
};

struct AsmSection {
    uint8_t attributes = 0;
    std::string name;
    uint8_t state = 0;
    int number = 0;             // creation number, final index after the first pass
    uint32_t location = 0;      // bytes emitted or reserved in this pass
    uint32_t flow_position = 0; // location up to which the flow has accounted
    uint32_t origin = 0;
    BlockChain data;
    BlockChain flow;
    // Branch-target table of the encoder: (jump target value, jump location).
    std::vector<std::pair<int32_t, uint32_t>> branch_targets;

    bool used() const { return state & kSecStateUsed; }
    uint32_t here() const { return location + origin; }
};

// Every section in creation order.
const std::vector<AsmSection*>& all_sections();
AsmSection* current_section();
void set_current_section(AsmSection* s);
// The section of a number (final index after numbering), or null.
AsmSection* section_by_number(int number);

// find_section: see the section directives; `create` makes a new section.
AsmSection* find_section(std::string_view name, bool create);

// Deletes every section and creates the predefined ones.
void start_source_sections();
// Empties every section's contents for a new pass.
void start_pass_sections();
// Pads even sections to an even size (end of a pass after the first).
void pad_even_sections();
// Count of `new` requests in the pass, and the group factor.
int new_request_count();
void set_group_factor(int k);
int group_factor();

// Emitters. `position_code` says how a value depends on label positions
// (asm_position_code), for the record of the first pass; by default that of
// the expression parsed last.
constexpr int kLastParsed = -1;
void emit_byte(uint8_t byte);
// `count` bytes, as emit_byte does each.
void emit_bytes(const uint8_t* bytes, size_t count);
void emit_relocation(int code, const AsmExpression* e, int position_code = kLastParsed);
void emit_short_value(const AsmExpression& e, bool one_byte, int position_code = kLastParsed);
void emit_long_value(const AsmExpression& e, int position_code = kLastParsed);
// `count` bytes of `byte`, or as much reserved space in a bss section or an
// offset block.
void emit_fill(uint32_t count, uint8_t byte);
// Fills up to the next multiple of `boundary` with `byte`.
void emit_alignment(uint32_t boundary, uint8_t byte);
void append_info_text(std::string_view text);

// Offset blocks: an absolute pseudo-section.
bool in_offset_block();
void start_offset_block(uint32_t counter);
void end_offset_block();

// Location counter plus origin of the current section (or offset block).
uint32_t current_location();
bool current_section_is_abs();

// `save` stack.
void push_saved_section();
bool pop_saved_section();

// Directive handlers of the section family.
struct KeywordEntry;
void directive_section(const KeywordEntry& entry, std::string_view label);
void directive_switch(const KeywordEntry& entry, std::string_view label);
void directive_bsct(const KeywordEntry& entry, std::string_view label);

// The section table: default sections per kind, named sections, selection
// with "switch"/"section" lines and the kinds used for end-of-unit padding.
#pragma once
#include <cstdint>
#include <string_view>

#include "tools/codegen/trees.h"

enum : int {
    kKindData = 1, kKindConst = 2, kKindText = 4, kKindBss = 8, kKindBsct = 16, kKindUbsct = 24,
    kKindEeprom = 32, kKindGdata = 65, kKindGconst = 66, kKindGbss = 73, kKindFdata = 129,
    kKindFtext = 132, kKindFeeprom = 160, kKindFgdata = 193, kKindConstW = 258,
    kKindGconstW = 322, kKindDebug = 512,
};

void init_sections();
void select_section(int kind, int align);
void use_named_section(SpaceFlags flags, std::string_view name);
// Asks for a new instance of the next section opened (",new").
void request_new_section();
int current_section_kind();
// Forgets the current section so that the next selection writes a line.
void set_current_section_kind(int kind);
uint16_t used_section_kinds();

// Page windows of far data and the far pointer code shared by the handlers.
#pragma once
#include <cstdint>

#include "tools/codegen/trees.h"

// The page number and the address within its window of a far address,
// by the processor type and the space the address points into.
struct PagePlace {
    uint32_t page = 0;
    uint32_t offset = 0;
};
PagePlace place_in_page(uint32_t value, SpaceFlags space, int processor);

// The symbol of the global area (constants or data) whose page GPAGE holds
// while a near object of the global space is reached; the reference is
// recorded for the end of the unit.
const char* global_area_name(const CodeNode* v);

// Page windows of far data and the far pointer code shared by the handlers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/codegen/code_state.h"
#include "tools/codegen/trees.h"

// The page number and the address within its window of a far address,
// by the processor type and the space the address points into.
struct PagePlace {
    uint32_t page = 0;
    uint32_t offset = 0;
};
PagePlace place_in_page(uint32_t value, SpaceFlags space, int processor);

// A far object behind a page window is reached with the page of its start
// and its address within the window: a constant offset that leaves the
// window would reach a byte of another page. Such an offset is reported,
// naming the object and the offset; true when the window reaches it. A
// global object takes the page of the byte itself.
bool far_offset_in_window(std::string_view object, SpaceFlags space, int64_t offset);

// The symbol (with its offset) whose page a named paged operand takes from
// `reg`: a global object's byte may lie in another 64 KB page than its start
// (always so beyond its first 64 KB), so GPAGE gets the page of the byte's
// whole address; an object behind a window lies within that window.
std::string page_symbol(const CodeNode* v, RegisterMask reg);

// The symbol of the global area (constants or data) whose page GPAGE holds
// while a near object of the global space is reached; the reference is
// recorded for the end of the unit.
const char* global_area_name(const CodeNode* v);

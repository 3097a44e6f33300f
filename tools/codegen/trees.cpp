// Per-type tables, the shared empty node and name-text helpers.
#include "tools/codegen/trees.h"

#include <cstring>

namespace {
// Keeps constant master copies of three tables indexed by type code and copies them into the
// writable globals, once during static initialization through table_init and again whenever
// reset_type_tables runs. set_unwidened_arguments patches only the live copies, so a later reset
// undoes it.
constexpr uint8_t kWidth[16] = {0, 2, 2, 5, 4, 5, 8, 7, 8, 9, 10, 5, 5, 13, 14, 0};
constexpr uint8_t kArgSize[16] = {0, 2, 2, 2, 2, 2, 4, 4, 4, 4, 8, 2, 2, 2, 255, 0};
constexpr uint8_t kPromoted[16] = {0, 3, 3, 3, 5, 5, 6, 8, 8, 9, 10, 5, 5, 5, 14, 0};
}  // namespace

uint8_t width_class[16];
uint8_t argument_size[16];
uint8_t promoted_type[16];
FunctionInfo func;
bool in_function = false;

void reset_type_tables() {
    std::memcpy(width_class, kWidth, sizeof kWidth);
    std::memcpy(argument_size, kArgSize, sizeof kArgSize);
    std::memcpy(promoted_type, kPromoted, sizeof kPromoted);
}

namespace {
struct TableInit {
    TableInit() { reset_type_tables(); }
} table_init;
}  // namespace

void set_unwidened_arguments() {
    argument_size[1] = argument_size[2] = argument_size[13] = 1;
    promoted_type[1] = 1;
    promoted_type[2] = 2;
    promoted_type[13] = 2;
}

// Callers share one static node: its text and names are cleared on each call, but a write to
// another field stays for later callers.
CodeNode* empty_node() {
    static CodeNode node = [] {
        CodeNode n;
        n.desc.type = kTypeUChar;
        n.desc.name = "";
        n.loc = n.desc;
        return n;
    }();
    node.text.clear();
    node.desc.name = node.loc.name = "";
    return &node;
}

// Decides by the character after the first '<', past one apostrophe if present: "f<'^" gives 'r',
// or 'n' with single_floats.
char result_class(std::string_view name, bool single_floats) {
    size_t lt = name.find('<');
    if (lt == std::string_view::npos) return 0;
    size_t i = lt + 1;
    if (i < name.size() && name[i] == '\'') ++i;
    if (i >= name.size()) return 0;
    switch (name[i]) {
        case '&': return 'w';
        case '^': return single_floats ? 'n' : 'r';
        case '@': return 'n';
        default: return 0;
    }
}

/*
 * Turns numeric debug codes into readable names by table lookup. Type codes run through a chain of
 * ranges, from direct indexing to a scan of a sparse table, and end in a fixed fallback text.
 * Attribute codes are looked up in one of two tables, chosen on each call by the debug format kind
 * that the stores module reports.
 */
#include "bdmpod/loaders/type_names.h"

#include <string_view>

#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

namespace {

// Built-in codes 0-25; 32-57 are pointers to 1-25 (and 32 the unknown type).
const std::string_view kBuiltIn[] = {
    "untyped", "void", "signed char", "unsigned char", "signed short int", "unsigned short int",
    "signed long", "unsigned long", "signed long long", "unsigned long long", "float", "double",
    "long double", "long long double", "QUOTED STRING", "instruction address", "int", "unsigned",
    "unsigned int", "char", "long", "short", "unsigned short", "short int", "signed short", "BCD float",
};

// One row of a sparse table, for codes too scattered to serve as an array index.
struct Named {
    uint16_t code;
    std::string_view name;
};

const Named kHighLevel[] = {
    {65, "pascal array with bounds"}, {69, "pascal enumeration 0..N"}, {71, "data structure"},
    {78, "enumeration"}, {79, "small pointer"}, {80, "large pointer"}, {82, "range of another type"},
    {83, "data structure"}, {84, "type name definition"}, {85, "union of members"}, {88, "procedure"},
    {90, "array"}, {97, "fortran array"}, {99, "fortran complex type"}, {100, "fortran double complex type"},
    {102, "pascal file name"}, {103, "bitfield type"}, {110, "type qualifier"}, {115, "pascal set type"},
    {120, "procedure"}, {150, "boolean"}, {182, "boolean *"}, {199, "untyped"},
};

// The same code can mean different things in the two attribute tables: 2 is a register variable
// here and a living register variable below.
const Named kElfAttributes[] = {
    {0, ""}, {1, "Local Variable"}, {2, "Register Variable"}, {4, "Function"}, {8, "Global Variable"},
    {97, "Mixed Attribute Variable"}, {98, "Local Stack Variable"}, {99, "Local Variable"},
};

const Named kAttributes[] = {
    {0, "No Attribute"}, {1, "Automatic Variable"}, {2, "Living Register Variable"}, {3, "Static Variable"},
    {4, "External Function"}, {7, "Line number"}, {8, "Global Variable"}, {10, "Locked Register Variable"},
    {16, "Constant"}, {19, "Static Symbol"},
};

}  // namespace

std::string TypeCodeName(uint16_t code)
{
    // The code is the array index itself, so this bound has to match the last entry of the
    // 26-entry table.
    if (code <= 25)
        return std::string(kBuiltIn[code]);
    if (code == 32)
        return "UNKNOWN TYPE";
    // Taking off 32 gives the pointed-to type: 42 becomes index 10, so the result is "float *".
    if (code >= 33 && code <= 57)
        return std::string(kBuiltIn[code - 32]) + " *";
    for (const Named& n : kHighLevel)
        if (n.code == code)
            return std::string(n.name);
    return "reserved/unknown";
}

void AttributeName(uint16_t code, std::string& name)
{
    uint8_t kind = GetDebugFormatKind();
    if (kind == 3 || kind == 4) {
        for (const Named& n : kElfAttributes)
            if (n.code == code)
                name = n.name;
        return;
    }
    // The warning goes in first and a match overwrites it, so it survives only when no row has the
    // code.
    name = "Warning - Unsupported Attribute";
    for (const Named& n : kAttributes)
        if (n.code == code)
            name = n.name;
}

}  // namespace bdmpod::loaders

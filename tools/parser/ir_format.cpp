// Tables of the intermediate file: type kinds to type codes, operators to
// tree codes, comparisons to branch records.
#include "tools/parser/ir_format.h"

#include <array>

namespace ir {
namespace {

// Two constant tables are searched row by row to turn the parser's type kinds and operators into
// file codes. Both lookups return the first matching row's code, or -1, which no uint8_t code can
// equal. The test for a valid tree code scans the operator table too, so a new operator row also
// widens what it accepts. Comparisons have a tree code here and, separately, a branch record.
constexpr std::array<TypeCodeRow, 22> kTypeCodes{{
    {16, TC_SCHAR},      {17, TC_UCHAR},  {112, TC_UCHAR},   {32, TC_INT},
    {48, TC_INT},        {132, TC_INT},   {136, TC_INT},     {35, TC_INT_FIELD},
    {51, TC_INT_FIELD},  {33, TC_UINT},   {49, TC_UINT},     {64, TC_LONG},
    {67, TC_LONG_FIELD}, {65, TC_ULONG},  {88, TC_FLOAT},    {92, TC_DOUBLE},
    {128, TC_POINTER},   {80, TC_REAL},   {84, TC_REAL},     {19, TC_CHAR_FIELD},
    {96, TC_STRUCT},     {100, TC_STRUCT},
}};

// Codes from 128 up make tree_operand_count return 2, or 3 for TREE_CONDITIONAL, and the lower
// ones 1, so a new row's code must agree with its operand count.
constexpr std::array<OperatorRow, 40> kOperators{{
    {62, TREE_COMPLEMENT}, {61, TREE_NOT},      {40, TREE_ADDRESS},  {26, TREE_CONVERT},
    {35, TREE_INDIRECT},   {34, TREE_NEGATE},   {91, 130},           {68, 133},
    {88, 134},             {84, 135},           {95, TREE_ASSIGN},   {86, 137},
    {87, 138},             {82, 139},           {85, 140},           {90, 141},
    {81, 142},             {77, 143},           {76, 144},           {83, 145},
    {89, 146},             {79, 148},           {75, 149},           {78, 150},
    {70, 151},             {69, 153},           {80, 155},           {74, 156},
    {92, 157},             {9, TREE_CONDITIONAL}, {71, 160},         {73, 163},
    {25, TREE_ARGUMENT},   {15, 167},           {1, TREE_COMMA},     {14, 170},
    {104, 193},            {98, 216},           {97, 222},           {99, 226},
}};

// Codes the writer emits besides the operator table's.
constexpr std::array<uint8_t, 7> kExtraTreeCodes{
    TREE_LEAF, TREE_CALL, TREE_CALL_ARGS, TREE_ASM_CALL, TREE_ASM_CALL_ARGS,
    TREE_NEGATE_IN_PLACE, TREE_COMPLEMENT_IN_PLACE};

}  // namespace

std::span<const TypeCodeRow> type_code_table() { return kTypeCodes; }

int type_code_of_kind(int kind) {
    // The row's kind is widened to int, so 272 does not match 16 as it would after a cut to a
    // byte.
    for (const TypeCodeRow& row : kTypeCodes)
        if (row.kind == kind) return row.code;
    return -1;
}

std::span<const OperatorRow> operator_table() { return kOperators; }

int tree_code_of_operator(int op) {
    for (const OperatorRow& row : kOperators)
        if (row.op == op) return row.code;
    return -1;
}

bool is_tree_code(uint8_t code) {
    // These codes have no operator row, so without this loop a leaf or a call would be rejected.
    for (uint8_t c : kExtraTreeCodes)
        if (c == code) return true;
    for (const OperatorRow& row : kOperators)
        if (row.code == code) return true;
    return false;
}

uint8_t branch_record_of_comparison(int op) {
    static constexpr uint8_t kBranches[6] = {REC_BRANCH_LT, REC_BRANCH_GE, REC_BRANCH_GT,
                                             REC_BRANCH_LE, REC_BRANCH_EQ, REC_BRANCH_NE};
    // Operator 77 gives index 2, REC_BRANCH_GT. The result 0 is no record code and marks an
    // operator that is not a comparison.
    return (op >= 75 && op <= 80) ? kBranches[op - 75] : 0;
}

}  // namespace ir

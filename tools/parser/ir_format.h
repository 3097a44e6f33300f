// The intermediate file handed from the C parser to the code generator:
// record codes, tree operator codes, type codes, leaf classes and name flags,
// and the tables that map the parser's type kinds and operators to them.
// The writer (ir_writer.h) and the strict reader of the tests share them.
#pragma once

#include <cstdint>
#include <span>

namespace ir {

// Header.
constexpr uint8_t kMagic = 0xCB;
constexpr uint8_t kAnalyserMagic = 0xCA;
constexpr uint8_t kVersion = 0xFF;
constexpr uint8_t kConfiguration = 0x00;
constexpr uint8_t kAnalyserFlags = 0x17;
constexpr uint8_t kAnalyserFlagsNoWiden = 0x1F;

// Option-flag byte of the header.
constexpr uint8_t kFlagSinglePrecision = 0x01;  // -f
constexpr uint8_t kFlagNoWiden = 0x02;          // -nw
constexpr uint8_t kFlagDebug = 0x04;            // -x
constexpr uint8_t kFlagDebugData = 0x08;        // -xd

// The texts the header strings begin with.
constexpr const char* kProgramText = "vpm12";
constexpr const char* kVersionText = "V4.11.1";
constexpr const char* kDateText = "24 Feb 2015";

enum RecordCode : uint8_t {
    REC_FILE = 19,
    REC_LINE = 20,
    REC_FRAME_EXTENT = 129,
    REC_CASE_LABEL = 130,
    REC_DATA = 131,
    REC_PUBLIC = 132,
    REC_REAL = 133,
    REC_FUNCTION = 134,
    REC_BRANCH_GE = 135,
    REC_BRANCH_GT = 136,
    REC_INTEGER = 137,
    REC_BRANCH_EQ = 138,
    REC_GOTO = 139,
    REC_LABEL = 140,
    REC_BRANCH_LT = 141,
    REC_BRANCH_LE = 142,
    REC_BRANCH_NE = 143,
    REC_EXTERN = 144,
    REC_RETURN = 146,
    REC_RESERVE = 147,
    REC_STRING = 148,
    REC_SWITCH_WORD = 149,
    REC_EXPRESSION = 150,
    REC_SWITCH_DONE = 151,
    REC_LITERAL = 184,
    REC_SWITCH_TABLE = 185,
    REC_SPACE_NAME = 186,
    REC_TEXT = 187,
    REC_POSITION = 188,
    REC_SWITCH_LONG = 189,
    REC_SWITCH_BYTE = 190,
    REC_ADDRESS_WORD = 192,
    REC_COUNT_LOOP = 194,
    REC_ADDRESS_BYTE = 197,
    REC_DATA_SPACE = 199,
    REC_ADDRESS_LONG = 200,
    REC_EQUATE = 201,
    REC_ASM = 203,
    REC_SECTION = 204,
    REC_CASE_RUN = 205,
    REC_CASE_LIST = 206,
    REC_DATA_END = 210,
    REC_FUNCTION_END = 211,
    REC_DEBUG_LABEL = 213,
    REC_DEBUG_SYMBOL = 214,
    REC_DEBUG_FILE = 215,
    REC_REGISTER_ARG = 217,
    REC_ARGUMENT_BYTES = 218,
    REC_LINE_RANGE = 251,
};

// Tree node codes that the writer produces outside the plain operator table.
enum TreeCode : uint8_t {
    TREE_LEAF = 0,
    TREE_COMPLEMENT = 67,
    TREE_NOT = 90,
    TREE_ADDRESS = 100,
    TREE_CONVERT = 102,
    TREE_CALL = 105,
    TREE_INDIRECT = 107,
    TREE_NEGATE = 108,
    TREE_ASM_CALL = 113,
    TREE_NEGATE_IN_PLACE = 114,
    TREE_COMPLEMENT_IN_PLACE = 115,
    TREE_ASSIGN = 136,
    TREE_CONDITIONAL = 159,
    TREE_ARGUMENT = 165,
    TREE_COMMA = 168,
    TREE_CALL_ARGS = 169,
    TREE_ASM_CALL_ARGS = 180,
};

// Number of operands that follow a tree node of `code`.
constexpr int tree_operand_count(uint8_t code) {
    if (code == TREE_LEAF) return 0;
    if (code == TREE_CONDITIONAL) return 3;
    return (code & 0x80) ? 2 : 1;
}

// Leaf classes.
constexpr uint8_t kLeafPlain = 0;
constexpr uint8_t kLeafResult = 1;
constexpr uint8_t kLeafSwitch = 2;
constexpr uint8_t kLeafLocal = 32;
constexpr uint8_t kLeafArgument = 160;

// The leaf class of a register variable with space word `space`.
constexpr uint8_t register_leaf_class(uint16_t space) {
    return (space & 0x38) ? uint8_t((space >> 1) | 0x80) : uint8_t(space << 2);
}

// Name flag byte.
constexpr uint8_t kNameAlways = 0x80;
constexpr uint8_t kNameObject = 1;
constexpr uint8_t kNameFunction = 4;
constexpr uint8_t kNameRealFunction = 5;
constexpr uint8_t kNameStructFunction = 6;
constexpr uint8_t kNameFar = 0x08;
constexpr uint8_t kNameAlias = 0x10;

// Type descriptor.
constexpr uint8_t kTypeHasSpace = 0x80;
enum TypeCode : uint8_t {
    TC_SCHAR = 1, TC_UCHAR = 2, TC_INT = 3, TC_INT_FIELD = 4, TC_UINT = 5, TC_LONG = 6,
    TC_LONG_FIELD = 7, TC_ULONG = 8, TC_FLOAT = 9, TC_DOUBLE = 10, TC_POINTER = 11,
    TC_REAL = 12, TC_CHAR_FIELD = 13, TC_STRUCT = 14,
};
constexpr bool type_code_is_field(uint8_t code) {
    return code == TC_INT_FIELD || code == TC_LONG_FIELD || code == TC_CHAR_FIELD;
}

// One row of the map from the parser's type kinds to type codes.
struct TypeCodeRow {
    uint8_t kind;
    uint8_t code;
};
std::span<const TypeCodeRow> type_code_table();
// The type code of a kind; -1 when the table lacks it.
int type_code_of_kind(int kind);

// One row of the map from the parser's operators to tree codes. Calls (27)
// and the in-place forms of assignment are chosen by the writer itself.
struct OperatorRow {
    uint8_t op;
    uint8_t code;
};
std::span<const OperatorRow> operator_table();
// The tree code of a parser operator; -1 when the table lacks it.
int tree_code_of_operator(int op);
// True for every code that may appear as a tree node in the file.
bool is_tree_code(uint8_t code);

// Branch records for the comparison operators 75..80 (<, >=, >, <=, ==, !=).
uint8_t branch_record_of_comparison(int op);

// String data chunks: a chunk of this length means more follows.
constexpr size_t kChunk = 255;

}  // namespace ir

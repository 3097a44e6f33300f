// Code trees, operand descriptions, type words, space flags and the state of
// the function being generated.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Bits 0-3: the type code; for bit-fields bits 4-9 the first bit and bits
// 10-15 the number of bits.
using TypeWord = uint16_t;
// The generator's attribute set of an object, a function or a pointer target.
using SpaceFlags = uint16_t;

enum TypeCode : int {
    kTypeSChar = 1, kTypeUChar = 2, kTypeInt = 3, kTypeIntField = 4, kTypeUInt = 5,
    kTypeLong = 6, kTypeLongField = 7, kTypeULong = 8, kTypeFloat = 9, kTypeDouble = 10,
    kTypePointer = 11, kTypeOtherReal = 12, kTypeCharField = 13, kTypeStruct = 14,
};

inline int type_code(TypeWord t) { return t & 0x0F; }

// SpaceFlags bits.
enum : SpaceFlags {
    kSpNear = 0x0001, kSpTiny = 0x0002, kSpEeprom = 0x0004, kSpBool = 0x0008,
    kSpInterrupt = 0x0010, kSpInline = 0x0020, kSpFar = 0x0040, kSpVolatile = 0x0080,
    kSpConst = 0x0100, kSpFunction = 0x0200, kSpRegArg = 0x0400, kSpNoStack = 0x2000,
    kSpEpage = 0x2000, kSpGpage = 0x4000, kSpPpage = 0x8000,
};

// Address classes of leaves.
enum : uint8_t {
    kClassNone = 0, kClassD = 8, kClassX = 9, kClassY = 10, kClassXD = 11, kClassDS = 12, kClassDX = 13,
    kClassDY = 14, kClassS = 16, kClassFrame = 17, kClassFrameTemp = 18,
};

struct CodeNode;

// Offsets and constants add with 32-bit wrap-around, as the target's address
// arithmetic does (a damaged unit may hold any value).
inline int32_t offset_plus(int32_t offset, int64_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(offset) + static_cast<uint32_t>(delta));
}

// Where a value is, or what an operand is.
struct OperandDesc {
    TypeWord type = 0;
    SpaceFlags space = 0;
    int32_t size = 0;              // structure size (type 14)
    CodeNode* aux = nullptr;       // left operand of an operator node
    int32_t offset = 0;            // leaf: constant value or byte offset
    CodeNode* right = nullptr;     // right operand of a binary node (the shared empty node for unary ones)
    const char* name = nullptr;    // leaf: symbol-name text; `_asm` call: its text
    CodeNode* when_true = nullptr; // conditional (op 159): the value when true
    CodeNode* result_temp = nullptr;  // structure or double call: its result temporary
    uint8_t addr_class = 0;
    uint8_t level = 0;             // 1: the object at the address; 0: the address or constant
    uint16_t attr = 0;
    int32_t pushed_at = 0;         // pushed (class 0x20): the stack depth once its bytes were pushed
    int32_t sp_depth = 0;          // an offset from the stack pointer in D: the stack depth it counts from
};

struct CodeNode {
    CodeNode* next = nullptr;  // every node of the current statement, newest first
    int16_t op = 0;            // 0 for a leaf
    uint16_t need = 0;         // evaluation weight
    OperandDesc loc;           // where code generation placed the value
    OperandDesc desc;          // the node as read
    std::string text;          // a leaf's name text; desc.name points here unless redirected
    uint8_t walked = 0;        // kWalked* bits: walks that need not see this subtree again
    bool result_placed = false;  // a call whose result goes straight to an assigned object
};

// Walks over a subtree done once: a sum whose constant terms the reader has
// gathered at its top; a sum whose far marks were settled.
enum : uint8_t { kWalkedSum = 0x01, kWalkedFar = 0x02 };

// Per-type tables indexed by the type code (0..15).
extern uint8_t width_class[16];
extern uint8_t argument_size[16];
extern uint8_t promoted_type[16];
// Applies the changes for unwidened arguments (parser option flag bit 1).
void set_unwidened_arguments();
// Restores the tables (used by tests).
void reset_type_tables();

// The shared empty node: a constant 0 of type unsigned char.
CodeNode* empty_node();

// Result class of a function name text: 'w', 'r', 'n', or 0 for none.
char result_class(std::string_view name, bool single_floats);

// State of the function being generated.
struct FunctionInfo {
    std::string name;          // symbol-name text
    std::string plain_name;    // text after "<" and one marker character
    SpaceFlags flags = 0;
    int result_by_pointer = 0;
    int no_frame = 0;
    std::string frame_name;    // name followed by ".L"
    int32_t first_line = 0, last_line = 0;
    int register_arg_size = 0;
    int32_t argument_bytes = 0;
    int32_t frame_top = 0, frame_low = 0;
    int result_type = 0;
    uint16_t page_use = 0;
    uint16_t register_mask = 0x5F;        // record 145 ORed with 0x1F
    uint16_t entry_register_mask = 0x5F;  // registers still holding their entry values
};

extern FunctionInfo func;
extern bool in_function;

// The function text buffer, code items and label blocks. The code of a
// function is stored in writer notation, piece by piece (pieces end with a
// backquote), and written only after the whole function was read and its
// branches sized.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct LabelBlock;

// A label number. The generator's own labels (even) are counted over the
// whole unit and only appear in the assembly text, so they are not bound
// to the 16 bits of the intermediate file's labels (odd).
using Label = uint32_t;

// Item kinds.
enum : int16_t {
    kItemCode = 160,     // a piece of generated code
    kItemNothing = 161,  // a deleted branch: only its pending debug text
    kItemPlaced = 162,   // where a moved block's label now stands
    kItemReturn = 146,   // return point
    kItemTable = 149,    // jump through a table of 2-byte values (helper jtab)
    kItemLongTable = 189,  // the same for 4-byte values (helper jltab)
    kItemJump = 139,     // long unconditional branch
    kItemShortJump = 158,
    kItemBeq = 138,      // long branch if equal
};

struct CodeItem {
    CodeItem* next = nullptr;
    int32_t size = 0;          // estimated bytes of machine code
    int32_t address = 0;       // where the last placing of the blocks put it
    int32_t scratch = 0;       // frame operands sized with 5-bit offsets
    int16_t kind = 0;
    int32_t first_line = 0, last_line = 0;
    std::string list_file, list_directory;  // listing range's file
    int32_t table_label = 0;
    LabelBlock* target = nullptr;
    int32_t text = 0;          // position of the text piece, 0 for none
};

enum : uint16_t {
    kBlockRoot = 0x01, kBlockVisited = 0x02, kBlockFixed = 0x04, kBlockLive = 0x08,
    kBlockUnplaced = 0x20, kBlockMarkVL = 0x40,
};

struct LabelBlock {
    LabelBlock* next = nullptr;
    CodeItem* items = nullptr;
    int32_t address = 0;
    Label label = 0;
    int16_t use_count = 0;
    uint16_t flags = kBlockUnplaced;
    int32_t line = 0;
};

// The text buffer: blocks of 512 bytes, 511 usable, position 0 never written.
struct FunctionText {
    static constexpr int kBlockSize = 512;
    int32_t pos = 1;      // where the next append writes
    int32_t mark = 1;     // end of committed text; the read cursor while writing
    bool freeze = false;  // appends do not move the mark
};

extern FunctionText ftext;
// The label counter of the code state: take_label hands out even numbers.
extern Label next_label;

void text_append(std::string_view text);
void text_append_strings(std::initializer_list<std::string_view> texts);
// The text written from `from` up to the append position (`from` is an
// earlier `ftext.pos`).
std::string text_since(int32_t from);
// The text at the mark, to the end of its block; moves the mark to the next block.
const char* text_next_chunk();
// Writes the piece at `position` through asm_printf, chunk by chunk.
void write_text_piece(int32_t position);
// Starts a function: empties the text, drops the blocks and items.
void reset_function_text();

CodeItem* new_code_item(int kind, LabelBlock* target, int32_t size);
// Adds every item's scratch bytes to its size: the frame grew past the
// reach of 5-bit offsets. Each item is visited once: an item's scratch is
// set when it is made, and committed items keep none.
void commit_item_scratch();
void set_code_item(CodeItem* item, int kind, LabelBlock* target, int32_t size);
LabelBlock* find_label(Label label);
// A block for a fresh label (not in the list until placed by the caller).
Label take_label();
LabelBlock* first_block();
// Moves a block to the end of the list and marks it placed.
void place_block(LabelBlock* block);
// Number of label records of the function (the reachability walk's limit).
int label_count();

// Writes the live blocks of the function with `epilogue` at each return point.
void write_function_body(std::string_view epilogue);

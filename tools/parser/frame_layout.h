// Layout of a function's locals in its stack frame: offsets below the frame
// pointer, alignment holes, sibling blocks sharing bytes, block-level static
// data, and the order in which a block's symbols are written.
#pragma once

#include <cstdint>

struct StatementNode;

// Running frame offset (set to 0 when a function definition starts) and the
// lowest offset any block of the function reached (the frame size).
extern int32_t frame_offset;
extern int32_t lowest_frame_offset;

// Lays out one block and walks its statements.
void lay_out_block(StatementNode* block);
// Orders a block's locals by decreasing use count (not under -s).
void sort_locals_by_use(StatementNode* block);
// Lays out every block of a function body (the outer block first).
void lay_out_function(StatementNode* body);

void reset_frame_layout();

// The function text buffer, code items and label blocks.
#include "tools/codegen/function_text.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/gen_options.h"

// Keeps the code of the function being read as pieces of text in 512-byte blocks, with items that
// refer to pieces by position and label blocks chained in one list. text_append fills the text and
// moves the mark along unless it is frozen; write_text_piece later replays one piece through
// asm_printf, borrowing the mark as its read cursor. Items and label blocks are owned by the
// deques here and handed out as raw pointers, which stay valid until reset_function_text starts
// the next function.
FunctionText ftext;
Label next_label = 0;

namespace {
std::vector<std::unique_ptr<char[]>> blocks;  // kept for the whole run
// Callers keep pointers to items while more are appended; a deque leaves them valid, where a
// growing vector would move the items.
std::deque<CodeItem> items;                     // this function's items
size_t scratch_committed = 0;                   // items before it have no scratch left
std::deque<LabelBlock> labels;                  // this function's blocks
std::unordered_map<Label, LabelBlock*> by_number;
LabelBlock* head = nullptr;
LabelBlock* tail = nullptr;

// The last byte of each block is never written, so it keeps the zero it was allocated with and
// ends a chunk there.
constexpr int kUsable = FunctionText::kBlockSize - 1;

char* block_at(size_t index) {
    while (blocks.size() <= index) {
        blocks.emplace_back(new char[FunctionText::kBlockSize]());
    }
    return blocks[index].get();
}
}  // namespace

void text_append(std::string_view text) {
    while (!text.empty()) {
        char* block = block_at(static_cast<size_t>(ftext.pos) >> 9);
        int offset = ftext.pos & 511;
        size_t room = static_cast<size_t>(kUsable - offset);
        size_t n = text.size() < room ? text.size() : room;
        for (size_t i = 0; i < n; ++i) block[offset + i] = text[i];
        ftext.pos += static_cast<int32_t>(n);
        // Steps over byte 511: a character written at position 510 brings the position to 511, and
        // this moves it to 512, the start of block 1.
        if ((ftext.pos & 511) == kUsable) ++ftext.pos;
        text.remove_prefix(n);
    }
    if (!ftext.freeze) ftext.mark = ftext.pos;
}

void text_append_strings(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) text_append(t);
}

std::string text_since(int32_t from) {
    std::string text;
    for (int32_t p = from; p < ftext.pos; ++p) {
        if ((p & 511) == kUsable) continue;  // the unused last byte of a block
        text += blocks[static_cast<size_t>(p) >> 9][p & 511];
    }
    return text;
}

const char* text_next_chunk() {
    size_t index = static_cast<size_t>(ftext.mark) >> 9;
    if (index >= blocks.size()) panic("CHREAD");
    const char* chunk = blocks[index].get() + (ftext.mark & 511);
    ftext.mark = static_cast<int32_t>((index + 1) << 9);
    return chunk;
}

void write_text_piece(int32_t position) {
    if (position == 0) return;
    int32_t saved = ftext.mark;
    ftext.mark = position;
    // A piece ends with a backquote; a chunk that ends at a block's zero byte
    // is continued from the next block.
    while (ftext.mark < ftext.pos) {
        if (asm_printf(text_next_chunk()) == 0) break;
    }
    ftext.mark = saved;
}

void reset_function_text() {
    ftext = FunctionText{};
    for (auto& b : blocks) b[0] = 0;
    items.clear();
    scratch_committed = 0;
    labels.clear();
    by_number.clear();
    head = tail = nullptr;
}

CodeItem* new_code_item(int kind, LabelBlock* target, int32_t size) {
    items.emplace_back();
    CodeItem* item = &items.back();
    item->kind = static_cast<int16_t>(kind);
    item->target = target;
    item->size = size;
    item->last_line = position.end_line;
    item->first_line = kind == kItemReturn ? position.line : 0;
    if (debug_info_on() && ftext.pos != ftext.mark && (kind == kItemJump || kind == kItemReturn)) {
        // The text held back since the mark becomes this item's piece. Lifting the freeze lets the
        // closing backquote move the mark past it, so the next item does not claim the same text.
        item->text = ftext.mark;
        bool frozen = ftext.freeze;
        ftext.freeze = false;
        text_append("`");
        ftext.freeze = frozen;
    }
    return item;
}

void commit_item_scratch() {
    for (; scratch_committed < items.size(); ++scratch_committed) {
        CodeItem& item = items[scratch_committed];
        item.size += item.scratch;
        item.scratch = 0;
    }
}

void set_code_item(CodeItem* item, int kind, LabelBlock* target, int32_t size) {
    item->kind = static_cast<int16_t>(kind);
    item->target = target;
    item->size = size;
}

namespace {
void link_at_end(LabelBlock* b) {
    b->next = nullptr;
    if (tail)
        tail->next = b;
    else
        head = b;
    tail = b;
}
}  // namespace

LabelBlock* find_label(Label label) {
    if (auto it = by_number.find(label); it != by_number.end()) return it->second;
    labels.emplace_back();
    LabelBlock* b = &labels.back();
    b->label = label;
    by_number[label] = b;
    // A block joins the list at its first mention and still counts as unplaced; place_block later
    // moves it to the end, once.
    link_at_end(b);
    return b;
}

Label take_label() {
    next_label += 2;
    return next_label;
}

LabelBlock* first_block() { return head; }

void place_block(LabelBlock* block) {
    if (!(block->flags & kBlockUnplaced)) return;
    block->flags &= static_cast<uint16_t>(~kBlockUnplaced);
    // With the last block handled here, the unlinking below never takes out the tail, so the tail
    // pointer stays valid.
    if (tail == block) return;
    LabelBlock** p = &head;
    while (*p && *p != block) p = &(*p)->next;
    if (*p) *p = block->next;
    link_at_end(block);
}

int label_count() { return static_cast<int>(labels.size()); }

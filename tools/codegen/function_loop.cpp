// The per-function record loop.
#include "tools/codegen/function_loop.h"

#include <cstdio>
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/branch_sizing.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/global_records.h"
#include "tools/codegen/input_reader.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/switches.h"
#include "tools/codegen/tree_reader.h"

namespace {

// Reads the records of one function, builds its code as lists of items hanging on label blocks,
// and then writes the function out. generate_function opens an entry block and runs read_body,
// whose handlers add code through append_item at the current append position. With no append block
// the code is unreachable: records are still read in full to keep the input in step, but their
// code is dropped. The variable below carries the record code that ended the body back to
// generate_function, which returns it to its caller.
int last_code_ = -1;
CodeItem* last_appended = nullptr;  // the newest item of the current record
LabelBlock* append_block = nullptr;  // none while the code is unreachable
CodeItem* append_tail = nullptr;

// A block may already hold items, so the tail is found by walking the list; null makes the
// following code unreachable.
void set_append_position(LabelBlock* b) {
    append_block = b;
    append_tail = nullptr;
    if (b)
        for (CodeItem* i = b->items; i; i = i->next) append_tail = i;
}

void stop_appending() {
    append_block = nullptr;
    append_tail = nullptr;
}

// The use count rises even when append_item drops the item, so callers first check appending() or
// set a position.
void append_jump(LabelBlock* target) {
    target->use_count++;
    append_item(new_code_item(kItemJump, target, 3));
}

// Finds or creates the block of a label record of the file; an even number
// and the odd one above it are the same label.
LabelBlock* file_label(uint16_t n, bool* was_even = nullptr) {
    if (was_even) *was_even = (n & 1) == 0;
    // Labels 6 and 7 both map to 7; the caller learns of the even form through was_even.
    return find_label(static_cast<uint16_t>(n | 1));
}

void define_label(int code) {
    func.entry_register_mask &= static_cast<uint16_t>(~0x03);
    uint16_t n = read_u16();
    bool was_even = false;
    LabelBlock* b = file_label(n, &was_even);
    if (was_even) b->flags |= kBlockMarkVL;
    place_block(b);
    int32_t line = static_cast<int32_t>(read_u32());
    // The extra flag byte follows in the input only when the line is not zero, so it must be read
    // inside this test.
    if (line != 0) {
        position.line = line;
        statement_start_line = line;
        if (read_byte()) b->flags |= kBlockRoot;
    }
    b->line = position.line;
    bool was_appending = appending();
    // Blocks are separate lists, so falling into a label needs an explicit jump. It has to go into
    // the old block, before the append position moves.
    if (was_appending) append_jump(b);
    // Code 140 makes what follows reachable whatever came before. Code 130 does so when the case
    // labels are live or code falls into it; after a jump inside a dead switch it stays
    // unreachable.
    if (code == 140) {
        set_append_position(b);
    } else {
        b->flags |= kBlockRoot;
        bool live = case_labels_live();
        if (live) b->use_count++;
        if (live || was_appending)
            set_append_position(b);
        else
            stop_appending();
    }
}

// Finds how many bytes of the first argument arrive in registers: 0, 1, 2 or 4, the sizes
// write_prologue pushes or stores. The type is read even when the answer is 0. It relies on
// func.result_by_pointer, which generate_function sets before the body is read.
void register_argument() {
    TypeRead t = read_type();
    int code = type_code(t.type);
    int size;
    if (func.result_by_pointer || (func.flags & kSpInterrupt) || (code >= 10 && code != kTypePointer)) {
        size = 0;
    } else if (code == kTypeFloat && !header.single_floats && !header.unwidened) {
        size = 0;
    } else if (header.unwidened && (code == 1 || code == 2)) {
        size = 1;
    } else if (code < 6 || (code == kTypePointer && !(t.target_space & kSpFar))) {
        size = 2;
    } else {
        // What is left takes two registers, a far pointer among them.
        size = 4;
    }
    func.register_arg_size = size;
}

// Places the dispatch code of a switch at the point where its records arrive, under the table
// label that the earlier jump targets.
void inline_switch() {
    LabelBlock* table = file_label(pending_switch.table_label);
    LabelBlock* deflt = file_label(pending_switch.default_label);
    LabelBlock* after = nullptr;
    if (switch_dispatched()) {
        place_block(table);
        table->line = position.line;
        // Code running into this point must not enter the dispatch, so it jumps round it to a
        // fresh label. If nothing runs into it, `after` stays null and the code behind is
        // unreachable.
        if (appending()) {
            after = find_label(take_label());
            append_jump(after);
        }
        set_append_position(table);
        if (pending_switch.kind == 1)
            gen_switch_byte(deflt);
        else
            gen_switch_word(deflt);
        // Reached when none of the tests appended before it has branched away.
        append_jump(deflt);
        if (after) {
            place_block(after);
            after->line = position.line;
            set_append_position(after);
        } else {
            stop_appending();
        }
    } else {
        // The records must still be consumed, or the next read would start in the middle of them.
        skip_switch_records();
    }
    close_switch();
}

void note_listing_range(CodeItem* before, CodeItem* after) {
    // Nothing to note when the record added no item.
    if (!opt.listing || !after || after == before) return;
    // A local that hides the file-level append_tail: the range goes on the newest item and the
    // append position stays untouched.
    CodeItem* append_tail = after;
    append_tail->first_line = position.line;
    // An end line older than the current line belongs to an earlier range.
    append_tail->last_line = position.end_line >= position.line ? position.end_line : position.line;
    append_tail->list_file = position.file_buffer;
    append_tail->list_directory = position.directory;
}

// Handles one record per turn until 134, 211 or a code of zero or less. Each case must consume its
// record's whole payload, reachable or not.
void read_body() {
    for (;;) {
        int code = read_global_records(true);
        if (code == 134 || code == 211 || code <= 0) {
            last_code_ = code;
            return;
        }
        CodeItem* before = append_tail;
        last_appended = nullptr;
        switch (code) {
            case 129:
                func.frame_top = static_cast<int32_t>(read_u32());
                // frame_low keeps the deepest value seen, from which write_prologue sizes the
                // frame: tops of -4, -10 and -6 leave -10.
                if (func.frame_top < func.frame_low) func.frame_low = func.frame_top;
                break;
            case 130:
            case 140: define_label(code); break;
            case 135:
            case 136:
            case 138:
            case 141:
            case 142:
            case 143: {
                LabelBlock* target = file_label(read_u16());
                // The frame top and the node chain are put back after the statement, so space and
                // nodes taken for its trees do not outlive it.
                int32_t saved = func.frame_top;
                CodeNode* mark = node_chain();
                // Two statements, not nested arguments, since the left tree must be read first and
                // C++ leaves argument order open.
                CodeNode* l = read_tree(appending());
                CodeNode* r = read_tree(appending());
                narrow_compared_constant(l, r);
                if (appending()) append_item(gen_branch_record(code, target, l, r));
                free_chain(mark);
                func.frame_top = saved;
                break;
            }
            case 190:
                // Has to see appending() before the shared code below stops it.
                open_switch(appending());
                [[fallthrough]];
            case 139: {
                LabelBlock* target = file_label(read_u16());
                if (appending()) append_jump(target);
                stop_appending();
                break;
            }
            case 149:
            case 189: {
                // Here the number read names the block that inline_switch fills later, so a plain
                // jump replaces the table helper call.
                if (code == 149 && (opt.inline_calls || opt.processor > 2)) {
                    open_switch(appending());
                    LabelBlock* target = file_label(read_u16());
                    if (appending()) append_jump(target);
                    stop_appending();
                    break;
                }
                uint16_t table = read_u16();
                if (appending()) {
                    // " ldy #table; jmp c_jtab" (" leay table,pcr; lbra c_jtab" under "cr")
                    CodeItem* item = new_code_item(code, nullptr, opt.pic ? 8 : 6);
                    item->table_label = table;
                    append_item(item);
                }
                // The switch must be opened with the reachability of this point, before appending
                // stops.
                open_switch(appending());
                stop_appending();
                break;
            }
            case 145: {
                // The low five bits are set whatever the input says: 0x40 becomes 0x5F.
                func.register_mask = static_cast<uint16_t>(read_byte() | 0x1F);
                func.entry_register_mask &= func.register_mask;
                break;
            }
            case 146:
                // Entered with size 0, as write_prologue sets the epilogue's length only after the
                // body is read.
                if (appending()) append_item(new_code_item(kItemReturn, nullptr, 0));
                stop_appending();
                break;
            case 150: {
                int32_t saved = func.frame_top;
                CodeNode* mark = node_chain();
                CodeNode* root = read_tree(appending());
                if (appending()) append_item(gen_void_expr(root));
                free_chain(mark);
                func.frame_top = saved;
                break;
            }
            case 151:
                close_switch();
                break;
            case 188:
                position.line = static_cast<int32_t>(read_u32());
                position.column = read_u16();
                position.end_line = static_cast<int32_t>(read_u32());
                position.end_column = read_u16();
                if (header.debug_mode == 1) note_line_directive();
                break;
            case kRecInlineSwitch:
                inline_switch();
                break;
            case 203: {
                std::string chunk;
                // A length byte comes first, so one chunk holds up to 255 characters; longer text
                // needs several records.
                int n = read_byte();
                for (int i = 0; i < n; ++i) chunk += static_cast<char>(read_byte());
                if (appending()) append_item(gen_text_statement(chunk));
                break;
            }
            case 208:
            case 209: break;
            case 217: register_argument(); break;
            case 218: {
                int32_t bytes = static_cast<int32_t>(read_u32());
                // Leaves the bytes passed on the stack: 6 in all with 2 in registers gives 4.
                // Record 217 must therefore come before this one.
                func.argument_bytes = func.register_arg_size ? bytes - func.register_arg_size : bytes;
                break;
            }
            // The length of an unknown record cannot be told, so reading on is impossible.
            default: panic("BAD INPUT");
        }
        note_listing_range(before, last_appended);
    }
}

}  // namespace

bool appending() { return append_block != nullptr; }

// Takes a single item or a whole chain and moves the tail to the chain's end. A null item, or one
// arriving while code is unreachable, is ignored.
void append_item(CodeItem* item) {
    if (!item || !append_block) return;
    if (append_tail)
        append_tail->next = item;
    else
        append_block->items = item;
    append_tail = item;
    while (append_tail->next) append_tail = append_tail->next;
    last_appended = append_tail;
}

// Order matters here: the body is read first because the prologue depends on the page use and
// frame depth it leaves behind, and the head must be written before the body text.
int generate_function() {
    func = FunctionInfo{};
    func.name = read_name();
    size_t lt = func.name.find('<');
    // Skips the '<' and the character after it: "ab<1cd" gives "cd". A name ending in '<' gives an
    // empty plain name.
    func.plain_name = lt == std::string::npos ? func.name : func.name.substr(lt + 2 <= func.name.size() ? lt + 2 : lt + 1);
    if (opt.verbose) {
        std::string line = func.plain_name + ":\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    in_function = true;
    func.flags = map_space(read_u16());
    // The value is not kept, but its four bytes must be passed over.
    read_u32();  // size of a structure result
    char rc = result_class(func.name, header.single_floats);
    func.result_by_pointer = (rc == 'r' || rc == 'w') ? 1 : 0;
    reset_function_text();
    begin_function_code();
    LabelBlock* entry = find_label(take_label());
    entry->flags = kBlockRoot;
    entry->line = position.line;
    // Without this position the records of the body would be dropped as unreachable.
    set_append_position(entry);
    statement_start_line = position.line;
    func.no_frame = func.flags & kSpNoStack;
    if (func.no_frame) func.frame_name = func.name + ".L";

    read_body();
    int code = last_code_;

    mark_all_reachable();
    in_function = false;
    enable_source_lines(true);
    write_source_lines(func.first_line, func.last_line);
    std::string epilogue = write_prologue();
    size_branches(first_block());
    write_function_body(epilogue);
    enable_source_lines(false);
    if (header.debug_mode == 1 && !opt.line_info) asm_printf(end_directive_text(statement_start_line));
    write_marker("FL");
    // Padding takes the place of plain alignment, as it ends with its own even directive.
    if (opt.padding)
        asm_printf(" dcb 4,167; even 167;");
    else if (even_alignment())
        asm_printf(" even;");
    return code;
}

// Writes a function's body after branch sizing: label lines, text pieces,
// branch lines, table jumps and return points.
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/branch_forms.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/trees.h"

namespace {

void write_label_line(const LabelBlock* b) {
    // The offset is the estimated address left by the last placing in branch sizing.
    if (opt.verbose)
        asm_printf("%n:  / line %l, offset %i;", {b->label, b->line, b->address});
    else
        asm_printf("%n:;", {b->label});
}

void write_pending(const CodeItem* item) {
    // Needs both debug output and a text; a null text is skipped.
    if (debug_info_on() && item->text) write_text_piece(item->text);
}

// Types outside 0 to 5 get nullptr, which the caller must test before printing.
const char* result_hint(int type) {
    if (type == 0) return " nod;";
    if (type == 1 || type == 2) return " noa;";
    if (type >= 3 && type <= 5) return " nox;";
    return nullptr;
}

}  // namespace

void write_function_body(std::string_view epilogue) {
    int return_point = 0;
    for (LabelBlock* b = first_block(); b; b = b->next) {
        // Sizing clears the live flag of a block moved behind a jump; its items are written from
        // the list they joined, so writing the block here too would duplicate it.
        if (!(b->flags & kBlockLive)) continue;
        if (b->use_count > 0) {
            write_label_line(b);
            if (b->flags & kBlockMarkVL) write_marker("VL");
        }
        for (CodeItem* item = b->items; item; item = item->next) {
            if (opt.listing && item->first_line)
                write_source_lines(item->first_line, item->last_line > item->first_line ? item->last_line : item->first_line);
            switch (item->kind) {
                case kItemCode: write_text_piece(item->text); break;
                case kItemNothing: write_pending(item); break;
                case kItemPlaced:
                    // The moved block's label goes where its jump stood, and only if other
                    // branches still use it.
                    if (item->target && item->target->use_count > 0) write_label_line(item->target);
                    break;
                case kItemReturn: {
                    // A target here is the label that sizing made so that an earlier return could
                    // branch to this one and share its epilogue.
                    if (item->target) write_label_line(item->target);
                    write_pending(item);
                    if (full_debug()) asm_printf(quit_directive_text(return_point));
                    // Counted even without full debug output, so numbers follow the order of the
                    // returns written.
                    ++return_point;
                    if (optimizer_runs())
                        if (const char* hint = result_hint(func.result_type)) asm_printf(hint);
                    asm_printf(epilogue);
                    break;
                }
                case kItemTable:
                case kItemLongTable: {
                    write_pending(item);
                    const char* helper = item->kind == kItemTable ? "jtab" : "jltab";
                    note_helper(helper);
                    // Both forms enter the helper with the table address in Y; the first reaches
                    // table and helper relative to the program counter.
                    if (opt.pic)
                        asm_printf(" leay %n,pcr; lbra c~%p;", {item->table_label, helper});
                    else
                        asm_printf(" ldy #%n; jmp c~%p;", {item->table_label, helper});
                    break;
                }
                default: {
                    // Any kind not handled above must be in the branch table and carry a target,
                    // whose label is read unchecked.
                    int entry = branch_entry_of_kind(item->kind);
                    if (entry < 0) panic("BAD ITEM");
                    write_pending(item);
                    asm_printf(" %p %n;", {branch_mnemonic(entry), item->target->label});
                    break;
                }
            }
        }
    }
}

// Minimal stand-ins for the expression code, the compare-and-branch code and
// the function framing, so that programs without expressions translate:
// no code for expression statements, a branch without a compare for branch
// records, and a plain label and return for the frame.
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/branch_sizing.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/sections.h"

CodeItem* gen_void_expr(CodeNode*) { return nullptr; }

CodeItem* gen_text_statement(std::string_view text) {
    int32_t start = ftext.mark;
    text_append(verbatim(text));
    if (!opt.asm_optimize && optimizer_runs()) text_append(";VL:;");
    else text_append(";");
    text_append("`");
    CodeItem* item = new_code_item(kItemCode, nullptr, 0);
    item->text = start;
    return item;
}

CodeItem* gen_branch_record(int kind, LabelBlock* target, CodeNode*, CodeNode*) {
    target->use_count++;
    return new_code_item(kind, target, 4);
}

std::string write_prologue() {
    bool far_function = (func.flags & kSpFar) && !opt.far_functions_joined;
    if (opt.split_functions) request_new_section();
    select_section(far_function ? kKindFtext : kKindText, 0);
    asm_printf("%p:;", {func.name});
    if (func.flags & kSpInterrupt) asm_printf(" .nobank;");
    write_marker("FL");
    if (line_only_debug()) asm_printf(function_lines_text(func.first_line, func.last_line));
    else if (full_debug()) asm_printf(start_directive_text(func.first_line, func.last_line, func.flags & kSpFar));
    epilogue_size = 1;
    if (func.flags & kSpInterrupt) return " rti;";
    return (func.flags & kSpFar) ? " rtc;" : " rts;";
}

int32_t alloc_frame_temp(int size) {
    func.frame_top -= size;
    if (func.frame_top < func.frame_low) func.frame_low = func.frame_top;
    return func.frame_top;
}

bool is_builtin_function(std::string_view) { return false; }

void begin_function_code() {}

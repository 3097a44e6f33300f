// The front end's share of a run: the set-up before the first declaration,
// file-level asm text, and the end of the unit. The intermediate file is
// collected in memory and copied to the output at the end, so that a unit
// with errors (or a failed write) leaves no file behind.
#include "tools/parser/translation_unit.h"

#include <cstdio>
#include <cstdlib>

#include "tools/parser/debug_tables.h"
#include "tools/parser/declarations.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/directives.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/external_decls.h"
#include "tools/parser/frame_layout.h"
#include "tools/parser/functions.h"
#include "tools/parser/initialisers.h"
#include "tools/parser/inline_expansion.h"
#include "tools/parser/ir_writer.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/parser/statements.h"
#include "tools/parser/symbols.h"
#include "tools/parser/types.h"

namespace {

// A run that ends through a fatal message leaves no output behind (the
// normal end has closed the output already, which makes this a no-op).
void remove_unfinished_output() { close_output_file(true); }

}  // namespace

void begin_intermediate_file() {
    static bool exit_hook_installed = false;
    if (!exit_hook_installed) std::atexit(remove_unfinished_output);
    exit_hook_installed = true;
    init_basic_types();
    if (parser_settings.m) apply_model_option(parser_settings.m);
    install_space_modifiers();
    set_pragma_body_parsers(parse_pragma_space, parse_pragma_section, parse_pragma_attribute);
    set_enumeration_lookup([](std::string_view name) -> std::optional<long> {
        long value = 0;
        if (find_enumeration_constant(name, value)) return value;
        return std::nullopt;
    });
    set_file_end_hook([](ParserFileRecord& file) {
        write_defined_names();
        close_file_debug_block(file);
    });
    capture_ir_output();
    write_header();
}

void write_file_level_asm(const Token& asm_text) {
    write_file_record(current_source_name());
    write_line(asm_text.line);
    if (asm_text.asm_text) write_asm_text(*asm_text.asm_text);
}

void finish_translation_unit() {
    // Inline functions whose address the unit takes, or whose calls stay
    // calls, are written now that every use has been read; they belong to
    // the source file, which ends after them.
    write_named_inline_functions();
    end_source_file();
    finish_globals(true);
    if (parser_settings.sa && !unit_defines_something) report_diagnostic("missing object declaration");
    if (error_count() == 0) write_literals();
    end_intermediate_file();
}

void end_intermediate_file() {
    end_source_file();
    std::string bytes = take_captured_ir();
    close_ir_output();
    if (error_count() != 0) return;  // the output is removed at the end of the run
    std::FILE* out = output_stream();
    if (!out) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0 ||
        std::ferror(out))
        report_diagnostic(format_message("can't write %s", parser_settings.output.value_or("")));
}

void reset_translation_unit() {
    reset_symbols();
    reset_types();
    reset_declarations();
    reset_external_decls();
    reset_initialisers();
    reset_statements();
    reset_functions();
    reset_frame_layout();
    reset_ir_writer();
    reset_ir_tree_writer();
    reset_expressions();
    reset_debug_tables();
}

// Texts of the debug directives, built in writer notation.
#include "tools/codegen/debug_text.h"

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/trees.h"

// Builds the debug directive strings from the shared position, func and opt, which must already
// describe the wanted source place when a builder is called. Names pass through verbatim, while
// the leading % codes stay raw as writer notation. Only note_line_directive has a side effect: it
// appends to the function text.
bool debug_info_on() { return header.debug_mode != 0; }
// A debug_mode other than 0 or 1 fails both this test and line_only_debug, though debug_info_on
// still holds.
bool full_debug() { return header.debug_mode == 1 && opt.line_info == 0; }
bool line_only_debug() { return header.debug_mode == 1 && opt.line_info != 0; }

std::string debug_file_text() { return verbatim(position.file_buffer.substr(1)); }

std::string debug_function_name() {
    std::string_view name = func.name;
    size_t lt = name.find('<');
    if (lt != std::string_view::npos) name.remove_prefix(lt + 1);
    // Markers are stripped after the cut at '<', so "a<@f" gives "f".
    while (!name.empty() && (name[0] == '\'' || name[0] == '@' || name[0] == '^' || name[0] == '&'))
        name.remove_prefix(1);
    return verbatim(name);
}

std::string line_directive_text() {
    const SourcePosition& p = position;
    std::string text = "%I";
    text += opt.line_info == 1 ? debug_function_name() : debug_file_text();
    text += ':' + std::to_string(p.line);
    if (p.column != 0 || (p.end_column != 0 && p.end_line == p.line)) text += '.' + std::to_string(p.column);
    if (p.end_line != p.line) text += '-' + std::to_string(p.end_line);
    if (p.end_column != p.column) text += '.' + std::to_string(p.end_column);
    text += ';';
    return text;
}

void note_line_directive() {
    ftext.freeze = true;
    text_append(line_directive_text());
    ftext.freeze = false;
}

std::string function_lines_text(int32_t first, int32_t last) {
    std::string name = opt.line_info == 1 ? debug_function_name() : debug_file_text();
    return "%I" + name + ':' + std::to_string(first) + '-' + std::to_string(last) + ';';
}

std::string start_directive_text(int32_t first, int32_t last, bool far_function) {
    return "%J" + debug_file_text() + verbatim("~") + debug_function_name() + ':' + (far_function ? "+" : "") +
           std::to_string(first) + '-' + std::to_string(last) + ';';
}

std::string quit_directive_text(int n) {
    return "%Q" + debug_file_text() + verbatim("~") + debug_function_name() + ':' + std::to_string(n) + ';';
}

std::string end_directive_text(int32_t line) {
    return "%F" + debug_file_text() + ':' + std::to_string(line) + '-' + std::to_string(line) + ';';
}

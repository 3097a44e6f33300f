// Logical lines and preprocessing tokens: physical lines joined at
// backslash-newline with trigraphs replaced, cut into tokens that keep their
// text, their leading white space (comments included) and their position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Kinds of preprocessing tokens. Punctuators use the token codes of the scanner.
enum PpKind : uint16_t {
    PP_PARAMETER = 0,  // a macro parameter inside a macro body
    PP_STRING = 4,
    PP_IDENTIFIER = 18,
    PP_NUMBER = 19,
    PP_HASH = 20,
    PP_HASHHASH = 21,
    PP_CHARACTER = 22,
    PP_END_OF_LINE = 23,
    PP_BAD_CHARACTER = 24,
    PP_ASM_TEXT = 31,
    PP_BACKSLASH_HASH = 52,
};

// Names of macros that may not expand a token (the macros whose expansion it
// came from): a list shared by the sets that extend it, one interned name
// (compared by address) per node in front of the set it extends.
struct HideNode {
    const std::string* name = nullptr;
    std::shared_ptr<HideNode> rest;
    uint32_t size = 0;  // names in the set this node heads
    HideNode() = default;
    HideNode(const HideNode&) = delete;
    HideNode& operator=(const HideNode&) = delete;
    ~HideNode() {
        // The nodes only this one holds are freed one by one (a long set
        // would otherwise be freed by a recursion as deep as the set).
        std::shared_ptr<HideNode> next = std::move(rest);
        while (next && next.use_count() == 1) next = std::move(next->rest);
    }
};
using HideSet = std::shared_ptr<HideNode>;

struct PpToken {
    std::string space;  // white space and comments before the token
    std::string text;   // the token's text
    int32_t line = 0;   // physical line
    uint16_t column = 0;  // offset in its physical line, from 0
    bool asm_first_line = false;  // first line of an #asm block
    uint16_t kind = 0;
    bool no_expand = false;      // an identifier that must never be expanded again
    int parameter_index = 0;     // for PP_PARAMETER
    const std::string* file = nullptr;  // the file name the token was read under
    HideSet hide;
};

using PpList = std::vector<PpToken>;

// Bounds of the logical-line buffer.
constexpr size_t kLogicalBufferSize = 20480;
constexpr size_t kLogicalLineWarn = 16384;

struct PhysicalLineStart {
    size_t offset;
    int32_t line;
};

struct LogicalLine {
    std::string text;  // ends with a line end
    std::vector<PhysicalLineStart> starts;
    const std::string* file = nullptr;
};

// Reads the next logical line. Without `continuing` a new line starts at the
// beginning of the buffer; with it the line is read after the current one in
// the same buffer and false is returned when the buffer is full. False at the
// end of the input.
bool read_logical_line(bool continuing, LogicalLine& out);

// Gives back a line read with `continuing` that is not to be joined (a
// directive met while looking for the "(" of a macro invocation): the next new
// logical line is that line again, scanned from the comment state it began with.
void unread_logical_line(LogicalLine line, bool comment_before);

// Cuts a logical line into tokens (the list ends with an end-of-line token).
PpList scan_pp_tokens(const LogicalLine& line);

// Cuts a text built by the preprocessor (pasting, _Pragma) into tokens, with
// the comment state set aside; every token gets `line`, column 0 and `file`.
PpList scan_text_tokens(std::string_view text, int32_t line, const std::string* file);

// A copy of `name` that lives for the whole run (tokens point at it).
const std::string* intern_file_name(const std::string& name);

// Comment state: true when a "/*" comment is open. Closing it returns whether it was open.
bool comment_open();
bool close_open_comment();

// True when the input has ended.
bool input_ended();

void reset_logical_lines();

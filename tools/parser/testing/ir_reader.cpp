// Strict reader of the intermediate file (see ir_reader.h).
#include "tools/parser/testing/ir_reader.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "tools/parser/ir_format.h"

namespace {

// Decodes an intermediate file held in memory into text lines, one per record, and stops at the
// first framing fault. A single cursor, `at_`, moves forward through the bytes: `record()` picks a
// case by the code byte and calls the smaller readers, which must take their bytes in file order.
// Flags for an open function, data object or string, and the labels used and defined so far, carry
// state from one record to the next. A failed check throws `Fault`, which `run()` turns into error
// text and an offset, so the readers between need no failure returns.
struct Fault {
    std::string text;
    size_t offset;
};

// Good for one pass over one input: `run()` resets neither the cursor nor the bracket flags, so
// each file needs a new object. The bytes are only viewed and must outlive the reading.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // `ok` is set only once the whole file has been read. The lines are moved out after the catch,
    // so a broken file still yields every record decoded before the fault.
    IrReadResult run() {
        IrReadResult result;
        try {
            read_file();
            result.ok = true;
        } catch (const Fault& fault) {
            result.error = fault.text;
            result.error_offset = fault.offset;
        }
        result.lines = std::move(lines_);
        return result;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
    // Start of the record being read, the offset reported by `fail()` when none is given. Faults
    // tied to one exact byte, such as a truncated field, pass their own offset instead.
    size_t record_start_ = 0;
    std::vector<std::string> lines_;
    // Set from the first header byte. It changes the layout of later records: DATA_SPACE and
    // ADDRESS_LONG each lack one field in an analyser file, and FUNCTION is refused there.
    bool analyser_ = false;
    bool in_function_ = false;
    // A flag, not a depth: one DATA_END closes whatever DATA, DATA_SPACE or LITERAL opened.
    bool in_data_ = false;
    bool string_open_ = false;   // a 255-byte chunk asks for more
    std::map<uint16_t, size_t> used_labels_;  // label (odd form) -> offset of first use
    std::set<uint16_t> defined_labels_;

    [[noreturn]] void fail(const std::string& text, size_t offset) { throw Fault{text, offset}; }
    [[noreturn]] void fail(const std::string& text) { fail(text, record_start_); }

    uint8_t byte() {
        if (at_ >= bytes_.size()) fail("end of file inside a record", at_);
        return uint8_t(bytes_[at_++]);
    }
    // Low byte first, so the bytes 34 12 give 0x1234. The low byte is read in its own statement
    // because two `byte()` calls in one expression could run in either order and swap the halves.
    uint16_t u16() {
        uint16_t lo = byte();
        return uint16_t(lo | (byte() << 8));
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | (uint32_t(u16()) << 16);
    }
    std::string raw(size_t n) {
        // Compares with the bytes left rather than computing `at_ + n`. `at_` never passes the
        // size, so the subtraction cannot wrap.
        if (bytes_.size() - at_ < n) fail("end of file inside a record", at_);
        std::string text(bytes_.substr(at_, n));
        at_ += n;
        return text;
    }
    // Keeps each record on one line of plain ASCII: a newline byte becomes \x0a, and quotes and
    // backslashes are escaped so the end of the text stays clear. The loop variable is unsigned so
    // that a byte such as 0xE4 prints as \xe4 and is not sign-extended.
    static std::string quoted(const std::string& text) {
        std::string q = "\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                q += '\\';
                q += char(c);
            } else if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                q += hex;
            } else {
                q += char(c);
            }
        }
        return q + "\"";
    }
    // `digits` is a minimum width: 0x1F with 4 gives 001f, while a larger value is printed whole.
    static std::string hex(unsigned value, int digits) {
        char text[16];
        std::snprintf(text, sizeof text, "%0*x", digits, value);
        return text;
    }

    std::string counted() { return raw(byte()); }

    // A label reference: must be defined in the same function.
    std::string use_label(uint16_t label) {
        if (label == 0) fail("label 0 used");
        // Labels are keyed with bit 0 set, so 6 and 7 count as the same label 7. `emplace` keeps
        // the first entry, so a missing definition is reported at the earliest use. Uses may come
        // before the definition; the check waits for the end of the function.
        used_labels_.emplace(uint16_t(label | 1), record_start_);
        return "L" + std::to_string(label);
    }
    std::string define_label(uint16_t label) {
        if (label == 0) fail("label 0 defined");
        // The same odd form as in `use_label()`, so defining 6 and then 7 in one function is a
        // duplicate.
        if (!defined_labels_.insert(uint16_t(label | 1)).second)
            fail("label " + std::to_string(label) + " defined twice");
        return "L" + std::to_string(label);
    }

    // The length counts the flag byte as well as the text: 4 means one flag byte and three
    // characters. With length 0 both are absent, but the label word is still there. That label is
    // only printed and does not count as a use in the function.
    std::string name() {
        uint8_t length = byte();
        uint16_t label = u16();
        std::string text = "name(" + std::to_string(label);
        if (length > 0) {
            uint8_t flags = byte();
            text += " " + hex(flags, 2) + " " + quoted(raw(length - 1u));
        }
        return text + ")";
    }

    // The low four bits hold the kind, 1 to 14, and bits 4 to 6 must be clear. The optional parts
    // follow in a fixed order: space word, pointer word, field offset and width, structure size.
    // Testing them in another order would misread every byte after the first one present.
    std::string type() {
        uint8_t code = byte();
        uint8_t kind = code & 0x7F;
        if (code & 0x70) fail("bad type code " + std::to_string(code));
        if (kind < 1 || kind > 14) fail("bad type code " + std::to_string(code));
        std::string text = std::to_string(kind);
        if (code & ir::kTypeHasSpace) text += "/s" + hex(u16(), 4);
        if (kind == ir::TC_POINTER) text += "/t" + hex(u16(), 4);
        if (ir::type_code_is_field(kind)) {
            unsigned offset = byte();
            unsigned width = byte();
            text += "/b" + std::to_string(offset) + ":" + std::to_string(width);
        }
        if (kind == ir::TC_STRUCT) text += "/z" + std::to_string(u32());
        return text;
    }

    // The length byte counts itself, so 4 means three characters, followed by a 0 byte that is not
    // counted. A length of 0 is refused before `n - 1u` could wrap to a huge size.
    std::string asm_text() {
        uint8_t n = byte();
        if (n == 0) fail("asm text without its length", at_ - 1);
        std::string text = raw(n - 1u);
        if (byte() != 0) fail("asm text not ended by 0", at_ - 1);
        return quoted(text);
    }

    // Prefix order: the code and type come first, then the operands, each a whole tree read by
    // recursion. No length is stored, so one wrong operand count would shift everything after it.
    // The depth limit turns a damaged or endless nesting into a fault before the stack runs out.
    std::string tree(int depth = 0) {
        if (depth > 10000) fail("tree too deep", at_);
        size_t start = at_;
        uint8_t code = byte();
        if (!ir::is_tree_code(code)) fail("bad tree code " + std::to_string(code), start);
        std::string text = "(" + std::to_string(code) + " " + type();
        if (code == ir::TREE_LEAF) {
            text += " " + name();
            text += " " + std::to_string(int32_t(u32()));
            text += " c" + std::to_string(byte());
            uint8_t memory = byte();
            if (memory > 1) fail("bad in-memory byte", at_ - 1);
            text += memory ? " m" : " v";
            return text + ")";
        }
        // These two codes carry text between their operands, so they cannot go through the plain
        // operand loop below.
        if (code == ir::TREE_ASM_CALL || code == ir::TREE_ASM_CALL_ARGS) {
            text += " " + tree(depth + 1);
            text += " " + asm_text();
            if (code == ir::TREE_ASM_CALL_ARGS) text += " " + tree(depth + 1);
            return text + ")";
        }
        int operands = ir::tree_operand_count(code);
        for (int i = 0; i < operands; ++i) text += " " + tree(depth + 1);
        return text + ")";
    }

    // Tests for either side of the function bracket: true demands an open function, false demands
    // that none is open.
    void need_function(bool inside, const char* what) {
        if (inside && !in_function_) fail(std::string(what) + " outside a function");
        if (!inside && in_function_) fail(std::string(what) + " inside a function");
    }
    void need_data(const char* what) {
        if (in_function_) fail(std::string(what) + " inside a function");
    }

    void read_header() {
        uint8_t magic = byte();
        if (magic == ir::kAnalyserMagic) {
            analyser_ = true;
            uint8_t flags = byte();
            if (flags != ir::kAnalyserFlags && flags != ir::kAnalyserFlagsNoWiden)
                fail("bad analyser flag byte", 1);
            lines_.push_back("header CA " + hex(flags, 2));
            return;
        }
        if (magic != ir::kMagic) fail("bad magic byte", 0);
        // Each declarator is evaluated fully before the next, so the four bytes are read in file
        // order. As arguments of a single call their order would not be fixed.
        uint8_t align = byte(), flags = byte(), version = byte(), config = byte();
        // Only bits 2 to 4 may be set, so 0x04 passes and 0x05 fails. The offsets given to these
        // checks are fixed because the header starts at byte 0.
        if (align & 0xE3) fail("bad alignment byte", 1);
        if (flags & 0xF0) fail("bad option-flag byte", 2);
        if (version != ir::kVersion) fail("bad version byte", 3);
        if (config != 0) fail("bad configuration byte", 4);
        lines_.push_back("header CB " + hex(align, 2) + " " + hex(flags, 2));
        for (;;) {
            record_start_ = at_;
            std::string text = counted();
            // An empty counted string ends the header list, so an empty string cannot be an entry
            // in it.
            if (text.empty()) break;
            lines_.push_back("string " + quoted(text));
        }
        lines_.push_back("strings end");
    }

    // Runs at FUNCTION_END, when every definition has been seen. The map is ordered by label, so
    // with several undefined labels the lowest is reported, in its odd form. Clearing both sets
    // lets the next function use the same numbers again.
    void end_function() {
        for (const auto& [label, offset] : used_labels_)
            if (!defined_labels_.count(label))
                fail("label " + std::to_string(label) + " used but not defined in its function",
                     offset);
        used_labels_.clear();
        defined_labels_.clear();
    }

    // The label comes first, then the left and right trees. Each is appended in its own statement
    // to keep the reads in that order.
    std::string branch() {
        std::string text = use_label(u16());
        text += " " + tree();
        return text + " " + tree();
    }

    std::string record(uint8_t code) {
        using namespace ir;
        // Checked before the switch so that no other record can come between the chunks of one
        // string.
        if (string_open_ && code != REC_STRING) fail("string data cut short");
        switch (code) {
        case REC_FILE: return "FILE " + name();
        case REC_LINE: return "LINE " + std::to_string(u32());
        case REC_FRAME_EXTENT: need_function(true, "frame"); return "FRAME " + std::to_string(int32_t(u32()));
        case REC_CASE_LABEL:
        case REC_LABEL: {
            need_function(true, "label");
            std::string text = code == REC_LABEL ? "LABEL " : "CASE_LABEL ";
            text += define_label(u16());
            uint32_t line = u32();
            text += " " + std::to_string(line);
            if (line != 0) {
                uint8_t flag = byte();
                if (flag > 1 || (code == REC_CASE_LABEL && flag != 0)) fail("bad label flag byte");
                text += flag ? " head" : "";
            }
            return text;
        }
        case REC_DATA:
        case REC_DATA_SPACE: {
            need_data("data");
            if (in_data_) fail("data object inside a data object");
            in_data_ = true;
            std::string text = code == REC_DATA ? "DATA " : "DATA_SPACE ";
            text += std::to_string(byte());
            if (code == REC_DATA_SPACE) {
                text += " " + hex(u16(), 4);
                if (!analyser_) text += " " + std::to_string(u32());
            }
            return text + " " + name();
        }
        case REC_PUBLIC:
        case REC_EXTERN: {
            need_function(false, "declaration");
            std::string text = code == REC_PUBLIC ? "PUBLIC " : "EXTERN ";
            text += name();
            text += " " + hex(u16(), 4);
            return text + " " + std::to_string(u32());
        }
        case REC_REAL: {
            need_data("real");
            uint8_t size = byte();
            if (size != 2 && size != 4 && size != 8) fail("bad real size");
            // Eight bytes follow whatever the size byte says; the size is only checked and
            // printed.
            std::string bits = raw(8);
            double value;
            std::memcpy(&value, bits.data(), 8);
            std::ostringstream s;
            s << "REAL " << int(size) << " " << value;
            return s.str();
        }
        case REC_FUNCTION: {
            if (analyser_) fail("function in an analyser file");
            need_function(false, "function");
            if (in_data_) fail("function inside a data object");
            in_function_ = true;
            std::string text = "FUNCTION " + name();
            text += " " + hex(u16(), 4);
            return text + " " + std::to_string(u32());
        }
        case REC_BRANCH_GE: need_function(true, "branch"); return "BRANCH_GE " + branch();
        case REC_BRANCH_GT: need_function(true, "branch"); return "BRANCH_GT " + branch();
        case REC_BRANCH_EQ: need_function(true, "branch"); return "BRANCH_EQ " + branch();
        case REC_BRANCH_LT: need_function(true, "branch"); return "BRANCH_LT " + branch();
        case REC_BRANCH_LE: need_function(true, "branch"); return "BRANCH_LE " + branch();
        case REC_BRANCH_NE: need_function(true, "branch"); return "BRANCH_NE " + branch();
        case REC_INTEGER: {
            need_data("integer");
            uint8_t size = byte();
            if (size != 1 && size != 2 && size != 4) fail("bad integer size");
            // The value always takes four bytes, even for size 1, and is printed as signed: FF FF
            // FF FF gives -1.
            return "INTEGER " + std::to_string(size) + " " + std::to_string(int32_t(u32()));
        }
        case REC_GOTO: need_function(true, "goto"); return "GOTO " + use_label(u16());
        case REC_RETURN: need_function(true, "return"); return "RETURN";
        case REC_RESERVE: need_data("reserve"); return "RESERVE " + std::to_string(u32());
        case REC_STRING: {
            need_data("string");
            std::string text = counted();
            // A full chunk promises another STRING record. Text that exactly fills a chunk
            // therefore needs an empty STRING after it, which clears the flag.
            string_open_ = text.size() == kChunk;
            return "STRING " + std::to_string(text.size()) + " " + quoted(text);
        }
        case REC_SWITCH_WORD: need_function(true, "switch"); return "SWITCH_WORD " + use_label(u16());
        case REC_SWITCH_LONG: need_function(true, "switch"); return "SWITCH_LONG " + use_label(u16());
        case REC_SWITCH_BYTE: need_function(true, "switch"); return "SWITCH_BYTE " + use_label(u16());
        case REC_EXPRESSION: need_function(true, "expression"); return "EXPRESSION " + tree();
        case REC_LITERAL: {
            need_data("literal");
            // Inside a data object a literal label marks the object's own bytes
            // as the literal's storage (a const real initialised by the same
            // constant); elsewhere it opens the literal's data.
            in_data_ = true;
            std::string text = "LITERAL " + std::to_string(byte());
            uint16_t space = u16();
            if (space != 0) fail("literal with a space word");
            text += " " + name();
            return text;
        }
        case REC_SWITCH_TABLE: return switch_table();
        case REC_SPACE_NAME: return "SPACE_NAME " + name();
        case REC_TEXT: return "TEXT " + quoted(counted());
        case REC_POSITION: {
            std::string text = "POSITION " + std::to_string(u32());
            text += ":" + std::to_string(u16());
            text += " " + std::to_string(u32());
            return text + ":" + std::to_string(u16());
        }
        case REC_ADDRESS_WORD:
        case REC_ADDRESS_BYTE:
        case REC_ADDRESS_LONG: {
            need_data("address");
            std::string text = code == REC_ADDRESS_WORD ? "ADDRESS_WORD " : code == REC_ADDRESS_BYTE ? "ADDRESS_BYTE " : "ADDRESS_LONG ";
            text += name();
            if (code == REC_ADDRESS_LONG && !analyser_) text += " " + hex(u16(), 4);
            return text + " " + std::to_string(int32_t(u32()));
        }
        case REC_EQUATE: {
            need_function(false, "equate");
            if (byte() != 0) fail("equate without its 0 byte");
            std::string text = "EQUATE " + name();
            return text + " " + hex(u32(), 4);
        }
        case REC_ASM: {
            uint8_t n = byte();
            if (n == 0) fail("empty asm chunk");
            return "ASM " + quoted(raw(n));
        }
        case REC_SECTION: {
            need_function(false, "section");
            std::string text = "SECTION " + hex(u16(), 4);
            return text + " " + quoted(counted());
        }
        case REC_DATA_END:
            if (!in_data_) fail("data end without a data object");
            in_data_ = false;
            return "DATA_END";
        case REC_FUNCTION_END:
            need_function(true, "function end");
            // The labels are checked while the function still counts as open; only then is the
            // bracket closed.
            end_function();
            in_function_ = false;
            return "FUNCTION_END";
        case REC_DEBUG_LABEL:
        case REC_DEBUG_SYMBOL:
        case REC_DEBUG_FILE: {
            if (byte() != 0) fail("debug record without its 0 byte");
            const char* what = code == REC_DEBUG_LABEL ? "DEBUG_LABEL " : code == REC_DEBUG_SYMBOL ? "DEBUG_SYMBOL " : "DEBUG_FILE ";
            return what + name();
        }
        case REC_REGISTER_ARG: need_function(true, "register argument"); return "REGISTER_ARG " + type();
        case REC_ARGUMENT_BYTES: need_function(true, "argument bytes"); return "ARGUMENT_BYTES " + std::to_string(u32());
        case REC_LINE_RANGE: {
            need_function(true, "line range");
            std::string text = "LINE_RANGE " + std::to_string(u32());
            return text + " " + std::to_string(u32());
        }
        default: fail("unknown record code " + std::to_string(code));
        }
    }

    // The table's own label is defined here, while the default and case labels are uses that must
    // be defined elsewhere in the function. Run and list entries may be mixed in any order until
    // the closing code.
    std::string switch_table() {
        need_function(true, "switch table");
        if (byte() != 0) fail("switch table without its 0 byte");
        uint16_t table = u16();
        define_label(table);
        std::string text = "SWITCH_TABLE L" + std::to_string(table);
        text += " default " + use_label(u16());
        uint16_t count = u16();
        uint16_t kind = u16();
        if (kind != 1 && kind != 2 && kind != 4) fail("bad switch kind");
        text += " cases " + std::to_string(count) + " kind " + std::to_string(kind);
        unsigned seen = 0;
        for (;;) {
            size_t start = at_;
            uint8_t code = byte();
            if (code == ir::REC_CASE_RUN) {
                uint16_t span = u16();
                int32_t first = int32_t(u32());
                text += " | run " + std::to_string(first) + ":";
                // A run stores only its first value: first 10 with span 3 gives the labels for 10,
                // 11 and 12.
                for (unsigned i = 0; i < span; ++i) text += " " + use_label(u16());
                // Values of the run that go to the default label are no cases.
                seen += span;
            } else if (code == ir::REC_CASE_LIST) {
                uint16_t n = u16();
                text += " | list";
                for (unsigned i = 0; i < n; ++i) {
                    int32_t value = int32_t(u32());
                    text += " " + std::to_string(value) + ":" + use_label(u16());
                }
                seen += n;
            } else if (code == ir::REC_SWITCH_DONE) {
                break;
            } else {
                fail("bad record inside a switch table", start);
            }
        }
        // More entries than cases are allowed. Cases 1, 2 and 4 can be stored as one run from 1
        // with span 4, where 3 goes to the default label: `seen` is 4 and `count` is 3.
        if (seen < count) fail("switch table has fewer entries than cases");
        return text;
    }

    void read_file() {
        read_header();
        while (at_ < bytes_.size()) {
            record_start_ = at_;
            uint8_t code = byte();
            // The line is added only after `record()` returns, so a record that fails leaves no
            // partial line.
            lines_.push_back(std::to_string(code) + " " + record(code));
        }
        // Moves the default fault offset to the end of the file, where the missing closing record
        // would have been.
        record_start_ = at_;
        if (string_open_) fail("string data cut short");
        if (in_data_) fail("data object not ended");
        if (in_function_) fail("function not ended");
    }
};

}  // namespace

// The result owns its strings, so the input bytes may go away after the call.
IrReadResult read_intermediate(std::string_view bytes) { return Reader(bytes).run(); }

std::string dump_intermediate(std::string_view bytes) {
    IrReadResult result = read_intermediate(bytes);
    std::string text;
    for (const std::string& line : result.lines) text += line + "\n";
    if (!result.ok)
        text += "error at " + std::to_string(result.error_offset) + ": " + result.error + "\n";
    return text;
}

// The debug information tables of -x and the analyser output, read back the
// way the debugger reads the debug section: the data records are laid out
// into a section image, labels resolved to offsets, and the file descriptor,
// function descriptors, symbol entries, type-descriptor lists, structure
// descriptors and cross-reference blocks are followed through their links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/debug_tables.h"
#include "tools/parser/symbols.h"
#include "tools/parser/testing/ir_reader.h"
#include "tools/parser/types.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

// The debug section as the data records of the intermediate file lay it out.
struct DebugImage {
    // Filled by lay_out() in record order, integers most significant byte first. An offset into
    // this vector serves as an address in the tables, and 0 as a null link.
    std::vector<uint8_t> bytes;
    // Debug label number to the offset of the data that follows its 213 record.
    std::map<int, size_t> labels;
    std::map<size_t, std::string> symbol_addresses;  // 4-byte addresses of named objects
    std::map<size_t, int32_t> symbol_offsets;        // the offsets added to those objects
    std::vector<size_t> file_entries;                // offsets of the 215 records
    std::vector<std::string> file_texts, function_texts;
    std::map<size_t, std::vector<std::string>> strings;  // 187 texts by offset
    std::map<size_t, int> code_addresses;                // addresses of code labels (odd form)
    // Collects one line for each label defined twice or not at all. The tests expect it empty
    // before they trust any link, since a bad link would lead to unrelated bytes.
    std::string problem;

    // A read that would pass the end gives all ones instead of 0, because 0 ends chains and entry
    // arrays: a truncated table must not look like a properly closed one.
    uint32_t word(size_t at) const {
        if (at + 4 > bytes.size()) return 0xFFFFFFFF;
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    }
    // Type words are stored least significant byte first, unlike the other words, so the four
    // bytes are turned round: 18 00 00 40 in the image gives 0x40000018, a pointer to int.
    uint32_t type_word(size_t at) const {
        uint32_t w = word(at);
        return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
    }
    // Stops at the 0 byte or at the end of the image, so an offset outside it gives an empty
    // string.
    std::string string_at(size_t at) const {
        std::string s;
        while (at < bytes.size() && bytes[at]) s += char(bytes[at++]);
        return s;
    }
    // A name entry is its text, a 0 and one more byte: the storage class of a symbol, the kind of
    // a structure or the processor of a file. For "x", 0, 6 the result is 6; 0xFF means that the
    // image ended first.
    uint8_t byte_after_string(size_t at) const {
        size_t end = at;
        while (end < bytes.size() && bytes[end]) ++end;
        return end + 1 < bytes.size() ? bytes[end + 1] : 0xFF;
    }
};

// "name(5)" gives 5; "name(3 81 "t")" gives 3 and the text t.
void parse_name(const std::string& line, int& label, std::string& text) {
    size_t at = line.find("name(");
    label = 0;
    text.clear();
    if (at == std::string::npos) return;
    // Skips the five characters of "name(" and reads up to the first non-digit, so "name(3 81 ..."
    // gives 3.
    label = std::atoi(line.c_str() + at + 5);
    size_t q = line.find('"', at);
    size_t close = line.find(')', at);
    // A quote beyond the closing parenthesis belongs to a later field of the line and must not be
    // taken for the name.
    if (q != std::string::npos && q < close) {
        size_t q2 = line.find('"', q + 1);
        text = line.substr(q + 1, q2 - q - 1);
    }
}

// Takes everything between the first and the last quote, so quotes inside the text are kept. A
// line without two quotes gives an empty string.
std::string quoted_text(const std::string& line) {
    size_t q = line.find('"');
    size_t q2 = line.rfind('"');
    return q == std::string::npos || q2 <= q ? std::string() : line.substr(q + 1, q2 - q - 1);
}

// Works in two passes. The first appends the bytes of the debug records and notes where each label
// falls; the second writes label offsets into the 200 records. It has to wait for the end because
// a record may refer to a label that is defined later.
DebugImage lay_out(const std::vector<std::string>& lines) {
    DebugImage image;
    bool debug = false;
    std::vector<std::pair<size_t, int>> fixups;
    std::map<int, bool> code_labels;
    for (const std::string& line : lines) {
        int code = std::atoi(line.c_str());
        if (code == 130 || code == 140) {
            size_t l = line.find(" L");
            // Code labels are kept in their odd form, so L6 and L7 both give 7. They are gathered
            // outside debug blocks too, since the labels stand among the code that the tables
            // refer to.
            if (l != std::string::npos) code_labels[std::atoi(line.c_str() + l + 2) | 1] = true;
        }
        int label = 0;
        std::string text;
        switch (code) {
        case 213:
            debug = true;
            parse_name(line, label, text);
            // The report comes before the assignment; after it the later definition replaces the
            // earlier one.
            if (image.labels.count(label)) image.problem += "label defined twice: " + line + "\n";
            image.labels[label] = image.bytes.size();
            continue;
        case 214:
        case 215:
            debug = true;
            parse_name(line, label, text);
            if (code == 215) {
                // The 215 record adds no bytes itself, so the present size is the offset of the
                // file descriptor that follows.
                image.file_entries.push_back(image.bytes.size());
                image.file_texts.push_back(text);
            } else {
                image.function_texts.push_back(text);
            }
            continue;
        default: break;
        }
        // The same record codes carry ordinary program data. Anything before a 213, 214 or 215
        // record is left out, as its bytes would shift every offset after them.
        if (!debug) continue;
        if (code == 137) {
            // The size in bytes comes first, then the value: "137 INTEGER 2 4" appends 00 04.
            std::istringstream in(line.substr(line.find("INTEGER") + 7));
            int size = 0;
            long long value = 0;
            in >> size >> value;
            // The cast to an unsigned 64-bit value makes a negative number shift as its two's
            // complement bytes: -2 in two bytes gives FF FE.
            for (int i = size - 1; i >= 0; --i) image.bytes.push_back(uint8_t(uint64_t(value) >> (8 * i)));
        } else if (code == 148) {
            std::string s = quoted_text(line);
            for (char c : s) image.bytes.push_back(uint8_t(c));
            // A full piece of 255 characters gets no closing 0, so the bytes of the next record
            // follow it directly.
            if (s.size() < 255) image.bytes.push_back(0);
        } else if (code == 200) {
            parse_name(line, label, text);
            if (!text.empty()) {
                // The address of a named object is not known here. The name and the number at the
                // end of the line are noted under the offset of the word, whose bytes stay 0.
                image.symbol_addresses[image.bytes.size()] = text;
                image.symbol_offsets[image.bytes.size()] = std::atoi(line.c_str() + line.rfind(' ') + 1);
            }
            else if (label)
                fixups.emplace_back(image.bytes.size(), label);
            // Four bytes are reserved for named objects, labels and null links alike, so that
            // later offsets hold whichever it is. Without a name or a label the word remains 0, a
            // null link.
            for (int i = 0; i < 4; ++i) image.bytes.push_back(0);
        } else if (code == 187) {
            // These texts take no bytes, so several in a row share one offset and keep their
            // order. In a cross-reference block they lie at the offset of the count word that
            // follows them.
            image.strings[image.bytes.size()].push_back(quoted_text(line));
        } else {
            // Any other record ends the debug data until the next 213, 214 or 215 record switches
            // it on again.
            debug = false;
        }
    }
    for (auto [at, label] : fixups) {
        auto it = image.labels.find(label);
        // A number that is no debug label may still be a label in the code. Its address is unknown
        // here, so the place is noted and the word left 0; only a number found in neither map is a
        // problem.
        if (it == image.labels.end() && code_labels.count(label)) {
            image.code_addresses[at] = label;
            continue;
        }
        if (it == image.labels.end()) {
            image.problem += "undefined debug label " + std::to_string(label) + "\n";
            continue;
        }
        uint32_t v = uint32_t(it->second);
        // Written most significant byte first to match word(): a label at offset 0x0123 becomes 00
        // 00 01 23.
        for (int i = 0; i < 4; ++i) image.bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    return image;
}

// One 16-byte entry in decoded form: the link to the name, the value, the type word and the link
// to the list, four bytes each. Structure members and enumeration constants use the same layout.
struct Entry {
    std::string name;
    uint8_t storage_class = 0;
    // Stays 0 when address_of is set, because the image holds no address for a named object.
    uint32_t value = 0;
    std::string address_of;  // named object whose address is the value
    int32_t address_offset = 0;  // added to that object's address
    uint32_t type_word = 0;
    uint32_t list = 0;  // type-descriptor word list
};

// A symbol entry array (16 bytes each), up to the entry whose first word is 0.
std::vector<Entry> read_entries(const DebugImage& image, uint32_t at) {
    std::vector<Entry> out;
    // A null link gives no entries at all. The limit of 100 ends the walk when the closing 0 is
    // missing, for example when word() returns all ones past the end of the image.
    for (int guard = 0; guard < 100 && at && image.word(at) != 0; ++guard, at += 16) {
        Entry e;
        uint32_t name = image.word(at);
        e.name = image.string_at(name);
        e.storage_class = image.byte_after_string(name);
        e.value = image.word(at + 4);
        auto named = image.symbol_addresses.find(at + 4);
        if (named != image.symbol_addresses.end()) {
            e.address_of = named->second;
            // Both maps are filled together in lay_out(), so the offset exists wherever the name
            // does.
            e.address_offset = image.symbol_offsets.at(at + 4);
        }
        e.type_word = image.type_word(at + 8);
        e.list = image.word(at + 12);
        out.push_back(e);
    }
    return out;
}

// A function descriptor in decoded form. The file scope is stored in the same shape but without a
// name, so there name is empty and storage_class, called and referenced keep their defaults.
struct Function {
    std::string name;
    uint8_t storage_class = 0;
    uint32_t first_line = 0, last_line = 0, type_word = 0, list = 0;
    std::vector<Entry> symbols;
    std::vector<std::string> called, referenced;
};

struct SourceFile {
    std::string name;
    uint8_t processor = 0;
    std::vector<Function> functions;  // the last one is the file scope
};

// The analyser form puts each count before its names, so only the plain
// form's cross references are read.
std::vector<SourceFile> read_files(const DebugImage& image, bool analyser) {
    std::vector<SourceFile> files;
    for (size_t d : image.file_entries) {
        SourceFile f;
        // The file descriptor is the label right after the 215 record.
        f.name = image.string_at(image.word(d));
        // The name entry of a file carries the processor number where a symbol has its storage
        // class.
        f.processor = image.byte_after_string(image.word(d));
        uint32_t at = image.word(d + 4);
        // Descriptors form a chain through their first word, and 0 ends it. The limit of 50 keeps
        // a chain that loops back on itself from hanging the test.
        for (int guard = 0; guard < 50 && at; ++guard) {
            Function fn;
            // A null name link marks the file scope, which also has no cross references to read.
            uint32_t name = image.word(at + 8);
            if (name) {
                fn.name = image.string_at(name);
                fn.storage_class = image.byte_after_string(name);
            }
            fn.first_line = image.word(at + 12);
            fn.last_line = image.word(at + 16);
            fn.type_word = image.type_word(at + 20);
            fn.list = image.word(at + 24);
            fn.symbols = read_entries(image, image.word(at + 28));
            if (name && !analyser) {
                // The block starts with the count of called functions, followed by the count of
                // referenced objects. Since texts take no bytes, the called names are found at
                // xref and the referenced ones at xref + 4.
                uint32_t xref = image.word(at + 32);
                auto a = image.strings.find(xref);
                if (a != image.strings.end()) fn.called = a->second;
                auto b = image.strings.find(xref + 4);
                if (b != image.strings.end()) fn.referenced = b->second;
                // The stored counts are checked here against the texts, so each test that reads
                // plain tables checks them without asking for it.
                EXPECT_EQ(image.word(xref), fn.called.size()) << fn.name;
                EXPECT_EQ(image.word(xref + 4), fn.referenced.size()) << fn.name;
            }
            f.functions.push_back(fn);
            at = image.word(at);
        }
        files.push_back(f);
    }
    return files;
}

// Everything a test needs from one compilation. A status of 0 has to be checked first, because
// image and files stay empty when no output file was written.
struct Unit {
    int status = -1;
    std::string messages, dump;
    bool framing_ok = false;
    DebugImage image;
    std::vector<SourceFile> files;

    // Gives the first match in file order, or null. The pointer leads into the vectors of this
    // Unit and is valid only as long as they are.
    const Function* function(const std::string& name) const {
        for (const SourceFile& f : files)
            for (const Function& fn : f.functions)
                if (fn.name == name) return &fn;
        return nullptr;
    }
    // Looks in the last descriptor of each file, which is its file scope. Locals and parameters
    // are therefore not found here; they are in the symbols of their function.
    const Entry* file_symbol(const std::string& name) const {
        for (const SourceFile& f : files)
            if (!f.functions.empty())
                for (const Entry& e : f.functions.back().symbols)
                    if (e.name == name) return &e;
        return nullptr;
    }
};

// Writes the sources to a scratch directory, compiles t.c there, and lays out and reads the tables
// of the result. The map needs an entry for t.c; other entries are files for it to include.
Unit compile_unit(const std::map<std::string, std::string>& sources, std::vector<std::string> options) {
    ScratchDir dir;
    for (const auto& [name, text] : sources) dir.write(name, text);
    std::vector<std::string> args = {"-o", "t.i"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("t.c");
    parser_test::RunResult r = run_vpm12(dir, args);
    Unit u;
    u.status = r.status;
    u.messages = r.out + r.err;
    // Without an output file framing_ok stays false and the tables stay empty, while status and
    // messages are already set for the caller.
    if (!dir.exists("t.i")) return u;
    std::string bytes = dir.read("t.i");
    IrReadResult read = read_intermediate(bytes);
    u.framing_ok = read.ok;
    u.dump = dump_intermediate(bytes);
    u.image = lay_out(read.lines);
    // The two table forms order their cross references differently, so read_files() has to be told
    // which one the options asked for.
    bool analyser = std::find(options.begin(), options.end(), "-an") != options.end();
    u.files = read_files(u.image, analyser);
    return u;
}

Unit compile_unit(const std::string& source, std::vector<std::string> options = {"-x"}) {
    return compile_unit({{"t.c", source}}, options);
}

// Returns the first entry of that name, or null, so a test can also assert that something is not
// described.
const Entry* find(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// The top two bits of a type word hold the outermost derivation, each inner one takes the next two
// bits down, and the low byte is the basic type. An array of pointers to char is 3 << 30 | 1 << 28
// | 8 = 0xD0000008.
constexpr uint32_t kPointer = 1u << 30;
constexpr uint32_t kFunction = 2u << 30;
constexpr uint32_t kArray = 3u << 30;

TEST(DebugTables, TypeWordsAndCodeTables) {
    struct Case {
        uint8_t basic;
        // Outermost derivation first. Twelve levels of two bits fill the 24 bits above the basic
        // code, so twelve pointers to code 80 (0x50) give 0x55555550, and a thirteenth leaves the
        // word unchanged.
        std::vector<uint8_t> derivations;
        uint32_t word;
    } cases[] = {
        {24, {}, 24},
        {24, {1}, kPointer | 24},
        {8, {3, 1}, kArray | (1u << 28) | 8},   // array of pointers to char
        {24, {1, 2}, kPointer | (2u << 28) | 24},  // pointer to function returning int
        {80, std::vector<uint8_t>(12, 1), 0x55555550u},
        {80, std::vector<uint8_t>(13, 1), 0x55555550u},  // a 13th level has no room
    };
    for (const Case& c : cases) EXPECT_EQ(debug_type_word(c.basic, c.derivations), c.word) << int(c.basic);

    struct Code {
        // The base type matters only in the TK_ENUM rows: the code of an enumeration depends on
        // the integer type that holds it, from 75 for unsigned char to 78 for unsigned long.
        unsigned kind, enum_base;
        uint8_t code;
    } codes[] = {
        {TK_CHAR, 0, 8},   {TK_UCHAR, 0, 10},  {TK_BITFIELD_CHAR, 0, 11}, {TK_SHORT, 0, 16},
        {TK_USHORT, 0, 17}, {TK_BITFIELD_SHORT, 0, 25}, {TK_BITFIELD_INT, 0, 25}, {TK_INT, 0, 24},
        {TK_UINT, 0, 26},  {TK_LONG, 0, 32},   {TK_ULONG, 0, 33},        {TK_BITFIELD_LONG, 0, 34},
        {TK_FLOAT, 0, 40}, {TK_DOUBLE, 0, 41}, {TK_STRUCT, 0, 72},       {TK_UNION, 0, 73},
        {TK_VOID, 0, 80},  {TK_ENUM, TK_UCHAR, 75}, {TK_ENUM, TK_SHORT, 76}, {TK_ENUM, TK_INT, 77},
        {TK_ENUM, TK_ULONG, 78},
    };
    for (const Code& c : codes) EXPECT_EQ(debug_basic_code(c.kind, c.enum_base), c.code) << c.kind;

    struct Class {
        uint8_t storage;
        uint32_t flags;
        // A parameter's class depends on both: 2, or 7 when it is the first, becomes 14 or 15 in a
        // static frame. With flag 0x400000 a parameter gets the classes of an automatic variable,
        // 3 and 16.
        bool static_frame, first;
        uint8_t expected;
    } classes[] = {
        {STORAGE_NONE, 0, false, false, 6},     {STORAGE_EXTERN, 0, false, false, 6},
        {STORAGE_ALIAS, 0, false, false, 8},    {STORAGE_PARAM, 0, false, false, 2},
        {STORAGE_PARAM, 0, false, true, 7},     {STORAGE_PARAM, 0, true, false, 14},
        {STORAGE_PARAM, 0, true, true, 15},     {STORAGE_PARAM, 0x400000, false, false, 3},
        {STORAGE_PARAM, 0x400000, true, false, 16}, {STORAGE_REGISTER_PARAM, 0, false, false, 5},
        {STORAGE_REGISTER_PARAM, 0, false, true, 22}, {STORAGE_AUTO, 0, false, false, 3},
        {STORAGE_AUTO, 0, true, false, 16},     {STORAGE_ENUM_CONST, 0, false, false, 12},
        {STORAGE_REGISTER, 0, false, false, 4}, {STORAGE_STATIC, 0, false, false, 1},
        {STORAGE_MEMBER, 0, false, false, 9},   {STORAGE_TYPEDEF, 0, false, false, 17},
        {STORAGE_CASE, 0, false, false, 0},
    };
    for (const Class& c : classes) {
        SymbolNode s;
        s.storage = c.storage;
        s.flags = c.flags;
        EXPECT_EQ(debug_storage_class(&s, c.static_frame, c.first), c.expected)
            << int(c.storage) << " " << c.static_frame << c.first;
    }
}

TEST(DebugTables, FileFunctionsAndScopesAreLinked) {
    Unit u = compile_unit(
        "int x;\n"
        "int g(void);\n"
        "int f(int a, long b)\n"
        "{\n"
        "    int c = a;\n"
        "    return c + x + g() + (int)b;\n"
        "}\n"
        "static int h(void) { return 1; }\n"
        "int k(void) { return h(); }\n");
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_TRUE(u.framing_ok) << u.dump;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    ASSERT_EQ(u.files.size(), 1u) << u.dump;
    const SourceFile& file = u.files[0];
    EXPECT_EQ(file.name, "t.c");
    EXPECT_EQ(file.processor, 140);
    EXPECT_EQ(u.image.file_texts, std::vector<std::string>{"t.c"});
    EXPECT_EQ(u.image.function_texts, (std::vector<std::string>{"t.c~f", "t.c~h", "t.c~k"}));
    // Functions in definition order, then the nameless file scope.
    ASSERT_EQ(file.functions.size(), 4u) << u.dump;
    EXPECT_EQ(file.functions[0].name, "f");
    EXPECT_EQ(file.functions[1].name, "h");
    EXPECT_EQ(file.functions[2].name, "k");
    EXPECT_EQ(file.functions[3].name, "");
    EXPECT_EQ(file.functions[3].first_line, 1u);
    // The file scope spans the nine lines of the source.
    EXPECT_EQ(file.functions[3].last_line, 9u);

    const Function* f = u.function("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->storage_class, 6);
    EXPECT_EQ(f->first_line, 3u);
    EXPECT_EQ(f->last_line, 7u);
    // The type word of a function describes its result, here int, without a function derivation.
    EXPECT_EQ(f->type_word, 24u);
    EXPECT_EQ(u.function("h")->storage_class, 1);  // static
    // The first argument is passed in registers; b is on the stack after it.
    const Entry* a = find(f->symbols, "a");
    const Entry* b = find(f->symbols, "b");
    const Entry* c = find(f->symbols, "c");
    ASSERT_TRUE(a && b && c) << u.dump;
    EXPECT_EQ(a->storage_class, 7);
    EXPECT_EQ(a->value, 0u);
    EXPECT_EQ(b->storage_class, 2);
    EXPECT_EQ(b->value, 2u);
    EXPECT_EQ(b->type_word, 32u);
    EXPECT_EQ(c->storage_class, 3);
    EXPECT_EQ(c->value, 2u);  // frame offset -2, written without its sign
    // Cross references: the functions called and the file-level objects read.
    EXPECT_EQ(f->called, std::vector<std::string>{"g"});
    // Only file-level objects appear here: a, b and c are read too but belong to f, and g is
    // listed as a call.
    EXPECT_EQ(f->referenced, std::vector<std::string>{"x"});
    EXPECT_EQ(u.function("k")->called, std::vector<std::string>{"h"});
    EXPECT_TRUE(u.function("h")->symbols.empty());
    // File scope: the object x, addressed by name.
    const Entry* x = u.file_symbol("x");
    ASSERT_NE(x, nullptr) << u.dump;
    EXPECT_EQ(x->storage_class, 6);
    EXPECT_EQ(x->address_of, "x");
    EXPECT_EQ(x->type_word, 24u);
    EXPECT_EQ(u.file_symbol("f"), nullptr);  // functions have their own descriptors
}

// An inline function the unit takes the address of is written after the
// last line of the file; it is described in the file's block like the others,
// with its parameters, and the file scope still closes the chain.
TEST(DebugTables, InlineFunctionWrittenAtTheEndIsDescribed) {
    Unit u = compile_unit(
        "int (*p)(int, int);\n"
        "inline int add(int a, int b) { return a + b; }\n"
        "void f(void) { p = add; }\n",
        {"-x", "-c99"});
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_TRUE(u.framing_ok) << u.dump;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    ASSERT_EQ(u.files.size(), 1u) << u.dump;
    EXPECT_EQ(u.image.function_texts, (std::vector<std::string>{"t.c~f", "t.c~add"}));
    const SourceFile& file = u.files[0];
    ASSERT_EQ(file.functions.size(), 3u) << u.dump;
    EXPECT_EQ(file.functions[1].name, "add");
    EXPECT_EQ(file.functions[2].name, "");
    const Function* add = u.function("add");
    ASSERT_NE(add, nullptr);
    // The lines are those of the definition in the source, although the code of add is written
    // after that of f.
    EXPECT_EQ(add->first_line, 2u);
    EXPECT_EQ(add->last_line, 2u);
    const Entry* a = find(add->symbols, "a");
    const Entry* b = find(add->symbols, "b");
    ASSERT_TRUE(a && b) << u.dump;
    EXPECT_EQ(a->storage_class, 7);  // the first argument, passed in registers
    EXPECT_EQ(b->storage_class, 2);
}

TEST(DebugTables, DerivedTypesAndDescriptorLists) {
    Unit u = compile_unit(
        "int *p;\n"
        "char @far *fp;\n"
        "int arr[7];\n"
        "int (*handler)(int);\n"
        "int plain;\n"
        "unsigned char @dir flags;\n"
        "typedef int *IP;\n"
        "IP one;\n"
        "IP @dir two;\n");
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    // The first list word is the space of the object itself, so @dir puts 0x0080 there for two.
    // Each level then adds a word: @far on the char that fp points to gives 0x3000, and arr has
    // its length, 7. All words but the first follow the order of derivations in the type word.
    struct Case {
        const char* name;
        uint32_t type_word;
        std::vector<uint32_t> list;  // the space word, then one word per level
    } cases[] = {
        {"p", kPointer | 24, {0, 0}},
        {"fp", kPointer | 8, {0, 0x3000}},
        {"arr", kArray | 24, {0, 7}},
        {"handler", kPointer | (2u << 28) | 24, {0, 0x0800, 0}},
        {"flags", 10, {0x0080}},
        {"one", kPointer | 24, {0, 0}},
        {"two", kPointer | 24, {0x0080, 0}},
    };
    for (const Case& k : cases) {
        const Entry* e = u.file_symbol(k.name);
        ASSERT_NE(e, nullptr) << k.name << u.dump;
        EXPECT_EQ(e->type_word, k.type_word) << k.name;
        // A null list has to stop the test, or the loop would read its words from offset 0 of the
        // image and compare unrelated data.
        ASSERT_NE(e->list, 0u) << k.name;
        for (size_t i = 0; i < k.list.size(); ++i)
            EXPECT_EQ(u.image.word(e->list + 4 * i), k.list[i]) << k.name << " word " << i;
    }
    // A plain basic object without space word has no list: it must not borrow
    // another object's description.
    const Entry* plain = u.file_symbol("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->list, 0u);
}

// A structure descriptor is a link to the tag, one 16-byte entry per member, a null word and the
// size. An object reaches it through its list, after the space word and one word for each
// derivation.
TEST(DebugTables, StructuresAreDescribedOncePerFile) {
    Unit u = compile_unit(
        "struct node { int v; struct node *next; unsigned bits:3; unsigned more:4; };\n"
        "struct node first, second;\n"
        "struct { char c; long l; } anon;\n"
        "enum colour { RED, GREEN = 200 } paint;\n"
        "union u { int i; char c[3]; } *up;\n");
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    const Entry* first = u.file_symbol("first");
    const Entry* second = u.file_symbol("second");
    ASSERT_TRUE(first && second) << u.dump;
    EXPECT_EQ(first->type_word, 72u);
    // Each list holds the object's space word and the structure descriptor.
    uint32_t d1 = u.image.word(first->list + 4), d2 = u.image.word(second->list + 4);
    // Equal offsets show that both objects share one descriptor; two equal copies would fail here.
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(u.image.string_at(u.image.word(d1)), "node");
    // The byte after the tag tells what is described: 10 for a structure, and below 13 for an
    // enumeration and 11 for a union.
    EXPECT_EQ(u.image.byte_after_string(u.image.word(d1)), 10);
    std::vector<Entry> members = read_entries(u.image, d1 + 4);
    ASSERT_EQ(members.size(), 4u) << u.dump;
    EXPECT_EQ(members[0].name, "v");
    EXPECT_EQ(members[0].storage_class, 9);
    EXPECT_EQ(members[1].name, "next");
    // The int before it takes two bytes.
    EXPECT_EQ(members[1].value, 2u);
    EXPECT_EQ(members[1].type_word, kPointer | 72);
    // The member's list leads back to the same descriptor (space, level, descriptor).
    EXPECT_EQ(u.image.word(members[1].list + 8), d1);
    // Bit-fields: their word is first bit << 8 | width, after the space word.
    EXPECT_EQ(members[2].name, "bits");
    EXPECT_EQ(members[2].type_word, 11u);  // shrunk to a char unit
    EXPECT_EQ(u.image.word(members[2].list + 4), (0u << 8) | 3u);
    // more starts at bit 3, after the three bits of bits, and is 4 wide, so the word is 0x0304.
    // The seven bits together fit one char.
    EXPECT_EQ(u.image.word(members[3].list + 4), (3u << 8) | 4u);
    // The descriptor ends with a null entry and the size.
    size_t end = d1 + 4 + 16 * members.size();
    EXPECT_EQ(u.image.word(end), 0u);
    // Two bytes for v, two for next and one for the char shared by both bit-fields make 5.
    EXPECT_EQ(u.image.word(end + 4), 5u);

    // An untagged structure's name entry is a single 0 byte.
    const Entry* anon = u.file_symbol("anon");
    ASSERT_NE(anon, nullptr);
    uint32_t da = u.image.word(anon->list + 4);
    uint32_t name_entry = u.image.word(da);
    // The link itself is not null; it leads to an empty name. at() throws on an offset outside the
    // image, where string_at() would also give an empty string and hide the mistake.
    EXPECT_EQ(u.image.bytes.at(name_entry), 0);
    EXPECT_EQ(read_entries(u.image, da + 4).size(), 2u);

    // An enumeration: constants with their values, coded by the integer type.
    const Entry* paint = u.file_symbol("paint");
    ASSERT_NE(paint, nullptr);
    // The values 0 and 200 fit an unsigned char, which gives code 75.
    EXPECT_EQ(paint->type_word, 75u);
    uint32_t de = u.image.word(paint->list + 4);
    EXPECT_EQ(u.image.string_at(u.image.word(de)), "colour");
    EXPECT_EQ(u.image.byte_after_string(u.image.word(de)), 13);
    std::vector<Entry> constants = read_entries(u.image, de + 4);
    ASSERT_EQ(constants.size(), 2u);
    EXPECT_EQ(constants[0].name, "RED");
    EXPECT_EQ(constants[0].storage_class, 12);
    EXPECT_EQ(constants[1].value, 200u);
    EXPECT_EQ(constants[1].type_word, 10u);  // unsigned char values

    const Entry* up = u.file_symbol("up");
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->type_word, kPointer | 73);
    // The pointer level adds a word to the list, so the descriptor link is at + 8 here and at + 4
    // for an object of the structure type itself.
    uint32_t du = u.image.word(up->list + 8);
    EXPECT_EQ(u.image.byte_after_string(u.image.word(du)), 11);
}

TEST(DebugTables, IncludedFilesGetTheirOwnDescriptors) {
    Unit u = compile_unit({{"t.c", "#include \"part.h\"\nint main_obj;\nint f(void) { return shared.v + helper(); }\n"},
                      {"part.h", "struct s { int v; } shared;\nint helper(void) { return 2; }\n"}},
                     {"-x"});
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    ASSERT_EQ(u.files.size(), 2u) << u.dump;
    // The header comes first because it ends before the source that includes it does. Each file
    // has one function here, plus its own file scope as the last descriptor.
    EXPECT_EQ(u.files[0].name, "part.h");
    ASSERT_EQ(u.files[0].functions.size(), 2u);
    EXPECT_EQ(u.files[0].functions[0].name, "helper");
    EXPECT_NE(find(u.files[0].functions[1].symbols, "shared"), nullptr);
    EXPECT_EQ(u.files[1].name, "t.c");
    ASSERT_EQ(u.files[1].functions.size(), 2u);
    EXPECT_EQ(u.files[1].functions[0].name, "f");
    EXPECT_NE(find(u.files[1].functions[1].symbols, "main_obj"), nullptr);
    // Lines are counted in t.c alone; those of the header do not add to them.
    EXPECT_EQ(u.files[1].functions[1].last_line, 3u);
}

// A static an included file declares without a value is used, if at all,
// after that file ends: the source file describes it at its own end once
// the unit has used it, and an unused one nowhere (it takes no memory). A
// name declared twice is described once.
TEST(DebugTables, HeaderStaticsWithoutAValueAreDescribedOnceUsed) {
    Unit u = compile_unit({{"t.c", "#include \"part.h\"\nint twice;\nint twice = 2;\nstatic int again;\n"
                                   "static int again;\nint f(void) { return level + given + twice + again; }\n"},
                           {"part.h", "static int level;\nstatic int unused;\nstatic int given = 1;\n"}},
                          {"-x"});
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    ASSERT_EQ(u.files.size(), 2u) << u.dump;
    ASSERT_EQ(u.files[0].name, "part.h");
    ASSERT_FALSE(u.files[0].functions.empty()) << u.dump;
    std::vector<std::string> header, source;
    for (const Entry& e : u.files[0].functions.back().symbols) header.push_back(e.name);
    ASSERT_EQ(u.files[1].name, "t.c");
    ASSERT_FALSE(u.files[1].functions.empty()) << u.dump;
    for (const Entry& e : u.files[1].functions.back().symbols) source.push_back(e.name);
    EXPECT_EQ(header, std::vector<std::string>{"given"}) << u.dump;
    // Only which names are described matters here, so sorting takes their order out of the
    // comparison.
    std::sort(source.begin(), source.end());
    EXPECT_EQ(source, (std::vector<std::string>{"again", "level", "twice"})) << u.dump;
}

TEST(DebugTables, FileNamesFollowThePathOptions) {
    const std::map<std::string, std::string> sources = {
        {"t.c", "#include \"inc/part.h\"\nint f(void) { return shared; }\n"}, {"inc/part.h", "int shared;\n"}};
    Unit plain = compile_unit(sources, {"-x"});
    ASSERT_EQ(plain.status, 0) << plain.messages;
    // With -x alone a name is kept as the include directive spells it, folder included; -xp cuts
    // it to the bare file name and -xf makes it an absolute path.
    EXPECT_EQ(plain.image.file_texts, (std::vector<std::string>{"inc/part.h", "t.c"}));
    Unit bare = compile_unit(sources, {"-x", "-xp"});
    ASSERT_EQ(bare.files.size(), 2u) << bare.dump;
    EXPECT_EQ(bare.files[0].name, "part.h");
    EXPECT_EQ(bare.image.file_texts, (std::vector<std::string>{"part.h", "t.c"}));
    EXPECT_EQ(bare.image.function_texts, std::vector<std::string>{"t.c~f"});
    Unit full = compile_unit(sources, {"-x", "-xf"});
    ASSERT_EQ(full.files.size(), 2u) << full.dump;
    // The scratch directory is part of an absolute path, so only the leading slash and the end of
    // the name can be compared.
    auto ends_with = [](const std::string& s, const std::string& end) {
        return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_EQ(full.files[0].name.front(), '/');
    EXPECT_TRUE(ends_with(full.files[0].name, "/inc/part.h")) << full.files[0].name;
    EXPECT_EQ(full.files[1].name.front(), '/');
    EXPECT_TRUE(ends_with(full.files[1].name, "/t.c")) << full.files[1].name;
}

// Each function lists what it called and read since the one before, in the
// order of the identifier list (newest first, the function's own block
// records after it), however far back a name was declared.
TEST(DebugTables, CrossReferencesOfFunctionsInTurn) {
    // f2 shows the order: it reads c, a and b in that sequence but lists c, b, a, the reverse of
    // their declarations. f4 lists all three again, although earlier functions have used them.
    Unit u = compile_unit(
        "int a, b;\n"
        "int g(void) { return a; }\n"
        "int f1(void) { return b + a + g(); }\n"
        "int c;\n"
        "static int h(int x) { return x + c; }\n"
        "int f2(void) { return c + a + f1() + g() + h(b); }\n"
        "int f3(void) { int k = undeclared(a); return k + f2() + b; }\n"
        "int f4(void) { return a + c + b; }\n");
    // The call of undeclared in f3 has no declaration before it and must still compile, as the
    // table below expects it among the calls.
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    using Names = std::vector<std::string>;
    const struct {
        const char* function;
        Names called, referenced;
    } expected[] = {
        {"g", {}, {"a"}},
        {"f1", {"g"}, {"b", "a"}},
        {"h", {}, {"c"}},
        {"f2", {"h", "f1", "g"}, {"c", "b", "a"}},
        {"f3", {"f2", "undeclared"}, {"b", "a"}},
        {"f4", {}, {"c", "b", "a"}},
    };
    for (const auto& e : expected) {
        const Function* f = u.function(e.function);
        ASSERT_NE(f, nullptr) << e.function;
        EXPECT_EQ(f->called, e.called) << e.function;
        EXPECT_EQ(f->referenced, e.referenced) << e.function;
    }
}

TEST(DebugTables, WhatIsDescribed) {
    Unit u = compile_unit(
        "static int unused_static;\n"
        "static int used_static;\n"
        "extern int elsewhere;\n"
        "typedef long L;\n"
        "int f(void) { register int r = 3; static int count; return used_static + elsewhere + r + count++; }\n");
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    EXPECT_EQ(u.file_symbol("unused_static"), nullptr);
    const Entry* used = u.file_symbol("used_static");
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->storage_class, 1);
    // An object that is only declared gets no entry in the file scope, yet it does appear in the
    // references of f below.
    EXPECT_EQ(u.file_symbol("elsewhere"), nullptr);
    // A typedef is a type the user may name: described with -x alone.
    const Entry* l = u.file_symbol("L");
    ASSERT_NE(l, nullptr) << u.dump;
    EXPECT_EQ(l->storage_class, 17);
    const Function* f = u.function("f");
    ASSERT_NE(f, nullptr);
    const Entry* count = find(f->symbols, "count");
    ASSERT_NE(count, nullptr) << u.dump;
    EXPECT_EQ(count->storage_class, 1);
    EXPECT_EQ(count->address_of, "count");
    // The static local count is missing from this list although f reads it, because it is
    // described among the symbols of f.
    EXPECT_EQ(f->referenced, (std::vector<std::string>{"elsewhere", "used_static"}));

    // With -ku the unused static, left out above, is described as well.
    Unit kept = compile_unit("static int unused_static;\ntypedef long L;\nL lv;\n", {"-x", "-ku", "-xx"});
    ASSERT_EQ(kept.status, 0) << kept.messages;
    EXPECT_NE(kept.file_symbol("unused_static"), nullptr) << kept.dump;
    const Entry* td = kept.file_symbol("L");
    ASSERT_NE(td, nullptr) << kept.dump;
    EXPECT_EQ(td->storage_class, 17);
    EXPECT_EQ(td->value, 0u);
}

TEST(DebugTables, ALocalNoCodeRefersToHasNoHome) {
    // step is 2 wherever it is read: no code stores or reads it, in main
    // (which has no frame) as in other (whose frame holds kept). In a function with an asm
    // statement every local keeps its place.
    Unit u = compile_unit(
        "int counter;\nint twice(int v) { return v + v; }\n"
        "int main(void) { int step = 2; counter = twice(counter + step); return counter; }\n"
        "int other(void) { int step = 2; int kept; kept = twice(counter + step); return kept + twice(kept); }\n"
        "int with_asm(void) { int step = 2;\n#asm\n nop\n#endasm\n return counter + step; }\n");
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    const struct {
        const char* function;
        const char* name;
        int storage_class;
    } cases[] = {
        {"main", "step", 32}, {"other", "step", 32}, {"other", "kept", 3}, {"with_asm", "step", 3},
    };
    for (const auto& c : cases) {
        const Function* f = u.function(c.function);
        ASSERT_NE(f, nullptr) << c.function;
        const Entry* e = find(f->symbols, c.name);
        ASSERT_NE(e, nullptr) << c.function << " " << c.name << u.dump;
        EXPECT_EQ(e->storage_class, c.storage_class) << c.function << " " << c.name;
        // Class 32 means no home, so the value must be 0. For the locals that keep a place, the
        // offset is left open, since it depends on the frame layout.
        if (c.storage_class == 32) {
            EXPECT_EQ(e->value, 0u) << c.function << " " << c.name;
        }
    }
}

TEST(DebugTables, NothingOfABlockTakenAwayWithDeadCode) {
    // The loop never runs: it goes, with the nested block whose local shares
    // its place with the inner counter and with its static local.
    Unit u = compile_unit(
        "int g;\n"
        "void f(void) { for (g = 0; g == 14; g++) { int i; for (i = 0; i < 3; i++) g = i;\n"
        "  { int k; static int s; k = g; g = k + s++; } } }\n");
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    const Function* f = u.function("f");
    ASSERT_NE(f, nullptr) << u.dump;
    EXPECT_EQ(find(f->symbols, "k"), nullptr) << u.dump;
    EXPECT_EQ(find(f->symbols, "s"), nullptr) << u.dump;
    // No entry may remain for the nested block itself either.
    EXPECT_EQ(find(f->symbols, "{"), nullptr) << u.dump;
}

TEST(DebugTables, StaticFrameOfANostackFunction) {
    Unit u = compile_unit("int @nostack f(int a) { int t = a; return t; }\n");
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    const Function* f = u.function("f");
    ASSERT_NE(f, nullptr);
    const Entry* t = find(f->symbols, "t");
    const Entry* a = find(f->symbols, "a");
    ASSERT_TRUE(t && a) << u.dump;
    EXPECT_EQ(t->storage_class, 16);
    // Without a stack frame the local is addressed by name, as a place in the static block f.L of
    // the function, and the classes are 16 and 15 instead of 3 and 7.
    EXPECT_EQ(t->address_of, "f.L");
    EXPECT_EQ(a->storage_class, 15);
}

struct StaticArgumentsCase {
    const char* source;
    const char* function;
    std::vector<std::pair<const char*, int32_t>> arguments;  // name, offset in the static block
    std::vector<std::string> options;
};

// The arguments of a function without stack frame lie in its static block
// after the result pointer when the result is returned through one (a
// structure, a union, a double unless doubles are single floats). The
// entries give the offsets the generated code reads them at.
TEST(DebugTables, StaticFrameArgumentsAreWhereTheCodeReadsThem) {
    // In mk the two-byte result pointer puts a at 2 and b at 4. In mu the char c has a two-byte
    // slot at 2 with its value in the low byte, hence 3. An 8-byte double moves k from 2 to 10;
    // with -f the result needs no pointer and v is 4 bytes, so v is at 0 and k at 4.
    const StaticArgumentsCase cases[] = {
        {"struct pair { int a, b; };\n"
         "struct pair @nostack mk(int a, int b) { struct pair p; p.a = a; p.b = b; return p; }\n",
         "mk", {{"a", 2}, {"b", 4}}, {"-x"}},
        {"union u { long l; char c; };\nunion u @nostack mu(char c, long l) { union u r; r.l = l + c; return r; }\n",
         "mu", {{"c", 3}, {"l", 4}}, {"-x"}},
        {"double @nostack dbl(double v, int k) { return v * k; }\n", "dbl", {{"v", 2}, {"k", 10}}, {"-x"}},
        {"double @nostack dbl(double v, int k) { return v * k; }\n", "dbl", {{"v", 0}, {"k", 4}}, {"-x", "-f"}},
        {"int @nostack plain(int a, int b) { return a - b; }\n", "plain", {{"a", 0}, {"b", 2}}, {"-x"}},
    };
    for (const StaticArgumentsCase& c : cases) {
        Unit u = compile_unit(c.source, c.options);
        ASSERT_EQ(u.status, 0) << c.source << u.messages;
        ASSERT_EQ(u.image.problem, "") << u.dump;
        const Function* f = u.function(c.function);
        ASSERT_NE(f, nullptr) << c.source;
        // The code generator's own reads of the static block.
        ScratchDir dir;
        // compile_unit() hands back no file, so the source is compiled again with the same options
        // to give the code generator its input.
        dir.write("t.c", c.source);
        std::vector<std::string> args = {"-o", "t.i"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("t.c");
        ASSERT_EQ(run_vpm12(dir, args).status, 0) << c.source;
        std::string command = "cd " + parser_test::quote(dir.path().string()) + " && " +
                              parser_test::quote(std::string(VT_BIN_DIR) + "/vgm12") + " -o t.s t.i >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.source;
        std::string text = dir.read("t.s");
        std::vector<int32_t> read_at;
        // The assembly text puts an underscore before the name: the block that the tables call
        // mk.L is _mk.L here.
        const std::string block = "_" + std::string(c.function) + ".L";
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // Data words and xdef lines can name the block without being reads by the code.
            // Counting a data word could let an entry of the tables confirm itself.
            if (line.find("dc.w") != std::string::npos || line.find("xdef") != std::string::npos) continue;
            // One instruction line may name the block more than once, so the search goes on after
            // each hit.
            for (size_t at = line.find(block); at != std::string::npos; at = line.find(block, at + 1)) {
                size_t after = at + block.size();
                // "_mk.L+4" counts as a read at 4 and the bare name as one at 0. A name followed
                // by a colon is the definition of the block, and one followed by a minus sign is
                // not counted.
                if (after < line.size() && line[after] == '+')
                    read_at.push_back(std::atoi(line.c_str() + after + 1));
                else if (after >= line.size() || (line[after] != '-' && line[after] != ':'))
                    read_at.push_back(0);
            }
        }
        for (const auto& [name, offset] : c.arguments) {
            const Entry* e = find(f->symbols, name);
            ASSERT_NE(e, nullptr) << c.source << name;
            EXPECT_EQ(e->address_of, std::string(c.function) + ".L") << name;
            EXPECT_EQ(e->address_offset, offset) << c.source << name;
            // The check above compares the table with the offset worked out by hand; this one
            // requires the generated code to use the same offset.
            EXPECT_NE(std::find(read_at.begin(), read_at.end(), e->address_offset), read_at.end())
                << c.source << name << "\n" << text;
        }
    }
}

TEST(DebugTables, NothingWithoutTheOptionAndNoFunctionEntriesForDataOnly) {
    const char* source = "int x;\nint f(void) { return x; }\n";
    Unit plain = compile_unit(source, {});
    ASSERT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.image.file_entries.empty());
    EXPECT_EQ(plain.dump.find("DEBUG"), std::string::npos);
    // With -xd the file and its data are described but no function gets a 214 record.
    Unit data_only = compile_unit(source, {"-xd"});
    ASSERT_EQ(data_only.status, 0) << data_only.messages;
    EXPECT_TRUE(data_only.image.function_texts.empty());
    ASSERT_EQ(data_only.files.size(), 1u) << data_only.dump;
    EXPECT_NE(data_only.file_symbol("x"), nullptr);
}

TEST(DebugTables, AnalyserOutputCarriesDataAndTablesWithLines) {
    Unit u = compile_unit("int x = 4;\n\nint f(int a)\n{\n    int b = a;\n    return b + x;\n}\n", {"-an"});
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_TRUE(u.framing_ok) << u.dump;
    EXPECT_NE(u.dump.find("header CA 17"), std::string::npos) << u.dump;
    EXPECT_NE(u.dump.find("131 DATA 0 name(0 81 \"x\")\n137 INTEGER 2 4\n210"), std::string::npos) << u.dump;
    // The analyser form has the data and the tables but no code: no function record appears, while
    // f still has its debug symbol.
    EXPECT_EQ(u.dump.find("FUNCTION"), std::string::npos) << u.dump;
    EXPECT_NE(u.dump.find("214 DEBUG_SYMBOL name(0 00 \"t.c~f\")"), std::string::npos) << u.dump;
    // Each name is followed by its class byte and its line.
    EXPECT_NE(u.dump.find("148 STRING 1 \"b\"\n137 INTEGER 1 3\n137 INTEGER 4 5\n"), std::string::npos)
        << u.dump;
    EXPECT_NE(u.dump.find("148 STRING 1 \"a\"\n137 INTEGER 1 7\n137 INTEGER 4 3\n"), std::string::npos)
        << u.dump;
    Unit widened = compile_unit("int f(char c) { return c; }\n", {"-an", "-nw"});
    EXPECT_NE(widened.dump.find("header CA 1f"), std::string::npos) << widened.dump;
}

TEST(DebugTables, CorpusProgramsGiveLinkedTables) {
    // Every program of the corpus: the tables of -x and of the analyser are
    // framed, every debug label used is defined once, and the file chain ends
    // with the file scope.
    std::filesystem::path corpus = std::filesystem::path(VT_SOURCE_DIR) / "tools/parser/tests/corpus/programs";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        if (entry.path().extension() == ".c") files.push_back(entry.path());
    // The order of a directory listing is unspecified; sorting makes failures appear in the same
    // sequence on each run.
    std::sort(files.begin(), files.end());
    // Without this check a wrong or empty folder would let the test pass with nothing compiled.
    ASSERT_FALSE(files.empty());
    for (const char* mode : {"-x", "-an"}) {
        for (const auto& file : files) {
            std::vector<std::string> options = {mode};
            // The option is chosen by file name, so a new corpus program that needs -c99 must have
            // c99 in its name.
            if (file.filename().string().find("c99") != std::string::npos) options.push_back("-c99");
            Unit u = compile_unit({{"t.c", parser_test::read_file(file)}}, options);
            ASSERT_EQ(u.status, 0) << mode << " " << file.filename() << ": " << u.messages;
            EXPECT_TRUE(u.framing_ok) << mode << " " << file.filename() << "\n" << u.dump;
            EXPECT_EQ(u.image.problem, "") << mode << " " << file.filename();
            // An included file would get a descriptor of its own, so this holds only while the
            // corpus programs do not include files that are described.
            ASSERT_EQ(u.files.size(), 1u) << mode << " " << file.filename();
            ASSERT_FALSE(u.files[0].functions.empty());
            EXPECT_EQ(u.files[0].functions.back().name, "") << mode << " " << file.filename();
        }
    }
}

TEST(DebugTables, ExtendedTablesDescribeLabelsAndMacros) {
    Unit u = compile_unit("#define TWO 2\n#define UNUSED 7\nint f(int a)\n{\n    if (a) goto out;\n    a = TWO;\n"
                     "out:\n    return a;\n}\n",
                     {"-x", "-xx"});
    ASSERT_EQ(u.status, 0) << u.messages;
    ASSERT_TRUE(u.framing_ok) << u.dump;
    ASSERT_EQ(u.image.problem, "") << u.dump;
    const Function* f = u.function("f");
    ASSERT_NE(f, nullptr);
    const Entry* out = find(f->symbols, "out");
    ASSERT_NE(out, nullptr) << u.dump;
    EXPECT_EQ(out->storage_class, 18);
    EXPECT_EQ(out->type_word, 0x58u);
    // The entry's value addresses the labelled statement, whose label is
    // written as one that data may address.
    EXPECT_EQ(u.image.code_addresses.size(), 1u) << u.dump;
    EXPECT_NE(u.dump.find("130 CASE_LABEL"), std::string::npos) << u.dump;
    // The macros the unit used, each with its text.
    EXPECT_NE(u.dump.find("187 TEXT \"#TWO\"\n148 STRING 1 \"2\""), std::string::npos) << u.dump;
    EXPECT_EQ(u.dump.find("#UNUSED"), std::string::npos) << u.dump;
    // Without -xx neither labels nor macros are described.
    Unit plain = compile_unit("#define TWO 2\nint f(int a) { if (a) goto out; a = TWO; out: return a; }\n", {"-x"});
    ASSERT_EQ(plain.status, 0) << plain.messages;
    EXPECT_EQ(find(plain.function("f")->symbols, "out"), nullptr);
    EXPECT_EQ(plain.dump.find("#TWO"), std::string::npos);
    EXPECT_EQ(plain.dump.find("130 CASE_LABEL"), std::string::npos);
}

TEST(DebugTables, TypeTooComplexIsAnError) {
    // Thirteen pointer levels do not fit the twelve places of a type word. debug_type_word() drops
    // the extra level silently, so the compiler itself has to report the error.
    Unit u = compile_unit("int *************deep;\n");
    EXPECT_EQ(u.status, 1);
    EXPECT_NE(u.messages.find("type too complex for debug"), std::string::npos) << u.messages;
    Unit fits = compile_unit("int ************twelve;\n");
    EXPECT_EQ(fits.status, 0) << fits.messages;
    const Entry* e = fits.file_symbol("twelve");
    ASSERT_NE(e, nullptr);
    // Twelve pointer levels fill the upper 24 bits with 0x555555, and the low byte is 0x18, the
    // code 24 of int.
    EXPECT_EQ(e->type_word, 0x55555518u);
}

// The public and extern records of the dump: name to the record codes it got.
std::map<std::string, std::vector<int>> name_records(const std::string& dump) {
    std::map<std::string, std::vector<int>> names;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        int code = std::atoi(line.c_str());
        if (code != 132 && code != 144) continue;
        int label = 0;
        std::string text;
        parse_name(line, label, text);
        // Codes are appended and not replaced, so a name written twice shows up as two codes and
        // fails the comparison with a single one.
        names[text].push_back(code);
    }
    return names;
}

TEST(DebugTables, EachNameIsWrittenOnceAsWhatItFinallyIs) {
    const std::string header =
        "extern int x;\nint f(void);\nextern int y;\nextern int unused;\n"
        "int g(void) { return y; }\nint early = 4;\n";
    const std::string main_file =
        "#include \"part.h\"\nint x = 1;\nint f(void) { return x + g(); }\nint z;\n";
    // x and f are declared in the header and defined later, yet get one public record (132) each.
    // y is used but not defined, so it is extern (144), and unused must have no record at all.
    const std::map<std::string, std::vector<int>> expected = {
        {"early", {132}}, {"f", {132}}, {"g", {132}}, {"x", {132}}, {"y", {144}}, {"z", {132}}};
    for (const char* option : {"-x", "-xx"}) {
        Unit u = compile_unit({{"t.c", main_file}, {"part.h", header}}, {option});
        ASSERT_EQ(u.status, 0) << option << "\n" << u.messages;
        EXPECT_TRUE(u.framing_ok) << option;
        EXPECT_EQ(u.image.problem, "") << option << "\n" << u.dump;
        EXPECT_EQ(name_records(u.dump), expected) << option << "\n" << u.dump;
        // What the header defines is public once the header ends.
        size_t g = u.dump.find("132 PUBLIC name(0 84 \"g\")");
        size_t main_entry = u.dump.find("\"t.c\"");
        // A missing record for g fails as well, because find() then returns npos, the largest
        // value.
        EXPECT_LT(g, main_entry) << option << "\n" << u.dump;
    }
    Unit plain = compile_unit({{"t.c", main_file}, {"part.h", header}}, {});
    ASSERT_EQ(plain.status, 0) << plain.messages;
    // The debug options must not change which names are written, so the same table has to hold
    // without them.
    EXPECT_EQ(name_records(plain.dump), expected) << plain.dump;
}

}  // namespace

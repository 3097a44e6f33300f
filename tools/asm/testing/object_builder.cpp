// Test builders of objects, linked files and libraries.
#include "tools/asm/testing/object_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/asm/object_writer.h"
#include "tools/asm/relocation_flow.h"

namespace {

// Cuts one line into words by a single left-to-right scan and drops the quotes, so later code
// cannot tell "bss" from bss. A carriage return counts as a blank, which lets CRLF text work. On
// false, words keeps what was read before the unclosed quote.
bool split_words(std::string_view line, std::vector<std::string>& words, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Tested only where a word begins, so a#b stays one word and a quoted # is ordinary text.
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // The closing quote ends the word even with no blank after it: "a"b gives the two
                // words a and b. An empty pair of quotes still yields a word, which is how module
                // "" gets its empty name.
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    if (e == 'n') word += '\n';
                    else if (e == '0') word += '\0';
                    else if (e == 'x' && i + 2 <= line.size()) {
                        word += char(std::strtoul(std::string(line.substr(i, 2)).c_str(), nullptr, 16));
                        i += 2;
                    } else word += e;
                } else {
                    word += d;
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Reads a whole word as a number of at most 32 bits. Base 0 also makes a leading 0 octal, so 010
// is 8. On failure value is left untouched, which lets callers preset a default.
bool to_number(const std::string& text, uint32_t& value) {
    // strtoull would accept an empty word as 0, with end already on the terminator.
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Trailing characters fail, as in 12k. A number too large for strtoull comes back as its
    // maximum and so fails the range check too.
    if (*end != 0 || v > 0xFFFFFFFFull) return false;
    value = uint32_t(v);
    return true;
}

// Exactly two hex digits and no prefix: 0A is a byte, while A and 0x0A are not. The casts keep
// negative char values away from isxdigit, whose behaviour is undefined for them.
bool to_hex_byte(const std::string& text, uint8_t& value) {
    if (text.size() != 2 || !std::isxdigit(uint8_t(text[0])) || !std::isxdigit(uint8_t(text[1])))
        return false;
    value = uint8_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// Collects the model statement by statement. Data, symbols and records go straight into file;
// relocations and raw flow bytes wait beside it until finish() turns them into each section's
// flow. Every handler returns false with error set when its words do not fit.
struct Builder {
    ObjectFile file;
    bool started = false;
    // Per section: relocations (laid out at the end) or raw flow bytes.
    std::vector<std::vector<FlowRelocation>> relocations;
    // Indexed like file.sections, as is relocations: whatever adds a section must add an entry to
    // both, or back() and finish() would reach the wrong section.
    std::vector<std::vector<uint8_t>> raw_flows;
    std::string error;

    bool fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // The pointer holds only until the next section is added, since the vector may then move its
    // elements.
    ObjectSection* last_section() { return file.sections.empty() ? nullptr : &file.sections.back(); }

    // Section numbers are 1-based with 0 for no section: if .text and .data were described in that
    // order, .data gives 2. A number is tried first and not compared with the sections present; a
    // name must belong to a section already described, otherwise the result is -1.
    int section_number(const std::string& word) {
        uint32_t n = 0;
        if (to_number(word, n)) return int(n);
        int i = find_section(file, word);
        return i < 0 ? -1 : i + 1;
    }

    // Stops at the first word that is not a byte and leaves i on it. section() goes on parsing
    // from there, while bytes and flow treat any word left over as an error.
    bool take_hex(const std::vector<std::string>& w, size_t& i, std::vector<uint8_t>& out) {
        uint8_t b = 0;
        while (i < w.size() && to_hex_byte(w[i], b)) {
            out.push_back(b);
            ++i;
        }
        return true;
    }

    bool header(const std::vector<std::string>& w) {
        file.magic = w[0] == "linked" ? kLinkedMagic : kObjectMagic;
        // Words come in pairs after the file kind, so a keyword at the end without its number
        // fails. Fields not mentioned keep the defaults of ObjectFile.
        for (size_t i = 1; i < w.size(); i += 2) {
            uint32_t v = 0;
            if (i + 1 >= w.size() || !to_number(w[i + 1], v) || v > 255)
                return fail("bad value of " + w[i]);
            if (w[i] == "proc") file.processor_number = uint8_t(v);
            else if (w[i] == "type") file.processor_type = uint8_t(v);
            else return fail("unknown word " + w[i]);
        }
        started = true;
        return true;
    }

    bool section(const std::vector<std::string>& w) {
        if (w.size() < 2) return fail("section needs a name");
        ObjectSection s;
        s.name = w[1];
        size_t i = 2;
        // Words are handled strictly in order and i always points past the current one. A keyword
        // whose number is missing or malformed matches no branch and ends up as an unknown section
        // word.
        while (i < w.size()) {
            const std::string& word = w[i++];
            uint32_t v = 0;
            bool is_attribute = false;
            for (const auto& a : section_attribute_names()) {
                if (word == a.keyword) {
                    s.attributes |= a.bit;
                    is_attribute = true;
                }
            }
            if (is_attribute || word == "none") continue;
            if (word == "init") {
                s.name_marks |= kSectionInitMark;
            } else if (word == "nocontents") {
                s.no_contents = true;
            } else if (word == "data") {
                take_hex(w, i, s.data);
            } else if ((word == "at" || word == "logical" || word == "reserve") && i < w.size() &&
                       to_number(w[i], v)) {
                ++i;
                // Sets both addresses, so logical has to follow at: "at 0x100 logical 0x200" keeps
                // the two apart, while the reverse order leaves both at 0x100.
                if (word == "at") s.physical_address = s.logical_address = v;
                else if (word == "logical") s.logical_address = v;
                else s.reserved_size = v;
            } else if (word == "fill" && i + 1 < w.size() && to_number(w[i], v)) {
                uint32_t b = 0;
                if (!to_number(w[i + 1], b)) return fail("bad fill byte");
                // Appends after whatever data is there already, so data and fill combine in the
                // order written: "data 01 fill 2 0xFF" gives 01 FF FF.
                s.data.insert(s.data.end(), v, uint8_t(b));
                i += 2;
            } else {
                return fail("unknown section word " + word);
            }
        }
        file.sections.push_back(std::move(s));
        relocations.emplace_back();
        raw_flows.emplace_back();
        return true;
    }

    // Belongs to the section added last at this moment. Relocations may come in any order of
    // position, because finish() sorts them.
    bool reloc(const std::vector<std::string>& w) {
        if (!last_section()) return fail("reloc before any section");
        FlowRelocation r;
        uint32_t pos = 0, kind = 0, index = 0;
        if (w.size() < 4 || !to_number(w[1], pos) || !to_number(w[2], kind) || kind > 15 ||
            !to_number(w[3], index) || index > kFlowIndexMax)
            return fail("reloc needs POS KIND INDEX");
        r.position = pos;
        r.kind = uint8_t(kind);
        r.index = uint16_t(index);
        for (size_t i = 4; i < w.size(); ++i) {
            uint32_t v = 0;
            if (w[i] == "pc") r.pc_relative = true;
            else if (w[i] == "wide") r.wide_index = true;
            else if (w[i] == "addend" && i + 1 < w.size() && to_number(w[i + 1], v)) {
                r.addend_high = v;
                ++i;
            } else if (w[i] == "ext" && i + 1 < w.size() && to_number(w[i + 1], v) && v < 256) {
                r.extended_code = uint8_t(v);
                ++i;
                // The offset is optional: the next word is taken only if it is a number. In "ext 2
                // pc" the word pc is left for the loop to read as a flag.
                if (i + 1 < w.size() && to_number(w[i + 1], v)) {
                    r.extended_offset = v;
                    ++i;
                }
            } else {
                return fail("unknown reloc word " + w[i]);
            }
        }
        relocations.back().push_back(r);
        return true;
    }

    bool symbol(const std::vector<std::string>& w) {
        SymbolRecord s;
        if (w.size() < 3 || !to_number(w[2], s.value)) return fail("symbol needs NAME VALUE");
        s.name = w[1];
        for (size_t i = 3; i < w.size(); ++i) {
            const std::string& word = w[i];
            // As the last word of the line, section has no operand, falls through to the flag
            // table and is reported as an unknown symbol word.
            if (word == "section" && i + 1 < w.size()) {
                int n = section_number(w[++i]);
                if (n < 0 || n > 255) return fail("unknown section " + w[i]);
                s.section = uint8_t(n);
            } else if (word == "weak") {
                s.weak = true;
            } else {
                static const std::pair<const char*, uint8_t> kFlags[] = {
                    {"defined", SF_DEFINED}, {"referenced", SF_REFERENCED}, {"public", SF_PUBLIC},
                    {"zpage", SF_ZPAGE},     {"absolute", SF_ABSOLUTE},     {"bit", SF_BIT},
                    {"long", SF_LONG},       {"code", SF_CODE}};
                bool found = false;
                for (const auto& [flag_word, bit] : kFlags) {
                    if (word == flag_word) {
                        s.flags |= bit;
                        found = true;
                    }
                }
                if (!found) return fail("unknown symbol word " + word);
            }
        }
        file.symbols.push_back(std::move(s));
        return true;
    }

    // The section must be described before this line for its attributes to be copied.
    bool xdef(const std::vector<std::string>& w) {
        SymbolRecord s;
        // A wrong word count gives -1, and the test below then stops before it reads w[2], which
        // may not exist.
        int n = w.size() == 4 ? section_number(w[3]) : -1;
        if (n < 0 || !to_number(w[2], s.value)) return fail("xdef needs NAME VALUE SECTION");
        s.name = w[1];
        s.section = uint8_t(n);
        s.flags = SF_DEFINED | SF_PUBLIC;
        // Section 0 means the value belongs to no section, hence absolute. A number beyond the
        // sections described so far adds no flags to defined and public.
        if (n == 0) {
            s.flags |= SF_ABSOLUTE;
        } else if (size_t(n) <= file.sections.size()) {
            uint8_t a = file.sections[size_t(n) - 1].attributes;
            if (a & SA_CODE) s.flags |= SF_CODE;
            if (a & SA_ZPAGE) s.flags |= SF_ZPAGE;
            if (a & SA_ABS) s.flags |= SF_ABSOLUTE;
            if (a & SA_BIT) s.flags |= SF_BIT;
            if (a & SA_LONG) s.flags |= SF_LONG;
        }
        file.symbols.push_back(std::move(s));
        return true;
    }

    bool debug(const std::vector<std::string>& w) {
        DebugRecord d;
        uint32_t kind = 0, section = 0;
        if (w.size() < 4 || !to_number(w[2], d.address) || !to_number(w[3], section) ||
            section > 255)
            return fail("debug needs KIND ADDRESS SECTION");
        bool found = false;
        for (const auto& k : debug_kind_names()) {
            if (w[1] == k.word) {
                kind = k.kind;
                found = true;
            }
        }
        // Words are tried first; only a word that is not in the table is read as a number, so
        // kinds without a name can be described too.
        if (!found && (!to_number(w[1], kind) || kind > 255)) return fail("unknown debug kind " + w[1]);
        d.kind = uint8_t(kind);
        d.section = uint8_t(section);
        if (w.size() > 4) d.text = w[4];
        file.debug_records.push_back(std::move(d));
        return true;
    }

    // The first use adds the section, later ones append to it. A newly added section becomes the
    // last one, so bytes, flow or reloc lines after it apply to it and not to the section
    // described before.
    bool info(const std::vector<std::string>& w) {
        int i = find_section(file, kInfoSectionName);
        if (i < 0) {
            ObjectSection s;
            s.name = std::string(kInfoSectionName);
            file.sections.push_back(std::move(s));
            relocations.emplace_back();
            raw_flows.emplace_back();
            i = int(file.sections.size()) - 1;
        }
        append_info_line(file.sections[size_t(i)].data, w.size() > 1 ? w[1] : "");
        return true;
    }

    // Dispatches on the first word; w must not be empty. The header is accepted only once: after
    // it, object and linked are unknown statements.
    bool statement(const std::vector<std::string>& w) {
        const std::string& op = w[0];
        if (!started) {
            if (op != "object" && op != "linked") return fail("description must start with object or linked");
            return header(w);
        }
        if (op == "section") return section(w);
        if (op == "bytes" || op == "flow") {
            if (!last_section()) return fail(op + " before any section");
            size_t i = 1;
            take_hex(w, i, op == "bytes" ? last_section()->data : raw_flows.back());
            if (i != w.size()) return fail("bad hex byte " + w[i]);
            return true;
        }
        if (op == "reloc") return reloc(w);
        if (op == "symbol") return symbol(w);
        if (op == "xdef") return xdef(w);
        if (op == "xref") {
            if (w.size() != 2) return fail("xref needs NAME");
            SymbolRecord s;
            s.name = w[1];
            s.flags = SF_PUBLIC | SF_REFERENCED;
            file.symbols.push_back(std::move(s));
            return true;
        }
        if (op == "debug") return debug(w);
        if (op == "info") return info(w);
        if (op == "module") {
            ModuleRecord m;
            if (w.size() > 1) m.name = w[1];
            file.modules.push_back(std::move(m));
            return true;
        }
        if (op == "msec") {
            ModuleSectionRecord r;
            uint32_t seg = 0;
            if (file.modules.empty() || w.size() < 4 || !to_number(w[1], seg) || seg > 255 ||
                !to_number(w[3], r.physical_address))
                return fail("msec needs a module and SEGMENT NAME PHYS");
            r.segment = uint8_t(seg);
            r.name = w[2];
            // The logical address equals the physical one unless a further number replaces it.
            r.logical_address = r.physical_address;
            for (size_t i = 4; i < w.size(); ++i) {
                if (w[i] == "removed") r.removed = true;
                else if (!to_number(w[i], r.logical_address)) return fail("bad msec word " + w[i]);
            }
            file.modules.back().sections.push_back(std::move(r));
            return true;
        }
        return fail("unknown statement " + op);
    }

    // Runs after the last statement because the size of a section is final only then: bytes may
    // still follow its flow or reloc lines. A section takes its flow either from raw bytes or from
    // relocations, not both.
    bool finish() {
        for (size_t i = 0; i < file.sections.size(); ++i) {
            auto& list = relocations[i];
            if (!raw_flows[i].empty()) {
                if (!list.empty()) return fail("section " + file.sections[i].name + " has reloc and flow");
                FlowLimits limits{file.sections[i].size(), 0xFFFF};
                std::string why;
                if (!decode_relocation_flow(raw_flows[i], limits, file.sections[i].flow, why))
                    return fail("flow of " + file.sections[i].name + ": " + why);
                continue;
            }
            // The flow is built from relocations in ascending position; the stable sort keeps
            // those at the same position in the order they were written.
            std::stable_sort(list.begin(), list.end(),
                             [](const FlowRelocation& a, const FlowRelocation& b) {
                                 return a.position < b.position;
                             });
            file.sections[i].flow = make_relocation_flow(list);
        }
        return true;
    }
};

// Ends the process, so the builders that return a value need no error path for their callers.
[[noreturn]] void die(const std::string& text) {
    std::fprintf(stderr, "object builder: %s\n", text.c_str());
    std::abort();
}

}  // namespace

// Feeds the description to the Builder line by line and then finishes it. The result is moved into
// file only at the very end, so a failure leaves the caller's object as it was. Errors from
// finish() concern a whole section and carry no line number.
bool build_object(std::string_view description, ObjectFile& file, std::string& error) {
    Builder b;
    int line_number = 0;
    while (!description.empty()) {
        size_t end = description.find('\n');
        std::string_view line = description.substr(0, end);
        // Without a newline the rest is the last line, and the emptied view ends the loop.
        description = end == std::string_view::npos ? std::string_view() : description.substr(end + 1);
        // Blank and comment lines count as well, so the number matches the text as written.
        ++line_number;
        std::vector<std::string> words;
        if (!split_words(line, words, b.error) || (!words.empty() && !b.statement(words))) {
            error = "line " + std::to_string(line_number) + ": " + b.error;
            return false;
        }
    }
    if (!b.started) {
        error = "empty description";
        return false;
    }
    if (!b.finish()) {
        error = b.error;
        return false;
    }
    file = std::move(b.file);
    return true;
}

ObjectFile make_object(std::string_view description) {
    ObjectFile file;
    std::string error;
    if (!build_object(description, file, error)) die(error);
    return file;
}

std::vector<uint8_t> object_bytes(const ObjectFile& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!write_object_bytes(file, bytes, error)) die(error);
    return bytes;
}

std::vector<uint8_t> make_object_bytes(std::string_view description) {
    return object_bytes(make_object(description));
}

LibraryFile make_library(const std::vector<std::pair<std::string, std::string>>& members,
                         bool load_all) {
    LibraryFile library;
    library.load_all = load_all ? 1 : 0;
    for (const auto& [name, description] : members) {
        LibraryModule m;
        m.name = name;
        m.object = make_object(description);
        for (const SymbolRecord& s : m.object.symbols) {
            // Both bits must be set: a symbol made by xref is public but not defined, and gets no
            // entry.
            if ((s.flags & (SF_DEFINED | SF_PUBLIC)) == (SF_DEFINED | SF_PUBLIC)) {
                LibraryDirectoryEntry e;
                e.symbol = s.name;
                // Taken before the module is appended, so the current count is the index it will
                // have. Moving the push_back above this loop would make each entry point one too
                // far.
                e.module = library.modules.size();
                library.directory.push_back(std::move(e));
            }
        }
        library.modules.push_back(std::move(m));
    }
    return library;
}

std::vector<uint8_t> library_bytes(const LibraryFile& library) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!write_library_bytes(library, bytes, error)) die(error);
    return bytes;
}

void write_test_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state tested next. A
    // failed open is caught there too, because the state stays failed through write and close.
    out.close();
    if (!out) die("cannot write " + path);
}

// The converter checked by independent tools over the end-to-end corpus:
// every program of tests/e2e/programs is compiled with debug information for
// the HCS12 and the HCS12X, linked, and converted plainly and with +page and
// location lists (-loc; +page 5 on the HCS12: the 16 KB window, and variables
// outside it at their 16-bit addresses; +page 1 on the HCS12X);
// then GNU binutils read the ELF file and what they show is compared with
// what the inspector prints of the linked file and with the assembler listing:
//  - readelf -a -w decodes everything with no warning or error, and
//    llvm-dwarfdump --verify finds no error (where it is installed);
//  - objdump --dwarf=decodedline rows are the line and start records, mapped;
//  - readelf -x of each image section is the data the inspector dumps;
//  - readelf -s values are the inspector's symbol values, mapped;
//  - each function's low_pc and each global variable's DW_OP_addr is the
//    value of its public symbol in .symtab (two mapping paths that must meet;
//    without +page an HCS12 variable's address is its 16-bit address, so only
//    near variables are compared there);
//  - the instruction objdump decodes at each function's low_pc is the first
//    instruction of the function in the assembler listing (its opcode: the
//    listing shows operands before relocation, the same opcode may have two
//    mnemonics, and objdump takes some S12X operand forms a byte short).
// The address mapping is restated here from its documented rules (16 KB
// window under +page on the HCS12, the global-to-paged rules on the HCS12X).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/e2e/e2e_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"
#include "tools/asm/object_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMark = 0x1000000;

struct Failure {
    std::string where;
    std::string what;
};

struct Report {
    std::vector<Failure> failures;
    size_t conversions = 0;
    std::vector<std::pair<std::string, std::string>> to_verify;  // where, ELF file
    void add(const std::string& where, const std::string& what) { failures.push_back({where, what}); }
};

using test_support::capture;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// ---------------------------------------------------------------- the documented mapping

struct Chip {
    int type;          // 2 HCS12, 3 HCS12X
    bool page;         // converted with +page
};

uint32_t global_to_paged(uint32_t a, bool page) {
    if (!page) return a > 0xFFFF ? a | kMark : a;
    if (a >= 0x300000) return ((a >> 14) & 0xFF) << 16 | 0x8000 | (a & 0x3FFF);
    if (a >= 0x140000) return a | kMark;
    if (a >= 0x100000) return ((a >> 10) & 0xFF) << 16 | 0x0800 | (a & 0x3FF);
    if (a >= 0x10000) return ((a >> 12) & 0xFF) << 16 | 0x1000 | (a & 0xFFF);
    return a;
}

// The adjustment of a section whose data lives at `physical` and is addressed at `logical`.
uint32_t hc12_adjustment(uint32_t physical, uint32_t logical, bool page) {
    if (!page) return physical - logical;
    return logical >= 0x8000 && logical <= 0xBFFF ? (physical >> 14) << 16 : 0;
}

struct SectionView {
    std::string name;
    uint32_t adjustment = 0;
    bool image = false;
    uint16_t elf_index = 0;
    std::vector<uint8_t> data;
    bool code = false;
};

std::vector<SectionView> section_views(const ObjectFile& f, Chip chip) {
    std::map<size_t, std::pair<uint32_t, uint32_t>> init_records;
    if (!f.modules.empty() && f.modules.front().name.empty())
        for (const ModuleSectionRecord& r : f.modules.front().sections)
            if (r.segment) init_records[r.segment - 1u] = {r.physical_address, r.logical_address};
    std::vector<SectionView> out;
    uint16_t index = 1;
    for (size_t i = 0; i < f.sections.size(); ++i) {
        const ObjectSection& s = f.sections[i];
        SectionView v;
        v.name = s.name;
        v.image = !s.name.starts_with(".debug") && !s.name.starts_with(".info.");
        if (v.image) v.elf_index = index++;
        v.data = s.data;
        v.code = s.attributes & SA_CODE;
        bool init = s.name_marks & kSectionInitMark;
        auto rec = init_records.find(i);
        if (chip.type == 3 && v.image) {
            if (rec != init_records.end()) v.adjustment = (rec->second.first - rec->second.second) | kMark;
            else if (!init) v.adjustment = (s.physical_address - s.logical_address) | kMark;
        } else if (chip.type == 3 || !init) {
            v.adjustment = hc12_adjustment(s.physical_address, s.logical_address, chip.page && v.image);
        } else if (rec != init_records.end()) {
            // The initialised-segments record: its second word is where the data lives.
            v.adjustment = hc12_adjustment(rec->second.second, rec->second.first, chip.page);
        }
        out.push_back(std::move(v));
    }
    return out;
}

uint32_t mapped(uint32_t value, uint32_t adjustment, Chip chip) {
    uint32_t v = value + adjustment;
    if (chip.type == 3 && (adjustment & kMark)) v = global_to_paged(v & ~kMark, chip.page);
    return v;
}

// ---------------------------------------------------------------- readers of tool output

// "ADDR .dKIND TEXT (SECTION)" lines of vinsp -x -n.
struct LineRecord {
    uint32_t address;
    std::string kind;
    std::string text;
    unsigned section;
};

std::vector<LineRecord> inspector_debug_records(const std::string& listing) {
    std::vector<LineRecord> out;
    static const std::regex row(R"(^([0-9a-f]{8}) \.d(\w+)\s+(.*) \((\d+)\)$)");
    for (const std::string& l : lines_of(listing)) {
        std::smatch m;
        if (std::regex_match(l, m, row))
            out.push_back({uint32_t(std::stoul(m[1], nullptr, 16)), m[2], m[3], unsigned(std::stoul(m[4]))});
    }
    return out;
}

long line_of(const std::string& text) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return -1;
    return std::strtol(text.c_str() + colon + 1, nullptr, 10);
}

// (line, address) of every row the line program must hold.
std::multiset<std::pair<long, uint32_t>> expected_rows(const std::vector<LineRecord>& records,
                                                       const std::vector<SectionView>& sections, Chip chip) {
    std::vector<std::pair<long, uint32_t>> rows;
    std::vector<bool> from_line;
    for (const LineRecord& r : records) {
        if (r.kind != "line" && r.kind != "start" && r.kind != "endfn") continue;
        uint32_t a = r.section ? mapped(r.address, sections[r.section - 1].adjustment, chip) : r.address;
        if (r.kind == "endfn") {
            if (!rows.empty() && rows.back().second == a && from_line.back()) {
                rows.pop_back();
                from_line.pop_back();
            }
            continue;
        }
        long line = r.kind == "start" ? std::strtol(r.text.c_str() + r.text.find(':', r.text.find('~')) + 1, nullptr, 10)
                                      : line_of(r.text);
        rows.push_back({line, a});
        from_line.push_back(r.kind == "line");
    }
    return {rows.begin(), rows.end()};
}

std::multiset<std::pair<long, uint32_t>> decoded_rows(const std::string& dump) {
    std::multiset<std::pair<long, uint32_t>> out;
    static const std::regex row(R"(^\S.*\s+(\d+)\s+0x([0-9a-f]+)(\s+\d+)?\s+x$)");
    for (const std::string& l : lines_of(dump)) {
        std::smatch m;
        if (std::regex_match(l, m, row)) out.insert({std::stol(m[1]), uint32_t(std::stoul(m[2], nullptr, 16))});
    }
    return out;
}

// Symbol name -> value of vinsp -s ("name: 0000abcd section NAME ...").
struct InspectedSymbol {
    std::string name;
    uint32_t value;
    std::string section;
};

std::vector<InspectedSymbol> inspector_symbols(const std::string& listing) {
    std::vector<InspectedSymbol> out;
    static const std::regex row(R"(^(\S+):\s+([0-9a-f]{8}) section (\S+) defined.*$)");
    for (const std::string& l : lines_of(listing)) {
        std::smatch m;
        if (std::regex_match(l, m, row)) out.push_back({m[1], uint32_t(std::stoul(m[2], nullptr, 16)), m[3]});
    }
    return out;
}

// Section data of vinsp -d: "NAME: ..." headers and "   0000   xx xx ..." rows.
std::map<std::string, std::vector<uint8_t>> inspector_data(const std::string& listing) {
    std::map<std::string, std::vector<uint8_t>> out;
    std::string current;
    static const std::regex header(R"(^(\S+): .*$)"), row(R"(^   [0-9a-f]{4}  ((?: [0-9a-f]{2})+)$)");
    for (const std::string& l : lines_of(listing)) {
        std::smatch m;
        if (std::regex_match(l, m, row)) {
            std::istringstream in(m[1].str());
            for (std::string b; in >> b;) out[current].push_back(uint8_t(std::stoul(b, nullptr, 16)));
        } else if (std::regex_match(l, m, header)) {
            current = m[1];
        }
    }
    return out;
}

// Section index -> bytes of readelf -x.
std::map<int, std::vector<uint8_t>> readelf_hex(const std::string& dump) {
    std::map<int, std::vector<uint8_t>> out;
    int current = -1;
    for (const std::string& l : lines_of(dump)) {
        if (l.starts_with("Hex dump of section")) {
            ++current;
            out[current];
            continue;
        }
        if (!l.starts_with("  0x") || l.size() < 13) continue;
        std::string hex = l.substr(13, 36);
        std::istringstream in(hex);
        for (std::string g; in >> g;)
            for (size_t i = 0; i + 1 < g.size(); i += 2) out[current].push_back(uint8_t(std::stoul(g.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Name -> values of the ELF symbol table (readelf -s part of -a).
std::multimap<std::string, uint32_t> elf_symbols(const std::string& dump) {
    std::multimap<std::string, uint32_t> out;
    static const std::regex row(R"(^\s+\d+: ([0-9a-f]{8})\s+\d+ \w+\s+\w+\s+\w+\s+\S+ (\S+)$)");
    for (const std::string& l : lines_of(dump)) {
        std::smatch m;
        if (std::regex_match(l, m, row)) out.insert({m[2], uint32_t(std::stoul(m[1], nullptr, 16))});
    }
    return out;
}

// (name, low_pc) of every subprogram of readelf -w.
std::vector<std::pair<std::string, uint32_t>> subprograms(const std::string& dump) {
    std::vector<std::pair<std::string, uint32_t>> out;
    bool inside = false;
    uint32_t low = 0;
    bool have_low = false;
    static const std::regex low_pc(R"(DW_AT_low_pc\s+: 0x([0-9a-f]+))"), name(R"(DW_AT_name\s+: (\S+))");
    for (const std::string& l : lines_of(dump)) {
        if (l.find("Abbrev Number:") != std::string::npos) {
            inside = l.find("DW_TAG_subprogram") != std::string::npos;
            have_low = false;
            continue;
        }
        std::smatch m;
        if (!inside) continue;
        if (std::regex_search(l, m, low_pc)) {
            low = uint32_t(std::stoul(m[1], nullptr, 16));
            have_low = true;
        } else if (have_low && std::regex_search(l, m, name)) {
            out.push_back({m[1], low});
            inside = false;
        }
    }
    return out;
}

// (name, DW_OP_addr) of every variable of readelf -w at a fixed address.
std::vector<std::pair<std::string, uint32_t>> fixed_variables(const std::string& dump) {
    std::vector<std::pair<std::string, uint32_t>> out;
    bool inside = false;
    uint32_t address = 0;
    bool have = false;
    static const std::regex addr(R"(DW_AT_location\s+: 5 byte block: .*\(DW_OP_addr: ([0-9a-f]+)\))"),
        name(R"(DW_AT_name\s+: (\S+))");
    for (const std::string& l : lines_of(dump)) {
        if (l.find("Abbrev Number:") != std::string::npos) {
            inside = l.find("DW_TAG_variable") != std::string::npos;
            have = false;
            continue;
        }
        std::smatch m;
        if (!inside) continue;
        if (std::regex_search(l, m, addr)) {
            address = uint32_t(std::stoul(m[1], nullptr, 16));
            have = true;
        } else if (have && std::regex_search(l, m, name)) {
            out.push_back({m[1], address});
            inside = false;
        }
    }
    return out;
}

// Address -> instruction bytes (hex digits) of objdump -D.
std::map<uint32_t, std::string> disassembly(const std::string& dump) {
    std::map<uint32_t, std::string> out;
    static const std::regex row(R"(^\s+([0-9a-f]+):\t([0-9a-f ]+)\t\w+.*$)");
    for (const std::string& l : lines_of(dump)) {
        std::smatch m;
        if (!std::regex_match(l, m, row)) continue;
        std::string bytes = m[2];
        bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
        out.emplace(uint32_t(std::stoul(m[1], nullptr, 16)), bytes);
    }
    return out;
}

// The opcode of an instruction's bytes (a page-2 prefix with its second byte).
std::string opcode(const std::string& hex) { return hex.substr(0, hex.starts_with("18") ? 4 : 2); }

// Function name -> bytes of the first instruction after its label in the assembler listing.
std::map<std::string, std::string> listing_first_instructions(const std::string& listing) {
    std::map<std::string, std::string> out;
    static const std::regex label(R"(^\s*\d+\s+(?:L\d+)?_(\w+):\s*$)"),
        instruction(R"(^\s*\d+\s+[0-9a-f]{4}\s+([0-9a-f]{2,})\s+\w+.*$)");
    std::string pending;
    for (const std::string& l : lines_of(listing)) {
        std::smatch m;
        if (std::regex_match(l, m, label)) {
            pending = m[1];
        } else if (!pending.empty() && std::regex_match(l, m, instruction)) {
            out.emplace(pending, m[1]);
            pending.clear();
        }
    }
    return out;
}

// ---------------------------------------------------------------- the corpus

struct Program {
    std::string name;
    std::string path;
    std::vector<int> types{2, 3};
    std::vector<std::string> options;
};

std::vector<Program> corpus() {
    std::vector<Program> out;
    const std::string dir = std::string(VT_SOURCE_DIR) + "/tests/e2e/programs";
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".c") continue;
        Program p;
        p.name = entry.path().stem().string();
        p.path = entry.path().string();
        std::string text = e2e::read_file(p.path);
        std::smatch m;
        static const std::regex targets(R"(/\*\s*targets:([ 0-9]+)\*/)"), options(R"(/\*\s*options:([^*]*)\*/)");
        if (std::regex_search(text, m, targets)) {
            p.types.clear();
            std::istringstream in(m[1].str());
            for (int t; in >> t;) p.types.push_back(t);
        }
        if (std::regex_search(text, m, options)) {
            std::istringstream in(m[1].str());
            for (std::string o; in >> o;) p.options.push_back(o);
        }
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const Program& a, const Program& b) { return a.name < b.name; });
    return out;
}

bool llvm_dwarfdump_present() {
    static const bool present = std::system("llvm-dwarfdump --version >/dev/null 2>&1") == 0;
    return present;
}

void check_conversion(const e2e::Kit& kit, const std::string& dir, const std::string& name, const ObjectFile& linked,
                      const std::string& records, const std::string& symbols_listing, const std::string& data_listing,
                      const std::string& asm_listing, Chip chip, Report& report) {
    const std::string page_option = chip.page ? (chip.type == 3 ? " +page 1 -loc" : " +page 5 -loc") : "";
    const std::string where = name + (chip.type == 3 ? " hcs12x" : " hcs12") + page_option;
    const std::string elf = dir + "/" + name + (chip.page ? "_page" : "") + ".elf";
    int status = 0;
    std::vector<std::string> convert = {kit.bin + "/vdbconv"};
    if (chip.page) convert.insert(convert.end(), {"+page", chip.type == 3 ? "1" : "5", "-loc"});
    convert.insert(convert.end(), {"-o", elf, dir + "/" + name + ".h12"});
    std::string out = capture(convert, &status);
    if (status != 0) return report.add(where, "vdbconv status " + std::to_string(status) + ": " + out);
    ++report.conversions;
    std::vector<SectionView> sections = section_views(linked, chip);

    // readelf decodes all of it, quietly.
    std::string errors = dir + "/readelf.err." + std::to_string(chip.page);
    std::string decoded = dir + "/readelf.out." + std::to_string(chip.page);
    // Wide: the symbol table's names whole (narrow, a long one is cut).
    status = test_support::run({"m68hc11-readelf", "-a", "-w", "-W", elf}, decoded, errors);
    std::string all = e2e::read_file(decoded), complaints = e2e::read_file(errors);
    if (status != 0 || !complaints.empty()) report.add(where, "readelf -a -w: " + complaints.substr(0, 400));

    // llvm-dwarfdump's checks of the DWARF, made for all the files at once.
    report.to_verify.push_back({where, elf});

    // Line rows.
    auto want_rows = expected_rows(inspector_debug_records(records), sections, chip);
    auto got_rows = decoded_rows(capture({"m68hc11-objdump", "--dwarf=decodedline", elf}));
    if (want_rows != got_rows) {
        std::ostringstream s;
        s << "line rows differ: " << want_rows.size() << " records, " << got_rows.size() << " rows;";
        int shown = 0;
        for (const auto& r : want_rows)
            if (!got_rows.count(r) && shown++ < 5) s << " missing " << r.first << "@0x" << std::hex << r.second << std::dec;
        for (const auto& r : got_rows)
            if (!want_rows.count(r) && shown++ < 10) s << " extra " << r.first << "@0x" << std::hex << r.second << std::dec;
        report.add(where, s.str());
    }

    // Section data.
    auto dumped = inspector_data(data_listing);
    std::vector<std::string> hex_command = {"m68hc11-readelf"};
    std::vector<const SectionView*> with_data;
    for (const SectionView& s : sections)
        if (s.image && !s.data.empty()) {
            hex_command.insert(hex_command.end(), {"-x", std::to_string(s.elf_index)});
            with_data.push_back(&s);
        }
    if (!with_data.empty()) {
        hex_command.push_back(elf);
        auto hex = readelf_hex(capture(hex_command));
        for (size_t i = 0; i < with_data.size(); ++i)
            if (hex[int(i)] != dumped[with_data[i]->name])
                report.add(where, "section " + with_data[i]->name + ": readelf -x differs from vinsp -d");
    }

    // Symbol values.
    auto elf_values = elf_symbols(all);
    for (const InspectedSymbol& s : inspector_symbols(symbols_listing)) {
        uint32_t want = s.value;
        auto section = std::find_if(sections.begin(), sections.end(), [&](const SectionView& v) { return v.name == s.section; });
        if (section != sections.end()) want = mapped(s.value, section->adjustment, chip);
        auto [b, e] = elf_values.equal_range(s.name);
        bool found = false;
        for (auto it = b; it != e; ++it) found |= it->second == want;
        if (!found) {
            std::ostringstream m;
            m << "symbol " << s.name << ": want 0x" << std::hex << want << (b == e ? ", not in .symtab" : ", readelf shows 0x");
            if (b != e) m << b->second;
            report.add(where, m.str());
        }
    }

    // Debug information and symbol table agree.
    auto public_value = [&](const std::string& name, uint32_t& value) {
        auto it = elf_values.find("_" + name);
        if (it == elf_values.end() || elf_values.count("_" + name) != 1) return false;
        value = it->second;
        return true;
    };
    for (const auto& [function, low] : subprograms(all)) {
        uint32_t value;
        if (public_value(function, value) && value != low) {
            std::ostringstream m;
            m << "function " << function << ": low_pc 0x" << std::hex << low << ", symbol 0x" << value;
            report.add(where, m.str());
        }
    }
    for (const auto& [variable, address] : fixed_variables(all)) {
        uint32_t value;
        if (!public_value(variable, value) || (chip.type == 2 && !chip.page && value > 0xFFFF)) continue;
        if (value != address) {
            std::ostringstream m;
            m << "variable " << variable << ": DW_OP_addr 0x" << std::hex << address << ", symbol 0x" << value;
            report.add(where, m.str());
        }
    }

    // The code at each function's low_pc.
    auto first = listing_first_instructions(asm_listing);
    const std::vector<std::string> objdump = {"m68hc11-objdump", "-D", "-m", chip.type == 3 ? "m9s12x" : "m68hc12"};
    std::vector<std::string> whole = objdump;
    whole.push_back(elf);
    auto code = disassembly(capture(whole));
    for (const auto& [function, low] : subprograms(all)) {
        auto in_listing = first.find(function);
        if (in_listing == first.end()) continue;
        auto decoded = code.find(low);
        if (decoded == code.end()) {
            // Data inside the code put the sweep out of step: decode from low_pc itself.
            std::ostringstream start, stop;
            start << "--start-address=0x" << std::hex << low;
            stop << "--stop-address=0x" << std::hex << low + 8;
            std::vector<std::string> range = objdump;
            range.insert(range.end(), {start.str(), stop.str(), elf});
            auto from_low = disassembly(capture(range));
            code.insert(from_low.begin(), from_low.end());
            decoded = code.find(low);
        }
        std::string got = decoded == code.end() ? "(nothing)" : opcode(decoded->second);
        if (got != opcode(in_listing->second)) {
            std::ostringstream m;
            m << "function " << function << " at 0x" << std::hex << low << ": objdump shows " << got
              << ", the listing " << opcode(in_listing->second);
            report.add(where, m.str());
        }
    }
}

// llvm-dwarfdump's checks of the DWARF find no error in any file of the
// report (a unit's location lists need its base address, a function's range
// lies in its unit ...). One run takes them all; a file it stops at is
// checked again alone.
void verify_dwarf(Report& report) {
    if (!llvm_dwarfdump_present() || report.to_verify.empty()) return;
    auto verify = [](const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<std::string> argv = {"llvm-dwarfdump", "--verify"};
        for (const auto& f : files) argv.push_back(f.second);
        return capture(argv);
    };
    // Each file's part of the output: from its "Verifying FILE:" line on.
    auto part_of = [](const std::string& out, const std::string& file) -> std::string {
        const size_t at = out.find("Verifying " + file + ":");
        if (at == std::string::npos) return "";
        const size_t end = out.find("\nVerifying /", at + 1);
        return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    const std::string all = verify(report.to_verify);
    for (const auto& f : report.to_verify) {
        std::string part = part_of(all, f.second);
        if (part.empty()) part = verify({f});
        if (part.find("No errors.") != std::string::npos) continue;
        const size_t error = part.find("error:");
        report.add(f.first, "llvm-dwarfdump --verify: " + part.substr(error == std::string::npos ? 0 : error, 400));
    }
}

void check_program(const e2e::Kit& kit, const std::string& root, const Program& p, int type, Report& report) {
    const std::string where = p.name + (type == 3 ? " hcs12x" : " hcs12");
    const std::string dir = root + "/" + p.name + "_" + std::to_string(type);
    fs::create_directories(dir);
    e2e::BuildOptions options;
    options.type = type;
    options.driver_options = p.options;
    options.driver_options.insert(options.driver_options.end(), {"+debug", "-l", "-cl" + dir});
    std::string log;
    if (e2e::compile_only(kit, p.path, dir, options, &log) != 0) return report.add(where, "compile: " + log);
    const e2e::ChipType* chip = e2e::chip_type(type);
    const std::string linked = dir + "/" + p.name + ".h12";
    std::vector<std::string> link = {kit.bin + "/vbind", "-o", linked, kit.lib + "/" + chip->link_file,
                                     dir + "/" + p.name + ".o"};
    if (std::any_of(p.options.begin(), p.options.end(), [](const std::string& o) { return o.rfind("-gcr", 0) == 0; }))
        link.push_back(kit.lib + "/" + chip->pic_library);
    int status = 0;
    std::string link_log = capture(link, &status);
    if (status != 0) return report.add(where, "link: " + link_log);
    std::vector<uint8_t> bytes;
    ObjectFile file;
    if (!read_file_bytes(linked, bytes) || !read_object_file(bytes, file)) return report.add(where, "linked file unreadable");
    const std::string vinsp = kit.bin + "/vinsp";
    std::string records = capture({vinsp, "-x", "-n", linked});
    std::string symbols = capture({vinsp, "-s", linked});
    std::string data = capture({vinsp, "-d", linked});
    std::string asm_listing = e2e::read_file(dir + "/" + p.name + ".ls");
    for (bool page : {false, true})
        check_conversion(kit, dir, p.name, file, records, symbols, data, asm_listing, {type, page}, report);
}

// The corpus is checked in shards that run as separate tests, side by side.
constexpr int kShards = 8;

class ConverterOracles : public ::testing::TestWithParam<int> {};

TEST_P(ConverterOracles, EveryEndToEndProgramReadsTheSameInGnuTools) {
    if (std::system("m68hc11-readelf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "binutils-m68hc1x missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-oracle");
    std::vector<std::pair<const Program*, int>> cases;
    std::vector<Program> programs = corpus();
#ifdef __SANITIZE_ADDRESS__
    // Under the sanitizers every pass runs several times slower: a quarter of the corpus.
    constexpr size_t kEvery = 4;
#else
    constexpr size_t kEvery = 1;
#endif
    for (size_t i = 0; i < programs.size(); i += kEvery)
        for (int t : programs[i].types)
            if (e2e::chip_type(t)) cases.push_back({&programs[i], t});
    ASSERT_GT(cases.size(), 100u / kEvery);
    Report report;
    size_t checked = 0;
    for (size_t i = size_t(GetParam()); i < cases.size(); i += kShards, ++checked)
        check_program(kit, scratch.path(), *cases[i].first, cases[i].second, report);
    verify_dwarf(report);
    EXPECT_EQ(report.conversions, 2 * checked);
    for (size_t i = 0; i < report.failures.size() && i < 60; ++i)
        ADD_FAILURE() << report.failures[i].where << ": " << report.failures[i].what;
    EXPECT_TRUE(report.failures.empty()) << report.failures.size() << " mismatches";
}

INSTANTIATE_TEST_SUITE_P(Shard, ConverterOracles, ::testing::Range(0, kShards));

// Compiles `source` with +debug for the chip `type` into `dir` (without the
// optimiser when `optimise` is false) and links it by the chip's link file
// into `stem`.h12: that file, or "" with the log.
std::string build_debug_program(const e2e::Kit& kit, const std::string& source, const std::string& dir, int type,
                                const std::string& stem, std::string& log, bool optimise = true) {
    const e2e::ChipType* chip = e2e::chip_type(type);
    if (chip == nullptr) {
        log = "no chip type " + std::to_string(type);
        return "";
    }
    fs::create_directories(dir);
    e2e::BuildOptions options;
    options.type = type;
    options.optimise = optimise;
    options.driver_options = {"+debug"};
    if (e2e::compile_only(kit, source, dir, options, &log) != 0) return "";
    const std::string linked = dir + "/" + stem + ".h12";
    int status = 0;
    log = capture({kit.bin + "/vbind", "-o", linked, kit.lib + "/" + chip->link_file, dir + "/" + stem + ".o"}, &status);
    return status == 0 ? linked : "";
}

// Inner blocks become lexical blocks nested by their code ranges, with the
// locals they declare, and tags that no object uses are described: what
// llvm-dwarfdump reads, verified, on both chips, with and without paging.
TEST(ConverterBlocks, InnerBlocksAndUnusedTagsVerify) {
    if (std::system("llvm-dwarfdump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-dwarfdump missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-blocks");
    const std::string source = scratch.file("blocks.c");
    test_support::write_file(source,
                    "enum colour { RED, GREEN, BLUE };\n"
                    "struct unused { int x; char y; };\n"
                    "int g;\n"
                    "@far int f(int a)\n"
                    "{\n"
                    "    int r = a;\n"
                    "    {\n"
                    "        volatile int a = r * 2;\n"
                    "        g = a;\n"
                    "        {\n"
                    "            volatile int inner = a + 1;\n"
                    "            g += inner;\n"
                    "        }\n"
                    "    }\n"
                    "    return r + a;\n"
                    "}\n"
                    "int main(void) { return f(3); }\n");
    for (int type : {2, 3}) {
        const std::string dir = scratch.file("t" + std::to_string(type));
        std::string log;
        const std::string linked = build_debug_program(kit, source, dir, type, "blocks", log);
        ASSERT_FALSE(linked.empty()) << log;
        int status = 0;
        for (const char* paging : {"", type == 3 ? "1" : "5"}) {
            SCOPED_TRACE(std::to_string(type) + " page " + paging);
            const std::string elf = dir + "/blocks.elf";
            std::vector<std::string> convert = {kit.bin + "/vdbconv"};
            if (*paging) convert.insert(convert.end(), {"+page", paging});
            convert.insert(convert.end(), {"-o", elf, linked});
            log = capture(convert, &status);
            ASSERT_EQ(status, 0) << log;
            std::string verify = capture({"llvm-dwarfdump", "--verify", elf}, &status);
            EXPECT_EQ(status, 0) << verify;
            EXPECT_NE(verify.find("No errors."), std::string::npos) << verify;
            std::string info = capture({"llvm-dwarfdump", "--debug-info", elf});
            EXPECT_NE(info.find("DW_TAG_enumeration_type\n                DW_AT_name\t(\"colour\")"), std::string::npos)
                << info;
            EXPECT_NE(info.find("DW_TAG_structure_type\n                DW_AT_name\t(\"unused\")"), std::string::npos);
            // f's parameter a, the first block with its own a, the second
            // block inside it with `inner`: depth by indentation.
            EXPECT_NE(info.find("    DW_TAG_lexical_block"), std::string::npos) << info;
            EXPECT_NE(info.find("      DW_TAG_lexical_block"), std::string::npos) << info;
            EXPECT_NE(info.find("        DW_AT_name\t(\"inner\")"), std::string::npos) << info;
        }
    }
}

// A statement that makes no code (the last case's break before a return)
// has no line row at the next statement's address: the address belongs to
// the return's line, in the linked file's records and in the DWARF line
// table, on both chips.
TEST(ConverterLines, AStatementWithoutCodeHasNoRowAtTheNextStatement) {
    if (std::system("llvm-dwarfdump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-dwarfdump missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-lines");
    const std::string source = scratch.file("pick.c");
    test_support::write_file(source,
                             "int a;\n"
                             "void g(void) { a = 5; }\n"
                             "int pick(int k)\n"
                             "{\n"
                             "    switch (k) {\n"
                             "    case 1: a = 2; break;\n"
                             "    case 2: g(); break;\n"
                             "    }\n"
                             "    return k + a;\n"
                             "}\n"
                             "int main(void) { return pick(2) + pick(1); }\n");
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        const std::string dir = scratch.file("t" + std::to_string(type));
        std::string log;
        const std::string linked = build_debug_program(kit, source, dir, type, "pick", log);
        ASSERT_FALSE(linked.empty()) << log;
        const std::string records = capture({kit.bin + "/vinsp", "-x", linked});
        EXPECT_EQ(records.find("pick.c:7.17"), std::string::npos) << records;
        EXPECT_NE(records.find("pick.c:9.4"), std::string::npos) << records;
        const std::string elf = dir + "/pick.elf";
        int status = 0;
        log = capture({kit.bin + "/vdbconv", "-o", elf, linked}, &status);
        ASSERT_EQ(status, 0) << log;
        // Rows: address, line.
        std::multimap<uint64_t, int> rows;
        static const std::regex row(R"(^0x([0-9a-f]+)\s+(\d+)\s+\d+\s+\d+.*is_stmt\s*$)");
        const std::string table = capture({"llvm-dwarfdump", "--debug-line", elf});
        for (const std::string& l : lines_of(table)) {
            std::smatch m;
            if (std::regex_match(l, m, row)) rows.emplace(std::stoull(m[1], nullptr, 16), std::stoi(m[2]));
        }
        uint64_t at = 0;
        for (const auto& [address, line] : rows)
            if (line == 9) at = address;
        ASSERT_NE(at, 0u) << table;
        EXPECT_EQ(rows.count(at), 1u) << table;
    }
}

// Statements that make no code (continue, an empty statement, a goto, a
// declaration's value made the first part of the loop after it, empty
// branches, blocks of declarations without a value) leave no row of their
// own in the DWARF line table: inside a function every address holds one
// line, and each statement after one of them has its row; on both chips,
// with the optimiser and without.
TEST(ConverterLines, StatementsWithoutCodeLeaveEachAddressOneLine) {
    if (std::system("llvm-dwarfdump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-dwarfdump missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-nocode");
    const std::string source = scratch.file("nocode.c");
    test_support::write_file(source,
                             "int sink;\n"
                             "int loops(int n)\n"
                             "{\n"
                             "    int i = (sink = 3, 0);\n"
                             "    int s = 0;\n"
                             "    while (i < n) {\n"
                             "        if (i++ == 1)\n"
                             "            continue;\n"
                             "        s += i;\n"
                             "    }\n"
                             "    return s;\n"
                             "}\n"
                             "int empties(int k)\n"
                             "{\n"
                             "    sink = k;\n"
                             "    ;\n"
                             "    sink += 1;\n"
                             "    {\n"
                             "        int z;\n"
                             "        z = sink;\n"
                             "        sink = z + k;\n"
                             "    }\n"
                             "    if (k > 2) {\n"
                             "    } else {\n"
                             "    }\n"
                             "    return sink;\n"
                             "}\n"
                             "int jumps(int k)\n"
                             "{\n"
                             "    int r = 0;\n"
                             "    if (k)\n"
                             "        goto out;\n"
                             "    r = 7;\n"
                             "out:\n"
                             "    return r + 1;\n"
                             "}\n"
                             "int main(void) { return loops(4) + empties(3) + jumps(0); }\n");
    for (int type : {2, 3})
        for (bool optimise : {true, false}) {
            SCOPED_TRACE(std::to_string(type) + (optimise ? "" : " -no"));
            const std::string dir = scratch.file("t" + std::to_string(type) + (optimise ? "" : "no"));
            std::string log;
            const std::string linked = build_debug_program(kit, source, dir, type, "nocode", log, optimise);
            ASSERT_FALSE(linked.empty()) << log;
            const std::string elf = dir + "/nocode.elf";
            int status = 0;
            log = capture({kit.bin + "/vdbconv", "-o", elf, linked}, &status);
            ASSERT_EQ(status, 0) << log;
            std::map<uint64_t, std::set<int>> lines_at;
            static const std::regex row(R"(^0x([0-9a-f]+)\s+(\d+)\s+\d+\s+\d+.*is_stmt\s*$)");
            const std::string table = capture({"llvm-dwarfdump", "--debug-line", elf});
            for (const std::string& l : lines_of(table)) {
                std::smatch m;
                if (std::regex_match(l, m, row)) lines_at[std::stoull(m[1], nullptr, 16)].insert(std::stoi(m[2]));
            }
            // A function's first address holds its opening line as well.
            std::set<uint64_t> starts;
            static const std::regex low(R"(DW_AT_low_pc\s+\(0x([0-9a-f]+)\))");
            const std::string info = capture({"llvm-dwarfdump", "--debug-info", elf});
            for (auto it = std::sregex_iterator(info.begin(), info.end(), low); it != std::sregex_iterator(); ++it)
                starts.insert(std::stoull((*it)[1], nullptr, 16));
            std::set<int> lines;
            for (const auto& [address, at] : lines_at) {
                lines.insert(at.begin(), at.end());
                if (!starts.count(address)) {
                    EXPECT_EQ(at.size(), 1u) << std::hex << address << "\n" << table;
                }
            }
            for (int line : {4, 9, 17, 20, 33}) EXPECT_TRUE(lines.count(line)) << line << "\n" << table;
        }
}

// A negative frame offset (OFST set -2: one argument in D, the next on the
// stack) keeps its sign: the frame base is SP - 2 in what readelf and
// llvm-dwarfdump decode, and the stack argument lies where the code reads
// it (OFST+4,s), for a near and a far function, with and without paging.
TEST(ConverterFrames, NegativeFrameOffsetsKeepTheirSign) {
    if (std::system("llvm-dwarfdump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-dwarfdump missing";
    if (std::system("m68hc11-readelf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "binutils-m68hc1x missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-frames");
    const std::string source = scratch.file("frames.c");
    test_support::write_file(source,
                             "int f2(int x, int y) { return x + y; }\n"
                             "@far int f3(int x, int y) { return x + y; }\n"
                             "int f4(int x, int y) { int t[2]; t[0] = x; t[1] = y; return t[0] * t[1]; }\n"
                             "int main(void) { return f2(1, 2) + f3(3, 4) + f4(5, 6); }\n");
    for (int type : {2, 3}) {
        const std::string dir = scratch.file("t" + std::to_string(type));
        std::string log;
        const std::string linked = build_debug_program(kit, source, dir, type, "frames", log);
        ASSERT_FALSE(linked.empty()) << log;
        // The frame offset (OFST) of each function in the compiler's
        // assembly (written beside the source).
        e2e::BuildOptions options;
        options.type = type;
        options.driver_options = {"+debug", "-s"};
        ASSERT_EQ(e2e::compile_only(kit, source, dir, options, &log), 0) << log;
        std::map<std::string, int> ofst;
        std::string function;
        static const std::regex label(R"(^(?:f_|_)(\w+):$)"), set(R"(^OFST:\s+set\s+(-?\d+)$)");
        for (const std::string& l : lines_of(e2e::read_file(fs::path(source).replace_extension(".s").string()))) {
            std::smatch m;
            if (std::regex_match(l, m, label)) function = m[1];
            else if (std::regex_match(l, m, set)) ofst[function] = std::stoi(m[1]);
        }
        ASSERT_EQ(ofst["f2"], -2);
        ASSERT_EQ(ofst["f3"], -2);
        for (const char* paging : {"", type == 3 ? "1" : "5"}) {
            SCOPED_TRACE(std::to_string(type) + " page " + paging);
            const std::string elf = dir + "/frames.elf";
            std::vector<std::string> convert = {kit.bin + "/vdbconv"};
            if (*paging) convert.insert(convert.end(), {"+page", paging});
            convert.insert(convert.end(), {"-o", elf, linked});
            int status = 0;
            log = capture(convert, &status);
            ASSERT_EQ(status, 0) << log;
            // Each function's frame base is SP + OFST, in both readers.
            const std::string info = capture({"llvm-dwarfdump", "--debug-info", elf});
            static const std::regex base(R"re(DW_AT_frame_base\s+\(DW_OP_breg15 ([-+]\d+)\)[\s\S]*?DW_AT_name\s+\("(\w+)"\))re");
            std::map<std::string, int> bases;
            for (auto it = std::sregex_iterator(info.begin(), info.end(), base); it != std::sregex_iterator(); ++it)
                bases[(*it)[2]] = std::stoi((*it)[1]);
            for (const auto& [name, value] : ofst) EXPECT_EQ(bases[name], value) << name << "\n" << info;
            const std::string dump = capture({"m68hc11-readelf", "--debug-dump=info", elf});
            EXPECT_NE(dump.find("(DW_OP_breg15 (r15): -2)"), std::string::npos) << dump;
            EXPECT_EQ(dump.find("65534"), std::string::npos) << dump;
            // y: SP + OFST + 4 in f2 (the return address above it), + 5 in far f3.
            EXPECT_NE(info.find("DW_OP_fbreg +4)\n                  DW_AT_name\t(\"y\")"), std::string::npos) << info;
            EXPECT_NE(info.find("DW_OP_fbreg +5)\n                  DW_AT_name\t(\"y\")"), std::string::npos) << info;
        }
    }
}

// A frame of 32 KB or more (OFST wraps to a negative number in the code,
// which addresses SP + OFST modulo 64 KB) has its frame base at SP plus the
// frame's bytes, not 64 KB below: the array it holds lies at SP and the
// argument the prologue stored at the frame base, on both chips.
TEST(ConverterFrames, AFrameOf32KBOrMoreKeepsItsPositiveBase) {
    if (std::system("llvm-dwarfdump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-dwarfdump missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-bigframe");
    const std::string source = scratch.file("bigframe.c");
    test_support::write_file(source,
                             "int sink;\n"
                             "int f(int n) { char buf[40000]; buf[n] = 1; sink = buf[n] + n; return sink; }\n"
                             "int main(void) { return f(3); }\n");
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        std::string log;
        const std::string linked =
            build_debug_program(kit, source, scratch.file("t" + std::to_string(type)), type, "bigframe", log);
        ASSERT_FALSE(linked.empty()) << log;
        const std::string elf = scratch.file("bigframe" + std::to_string(type) + ".elf");
        int status = 0;
        log = capture({kit.bin + "/vdbconv", "-o", elf, linked}, &status);
        ASSERT_EQ(status, 0) << log;
        const std::string info = capture({"llvm-dwarfdump", "--debug-info", elf});
        static const std::regex base(R"re(DW_AT_frame_base\s+\(DW_OP_breg15 ([-+]\d+)\)\s+DW_AT_calling_convention[^\n]*\s+DW_AT_low_pc[^\n]*\s+DW_AT_high_pc[^\n]*\s+DW_AT_name\s+\("f"\))re");
        static const std::regex buf(R"re(DW_AT_location\s+\(DW_OP_fbreg ([-+]\d+)\)\s+DW_AT_name\s+\("buf"\))re");
        std::smatch b, a;
        ASSERT_TRUE(std::regex_search(info, b, base)) << info;
        ASSERT_TRUE(std::regex_search(info, a, buf)) << info;
        EXPECT_GE(std::stoi(b[1]), 40000) << info;
        EXPECT_EQ(std::stoi(b[1]), -std::stoi(a[1])) << info;
        EXPECT_NE(info.find("DW_OP_fbreg +0)\n                  DW_AT_name\t(\"n\")"), std::string::npos) << info;
    }
}

// Optimised code's location records (-loc): a local whose store sinks below
// its line and register arguments whose register is used again have, in
// what readelf decodes, an empty location from each record that loses them
// (vinsp lists the records), and their home where they hold.
TEST(ConverterLocations, OptimisedHomesAreEmptyWhereTheRecordsSay) {
    if (std::system("m68hc11-readelf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "binutils-m68hc1x missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-locations");
    const std::string source = scratch.file("kept.c");
    test_support::write_file(source,
                             "int g;\n"
                             "int twice(int v) { return v + v; }\n"
                             "int scale(int k) { g = k * 3 + 2; return twice(g + 7); }\n"
                             "int tally(int k)\n"
                             "{\n"
                             "    int s;\n"
                             "    s = k - 1;\n"
                             "    s = s - k + 7;\n"
                             "    g = s + 8;\n"
                             "    s = g + 7;\n"
                             "    return scale(k) + s;\n"
                             "}\n"
                             "int main(void) { return tally(4) - 63; }\n");
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        const std::string dir = scratch.file("t" + std::to_string(type));
        std::string log;
        const std::string linked = build_debug_program(kit, source, dir, type, "kept", log);
        ASSERT_FALSE(linked.empty()) << log;
        const std::string elf = dir + "/kept.elf";
        int status = 0;
        log = capture({kit.bin + "/vdbconv", "-loc", "-o", elf, linked}, &status);
        ASSERT_EQ(status, 0) << log;
        // The records that lose the sunk store of s and the arguments of
        // twice and scale (main has no argument; an int has no word in X).
        std::set<uint32_t> lost;
        static const std::regex record(R"(^([0-9a-f]{8}) \.d(store|start)\s+(\S+)$)");
        std::string function;
        for (const std::string& l : lines_of(capture({kit.bin + "/vinsp", "-x", linked}))) {
            std::smatch m;
            if (!std::regex_match(l, m, record)) continue;
            if (m[2] == "start") function = m[3].str().substr(m[3].str().find('~') + 1);
            else if (function.rfind("main:", 0) != 0 && (m[3] == "-2.2.-" || m[3] == "0.0.-"))
                lost.insert(static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)));
        }
        EXPECT_EQ(lost.size(), 3u);
        std::set<uint32_t> empty_from;
        std::string homes;
        static const std::regex entry(R"(^\s+[0-9a-f]+ ([0-9a-f]+) ([0-9a-f]+) \((.*)\)$)");
        const std::string loc = capture({"m68hc11-readelf", "--debug-dump=loc", elf});
        for (const std::string& l : lines_of(loc)) {
            std::smatch m;
            if (!std::regex_match(l, m, entry)) continue;
            if (m[3].str().empty()) empty_from.insert(static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)));
            else homes += m[3].str() + "\n";
        }
        for (uint32_t a : lost) EXPECT_TRUE(empty_from.count(a)) << std::hex << a << "\n" << loc;
        EXPECT_NE(homes.find("DW_OP_fbreg: -2"), std::string::npos) << loc;
        EXPECT_NE(homes.find("DW_OP_reg"), std::string::npos) << loc;
    }
}

// A local the compiler keeps no place for (its value known wherever it is
// read) is a variable with an empty location, as GNU readelf and
// llvm-dwarfdump read it: no frame slot stands for it.
TEST(ConverterLocations, ALocalWithoutAHomeHasAnEmptyLocation) {
    if (std::system("m68hc11-readelf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "binutils-m68hc1x missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-nohome");
    const std::string source = scratch.file("folded.c");
    test_support::write_file(source,
                             "int counter;\n"
                             "int twice(int v) { return v + v; }\n"
                             "int main(void) { int step = 2; counter = twice(counter + step); return counter; }\n");
    std::string log;
    const std::string linked = build_debug_program(kit, source, scratch.file("t2"), 2, "folded", log);
    ASSERT_FALSE(linked.empty()) << log;
    const std::string elf = scratch.file("folded.elf");
    int status = 0;
    log = capture({kit.bin + "/vdbconv", "-o", elf, linked}, &status);
    ASSERT_EQ(status, 0) << log;
    const std::string info = capture({"m68hc11-readelf", "--debug-dump=info", elf});
    static const std::regex step(R"(DW_AT_location\s+: 0 byte block:\s+\(\)\s+<[0-9a-f]+>\s+DW_AT_name\s+: step)");
    EXPECT_TRUE(std::regex_search(info, step)) << info;
    if (std::system("llvm-dwarfdump --version >/dev/null 2>&1") == 0) {
        const std::string verify = capture({"llvm-dwarfdump", "--verify", elf}, &status);
        EXPECT_EQ(status, 0) << verify;
    }
}

// A local whose store records say from the first address of the body on
// that it is not in its slot, and never that it is again (the optimiser
// kept it in D and dropped the frame), has an empty location: its offset
// from the frame base named the return address. A local stored in its
// slot keeps its place; on both chips, with and without -loc.
TEST(ConverterLocations, ALocalNeverInItsSlotHasAnEmptyLocation) {
    if (std::system("m68hc11-readelf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "binutils-m68hc1x missing";
    const e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    test_support::ScratchDir scratch("vdbconv-noslot");
    const std::string source = scratch.file("noslot.c");
    test_support::write_file(source,
                             "int sink;\n"
                             "int f(int x)\n"
                             "{\n"
                             "    int y;\n"
                             "    y = x;\n"
                             "    sink = y + 1;\n"
                             "    return sink;\n"
                             "}\n"
                             "int g(int a, int b) { int c = b; sink = c + a; return c; }\n"
                             "int main(void) { return f(4) + g(5, 6); }\n");
    for (int type : {2, 3}) {
        std::string log;
        const std::string linked =
            build_debug_program(kit, source, scratch.file("t" + std::to_string(type)), type, "noslot", log);
        ASSERT_FALSE(linked.empty()) << log;
        for (const char* lists : {"", "-loc"}) {
            SCOPED_TRACE(std::to_string(type) + " " + lists);
            const std::string elf = scratch.file("noslot" + std::to_string(type) + lists + ".elf");
            std::vector<std::string> convert = {kit.bin + "/vdbconv"};
            if (*lists) convert.push_back(lists);
            convert.insert(convert.end(), {"-o", elf, linked});
            int status = 0;
            log = capture(convert, &status);
            ASSERT_EQ(status, 0) << log;
            const std::string info = capture({"m68hc11-readelf", "--debug-dump=info", elf});
            static const std::regex y(R"(DW_AT_location\s+: 0 byte block:\s+\(\)\s+<[0-9a-f]+>\s+DW_AT_name\s+: y\b)");
            EXPECT_TRUE(std::regex_search(info, y)) << info;
            static const std::regex c(R"(DW_AT_location\s+: 2 byte block: 91 7e\s+\(DW_OP_fbreg: -2\)\s+<[0-9a-f]+>\s+DW_AT_name\s+: c\b)");
            EXPECT_TRUE(std::regex_search(info, c)) << info;
        }
    }
}

}  // namespace

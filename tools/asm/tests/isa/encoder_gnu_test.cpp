// Cross-check of the encoder against the GNU assembler for the 68HC12
// family, for the three processor kinds: every opcode row is assembled by
// both (one generated line or more per row, plus the GNU assembler's own
// example of every form), and the bytes of each line must agree. Forms the
// GNU assembler lacks are covered by hand vectors from the CPU reference
// tables. Skips with a message when the GNU tools are not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/asm/isa_tables.h"
#include "tools/asm/tests/isa/test_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Processor {
    const char* gnu_option;
    const char* name;  // our -n name
    int variant;
};
const Processor kProcessors[] = {
    {"-m68hc12", "", 0},
    {"-m68hcs12", "s12", 1},
    {"-mm9s12x", "x", 2},
    {"-mm9s12x", "xe", 3},
};

bool gnu_available() {
    return std::system("m68hc11-as --version >/dev/null 2>&1") == 0 &&
           std::system("m68hc11-objcopy --version >/dev/null 2>&1") == 0 &&
           std::system("m68hc11-nm --version >/dev/null 2>&1") == 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/vtisa_gnuXXXXXX";
        if (char* d = mkdtemp(tmpl)) path_ = d;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One line of a unit: the GNU text and ours; the opcode row it exercises (-1 none).
struct UnitLine {
    std::string gnu;
    std::string ours;
    int row = -1;
};

// A unit: equates for both assemblers, then the lines, each given a label
// "<prefix><index>" so that bytes can be split per line.
struct Unit {
    std::string prefix;
    std::vector<std::pair<std::string, int32_t>> equates;
    std::vector<UnitLine> lines;
};

// Deliberate differences from the GNU assembler, left out of the comparison
// (our behaviour for them is tested in the encoder tests):
// - gsts with an extended operand: the GNU assembler writes 18 6F (the
//   indexed opcode) where the CPU12X opcode map has 18 7F.
// - tbl and etbl with an offset that needs extension bytes: the CPU's table
//   lookups take only operands without extension bytes; the GNU assembler
//   accepts them, we report "bad addressing mode".
bool deliberate_difference(const std::string& mn, const std::string& ops) {
    std::smatch m;
    if (mn == "gsts" && ops.find(',') == std::string::npos && ops.find('*') == std::string::npos &&
        ops.find('#') == std::string::npos)
        return true;
    if ((mn == "tbl" || mn == "etbl") && std::regex_search(ops, m, std::regex(R"(^\s*(-?[0-9]+)\s*,)"))) {
        long v = std::stol(m[1]);
        return v < -16 || v > 15;
    }
    return false;
}

struct GnuResult {
    std::vector<bool> rejected;       // per line: the GNU assembler refused it
    std::vector<Bytes> bytes;         // per line
};

// Assembles the unit with the GNU assembler; lines it rejects are dropped
// (their labels stay) and the unit is assembled again.
GnuResult run_gnu(const Unit& unit, const Processor& proc, const TempDir& dir) {
    GnuResult r;
    r.rejected.assign(unit.lines.size(), false);
    for (int attempt = 0; attempt < 40; ++attempt) {
        std::ostringstream src;
        int first_line = 2;
        src << "\t.sect .text\n";
        for (const auto& [name, value] : unit.equates) {
            src << name << " = " << value << "\n";
            ++first_line;
        }
        for (size_t i = 0; i < unit.lines.size(); ++i)
            src << unit.prefix << i << ":\t" << (r.rejected[i] ? "" : unit.lines[i].gnu) << "\n";
        src << unit.prefix << "end:\n";
        std::string s = dir.path() + "/u.s", o = dir.path() + "/u.o", e = dir.path() + "/u.err";
        std::ofstream(s) << src.str();
        std::string cmd = std::string("m68hc11-as -S ") + proc.gnu_option + " -o " + o + " " + s + " 2>" + e;
        int status = std::system(cmd.c_str());
        std::string errors = read_file(e);
        std::regex line_re(":([0-9]+): (Error|Fatal error)");
        bool any = false;
        for (std::sregex_iterator it(errors.begin(), errors.end(), line_re), end; it != end; ++it) {
            int n = std::stoi((*it)[1]) - first_line;
            if (n >= 0 && n < static_cast<int>(unit.lines.size()) && !r.rejected[n]) {
                r.rejected[n] = true;
                any = true;
            }
        }
        if (any) continue;
        if (status != 0) break;
        std::string bin = dir.path() + "/u.bin", nm = dir.path() + "/u.nm";
        std::system(("m68hc11-objcopy -O binary -j .text " + o + " " + bin).c_str());
        std::system(("m68hc11-nm --defined-only " + o + " > " + nm).c_str());
        std::string text = read_file(bin);
        std::map<std::string, long> addr;
        std::istringstream syms(read_file(nm));
        std::string a, t, name;
        while (syms >> a >> t >> name) addr[name] = std::stol(a, nullptr, 16);
        r.bytes.assign(unit.lines.size(), {});
        for (size_t i = 0; i < unit.lines.size(); ++i) {
            long from = addr[unit.prefix + std::to_string(i)];
            std::string next = i + 1 < unit.lines.size() ? unit.prefix + std::to_string(i + 1) : unit.prefix + "end";
            long to = addr[next];
            for (long k = from; k < to && k < static_cast<long>(text.size()); ++k)
                r.bytes[i].push_back(static_cast<uint8_t>(text[k]));
        }
        return r;
    }
    r.bytes.assign(unit.lines.size(), {});
    return r;
}

// Our side; lines the GNU assembler rejected are left empty (label only) so
// that both layouts agree.
std::vector<Bytes> run_ours(const Unit& unit, const Processor& proc, const std::vector<bool>& rejected,
                            std::vector<std::string>& errors) {
    TestHost host(proc.name);
    host.optimise = false;  // branches keep the size written (GNU runs with -S)
    for (const auto& [name, value] : unit.equates) host.define(name, value);
    std::vector<std::string> lines;
    if (proc.variant >= 2) lines.push_back("setdp 0");
    for (size_t i = 0; i < unit.lines.size(); ++i)
        lines.push_back(unit.prefix + std::to_string(i) + ": " + (rejected[i] ? "" : unit.lines[i].ours));
    errors = host.assemble(lines);
    std::vector<Bytes> out = host.line_bytes;
    if (proc.variant >= 2) {
        out.erase(out.begin());
        errors.erase(errors.begin());
    }
    return out;
}

// Lines exercising each opcode row in one or more operand forms.
Unit generated_unit(const Processor& proc) {
    Unit u;
    u.prefix = "R";
    auto rows = isa_opcode_table();
    auto add = [&](int row, const std::string& gnu, const std::string& ours) {
        u.lines.push_back({gnu, ours, row});
    };
    auto label = [&](int ahead) { return "R" + std::to_string(u.lines.size() + ahead); };
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        const OpcodeEntry& r = rows[ri];
        if (r.processor != kProcAll && proc.variant <= r.processor) continue;
        std::string mn(isa_mnemonic_name(r.mnemonic));
        int row = static_cast<int>(ri);
        bool call = mn == "call";
        bool table_lookup = mn == "tbl" || mn == "etbl";
        std::string page = call ? ",3" : "";
        auto same = [&](const std::string& ops) {
            if (!deliberate_difference(mn, ops)) add(row, mn + " " + ops, mn + " " + ops);
        };
        switch (r.form) {
        case kFormInherent: add(row, mn, mn); break;
        case kFormImm8: same(mn == "trap" ? "#0x30" : "#0x12"); break;
        case kFormImm16: same("#0x1234"); same("#5"); break;
        case kFormDirect: add(row, mn + " *0x42", mn + " 0x42"); break;
        case kFormExtended: same("0x1234" + page); break;
        case kFormIndexed:
            if (call) {
                same("5,x,3");
                same("-100,y,3");
                same("[1000,sp]");
                same("[d,x]");
                break;
            }
            for (const char* ops : {"5,x", "a,y", "b,sp", "d,pc", "2,x+", "1,-sp", "8,y-", "3,+x", "-16,pc"})
                same(ops);
            if (!table_lookup) {
                for (const char* ops : {"100,y", "-200,sp", "1000,x", "-1000,pc", "[d,y]", "[300,sp]", "[d,pc]"})
                    same(ops);
                add(row, mn + " " + label(0) + ",pc", mn + " " + label(0) + ",pcr");
            }
            break;
        case kFormRegPair: {
            std::span<const RegisterPair> pairs =
                mn == "tfr" ? isa_tfr_pairs() : mn == "exg" ? isa_exg_pairs() : isa_sex_pairs();
            for (const RegisterPair& p : pairs) {
                if (p.source > kRegSp || p.dest > kRegSp) continue;  // CPU12X pairs: hand vectors
                static const char* names[] = {"", "a", "b", "ccr", "d", "x", "y", "sp"};
                same(std::string(names[p.source]) + "," + names[p.dest]);
            }
            break;
        }
        case kFormMask | kFormDirect: add(row, mn + " *0x42,#0x12", mn + " 0x42,#0x12"); break;
        case kFormMask | kFormExtended: same("0x1234,#0x12"); break;
        case kFormMask | kFormIndexed:
            same("5,x,#0x12");
            same("100,y,#0x12");
            same("1000,sp,#0x12");
            same("2,x+,#0x81");
            break;
        case kFormBranch:
            if (r.prefix != 0 && r.prefix != 0x18) break;  // lbsr: hand vector
            same(label(0));
            same(label(1));
            break;
        case kFormLoop: break;  // hand vectors (the GNU assembler's loop primitives are broken)
        case kFormBranch | kFormMask | kFormDirect:
            add(row, mn + " *0x42,#0x12," + label(0), mn + " 0x42,#0x12," + label(0));
            break;
        case kFormBranch | kFormMask | kFormExtended: same("0x1234,#0x12," + label(0)); break;
        case kFormBranch | kFormMask | kFormIndexed:
            same("5,x,#0x12," + label(0));
            same("100,y,#0x12," + label(1));
            break;
        default: {
            // moves: destination form in the high digit, source in the low one
            int dst = r.form >> 4, src = r.form & 0x0F;
            std::vector<std::string> sources, dests;
            if (src == kFormImm8) sources = {"#0x12"};
            if (src == kFormImm16) sources = {"#0x1234"};
            if (src == kFormExtended) sources = {"0x1234"};
            if (src == kFormIndexed) sources = {"2,x", "1,x+", "a,y", "-16,sp"};
            if (dst == kFormExtended) dests = {"0x2345"};
            if (dst == kFormIndexed) dests = {"3,y", "2,-sp", "b,x", "15,x"};
            if (proc.variant >= 2) {
                if (src == kFormIndexed) sources.insert(sources.end(), {"100,x", "1000,y"});
                if (dst == kFormIndexed) dests.insert(dests.end(), {"-100,sp", "2000,x"});
            }
            for (const std::string& s : sources)
                for (const std::string& d : dests) same(s + "," + d);
            break;
        }
        }
    }
    return u;
}

// The GNU assembler's example of every form, translated to our syntax:
// "$" numbers to 0x, the "*" direct prefix dropped (our small addresses are
// direct by themselves), "sym,pc" to "sym,pcr", a mask after a blank to ",".
Unit example_unit(const Processor& proc, const TempDir& dir) {
    Unit u;
    u.prefix = "E";
    std::string path = dir.path() + "/example.s";
    std::system((std::string("m68hc11-as ") + proc.gnu_option + " --generate-example -o " + dir.path() + "/example.o > " + path + " 2>/dev/null").c_str());
    std::istringstream in(read_file(path));
    std::string line;
    std::regex labeled(R"(^L([0-9]+):\s*(\S+)\s*(.*)$)");
    std::regex symbol_re(R"(\b(symbol|Z)([0-9]+)\b)");
    std::set<std::string> defined;
    std::map<std::string, std::string> rename;  // example label -> our line label
    std::vector<std::pair<std::string, std::string>> raw;  // mnemonic, operands
    std::vector<std::string> labels;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, labeled)) continue;
        rename["L" + m[1].str()] = "E" + std::to_string(raw.size());
        raw.push_back({m[2].str(), m[3].str()});
    }
    for (auto& [mn, ops] : raw) {
        while (!ops.empty() && (ops.back() == ' ' || ops.back() == '\t')) ops.pop_back();
        // example labels to ours
        std::string g;
        std::regex lab(R"(\bL([0-9]+)\b)");
        std::sregex_iterator it(ops.begin(), ops.end(), lab), end;
        size_t last = 0;
        for (; it != end; ++it) {
            g += ops.substr(last, it->position() - last);
            auto f = rename.find(it->str());
            g += f != rename.end() ? f->second : it->str();
            last = it->position() + it->length();
        }
        g += ops.substr(last);
        for (std::sregex_iterator s(g.begin(), g.end(), symbol_re), e; s != e; ++s) {
            std::string name = s->str();
            if (defined.insert(name).second) {
                long n = std::stol((*s)[2]);
                u.equates.push_back({name, (*s)[1] == "Z" ? static_cast<int32_t>(n % 256)
                                                          : static_cast<int32_t>(0x4000 + n)});
            }
        }
        std::string o = std::regex_replace(g, std::regex(R"(\$([0-9a-fA-F]+))"), "0x$1");
        o = std::regex_replace(o, std::regex(R"((^|[\s,#\[])\*([A-Za-z0-9_]))"), "$1$2");
        o = std::regex_replace(o, std::regex(R"(([A-Za-z_][A-Za-z0-9_]*)\s*,\s*[pP][cC]\b)"), "$1,pcr");
        // A mask after a blank is read differently by the GNU assembler
        // (it takes the blank as the end of the operands): not comparable.
        // sys belongs to the HCS12XE only; the GNU assembler has one S12X mode.
        bool xe_only = mn == "sys" && proc.variant < 3;
        // The GNU assembler takes any trap number; ours refuses on the
        // CPU12X those the core runs as its own page-2 instructions.
        std::smatch number;
        bool taken_trap = mn == "trap" && proc.variant >= 2 &&
                          std::regex_search(o, number, std::regex(R"(#\s*([0-9]+))")) &&
                          !isa_rows_with_opcode(0x18, static_cast<uint8_t>(std::stol(number[1]))).empty();
        if (std::regex_search(o, std::regex(R"(\S\s+#)")) || deliberate_difference(mn, o) || xe_only || taken_trap) {
            u.lines.push_back({"", "", -1});  // keeps the label
            continue;
        }
        // the GNU assembler's names for cpd, cpx and cpy
        static const std::map<std::string, std::string> alias = {
            {"cmpd", "cpd"}, {"cmpx", "cpx"}, {"cmpy", "cpy"}};
        auto a = alias.find(mn);
        u.lines.push_back({mn + " " + g, (a != alias.end() ? a->second : mn) + " " + o, -1});
    }
    return u;
}

// Vectors for the forms the GNU assembler lacks: the translated inherent
// instructions clrd and tstd, lbsr and trap's direct form (the CPU12X
// register pairs have their own vectors in the encoder tests).
struct HandVector {
    const char* source;    // lines separated by '|'
    const char* bytes;
    const char* mnemonic;  // the row it exercises
    int form;
    int min_variant;
};
const HandVector kHandVectors[] = {
    {"clrd", "87 C7", "clrd", kFormInherent, 0},
    {"tstd", "6C 9E", "tstd", kFormInherent, 0},
    {"t: lbsr t", "07 FE", "lbsr", kFormBranch, 0},
    {"lbsr t|ds 1000|t: nop", "15 FA 03 E8", "lbsr", kFormBranch, 0},
    {"trap 0x30", "18 30", "trap", kFormDirect, 0},
    {"trap 0xFF", "18 FF", "trap", kFormDirect, 0},
    // loop primitives: operation in bits 7-5, offset sign in bit 4, register in 2-0
    {"t: dbeq a,t", "04 10 FD", "dbeq", kFormLoop, 0},
    {"t: dbne x,t", "04 35 FD", "dbne", kFormLoop, 0},
    {"t: tbeq d,t", "04 54 FD", "tbeq", kFormLoop, 0},
    {"tbne y,t|t: nop", "04 66 00", "tbne", kFormLoop, 0},
    {"t: ibeq sp,t", "04 97 FD", "ibeq", kFormLoop, 0},
    {"ibne b,t|ds 255|t: nop", "04 A1 FF", "ibne", kFormLoop, 0},
    {"gsts 0x1234", "18 7F 12 34", "gsts", kFormExtended, 2},
};

struct Coverage {
    std::set<int> rows;
};

void check_unit(const Unit& unit, const Processor& proc, const TempDir& dir, Coverage& cov, int& compared) {
    GnuResult gnu = run_gnu(unit, proc, dir);
    std::vector<std::string> errors;
    std::vector<Bytes> ours = run_ours(unit, proc, gnu.rejected, errors);
    ASSERT_EQ(ours.size(), unit.lines.size());
    ASSERT_EQ(gnu.bytes.size(), unit.lines.size());
    for (size_t i = 0; i < unit.lines.size(); ++i) {
        if (ours[i].size() != gnu.bytes[i].size()) {
            ADD_FAILURE() << proc.gnu_option << ": layouts part at line " << i << " \"" << unit.lines[i].ours
                          << "\" rejected=" << gnu.rejected[i] << " ours " << hex(ours[i]) << " GNU "
                          << hex(gnu.bytes[i]);
            break;
        }
    }
    for (size_t i = 0; i < unit.lines.size(); ++i) {
        if (gnu.rejected[i]) continue;
        const UnitLine& l = unit.lines[i];
        ++compared;
        EXPECT_EQ(errors[i], "") << proc.gnu_option << ": " << l.ours;
        EXPECT_EQ(hex(ours[i]), hex(gnu.bytes[i]))
            << proc.gnu_option << ": ours \"" << l.ours << "\", GNU \"" << l.gnu << "\"";
        if (l.row >= 0 && errors[i].empty() && ours[i] == gnu.bytes[i]) cov.rows.insert(l.row);
    }
}

TEST(EncoderGnuCrossCheck, EveryRowOnEveryProcessor) {
    if (!gnu_available()) GTEST_SKIP() << "GNU 68HC11/12 binutils (m68hc11-as) not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const Processor& proc : kProcessors) {
        Coverage cov;
        int compared = 0;
        check_unit(generated_unit(proc), proc, dir, cov, compared);
        check_unit(example_unit(proc, dir), proc, dir, cov, compared);
        EXPECT_GT(compared, 400) << proc.gnu_option;

        // Hand vectors cover the rows the GNU assembler cannot.
        for (const HandVector& h : kHandVectors) {
            if (proc.variant < h.min_variant) continue;
            TestHost host(proc.name);
            std::vector<std::string> lines;
            std::stringstream split(h.source);
            for (std::string l; std::getline(split, l, '|');) lines.push_back(l);
            auto errs = host.assemble(lines);
            EXPECT_EQ(hex(host.bytes).substr(0, std::string(h.bytes).size()), h.bytes) << h.source;
            int m = isa_find_mnemonic(h.mnemonic);
            int first = isa_first_row(m);
            auto rows = isa_rows(m);
            for (size_t k = 0; k < rows.size(); ++k)
                if (rows[k].form == h.form) cov.rows.insert(first + static_cast<int>(k));
        }

        auto rows = isa_opcode_table();
        std::string missing;
        for (size_t ri = 0; ri < rows.size(); ++ri) {
            const OpcodeEntry& r = rows[ri];
            if (r.processor != kProcAll && proc.variant <= r.processor) continue;
            if (!cov.rows.count(static_cast<int>(ri)))
                missing += std::string(isa_mnemonic_name(r.mnemonic)) + "/" + std::to_string(r.form) + " ";
        }
        EXPECT_EQ(missing, "") << proc.gnu_option << ": rows not exercised";
    }
}

}  // namespace

// Assembly speed of vam12 beside the GNU assembler for the same chips
// (m68hc11-as -m68hcs12), on the same programs written in each one's syntax:
//   Mixed     generated sources of functions with every common operand form,
//             forward and backward branches near and far, calls, loops, data
//             and equates, from 25,000 to 400,000 lines;
//   Jumps     generated sources made almost only of branches and jumps;
//   Compiled  the compiler driver's own output (vtm12 -s) for a generated C
//             file of 250 to 2,000 functions, translated line by line for
//             the GNU assembler.
// Each iteration runs both assemblers once; the figures are whole-process CPU
// times (user + system), reported as medians with their ratio
// (vam12 / GNU as) and vam12's time per line. The GNU side is left out when
// m68hc11-as is absent. Run by hand: bench/vtasm_bench; with
// --vtasm_sources=DIR the generated sources are only written to DIR.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kGnuAs = "/usr/bin/m68hc11-as";

// Deterministic pseudo-random numbers, the same for both syntaxes.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed) {}
    uint32_t next(uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    }
};

// The spellings that differ between the two assemblers.
struct Syntax {
    bool gnu;
    std::string hex(unsigned v) const {
        char buf[16];
        std::snprintf(buf, sizeof buf, gnu ? "0x%x" : "$%x", v);
        return buf;
    }
    const char* byte() const { return gnu ? ".byte" : "dc.b"; }
    const char* word() const { return gnu ? ".word" : "dc.w"; }
    const char* text() const { return gnu ? "\t.sect\t.text\n" : "\tswitch\t.text\n"; }
    const char* data() const { return gnu ? "\t.sect\t.data\n" : "\tswitch\t.data\n"; }
    std::string global(const std::string& name) const { return (gnu ? "\t.globl\t" : "\txdef\t") + name + "\n"; }
    std::string external(const std::string& name) const { return gnu ? "" : "\txref\t" + name + "\n"; }
    std::string equate(const std::string& name, const std::string& value) const {
        return gnu ? name + " = " + value + "\n" : name + ":\tequ\t" + value + "\n";
    }
};

struct Writer {
    std::string out;
    int lines = 0;
    void line(const std::string& s) {
        out += s;
        if (s.empty() || s.back() != '\n') out += '\n';
        ++lines;
    }
    void op(const char* mnemonic, const std::string& operands = "") {
        out += '\t';
        out += mnemonic;
        if (!operands.empty()) {
            out += '\t';
            out += operands;
        }
        out += '\n';
        ++lines;
    }
    void label(const std::string& name) { line(name + ":"); }
};

std::string name(const char* prefix, int n, const char* suffix = "") {
    return prefix + std::to_string(n) + suffix;
}

// Functions of about 40 lines each until `lines` lines are written: loads and
// stores in the immediate, extended, indexed and auto-increment forms, moves,
// register pairs, loop primitives, bit branches, near and far conditional
// branches both ways, jumps, calls backward, forward and to external code,
// and a data block every eight functions.
std::string mixed_source(const Syntax& s, int lines) {
    Writer w;
    Random r(12345);
    w.line(s.text());
    for (int k = 0; k < 8; ++k) w.line(s.equate(name("K", k), s.hex(0x100 * k + 0x7F)));
    for (int k = 0; k < 8; ++k) w.line(s.external(name("ext", k)));
    int functions = 0;
    while (w.lines < lines) {
        int f = functions++;
        std::string fn = name("f", f);
        if (f % 4 == 0) w.line(s.global(fn));
        w.label(fn);
        w.op("pshd");
        w.op("leas", "-6,sp");
        w.op("ldd", "#" + std::to_string(r.next(30000)));
        w.op("std", "2,sp");
        w.op("ldx", "#" + name("tab", f / 8));
        w.op("ldaa", std::to_string(r.next(15)) + ",x");
        w.op("ldab", std::to_string(20 + r.next(200)) + ",x");
        w.op("addd", std::to_string(300 + r.next(3000)) + ",y");
        w.op("staa", s.hex(0x1000 + r.next(0x800)));
        w.op("ldy", name("var", f / 8));
        w.op("cpd", "#" + name("K", f % 8));
        w.op("bne", name("a", f));
        w.op("beq", name("c", f));
        w.op("movb", "#" + std::to_string(r.next(100)) + ",2,x");
        w.op("movw", name("var", f / 8) + ",4,sp");
        w.op("tfr", "d,x");
        w.op("exg", "x,y");
        w.label(name("a", f));
        w.op("addd", "2,x+");
        w.op("std", "1,-y");
        w.op("dbne", "b," + name("a", f));
        w.op("brset", std::to_string(r.next(8)) + ",x,#" + s.hex(1u << r.next(8)) + "," + name("a", f));
        if (f > 3) w.op("jsr", name("f", f - 3));
        w.op("jsr", name("f", f + 2));
        w.op("jsr", name("ext", f % 8));
        w.op("ble", name("b", f));
        w.op("jmp", name("b", f));
        // A run of straight code that pushes the far labels out of reach.
        int run = 6 + int(r.next(60));
        for (int i = 0; i < run; ++i) {
            switch (r.next(5)) {
            case 0: w.op("ldd", std::to_string(r.next(16)) + ",sp"); break;
            case 1: w.op("addd", "#" + std::to_string(r.next(5000))); break;
            case 2: w.op("std", s.hex(0x2000 + r.next(0x1000))); break;
            case 3: w.op("ldx", std::to_string(r.next(500)) + ",y"); break;
            default: w.op("inx"); break;
            }
        }
        w.label(name("b", f));
        w.op("bra", name("a", f));
        w.label(name("c", f));
        w.op("leas", "6,sp");
        w.op("rts");
        if (f % 8 == 7) {
            w.line(s.data());
            w.label(name("tab", f / 8));
            w.op(s.byte(), std::to_string(r.next(256)) + "," + std::to_string(r.next(256)) + "," +
                               std::to_string(r.next(256)) + "," + std::to_string(r.next(256)));
            w.label(name("var", f / 8));
            w.op(s.word(), name("f", f) + "," + s.hex(r.next(0x10000)));
            w.line(s.text());
        }
    }
    // The data blocks named by the last functions, and the called functions
    // past the end.
    int last = (functions - 1) / 8;
    if ((functions - 1) % 8 != 7) {
        w.line(s.data());
        w.label(name("tab", last));
        w.op(s.byte(), "1,2,3,4");
        w.label(name("var", last));
        w.op(s.word(), "0,0");
        w.line(s.text());
    }
    for (int f = functions; f < functions + 2; ++f) {
        w.label(name("f", f));
        w.op("rts");
    }
    return w.out;
}

// Blocks of branches and jumps among labels a few bytes to a few hundred
// bytes apart, both ways: short and long conditional branches, branches
// aimed through a jump to the same target, bra/jmp/lbra and calls.
std::string jump_source(const Syntax& s, int lines) {
    Writer w;
    Random r(777);
    w.line(s.text());
    w.line(s.global("j0"));
    int labels = 0;
    while (w.lines < lines) {
        int l = labels++;
        w.label(name("j", l));
        int block = 4 + int(r.next(8));
        for (int i = 0; i < block; ++i) {
            int back = l - int(r.next(std::min(l, 40) + 1));
            int ahead = l + 1 + int(r.next(40));
            int target = r.next(2) ? back : ahead;
            static const char* const kOps[] = {"bne", "beq", "bra", "jmp", "bcs", "bge", "lbra", "jsr"};
            const char* op = kOps[r.next(8)];
            if (std::strcmp(op, "jsr") == 0 && target >= l) target = back;
            w.op(op, name("j", target));
        }
    }
    for (int l = labels; l < labels + 41; ++l) {
        w.label(name("j", l));
        w.op("rts");
    }
    return w.out;
}

// A C file of `count` functions: loops, switches, conditions, calls, long and
// array arithmetic, as a program's code looks.
std::string c_source(int count) {
    std::string out = "int g[16]; long acc; unsigned char buf[64];\n";
    out += "struct point { int x, y; } pts[8];\n";
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        out += "int f" + n + "(int a, int b)\n{\n    int i, s = 0;\n";
        switch (i % 5) {
        case 0:
            out += "    for (i = 0; i < a; ++i) { s += g[i & 15] * " + std::to_string(i % 7 + 1) +
                   "; if (s > " + std::to_string(1000 + i) + ") break; }\n";
            break;
        case 1:
            out += "    switch (a & 7) { case 0: s = b; break; case 1: s = b + " + n +
                   "; break; case 2: s = b * 3; break; case 3: s = b - a; break; case 5: s = " +
                   std::to_string(i % 100) + "; break; default: s = -1; }\n";
            break;
        case 2:
            out += "    while (a > 0) { if (a & 1) s ^= b; else s += buf[a & 63]; a >>= 1; acc += s; }\n";
            break;
        case 3:
            out += "    if (a < b) s = a; else if (a == b) s = " + n + "; else s = b;\n";
            out += "    acc += (long)s * " + std::to_string(i + 3) + ";\n";
            break;
        default:
            out += "    pts[a & 7].x += b; pts[b & 7].y -= a;\n";
            out += "    for (i = 0; i < 8; ++i) if (pts[i].x > pts[i].y) s += pts[i].x - pts[i].y;\n";
            break;
        }
        if (i > 0 && i % 3 == 0) out += "    s += f" + std::to_string(i - 1) + "(s, b);\n";
        if (i % 5 == 2) out += "    s += f" + std::to_string((i * 7) % count) + "(b, s);\n";
        out += "    return s;\n}\n";
    }
    return out;
}

// The numbers of the compiler's output in the GNU assembler's notation.
std::string gnu_numbers(const std::string& operands) {
    std::string out;
    for (size_t i = 0; i < operands.size(); ++i) {
        if (operands[i] == '$' && i + 1 < operands.size() && std::isxdigit(static_cast<unsigned char>(operands[i + 1])) &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(operands[i - 1])))) {
            out += "0x";
        } else {
            out += operands[i];
        }
    }
    size_t pcr = out.find(",pcr");
    if (pcr != std::string::npos) out.replace(pcr, 4, ",pc");
    // The stack pointer is "sp" only.
    for (size_t at = out.find(",s"); at != std::string::npos; at = out.find(",s", at + 2)) {
        char next = at + 2 < out.size() ? out[at + 2] : '\0';
        if (!std::isalnum(static_cast<unsigned char>(next)) && next != '_') out.insert(at + 2, "p");
    }
    return out;
}

// The compiler's output translated for the GNU assembler: its directives by
// their GNU counterparts, its debug and information lines dropped.
std::string to_gnu(const std::string& text) {
    static const std::map<std::string, std::string> kDirectives = {
        {"dc.b", ".byte"}, {"dc.w", ".word"}, {"dc.l", ".long"}, {"ds.b", ".skip"},
        {"xdef", ".globl"}, {"even", ".balign\t2"}, {"lbsr", "jbsr"}, {"tstd", "cpd\t#0"},
    };
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        std::string label, op, operands;
        size_t i = 0;
        while (i < line.size() && line[i] != '\t' && line[i] != ' ') ++i;
        label = line.substr(0, i);
        while (i < line.size() && (line[i] == '\t' || line[i] == ' ')) ++i;
        size_t op_end = i;
        while (op_end < line.size() && line[op_end] != '\t' && line[op_end] != ' ') ++op_end;
        op = line.substr(i, op_end - i);
        while (op_end < line.size() && (line[op_end] == '\t' || line[op_end] == ' ')) ++op_end;
        operands = line.substr(op_end);
        if (op == "set" || op == "equ") {
            out += label.substr(0, label.size() - 1) + " = " + gnu_numbers(operands) + "\n";
            continue;
        }
        if (op == "switch" || op == "section") {
            if (!label.empty() && op == "section") continue;  // a section's definition line
            out += "\t.sect\t" + operands + "\n";
            continue;
        }
        if (op.empty() || op[0] == '.' || op == "xref" || op == "xref.b" || op == "end" || op == "list" ||
            op == "nolist" || op == "pic") {
            if (!label.empty()) out += label + "\n";
            continue;
        }
        auto d = kDirectives.find(op);
        out += label + "\t" + (d == kDirectives.end() ? op : d->second) + "\t" + gnu_numbers(operands) + "\n";
    }
    return out;
}

// The generated files of one size: the vam12 source and its GNU twin.
struct Sources {
    std::string ours, gnu;
    int lines = 0;
    bool ok = false;
};

std::string scratch_root() {
    static test_support::ScratchDir dir("vtasm-bench");
    return dir.path().string();
}

bool gnu_present() { return access(kGnuAs, X_OK) == 0; }

Sources write_pair(const std::string& stem, const std::string& ours, const std::string& gnu) {
    Sources s;
    s.ours = scratch_root() + "/" + stem + ".s";
    s.gnu = scratch_root() + "/" + stem + "_gnu.s";
    s.lines = int(std::count(ours.begin(), ours.end(), '\n'));
    s.ok = test_support::write_file(s.ours, ours) && test_support::write_file(s.gnu, gnu);
    return s;
}

Sources generated(const char* kind, int lines) {
    static std::map<std::string, Sources> cache;
    std::string stem = std::string(kind) + "_" + std::to_string(lines);
    if (auto it = cache.find(stem); it != cache.end()) return it->second;
    bool mixed = std::strcmp(kind, "mixed") == 0;
    Syntax ours{false}, gnu{true};
    Sources s = mixed ? write_pair(stem, mixed_source(ours, lines), mixed_source(gnu, lines))
                      : write_pair(stem, jump_source(ours, lines), jump_source(gnu, lines));
    return cache[stem] = s;
}

// The driver's assembly output for a C file of `functions` functions.
Sources compiled(int functions) {
    static std::map<int, Sources> cache;
    if (auto it = cache.find(functions); it != cache.end()) return it->second;
    std::string dir = scratch_root() + "/c" + std::to_string(functions);
    std::string c = dir + "/funcs.c";
    Sources s;
    if (test_support::write_file(c, c_source(functions)) &&
        run_process({std::string(VT_BIN_DIR) + "/vtm12", "-s", "+hcs12", "-t" + dir, c}) == 0) {
        std::string text = test_support::read_file(dir + "/funcs.s");
        s = write_pair("compiled_" + std::to_string(functions), text, to_gnu(text));
    }
    return cache[functions] = s;
}

// CPU seconds (user + system) of one run of `argv`; negative when it failed.
double cpu_seconds(const std::vector<std::string>& argv) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    int status = run_process(argv);
    getrusage(RUSAGE_CHILDREN, &after);
    if (status != 0) return -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void compare(benchmark::State& state, const Sources& s, const std::vector<std::string>& our_options) {
    if (!s.ok) {
        state.SkipWithError("the sources could not be made");
        return;
    }
    std::vector<std::string> ours = {std::string(VT_BIN_DIR) + "/vam12"};
    ours.insert(ours.end(), our_options.begin(), our_options.end());
    ours.insert(ours.end(), {"-o", s.ours + ".o", s.ours});
    std::vector<std::string> gnu = {kGnuAs, "-m68hcs12", "-o", s.gnu + ".o", s.gnu};
    bool with_gnu = gnu_present();
    std::vector<double> our_times, gnu_times;
    for (auto _ : state) {
        double t = cpu_seconds(ours);
        if (t < 0) {
            state.SkipWithError("vam12 failed");
            return;
        }
        our_times.push_back(t);
        state.SetIterationTime(t);
        if (with_gnu) {
            double g = cpu_seconds(gnu);
            if (g < 0) {
                state.SkipWithError("m68hc11-as failed");
                return;
            }
            gnu_times.push_back(g);
        }
    }
    double ours_median = median(our_times);
    state.SetComplexityN(s.lines);
    state.counters["lines"] = s.lines;
    state.counters["vam12_ms"] = ours_median * 1e3;
    state.counters["ns_per_line"] = ours_median * 1e9 / s.lines;
    if (with_gnu) {
        double gnu_median = median(gnu_times);
        state.counters["gnu_as_ms"] = gnu_median * 1e3;
        state.counters["ratio"] = gnu_median > 0 ? ours_median / gnu_median : 0;
    }
}

void BM_Mixed(benchmark::State& state) {
    compare(state, generated("mixed", int(state.range(0))), {});
}
BENCHMARK(BM_Mixed)->RangeMultiplier(2)->Range(25000, 400000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_Jumps(benchmark::State& state) {
    compare(state, generated("jumps", int(state.range(0))), {});
}
BENCHMARK(BM_Jumps)->RangeMultiplier(2)->Range(25000, 400000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_Compiled(benchmark::State& state) {
    compare(state, compiled(int(state.range(0))), {"-ns12"});
}
BENCHMARK(BM_Compiled)->RangeMultiplier(2)->Range(250, 2000)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// --vtasm_sources=DIR[,LINES[,FUNCTIONS]]: writes the generated sources of
// each kind to DIR (by default the largest sizes).
bool write_sources(const std::string& dir, int lines, int functions) {
    Syntax ours{false}, gnu{true};
    bool ok = test_support::write_file(dir + "/mixed.s", mixed_source(ours, lines)) &&
              test_support::write_file(dir + "/mixed_gnu.s", mixed_source(gnu, lines)) &&
              test_support::write_file(dir + "/jumps.s", jump_source(ours, lines)) &&
              test_support::write_file(dir + "/jumps_gnu.s", jump_source(gnu, lines));
    Sources c = compiled(functions);
    ok = ok && c.ok && test_support::write_file(dir + "/compiled.s", test_support::read_file(c.ours)) &&
         test_support::write_file(dir + "/compiled_gnu.s", test_support::read_file(c.gnu));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* kFlag = "--vtasm_sources=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
            std::string dir = argv[i] + std::strlen(kFlag);
            int lines = 400000, functions = 2000;
            if (size_t comma = dir.find(','); comma != std::string::npos) {
                std::sscanf(dir.c_str() + comma + 1, "%d,%d", &lines, &functions);
                dir.resize(comma);
            }
            bool ok = write_sources(dir, lines, functions);
            if (!ok) std::fprintf(stderr, "vtasm_bench: the sources could not be written\n");
            return ok ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Blocks of generated-style code run on the CPU12 simulator before and after
// optimisation, from random register and memory states: memory, the stack
// pointer and the registers and flags live at the block's return must agree.
// The blocks are assembled with the GNU assembler for the 68HC12 (an
// independent tool); without it the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/target/cpu12_sim.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"
#include "tools/optim/tests/fixture.h"

using namespace optim_test;

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kCode = 0x4000;
constexpr uint16_t kReturn = 0xFFF0;
constexpr uint16_t kStackTop = 0x3F00;

class RamBus : public Cpu12Bus {
public:
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000);
    RamBus() {
        for (int i = 0; i < 64; ++i) {
            read_blocks[i] = ram.data() + i * 0x400;
            write_blocks[i] = ram.data() + i * 0x400;
        }
    }
    uint8_t read_slow(uint16_t address) override { return ram[address]; }
    void write_slow(uint16_t address, uint8_t value) override { ram[address] = value; }
};

// The variables the blocks name, at fixed addresses.
const char* const kVariables[] = {"_u", "_v", "_w", "_x", "_p", "_q", "_r"};

bool have_assembler() {
    static const bool found = std::system("m68hc11-as --version >/dev/null 2>&1") == 0;
    return found;
}

// The optimiser's output in the GNU assembler's syntax ("sp" for "s").
std::string gnu_syntax(const std::string& body) {
    static const std::regex stack(R"(,(-|\+)?s(\+|-)?(\s|$|,|\]))");
    static const std::regex pc_relative(R"(,pcr(\s|$))");
    static const std::regex long_call(R"(^\t(lbsr|jsr)\t(_[a-z]+)$)");
    static const std::regex indirect(R"(\[(_[a-z]+)\])");
    std::string out;
    for (int i = 0; i < int(std::size(kVariables)); ++i)
        out += std::string(kVariables[i]) + " = " + std::to_string(0x1000 + 2 * i) + "\n";
    // Page registers where the code generator's equates put them.
    out += "PPAGE = 0x30\nEPAGE = 0x17\n\t.text\n";
    static const std::regex ofst(R"(^OFST:\s+set\s+(-?\d+)\s*$)");
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == ';') continue;
        line = std::regex_replace(line, ofst, "OFST = $1");
        line = std::regex_replace(line, stack, ",$1sp$2$3");
        line = std::regex_replace(line, pc_relative, ",pc$1");
        // A call of a function of the block reaches it with a short one
        // (the code is not linked).
        line = std::regex_replace(line, long_call, "\tbsr\t$2");
        // A pointer in memory is reached PC-relative; the code runs at kCode
        // and the operand ends 4 bytes after the start of the instruction.
        line = std::regex_replace(line, indirect, "[$1-" + std::to_string(kCode) + "-.-4,pc]");
        out += line + "\n";
    }
    // The function the blocks call: it changes B, the flags and _r.
    out += "_g:\n\tldab\t_v\n\tincb\n\tstab\t_r\n\trts\n";
    return out;
}

// The bytes of section `name` of a 32-bit big-endian ELF image, or nothing.
std::vector<uint8_t> elf_section(const std::string& elf, const std::string& name) {
    auto at = [&](size_t offset, int bytes) -> uint32_t {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | (offset + i < elf.size() ? uint8_t(elf[offset + i]) : 0);
        return v;
    };
    if (elf.size() < 52 || elf[4] != 1 || elf[5] != 2) return {};
    const uint32_t shoff = at(0x20, 4), shentsize = at(0x2E, 2), shnum = at(0x30, 2), shstrndx = at(0x32, 2);
    const uint32_t names = at(shoff + shstrndx * shentsize + 16, 4);
    for (uint32_t i = 0; i < shnum; ++i) {
        const size_t header = shoff + i * shentsize;
        const size_t name_at = names + at(header, 4);
        if (name_at >= elf.size()) continue;
        const char* section = elf.data() + name_at;
        if (std::string_view(section, strnlen(section, elf.size() - name_at)) != name) continue;
        const uint32_t offset = at(header + 16, 4), size = at(header + 20, 4);
        if (offset > elf.size() || size > elf.size() - offset) return {};
        return std::vector<uint8_t>(elf.begin() + offset, elf.begin() + offset + size);
    }
    return {};
}

// `text` with `suffix` added to every name it defines (labels and
// assignments) wherever it stands, and its code in the section ".text"
// followed by `suffix`: texts made so assemble side by side.
std::string with_suffix(const std::string& text, const std::string& suffix) {
    auto starts_name = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    auto in_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    std::set<std::string, std::less<>> defined;
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && in_name(text[end])) ++end;
        size_t mark = end;
        while (mark < text.size() && (text[mark] == ' ' || text[mark] == '\t')) ++mark;
        if (starts_name(text[at]) && mark < text.size() && (text[mark] == ':' || text[mark] == '='))
            defined.insert(text.substr(at, end - at));
        const size_t next = text.find('\n', at);
        at = next == std::string::npos ? text.size() : next + 1;
    }
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 7, "\t.text\n") == 0 && (i == 0 || text[i - 1] == '\n')) {
            out += "\t.section\t.text" + suffix + ",\"ax\"\n";
            i += 7;
            continue;
        }
        if (!starts_name(text[i])) {
            // The tail of a number ("0x1F", "$1F") is no name.
            const bool number = std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '$';
            do out += text[i++];
            while (number && i < text.size() && in_name(text[i]));
            continue;
        }
        size_t end = i;
        while (end < text.size() && in_name(text[end])) ++end;
        const std::string_view word(text.data() + i, end - i);
        out += word;
        if (defined.count(word)) out += suffix;
        i = end;
    }
    return out;
}

// Assembles each of `texts` (code in ".text") and links it where it runs, at
// `origin` (the assembler makes an absolute jump of a branch that does not
// reach); the code bytes of each, or nothing for a text that does not
// assemble. The texts go through one run of the assembler and the linker,
// renamed apart and their sections over one another; those the assembler
// refuses are left out of the next try.
std::vector<std::vector<uint8_t>> assemble_each(const std::vector<std::string>& texts, const std::string& name,
                                                uint16_t origin) {
    const fs::path dir = test_support::process_scratch_directory("vom12-semantic");
    const fs::path src = dir / (name + ".s"), obj = dir / (name + ".o"), elf = dir / (name + ".elf"),
                   script = dir / (name + ".ld"), err = dir / (name + ".err");
    auto suffix = [&](size_t i) { return texts.size() == 1 ? std::string() : "__v" + std::to_string(i); };
    std::vector<std::string> renamed;
    for (size_t i = 0; i < texts.size(); ++i) renamed.push_back(with_suffix(texts[i], suffix(i)));
    std::vector<std::vector<uint8_t>> codes(texts.size());
    std::vector<bool> refused(texts.size());
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::ofstream source(src), linking(script);
        // The first line of each text in the source, for the assembler's messages.
        std::vector<std::pair<long, size_t>> starts;
        long line = 1;
        linking << "SECTIONS { OVERLAY " << origin << " : {";
        for (size_t i = 0; i < texts.size(); ++i) {
            if (refused[i] || texts[i].empty()) continue;
            starts.push_back({line, i});
            line += std::count(renamed[i].begin(), renamed[i].end(), '\n');
            source << renamed[i];
            linking << " .text" << suffix(i) << " { *(.text" << suffix(i) << ") }";
        }
        linking << " } }\n";
        source.close();
        linking.close();
        if (starts.empty()) return codes;
        if (test_support::run({"m68hc11-as", "-mm9s12x", "-o", obj, src}, err, err) != 0) {
            static const std::regex where(":(\\d+): Error:");
            const std::string messages = test_support::read_file(err);
            bool found = false;
            for (auto it = std::sregex_iterator(messages.begin(), messages.end(), where); it != std::sregex_iterator();
                 ++it) {
                const long at = std::stol((*it)[1]);
                auto text = std::upper_bound(starts.begin(), starts.end(), std::make_pair(at, ~size_t(0)));
                if (text == starts.begin()) continue;
                refused[std::prev(text)->second] = true;
                found = true;
            }
            if (!found || texts.size() == 1) break;
            continue;
        }
        if (test_support::run({"m68hc11-ld", "-m", "m68hc12elf", "-T", script, "-o", elf, obj}, err, err) != 0) break;
        const std::string image = test_support::read_file(elf);
        for (size_t i = 0; i < texts.size(); ++i)
            if (!refused[i] && !texts[i].empty()) codes[i] = elf_section(image, ".text" + suffix(i));
        return codes;
    }
    // Taken one by one where the assembler's messages did not tell.
    if (texts.size() > 1)
        for (size_t i = 0; i < texts.size(); ++i) codes[i] = assemble_each({texts[i]}, name, origin).front();
    return codes;
}

struct Outcome {
    Cpu12Registers r;
    std::vector<uint8_t> ram;
    bool returned = false;
};

Outcome run(const std::vector<uint8_t>& code, const RamBus& start, const Cpu12Registers& regs) {
    RamBus bus;
    bus.ram = start.ram;
    std::copy(code.begin(), code.end(), bus.ram.begin() + kCode);
    SimContext context;
    context.bus = &bus;
    context.cpu12x = true;
    context.r = regs;
    context.r.pc = kCode;
    for (int steps = 0; steps < 20000 && context.r.pc != kReturn; ++steps) sim_step(context);
    Outcome out;
    out.r = context.r;
    out.returned = context.r.pc == kReturn;
    out.ram = std::move(bus.ram);
    std::fill(out.ram.begin() + kCode, out.ram.begin() + kCode + 0x1000, 0);
    // Below the stack pointer at the return is scratch memory.
    std::fill(out.ram.begin() + 0x3000, out.ram.begin() + context.r.sp, 0);
    return out;
}

struct Block {
    const char* name;
    const char* body;  // ends with rts; "nof" before it leaves the flags dead, "nod" A, B and X too
    bool guard = false;  // a block that shows rules holding back: it may stay as it is
};

// Hand-picked blocks in the style of the code generator's output, each one
// giving work to some of the rules.
const Block kBlocks[] = {
    {"immediate loads", "\tldab\t#4\n\tstab\t_v\n\tldab\t#5\n\tstab\t_w\n\tldd\t#0\n\tstd\t_u\n\tnof\n\trts\n"},
    {"immediate loads with flags read",
     "\tldaa\t#7\n\tstaa\t_v\n\tldaa\t#6\n\tbne\tL1\n\tclr\t_w\nL1:\n\tldd\t#300\n\tstd\t_u\n\trts\n"},
    {"memory clear and reload", "\tclr\t_v\n\tldaa\t_v\n\tstaa\t_w\n\tclrb\n\tstab\t_u\n\tclr\t_x\n\trts\n"},
    {"clear then or and add", "\tclra\n\toraa\t_v\n\tstaa\t_w\n\tclrb\n\taddb\t_u\n\tadca\t#0\n\tstd\t_x\n\trts\n"},
    {"word clears", "\tclrw\t_v\n\tclrw\t_w\n\tclrw\t_u\n\tldd\t_u\n\tstd\t_x\n\tnod\n\trts\n"},
    {"compares", "\tldaa\t_v\n\tcmpa\t#5\n\tbhi\tL1\n\tcmpa\t#5\n\tbhs\tL2\n\tstaa\t_w\nL1:\n\tcmpa\t#5\n"
                 "\tbeq\tL2\n\tinc\t_u\nL2:\n\trts\n"},
    {"tests after loads", "\tldx\t_v\n\ttstx\n\tbne\tL1\n\tclrb\nL1:\n\tstx\t_w\n\tldd\t_u\n\tstd\t-2,s\n"
                          "\tbmi\tL2\n\tincb\nL2:\n\trts\n"},
    {"logic identities", "\tldaa\t_v\n\tanda\t#255\n\tbeq\tL1\n\toraa\t#1\n\toraa\t#2\nL1:\n\teora\t#0\n"
                         "\tstaa\t_w\n\tldab\t_u\n\tandb\t#12\n\tandb\t#10\n\trts\n"},
    {"logic with carry read", "\tldaa\t_v\n\tasla\n\tanda\t#255\n\tadcb\t#0\n\teora\t#255\n\tstaa\t_w\n\trts\n"},
    {"constant additions", "\tldaa\t_v\n\tinca\n\tadda\t#4\n\tstaa\t_w\n\tldab\t_u\n\tincb\n\tdecb\n"
                           "\tstab\t_x\n\tldd\t_p\n\taddd\t#2\n\taddd\t#3\n\tstd\t_q\n\trts\n"},
    {"shift pairs", "\tldaa\t_v\n\tlsra\n\tlsla\n\tstaa\t_w\n\tldab\t_u\n\tlsrb\n\tandb\t#3\n\tstab\t_x\n"
                    "\tldaa\t_p\n\tasra\n\tanda\t#192\n\tstaa\t_q\n\trts\n"},
    {"mask between shifts", "\tldab\t_v\n\tlsrb\n\tlsrb\n\tandb\t#3\n\tlslb\n\tlslb\n\tlslb\n\tstab\t_w\n"
                            "\tldab\t_u\n\trolb\n\tandb\t#254\n\trorb\n\tstab\t_x\n\trts\n"},
    {"memory updates", "\tldaa\t_v\n\tstaa\t_w\n\tinc\t_w\n\tldab\t_u\n\tstab\t_x\n\tbset\t_x,#3\n"
                       "\tstab\t_p\n\tbclr\t_p,#5\n\tclra\n\tclrb\n\trts\n"},
    {"double complement", "\tldaa\t_v\n\tcoma\n\tcoma\n\tbeq\tL1\n\tnega\n\tnega\n\tstaa\t_w\nL1:\n\tnof\n\trts\n"},
    {"branches to branches", "\tldaa\t_v\n\tbeq\tL1\n\tbne\tL2\n\tinc\t_w\nL1:\n\tbra\tL3\nL2:\n\tbne\tL4\n"
                             "\tinc\t_u\nL3:\n\tbcc\tL4\n\tbcs\tL5\nL4:\n\tinc\t_x\nL5:\n\trts\n"},
    {"known zero after a test", "\tldaa\t_v\n\ttsta\n\tbne\tL1\n\tclra\n\tstaa\t_w\nL1:\n\tldab\t#0\n"
                                "\tbeq\tL2\n\tinc\t_u\nL2:\n\trts\n"},
    {"bit operations", "\tbset\t_v,#1\n\tbset\t_v,#2\n\tbclr\t_w,#255\n\tbset\t_u,#1\n\tbclr\t_u,#3\n"
                       "\tbrset\t_x,#4,L1\n\tbra\tL2\nL1:\n\tinc\t_p\nL2:\n\trts\n"},
    {"dead and repeated stores", "\tldaa\t_v\n\tstaa\t_w\n\tstaa\t_w\n\tldab\t_u\n\tstaa\t_x\n\tstab\t_x\n"
                                 "\tldd\t_p\n\tstd\t_q\n\tldab\t_q+1\n\tstab\t_r\n\tleas\t-2,s\n\tstaa\t1,s\n"
                                 "\tleas\t2,s\n\trts\n"},
    {"moves and transfers", "\tmovb\t_v,_w\n\tldaa\t_w\n\tstaa\t_u\n\tldab\t_x\n\tstab\t_p\n\tmovb\t_p,_q\n"
                            "\tldaa\t_r\n\ttab\n\tstab\t_v\n\tldd\t_u\n\ttba\n\tstaa\t_x\n\tclrb\n\tsex\tb,d\n"
                            "\tstd\t_w\n\trts\n"},
    {"loop counters", "\tldaa\t#3\nL1:\n\tinc\t_v\n\tdeca\n\tbne\tL1\n\tldd\t#2\nL2:\n\tinc\t_w\n"
                      "\tsubd\t#1\n\tbne\tL2\n\tldab\t_u\n\ttbne\tb,L3\n\tinc\t_x\nL3:\n\tldab\t#5\n"
                      "\ttbeq\tb,L4\n\tinc\t_p\nL4:\n\tnod\n\trts\n"},
    {"unreachable code", "\tldaa\t_v\n\tbeq\tL1\n\tstaa\t_w\n\tbra\tL2\n\tinc\t_u\nL1:\n\tbra\tL2\nL2:\n\trts\n"},
    {"index loads", "\tldy\t_v\n\tsty\t_w\n\tldx\t_u\n\tstx\t_x\n\tldaa\t0,x\n\tstaa\t_p\n\trts\n"},
    {"stack pushes and releases", "\tldd\t_v\n\tpshd\n\tpuld\n\tstd\t_w\n\tldx\t_u\n\tpshx\n\tldx\t0,s\n\tstx\t_x\n"
                                  "\tpulx\n\tpsha\n\tleas\t1,s\n\tleas\t-4,s\n\tldab\t_p\n\tstab\t3,s\n\tleas\t4,s\n"
                                  "\tstab\t_q\n\trts\n"},
    {"reloads", "\tldaa\t_v\n\tstaa\t_w\n\tldab\t_u\n\tstab\t0,x\n\tldaa\t_v\n\tstaa\t_x\n\tldd\t_p\n\tstd\t_q\n"
                "\tldab\t_u\n\ttstb\n\tbeq\tL1\n\tldd\t_r\nL1:\n\tldd\t_q\n\tstd\t_w\n\tldaa\t_w\n\tbne\tL2\n"
                "\tinc\t_u\nL2:\n\tldx\t_v\n\tstx\t_u\n\tmovb\t#1,_v\n\tldx\t_v\n\tstx\t_r\n\trts\n"},
    {"negation and borrow chains", "\tldd\t_v\n\tnega\n\tnegb\n\tsbca\t#0\n\tstd\t_w\n\tldd\t_u\n\tsubd\t#0\n"
                                   "\tsbcb\t_p+1\n\tsbca\t_p\n\tstd\t_q\n\tldd\t_x\n\tsubd\t#0\n\tsbcb\t#1\n"
                                   "\tsbca\t#2\n\tbhs\tL1\n\tinc\t_r\nL1:\n\tldaa\t_v\n\tlsra\n\tbita\t#4\n"
                                   "\tbeq\tL2\n\tinc\t_r\nL2:\n\tldd\t_w\n\ttfr\td,x\n\tlslx\n\tstx\t_u\n\tnod\n\trts\n"},
    {"frame slots released", "\tleas\t-4,s\n\tldab\t_v\n\tstab\t2,s\n\tinc\t2,s\n\tldaa\t2,s\n\tstaa\t_w\n"
                             "\tinc\t3,s\n\tleas\t4,s\n\tnof\n\trts\n"},
    {"register tests", "\tldaa\t_v\n\tinca\n\ttsta\n\tblt\tL1\n\tinc\t_w\nL1:\n\tldab\t_u\n\ttstb\n\tbeq\tL2\n"
                       "\tinc\t_w\nL2:\n\tldd\t_p\n\ttsta\n\tbmi\tL3\n\tinc\t_x\nL3:\n\tldx\t_q\n\ttfr\tx,d\n"
                       "\tcpd\t#10\n\tbhi\tL4\n\tinc\t_r\nL4:\n\tclra\n\ttsta\n\tnof\n\trts\n"},
    {"compares with one", "\tclr\t_w\nL1:\n\tinc\t_w\n\tldaa\t_w\n\tcmpa\t#3\n\tbeq\tL2\n\tldab\t_v\n"
                          "\tcmpb\t#1\n\tbne\tL1\nL2:\n\tldaa\t_u\n\tcmpa\t#1\n\tbgt\tL3\n\tinc\t_x\nL3:\n"
                          "\tclra\n\tnod\n\trts\n"},
    {"memory tests", "\tldaa\t_v\n\tstab\t_w\n\ttst\t_v\n\tbeq\tL1\n\tinc\t_u\nL1:\n\tldab\t_x\n\tstab\t0,x\n"
                     "\ttst\t_x\n\tbne\tL2\n\tinc\t_u\nL2:\n\tstaa\t_p\n\ttst\t_p\n\trts\n"},
    {"stack reloads", "\tldx\t_v\n\tpshx\n\tldd\t0,s\n\tstd\t_w\n\tpulx\n\tldd\t_u\n\tpshd\n\tldab\t1,s\n"
                      "\tstab\t_u\n\tpuld\n\tleas\t-4,s\n\tstx\t2,s\n\tstab\t3,s\n\tldd\t2,s\n\tstd\t_x\n"
                      "\tsty\t0,s\n\tldx\t0,s\n\tstx\t_p\n\tleas\t4,s\n\tnof\n\trts\n"},
    {"flags at the return: joined adds", "\tldaa\t_v\n\tinca\n\tadda\t#4\n\tstaa\t_w\n\trts\n", true},
    {"flags at the return: identities", "\tldaa\t_v\n\tanda\t#255\n\toraa\t#0\n\teora\t#0\n\tstaa\t_w\n\trts\n", true},
    {"flags at the return: shift pair", "\tldaa\t_v\n\tlsra\n\tlsla\n\tstaa\t_w\n\trts\n", true},
    {"flags at the return: mask between shifts",
     "\tldab\t_v\n\tlsrb\n\tlsrb\n\tandb\t#3\n\tlslb\n\tlslb\n\tlslb\n\tstab\t_w\n\trts\n", true},
    {"flags at the return: zero additions", "\tldd\t_v\n\taddd\t#0\n\tstd\t_w\n\tldaa\t_u\n\tinca\n\tdeca\n\trts\n", true},
    {"flags at the return: reloads", "\tldab\t#4\n\tstab\t_v\n\tldab\t#5\n\tstab\t_w\n\tldaa\t#0\n\tstaa\t_u\n\trts\n", true},
    {"transfers after loads", "\tldaa\t_v\n\ttab\n\tstab\t_w\n\tldy\t_u\n\tldab\t_x\n\ttfr\ty,x\n"
                              "\tstx\t_p\n\tldab\t_q\n\tclra\n\ttfr\td,y\n\tsty\t_r\n\tclra\n\tclrb\n"
                              "\ttfr\td,x\n\tstx\t_w\n\tnod\n\trts\n"},
    {"transfers folded", "\tldd\t_v\n\tstd\t_w\n\ttfr\td,x\n\tstx\t_u\n\tldx\t#4096\n\ttfr\tx,y\n"
                         "\tldaa\t2,y\n\tstaa\t_x\n\ttfr\tx,y\n\ttfr\ty,d\n\tstd\t_p\n\tldx\t_q\n\tstx\t_r\n"
                         "\ttfr\tx,y\n\tsty\t_u\n\tstx\t_v\n\tnod\n\trts\n"},
    {"multiply and maximum", "\tldd\t_u\n\ttfr\td,y\n\tldd\t_v\n\temul\n\tstd\t_w\n\tsty\t_x\n\tldaa\t_p\n"
                             "\tmaxa\t2,x\n\tstaa\t2,x\n\tldd\t_r\n\temind\t4,y\n\tstd\t4,y\n\tnod\n\trts\n"},
    {"operations on a loaded operand", "\tldaa\t_v\n\tadda\t_v\n\tstaa\t_w\n\tldd\t_u\n\tstd\t_x\n\taddd\t_u\n"
                                       "\tstd\t_p\n\tldaa\t_q\n\tstaa\t_r\n\tldaa\t_v\n\teora\t_r\n\tstaa\t_u\n"
                                       "\tldab\t#100\n\taddb\t#100\n\tstab\t_q\n\tnod\n\trts\n"},
    {"exchanges", "\tldx\t_v\n\tldy\t_w\n\texg\tx,y\n\texg\tx,y\n\tstx\t_u\n\tldx\t_p\n\texg\tx,y\n"
                  "\tstx\t_x\n\tstx\t0,y\n\tsty\t_q\n\tldaa\t_r\n\tldab\t_v\n\texg\ta,b\n\tstab\t_w\n"
                  "\ttfr\tx,y\n\texg\tx,y\n\tsty\t_p\n\tnod\n\trts\n"},
    {"byte halves of words", "\tldd\t_v\n\tstd\t_w\n\tldab\t_v+1\n\tstab\t_u\n\tldab\t3,x\n\tldaa\t2,x\n"
                             "\tstd\t_x\n\tstd\t2,y\n\tldab\t3,y\n\tbeq\tL1\n\tldd\t_p\n\tstab\t_q\n"
                             "\tldd\t#4660\n\tstaa\t_r\nL1:\n\tclr\t_p+1\n\tclr\t_p\n\tldd\t_q\n\tbmi\tL2\n"
                             "\tinc\t_w\nL2:\n\tldd\t_u\n\tstd\t_w\n\tldaa\t_u\n\tldab\t_u\n\tstd\t_x\n\tldd\t_v\n"
                             "\tstd\t_p\n\tldaa\t_v+1\n\tbeq\tL3\n\tstaa\t_q\nL3:\n\tnod\n\trts\n"},
    {"index arithmetic", "\tldx\t_v\n\tleax\t2,x\n\tldaa\t0,y\n\tleax\t-2,x\n\tstx\t_w\n\tldx\t#4096\n"
                         "\tldab\t0,x\n\tinx\n\tstab\t_u\n\tstaa\t0,x\n\tleax\t-3,x\n\tstx\t_x\n\ttfr\ty,x\n"
                         "\tleax\t2,x\n\tstx\t_p\n\tleas\t-2,s\n\tleas\t2,s\n\tldd\t_q\n\tpshd\n\ttfr\tx,d\n"
                         "\tpshd\n\tpuld\n\tstd\t_r\n\tpuld\n\tclra\n\tldab\t_u\n\tleay\td,y\n\tstab\t0,y\n"
                         "\tldy\t#4100\n\tldaa\t_v\n\tanda\t#7\n\tleay\ta,y\n\tldab\t0,y\n\tstab\t_p\n"
                         "\tleax\t1,x\n\tbcc\tL1\n\tstx\t_w\nL1:\n"
                         "\tnod\n\trts\n"},
    {"pushes and tests", "\tldx\t_v\n\tpshx\n\ttstx\n\tbeq\tL1\n\tinc\t_w\nL1:\n\tpulx\n\tleas\t-2,s\n"
                         "\tldd\t_u\n\tleas\t2,s\n\tstd\t-2,s\n\tbne\tL2\n\tinc\t_x\nL2:\n\tnof\n\trts\n"},
    {"carries and rotates", "\tclra\n\tldab\t_v\n\taddb\t_w\n\tadca\t#0\n\tstd\t_u\n\tldab\t_x\n\trolb\n"
                            "\tldab\t_p\n\tstab\t_q\n\tclra\n\tldab\t_r\n\tlsra\n\trorb\n\tstd\t_w\n\tnod\n\trts\n"},
    {"mask between shifts, flags dead",
     "\tldab\t_v\n\tlsrb\n\tlsrb\n\tandb\t#3\n\tlslb\n\tlslb\n\tlslb\n\tstab\t_w\n\tnof\n\trts\n"},
    {"counting down in D", "\tldd\t#5\nL1:\n\tinc\t_w\n\taddd\t#-1\n\tbne\tL1\n\tnod\n\trts\n"},
    {"compare of a copied index", "\tldx\t_v\n\ttfr\tx,d\n\tcpd\t#10\n\tbhi\tL1\n\tclr\t_w\nL1:\n\tnod\n\trts\n"},
    {"pointers in memory", "\tmovw\t#4100,_p\n\tmovw\t#4102,_q\nL1:\n\tldx\t_p\n\tldaa\t[_p]\n\tstaa\t_w\n"
                           "\tldab\t[_q]\n\tincb\n\tstab\t[_q]\n\tnod\n\trts\n"},
    {"recomputed index values", "\tmovw\t#4100,_p\n\tmovw\t#4160,4102\n\tldx\t_p\n\tldx\t2,x\n\tldaa\t0,x\n"
                                "\tldx\t_p\n\tldx\t2,x\n\tadda\t1,x\n\tstaa\t_w\n\tldd\t#4170\n\ttfr\td,x\n"
                                "\tstaa\t0,x\n\ttfr\td,x\n\tstab\t1,x\n\tldy\t_p\n\tldd\t0,y\n\tldy\t#4096\n"
                                "\ttfr\td,x\n\tldy\t_p\n\tldd\t0,y\n\ttfr\td,x\n\tsty\t_u\n\tstx\t_v\n"
                                "\tldx\t_p\n\tldd\t#2\n\tleax\td,x\n\tldab\t0,x\n\tldx\t_p\n\tldd\t#2\n"
                                "\tleax\td,x\n\tldaa\t1,x\n\tstd\t_x\n\tnod\n\trts\n"},
    {"equal loads before jumps", "\tldaa\t_v\n\ttsta\n\tbne\tL2\n\tldab\t#1\n\tbra\tL1\nL2:\n\tldab\t#1\n"
                                 "\tbra\tL1\n\tldab\t#1\nL1:\n\tstab\t_w\n\trts\n"},
    {"equal loads after a branch", "\tldaa\t_v\n\ttsta\n\tbcc\tL1\n\tldab\t#1\n\tstab\t_x\n\trts\nL1:\n"
                                   "\tldab\t#1\n\tstab\t_w\n\trts\n"},
    {"a load the branch path holds", "\tldaa\t_v\n\tldab\t_w\n\ttstb\n\tbeq\tL1\n\tincb\nL1:\n\tldaa\t_v\n"
                                     "\tstaa\t_x\n\trts\n"},
    {"a rotated loop", "\tldab\t_u\n\tbra\tL2\nL1:\n\tldaa\t_v\n\tinca\n\tstaa\t_v\nL2:\n\tdecb\n\tbne\tL1\n"
                       "\tnod\n\trts\n"},
    {"a store in a counting loop", "\tclra\n\tldab\t_u\nL1:\n\tinca\n\tstaa\t_v\n\tdecb\n\tbne\tL1\n\tnod\n\trts\n"},
    {"index clears", "\tclrw\t_v\n\tclrx\n\tstx\t_w\n\tclry\n\tory\t_u\n\tsty\t_x\n\tnod\n\trts\n"},
    {"a loop reading its frame slot through a pointer",
     "\tleas\t-2,s\n\tmovw\t_v,0,s\n\tldx\t#5\n\tbra\tL2\nL1:\n\tldd\t0,s\n\taddd\t#3\n\tstd\t0,s\nL2:\n"
     "\tleay\t0,s\n\tldy\t0,y\n\tsty\t_u\n\tdex\n\tbne\tL1\n\tleas\t2,s\n\tnod\n\trts\n", true},
    {"compares with one and a carry branch",
     "\tldaa\t_v\n\tanda\t#1\n\tcmpa\t#1\n\tbcs\tL1\n\tinc\t_w\nL1:\n\tldab\t_u\n\tandb\t#1\n\tclra\n"
     "\tcmpb\t#1\n\tbhs\tL2\n\tinc\t_x\nL2:\n\tnod\n\trts\n"},
    {"long compare upper word", "\tldd\t_w\n\tcpd\t_u\n\tldd\t_v\n\tcped\t_p\n\tbne\tL1\n\tclr\t_x\nL1:\n"
                                "\tldd\t_q\n\tcpd\t_r\n\tldd\t_x\n\tcped\t_w\n\tbhi\tL2\n\tclr\t_u\nL2:\n\tnod\n\trts\n"},
    {"bit tests of loaded bytes",
     "\tldaa\t_v\n\tanda\t#4\n\tbne\tL1\n\tinc\t_w\nL1:\n\tldab\t_u\n\tbitb\t#6\n\tbeq\tL2\n\tinc\t_w\nL2:\n"
     "\tldaa\t_x\n\tanda\t#6\n\tcmpa\t#6\n\tbne\tL3\n\tinc\t_p\nL3:\n\tldaa\t_q\n\tanda\t#3\n\tcmpa\t#3\n"
     "\tbeq\tL4\n\tinc\t_p\nL4:\n\tldab\t_r\n\tandb\t#16\n\tcmpb\t#16\n\tbeq\tL5\n\tinc\t_r\nL5:\n\tnod\n\trts\n"},
    {"word increments in memory", "\tldx\t_v\n\tstab\t_w\n\tincw\t_v\n\tldy\t_u\n\tsty\t_x\n\tdecw\t_x\n"
                                  "\tclrw\t_p\n\tdecw\t_p\n\tnod\n\trts\n"},
    {"memory tests into free accumulators", "\tldaa\t_u\n\ttst\t_v\n\tbeq\tL1\n\tinc\t_w\nL1:\n\tstaa\t_x\n"
                                            "\ttstw\t_p\n\tbmi\tL2\n\tinc\t_q\nL2:\n\tnod\n\trts\n"},
    {"word tests of held words", "\tldx\t_v\n\tstab\t_w\n\ttstw\t_v\n\tbeq\tL1\n\tstx\t_u\nL1:\n\tldd\t_p\n"
                                 "\tstd\t_q\n\ttstw\t_q\n\tbmi\tL2\n\tstd\t_r\nL2:\n\tldx\t_x\n\tinx\n\ttstw\t_x\n"
                                 "\tbne\tL3\n\tstx\t_w\nL3:\n\tnod\n\trts\n"},
    {"reloads of held words", "\tldx\t_p\n\tstab\t_w\n\tldd\t_p\n\tstd\t_u\n\tstx\t_x\n\tstd\t_q\n\tldx\t_v\n"
                              "\tldy\t_q\n\tsty\t_r\n\tstx\t_w\n\tnod\n\trts\n"},
    {"loads stored elsewhere", "\tldaa\t_v\n\tstaa\t_w\n\tldx\t#4100\n\tldd\t2,x\n\tstd\t_p\n\tldab\t_q\n"
                               "\tclr\t_r\n\tstab\t_u\n\tldaa\t_x\n\tstaa\t_x\n\tnod\n\trts\n"},
    {"loads read for their flags", "\tldab\t_u\n\tstab\t_v\n\tldaa\t_v\n\tbeq\tL1\n\tinc\t_w\nL1:\n\tldx\t_p\n"
                                   "\tstx\t_q\n\tldd\t_q\n\tbmi\tL2\n\tinc\t_w\nL2:\n\tnod\n\trts\n"},
    {"pointer steps stored before a use", "\tldx\t#4100\n\tinx\n\tstx\t_p\n\tldaa\t0,x\n\tstaa\t_w\n"
                                          "\tldy\t#4104\n\tleax\t2,y\n\tstx\t_q\n\tldab\t0,y\n\tstab\t_r\n"
                                          "\tldx\t#4098\n\tdex\n\tstx\t_u\n\tldaa\t1,x\n\tbeq\tL1\n\tinc\t_x\nL1:\n"
                                          "\tnod\n\trts\n"},
    {"page register writes", "\tldaa\t_v\n\tpsha\n\tstaa\tPPAGE\n\tldab\t_w\n\tstab\t_u\n"
                             "\tmovb\t1,s+,PPAGE\n\tmovb\t#1,EPAGE\n\tldab\t_x\n\tmovb\t#2,EPAGE\n"
                             "\tldaa\t#5\n\tpsha\n\tstaa\tEPAGE\n\tstab\t_p\n\tmovb\t1,s+,EPAGE\n"
                             "\tstaa\tEPAGE\n\tnof\n\trts\n"},
    {"pointer steps reloaded into D", "\tldx\t_v\n\tinx\n\tstx\t_w\n\tldd\t_w\n\tstd\t_u\n\ttfr\td,y\n"
                                      "\tleay\t-3,y\n\tsty\t_x\n\tldd\t_x\n\tstd\t_p\n\tldaa\t_q\n\tiny\n\tdey\n"
                                      "\tsty\t_r\n\tnod\n\trts\n"},
    {"a byte stored and loaded again into A", "\tldab\t_v\n\tstab\t_w\n\tldaa\t_v\n\tstaa\t_u\n\tldab\t_x\n"
                                             "\tclrb\n\tstab\t_p\n\tldaa\t_x\n\tstaa\t_q\n\tnod\n\trts\n"},
    {"call through an address", "\tleax\t_g,pcr\n\tjsr\t0,x\n\tstab\t_w\n\tnod\n\trts\n"},
    {"a page register write repeated at a branch target",
     "\tldaa\t_v\n\tstaa\tEPAGE\n\tldab\t_u\n\tbne\tL1\n\tldaa\t_w\n\tstaa\t_x\n\tnof\n\trts\nL1:\n"
     "\tstaa\tEPAGE\n\tstab\t_p\n\tnof\n\trts\n"},
    {"a second branch on Z after a branch that decides it",
     "\tldaa\t_v\n\tcmpa\t#5\n\tbhs\tL1\n\tbeq\tL2\n\tinc\t_w\nL1:\n\tinc\t_u\nL2:\n\tldab\t_x\n\ttstb\n"
     "\tbhi\tL3\n\tbne\tL4\n\tinc\t_p\nL3:\n\tinc\t_q\nL4:\n\tldaa\t_r\n\tbge\tL5\n\tbeq\tL6\n\tinc\t_w\nL5:\n"
     "\tinc\t_u\nL6:\n\tldaa\t_p\n\tadda\t_q\n\tbhs\tL7\n\tbeq\tL8\n\tinc\t_w\nL7:\n\tinc\t_u\nL8:\n"
     "\tasla\n\tbge\tL9\n\tbeq\tL10\n\tinc\t_x\nL9:\n\tinc\t_r\nL10:\n\tnof\n\trts\n"},
    {"indirect loads after their pointer slot is written",
     "\tleas\t-4,s\n\tmovw\t#4100,2,s\n\tldd\t[2,s]\n\ttfr\td,y\n\tmovw\t#4102,2,s\n\tldd\t[2,s]\n"
     "\tsty\t_u\n\tstd\t_w\n\tldd\t[2,s]\n\tldx\t#4104\n\tstx\t2,s\n\tldd\t[2,s]\n\tstd\t_x\n"
     "\tleas\t4,s\n\tnod\n\trts\n", true},
    {"indirect loads after one byte of their pointer, or the slot through an index, is written",
     "\tleas\t-4,s\n\tmovw\t#4100,2,s\n\tldd\t[2,s]\n\ttfr\td,y\n\tldab\t#8\n\tstab\t3,s\n\tldd\t[2,s]\n"
     "\tsty\t_u\n\tstd\t_w\n\tldd\t[2,s]\n\ttfr\td,y\n\tleax\t2,s\n\tmovw\t#4102,0,x\n\tldd\t[2,s]\n"
     "\tsty\t_r\n\tstd\t_x\n\tleas\t4,s\n\tnod\n\trts\n", true},
    {"indirect loads after what they point at is written", "\tleas\t-4,s\n\tmovw\t#4100,2,s\n\tldd\t[2,s]\n"
     "\ttfr\td,y\n\tmovw\t#7,_w\n\tldd\t[2,s]\n\tsty\t_u\n\tstd\t_x\n\tleax\t0,s\n\tstx\t2,s\n"
     "\tldd\t[2,s]\n\ttfr\td,y\n\tmovw\t#9,0,s\n\tldd\t[2,s]\n\tsty\t_p\n\tstd\t_q\n\tleas\t4,s\n"
     "\tnod\n\trts\n", true},
    {"indirect loads after the stack pointer moves", "\tleas\t-6,s\n\tmovw\t#4100,2,s\n\tmovw\t#4102,4,s\n"
     "\tldd\t[2,s]\n\ttfr\td,y\n\tleas\t2,s\n\tldd\t[2,s]\n\tsty\t_u\n\tstd\t_p\n\tldx\t#4106\n"
     "\tldd\t[2,s]\n\ttfr\td,y\n\tpshx\n\tldd\t[2,s]\n\tsty\t_q\n\tstd\t_r\n\tleas\t6,s\n\tnod\n\trts\n",
     true},
    {"loads through a pointer in memory indexed by d and x", "\tmovw\t#4104,_w\n\tmovw\t#4106,_x\n\tldx\t#4096\n"
     "\tldd\t#4\n\tldy\t[d,x]\n\tsty\t_u\n\tldx\t#4098\n\tldy\t[d,x]\n\tsty\t_r\n\tmovw\t#4108,_x\n"
     "\tldy\t[d,x]\n\tsty\t_v\n\tnod\n\trts\n", true},
    {"zero after register branches", "\tldaa\t_v\n\ttbne\ta,L1\n\tclra\n\tstaa\t_w\nL1:\n\tldab\t_u\n"
                                     "\tdbeq\tb,L2\n\tstab\t_x\n\tnod\n\trts\nL2:\n\tclrb\n\tstab\t_p\n\tcba\n"
                                     "\tbne\tL3\n\tclra\n\tstaa\t_q\nL3:\n\tnod\n\trts\n"},
    {"dead stores and transfers across branches",
     "\tldaa\t_v\n\tstaa\t_w\n\tldab\t_u\n\tbeq\tL1\n\tincb\nL1:\n\tstab\t_w\n\tstaa\t_x\n\tbra\tL2\nL3:\n"
     "\tincb\nL2:\n\tstab\t_x\n\ttstb\n\tbne\tL3\n\tldaa\t_p\n\ttab\n\tldx\t_q\n\tbne\tL4\n\tstab\t_r\nL4:\n"
     "\tnod\n\trts\n"},
    {"a store repeated before a branch target", "\tldaa\t_v\n\tstaa\t_w\n\tldab\t_u\n\tbeq\tL1\n\tincb\n\tstaa\t_w\n"
                                                 "L1:\n\tstab\t_x\n\tnod\n\trts\n"},
    {"a frame slot written through an index", "\tleas\t-4,s\n\tldab\t_v\n\tstab\t_w\n\tleax\t1,s\n\tstab\t1,x\n"
                                              "\tleas\t4,s\n\tnod\n\trts\n"},
    {"stack adjustments around branches", "\tleas\t-4,s\n\tldab\t_v\n\tbeq\tL1\n\tincb\n\tbra\tL2\nL1:\n"
                                          "\tdecb\nL2:\n\tstab\t_w\n\tleas\t2,s\n\tpsha\n\tldaa\t_u\n\tbmi\tL3\n"
                                          "\tinca\nL3:\n\tstaa\t_x\n\tleas\t3,s\n\tnof\n\trts\n"},
    {"a pushed value reloaded for the same computation",
     "\tmovw\t#4110,_v\n\tldd\t_v\n\tpshd\n\ttfr\td,x\n\tldaa\t0,x\n\tstaa\t_w\n\tldd\t0,s\n\ttfr\td,x\n\tldab\t1,x\n"
     "\tstab\t_u\n\tldab\t_x\n\tpshd\n\tclra\n\tlsld\n\tstd\t_p\n\tldab\t1,s\n\tclra\n\tlsld\n"
     "\tstd\t_q\n\tleas\t4,s\n\tnod\n\trts\n"},
    {"word tests before reloads", "\ttstw\t_v\n\tbmi\tL2\n\tldd\t_v\n\tbeq\tL2\n\tinc\t_w\nL2:\n\tldx\t_u\n"
                                  "\tleax\t2,x\n\ttstw\t_u\n\tbmi\tL3\n\tstx\t_x\nL3:\n\tldd\t_p\n\tincb\n"
                                  "\ttstw\t_p\n\tbmi\tL4\n\tinc\t_q\nL4:\n\ttstw\t0,x\n\tbmi\tL5\n\tinx\n"
                                  "\tldd\t0,x\n\tbeq\tL5\n\tinc\t_r\nL5:\n\tnod\n\trts\n"},
    {"pointer words stepped and bit-tested", "\tmovw\t#4100,_p\n\tmovw\t#4097,_q\n\tmovw\t#4098,_r\n"
                                             "\tldaa\t[_p]\n\tincw\t_p\n\tstaa\t_w\n"
                                             "\tldab\t[_q]\n\tbitb\t#6\n\tbeq\tL1\n\tinc\t_u\nL1:\n"
                                             "\tldaa\t[_r]\n\tanda\t#8\n\tcmpa\t#8\n\tbne\tL2\n\tinc\t_x\nL2:\n"
                                             "\tnod\n\trts\n"},
    {"pointer steps stored before a move", "\tldx\t#4098\n\tinx\n\tstx\t_p\n\tmovb\t0,x,_w\n\tldx\t#4103\n\tdex\n"
                                          "\tstx\t_q\n\tmovw\t_u,0,x\n\tldy\t#4097\n\tleax\t2,y\n\tstx\t_r\n"
                                          "\tmovb\t_v,0,y\n\tnod\n\trts\n"},
    {"pointer loads after indirect accesses", "\tmovw\t#4100,_p\n\tmovw\t#4102,_q\n\tldaa\t[_p]\n\tstaa\t_w\n"
                                             "\tldx\t_p\n\tstx\t_u\n\tldab\t[_q]\n\tbeq\tL1\n\tldx\t_q\n\tinc\t0,x\nL1:\n"
                                             "\tldd\t_v\n\tpshd\n\tstd\t-2,s\n\tbmi\tL2\n\tinc\t_x\nL2:\n\tpshx\n"
                                             "\tldx\t_r\n\tleas\t4,s\n\ttstx\n\tbne\tL3\n\tinc\t_r\nL3:\n\tnod\n\trts\n"},
    {"word updates tested again", "\tincw\t_v\n\ttstw\t_v\n\tbne\tL1\n\tinc\t_w\nL1:\n\tclrw\t_u\n\ttstw\t_u\n"
                                  "\tbcs\tL2\n\tinc\t_x\nL2:\n\tdecw\t_p\n\ttstw\t_p\n\tbvs\tL3\n\tinc\t_q\nL3:\n"
                                  "\tnod\n\trts\n"},
    {"a word given to an index register", "\tldd\t_v\n\tcpd\t#0\n\tbeq\tL1\n\tldy\t_v\n\tsty\t_w\nL1:\n\tldd\t_u\n"
                                          "\ttbeq\td,L2\n\tldx\t_u\n\tstx\t_x\nL2:\n\tldx\t_q\n\tinc\t_r\n\tldd\t_q\n"
                                          "\tstd\t_p\n\tstx\t_r\n\tnod\n\trts\n"},
    {"a byte given to A", "\tldab\t_v\n\tcmpb\t#3\n\tbra\tL1\nL2:\n\tnod\n\trts\nL1:\n\tbeq\tL2\n\tldaa\t_v\n"
                          "\tstaa\t_w\n\tldaa\t_x\n\tinc\t_p\n\tldab\t_x\n\tstab\t_q\n\tbra\tL2\n"},
    {"a pointer in Y moved to X", "\tmovw\t#4100,_p\n\tmovw\t#4104,_q\n\tldy\t_p\n\tldaa\t0,y\n\tldab\t2,y\n"
                                  "\tldy\t_q\n\tstaa\t0,y\n\tstab\t_w\n\tnod\n\trts\n"},
    {"operands exchanged after a store", "\tstab\t_v\n\tldaa\t_w\n\tadda\t_v\n\tstaa\t_x\n\tstx\t_p\n\tldd\t_q\n"
                                         "\taddd\t_p\n\tstd\t_r\n\tnof\n\trts\n"},
    {"a pointer loaded into D and used through memory", "\tmovw\t#4100,_p\n\tldd\t_p\n\tstd\t_w\n\tldaa\t[_p]\n"
                                                        "\tstaa\t_u\n\tnod\n\trts\n"},
    {"stack addresses computed again", "\tleax\t2,s\n\tmovb\t#1,0,x\n\tldab\t_v\n\tleax\t2,s\n\tstx\t_w\n\tstab\t1,x\n"
                                       "\tnod\n\trts\n"},
    {"a clear the branch target reads, then a memory clear", "\tclrb\n\tldaa\t_v\n\tbeq\tL1\n\tclr\t_w\nL1:\n"
                                                            "\tstab\t_u\n\tnod\n\trts\n"},
    {"a held word counted by a loop branch", "\tldx\t_v\n\tstx\t_w\n\tldd\t_v\n\tdbeq\td,L1\n\tinc\t_u\nL1:\n"
                                             "\tldx\t_q\n\tldd\t_q\n\tdbne\td,L2\n\tstx\t_r\nL2:\n\tnod\n\trts\n"},
    // Sign and zero extensions and exchanges of a byte with a word register
    // are no plain copies; a line at a join runs for every way in.
    {"extensions and exchanges of two widths", "\tldd\t_v\n\tsex\td,x\n\tstx\t_w\n\tldd\t_u\n\texg\ta,d\n"
                                               "\tstaa\t_x\n\tldd\t_p\n\texg\td,b\n\tstaa\t_q\n\tldd\t_r\n"
                                               "\texg\ta,b\n\texg\ta,d\n\tstd\t_v\n\tnod\n\trts\n",
     true},
    {"transfers at joins", "\tldy\t_q\n\tldd\t_p\n\tbne\tL1\n\ttfr\ty,d\n\tbra\tL2\nL1:\n\tldd\t#1\nL2:\n"
                           "\ttfr\td,y\n\tsty\t_r\n\tldx\t_u\n\tldd\t_v\n\tbeq\tL3\n\texg\tx,y\n\tbra\tL4\n"
                           "L3:\n\tldx\t#1\nL4:\n\tstx\t_w\n\tstx\t_x\n\tsty\t_p\n\tnod\n\trts\n",
     true},
    // Walks over jumps to labels that are their one way in and over a
    // branch to such a label.
    {"adjustments and recomputations across jumps",
     "\tleax\t2,x\n\tbra\tL1\nL2:\n\tnod\n\trts\nL1:\n\tleax\t3,x\n\tstx\t_w\n\tmovw\t#4100,_p\n"
     "\tldx\t_p\n\tldx\t2,x\n\tldd\t_u\n\tbeq\tL3\n\taddd\t#1\nL3:\n\tldx\t_p\n\tldx\t2,x\n\tstd\t_v\n"
     "\tstx\t_x\n\tbra\tL2\n"},
    {"indirect loads and loads through a pointer",
     "\tmovw\t#4100,_p\n\tldaa\t[_p]\n\ttab\n\tldaa\t[_p]\n\tstab\t_w\n\tstaa\t_u\n\tmovw\t#4098,_q\n"
     "\tldx\t_q\n\tldaa\t0,x\n\ttab\n\tincb\n\tstab\t_v\n\tldaa\t0,x\n\tstaa\t_x\n\tnod\n\trts\n"},
    {"page register stores", "\tldab\t_u\n\tstab\tPPAGE\n\tldab\t_v\n\tstab\tPPAGE\n\tstab\tEPAGE\n\tldaa\t_u\n"
                             "EL:\n\tstaa\t_w\n\tstab\tEPAGE\n\tnof\n\trts\n"},
    {"a branch to a jump out of the block", "\tldaa\t_v\n\tbeq\tL1\n\tstaa\t_w\n\tnof\n\trts\nL1:\n\tjmp\t_g\n"},
    {"values held round loops and on both ways of a branch",
     "\tmovb\t#3,_r\n\tldd\t_v\nL1:\n\tstd\t_w\n\tdec\t_r\n\tbne\tL1\n\tldx\t_v\n\tstx\t_u\n"
     "\tmovb\t#2,_r\n\tldab\t_p\nL2:\n\tstab\t_x\n\tldab\t_q\n\tdec\t_r\n\tbne\tL2\n\tldaa\t_p\n\tstaa\t_r\n"
     "\tldd\t_q\n\ttst\t_u\n\tbeq\tL3\n\tstd\t_w\n\tldy\t_q\n\tsty\t_p\n\tnod\n\trts\n"
     "L3:\n\tcpd\t#0\n\tldd\t#0\n\tstd\t_p\n\tnod\n\trts\n"},
};

// A random start: variables, pointer targets and the stack filled, X and Y
// pointing into the filled memory, the return address on the stack. With
// `small_argument`, D is in half the trials one of the few values that
// returns compare an argument with.
Cpu12Registers start_state(RamBus& start, std::mt19937& random, bool small_argument) {
    for (uint32_t a = 0x1000; a < 0x1100; ++a) start.ram[a] = uint8_t(random());
    for (uint32_t a = 0x2000; a < 0x2100; ++a) start.ram[a] = uint8_t(random());
    for (uint32_t a = 0x3E00; a < 0x4000; ++a) start.ram[a] = uint8_t(random());
    Cpu12Registers regs;
    if (small_argument) {
        const uint16_t d = uint16_t(random() % 2 ? random() % 5 : random());
        regs.a = uint8_t(d >> 8);
        regs.b = uint8_t(d);
    } else {
        regs.a = uint8_t(random());
        regs.b = uint8_t(random());
    }
    regs.x = uint16_t(0x2000 + random() % 0xF0);
    regs.y = uint16_t(0x2000 + random() % 0xF0);
    regs.ccr = uint8_t((regs.ccr & 0xF0) | (random() & 0x0F));
    regs.sp = kStackTop - 2;
    start.ram[kStackTop - 2] = kReturn >> 8;
    start.ram[kStackTop - 1] = kReturn & 0xFF;
    return regs;
}

// Runs `before` and `after` from `trials` random states; an empty string
// when they agree, otherwise a description of the first difference.
std::string compare_runs(const Block& block, const std::string& before, const std::string& after,
                         const std::vector<uint8_t>& code_before, const std::vector<uint8_t>& code_after, int trials,
                         std::mt19937& random) {
    if (code_after.empty()) return "the optimised block does not assemble:\n" + after;
    const std::string_view body = block.body;
    const bool dead_at_return = body.find("\tnod\n") != std::string_view::npos;
    const bool flags_dead = dead_at_return || body.find("\tnof\n") != std::string_view::npos;
    for (int trial = 0; trial < trials; ++trial) {
        RamBus start;
        const Cpu12Registers regs = start_state(start, random, false);
        const Outcome x = run(code_before, start, regs);
        const Outcome y = run(code_after, start, regs);
        bool same = x.returned == y.returned && x.ram == y.ram && x.r.sp == y.r.sp;
        if (!dead_at_return) same = same && x.r.a == y.r.a && x.r.b == y.r.b && x.r.x == y.r.x;
        if (!flags_dead) same = same && (x.r.ccr & 0x0F) == (y.r.ccr & 0x0F);
        if (!same) return "trial " + std::to_string(trial) + "\nbefore:\n" + before + "after:\n" + after;
    }
    return "";
}

std::string optimize_all(const char* body) {
    OptimizerOptions all;
    std::string out = optimize_text("; 1\n; 2\n; 3\n_f:\nFL:\n" + std::string(body) + "FL:\n", all);
    return out.substr(out.find("_f:\n") + 4);
}

TEST(Semantics, BlocksAgreeBeforeAndAfterOptimisation) {
    if (!have_assembler()) GTEST_SKIP() << "m68hc11-as not found";
    std::mt19937 random(12345);
    std::vector<std::string> versions, texts;
    for (const Block& block : kBlocks) {
        versions.push_back(optimize_body(block.body, ""));
        versions.push_back(optimize_all(block.body));
        if (!block.guard) {
            EXPECT_NE(versions[versions.size() - 2], versions.back()) << block.name << ": no rule changed the block";
        }
    }
    for (const std::string& v : versions) texts.push_back(gnu_syntax(v));
    const std::vector<std::vector<uint8_t>> codes = assemble_each(texts, "blocks", kCode);
    for (size_t i = 0; i < std::size(kBlocks); ++i) {
        SCOPED_TRACE(kBlocks[i].name);
        ASSERT_FALSE(codes[2 * i].empty()) << texts[2 * i];
        EXPECT_EQ(compare_runs(kBlocks[i], versions[2 * i], versions[2 * i + 1], codes[2 * i], codes[2 * i + 1], 200,
                               random),
                  "");
    }
}

// Each rule alone over every block: a rule's fault may hide behind the
// others in a full run.
TEST(Semantics, EachRuleAloneKeepsEveryBlock) {
    if (!have_assembler()) GTEST_SKIP() << "m68hc11-as not found";
    std::mt19937 random(54321);
    std::set<std::string> changed_some_block;
    // Each block before, then after each rule that changes it.
    struct Version {
        const Block* block;
        const char* rule;  // null: the block before
        std::string text;
    };
    std::vector<Version> versions;
    std::vector<std::string> texts;
    for (const Block& block : kBlocks) {
        const std::string before = optimize_body(block.body, "");
        versions.push_back({&block, nullptr, before});
        for (const RuleEntry& rule : rule_index()) {
            if (!rule.fn) continue;
            // I0 runs once some group is on: L1 asks for one at a load after a label.
            const std::string keep = std::string(rule.id) == "I0" ? "I0 L1" : std::string(rule.id, 2);
            std::string after = optimize_body(block.body, keep);
            if (after == before) continue;
            changed_some_block.insert(rule.id);
            versions.push_back({&block, rule.id, std::move(after)});
        }
    }
    for (const Version& v : versions) texts.push_back(gnu_syntax(v.text));
    const std::vector<std::vector<uint8_t>> codes = assemble_each(texts, "rules", kCode);
    for (size_t i = 0, before = 0; i < versions.size(); ++i) {
        const Version& v = versions[i];
        SCOPED_TRACE(v.block->name);
        if (!v.rule) {
            before = i;
            ASSERT_FALSE(codes[i].empty());
            continue;
        }
        SCOPED_TRACE(v.rule);
        EXPECT_EQ(compare_runs(*v.block, versions[before].text, v.text, codes[before], codes[i], 40, random), "");
    }
    // Every rule built in has a block that it changes, so none goes untried.
    // D4 changes nothing; qtrp, tstc and tstv (C3, F1) are pseudo-instructions
    // that no processor runs.
    const std::set<std::string> cannot_run = {"D4", "C3", "F1"};
    std::string untried;
    for (const RuleEntry& rule : rule_index())
        if (rule.fn && !changed_some_block.count(rule.id) && !cannot_run.count(rule.id)) untried += std::string(rule.id) + " ";
    EXPECT_EQ(untried, "");
}


// ---------------------------------------------------------------------------
// Generated blocks in the shapes of compiled functions: a register argument
// kept on the stack or a frame, several returns, loops that store a register
// which changes after the store, joins and plain statements between.

struct GeneratedBlock {
    std::string body;
    bool spilled = false;  // the argument in D was pushed on entry
    uint32_t dead_at_return = 0;
};

GeneratedBlock generate_block(std::mt19937& random) {
    GeneratedBlock g;
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto var = [&] { return std::string(kVariables[pick(6)]); };
    int next_label = 1;
    auto label = [&] { return "L" + std::to_string(next_label++); };
    const int frame = pick(3);  // 0 none, 1 the argument pushed, 2 a frame of 4 bytes
    g.spilled = frame == 1;
    std::string& b = g.body;
    std::string slot;
    if (frame == 1) {
        b += "\tpshd\nOFST:\tset\t0\n";
        slot = "OFST+0,s";
    } else if (frame == 2) {
        b += "\tleas\t-4,s\nOFST:\tset\t-4\n\tstd\tOFST+6,s\n";
        slot = "OFST+6,s";
    }
    // Half the functions with a pushed argument, and a few others, only
    // choose what to return (a result in D).
    const bool returns_only = pick(frame == 1 ? 2 : 4) == 0;
    // The hints of every return: D is the result, or nothing is.
    const bool result = returns_only || pick(2);
    g.dead_at_return = result ? (kX | kCCR) : (kA | kB | kX | kCCR);
    auto epilogue = [&] {
        std::string e = result ? "\tnox\n" : "\tnod\n";
        if (frame == 1) e += "\tpuly\n";
        if (frame == 2) e += "\tleas\t4,s\n";
        return e + "\tnof\n\trts\n";
    };
    const std::string argument = slot.empty() ? "\tldd\t_u\n" : "\tldd\t" + slot + "\n";
    bool argument_in_d = true;  // D still holds the argument
    for (int segments = 2 + pick(5); segments > 0; --segments) {
        const std::string skip = label(), v = var(), w = var();
        const std::string count = std::to_string(1 + pick(5));
        switch (returns_only ? 0 : pick(10)) {
        case 0:
        case 1:  // return early when the argument has some value
            if (!argument_in_d || pick(2)) b += argument;
            b += "\tcpd\t#" + std::to_string(pick(4)) + "\n\tbne\t" + skip + "\n\tldd\t#" + std::to_string(pick(300)) +
                 "\n" + epilogue() + skip + ":\n";
            argument_in_d = true;
            break;
        case 2: {  // the stored register counts the loop down after the store
            const char* const shapes[][3] = {
                {"\tldy\t#", "\tsty\t", "\tdey\n\tbne\t"},
                {"\tldab\t#", "\tstab\t", "\tdecb\n\tbne\t"},
                {"\tldx\t#", "\tstx\t", "\tdbne\tx,"},
                {"\tldd\t#", "\tstd\t", "\tsubd\t#1\n\tbne\t"},
            };
            const auto& shape = shapes[pick(4)];
            b += std::string(shape[0]) + count + "\n" + skip + ":\n" + shape[1] + v + "\n" + shape[2] + skip + "\n";
            argument_in_d = false;
            break;
        }
        case 3:  // the same through the argument's frame slot, as a do-while loop compiles
            if (slot.empty()) break;
            b += "\tmovw\t#" + count + "," + slot + "\n" + skip + ":\n\tldd\t" + slot + "\n\tstd\t" + v + "\n\tldy\t" +
                 slot + "\n\tdey\n\tsty\t" + slot + "\n\tldd\t" + slot + "\n\tbne\t" + skip + "\n";
            argument_in_d = false;
            break;
        case 4:  // a store the loop leaves as it is: it may move out
            b += "\tldaa\t" + v + "\n\tldab\t#" + count + "\n" + skip + ":\n\tinca\n\tstaa\t" + w + "\n\tdbne\tb," +
                 skip + "\n";
            argument_in_d = false;
            break;
        case 5: {  // two paths that join
            const std::string join = label();
            b += "\ttst\t" + v + "\n\tbeq\t" + skip + "\n\tinc\t" + w + "\n\tbra\t" + join + "\n" + skip + ":\n\tdec\t" +
                 w + "\n" + join + ":\n";
            break;
        }
        case 6:
            b += "\tldab\t" + v + "\n\taddb\t#" + count + "\n\tstab\t" + w + "\n";
            argument_in_d = false;
            break;
        case 8:  // a call, its result tested
            b += "\tldd\t" + v + "\n\tjsr\t_g\n\tstab\t" + w + "\n\ttfr\tb,x\n\tstx\t-2,s\n\tbne\t" + skip +
                 "\n\tinc\t" + v + "\n" + skip + ":\n";
            argument_in_d = false;
            break;
        case 9:  // a decrement kept and tested
            b += "\tldd\t" + v + "\n\tsubd\t#1\n\tstd\t" + w + "\n\tbne\t" + skip + "\n\tinc\t" + v + "\n" + skip +
                 ":\n";
            argument_in_d = false;
            break;
        default:
            b += "\tldx\t" + v + "\n\tinx\n\tstx\t" + w + "\n";
            break;
        }
    }
    b += "\tldd\t" + var() + "\n" + epilogue();
    return g;
}

// Runs both versions of a generated block; empty when they agree.
std::string compare_generated(const GeneratedBlock& g, const std::vector<uint8_t>& code_before,
                              const std::vector<uint8_t>& code_after, int trials, std::mt19937& random) {
    for (int trial = 0; trial < trials; ++trial) {
        RamBus start;
        const Cpu12Registers regs = start_state(start, random, true);
        const uint16_t d = uint16_t(regs.a << 8 | regs.b);
        const Outcome x = run(code_before, start, regs);
        const Outcome y = run(code_after, start, regs);
        bool same = x.returned && y.returned && x.ram == y.ram && x.r.sp == y.r.sp;
        if (!(g.dead_at_return & kA)) same = same && x.r.a == y.r.a;
        if (!(g.dead_at_return & kB)) same = same && x.r.b == y.r.b;
        if (!(g.dead_at_return & kX)) same = same && x.r.x == y.r.x;
        if (!(g.dead_at_return & kCCR)) same = same && (x.r.ccr & 0x0F) == (y.r.ccr & 0x0F);
        if (!same) {
            char text[160];
            std::snprintf(text, sizeof text, "trial %d, D %04x: returned %d/%d, d %02x%02x/%02x%02x, sp %04x/%04x\n", trial,
                          d, x.returned, y.returned, x.r.a, x.r.b, y.r.a, y.r.b, x.r.sp, y.r.sp);
            return text;
        }
    }
    return "";
}

TEST(Semantics, GeneratedFunctionsAgreeBeforeAndAfterOptimisation) {
    if (!have_assembler()) GTEST_SKIP() << "m68hc11-as not found";
    // VOM12_GENERATED=n runs n blocks from a seed of its own instead (or
    // from VOM12_SEED, to repeat a run).
    const char* more = std::getenv("VOM12_GENERATED");
    const char* seed_text = std::getenv("VOM12_SEED");
    const int rounds = more ? std::atoi(more) : 120;
    const unsigned seed = seed_text ? unsigned(std::strtoul(seed_text, nullptr, 10))
                          : more    ? unsigned(std::time(nullptr))
                                    : 2468u;
    if (more) std::printf("generated: %d blocks from seed %u (VOM12_SEED=%u repeats them)\n", rounds, seed, seed);
    std::mt19937 random(seed);
    constexpr int kTrials = 40;
    // The blocks first, each with the generator as its trials will find it;
    // the trials' draws are made here too, so that the next block comes from
    // where it would come after them.
    struct Generated {
        GeneratedBlock g;
        std::string before, after;
        std::mt19937 trials;
    };
    std::vector<Generated> blocks;
    std::vector<std::string> texts;
    for (int round = 0; round < rounds; ++round) {
        GeneratedBlock g = generate_block(random);
        std::string before = optimize_body(g.body, "");
        std::string after = optimize_all(g.body.c_str());
        if (before == after) continue;
        texts.push_back(gnu_syntax(before));
        texts.push_back(gnu_syntax(after));
        blocks.push_back({std::move(g), std::move(before), std::move(after), random});
        for (int trial = 0; trial < kTrials; ++trial) {
            RamBus scratch;
            start_state(scratch, random, true);
        }
    }
    const std::vector<std::vector<uint8_t>> codes = assemble_each(texts, "generated", kCode);
    for (size_t i = 0; i < blocks.size(); ++i) {
        Generated& b = blocks[i];
        SCOPED_TRACE(b.g.body);
        ASSERT_FALSE(codes[2 * i].empty()) << texts[2 * i];
        ASSERT_FALSE(codes[2 * i + 1].empty()) << texts[2 * i + 1];
        EXPECT_EQ(compare_generated(b.g, codes[2 * i], codes[2 * i + 1], kTrials, b.trials), "") << "after:\n" << b.after;
        if (HasFailure()) break;
    }
    EXPECT_GT(int(blocks.size()), rounds * 5 / 6);
}

// ---------------------------------------------------------------------------
// The blocks of the parser corpus, compiled by the code generator, run before
// and after optimisation. Calls go to stubs that log the registers the call
// reads (after the compiler's hints) and, for run-time routines given a
// pointer in Y, the long it points to; accesses outside the prepared memory
// make a trial void.

constexpr uint16_t kLogCursor = 0x27FE;
// The corpus code runs away from the stack, so a pointer walking up the
// frame meets unprepared memory rather than code bytes.
constexpr uint16_t kCorpusCode = 0xC000;
constexpr uint16_t kLogStart = 0x2800;
// From here on the words of the trials never point: code and what lies near it.
constexpr uint16_t kCodeArea = 0xB000;

class SandboxBus : public Cpu12Bus {
public:
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000);
    bool wild = false;
    SandboxBus() {
        for (int block : {4, 8, 9, 10, 15, 48, 49}) {
            read_blocks[block] = ram.data() + block * 0x400;
            write_blocks[block] = ram.data() + block * 0x400;
        }
    }
    uint8_t read_slow(uint16_t address) override {
        wild = true;
        return ram[address];
    }
    void write_slow(uint16_t address, uint8_t value) override {
        wild = true;
        ram[address] = value;
    }
};

struct CorpusBlock {
    std::string name;
    std::string body;             // the lines between the two FL: markers
    uint32_t dead_at_return = 0;  // registers the return's hints leave unread (flags: kCCR)
};

// The registers a hint line says the next call or return does not read.
uint32_t hint_mask(const std::string& line) {
    static const std::regex hint(R"(^\t(no[adfx]|nx[ad])\s*$)");
    std::smatch m;
    if (!std::regex_match(line, m, hint)) return ~0u;
    const std::string h = m[1];
    if (h == "nof") return kCCR;
    const int row = lookup_mnemonic(h);
    return mnemonic_table()[size_t(row)].writes;
}

// Splits generated code into function blocks; calls of functions get the
// hint set they carry in their name (f__h5: a hint mask of 5), so that the
// stub logs only the registers that call reads.
std::vector<CorpusBlock> split_blocks(const std::string& text) {
    std::vector<CorpusBlock> blocks;
    std::istringstream in(text);
    std::string line, last_label;
    CorpusBlock* open = nullptr;
    uint32_t hints = 0;
    static const std::regex call(R"(^\t(jsr|bsr|lbsr)\t([A-Za-z_][A-Za-z0-9_]*)\s*$)");
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l == "FL:") {
            if (open) {
                open = nullptr;
            } else {
                blocks.push_back({last_label, "", 0});
                open = &blocks.back();
                hints = 0;
            }
            continue;
        }
        if (!open) {
            if (!l.empty() && l.back() == ':') last_label = l;
            continue;
        }
        const uint32_t h = hint_mask(l);
        if (h != ~0u) {
            hints |= h;
            open->body += l + "\n";
            continue;
        }
        std::smatch m;
        if (std::regex_match(l, m, call) && std::string(m[2]).rfind("c_", 0) != 0) {
            l = "\t" + std::string(m[1]) + "\t" + std::string(m[2]) + "__h" + std::to_string(hints & (kRegs | kCCR));
        } else if (l.rfind("\trts", 0) == 0 || l.rfind("\trtc", 0) == 0) {
            open->dead_at_return |= hints;
        }
        // A hint holds for the next call or return.
        if (l.rfind("\tjsr", 0) == 0 || l.rfind("\tbsr", 0) == 0 || l.rfind("\tlbsr", 0) == 0 ||
            l.rfind("\trts", 0) == 0 || l.rfind("\trtc", 0) == 0)
            hints = 0;
        open->body += l + "\n";
    }
    return blocks;
}

// A stub that logs `regs` (and, with `pointer_y`, the long at 0,y) at the log cursor.
std::string stub_text(const std::string& name, uint32_t regs, bool pointer_y) {
    std::string s = name + ":\n\tpshx\n\tldx\t" + std::to_string(kLogCursor) + "\n";
    if (regs & kA) s += "\tstaa\t1,x+\n";
    if (regs & kB) s += "\tstab\t1,x+\n";
    if (regs & kX) s += "\tmovw\t0,sp,2,x+\n";
    if (regs & kY) s += "\tsty\t2,x+\n";
    // Not the bytes of the code, which differ between the two runs.
    if (pointer_y)
        s += "\tcpy\t#" + std::to_string(kCodeArea) + "\n\tbhs\t" + name + "_end\n\tmovw\t0,y,2,x+\n\tmovw\t2,y,2,x+\n" +
             name + "_end:\n";
    s += "\tstx\t" + std::to_string(kLogCursor) + "\n\tpulx\n\trts\n";
    return s;
}

// The optimiser's output as GNU assembler text with addresses for the data
// names and stubs for the called names; empty when a line cannot be taken.
std::string corpus_gnu_syntax(const std::string& body) {
    static const std::regex stack(R"(,(-|\+)?s(\+|-)?(\s|$|,|\]))");
    static const std::regex ofst(R"(^OFST:\s+set\s+(-?\d+)\s*$)");
    static const std::regex name(R"([A-Za-z_.][A-Za-z0-9_.]*)");
    static const std::regex indirect(R"(\[([A-Za-z_][A-Za-z0-9_]*(\+\d+)?)\])");
    static const std::regex call(R"(^\t(jsr|bsr|lbsr)\t([A-Za-z_][A-Za-z0-9_]*)\s*$)");
    static const std::set<std::string> not_names = {"a", "b", "d", "x", "y", "s", "sp", "pc", "pcr", "OFST"};
    std::set<std::string> labels, data, stubs;
    std::istringstream in(body);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';') continue;
        std::smatch m;
        if (std::regex_match(line, m, ofst)) {
            lines.push_back("OFST = " + std::string(m[1]));
            continue;
        }
        if (line.back() == ':') {
            labels.insert(line.substr(0, line.size() - 1));
            lines.push_back(line);
            continue;
        }
        if (line[0] != '\t') return "";
        if (std::regex_match(line, m, call)) {
            stubs.insert(m[2]);
            lines.push_back("\tjsr\t" + std::string(m[2]));
            continue;
        }
        const size_t tab = line.find('\t', 1);
        const std::string mnemonic = line.substr(1, tab == std::string::npos ? std::string::npos : tab - 1);
        if (mnemonic == "dc.w" || mnemonic == "dc.b" || mnemonic == "dc.l" || mnemonic == "call" ||
            mnemonic == "rtc" || mnemonic == "swi" || mnemonic == "trap")
            return "";
        std::string operand = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (operand.find('[') != std::string::npos && operand.find(",s]") == std::string::npos &&
            !std::regex_search(operand, indirect))
            return "";
        for (auto it = std::sregex_iterator(operand.begin(), operand.end(), name); it != std::sregex_iterator(); ++it) {
            const std::string n = it->str();
            if (!not_names.count(n) && !(std::isdigit(static_cast<unsigned char>(n[0])))) data.insert(n);
        }
        operand = std::regex_replace(operand, stack, ",$1sp$2$3");
        operand = std::regex_replace(operand, indirect, "[$1-" + std::to_string(kCorpusCode) + "-.-4,pc]");
        lines.push_back("\t" + mnemonic + (operand.empty() ? "" : "\t" + operand));
    }
    std::string out;
    int k = 0;
    for (const std::string& n : data) {
        if (labels.count(n) || stubs.count(n)) continue;
        if (k == 64) return "";
        out += n + " = " + std::to_string(0x1000 + 16 * k++) + "\n";
    }
    out += "\t.text\n";
    for (const std::string& l : lines) out += l + "\n";
    for (const std::string& s : stubs) {
        uint32_t regs = kA | kB | kX, changes = 0;
        const size_t tag = s.find("__h");
        if (tag != std::string::npos) {
            regs &= ~uint32_t(std::stoul(s.substr(tag + 3)));
        } else if (const RuntimeRoutine* r = find_runtime_routine(s)) {
            regs = r->reads & (kRegs);
            changes = r->changes;
        }
        (void)changes;
        out += stub_text(s, regs, tag == std::string::npos && (regs & kY));
    }
    return out;
}

// Runs both versions of a corpus block; empty when they agree on every trial
// that stays in the prepared memory and returns.
std::string compare_corpus_runs(const CorpusBlock& block, const std::vector<uint8_t>& code_before,
                                const std::vector<uint8_t>& code_after, int trials, std::mt19937& random,
                                int& valid) {
    for (int trial = 0; trial < trials; ++trial) {
        SandboxBus start;
        // Half the words point into the prepared memory. The others never
        // point at the stack (0x3000-0x3FFF) or near the code (from 0xB000),
        // whose bytes differ between the two runs for reasons of their own.
        // Nor does such a word, or twice or four times it (an element
        // index), added to a global's address reach the stack or the code.
        auto reaches_stack_or_code = [](uint32_t index) {
            index &= 0xFFFF;
            return (index >= 0x1B00 && index < 0x3100) || (index >= 0xAB00 && index < 0xB900);
        };
        auto any_word = [&]() {
            if (random() % 2) return uint16_t(0x2000 + (random() % 0x3F0));
            for (;;) {
                uint16_t w = uint16_t(random());
                if (w >= 0xB000) w = uint16_t(w - 0x8000);
                if (w >= 0x3000 && w < 0x4000) w = uint16_t(w - 0x2000);
                if (!reaches_stack_or_code(w) && !reaches_stack_or_code(2u * w) && !reaches_stack_or_code(4u * w))
                    return w;
            }
        };
        auto fill = [&](uint32_t from, uint32_t to) {
            for (uint32_t a = from; a < to; a += 2) {
                uint16_t w = any_word();
                start.ram[a] = uint8_t(w >> 8);
                start.ram[a + 1] = uint8_t(w);
            }
        };
        fill(0x1000, 0x1400);
        fill(0x2000, 0x2400);
        fill(0x3C00, 0x4000);
        start.ram[kLogCursor] = kLogStart >> 8;
        start.ram[kLogCursor + 1] = kLogStart & 0xFF;
        Cpu12Registers regs;
        // D may be a pointer argument: it is chosen as the words in memory
        // are; in some trials it is one of the small numbers that returns
        // and switches compare it with.
        const uint16_t d = trial % 4 == 3 ? uint16_t(random() % 8) : any_word();
        regs.a = uint8_t(d >> 8);
        regs.b = uint8_t(d);
        regs.x = uint16_t(0x2000 + random() % 0x3F0);
        regs.y = uint16_t(0x2000 + random() % 0x3F0);
        regs.ccr = uint8_t((regs.ccr & 0xF0) | (random() & 0x0F));
        regs.sp = kStackTop - 2;
        start.ram[kStackTop - 2] = kReturn >> 8;
        start.ram[kStackTop - 1] = kReturn & 0xFF;
        // `escaped`: the program counter left the code (a return through
        // a word that is no return address).
        auto run_one = [&](const std::vector<uint8_t>& code, bool& wild, bool& escaped) {
            SandboxBus bus;
            bus.ram = start.ram;
            std::copy(code.begin(), code.end(), bus.ram.begin() + kCorpusCode);
            SimContext context;
            context.bus = &bus;
            context.cpu12x = true;
            context.r = regs;
            context.r.pc = kCorpusCode;
            int steps = 0;
            escaped = false;
            for (; steps < 20000 && context.r.pc != kReturn && !bus.wild && !escaped; ++steps) {
                sim_step(context);
                escaped = context.r.pc != kReturn &&
                          (context.r.pc < kCorpusCode || context.r.pc >= kCorpusCode + code.size());
            }
            Outcome out;
            out.r = context.r;
            out.returned = context.r.pc == kReturn && !bus.wild;
            wild = bus.wild;
            out.ram = std::move(bus.ram);
            std::fill(out.ram.begin() + kCorpusCode, out.ram.begin() + kCorpusCode + 0x800, 0);
            if (context.r.sp > 0x3000) std::fill(out.ram.begin() + 0x3000, out.ram.begin() + context.r.sp, 0);
            return out;
        };
        bool wild_before = false, wild_after = false, escaped_before = false, escaped_after = false;
        const Outcome x = run_one(code_before, wild_before, escaped_before);
        const Outcome y = run_one(code_after, wild_after, escaped_after);
        if (x.returned && escaped_after) return "trial " + std::to_string(trial) + ": the optimised code left the block";
        if (!x.returned || !y.returned) continue;
        auto agree = [&](const Outcome& p, const Outcome& q) {
            bool same = p.ram == q.ram && p.r.sp == q.r.sp;
            if (!(block.dead_at_return & kA)) same = same && p.r.a == q.r.a;
            if (!(block.dead_at_return & kB)) same = same && p.r.b == q.r.b;
            if (!(block.dead_at_return & kX)) same = same && p.r.x == q.r.x;
            if (!(block.dead_at_return & kCCR)) same = same && (p.r.ccr & 0x0F) == (q.r.ccr & 0x0F);
            return same;
        };
        const bool same = agree(x, y);
        if (!same) {
            // A word taken as an index can reach the block's own frame (ldd
            // _a-2,y with y from a random word), which C never does: the two
            // codes may store their locals in different orders. Such a trial
            // shows itself when the frame's prepared words are changed and
            // either run then ends otherwise; it is not counted.
            const std::vector<uint8_t> kept = start.ram;
            fill(0x3C00, kStackTop - 2);
            bool wild = false, escaped = false, wild2 = false, escaped2 = false;
            const Outcome x2 = run_one(code_before, wild, escaped);
            const Outcome y2 = run_one(code_after, wild2, escaped2);
            start.ram = kept;
            if (!x2.returned || !y2.returned || !agree(x, x2) || !agree(y, y2)) continue;
        }
        ++valid;
        if (!same) {
            std::string where;
            for (size_t a = 0; a < x.ram.size(); ++a)
                if (x.ram[a] != y.ram[a]) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "memory 0x%04zx: %02x vs %02x\n", a, x.ram[a], y.ram[a]);
                    where += buf;
                    if (where.size() > 200) break;
                }
            char regs_text[160];
            std::snprintf(regs_text, sizeof regs_text, "a %02x/%02x b %02x/%02x x %04x/%04x sp %04x/%04x ccr %x/%x\n",
                          x.r.a, y.r.a, x.r.b, y.r.b, x.r.x, y.r.x, x.r.sp, y.r.sp, x.r.ccr & 15, y.r.ccr & 15);
            return "trial " + std::to_string(trial) + "\n" + regs_text + where;
        }
    }
    return "";
}

// The corpus is checked in shards that run as separate tests, side by side.
constexpr int kCorpusShards = 2;

class CorpusSemantics : public ::testing::TestWithParam<int> {};

TEST_P(CorpusSemantics, ParserCorpusBlocksAgree) {
    if (!have_assembler()) GTEST_SKIP() << "m68hc11-as not found";
    const fs::path bin = VT_BIN_DIR, source = VT_SOURCE_DIR;
    if (!fs::exists(bin / "vpm12") || !fs::exists(bin / "vgm12")) GTEST_SKIP() << "parser or code generator not built";
    const fs::path dir = test_support::process_scratch_directory("vom12-semantic");
    std::vector<fs::path> files;
    // The parser's corpus and the programs of the end-to-end suite.
    for (const char* sub : {"tools/parser/tests/corpus/programs", "tools/parser/tests/corpus/differential",
                            "tests/e2e/programs"})
        if (fs::exists(source / sub))
            for (const auto& e : fs::directory_iterator(source / sub))
                if (e.path().extension() == ".c") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // VOM12_CORPUS=name runs only the files whose name holds it, with more trials.
    const char* only = std::getenv("VOM12_CORPUS");
    if (only && GetParam() != 0) GTEST_SKIP() << "the first shard runs the chosen files";
    if (only)
        std::erase_if(files, [&](const fs::path& f) { return f.filename().string().find(only) == std::string::npos; });
    const int trials = only ? 400 : 20;
    // The changed blocks of every file of the shard, before and after.
    struct Unit {
        std::string where;
        std::mt19937 random;
        std::vector<std::pair<CorpusBlock, std::array<std::string, 2>>> changed;
    };
    std::vector<Unit> units;
    int compiled = 0, blocks = 0, blocks_run = 0, changed = 0, valid = 0, index = 0;
    for (const char* type : {"2", "3"})
    for (const fs::path& file : files) {
        if (!only && index++ % kCorpusShards != GetParam()) continue;
        // Each file's trials come from its own name: a program added to
        // the corpus leaves the trials of the others as they were.
        uint32_t seed = 777;
        for (const char ch : file.filename().string() + type) seed = seed * 31 + uint8_t(ch);
        const fs::path ir = dir / "unit.i", s = dir / "unit.s";
        const fs::path log = dir / "unit.log";
        if (test_support::run({bin / "vpm12", "-o", ir, "-i", source / "runtime/include", file}, log, log) != 0 ||
            test_support::run({bin / "vgm12", "-o", s, std::string("-t") + type, ir}, log, log) != 0)
            continue;
        ++compiled;
        Unit unit{file.filename().string() + " type " + type, std::mt19937(seed), {}};
        std::ifstream in(s);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        for (const CorpusBlock& block : split_blocks(text)) {
            ++blocks;
            std::string before = optimize_body(block.body, "");
            std::string after = optimize_all(block.body.c_str());
            if (before == after) continue;
            ++changed;
            unit.changed.push_back({block, {std::move(before), std::move(after)}});
        }
        units.push_back(std::move(unit));
    }
    // All of them in one run of the assembler and the linker; where one does
    // not assemble, each on its own.
    std::vector<std::string> texts;
    for (const Unit& unit : units)
        for (const auto& [block, versions] : unit.changed)
            for (const std::string& version : versions) texts.push_back(corpus_gnu_syntax(version));
    const std::vector<std::vector<uint8_t>> codes = assemble_each(texts, "corpus", kCorpusCode);
    size_t next = 0;
    for (Unit& unit : units) {
        SCOPED_TRACE(unit.where);
        for (const auto& [block, versions] : unit.changed) {
            SCOPED_TRACE(block.name);
            const size_t at = next;
            next += 2;
            const std::string gnu_before = corpus_gnu_syntax(versions[0]);
            if (gnu_before.empty()) continue;
            const std::vector<uint8_t>& code_before = codes[at];
            if (code_before.empty()) continue;
            const std::string gnu_after = corpus_gnu_syntax(versions[1]);
            ASSERT_FALSE(gnu_after.empty()) << versions[1];
            const std::vector<uint8_t>& code_after = codes[at + 1];
            ASSERT_FALSE(code_after.empty()) << gnu_after;
            ++blocks_run;
            EXPECT_EQ(compare_corpus_runs(block, code_before, code_after, trials, unit.random, valid), "")
                << "before:\n" << versions[0] << "after:\n" << versions[1];
        }
    }
    std::printf("corpus: %d files compiled, %d blocks, %d changed, %d run, %d valid trials\n", compiled, blocks,
                changed, blocks_run, valid);
    EXPECT_GT(blocks_run, 0);
}

INSTANTIATE_TEST_SUITE_P(Shard, CorpusSemantics, ::testing::Range(0, kCorpusShards));

}  // namespace

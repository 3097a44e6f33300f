// Every opcode and every indexed postbyte is decoded here and by an
// independent disassembler (m68hc11-objdump); lengths must be equal and the
// texts equal after normalising the notation of both.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "debugger/target/cpu12x_rows.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/opcode_table.h"
#include "fake_target.h"

namespace {

constexpr int kSlot = 16;  // bytes per case; the rest of a slot is nop (0xA7)

struct Sample {
    std::vector<uint8_t> bytes;
};

// Each instruction form with its operand bytes; indexed, loop and transfer
// postbytes take all 256 values.
std::vector<Sample> build_samples()
{
    std::vector<Sample> samples;
    const uint8_t tail[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    for (int page = 0; page < 2; ++page) {
        for (int opcode = 0; opcode < 256; ++opcode) {
            if (page == 0 && opcode == 0x18)
                continue;
            std::vector<uint8_t> head;
            if (page == 1)
                head.push_back(0x18);
            head.push_back(static_cast<uint8_t>(opcode));
            const OpcodeEntry* entry = FindOpcodeEntry(page ? 0x18 : 0, opcode);
            // The CPU12X's rows take their operand bytes on that core only;
            // the samples give them all their postbytes on every core.
            const XRow* x = page && entry == nullptr ? cpu12x_row(static_cast<uint8_t>(opcode)) : nullptr;
            bool postbyte = entry != nullptr && (entry->kind() == KIND_INDEXED || entry->kind() == KIND_REGISTER ||
                                                 (entry->mode & 0x70) == 0x50);
            postbyte = postbyte || (x != nullptr && (x->form == XForm::Indexed || x->form == XForm::MaskIndexed));
            if (!postbyte) {
                Sample s{head};
                s.bytes.insert(s.bytes.end(), std::begin(tail), std::end(tail));
                samples.push_back(s);
                continue;
            }
            for (int xb = 0; xb < 256; ++xb) {
                Sample s{head};
                s.bytes.push_back(static_cast<uint8_t>(xb));
                s.bytes.insert(s.bytes.end(), std::begin(tail), std::end(tail));
                if (entry != nullptr && (entry->mode & 7) == KIND_INDEXED && (entry->mode >> 4) == KIND_INDEXED &&
                    LookupMnemonic("movb") <= entry->mnemonic && entry->mnemonic <= LookupMnemonic("movw"))
                    s.bytes[head.size() + 1] = 0x00;  // second postbyte of indexed-to-indexed moves
                samples.push_back(s);
            }
        }
    }
    return samples;
}

// Tokens of a disassembly text: words, numbers (as 16-bit values), signs
// and brackets; the rest is punctuation of the notation.
std::vector<std::string> tokens(const std::string& raw)
{
    std::string text;
    for (char c : raw)
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        bool number_start = std::isdigit(static_cast<unsigned char>(c)) ||
                            (c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                             (i == 0 || std::string(" ,[#<*(").find(text[i - 1]) != std::string::npos));
        if (number_start) {
            bool negative = c == '-';
            if (negative)
                ++i;
            long value = 0;
            if (text.compare(i, 2, "0x") == 0) {
                i += 2;
                while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
                    value = value * 16 + std::stol(std::string(1, text[i++]), nullptr, 16);
            } else {
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                    value = value * 10 + (text[i++] - '0');
            }
            if (negative)
                value = -value;
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "#%lx", static_cast<unsigned long>(value) & 0xFFFF);
            out.push_back(buffer);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                ++i;
            std::string word = text.substr(start, i - start);
            if (word == "sp") word = "s";
            if (word == "tmp2" || word == "tmp3") word = "d";
            out.push_back(word);
        } else {
            if (c == '+' || c == '-' || c == '[' || c == ']')
                out.push_back(std::string(1, c));
            ++i;
        }
    }
    return out;
}

std::string normalise_ours(std::string text)
{
    static const std::map<std::string, std::string> kAliases = {
        {"lsla", "asla"}, {"lslb", "aslb"}, {"lsld", "asld"}, {"lsl", "asl"}};
    std::string name = text.substr(0, text.find(' '));
    auto alias = kAliases.find(name);
    if (alias != kAliases.end())
        text = alias->second + text.substr(name.size());
    std::string out;
    for (const std::string& t : tokens(text))
        out += t + " ";
    return out;
}

std::string normalise_objdump(std::string text)
{
    // Shorthand names objdump prints for some transfers and address loads.
    static const std::map<std::string, std::string> kShorthands = {
        {"abx", "leax b,x"}, {"aby", "leay b,y"}, {"ins", "leas 1,s"}, {"des", "leas -1,s"},
        {"xgdx", "exg d,x"}, {"xgdy", "exg d,y"}, {"tsx", "tfr s,x"}, {"tsy", "tfr s,y"},
        {"txs", "tfr x,s"}, {"tys", "tfr y,s"}, {"tap", "tfr a,ccr"}, {"tpa", "tfr ccr,a"},
        {"clc", "andcc #0xfe"}, {"cli", "andcc #0xef"}, {"clv", "andcc #0xfd"},
        {"sec", "orcc #0x01"}, {"sei", "orcc #0x10"}, {"sev", "orcc #0x02"}};
    auto shorthand = kShorthands.find(text);
    if (shorthand != kShorthands.end())
        text = shorthand->second;
    text = std::regex_replace(text, std::regex("0x0x"), "0x");
    // call's page appears in braces after the address; other braces hold
    // the computed address of a PC-relative operand.
    text = std::regex_replace(text, std::regex(R"(\{[^,}]*,\s*([^}]*)\})"), ", $1");
    text = std::regex_replace(text, std::regex(R"(\{[^}]*\})"), "");
    std::string out;
    for (const std::string& t : tokens(text))
        out += t + " ";
    return out;
}

struct ObjdumpLine {
    int length;
    std::string text;
};

// Runs objdump over the image; address -> decoded line.
std::map<uint32_t, ObjdumpLine> run_objdump(const std::vector<uint8_t>& image, const char* machine)
{
    std::map<uint32_t, ObjdumpLine> lines;
    std::string dir = VT_BUILD_DIR;
    // One pair of files per machine: the test instances may run in parallel.
    std::string tag = std::string(machine) == "m68hc12" ? "hc12" : std::string(machine) == "m9s12x" ? "s12x" : "hcs12";
    std::string bin = dir + "/objdump_crosscheck_" + tag + ".bin", out = dir + "/objdump_crosscheck_" + tag + ".txt";
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
    std::string command = std::string("m68hc11-objdump -b binary -m ") + machine + " -D " + bin + " > " + out + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return lines;
    std::ifstream in(out);
    std::string line;
    std::regex row(R"(^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t(.*)$)");
    uint32_t last = ~0u;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, row)) {
            last = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
            lines[last] = {static_cast<int>(m[2].str().size() / 3), m[3].str()};
        } else if (last != ~0u && std::regex_match(line, m, std::regex(R"(^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*$)"))) {
            // continuation line of a long instruction
            lines[last].length += static_cast<int>(m[2].str().size() / 3);
        }
    }
    return lines;
}

// Differences that are the oracle's notation or choice, not ours:
//   - 0x3C (the resumption of an interrupted wav): objdump shows a byte;
//   - loop postbytes with bits 7-6 set encode nothing: objdump shows a loop;
//   - moves with 9-bit, 16-bit or indirect indexed forms (not allowed for
//     moves on these cores): objdump rejects them, we decode them;
// Every other page-2 opcode is compared: on the older cores those the
// CPU12 has not are traps of two bytes.
bool known_difference(const std::vector<uint8_t>& bytes, int our_length, const std::string& theirs, bool cpu12x)
{
    // The oracle's gsts rows take 0x6F as the extended form and have no
    // 0x7F; the CPU12X's (like sts's) are 0x7F extended, 0x6F indexed.
    if (cpu12x && bytes[0] == 0x18 && (bytes[1] == 0x6F || bytes[1] == 0x7F))
        return true;
    // Transfers and exchanges whose postbyte has bit 3 set: the oracle
    // reads them as the CPU12 does (bit 3 ignored) but for sex d,x and
    // sex d,y; we name the CPU12X's register pairs as the assembler's tables
    // give them (tfr a,xh is b7 0d both ways).
    if (cpu12x && bytes[0] == 0xB7 && (bytes[1] & 0x08) != 0 && bytes[1] != 0x4D && bytes[1] != 0x4E)
        return true;
    if (our_length < 0 && bytes[0] == 0x04)
        return true;
    if (bytes[0] == 0x3C)
        return true;
    if (bytes[0] == 0x18 && bytes[1] <= 0x0D && theirs.find("invalid") != std::string::npos)
        return true;
    return false;
}

}  // namespace

class ObjdumpCrossCheck : public ::testing::TestWithParam<const char*> {};

TEST_P(ObjdumpCrossCheck, LengthsAndTextsAgree)
{
    if (std::system("m68hc11-objdump --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "m68hc11-objdump not installed";
    FakeTarget target;
    target.cpu12x = std::string(GetParam()) == "m9s12x";
    std::vector<Sample> samples = build_samples();
    std::vector<uint8_t> image;
    for (const Sample& s : samples) {
        std::vector<uint8_t> slot = s.bytes;
        slot.resize(kSlot, 0xA7);
        image.insert(image.end(), slot.begin(), slot.end());
    }
    for (size_t i = 0; i < image.size(); ++i)
        target.memory[static_cast<uint32_t>(i)] = image[i];
    // Operand bytes we do not consume decode as further instructions; the
    // nops that fill each slot bring objdump back to the slot's start.
    auto lines = run_objdump(image, GetParam());
    ASSERT_FALSE(lines.empty());

    int mismatches = 0, compared = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        uint32_t address = static_cast<uint32_t>(i * kSlot);
        std::string ours;
        int length = DisassembleInstruction(address, DISASM_TEXT, ours);
        auto it = lines.find(address);
        ASSERT_NE(it, lines.end()) << "objdump lost step at slot " << i;
        const ObjdumpLine& theirs = it->second;
        if (known_difference(samples[i].bytes, length, theirs.text, std::string(GetParam()) == "m9s12x"))
            continue;
        ++compared;
        std::string a = normalise_ours(ours), b = normalise_objdump(theirs.text);
        if (length != theirs.length || a != b) {
            if (++mismatches <= 40) {
                std::ostringstream bytes;
                for (uint8_t byte : samples[i].bytes)
                    bytes << std::hex << static_cast<int>(byte) << " ";
                ADD_FAILURE() << bytes.str() << ": ours \"" << ours << "\" (" << length << ") objdump \""
                              << theirs.text << "\" (" << theirs.length << ")";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, 15000);
}

INSTANTIATE_TEST_SUITE_P(Cores, ObjdumpCrossCheck, ::testing::Values("m68hc12", "m68hc12:HCS12", "m9s12x"));

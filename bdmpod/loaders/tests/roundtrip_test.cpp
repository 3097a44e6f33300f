// Every end-to-end program compiled with debug information for the HCS12,
// linked, converted to ELF/DWARF by vdbconv (every other one with location
// lists) and loaded by the ELF loader, checked against what GNU readelf
// decodes of the same file: the records reproduce every loadable section,
// the lines are the decoded line rows, functions stand at their start
// addresses, globals at their addresses and stack locals with their
// frame-base expressions. The corpus is split into shards.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "bdmpod/loaders/tests/loader_fixture.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/spawn.h"

namespace loader_test {
namespace {

namespace fs = std::filesystem;

// Shard k takes the sorted programs k, k + 12, k + 24 and so on, so each program falls in exactly
// one shard. Shard 3, for example, loads programs 3, 15 and 27.
constexpr int kShards = 12;

// One debugging entry of readelf's text, with the attributes the comparison needs. An attribute
// the entry lacks leaves its field empty, and the comparison skips entries by that emptiness.
struct Die {
    int depth = 0;
    std::string tag;
    std::string name;
    std::string low_pc;
    // The whole location expression, operator byte included. It stays empty when readelf prints no
    // "byte block:", as for a location list, and such a variable is then not compared.
    std::vector<uint8_t> location;
    std::string location_op;
};

// Reads the dump line by line into a flat list in file order. An attribute line has no owner of
// its own: it belongs to the entry header last seen, so attributes before the first header are
// dropped.
std::vector<Die> parse_dies(const std::string& text)
{
    std::vector<Die> dies;
    std::regex die(R"(^ <(\d+)><[0-9a-f]+>: Abbrev Number: \d+ \((DW_TAG_\w+)\))");
    std::regex attribute(R"(^\s+<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$)");
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, die)) {
            dies.push_back({std::stoi(m[1]), m[2], "", "", {}, ""});
        } else if (!dies.empty() && std::regex_search(line, m, attribute)) {
            std::string name = m[1], value = m[2];
            // The name may follow a note such as "(indirect string, offset: 0x12): main"; taking
            // what comes after the last space leaves "main" in either form.
            if (name == "DW_AT_name")
                dies.back().name = value.substr(value.find_last_of(' ') + 1);
            else if (name == "DW_AT_low_pc")
                dies.back().low_pc = value.substr(value.find_last_of(' ') + 1);
            else if (name == "DW_AT_location" && value.find("byte block:") != std::string::npos) {
                // From "2 byte block: 91 7c (DW_OP_fbreg: -4)" the stream starts after "block:"
                // and yields 0x91 and 0x7c. The word that opens with a parenthesis ends the loop
                // before stoul could throw on it.
                std::istringstream bytes(value.substr(value.find("block:") + 6));
                for (std::string b; bytes >> b && b[0] != '(';)
                    dies.back().location.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
                // The operator's name ends at a colon when it has an operand and at the closing
                // parenthesis when it has none, so "(DW_OP_fbreg: -4)" gives "DW_OP_fbreg".
                size_t op = value.find("(DW_OP_");
                if (op != std::string::npos)
                    dies.back().location_op = value.substr(op + 1, value.find_first_of(":)", op) - op - 1);
            }
        }
    }
    return dies;
}

// Symbols of that name (every member of its chain).
std::vector<const DebugSymbol*> named(const std::string& name)
{
    std::vector<const DebugSymbol*> out;
    for (const DebugSymbol* s : SymbolsByName())
        if (s->name == name)
            out.push_back(s);
    return out;
}

class RoundTripTest : public LoaderTest, public ::testing::WithParamInterface<int> {};

// Each program goes through compiler, linker, converter and readelf before the loader sees it; the
// loader's records and stores are then compared with readelf's text. Mismatches are collected, so
// one bad program does not hide the next.
TEST_P(RoundTripTest, ConvertedProgramsLoadAsReadelfDecodesThem)
{
    if (!fs::exists("/usr/bin/m68hc11-readelf"))
        GTEST_SKIP() << "m68hc11-readelf is not installed";
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    std::vector<std::string> sources;
    for (const auto& e : fs::directory_iterator(std::string(VT_SOURCE_DIR) + "/tests/e2e/programs"))
        if (e.path().extension() == ".c")
            sources.push_back(e.path().string());
    // Directory order is unspecified. Without the sort two shards could number the programs
    // differently, and a program could be loaded twice or not at all.
    std::sort(sources.begin(), sources.end());
    std::vector<std::string> failures;
    // Keeps the first 20 messages and drops the rest; a single one is enough to fail the test at
    // the end.
    auto fail = [&](const std::string& program, const std::string& what) {
        if (failures.size() < 20)
            failures.push_back(program + ": " + what);
    };
    size_t loaded = 0;
    for (size_t i = static_cast<size_t>(GetParam()); i < sources.size(); i += kShards) {
        std::string name = fs::path(sources[i]).stem().string();
        std::string work = dir.file(name);
        fs::create_directories(work);
        e2e::BuildOptions options;
        options.driver_options = {"+debug"};
        std::string log;
        if (e2e::compile_only(kit, sources[i], work, options, &log) != 0)
            continue;  // programs meant not to compile
        std::string object = work + "/" + name + ".o", program = work + "/" + name + ".h12";
        std::string elf = work + "/" + name + ".elf";
        if (test_support::run({kit.bin + "/vbind", "-o", program, kit.lib + "/hcs12.lkf", object}, "/dev/null",
                              "/dev/null") != 0)
            continue;
        std::vector<std::string> convert = {kit.bin + "/vdbconv"};
        // The index decides, not a count of converted programs, so a skipped program does not
        // shift the choice for the others. As kShards is even, all programs of one shard get the
        // same choice.
        if (i % 2 != 0) convert.push_back("-loc");
        convert.insert(convert.end(), {"-o", elf, program});
        ASSERT_EQ(test_support::run(convert, "/dev/null", "/dev/null"), 0) << program;
        // Wide output keeps a section's columns on one line, which the section pattern below
        // needs. Both output arguments name the same file, so complaints land in the text searched
        // for "Warning" and "Error".
        ASSERT_EQ(test_support::run({"m68hc11-readelf", "-S", "-W", "--debug-dump=info,decodedline", elf},
                                    work + "/readelf.txt", work + "/readelf.txt"),
                  0);
        std::string decoded = e2e::read_file(work + "/readelf.txt");
        if (decoded.find("Warning") != std::string::npos || decoded.find("Error") != std::string::npos)
            fail(name, "readelf complains");

        // Loads add to the debug stores, so without the reset the line comparison would also see
        // the lines of the program before.
        ResetLoaders();
        Load load = LoadFile(kElfSlot, elf);
        if (load.error != 0) {
            fail(name, "load error " + load.error_text);
            continue;
        }
        ++loaded;

        // Every allocated section with contents, byte for byte.
        std::map<uint32_t, uint8_t> image;
        // Spreading the records over single addresses makes the comparison independent of how the
        // loader cuts a section into records.
        for (const Record& r : load.records)
            for (size_t k = 0; k < r.bytes.size(); ++k)
                image[r.address + static_cast<uint32_t>(k)] = r.bytes[k];
        std::string file = e2e::read_file(elf);
        // The groups are name, address, file offset, size and flags. PROGBITS leaves out sections
        // without contents, and the required A flag leaves out the debug sections, which are not
        // loaded.
        std::regex section(R"(\]\s+(\S+)\s+PROGBITS\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+\S+\s+(\S*A\S*)\s)");
        std::istringstream lines(decoded);
        std::vector<std::tuple<uint32_t, std::string, int32_t>> rows;
        std::regex row(R"(^(\S+)\s+(\d+)\s+0x([0-9a-f]+).*)");
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, section)) {
                uint32_t address = static_cast<uint32_t>(std::stoul(m[2], nullptr, 16));
                size_t offset = std::stoul(m[3], nullptr, 16), size = std::stoul(m[4], nullptr, 16);
                for (size_t k = 0; k < size; ++k) {
                    auto at = image.find(address + static_cast<uint32_t>(k));
                    // A missing address counts as a difference just like a wrong byte. The cast is
                    // needed where char is signed: 0xFF from the file would otherwise compare as
                    // -1.
                    if (at == image.end() || at->second != static_cast<uint8_t>(file.at(offset + k))) {
                        fail(name, "section " + m[1].str() + " differs at offset " + std::to_string(k));
                        break;
                    }
                }
            } else if (std::regex_match(line, m, row)) {
                // Long names come cut at the front: their base names stand.
                std::string f = m[1].str();
                rows.emplace_back(std::stoul(m[3], nullptr, 16), f.substr(f.find_last_of('/') + 1), std::stoi(m[2]));
            }
        }
        // Lines: the decoded rows, as a multiset.
        std::vector<std::tuple<uint32_t, std::string, int32_t>> stored;
        for (const DebugLine* l : Lines()) {
            // File numbers start at 1, the vector at 0. The store turns slashes into backslashes,
            // hence the search for either separator.
            std::string f = CurrentDebugStore().files.at(static_cast<size_t>(l->file_number - 1));
            stored.emplace_back(l->address, f.substr(f.find_last_of("\\/") + 1), l->line_number);
        }
        std::sort(rows.begin(), rows.end());
        std::sort(stored.begin(), stored.end());
        // Two empty lists would compare equal, so a dump without any decoded row is a failure of
        // its own.
        if (rows.empty() || stored != rows)
            fail(name, "lines differ: " + std::to_string(stored.size()) + " stored, " + std::to_string(rows.size()) +
                           " decoded");

        for (const Die& d : parse_dies(decoded)) {
            if (d.tag == "DW_TAG_subprogram" && !d.low_pc.empty()) {
                int32_t start = static_cast<int32_t>(std::stoul(d.low_pc, nullptr, 16));
                std::vector<const DebugSymbol*> s = named(d.name);
                // Several symbols can share a name, for example locals of different functions, so
                // one match among them is enough.
                if (std::none_of(s.begin(), s.end(),
                                 [&](const DebugSymbol* x) { return x->attribute == 4 && x->address == start; }))
                    fail(name, "function " + d.name + " not at " + d.low_pc);
            } else if ((d.tag == "DW_TAG_variable" || d.tag == "DW_TAG_formal_parameter") && !d.location.empty()) {
                std::vector<const DebugSymbol*> s = named(d.name);
                if (d.location_op == "DW_OP_addr") {
                    uint32_t address = 0;
                    // Byte 0 is the operator and the rest is the address, high byte first: 03 10
                    // 02 gives 0x10, then 0x1002. The loop takes an address of any length up to
                    // four bytes.
                    for (size_t k = 1; k < d.location.size(); ++k)
                        address = address << 8 | d.location[k];
                    if (std::none_of(s.begin(), s.end(), [&](const DebugSymbol* x) {
                            return (x->attribute == 8 || x->attribute == 1) &&
                                   static_cast<uint32_t>(x->address) == address;
                        }))
                        fail(name, "variable " + d.name + " not at its address");
                } else if (d.location_op == "DW_OP_fbreg") {
                    if (std::none_of(s.begin(), s.end(), [&](const DebugSymbol* x) {
                            // The symbol must carry the expression unchanged, operator byte
                            // included, and a non-empty extra block besides.
                            return x->attribute == 98 && x->more != nullptr && x->more->bytes == d.location &&
                                   x->extra_info != nullptr && !x->extra_info->bytes.empty();
                        }))
                        fail(name, "stack variable " + d.name + " not with its frame offset");
                }
            }
        }
    }
    // Programs that do not compile or link are passed over silently; this keeps a shard from
    // passing when none of its programs got as far as the loader.
    EXPECT_GT(loaded, 0u);
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Shards, RoundTripTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace loader_test

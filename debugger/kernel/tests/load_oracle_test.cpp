// Loads checked against independent sources of truth:
// - the end-to-end C programs and the storage-class programs, compiled once
//   per run with the kit's compiler and "+debug": the sections and symbols a
//   load reports agree with vinsp's listing of the same linked file, the
//   debug nodes with vinsp's debug records, and the functions, variables and
//   line nodes with the C source;
// - images of one program made by GNU binutils (S1, S2 and S3 records,
//   Intel hex, a raw image): each loads the same target bytes as the linked
//   file;
// - the instruction listing against GNU objdump's lengths.
#include "debugger/kernel/tests/load_fixture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/listing.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "sim/sim_loader.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using load_test::Built;
using load_test::LoadTest;
using load_test::build;

// VT_SOURCE_DIR and VT_BIN_DIR are macros set by the build, so the programs and the tools are
// found whatever directory the test runs in.
const std::string kPrograms = std::string(VT_SOURCE_DIR) + "/tests/e2e/programs";
const std::string kOwnPrograms = std::string(VT_SOURCE_DIR) + "/debugger/kernel/tests/programs";

// The corpus is checked in shards that run as separate tests, side by side.
constexpr size_t kShards = 4;

// Every program of shard `shard`: every kShards-th source from the shard's number.
std::vector<Built> corpus(size_t shard)
{
    std::vector<std::string> sources;
    for (const std::string& dir : {kPrograms, kOwnPrograms})
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".c")
                sources.push_back(e.path().string());
    // A directory iterator gives no fixed order, and each shard lists the directories for itself.
    // Sorting gives the shards one common order; without it a program could fall into two shards
    // or into none.
    std::sort(sources.begin(), sources.end());
    std::string work = test_support::process_scratch_directory("vt-load-corpus");
    std::vector<Built> results;
    // Striding by kShards splits the sorted list without overlap: of 10 sources, shard 1 builds
    // numbers 1, 5 and 9, and shard 3 builds 3 and 7.
    for (size_t i = shard; i < sources.size(); i += kShards)
        results.push_back(build(sources[i], work));
    return results;
}

// One program by name, compiled on first use (from the storage-class
// programs, else the end-to-end programs).
const Built& program(const std::string& name)
{
    // Lives as long as the process, so tests share one build. Inserting into a std::map leaves
    // references to its other elements valid, so a test may hold two programs at once.
    static std::map<std::string, Built> built;
    auto it = built.find(name);
    if (it != built.end())
        return it->second;
    std::string source = kOwnPrograms + "/" + name + ".c";
    // A program of the kernel tests' own directory hides an end-to-end program of the same name.
    if (!fs::exists(source))
        source = kPrograms + "/" + name + ".c";
    // A build that failed is kept too, with an empty `program`. Callers must test for that before
    // they use the path.
    return built[name] = build(source, test_support::process_scratch_directory("vt-load-programs"));
}

// Runs vinsp on the file with one option and returns its output. The text goes beside the input,
// named after the option without its dash: "-n" on a.h12 writes a.h12.n.txt, so listings with
// different options do not overwrite one another.
std::string listing(const std::string& options, const std::string& file)
{
    std::string out = file + "." + options.substr(1) + ".txt";
    test_support::run({std::string(VT_BIN_DIR) + "/vinsp", options, file}, out, out);
    return e2e::read_file(out);
}

// One section as vinsp lists it. `runtime` stays empty here, since the listing has no such
// address; sections_and_symbols() fills it from the module record, and a section without one
// counts as staying at `physical`.
struct ListedSection {
    std::string name;
    uint32_t physical, logical, size;
    std::optional<uint32_t> runtime;
};

// Parses the "-n" listing in two steps: a header line, starting in the first column, opens a
// section, and an indented line with a byte count completes it. Order is kept, because segment
// numbers index this list later.
std::vector<ListedSection> listed_sections(const std::string& file)
{
    std::vector<ListedSection> sections;
    std::istringstream in(listing("-n", file));
    static const std::regex head(R"(^(\S+): .*at address 0x([0-9a-f]+)(?: \(0x([0-9a-f]+)\))?$)"),
        size(R"(^\s+(\d+) (?:data |reserved) )");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, head)) {
            uint32_t p = std::stoul(m[2], nullptr, 16);
            // The address in parentheses is optional. Without it the logical address equals the
            // physical one. The size starts at 0 until its own line is read.
            sections.push_back(
                {m[1], p, m[3].matched ? static_cast<uint32_t>(std::stoul(m[3], nullptr, 16)) : p, 0, std::nullopt});
        } else if (!sections.empty() && std::regex_search(line, m, size)) {
            // The size belongs to the header read last; the test for an empty list keeps back()
            // from being called before the first header.
            sections.back().size = std::stoul(m[1]);
        }
    }
    return sections;
}

struct ListedRecord {
    uint32_t address;
    std::string word, text;
};

// Keeps the rows of the "-x" listing made of an eight-digit address, a word with its leading dot,
// and the remaining text. Titles and other lines do not match and are passed over.
std::vector<ListedRecord> listed_records(const std::string& file)
{
    std::vector<ListedRecord> records;
    std::istringstream in(listing("-x", file));
    static const std::regex row(R"(^([0-9a-f]{8}) (\.\w+)\s+(.*)$)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row))
            records.push_back({static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)), m[2], m[3]});
    return records;
}

// Turns the inspector's word into the kernel's record kind by putting ".d" before the names in the
// kernel's own table. A word that is in no entry gives 0xFF.
uint8_t kind_of(const std::string& word)
{
    for (const DebugKindName& k : debug_kind_names())
        if (word == std::string(".d") + k.word)
            return k.kind;
    return 0xFF;
}

// Takes a 16-bit CPU address. A paged address must be masked first: 0x308123 is outside as it
// stands, but masked with 0xFFFF it is 0x8123 and inside.
bool in_window(uint32_t a) { return a >= 0x8000 && a <= 0xBFFF; }

// The source's lines, 1-based.
std::vector<std::string> source_lines(const std::string& path)
{
    // The blank entry 0 makes the index equal the line number. So size() is one more than the
    // number of lines, and the last valid line is size() - 1.
    std::vector<std::string> lines{""};
    std::istringstream in(e2e::read_file(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Matches whole identifiers: "count" is found in "count++" but not in "counter". The word goes
// into the pattern unescaped, so it must be a plain C identifier.
bool has_word(const std::string& text, const std::string& word)
{
    return std::regex_search(text, std::regex("(^|[^A-Za-z0-9_])" + word + "([^A-Za-z0-9_]|$)"));
}

class LoadOracleTest : public LoadTest {
protected:
    // Loads the program without writing the target; false (with a failure) when it did not load cleanly.
    bool load_built(const Built& b)
    {
        // Reports the failure and returns false instead of asserting, so that a loop over many
        // programs can go on to the next one.
        if (b.program.empty()) {
            ADD_FAILURE() << b.name << " did not build:\n" << b.log;
            return false;
        }
        // One fixture loads many programs in turn, so the tables and the recorded boxes and
        // notifications of the previous load must go first; otherwise they would be counted
        // against this program.
        ResetKernel();
        frame.errorBoxes.clear();
        extensions.loadNotifications.clear();
        std::string out = load(b.program, "/S");
        EXPECT_TRUE(frame.errorBoxes.empty()) << b.name << ": " << out;
        EXPECT_TRUE(frame.exitCodes.empty()) << b.name;
        EXPECT_EQ(extensions.loadNotifications.size(), 2u) << b.name << ": " << out;
        return frame.errorBoxes.empty() && frame.exitCodes.empty();
    }
};

// The sections and symbols of the load against the inspector's listing.
void sections_and_symbols(const Built& b)
{
    {
        std::vector<ListedSection> listed = listed_sections(b.program);
        // An ASSERT here leaves this function alone; the caller still goes on to the debug nodes
        // and the source checks of the same program.
        ASSERT_FALSE(listed.empty());
        // The run-time addresses of initialised sections are in the nameless
        // module record, which the listing does not show.
        std::vector<uint8_t> bytes;
        // Reads the linked file a second time as an object model, to get at its module records.
        // Both lists must have the same length, since a segment number taken from one indexes the
        // other.
        ObjectFile model;
        ASSERT_TRUE(read_file_bytes(b.program, bytes) && read_object_file(bytes, model));
        ASSERT_EQ(model.sections.size(), listed.size());
        if (!model.modules.empty() && model.modules[0].name.empty())
            for (const ModuleSectionRecord& r : model.modules[0].sections)
                listed.at(r.segment - 1).runtime = r.physical_address;
        // Every section with contents but the debug and info sections.
        std::multiset<std::string> want, got;
        // A name can occur on several sections. The start symbols are compared with the first
        // section of a name, the size symbols with the sum over all of that name, so 0x20 and 0x10
        // bytes of .text make a .tsize of 0x30.
        std::map<std::string, uint32_t> first, first_runtime, sizes;
        for (const ListedSection& s : listed) {
            if (!first.count(s.name)) {
                first[s.name] = s.physical;
                first_runtime[s.name] = s.runtime.value_or(s.physical);
            }
            sizes[s.name] += s.size;
            // The load is expected to report a section at its run-time address when it has one,
            // not where its initial contents are stored. Multisets are compared, so two equal
            // entries must also appear twice in the load.
            if (s.size != 0 && s.name != ".debug" && s.name != ".info.")
                want.insert(s.name + FormatToString(" 0x%hl %l", {s.runtime.value_or(s.physical), s.size}));
        }
        for (LoadedSection* s = Tables().sections; s != nullptr; s = s->next)
            got.insert(s->name + FormatToString(" 0x%hl %l", {s->physical, s->size}));
        EXPECT_EQ(got, want);
        // Section, symbol of its start, symbol of its size. The names do not follow one pattern:
        // .bsct goes with .zpage and .zsize.
        for (auto [section, symbol, size] : {std::tuple{".text", ".text", ".tsize"}, {".data", ".data", ".dsize"},
                                             {".bss", ".bss", ".bsize"}, {".bsct", ".zpage", ".zsize"}}) {
            uint32_t v = 0;
            // For a section the program lacks, the size symbol must be undefined too, except
            // .tsize, which has to exist even without a .text section.
            if (!first.count(section)) {
                EXPECT_EQ(getsymbolvalue(size, &v), section == std::string(".text") ? 1 : 0) << size;
                continue;
            }
            ASSERT_EQ(getsymbolvalue(symbol, &v), 1) << symbol;
            // The start symbol holds the stored address, not the run-time one. For an initialised
            // section with a run-time address the two can differ.
            EXPECT_EQ(v, first[section]) << symbol;
            ASSERT_EQ(getsymbolvalue(size, &v), 1) << size;
            EXPECT_EQ(v, sizes[section]) << size;
        }

        // Every symbol, in the page window with its section's page.
        std::istringstream in(listing("-s", b.program));
        static const std::regex row(R"(^(\S+):\s+([0-9a-f]{8}) section (\S+))");
        std::smatch m;
        int symbols = 0;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, m, row))
                continue;
            ++symbols;
            uint32_t value = std::stoul(m[2], nullptr, 16);
            std::string section = m[3];
            // The listing gives a window symbol as a bare CPU address, while the load adds the
            // page. The page comes from the run-time address of the symbol's section. Absolute
            // symbols belong to no section and keep their value.
            if (in_window(value) && section != "absolute" && first.count(section))
                value |= PageOfPhysical(first_runtime[section]);
            uint32_t got_value = 0;
            EXPECT_EQ(getsymbolvalue(m[1].str(), &got_value), 1) << m[1];
            EXPECT_EQ(got_value, value) << m[1];
        }
        // Guards against an empty check: if the pattern matched no row of the listing, the loop
        // above would compare nothing and pass.
        EXPECT_GT(symbols, 5);
    }
}

// The debug nodes against the inspector's debug records.
void debug_nodes(const Built& b)
{
    {
        // Records and nodes compared by kind, CPU address, file text and first line.
        auto key = [](uint8_t kind, uint32_t address, const std::string& text, int line) {
            // Nodes carry the page above the 16-bit address and records may not, so window
            // addresses are cut to their low 16 bits on both sides: 0x308123 becomes 0x8123.
            // Addresses outside the window are compared whole.
            return std::to_string(kind) + " " + FormatToString("%hl", {in_window(address & 0xFFFF) ? address & 0xFFFF : address}) +
                   " " + text + " " + std::to_string(line);
        };
        // Starts and files are kept apart from lines because they must match in both directions. A
        // line record may lack a node with the same text and number, as long as some line node
        // stays at its address.
        std::set<std::string> records, starts_and_files;
        std::set<uint32_t> line_addresses, end_addresses;
        for (const ListedRecord& r : listed_records(b.program)) {
            uint8_t kind = kind_of(r.word);
            if (kind != DK_LINE && kind != DK_START && kind != DK_FILE)
                continue;
            std::string text = r.text;
            int line = 0;
            if (kind != DK_FILE) {
                size_t colon = text.rfind(':');
                std::string numbers = text.substr(colon + 1);
                line = std::stoi(numbers[0] == '+' ? numbers.substr(1) : numbers);
                text = text.substr(0, std::min(colon, text.find('~')));
            }
            records.insert(key(kind, r.address, text, line));
            if (kind != DK_LINE)
                starts_and_files.insert(key(kind, r.address, text, line));
            else
                line_addresses.insert(r.address);
        }
        // The ends of functions are gathered for the last check below, which excuses line records
        // at those addresses.
        for (const ListedRecord& r : listed_records(b.program))
            if (kind_of(r.word) == DK_ENDFN)
                end_addresses.insert(r.address);
        std::set<std::string> nodes;
        std::set<uint32_t> node_lines;
        for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
            if (n->kind != DK_LINE && n->kind != DK_START && n->kind != DK_FILE)
                continue;
            std::string k = key(n->kind, n->address, n->text, n->line);
            // Nothing may be made up by the load: a node whose kind, address, text and line are
            // not together in one record is a failure.
            EXPECT_TRUE(records.count(k)) << "node without a record: " << k;
            nodes.insert(k);
            // Cut to the window address in the same way as the keys, so that the set can be
            // searched with the addresses from the listing.
            if (n->kind == DK_LINE)
                node_lines.insert(in_window(n->address & 0xFFFF) ? n->address & 0xFFFF : n->address);
        }
        for (const std::string& k : starts_and_files)
            EXPECT_TRUE(nodes.count(k)) << "record without a node: " << k;
        // Every line address keeps a line node, but at the end of a function.
        for (uint32_t a : line_addresses)
            if (!end_addresses.count(a)) {
                EXPECT_TRUE(node_lines.count(a)) << FormatToString("no line node at 0x%hl", {a});
            }
    }
}

// The functions, variables and line nodes against the C source.
void source(int& functions, int& variables)
{
    {
        for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
            if ((file->flags & FILE_PLACEHOLDER) != 0)
                continue;
            // The record's name serves as the path of the source, so the file must still be
            // readable from where the test runs.
            std::vector<std::string> lines = source_lines(file->name);
            ASSERT_GT(lines.size(), 1u) << file->name;
            std::string whole;
            for (const std::string& l : lines)
                whole += l + "\n";
            // Inline functions bring their lines and names into their callers.
            const bool inlines = has_word(whole, "inline") || has_word(whole, "_Inline");
            for (FunctionRecord* f = file->functions; f != nullptr; f = f->next) {
                // Records named "." are left out altogether. The nameless file scope has its
                // variables checked against the whole text, then is skipped, as it has no
                // definition line to look at.
                if (f->name == ".")
                    continue;
                for (const VariableRecord& v : f->variableSpan())
                    EXPECT_TRUE(has_word(whole, v.name)) << v.name;
                if (f->name.empty())
                    continue;
                ++functions;
                // A function's first line is its definition's.
                ASSERT_LT(f->firstLine, lines.size()) << f->name;
                EXPECT_TRUE(has_word(lines[f->firstLine], f->name)) << f->name << " at line " << f->firstLine;
                EXPECT_LE(f->firstLine, f->lastLine);
                EXPECT_LT(f->lastLine, lines.size());
                // Its arguments and locals are named in its lines.
                std::string body;
                // The second bound keeps the loop inside the text when lastLine is too large; that
                // error is reported by the check above.
                for (uint32_t l = f->firstLine; l <= f->lastLine && l < lines.size(); ++l)
                    body += lines[l] + "\n";
                for (const VariableRecord& v : f->variableSpan()) {
                    ++variables;
                    EXPECT_TRUE(has_word(inlines ? whole : body, v.name)) << f->name << "():" << v.name;
                    // The size stored at load time must equal the size worked out afresh from the
                    // variable's type.
                    EXPECT_EQ(v.size, GetTypeSize(v)) << v.name;
                }
                EXPECT_EQ(f->argumentCount, static_cast<uint32_t>(std::count_if(
                                                f->variableSpan().begin(), f->variableSpan().end(),
                                                [](const VariableRecord& v) { return IsArgumentClass(v.storageClass); })));
                // Its line nodes of this file lie in its lines.
                for (DebugNode* n = f->startNode; n != nullptr && n != f->endNode; n = n->next)
                    if (n->kind == DK_LINE && n->text == file->name) {
                        // Nodes whose text names another file were passed over above, since their
                        // numbers belong to that file. With inline functions a body may hold lines
                        // from elsewhere in this file, so the range widens from the function's own
                        // lines to the whole file.
                        EXPECT_GE(n->line, inlines ? 1 : f->firstLine) << f->name;
                        EXPECT_LE(n->line, inlines ? lines.size() - 1 : f->lastLine) << f->name;
                    }
            }
        }
    }
}

// The parameter is the shard number, which picks the programs that corpus() builds.
class LoadOracle : public LoadOracleTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LoadOracle, EveryProgramAgreesWithItsListingAndItsSource)
{
    // Summed over all programs of the shard, since a single program may have few functions or
    // variables.
    int functions = 0, variables = 0;
    for (const Built& b : corpus(GetParam())) {
        SCOPED_TRACE(b.name);
        if (!load_built(b))
            continue;
        sections_and_symbols(b);
        debug_nodes(b);
        source(functions, variables);
    }
    // Each shard must see more than 300 / 4 = 75 functions, and as many variables. Without this
    // floor, loads that gave empty tables would pass the loops of source() unnoticed.
    EXPECT_GT(functions, int(300 / kShards));
    EXPECT_GT(variables, int(300 / kShards));
}

// Range() leaves out its end, so the shards are 0 to 3.
INSTANTIATE_TEST_SUITE_P(Shard, LoadOracle, ::testing::Range(size_t(0), kShards));

// ---------------------------------------------------------------- one program per storage class

struct Expected {
    const char* function;  // "" for the file scope
    const char* name;
    // Storage classes that are accepted: where several are listed, the compiler's choice of a home
    // for the variable is left open, while type and size must match exactly.
    std::set<int> classes;
    uint32_t type;
    uint32_t size;
};

class StorageClasses : public LoadOracleTest {
protected:
    // Loads the program and compares the listed variables with their records. Variables that are
    // not listed are not looked at, so a row may be left out without failing the test.
    void check(const char* name, std::initializer_list<Expected> expected)
    {
        const Built& b = program(name);
        ASSERT_TRUE(load_built(b));
        // Files are matched by the full source path, because other files may be in the tables as
        // well.
        SourceFileRecord* file = nullptr;
        for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
            if (f->name == b.source)
                file = f;
        ASSERT_NE(file, nullptr);
        for (const Expected& e : expected) {
            SCOPED_TRACE(std::string(e.function) + ":" + e.name);
            FunctionRecord* f = *e.function == '\0' ? FileScopeRecord(*file) : function(e.function);
            ASSERT_NE(f, nullptr);
            VariableRecord* v = variable(f, e.name);
            ASSERT_NE(v, nullptr);
            EXPECT_TRUE(e.classes.count(v->storageClass)) << int(v->storageClass);
            EXPECT_EQ(v->type, e.type);
            EXPECT_EQ(v->size, e.size);
            // The link back to the owner must hold for file-scope variables too, whose owner is
            // the file scope record.
            EXPECT_EQ(v->owner, f);
        }
    }
    // The address of a file-scope object is its public symbol's value.
    static void at_its_symbol(const char* name)
    {
        // The compiler puts an underscore before C names: `counter` is looked up as the symbol
        // _counter.
        uint32_t value = 0;
        ASSERT_EQ(getsymbolvalue(std::string("_") + name, &value), 1) << name;
        for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
            if (VariableRecord* v = variable(FileScopeRecord(*f), name)) {
                EXPECT_EQ(v->value, value) << name;
                return;
            }
        ADD_FAILURE() << name << " not found";
    }
};

TEST_F(StorageClasses, Globals)
{
    check("globals", {{"", "counter", {SC_FIXEXT}, TYPE_INT, 2},
                      {"", "name", {SC_FIXEXT}, 0xC0000008, 8},
                      {"", "big", {SC_FIXEXT}, TYPE_LONG, 4},
                      {"", "cursor", {SC_FIXEXT}, 0x40000000 | TYPE_UCHAR, 2},
                      {"", "limits", {SC_FIXEXT}, 0xF0000018, 12}});
    // limits lies in the constants at 0xC000, outside the page window: the
    // linker's page of it (physical >> 14) is no part of its address.
    for (const char* name : {"counter", "name", "big", "cursor", "limits"})
        at_its_symbol(name);
}

TEST_F(StorageClasses, Statics)
{
    // A static inside a function has the same class as one at file scope, SC_FIX; what tells them
    // apart is the record that owns them, here `calls` for `count`.
    check("statics", {{"", "hidden", {SC_FIX}, TYPE_INT, 2},
                      {"", "table", {SC_FIX}, 0xC0000008, 4},
                      {"calls", "count", {SC_FIX}, TYPE_INT, 2}});
    // The text before a function's name carries its linkage and ends in a space, ready for the
    // name to follow.
    EXPECT_EQ(*function("calls")->returnText, "static int ");
    EXPECT_EQ(function("calls")->locals->name, "count");
}

TEST_F(StorageClasses, LocalsDoNotOverlapInTheirFrame)
{
    // inner's value is known where it is read (a + 1, a being 1): no code
    // keeps it anywhere, and it has no place in the frame.
    check("locals", {{"main", "a", {SC_AUT}, TYPE_INT, 2},
                     {"main", "b", {SC_AUT}, TYPE_LONG, 4},
                     {"main", "c", {SC_AUT}, 0xC0000008, 5},
                     {"main", "inner", {SC_NOHOME}, TYPE_INT, 2},
                     {"twice", "t", {SC_STATAUT}, TYPE_INT, 2}});
    // A variable without a home has value 0, which is no frame offset, so the span check below has
    // to leave it out.
    EXPECT_EQ(variable(function("main"), "inner")->value, 0u);
    // An auto lives at the frame base minus its offset.
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const VariableRecord& v : function("main")->variableSpan()) {
        if (v.storageClass == SC_NOHOME)
            continue;
        // The value is the distance from the frame base down to the object's lowest byte, so a
        // 4-byte object at offset 6 takes the span 2 to 6. An offset below the size would wrap in
        // the unsigned subtraction that follows.
        EXPECT_GE(v.value, v.size) << v.name;
        spans.push_back({v.value - v.size, v.value});
    }
    // Once sorted by start, it is enough to compare neighbours. Spans that merely touch, such as 0
    // to 2 and 2 to 6, are allowed.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first);
    EXPECT_EQ(function("main")->argumentCount, 0u);
    // Arguments come first in a function's variables and `locals` points behind them. With no
    // arguments, both pointers are the same.
    EXPECT_EQ(function("main")->locals, function("main")->variables);
}

TEST_F(StorageClasses, ArgumentsInTheirOrder)
{
    check("arguments", {{"add3", "a", {SC_FIRSTARG, SC_FIRSTREG}, TYPE_INT, 2},
                        {"add3", "b", {SC_ARG}, TYPE_LONG, 4},
                        {"add3", "c", {SC_ARG}, TYPE_SCHAR, 1},
                        {"first_only", "x", {SC_FIRSTARG, SC_FIRSTREG}, TYPE_INT, 2},
                        {"scaled", "v", {SC_STATFARG, SC_STATARG}, TYPE_INT, 2},
                        {"scaled", "k", {SC_STATARG}, TYPE_INT, 2}});
    FunctionRecord* add3 = function("add3");
    EXPECT_EQ(add3->argumentCount, 3u);
    // The two spaces after each type are part of the expected text, not a slip.
    EXPECT_EQ(*add3->argumentText, "int  a, long  b, signed char  c");
    EXPECT_EQ(*add3->returnText, "extern long ");
    std::vector<std::string> order;
    for (const VariableRecord& v : add3->variableSpan())
        order.push_back(v.name);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_LT(variable(add3, "b")->value, variable(add3, "c")->value);
    // The opposite case to a function without arguments: add3 has no locals, so its `locals`
    // points at the end and the range of locals is empty.
    EXPECT_EQ(add3->locals, add3->variablesEnd);
}

TEST_F(StorageClasses, RegisterVariablesAreLocalsOfTheirFunction)
{
    // The `register` keyword is a request that the compiler may refuse, so both a register and a
    // frame home are accepted for these locals.
    check("registers", {{"sum", "total", {SC_AUT, SC_REG}, TYPE_INT, 2},
                        {"sum", "i", {SC_AUT, SC_REG}, TYPE_INT, 2},
                        {"sum", "p", {SC_FIRSTARG, SC_FIRSTREG, SC_REGARG, SC_RFARG}, 0x40000018, 2},
                        {"main", "v", {SC_FIX}, 0xC0000018, 6}});
    // Counts `p` and one more argument that the table above does not list.
    EXPECT_EQ(function("sum")->argumentCount, 2u);
}

TEST_F(StorageClasses, FarDataAndFarPointers)
{
    // A far pointer has the same type word as a near one, 0x40000018 for a pointer to int; the
    // difference shows in its size, 4 bytes instead of 2.
    check("far_objects", {{"", "squares", {SC_FIXEXT}, 0xC0000018, 8},
                          {"", "text", {SC_FIXEXT}, 0xC0000008, 6},
                          {"sum", "p", {SC_FIRSTARG, SC_FIRSTREG}, 0x40000018, 4},
                          {"main", "at", {SC_AUT}, 0x40000018, 4}});
    // Far objects lie behind the page window, at their section's page.
    VariableRecord* squares = variable(FileScopeRecord(*Tables().files), "squares");
    ASSERT_NE(squares, nullptr);
    // A far address has the CPU address in its low 16 bits and the page above them. The first
    // check wants the low part inside the window, the second a page other than 0.
    EXPECT_TRUE(in_window(squares->value & 0xFFFF));
    EXPECT_NE(squares->value >> 16, 0u);
    EXPECT_EQ(*function("sum")->argumentText, "int  @far *p, int  n");
}

TEST_F(StorageClasses, StructuresAndUnions)
{
    check("structures", {{"", "frame", {SC_FIXEXT}, TYPE_STRUCT, 13},
                         {"", "chain", {SC_FIXEXT}, 0xC0000048, 8},
                         {"", "pair", {SC_FIXEXT}, TYPE_UNION, 2},
                         {"main", "r", {SC_AUT}, TYPE_STRUCT, 13},
                         {"main", "p", {SC_AUT}, 0x40000048, 2}});
    FunctionRecord* main = function("main");
    StructTypeRecord* rect = variable(main, "r")->descriptor.tag;
    ASSERT_NE(rect, nullptr);
    // The pointers are compared, not the contents: both variables must refer to one shared record
    // of the tag.
    EXPECT_EQ(rect, variable(main, "p")->descriptor.tag);
    std::vector<std::string> members;
    for (uint32_t i = 0; i < rect->memberCount; ++i)
        members.push_back(rect->members[i].name + " " + std::to_string(rect->members[i].value) + " " +
                          std::to_string(rect->members[i].size));
    // Each text is name, offset and size. The members follow one another without padding, even the
    // 4-byte one at the odd offset 9, and end at 9 + 4 = 13, the size checked for `frame` and `r`.
    EXPECT_EQ(members, (std::vector<std::string>{"a 0 4", "b 4 4", "tag 8 1", "area 9 4"}));
    EXPECT_EQ(rect->members[0].descriptor.tag->tag, "point");
    StructTypeRecord* node = variable(FileScopeRecord(*Tables().files), "chain")->descriptor.tag;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->members[1].descriptor.tag, node);  // struct node *next
    StructTypeRecord* word = variable(FileScopeRecord(*Tables().files), "pair")->descriptor.tag;
    // Members of a union share one offset.
    EXPECT_EQ(word->members[0].value, word->members[1].value);
    VariableRecord tagged;
    // A tag is looked up together with its kind: "word" is found as a union and must not be found
    // as a structure.
    ASSERT_TRUE(FindTagType(TAG_STRUCT, "rect", tagged));
    EXPECT_EQ(tagged.descriptor.tag, rect);
    EXPECT_TRUE(FindTagType(TAG_UNION, "word", tagged));
    EXPECT_FALSE(FindTagType(TAG_STRUCT, "word", tagged));
}

TEST_F(StorageClasses, BitFieldsKeepTheirWidths)
{
    check("bitfields", {{"", "state", {SC_FIXEXT}, TYPE_STRUCT, 7}});
    StructTypeRecord* flags = variable(FileScopeRecord(*Tables().files), "state")->descriptor.tag;
    ASSERT_NE(flags, nullptr);
    struct Field {
        const char* name;
        uint8_t type;
        uint32_t width;
    } fields[] = {{"ready", TYPE_BITFIELD, 1}, {"mode", TYPE_BITFIELD, 3}, {"count", TYPE_BITFIELD, 12},
                  {"small", TYPE_CHAR_BITFIELD, 2}, {"wide", TYPE_LONG_BITFIELD, 20}};
    ASSERT_EQ(flags->memberCount, 5u);
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> units;  // bits used per unit offset
    for (uint32_t i = 0; i < 5; ++i) {
        const VariableRecord& m = flags->members[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.name, fields[i].name);
        EXPECT_EQ(m.type, fields[i].type);
        ASSERT_EQ(m.descriptor.words.size(), 1u);
        // The low byte is the width and the bits above it the position within the unit. A word of
        // 0x0103 is 3 bits wide from bit 1 and takes the bits 1 to 4, the end not included.
        uint32_t word = m.descriptor.words[0];
        EXPECT_EQ(word & 0xFF, fields[i].width);
        // A field must end inside its own unit: at most bit 16 when the member's size is 2 bytes.
        EXPECT_LE((word >> 8) + (word & 0xFF), 8 * m.size);
        units[m.value].push_back({word >> 8, (word >> 8) + (word & 0xFF)});
    }
    // Fields at the same offset share a unit, and only those can collide. Sorted by first bit,
    // each must start no earlier than its neighbour ends.
    for (auto& [offset, used] : units) {
        std::sort(used.begin(), used.end());
        for (size_t i = 1; i < used.size(); ++i)
            EXPECT_LE(used[i - 1].second, used[i].first) << "fields overlap at offset " << offset;
    }
}

TEST_F(StorageClasses, EnumerationsAndTheirConstants)
{
    // The size follows the constants: those of `color` go up to 6 and fit one byte, while HUGE is
    // 100000, beyond 16 bits, and needs four.
    check("enums", {{"", "paint", {SC_FIXEXT}, TYPE_CHAR_ENUM, 1},
                    {"", "size", {SC_FIXEXT}, TYPE_LONG_ENUM, 4},
                    {"main", "local", {SC_NOHOME}, TYPE_CHAR_ENUM, 1}});  // GREEN wherever it is read
    StructTypeRecord* color = variable(function("main"), "local")->descriptor.tag;
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->tag, "color");
    std::vector<std::string> constants;
    for (uint32_t i = 0; i < color->memberCount; ++i) {
        // Constants are kept as members of the tag's record, with the constant's number in `value`
        // where a structure member has its offset.
        EXPECT_EQ(color->members[i].storageClass, SC_ENUMMEM);
        constants.push_back(color->members[i].name + "=" + std::to_string(color->members[i].value));
    }
    EXPECT_EQ(constants, (std::vector<std::string>{"RED=0", "GREEN=5", "BLUE=6"}));
    StructTypeRecord* big = variable(FileScopeRecord(*Tables().files), "size")->descriptor.tag;
    EXPECT_EQ(big->members[1].name, "HUGE");
    EXPECT_EQ(big->members[1].value, 100000u);
}

// ---------------------------------------------------------------- the simulator's loader

// The target bytes of a linked file, as the simulator's own loader places them.
TEST(SimulatorLoader, ALoadPlacesTheBytesTheSimulatorsLoaderPlaces)
{
    for (const char* name : {"struct_basic", "far_cross_page", "eeprom_store", "far_ram_data"}) {
        SCOPED_TRACE(name);
        const Built& b = program(name);
        ASSERT_FALSE(b.program.empty()) << b.log;
        const ChipVariant variant = b.type == 3 ? ChipVariant::HCS12X : ChipVariant::HCS12;
        // Two chips of the same variant: the kernel's "load" fills one, the simulator's own loader
        // the other, and their memories are then compared.
        SimChip ours(variant), theirs(variant);
        SimContext context;
        context.bus = &ours;
        SimTargetLayer layer(ours, context);
        HeadlessFrame frame;
        HeadlessViews views;
        HeadlessExtensions extensions;
        // The services are pointers to objects of this loop pass, so they are taken out again at
        // its end, before those objects are destroyed.
        SetKernelServices({&layer, &frame, &views, &extensions});
        ResetKernel();
        RunCommandLine(("load " + b.program).c_str(), 1);
        EXPECT_TRUE(frame.errorBoxes.empty()) << frame.output;
        // An empty optional means the simulator's loader reported no error.
        ASSERT_EQ(load_program_file(theirs, b.program), std::nullopt);
        // The unpaged map, then the program window of every page a section uses.
        std::set<uint32_t> pages;
        std::vector<uint8_t> bytes;
        ObjectFile model;
        ASSERT_TRUE(read_file_bytes(b.program, bytes) && read_object_file(bytes, model));
        // A section whose two addresses differ is banked. Pages are 16 KB, so the page is the
        // physical address shifted by 14: 0xC0000 gives page 0x30.
        for (const ObjectSection& s : model.sections)
            if (s.physical_address != s.logical_address)
                pages.insert(s.physical_address >> 14);
        int differences = 0;
        auto compare = [&](uint32_t address) {
            // All differences are counted but no more than the first four addresses printed, so a
            // badly wrong load does not flood the log.
            if (ours.read_paged(address) != theirs.read_paged(address) && ++differences < 5)
                ADD_FAILURE() << FormatToString("0x%hl", {address});
        };
        for (uint32_t a = 0x400; a <= 0xFFFF; ++a)
            if (!in_window(a))  // the window shows whichever page is selected
                compare(a);
        // A paged address is the page above the 16-bit window address: page 0x30 runs from
        // 0x308000 to 0x30BFFF.
        for (uint32_t page : pages)
            for (uint32_t a = 0x8000; a < 0xC000; ++a)
                compare(page << 16 | a);
        EXPECT_EQ(differences, 0);
        ResetKernel();
        SetKernelServices({});
    }
}

// ---------------------------------------------------------------- binutils images

class BinutilsImages : public LoadTest {
protected:
    // The bytes a load wrote, by paged address.
    std::map<uint32_t, uint8_t> loaded(const std::string& path)
    {
        // Memory is emptied before each load, so the map returned holds what this file wrote and
        // nothing of the one before. There is no "/S" here, as the bytes have to reach the target.
        ResetKernel();
        target.memory.clear();
        target.log.clear();
        std::string out = load(path);
        EXPECT_EQ(out.find("read error"), std::string::npos) << out;
        return target.memory;
    }
    // An ELF file of the bytes, section by section, made by the GNU tools.
    std::string elf(const std::map<uint32_t, uint8_t>& bytes, bool zeroAtStart)
    {
        // Writes the bytes as assembly source with a section for each unbroken run, and has the
        // linker put each section at its run's address. Bytes at 0x4000, 0x4001 and 0x5000 make
        // .r0 at 0x4000 with two bytes and .r1 at 0x5000 with one.
        std::string text, starts;
        int section = 0;
        auto open = [&](uint32_t at) {
            text += "\t.section .r" + std::to_string(section) + ",\"a\"\n";
            starts += " --section-start=.r" + std::to_string(section++) + "=" + FormatToString("0x%hl", {at});
        };
        // A raw image has no addresses and begins at the lowest section. The byte at 0 makes a
        // file offset equal the target address.
        if (zeroAtStart) {
            open(0);
            text += "\t.byte 0\n";
        }
        // Differs from the first address of the image, so the first byte opens a section. Runs are
        // found by comparing neighbours, which relies on the map giving its addresses in ascending
        // order.
        uint32_t next = 0xFFFFFFFF;
        for (auto [address, value] : bytes) {
            if (address != next)
                open(address);
            text += "\t.byte " + std::to_string(value) + "\n";
            next = address + 1;
        }
        dir.write("img.s", text);
        EXPECT_EQ(e2e::shell("m68hc11-as -m68hc12 -o " + dir.file("img.o") + " " + dir.file("img.s")), 0);
        // The entry point is given as 0, since the image defines no start symbol for the linker to
        // find.
        EXPECT_EQ(e2e::shell("m68hc11-ld -m m68hc12elf -nostdlib -e 0" + starts + " -o " + dir.file("img.elf") + " " +
                             dir.file("img.o")),
                  0);
        return dir.file("img.elf");
    }
    std::string convert(const std::string& elfFile, const std::string& options, const std::string& name)
    {
        EXPECT_EQ(e2e::shell("m68hc11-objcopy " + options + " " + elfFile + " " + dir.file(name)), 0);
        return dir.file(name);
    }
};

TEST_F(BinutilsImages, SRecordsIntelHexAndRawImagesLoadTheSameBytes)
{
    // A paged program: its window sections make S2 records.
    const Built& paged = program("far_cross_page");
    ASSERT_FALSE(paged.program.empty());
    std::map<uint32_t, uint8_t> image = loaded(paged.program);
    // Makes sure that the image really has paged addresses; without one above 0xFFFF the converter
    // would have no need of S2 records.
    ASSERT_TRUE(std::any_of(image.begin(), image.end(), [](auto& b) { return b.first > 0xFFFF; }));
    std::string image_elf = elf(image, false);
    std::string s2 = convert(image_elf, "-O srec", "p2.s19");
    // S1, S2 and S3 records hold addresses of 16, 24 and 32 bits. The text is searched for the
    // type, to prove that the load below reads the kind it is meant to test.
    EXPECT_NE(e2e::read_file(s2).find("\nS2"), std::string::npos);
    EXPECT_EQ(loaded(s2), image);
    // These addresses fit S2 records, so S3 has to be forced.
    std::string s3 = convert(image_elf, "-O srec --srec-forceS3", "p3.s19");
    EXPECT_NE(e2e::read_file(s3).find("\nS3"), std::string::npos);
    EXPECT_EQ(loaded(s3), image);

    // A program below 64 KB: S1 records, Intel hex, and a raw image from 0.
    const Built& small = program("struct_basic");
    ASSERT_FALSE(small.program.empty());
    // From here on `image` holds the small program and is the reference for the remaining formats.
    image = loaded(small.program);
    image_elf = elf(image, false);
    std::string s1 = convert(image_elf, "-O srec", "p1.s19");
    EXPECT_NE(e2e::read_file(s1).find("\nS1"), std::string::npos);
    EXPECT_EQ(loaded(s1), image);
    EXPECT_EQ(loaded(convert(image_elf, "-O ihex", "p.hex")), image);
    // Made from a second ELF file, with the extra byte at 0; the other formats carry their own
    // addresses and do not need it.
    std::string raw = convert(elf(image, true), "-O binary", "p.bin");
    std::map<uint32_t, uint8_t> raw_image = loaded(raw);
    for (auto [address, value] : image)
        EXPECT_EQ(raw_image[address], value) << FormatToString("0x%hl", {address});
    // The raw image also covers the gaps between sections, so it loads more bytes than the program
    // has. Those extra ones must be zero filling.
    for (auto [address, value] : raw_image) {
        if (!image.count(address)) {
            EXPECT_EQ(value, 0) << FormatToString("0x%hl", {address});
        }
    }
}

TEST_F(BinutilsImages, TheListingsLengthsAgreeWithObjdump)
{
    const Built& b = program("struct_basic");
    ASSERT_FALSE(b.program.empty());
    // Called for its effect on the target: the code compared below is read back from the memory
    // that this load filled.
    std::map<uint32_t, uint8_t> image = loaded(b.program);
    // The program's own code: from main to the end of its functions.
    uint32_t start = 0, end = 0;
    ASSERT_EQ(getsymbolvalue("_main", &start), 1);
    // The range is a fixed 0x100 bytes from main.
    end = start + 0x100;
    std::string code;
    for (uint32_t a = start; a < end; ++a)
        code += static_cast<char>(target.byte(a));
    dir.write("code.bin", code);
    // A raw file names neither processor nor address, so both are given. With the start address
    // added, objdump's addresses can be compared directly with those of the kernel's listing.
    e2e::shell("m68hc11-objdump -b binary -m m68hc12 -D --adjust-vma=" + FormatToString("0x%hl", {start}) + " " +
               dir.file("code.bin") + " > " + dir.file("code.txt"));
    std::vector<uint32_t> objdump;
    std::istringstream in(e2e::read_file(dir.file("code.txt")));
    static const std::regex row(R"(^\s+([0-9a-f]+):\t)");
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, row))
            objdump.push_back(std::stoul(m[1], nullptr, 16));
    // Makes sure that objdump ran and its rows were recognised, as the result of the command
    // itself is not tested.
    ASSERT_GT(objdump.size(), 20u);
    // The frame collects all output of the test, so the place where the listing starts is noted
    // first.
    size_t before = frame.output.size();
    ResetDebuggerSymbols();  // no label lines
    ListInstructionRange(start, end);
    std::vector<uint32_t> ours;
    std::istringstream listed(frame.output.substr(before));
    for (std::string line; std::getline(listed, line);)
        ours.push_back(std::stoul(line.substr(6, 6), nullptr, 16));
    // Both walk the same bytes; the last instruction may run past the range.
    objdump.resize(std::min(objdump.size(), ours.size()));
    // Both lists are cut to the shorter one. Since they start at the same address, equal addresses
    // from there on mean that the lengths of the instructions between them agree.
    ours.resize(objdump.size());
    EXPECT_EQ(ours, objdump);
}

}  // namespace

/*
 * Generates assembler source with hand-made debug tables, builds it with the real tools, loads the
 * result into the debugger and looks up what the load left behind. A test describes files,
 * functions and symbols as plain data. DebugProgram turns them into text, assemble and link run
 * the tools on it in the fixture's scratch directory, and load issues the debugger command on the
 * path they return. Separately, build compiles and links a real C source in a work directory of
 * the caller's choice. The remaining helpers walk the debugger's global tables, so their results
 * describe the latest load.
 */
#include "debugger/kernel/tests/load_fixture.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/program_lookups.h"
#include "platform/process.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/spawn.h"

namespace load_test {

namespace {

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", v);
    return text;
}

// Type words are stored low byte first.
std::string type_word(uint32_t type)
{
    // Reverses the four bytes, so that 0x80000018 becomes $18000080 and a plain 24 becomes
    // $18000000.
    return hex((type & 0xFF) << 24 | (type & 0xFF00) << 8 | (type >> 8 & 0xFF00) | type >> 24);
}

std::string list_of(const std::vector<std::string>& words)
{
    std::string text;
    // The comma goes in only once there is text, so an empty list gives an empty string; callers
    // test for that before writing a dc.l.
    for (const std::string& w : words)
        text += (text.empty() ? "" : ",") + w;
    return text;
}

}  // namespace

// Builds two texts side by side, debug records and code, because both come from one pass over the
// functions but belong to different sections. Labels carry the indexes to stay unique: the second
// symbol name of the first function in the first file is F0_0s1. Symbol values are pasted in as
// written, so they may be any operand the assembler accepts.
std::string DebugProgram(const std::vector<File>& files, const std::string& extraDebug)
{
    std::string debug = "\tswitch\t.debug\n";
    std::string code = "\tswitch\t.text\n";
    for (size_t i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        const std::string p = "F" + std::to_string(i);
        std::vector<Function> functions = file.functions;
        // File-scope symbols travel in one extra function record with no name, no type and no
        // code. It must be appended last, since position alone marks it below.
        Function scope;
        scope.firstLine = 1;
        scope.lastLine = file.lineCount;
        scope.symbols = file.fileScope;
        scope.startRecord = false;
        scope.type = 0;
        functions.push_back(scope);

        // Refers forward to a label that is defined only after the file's function records, under
        // the same condition; the two tests must stay alike or the label is undefined.
        if (!file.attributeMap.empty())
            debug += "\t.dopt\t\"" + file.name + ":0\"," + p + "opt\n";
        debug += "\t.dfile\t\"" + file.name + "\"\n";
        debug += p + "file:\n\tdc.l\t" + p + "fname," + p + "fn0\n";
        debug += p + "fname:\n\tdc.b\t\"" + file.name + "\",0,140\n";
        for (size_t j = 0; j < functions.size(); ++j) {
            const Function& f = functions[j];
            const std::string q = p + "_" + std::to_string(j);
            // False for the last record only, which is the file scope.
            const bool named = j + 1 < functions.size();
            if (named)
                debug += q + "name:\n\tdc.b\t\"" + f.name + "\",0," + std::to_string(f.storageClass) + "\n";
            // Names and descriptors are emitted ahead of the function record, so that the record's
            // own longs stay contiguous.
            for (size_t k = 0; k < f.symbols.size(); ++k) {
                const Symbol& s = f.symbols[k];
                debug += q + "s" + std::to_string(k) + ":\n\tdc.b\t\"" + s.name + "\",0," + std::to_string(s.storageClass) +
                         (s.afterClass.empty() ? "" : "," + s.afterClass) + "\n";
                if (!s.descriptor.empty())
                    debug += q + "d" + std::to_string(k) + ":\n\tdc.l\t" + list_of(s.descriptor) + "\n";
            }
            if (!f.typeList.empty())
                debug += q + "t:\n\tdc.l\t" + list_of(f.typeList) + "\n";
            if (named)
                debug += "\t.dtable\t\"" + file.name + "~" + f.name + "\"\n";
            debug += p + "fn" + std::to_string(j) + ":\n";
            // Links each record to the next and ends the chain with 0: with main and f the order
            // is F0fn0, F0fn1, F0fn2, and F0fn2 is the file scope.
            debug += "\tdc.l\t" + (named ? p + "fn" + std::to_string(j + 1) : std::string("0")) + "\n";
            debug += "\tdc.l\t" + p + "file\n";
            debug += "\tdc.l\t" + (named ? q + "name" : std::string("0")) + "\n";
            debug += "\tdc.l\t" + std::to_string(f.firstLine) + "," + std::to_string(f.lastLine) + "\n";
            debug += "\tdc.l\t" + type_word(f.type) + "," + (f.typeList.empty() ? std::string("0") : q + "t") + "\n";
            // A function without symbols gets 0 here, and the table label is then not defined at
            // all.
            debug += "\tdc.l\t" + (f.symbols.empty() ? std::string("0") : q + "a") + "," + q + "x\n";
            if (!f.symbols.empty()) {
                debug += q + "a:\n";
                for (size_t k = 0; k < f.symbols.size(); ++k) {
                    const Symbol& s = f.symbols[k];
                    debug += "\tdc.l\t" + q + "s" + std::to_string(k) + "," + s.value + "," + type_word(s.type) + "," +
                             (s.descriptor.empty() ? std::string("0") : q + "d" + std::to_string(k)) + "\n";
                }
                // An all-zero row closes the symbol table, which carries no count.
                debug += "\tdc.l\t0,0,0,0\n";
            }
            debug += q + "x:\n\tdc.l\t0,0\n";
            // With startRecord off, a function keeps its debug record but gets neither label nor
            // code.
            if (named && f.startRecord) {
                std::string lines = std::to_string(f.firstLine) + "-" + std::to_string(f.lastLine);
                code += "_" + f.name + ":\n";
                code += "\t.dstart\t\"" + file.name + "~" + f.name + ":" + (f.far ? "+" : "") + lines + "\"\n";
                code += "\t.dentry\t\"" + file.name + "~" + f.name + ":-0.0\"\n";
                code += "\t.dline\t\"" + file.name + ":" + std::to_string(f.firstLine) + "\"\n";
                // The supplied code is inserted as it stands, so it must end with its own newline.
                code += f.code.empty() ? "\tnop\n" : f.code;
                code += "\t.dquit\t\"" + file.name + "~" + f.name + ":0\"\n\trts\n";
                code += "\t.dendfn\t\"" + file.name + ":" + std::to_string(f.lastLine) + "-" + std::to_string(f.lastLine) +
                        "\"\n";
            }
        }
        if (!file.attributeMap.empty()) {
            debug += p + "opt:\n";
            // Always sixteen longs: a shorter map is padded with zeros and entries past the
            // sixteenth are dropped.
            for (size_t k = 0; k < 16; ++k)
                debug += "\tdc.l\t" + std::to_string(k < file.attributeMap.size() ? file.attributeMap[k] : 0) + "\n";
        }
    }
    // The extra text comes before the switch to .text, so it lands in the debug section unless it
    // switches away itself.
    return debug + extraDebug + code;
}

namespace {

// The processor type and driver options that a program's marks ask for.
void read_marks(const std::string& source, int& type, std::vector<std::string>& options)
{
    std::string text = e2e::read_file(source);
    std::smatch m;
    // The type is a single digit, and an options mark cannot contain an asterisk. Without a mark,
    // the caller's type and options stay unchanged.
    static const std::regex targets(R"(/\*\s*targets:\s*(\d))"), extra(R"(/\*\s*options:([^*]*)\*/)");
    if (std::regex_search(text, m, targets))
        type = std::stoi(m[1]);
    if (std::regex_search(text, m, extra)) {
        std::istringstream words(m[1].str());
        for (std::string w; words >> w;)
            options.push_back(w);
    }
}

}  // namespace

// On a failed compile or link the result comes back without its program path being set, so callers
// check that before loading.
Built build(const std::string& source, const std::string& work, int type, bool optimise)
{
    namespace fs = std::filesystem;
    Built b;
    b.source = source;
    b.name = fs::path(source).stem().string();
    std::vector<std::string> options = {"+debug"};
    read_marks(source, b.type, options);
    // Must follow read_marks: a nonzero argument overrides the source's mark, while 0 keeps it.
    if (type != 0)
        b.type = type;
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    // Type and optimisation are part of the directory name, so variants of one source do not
    // overwrite each other: demo.c for type 1 without optimisation goes to demo-1-no.
    std::string dir = work + "/" + b.name + "-" + std::to_string(b.type) + (optimise ? "" : "-no");
    fs::create_directories(dir);
    e2e::BuildOptions o;
    o.type = b.type;
    o.driver_options = options;
    o.optimise = optimise;
    if (e2e::compile_only(kit, source, dir, o, &b.log) != 0)
        return b;
    const e2e::ChipType* chip = e2e::chip_type(b.type);
    std::string program = dir + "/" + b.name + ".h12";
    if (test_support::run({kit.bin + "/vbind", "-o", program, kit.lib + "/" + chip->link_file, dir + "/" + b.name + ".o"},
                          "/dev/null", "/dev/null") == 0)
        b.program = program;
    return b;
}

// A tool failure is recorded against the test with the source text, but does not stop it; the path
// is returned either way. The options string is passed as one argument and is not split at spaces.
std::string LoadTest::assemble(const std::string& name, const std::string& text, const std::string& options)
{
    dir.write(name + ".s", text);
    std::vector<std::string> argv = {std::string(VT_BIN_DIR) + "/vam12", "-o", dir.file(name + ".o")};
    if (!options.empty())
        argv.push_back(options);
    argv.push_back(dir.file(name + ".s"));
    EXPECT_EQ(run_process(argv), 0) << text;
    return dir.file(name + ".o");
}

std::string LoadTest::link(const std::string& name, const std::string& commands, const std::vector<std::string>& objects)
{
    // Commands come before the objects and need their own final newline, or the first object name
    // joins their last line.
    std::string lkf = commands;
    for (const std::string& o : objects)
        lkf += o + "\n";
    dir.write(name + ".lkf", lkf);
    std::vector<std::string> argv = {std::string(VT_BIN_DIR) + "/vbind", "-o", dir.file(name + ".h12"),
                                     dir.file(name + ".lkf")};
    EXPECT_EQ(run_process(argv), 0) << lkf;
    return dir.file(name + ".h12");
}

std::string LoadTest::write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // Built from the iterator range, so zero bytes are kept.
    dir.write(name, std::string(bytes.begin(), bytes.end()));
    return dir.file(name);
}

std::string LoadTest::write(const std::string& name, const std::string& text)
{
    dir.write(name, text);
    return dir.file(name);
}

std::string LoadTest::load(const std::string& path, const std::string& options)
{
    return run("load " + (options.empty() ? "" : options + " ") + path);
}

SourceFileRecord* LoadTest::file(const std::string& name) { return FindSourceFile(name); }

FunctionRecord* LoadTest::function(const std::string& name)
{
    // Takes the first match in table order, so a name used in two files finds the earlier file's
    // function.
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        for (FunctionRecord* fn = f->functions; fn != nullptr; fn = fn->next)
            if (fn->name == name)
                return fn;
    return nullptr;
}

VariableRecord* LoadTest::variable(FunctionRecord* f, const std::string& name)
{
    // Accepts null so that a failed function lookup can be passed straight in.
    if (f == nullptr)
        return nullptr;
    for (VariableRecord& v : f->variableSpan())
        if (v.name == name)
            return &v;
    return nullptr;
}

std::vector<std::string> LoadTest::nodes()
{
    std::vector<std::string> list;
    // Gives kind, line and address of each node in list order, so a test can compare the whole
    // list at once.
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
        list.push_back(std::to_string(n->kind) + " " + std::to_string(n->line) + " " + FormatToString("0x%hl", {n->address}));
    return list;
}

bool LoadTest::tablesEmpty()
{
    const DebugTables& t = Tables();
    bool program_symbols = false;
    // Symbols starting with a dot, such as .text, do not count as left over from a program; a
    // nameless one does.
    for (DebuggerSymbol* s = FirstDebuggerSymbol(); s != nullptr; s = s->next)
        if (s->name.empty() || s->name[0] != '.')
            program_symbols = true;
    return t.mainList == nullptr && t.optionList == nullptr && t.stringList == nullptr && t.files == nullptr &&
           t.sections == nullptr && t.modules == nullptr && t.structTypes == nullptr && t.functionOffsets == nullptr &&
           !program_symbols && !HasCurrentFrame();
}

}  // namespace load_test

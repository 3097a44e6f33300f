// Program files for the loading tests: objects and linked files from the
// object builder's descriptions, assembly sources assembled by the kit's
// assembler, and assembly texts that lay out a debug section the way the
// compiler does (files, functions, symbol entries, type descriptors).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/tests/kernel_fixture.h"
#include "tools/asm/object_reader.h"
#include "tools/asm/testing/object_builder.h"

namespace load_test {

// One symbol entry of the debug section.
struct Symbol {
    Symbol(std::string n, int cls, std::string v, uint32_t t, std::vector<std::string> d = {}, std::string after = "")
        : name(std::move(n)), storageClass(cls), value(std::move(v)), type(t), descriptor(std::move(d)),
          afterClass(std::move(after))
    {
    }
    std::string name;
    int storageClass;
    std::string value;  // an expression of the assembler
    uint32_t type;      // the type word (written in the section's byte order)
    std::vector<std::string> descriptor;  // words of its descriptor list; none: no list
    std::string afterClass;               // bytes after the class byte (a second location)
};

// One function descriptor; the last of a file is its file scope.
struct Function {
    Function() = default;
    Function(std::string n, int cls, uint32_t t, uint32_t first, uint32_t last)
        : name(std::move(n)), storageClass(cls), type(t), firstLine(first), lastLine(last)
    {
    }
    std::string name;  // "" for the file scope
    int storageClass = 6;
    uint32_t type = 0x80000018;  // function returning int
    uint32_t firstLine = 1, lastLine = 1;
    std::vector<Symbol> symbols;
    std::vector<std::string> typeList;  // the function type's descriptor list
    std::string code;                   // instructions after its start and entry records
    bool startRecord = true;
    bool far = false;                   // "+" in its start record
};

struct File {
    File(std::string n, std::vector<Function> f) : name(std::move(n)), functions(std::move(f)) {}
    std::string name;
    std::vector<Function> functions;  // the file scope is added last
    std::vector<Symbol> fileScope;
    std::vector<uint16_t> attributeMap;  // an option table when not empty
    uint32_t lineCount = 20;
};

// The assembly text of the files' debug sections and code.
std::string DebugProgram(const std::vector<File>& files, const std::string& extraDebug = "");

// A C program compiled with "+debug" by the kit and linked with the
// run-time library for its processor type (its "targets:" mark, or the
// type asked for), and its driver options ("options:" mark).
struct Built {
    std::string name;
    std::string source;   // the C file
    std::string program;  // the linked file ("" when it did not build)
    int type = 2;
    std::string log;
};
// Builds it in a directory of its name under `work` (without the optimiser
// when `optimise` is false).
Built build(const std::string& source, const std::string& work, int type = 0, bool optimise = true);

class LoadTest : public KernelTest {
protected:
    // Assembles the text with vam12 into NAME.o in the scratch directory.
    std::string assemble(const std::string& name, const std::string& text, const std::string& options = "");
    // Links objects with a link command file text into NAME.h12.
    std::string link(const std::string& name, const std::string& commands, const std::vector<std::string>& objects);
    // Writes the bytes as a file of the scratch directory.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string write(const std::string& name, const std::string& text);
    // Runs "load" with the options and the path; returns what it printed.
    std::string load(const std::string& path, const std::string& options = "");

    // Lookups in the loaded tables (null when absent).
    static SourceFileRecord* file(const std::string& name);
    static FunctionRecord* function(const std::string& name);
    static VariableRecord* variable(FunctionRecord* f, const std::string& name);
    // The kinds, lines and addresses of the main list, one "kind line address" text each.
    static std::vector<std::string> nodes();
    // True when a load left nothing behind: no nodes, files, sections,
    // modules, program symbols or frames.
    static bool tablesEmpty();
};

}  // namespace load_test

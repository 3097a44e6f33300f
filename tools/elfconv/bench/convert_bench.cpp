// Conversion time of a large linked program: 1,000 functions with debug
// information (parameters, locals, a structure, arrays and pointers; every
// fourth function paged), compiled for the HCS12 and the HCS12X and linked
// once with a link command file whose code segment takes it all; the
// benchmark converts the linked file in memory, with and without +page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/e2e_run.h"
#include "tools/asm/object_reader.h"
#include "tools/elfconv/converter.h"

namespace {

constexpr int kFunctions = 1000;

std::string program_text() {
    std::string s = "struct point { int x, y; char tag[4]; };\nstruct point origin;\nlong table[8];\n";
    for (int i = 0; i < kFunctions; ++i) {
        std::string n = std::to_string(i);
        s += std::string(i % 4 == 3 ? "@far " : "") + "int f" + n + "(int a, long b, struct point *p)\n{\n    int k = a + " +
             n + ";\n    char buf[2];\n    buf[0] = (char)b;\n    if (p)\n        k += p->x;\n    return k + buf[0];\n}\n";
    }
    s += "int main(void)\n{\n    return f0(1, 2L, &origin);\n}\n";
    return s;
}

// Segments of the simulated chips with room for all the code below 0xff00.
const char* const kLinkFiles[2] = {
    "+seg .text -b0x1000 -m0xd000 -n .text\n+seg .const -a .text -n .const\n+seg .const.w -a .const\n"
    "+seg .ftext -b0xc0000 -o0x8000 -m0x4000 -n .ftext\n+seg .fdata -b0xc4000 -o0x8000 -m0x4000 -n .fdata\n"
    "+seg .data -b0xe000 -n .data\n+seg .bss -a .data -n .bss\n+seg .eeprom -b0x400 -m0xc00 -n .eeprom\n"
    "+seg .vectors -b0xff80 -m0x7e\n+seg vectors -b0xff80 -m0x7e\n+seg reset -b0xfffe\n+def __sbss=@.bss\n"
    "crts12.o\n@*\nvrts12.lib\n+def __memory=@.bss\n+def __stack=0x1000\n",
    "+seg .text -b0x1000 -m0xd000 -n .text\n+seg .const -a .text -n .const\n+seg .const.w -a .const\n"
    "+seg .ftext -b0x380000 -o0x8000 -m0x4000 -n .ftext\n+seg .fdata -b0xfc000 -o0x1000 -ds12 -id -n .fdata\n"
    "+seg .gconst -b0xfa000 -o0xa000 -id -n .gconst\n+seg .gconst.w -a .gconst -id -n .gconstw\n"
    "+seg .gdata -a .gconstw -id -n .gdata\n+seg .fgdata -a .gdata -id -n .fgdata\n+seg .gbss -a .fgdata -n .gbss\n"
    "+seg .data -b0xfe000 -o0xe000 -n .data\n+seg .bss -a .data -n .bss\n+seg .eeprom -b0xc00 -m0x400 -n .eeprom\n"
    "+seg .vectors -b0xff10 -m0xee\n+seg vectors -b0xff80 -m0x7e\n+seg reset -b0xfffe\n+def __sbss=@.bss\n"
    "crts12x.o\n@*\nvrts12x.lib\n+def __memory=@.bss\n+def __stack=0x1000\n+def __sgconst=pstart(.gconst)\n"
    "+def __sgdata=pstart(.gdata)\n+def __sgbss=pstart(.gbss)\n+def __egbss=pend(.gbss)\n",
};

// The linked file of the program for processor type 2 (HCS12) or 3 (HCS12X); empty on failure.
std::vector<uint8_t> linked_program(int type) {
    const std::string dir = std::string(VT_BUILD_DIR) + "/vdbconv_bench/" + std::to_string(type);
    std::filesystem::create_directories(dir);
    const std::string source = dir + "/large.c";
    std::ofstream(source) << program_text();
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    e2e::BuildOptions options;
    options.type = type;
    options.driver_options = {"+debug"};
    std::string log;
    if (e2e::compile_only(kit, source, dir, options, &log) != 0) return {};
    const std::string linked = dir + "/large.h12", link_file = dir + "/large.lkf";
    std::ofstream(link_file) << kLinkFiles[type == 3 ? 1 : 0];
    // The start-up object and the library are found through VTLIB.
    if (e2e::shell("VTLIB=" + e2e::quote(kit.lib) + " " + e2e::quote(kit.bin + "/vbind") + " -o " + e2e::quote(linked) +
                   " " + e2e::quote(link_file) + " " + e2e::quote(dir + "/large.o") + " >" + e2e::quote(dir + "/link.log") +
                   " 2>&1") != 0)
        return {};
    std::vector<uint8_t> bytes;
    read_file_bytes(linked, bytes);
    return bytes;
}

void BM_ConvertLargeProgram(benchmark::State& state) {
    static std::vector<uint8_t> inputs[2] = {linked_program(2), linked_program(3)};
    const std::vector<uint8_t>& bytes = inputs[state.range(0) == 3 ? 1 : 0];
    if (bytes.empty()) {
        state.SkipWithError("the program did not compile or link");
        return;
    }
    ConverterOptions options;
    options.page = state.range(1);
    size_t out = 0;
    for (auto _ : state) {
        ConversionResult r = convert_linked_file(bytes, "large.h12", options);
        if (r.status != 0) {
            state.SkipWithError(r.stderr_text.c_str());
            return;
        }
        out = r.elf.size();
    }
    state.counters["input_bytes"] = double(bytes.size());
    state.counters["elf_bytes"] = double(out);
}
BENCHMARK(BM_ConvertLargeProgram)
    ->Args({2, 0})->Args({2, 1})->Args({3, 0})->Args({3, 1})
    ->ArgNames({"type", "page"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

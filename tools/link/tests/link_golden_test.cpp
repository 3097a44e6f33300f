// Byte-exact linked files and maps of a paged program, compared with files
// kept beside the tests (VT_UPDATE_GOLDEN=1 rewrites them), and the code
// cross-checked with an independent disassembler.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tools/asm/testing/object_builder.h"
#include "tools/link/tests/link_fixture.h"

namespace {

std::string golden_path(const std::string& name) {
    return std::string(VT_SOURCE_DIR) + "/tools/link/tests/golden/" + name;
}

void compare_golden(const std::string& produced, const std::string& name) {
    if (std::getenv("VT_UPDATE_GOLDEN")) {
        std::ofstream(golden_path(name), std::ios::binary) << slurp(produced);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(golden_path(name))) << name;
    EXPECT_TRUE(slurp(produced) == slurp(golden_path(name))) << name << " differs from " << produced;
}

// main (unpaged) calls f (unpaged) and g, h in two PPAGE windows of one
// expandable bank area; it loads the init descriptor; .data is initialised;
// .text is checksummed; every function has a frame record.
const char* kMainObject = R"(object type 5
section .text code hilo data 16 00 00 4a 00 00 00 4a 00 00 00 cc 00 00 3d
reloc 1 15 4 ext 0
reloc 1 1 4
reloc 4 1 5
reloc 6 6 5 addend 0
reloc 8 1 6
reloc 10 6 6 addend 0
reloc 12 1 7
section .data hilo data 11 22 33 44
reloc 0 1 8
xdef main 0 1
xref f
xref g
xref h
xref __idesc__
xref __ckdesc__
debug call 0 1 "6,0,main"
debug call 0 1 "main:f"
debug call 0 1 "main:g"
debug call 0 1 "main:h"
debug file 0 0 "main.c"
debug line 3 1 "main.c:12"
)";
const char* kFObject = R"(object type 5
section .text code hilo data 3d
xdef f 0 1
debug call 0 1 "2,0,f"
)";
const char* kGObject = R"(object type 5
section .ftext code hilo fill 16376 0x3d
xdef g 0 1
debug call 0 1 "4,2,g"
debug call 0 1 "g:f"
)";
const char* kHObject = R"(object type 5
section .ftext code hilo fill 16 0x0a
xdef h 0 1
debug call 0 1 "3,0,h"
)";
const char* kIsrObject = R"(object type 5
section .text code hilo data 16 00 00 0b
reloc 1 1 2
xref f
xdef isr 0 1
debug call 0 1 "5,0;isr"
debug call 0 1 "isr:f"
)";
const char* kVectors = R"(object type 5
section .vector hilo data 00 00
reloc 0 1 2
xref isr
)";

const char* kCommands =
    "# a paged program\n"
    "+seg .text -b0x4000 -n text -ck\n"
    "+seg .const -a text\n"
    "+seg .ftext -b0x38000 -o0x8000 -w0x4000 -m0x8000 -x\n"
    "+seg .data -b0x1000 -n data\n"
    "+seg .bss -a data\n"
    "+seg .cksum -b0x3000 -ik\n"
    "+seg .vector -e0x10000 -m0x10 -f0xff\n"
    "main.o f.o g.o h.o isr.o vectors.o\n";

class GoldenTest : public LinkTest {
protected:
    void make_program() {
        object("main.o", kMainObject);
        object("f.o", kFObject);
        object("g.o", kGObject);
        object("h.o", kHObject);
        object("isr.o", kIsrObject);
        object("vectors.o", kVectors);
    }
};

TEST_F(GoldenTest, PagedProgramWithImageChecksumAndCallGraph) {
    make_program();
    LinkRun r = link(kCommands, {"-ck", "0x17"});
    ASSERT_EQ(r.status, 0) << r.messages;
    compare_golden(path("out.h12"), "paged.h12");
    compare_golden(path("out.map"), "paged.map");
    // g fills the first window; h went on to the next PPAGE window.
    EXPECT_EQ(r.symbol("g"), 0x8000);
    EXPECT_EQ(r.symbol("h"), 0x8000);
    const ObjectSection* second = r.section(".ftext", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->physical_address, 0x3C000u);
    EXPECT_TRUE(r.map.find("Stack usage") != std::string::npos);
}

// Static frames overlaid in a shared area, a library, local symbols and a
// reachability pass that drops an unused member section.
TEST_F(GoldenTest, SharedAreasLibraryAndLocalSymbols) {
    object("app.o", R"(object type 5
section .text code hilo data 16 00 00 16 00 00 3d
reloc 1 1 2
reloc 4 1 3
xref sum
xref scale
xref sum.L
xdef app 0 1
symbol start 0 section 1 defined
debug call 0 1 "4,0,app.L"
debug call 0 1 "app:sum"
debug call 0 1 "app:scale"
xref app.L
)");
    library("math.lib", {{"sum.o", R"(object type 5
section .text code hilo data 3d
section .unused code hilo data 3d 3d
xdef sum 0 1
xref sum.L
debug call 0 1 "2,2,sum.L"
)"},
                         {"scale.o", R"(object type 5
section .text code hilo data 3d
xdef scale 0 1
xref scale.L
debug call 0 1 "6,0,scale.L"
)"}});
    LinkRun r = link("+seg .text -b0x4000 -k\n+seg .unused -b0x5000\n+seg .share -b0x800 -is\napp.o math.lib\n",
                     {"-sl", "-u", "15"});
    ASSERT_EQ(r.status, 0) << r.messages;
    compare_golden(path("out.h12"), "shared.h12");
    compare_golden(path("out.map"), "shared.map");
    // sum and scale never run together: their frames share the place after app's.
    EXPECT_EQ(r.symbol("app.L"), 0x804);
    EXPECT_EQ(r.symbol("sum.L"), 0x806);
    EXPECT_EQ(r.symbol("scale.L"), 0x80A);
}

TEST_F(GoldenTest, CallsAndLoadsAgreeWithAnIndependentDisassembler) {
    make_program();
    LinkRun r = link(kCommands, {"-ck", "0x17"});
    ASSERT_EQ(r.status, 0) << r.messages;
    const ObjectSection* text = r.section("text");
    ASSERT_NE(text, nullptr);
    std::string bin = path("text.bin");
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(text->data.data()),
                                               std::streamsize(text->data.size()));
    std::string listing = path("text.lst");
    std::string cmd = "m68hc11-objdump -b binary -m m68hc12 --adjust-vma=0x" +
                      [&] { char b[16]; std::snprintf(b, sizeof b, "%x", text->physical_address); return std::string(b); }() +
                      " -D " + bin + " > " + listing + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "m68hc11-objdump not available";
    std::string dis = slurp(listing);
    // Every jsr/call target and immediate load equals the map's address of its symbol.
    auto map_address = [&](const std::string& name) {
        std::regex re("\n" + name + " +([0-9a-f]{8})");
        std::smatch m;
        if (!std::regex_search(r.map, m, re)) return -1L;
        return std::strtol(m[1].str().c_str(), nullptr, 16);
    };
    std::vector<std::pair<std::string, long>> seen;
    std::regex ins("(jsr|call|ldd)\\s+#?0x([0-9a-f]+)(?: \\{0x([0-9a-f]+), 0x([0-9a-f]+)\\})?");
    for (auto it = std::sregex_iterator(dis.begin(), dis.end(), ins); it != std::sregex_iterator(); ++it) {
        std::smatch m = *it;
        long target = m[3].matched ? std::strtol(m[3].str().c_str(), nullptr, 16) : std::strtol(m[2].str().c_str(), nullptr, 16);
        seen.push_back({m[1].str(), target});
    }
    ASSERT_GE(seen.size(), 5u) << dis;
    EXPECT_EQ(seen[0], (std::pair<std::string, long>{"jsr", map_address("f")}));
    EXPECT_EQ(seen[1], (std::pair<std::string, long>{"call", map_address("g")}));
    EXPECT_EQ(seen[2], (std::pair<std::string, long>{"call", map_address("h")}));
    EXPECT_EQ(seen[3], (std::pair<std::string, long>{"ldd", map_address("__idesc__")}));
    EXPECT_EQ(seen[4], (std::pair<std::string, long>{"jsr", map_address("f")}));
    // The page bytes of the two calls name the two windows.
    std::regex pages("call\\s+0x[0-9a-f]+ \\{0x8000, 0x([0-9a-f]+)\\}");
    std::vector<std::string> p;
    for (auto it = std::sregex_iterator(dis.begin(), dis.end(), pages); it != std::sregex_iterator(); ++it)
        p.push_back((*it)[1].str());
    EXPECT_EQ(p, (std::vector<std::string>{"e", "f"})) << dis;
}

}  // namespace

// Links objects made by the assembler vam12 (skipped when it is not built).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/link/tests/link_fixture.h"

namespace {

class AssembledLinkTest : public LinkTest {
protected:
    bool assemble(const std::string& name, const std::string& source) {
        text(name, source);
        std::string vam = std::string(VT_BIN_DIR) + "/vam12";
        if (!std::filesystem::exists(vam)) return false;
        std::string cmd = "cd '" + dir_ + "' && '" + vam + "' " + name + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }
};

TEST_F(AssembledLinkTest, CallsAcrossObjectsAndPages) {
    if (!std::filesystem::exists(std::string(VT_BIN_DIR) + "/vam12")) GTEST_SKIP() << "vam12 not built";
    ASSERT_TRUE(assemble("main.s",
                         "\txref\t_f\n\txref\t_g\n\txdef\t_main\n\tswitch\t.text\n"
                         "_main:\n\tjsr\t_f\n\tldd\t#_buf\n\tcall\t_g\n\trts\n"
                         "\tswitch\t.data\n_buf:\tdc.b\t1,2,3\n"));
    ASSERT_TRUE(assemble("f.s", "\txdef\t_f\n\tswitch\t.text\n_f:\trts\n"));
    ASSERT_TRUE(assemble("g.s", "\txdef\t_g\n.ftext:\tsection\t.ftext\n\tswitch\t.ftext\n_g:\trtc\n"));
    LinkRun r = link("+seg .text -b0x4000 -n text\n+seg .ftext -b0x38000 -o0x8000\n+seg .data -b0x1000\n"
                     "main.o f.o g.o\n");
    ASSERT_EQ(r.status, 0) << r.messages;
    const ObjectSection* text = r.section("text");
    ASSERT_NE(text, nullptr);
    // jsr _f; ldd #_buf; call _g with page 0x0E; rts; then _f: rts.
    std::vector<uint8_t> want = {0x16, 0x40, 0x0b, 0xcc, 0x10, 0x00, 0x4a, 0x80, 0x00, 0x0e, 0x3d, 0x3d};
    EXPECT_EQ(text->data, want);
    EXPECT_EQ(r.symbol("_g"), 0x8000);
    // Each input's ".info." text is kept and the linker's own line follows.
    const ObjectSection* info = r.section(".info.");
    ASSERT_NE(info, nullptr);
    std::string all(info->data.begin(), info->data.end());
    EXPECT_NE(all.find("> main.o"), std::string::npos);
    EXPECT_NE(all.find("vbind V4.10.8.1: "), std::string::npos);
}

}  // namespace

// The firmware update as the kit's debuggers meet it: copies of kivcli and
// kivdebug with the pod library beside them, and beside those a firmware
// image for the simulated USB pod (5.10): the 16 KB update block at image
// addresses 0xF8000-0xFBFFF in S2 records, its version text "5.20" at
// 0xF8058 and its last word left erased for the key and the checksum. The
// image is made by GNU objcopy from the block's bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "debugger/ui/tests/x_screens_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;

class UpdatePrograms : public x_screens::XScreensTest {
protected:
    UpdatePrograms() : XScreensTest("vt-update-programs") {}

    void SetUp() override
    {
        fs::create_directories(dir.path() / "bin");
        for (const char* file : {"kivcli", "kivdebug", "libbdmpod.so"})
            fs::copy_file(fs::path(VT_BIN_DIR) / file, dir.path() / "bin" / file);
        dir.write("home/KIVDEBUG.INI", "[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n");
        dir.write("session.cmd", "quit\n");
        ::setenv("KIVDEBUG_HOME", dir.file("home").c_str(), 1);
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
    }
    void TearDown() override
    {
        ::unsetenv("KIVDEBUG_HOME");
        ::unsetenv("VT_VIRTUAL_CLOCK");
        XScreensTest::TearDown();
    }

    // The image of `version` ("5.20") beside the programs; a cable's image
    // (0x8000 up, S1) under the USB pod's name when `for_cable`.
    void WriteImage(const std::string& version, bool for_cable = false)
    {
        std::string block(0x4000, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7 + 3);
        block.replace(0x58, 4, version);
        block[0x3FFE] = block[0x3FFF] = static_cast<char>(0xFF);
        ASSERT_TRUE(dir.write("block.bin", block));
        const std::string name = "bin/usbkitpodfw." + version.substr(0, 1) + version.substr(2);
        std::vector<std::string> objcopy = {"m68hc11-objcopy", "-I", "binary", "-O", "srec"};
        if (!for_cable)
            objcopy.insert(objcopy.end(), {"--change-addresses", "0xF8000"});
        else
            objcopy.insert(objcopy.end(), {"--change-addresses", "0x8000"});
        objcopy.insert(objcopy.end(), {dir.file("block.bin"), dir.file(name)});
        int status = -1;
        const std::string said = test_support::capture(objcopy, &status);
        ASSERT_EQ(status, 0) << said;
    }

    test_support::ProgramOutcome Run(const std::string& program, const std::vector<std::string>& extra = {})
    {
        test_support::ProgramRun run;
        run.argv = {dir.file("bin/" + program)};
        run.argv.insert(run.argv.end(), extra.begin(), extra.end());
        run.argv.insert(run.argv.end(), {"-i", dir.file("session.cmd")});
        run.directory = dir.path().string();
        return test_support::run_program(run);
    }
};

// kivcli: the update says that it runs, how far it is and how it ended.
TEST_F(UpdatePrograms, KivcliSaysThatTheUpdateRunsAndHowFarItIs)
{
    WriteImage("5.20");
    const test_support::ProgramOutcome out = Run("kivcli");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.err.find("[Firmware update] Updating firmware of Orlen Interface... Current Firmware: 5.10, "
                           "Update Firmware: 5.20"),
              std::string::npos)
        << out.err;
    for (const char* share : {"[Firmware update] 50% Programming MCU flash bytes at Address $",
                              "[Firmware update] 100% Programming MCU flash bytes at Address $000FBFC0 : Success.",
                              "[Firmware update] 100% Verifying 256 MCU flash bytes at address $000FBF00 ... ",
                              "[Firmware update] Firmware update successful. Current Firmware: 5.20"})
        EXPECT_NE(out.err.find(share), std::string::npos) << share << "\n" << out.err;
}

// kivdebug offscreen: a failed update's question goes to the error output,
// answered No, and the session goes on to its end.
TEST_F(UpdatePrograms, KivdebugOffscreenAnswersTheRetryQuestionNo)
{
    WriteImage("5.20", true);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const test_support::ProgramOutcome out = Run("kivdebug", {"-b"});
    ::unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.err.find("[Firmware update] The Update File contains invalid data.\n"), std::string::npos)
        << out.err;
    EXPECT_NE(out.err.find("[Confirmation] The Update File contains invalid data. Firmware update failed. Retry? "
                           "[No]\n"),
              std::string::npos)
        << out.err;
}

// kivdebug on a display: the progress form was shown; the program unloads
// the pod library before its application ends and still ends with 0.
TEST_F(UpdatePrograms, KivdebugOnADisplayEndsCleanlyAfterAnUpdate)
{
    SkipWithoutXTools();
    if (IsSkipped())
        return;
    StartServer();
    WriteImage("5.20");
    std::vector<std::string> env = x_env;
    env.insert(env.end(), {"KIVDEBUG_HOME=" + dir.file("home"), "QT_QPA_PLATFORM=xcb", "VT_VIRTUAL_CLOCK=1",
                           "XDG_RUNTIME_DIR=" + dir.path().string()});
    const pid_t pid = spawn({dir.file("bin/kivdebug"), "-b", "-i", dir.file("session.cmd")}, env);
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_TRUE(x_screens::wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 300));
    std::erase(children, pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "status " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace

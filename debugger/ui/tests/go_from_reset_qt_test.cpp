// The Debug menu's "Go from Reset" of the frame's main window, offscreen,
// over the target layer and a simulated pod, with a program of two files
// built by the kit and linked by its own hcs12.lkf into the chip's flash:
// the chip is reset and the program runs from the reset vector (its
// start-up clears its data again) to the breakpoint, also after the
// program ended; and its "Animate", which steps on to the breakpoint.
#include <QAction>

#include <filesystem>

#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/tests/target_fixture.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/tests/qt_dialogs.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/run_program.h"

namespace {

class GoFromResetQt : public TargetLayerTest {
protected:
    static void SetUpTestSuite() { qt_test::EnsureApplication(); }
    void SetUp() override
    {
        TargetLayerTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path sources = fs::path(VT_SOURCE_DIR) / "debugger/target/tests/transcripts/src";
        e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
        e2e::BuildOptions options;
        options.driver_options = {"+debug"};
        std::vector<std::string> link = {kit.bin + "/vbind", "-o", dir.file("runsflash.h12"), kit.lib + "/hcs12.lkf"};
        for (const char* name : {"runs.c", "work.c"}) {
            fs::copy_file(sources / name, dir.file(name));
            std::string log;
            ASSERT_EQ(e2e::compile_only(kit, dir.file(name), dir.path().string(), options, &log), 0) << log;
            link.push_back(dir.file(fs::path(name).replace_extension(".o").string()));
        }
        test_support::ProgramRun linker;
        linker.argv = link;
        ASSERT_EQ(test_support::run_program(linker).status, 0);
        SetFlashRoutineDirectory(VT_BIN_DIR);
        connected_pod();
        SetFrameUi(&ui);
        LoadMainMenu();
        ui.CreateMainWindow({0, 0, 900, 600});
        ui.ShowMainWindow();
    }
    void TearDown() override
    {
        ui.DestroyMainWindow();
        SetFrameUi(nullptr);
        SetFlashRoutineDirectory("");
        TargetLayerTest::TearDown();
    }
    // A command line; what it printed.
    std::string run(const std::string& line)
    {
        frame.output.clear();
        RunCommandLine(line.c_str(), 1);
        return frame.output;
    }
    // The Debug menu's item, as a user chooses it; what the run printed.
    std::string choose(int id)
    {
        frame.output.clear();
        QAction* action = ui.mainWindow()->actionFor(id);
        EXPECT_NE(action, nullptr) << id;
        if (action != nullptr) {
            EXPECT_TRUE(action->isEnabled()) << id;
            action->trigger();
        }
        return frame.output;
    }

    QtFrameUi ui;
};

constexpr int MENU_GO_FROM_RESET = 208;

}  // namespace

TEST_F(GoFromResetQt, ResetsTheChipAndRunsToTheBreakpointAgain)
{
    ASSERT_NE(run("load " + dir.file("runsflash.h12")).find("entry point"), std::string::npos) << frame.output;
    run("break runs.c:14");
    ASSERT_NE(run("go").find("***** breakpoint"), std::string::npos) << frame.output;
    const uint32_t line14 = ReadPagedPC();
    // Two steps over the calls of main: the sum is stored.
    run("ostep");
    run("ostep");
    EXPECT_NE(ReadPagedPC(), line14);
    EXPECT_NE(run("eval result").find("result = 779"), std::string::npos) << frame.output;

    // From the reset vector through the start-up, which clears the sum,
    // to the breakpoint.
    EXPECT_NE(choose(MENU_GO_FROM_RESET).find("***** breakpoint"), std::string::npos) << frame.output;
    EXPECT_EQ(ReadPagedPC(), line14);
    EXPECT_NE(run("eval result, f").find("result = 0\n    f = 720"), std::string::npos) << frame.output;
    EXPECT_EQ(run("stack"), "main()\n");
    EXPECT_FALSE(GoFromResetRequested());

    // After the program's end, the same.
    run("del *");
    EXPECT_NE(run("go").find("program ended"), std::string::npos) << frame.output;
    run("break runs.c:14");
    EXPECT_NE(choose(MENU_GO_FROM_RESET).find("***** breakpoint"), std::string::npos) << frame.output;
    EXPECT_EQ(ReadPagedPC(), line14);
    // A plain go from there runs on to the end, as ever.
    run("del *");
    EXPECT_NE(run("go").find("program ended"), std::string::npos) << frame.output;
}

TEST_F(GoFromResetQt, AnimateStepsOnUntilTheBreakpoint)
{
    ASSERT_NE(run("load " + dir.file("runsflash.h12")).find("entry point"), std::string::npos) << frame.output;
    run("break runs.c:14");
    run("go runs.c:12");
    // Line after line through the calls of lines 12 and 13 (not one step
    // and done), up to the breakpoint.
    EXPECT_NE(choose(210).find("***** breakpoint"), std::string::npos) << frame.output;
    EXPECT_EQ(run("eval table[7]"), "    table[7] = 49\n");
    EXPECT_EQ(RunFlags().animate, 0);
}

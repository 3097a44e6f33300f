// The frame offscreen over a program built by the kit and run on the
// simulated chip: the Qt application, the C sources compiled with +debug
// and linked with the tests' RAM link file into "prog.h12", the frame's
// services, its main window, source window and panes. Tests derive from
// QtProgramTest, build their program in SetUp and then start the frame.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/ui/model/command_window.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/qt/qt_frame.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "debugger/ui/tests/qt_dialogs.h"

namespace qt_test {

// The first item of the tree, at any depth, whose text is the given one.
inline QTreeWidgetItem* FindTreeItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

inline int RunTool(std::vector<std::string> argv)
{
    test_support::ProgramRun r;
    r.argv = std::move(argv);
    return test_support::run_program(r).status;
}

}  // namespace qt_test

class QtProgramTest : public ::testing::Test {
protected:
    // An HCS12X chip runs HCS12X programs, built for it and linked by the
    // kit's hcs12x.lkf.
    explicit QtProgramTest(ChipVariant variant = ChipVariant::HCS12) : chip(variant) {}
    static void SetUpTestSuite() { qt_test::EnsureApplication(); }

    // Writes each (file name, text) into the scratch directory, compiles
    // the .c files with +debug and links them into "prog.h12". Check with
    // ASSERT_NO_FATAL_FAILURE.
    void BuildProgram(const std::vector<std::pair<std::string, std::string>>& sources)
    {
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        namespace fs = std::filesystem;
        fs::copy_file(fs::path(VT_SOURCE_DIR) / "debugger/ui/tests/sessions/ram.lkf", dir.file("ram.lkf"),
                      fs::copy_options::overwrite_existing);
        e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
        e2e::BuildOptions options;
        options.driver_options = {"+debug"};
        const bool hcs12x = chip.variant() == ChipVariant::HCS12X;
        if (hcs12x)
            options.type = 3;
        std::vector<std::string> link = {kit.bin + "/vbind", "-o", dir.file("prog.h12"),
                                         hcs12x ? kit.lib + "/hcs12x.lkf" : dir.file("ram.lkf")};
        for (const auto& [name, text] : sources) {
            dir.write(name, text);
            if (fs::path(name).extension() != ".c")
                continue;
            std::string log;
            ASSERT_EQ(e2e::compile_only(kit, dir.file(name), dir.path().string(), options, &log), 0) << log;
            link.push_back(dir.file(fs::path(name).replace_extension(".o").string()));
        }
        ASSERT_EQ(qt_test::RunTool(link), 0);
    }

    // The frame over the simulated chip: services, menus, the main window,
    // the source window and its panes, with the scratch directory as the
    // source path. Nothing is loaded yet.
    void StartFrame()
    {
        if (!target)
            target = MakeTarget();
        context.bus = &chip;
        context.cpu12x = context.cpu12xe = chip.variant() == ChipVariant::HCS12X;
        SetFrameUi(&ui);
        set_target_services(&bridge);
        InstallFrameServices(target.get());
        TheFrameServices().windows = FrameWindows{};
        ResetKernel();
        RefreshRegisters();
        ResetFrameState();
        ResetOutputRouting();
        ResetSourceViews();
        ResetCommandWindow();
        ResetMemoryWindows();
        LoadMainMenu();
        LoadPopupMenus();
        ui.CreateMainWindow({0, 0, 1000, 700});
        ui.ShowMainWindow();
        ui.CreateSourceWindow({0, 0, 700, 450});
        Frame().settings.searchPath = dir.path().string();
        CreateSourcePanes();
        started = true;
    }

    void TearDown() override
    {
        if (!started)
            return;
        ResetMemoryWindows();
        ui.DestroyMainWindow();
        ResetSourceViews();
        ResetKernel();
        RemoveFrameServices();
        set_target_services(nullptr);
        SetFrameUi(nullptr);
    }

    // The target the frame talks to; a test may give one that counts.
    virtual std::unique_ptr<SimTargetLayer> MakeTarget() { return std::make_unique<SimTargetLayer>(chip, context); }

    void run(const std::string& command) { docmd(command.c_str(), 1); }

    test_support::ScratchDir dir{"vt-qt-program"};
    SimChip chip;
    SimContext context;
    std::unique_ptr<SimTargetLayer> target;
    KernelTargetServices bridge;
    QtFrameUi ui;
    bool started = false;
};

// kivdebug as the host of the target plug-in: the program's own pieces (its
// exported API, frame services, target choice and target layer over the
// pod library and a simulated DP256) with the plug-in chosen in the
// settings. The Target menu's "Program the Flash" (as the frame's menu
// passes it on) programs an S-record
// image with the kit's "pflash.sr" through the plug-in's dialog, and its
// "Hardware Breakpoints" sets the module that stops the chip; the dialogs
// are answered by control number, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "debugger/ext/extension_loader.h"
#include "debugger/ext/kernel_link.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/plugin_dialogs.h"
#include "debugger/target/run_control.h"
#include "debugger/target/target_layer.h"
#include "debugger/target/target_options.h"
#include "debugger/ui/app/target_choice.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_target_host.h"
#include "platform/dynlib.h"
#include "plugins/target/tests/srec_maker.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs `answer` on the plug-in's dialog named `name` once it is shown.
void WhenShown(const char* name, std::function<void(QDialog&)> answer)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->isVisible() && dialog->objectName() == name) {
                timer->stop();
                timer->deleteLater();
                answer(*dialog);
                return;
            }
        }
    });
    timer->start(0);
}

template <class W>
W& Control(QDialog& dialog, int id)
{
    W* w = dialog.findChild<W*>(QString::number(id));
    if (!w)
        throw std::runtime_error("no control " + std::to_string(id));
    return *w;
}

// The boxes among the lines of the standard error output.
std::string Boxes(const std::string& output)
{
    std::string boxes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.front() == '[')
            boxes += line + "\n";
    return boxes;
}

constexpr uint32_t PROGRAM_THE_FLASH = 20050, HARDWARE_BREAKPOINTS = 20052;

class KivdebugHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kivdebug";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    void SetUp() override
    {
        // kivdebug's directory: the pod library where the plug-in looks for
        // it, a link to the very file the target layer loads.
        const fs::path pod = fs::path(BDMPOD_LIBRARY);
        fs::create_directories(dir.path() / "QD37DLLS");
        fs::create_symlink(pod, dir.path() / "QD37DLLS" / "libbdmpod.so");
        fs::copy_file(fs::path(VT_BIN_DIR) / "pflash.sr", dir.path() / "pflash.sr");
        dir.write("KIVDEBUG.INI", std::string("[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\nPLUGIN=") + WQ384_LIBRARY +
                                      "\n[OPTIONS]\nERASEFLASHONLOAD=NO\nERASEEEPROMONLOAD=NO\nRESETONCONNECT=NO\n"
                                      "RESETONLOAD=NO\n");
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        ::setenv("VT_SIMPOD", "pods=1;chip=DP256", 1);
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
        cwd = fs::current_path();
        fs::current_path(dir.path());
        SetExtensionProgramDir(dir.path().string() + "/");
        set_library_directory(pod.parent_path().string());

        // As kivdebug's main sets itself up.
        target = MakeTargetLayer();
        set_target_services(&bridge);
        InstallFrameServices(target.get(), &TheKivExtensions());
        InstallFrameTargetHost(true);
        ResetKernel();
        ASSERT_EQ(OpenTargetConnection(), 1);
    }
    void TearDown() override
    {
        CloseTargetConnection();
        CloseTargetPlugin();
        InstallFrameTargetHost(false);
        RemoveFrameServices();
        set_target_services(nullptr);
        target.reset();
        set_library_directory(std::nullopt);
        fs::current_path(cwd);
        ::unsetenv("VT_SIMPOD");
        ::unsetenv("VT_VIRTUAL_CLOCK");
        ::unsetenv("KIVDEBUG_HOME");
    }

    static QApplication* app;
    test_support::ScratchDir dir{"kivdebug-plugin"};
    fs::path cwd;
    std::unique_ptr<TargetLayer> target;
    KernelTargetServices bridge;
};

QApplication* KivdebugHost::app = nullptr;

TEST_F(KivdebugHost, ThePluginProgramsTheFlashAndItsBreakpointStopsTheChip)
{
    // An image over two pages of block 0 and the vectors, block 0 erased first.
    std::vector<uint8_t> code(64), vectors = {0xC0, 0x00, 0xC0, 0x10};
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    const std::vector<uint8_t> low(code.begin(), code.begin() + 32), high(code.begin() + 32, code.end());
    ASSERT_TRUE(dir.write("image.s19", plugin_test::SRecord(0, 0, {'i', 'm', 'g'}) +
                                           plugin_test::SRecord(2, 0x3C8000, low) +
                                           plugin_test::SRecord(2, 0x3DA020, high) +
                                           plugin_test::SRecord(1, 0xFFFC, vectors) + plugin_test::SRecord(8, 0, {})));
    bool answered = false;
    WhenShown("FLASH", [&](QDialog& d) {
        Control<QLineEdit>(d, 251).setText(QString::fromStdString(dir.file("image.s19")));
        Control<QRadioButton>(d, 254).click();
        Control<QCheckBox>(d, 287).click();
        answered = true;
        Control<QPushButton>(d, 288).click();
    });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunPluginTargetMenuCommand(PROGRAM_THE_FLASH));
    // kivdebug exports all the plug-in binds but three names of other hosts.
    EXPECT_EQ(Boxes(testing::internal::GetCapturedStderr()),
              "[WQ384 TARGET DLL] MISSING KERNEL FUNCTIONS\n[WQ384 TARGET DLL] MISSING QD37 FUNCTIONS\n"
              "[DP256] REGABSE = 0x0 RAMSTART = 0x2000\n");
    EXPECT_TRUE(answered);

    // What the flash holds, read through kivdebug's own target layer.
    auto flash = [](uint32_t paged, size_t count) {
        std::vector<uint8_t> bytes(count);
        InvalidateMemoryReadWindow();
        EXPECT_EQ(ReadTargetMemory(bytes, paged), 1);
        return bytes;
    };
    EXPECT_EQ(flash(0x3C8000, low.size()), low);
    EXPECT_EQ(flash(0x3DA020, high.size()), high);
    EXPECT_EQ(flash(0xFFFC, vectors.size()), vectors);

    // A loop in RAM: X counts down, then "bra *" at 0x3006 spins until the
    // module, given to the user by the plug-in's dialog, stops the chip.
    const uint8_t program[] = {0xCE, 0x00, 0x64, 0x09, 0x26, 0xFD, 0x20, 0xFE};
    ASSERT_EQ(WriteTargetMemory(program, 0x3000), 1);
    WhenShown("HDBKPT", [](QDialog& d) {
        Control<QRadioButton>(d, 201).click();
        Control<QRadioButton>(d, 204).click();
        Control<QRadioButton>(d, 207).click();
        Control<QRadioButton>(d, 210).click();
        Control<QRadioButton>(d, 213).click();
        Control<QRadioButton>(d, 218).click();
        Control<QLineEdit>(d, 217).setText("0x3006");
        Control<QLineEdit>(d, 216).setText("0");
        Control<QPushButton>(d, 240).click();
    });
    EXPECT_TRUE(RunPluginTargetMenuCommand(HARDWARE_BREAKPOINTS));
    ASSERT_TRUE(HardwareBreaksAllocatedToUser());
    // The module as the plug-in set it: enabled, background, at 0x3006.
    uint8_t module[8] = {};
    InvalidateMemoryReadWindow();
    ASSERT_EQ(ReadTargetMemory(module, 0x28), 1);
    ASSERT_EQ(module[0], 0xA0);
    ASSERT_EQ(module[3] << 8 | module[4], 0x3006);
    SetRegisterChecked(REG_S, 0x3F80);
    SetPagedPC(0x3000);
    Options().execMode = EXEC_BGNDSTEP;
    EXPECT_EQ(SelectExecMode(1), 0x3006u);
    EXPECT_EQ(GetCachedRegister(REG_X), 0u);

    // A chip the plug-in does not name keeps the frame's own items, and so
    // do the other items.
    EXPECT_FALSE(RunPluginTargetMenuCommand(20030));
    Options().chipModel = 1;  // TK144
    EXPECT_FALSE(RunPluginTargetMenuCommand(PROGRAM_THE_FLASH));
}

TEST(PluginDevices, NameChipModelsByTheirNamesOrTheirEnds)
{
    const struct {
        const char* device;
        const char* model;
        bool names;
    } cases[] = {
        {"DP256", "DP256", true},   {"dp256", "DP256", true},  {"S12wq384", "9S12WQ384", true},
        {"A256", "A256", true},     {"DP256", "A256", false},  {"A256", "9S12XX512", false},
        {"", "DP256", false},       {"9S12WQ384X", "9S12WQ384", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginDeviceNamesModel(c.device, c.model), c.names) << c.device << " " << c.model;
}

}  // namespace

// The built plug-ins loaded by a host program, as a debugger host loads
// them: this test program exports the debugger's API by name (all of it
// but the three names this system's debugger does not export), connects
// the pod library to a simulated DP256, and drives the WQ384 plug-in's Qt
// dialogs (offscreen) by control number: an S-record image programmed into
// the chip's flash with the kit's "pflash.sr", and a hardware breakpoint
// that stops the chip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <map>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "bdmpod/core/bdmpod.h"
#include "debugger/ext/kivext.h"
#include "plugins/target/target_plugin.h"
#include "plugins/target/tests/srec_maker.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"

namespace {

// SetUp fills this before the plug-in is loaded. It outlives the tests because GetKivDir hands out
// a pointer into it, which holds until the next assignment.
std::string host_dir;
int stop_flag = 0;
// Counts from the start of the process; SetUp does not clear it. A further test that gives the
// breakpoints back would change the total the breakpoint test compares.
int breakpoint_notes = 0;

}  // namespace

// The debugger's API as this host exports it: the entries the plug-in
// calls, declared by the debugger's own header (the others, entries that do
// nothing, are in plugin_host_names.cpp).
extern "C" {
const char* GetINIFileName() { return "KIVDEBUG.INI"; }
const char* GetKivDir() { return host_dir.c_str(); }
void CursorWait() {}
void CursorStd() {}
// Runs pending Qt events, so timers and windows stay alive while the plug-in is busy in a loop of
// its own. The answer is 0 each time: this host never asks for a stop.
int32_t CheckForStop()
{
    QCoreApplication::processEvents();
    return 0;
}
int32_t GetStopFlag() { return stop_flag; }
// Answers the value just stored, not the one before it.
int32_t SetStopFlag(int32_t value) { return stop_flag = value; }
void NotifyBkptChanged() { ++breakpoint_notes; }
}

namespace {

// Runs nm on the library and collects the name column of its dynamic, defined symbols. A failing
// nm is recorded as a test failure naming the library, and the set then holds whatever was
// printed.
std::set<std::string> ExportedNames(const char* library)
{
    int status = -1;
    std::istringstream lines(test_support::capture({"nm", "-D", "--defined-only", library}, &status));
    std::set<std::string> defined;
    EXPECT_EQ(status, 0) << library;
    for (std::string line; std::getline(lines, line);) {
        char type = 0;
        char name[400] = {};
        // A line such as "0000000000001139 T TargetInit" gives type 'T' and the name. The address
        // is skipped by %*s and not counted, hence 2. The width 399 leaves room for the terminator
        // in name.
        if (std::sscanf(line.c_str(), "%*s %c %399s", &type, name) == 2)
            defined.insert(name);
    }
    return defined;
}

TEST(PluginLibraries, ExportExactlyTheirEntryPoints)
{
    // Sets are compared whole, so a symbol exported by accident fails as surely as an absent entry
    // point.
    EXPECT_EQ(ExportedNames(WQ384_LIBRARY),
              (std::set<std::string>{"TargetNames", "TargetInit", "TargetClose", "TargetHardBreaks",
                                     "TargetFlashProgram"}));
    EXPECT_EQ(ExportedNames(TK144_LIBRARY), (std::set<std::string>{"TargetNames", "TargetInit", "TargetClose"}));
}

TEST(PluginLibraries, Tk144NamesItsDevicesAndGivesBackItsInstance)
{
    void* tk = ::dlopen(TK144_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(tk, nullptr) << ::dlerror();
    auto names = reinterpret_cast<decltype(&TargetNames)>(::dlsym(tk, "TargetNames"));
    auto init = reinterpret_cast<decltype(&TargetInit)>(::dlsym(tk, "TargetInit"));
    auto close = reinterpret_cast<decltype(&TargetClose)>(::dlsym(tk, "TargetClose"));
    ASSERT_TRUE(names && init && close);
    const char expected[] = "TK144\0TK144A\0DT128\0";
    // The names are separated by NULs, where a string comparison would stop after "TK144". sizeof
    // covers all 20 bytes, including the literal's own final NUL that closes the list.
    EXPECT_EQ(std::memcmp(names(), expected, sizeof expected), 0);
    int instance = 0;
    // The address of a local serves as a recognisable instance value; the plug-in only has to give
    // it back.
    EXPECT_EQ(init(nullptr, &instance, nullptr, 5), reinterpret_cast<intptr_t>(&instance));
    close();
    ::dlclose(tk);
}

// The boxes among the lines of the standard error output (the platform
// adds its own remarks).
std::string Boxes(const std::string& output)
{
    std::string boxes;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        // One past the newline, or the end of the text for a last line without one, so that `at`
        // moves forward on each pass. Of "note\n[A] B\n" only "[A] B\n" is kept.
        end = end == std::string::npos ? output.size() : end + 1;
        if (output[at] == '[')
            boxes += output.substr(at, end - at);
        at = end;
    }
    return boxes;
}

// Runs `answer` on the plug-in's dialog named `name` once it is shown.
void WhenShown(const char* name, std::function<void(QDialog&)> answer)
{
    // Must be called before the export that opens the dialog. That export does not return until
    // the dialog is done, so the answer has to come from the event loop running meanwhile, where
    // this zero-interval timer keeps looking for the dialog.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->isVisible() && dialog->objectName() == name) {
                // Stopped before the answer runs: a click may start work that processes events
                // again through CheckForStop, and a live timer would then answer the same dialog
                // twice. deleteLater is used because the timer is still emitting its signal here.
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
    // Controls carry their number in decimal as object name. The search is by class too, so
    // control 251 asked for as a QPushButton when it is a line edit is also "no control 251".
    W* w = dialog.findChild<W*>(QString::number(id));
    if (!w)
        throw std::runtime_error("no control " + std::to_string(id));
    return *w;
}

class HostProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Has to precede the QApplication, which picks its platform when constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "plugin_host_test";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }

    void SetUp() override
    {
        host_dir = dir.path().string() + "/";
        std::filesystem::create_directories(dir.path() / "QD37DLLS");
        std::filesystem::create_symlink(BDMPOD_LIBRARY, dir.path() / "QD37DLLS" / "libbdmpod.so");
        std::filesystem::copy_file(std::string(VT_BIN_DIR) + "/pflash.sr", dir.path() / "pflash.sr");
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
        ::setenv("VT_SIMPOD", "pods=1;chip=DP256", 1);
        // Loaded from the place the plug-in's host directory points to. A library opened twice in
        // one process is one instance, so the port opened through this handle is also the
        // plug-in's.
        pod = ::dlopen((dir.path() / "QD37DLLS" / "libbdmpod.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(pod, nullptr) << ::dlerror();
        plugin = ::dlopen(WQ384_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(plugin, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        // Either handle is null when an assertion in SetUp failed. The plug-in goes first, since
        // its TargetClose releases its own hold on the pod library before the port is closed.
        if (plugin) {
            if (auto close = Bind<decltype(TargetClose)>(plugin, "TargetClose"))
                close();
            ::dlclose(plugin);
        }
        if (pod) {
            Bind<decltype(close_port)>(pod, "close_port")();
            ::dlclose(pod);
        }
        ::unsetenv("VT_SIMPOD");
        ::unsetenv("VT_VIRTUAL_CLOCK");
        ::unsetenv("KIVDEBUG_HOME");
    }
    // F is the function type taken with decltype from the header, so the compiler checks each call
    // against the declaration. An absent name gives null.
    template <class F>
    static F* Bind(void* library, const char* name)
    {
        return reinterpret_cast<F*>(::dlsym(library, name));
    }
    // Unlike a plain Bind, records a failure that names the entry when the lookup finds nothing.
    template <class F>
    F* Pod(const char* name)
    {
        F* f = Bind<F>(pod, name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // The host connects the pod, as the debugger does before the plug-in's
    // work: the plug-in opens no port itself.
    void Connect()
    {
        // VT_SIMPOD asks for one pod, so the count is 1, and port number 1 is the one to open.
        ASSERT_EQ(Pod<decltype(get_enumerated_number_of_ports)>("get_enumerated_number_of_ports")(
                      BDMPOD_KIND_USB_BDM),
                  1);
        ASSERT_EQ(Pod<decltype(open_port)>("open_port")(BDMPOD_KIND_USB_BDM, 1), 1);
        Pod<decltype(reset_cable)>("reset_cable")();
        ASSERT_EQ(Pod<decltype(force_background_mode)>("force_background_mode")(), 1);
    }

    static QApplication* app;
    test_support::ScratchDir dir{"plugin-host"};
    void* pod = nullptr;
    void* plugin = nullptr;
};

QApplication* HostProgram::app = nullptr;

TEST_F(HostProgram, ProgramsTheFlashAndStopsTheChipAtAHardwareBreakpoint)
{
    Connect();
    auto init = Bind<decltype(TargetInit)>(plugin, "TargetInit");
    auto flash = Bind<decltype(TargetFlashProgram)>(plugin, "TargetFlashProgram");
    auto breaks = Bind<decltype(TargetHardBreaks)>(plugin, "TargetHardBreaks");
    ASSERT_TRUE(init && flash && breaks);

    // This host lacks GetRegistersSize and the two pod-speed entries.
    testing::internal::CaptureStderr();
    // dlopen(nullptr) is the handle of the test program itself, whose exports play the debugger's.
    // Missing names are reported in boxes, yet the answer is still 1.
    EXPECT_EQ(init(::dlopen(nullptr, RTLD_NOW), plugin, nullptr, 0), 1);
    const std::string init_boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Boxes(init_boxes),
              "[WQ384 TARGET DLL] MISSING KERNEL FUNCTIONS\n[WQ384 TARGET DLL] MISSING QD37 FUNCTIONS\n");

    // An image over two pages of block 0 and the vectors, block 0 erased first.
    std::vector<uint8_t> code(64), vectors = {0xC0, 0x00, 0xC0, 0x10};
    // i * 3 stays below 256 and the XOR keeps values distinct, so all 64 bytes differ and a
    // shifted or repeated write shows up.
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(0xA5 ^ (i * 3));
    std::vector<uint8_t> low(code.begin(), code.begin() + 32), high(code.begin() + 32, code.end());
    // In the S2 addresses the top byte is the page and the rest the address in the window:
    // 0x3DA020 is page 0x3D at 0xA020. The vectors use a 16-bit S1 address and are read back below
    // through page 0x3F.
    const std::string image = plugin_test::SRecord(0, 0, {'i', 'm', 'g'}) + plugin_test::SRecord(2, 0x3C8000, low) +
                              plugin_test::SRecord(2, 0x3DA020, high) + plugin_test::SRecord(1, 0xFFFC, vectors) +
                              plugin_test::SRecord(8, 0, {});
    ASSERT_TRUE(dir.write("image.s19", image));
    bool answered = false;
    WhenShown("FLASH", [&](QDialog& d) {
        Control<QLineEdit>(d, 251).setText(QString::fromStdString(dir.file("image.s19")));
        Control<QRadioButton>(d, 254).click();
        Control<QCheckBox>(d, 287).click();
        answered = true;
        // The click comes last, since it sets off the programming; answered is already set by
        // then.
        Control<QPushButton>(d, 288).click();
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(flash(0, 0x2000), 1);
    EXPECT_EQ(Boxes(testing::internal::GetCapturedStderr()), "[DP256] REGABSE = 0x0 RAMSTART = 0x2000\n");
    EXPECT_TRUE(answered);

    auto write_byte = Pod<decltype(write_data_byte)>("write_data_byte");
    auto read_byte = Pod<decltype(read_data_byte)>("read_data_byte");
    auto get_block = Pod<decltype(get_data_byte_block)>("get_data_byte_block");
    auto put_block = Pod<decltype(put_data_byte_block)>("put_data_byte_block");
    // Selects the page by writing 0x30 (PPAGE) before reading, because an address in the window
    // shows whichever page was written last.
    auto read_in = [&](uint8_t page, uint16_t address, size_t count) {
        write_byte(0x30, page);
        std::vector<uint8_t> bytes(count);
        get_block(address, static_cast<int32_t>(count), bytes.data());
        return bytes;
    };
    EXPECT_EQ(read_in(0x3C, 0x8000, low.size()), low);
    EXPECT_EQ(read_in(0x3D, 0xA020, high.size()), high);
    EXPECT_EQ(read_in(0x3F, 0xFFFC, vectors.size()), vectors);

    // A program in RAM: X counts down, then "bra *" at 0x3006 spins until
    // the breakpoint module stops the chip there.
    const uint8_t program[] = {0xCE, 0x00, 0x64, 0x09, 0x26, 0xFD, 0x20, 0xFE};
    // ldx #100 at 0x3000, dex at 0x3003, bne back to 0x3003, then bra * at 0x3006. The loop ends
    // with X at 0, which is what the register checks after the stop rely on.
    put_block(0x3000, sizeof program, program);
    WhenShown("HDBKPT", [](QDialog& d) {
        Control<QRadioButton>(d, 204).click();
        Control<QRadioButton>(d, 207).click();
        Control<QRadioButton>(d, 210).click();
        Control<QRadioButton>(d, 213).click();
        Control<QRadioButton>(d, 218).click();
        Control<QLineEdit>(d, 217).setText("0x3006");
        Control<QLineEdit>(d, 216).setText("0");
        Control<QPushButton>(d, 240).click();
    });
    EXPECT_EQ(breaks(1, 0), 1);
    EXPECT_EQ(read_byte(0x28), 0xA0);
    // The address typed into control 217, 0x3006, is split over two registers: high byte 0x30
    // here, low byte 0x06 in the next.
    EXPECT_EQ(read_byte(0x2B), 0x30);
    EXPECT_EQ(read_byte(0x2C), 0x06);

    int32_t pc = 0x3000;
    // X starts at 0xFFFF so that the 0 found later can only come from the program having run.
    uint16_t sp = 0x3F80, x = 0xFFFF, y = 0, ccr = 0xD0;
    uint8_t a = 0, b = 0;
    Pod<decltype(put_cpu_values)>("put_cpu_values")(&pc, &sp, &x, &y, &ccr, &a, &b);
    Pod<decltype(resume)>("resume")();
    auto frozen = Pod<decltype(test_for_freeze)>("test_for_freeze");
    int polls = 0;
    // The bound turns a breakpoint that is never reached into a failed test instead of an endless
    // loop.
    while (!frozen() && polls < 100000)
        ++polls;
    ASSERT_LT(polls, 100000) << "the chip did not stop";
    Pod<decltype(get_cpu_values)>("get_cpu_values")(&pc, &sp, &x, &y, &ccr, &a, &b);
    EXPECT_EQ(pc, 0x3006);
    EXPECT_EQ(x, 0);

    // Given back to the debugger: the module's owner is told.
    WhenShown("HDBKPT", [](QDialog& d) {
        Control<QRadioButton>(d, 202).click();
        Control<QPushButton>(d, 240).click();
    });
    EXPECT_EQ(breaks(1, 0), 0);
    // Only this second dialog notifies the host; taking the breakpoints above did not.
    EXPECT_EQ(breakpoint_notes, 1);
}

// The flash dialog's labels show their keys underlined, not as "&": each
// key moves to the field after its label.
TEST_F(HostProgram, TheFlashDialogsLabelKeysMoveToTheirFields)
{
    Connect();
    auto init = Bind<decltype(TargetInit)>(plugin, "TargetInit");
    auto flash = Bind<decltype(TargetFlashProgram)>(plugin, "TargetFlashProgram");
    ASSERT_TRUE(init && flash);
    testing::internal::CaptureStderr();
    EXPECT_EQ(init(::dlopen(nullptr, RTLD_NOW), plugin, nullptr, 0), 1);
    // Ends the capture; the text is dropped because the test above already compares it.
    testing::internal::GetCapturedStderr();
    std::string focused;
    std::map<std::string, std::string> buddies;
    WhenShown("FLASH", [&](QDialog& d) {
        d.activateWindow();
        // Offscreen there is no window manager to activate the dialog, and both the Alt key and
        // focusWidget depend on an active window.
        QApplication::setActiveWindow(&d);
        QTest::keyClick(&d, Qt::Key_F, Qt::AltModifier);
        if (QWidget* focus = QApplication::focusWidget())
            focused = focus->objectName().toStdString();
        // A label with a key but no buddy is entered with an empty name, so it fails the
        // comparison below instead of going unnoticed.
        for (QLabel* label : d.findChildren<QLabel*>())
            if (label->text().contains('&'))
                buddies[label->text().toStdString()] =
                    label->buddy() != nullptr ? label->buddy()->objectName().toStdString() : "";
        // Leaves the dialog without programming, hence the answer 0.
        Control<QPushButton>(d, 290).click();
    });
    EXPECT_EQ(flash(0, 0x2000), 0);
    EXPECT_EQ(focused, "251");
    EXPECT_EQ(buddies, (std::map<std::string, std::string>{
                           {"&File:", "251"}, {"&Adresses:", "253"}, {"F&rom:", "261"}, {"&To:", "263"}}));
}

}  // namespace

// A host program's view of the built library: it loads a copy of
// libbdmpod.so from a scratch directory at run time, finds its exports by
// name, connects to the simulated USB pod the library offers, and drives
// the simulated chip behind it: background mode, memory, registers, a
// program run to its bgnd, a run stopped from outside, a step.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "bdmpod/core/bdmpod.h"
#include "tests/support/scratch_dir.h"

namespace {

// The 70 exports of the export list.
const std::array<const char*, 70> kExportNames = {
    "init_interface", "close_interface", "special_features", "set_protocol_parameter", "execute_command",
    "version", "get_dll_version", "get_cable_version", "get_enumerated_number_of_ports", "get_port_descriptor",
    "get_port_descriptor_short", "open_port", "close_port", "reenumerate_all_port_types",
    "query_number_of_parallel_ports", "query_number_of_usb_devices", "init_port", "init_port_usb",
    "init_port_address", "get_usb_port_device_serial_number", "show_communication_dialog", "pre_hardware_connect",
    "hardware_connect", "reset_cable", "clear_first_time_reset_of_cable", "check_revB_cable_or_later",
    "check_cable_error", "force_background_mode", "force_reset_only", "target_reset",
    "attempt_to_resync_to_device_no_reset", "get_target_state", "preset_communication_speed",
    "read_communication_speed", "find_speed", "set_speed", "set_speed_no_reset", "test_for_freeze",
    "go_to_background", "resume", "single_step", "read_status", "write_control", "read_bd_byte", "write_bd_byte",
    "read_data_byte", "read_data_word", "read_data_long", "write_data_byte", "write_data_word", "write_data_long",
    "get_data_byte_block", "put_data_byte_block", "get_cpu_values", "put_cpu_values", "get_register",
    "set_register", "data_from_cpu_value", "load_bin_file", "load_srec_file", "write_to_debug_ngs",
    "writeln_to_debug_ngs", "write_to_debug_ngs_error_color", "writeln_to_debug_ngs_error_color",
    "get_ini_string_ngs", "put_ini_string_ngs", "get_ini_integer_ngs", "put_ini_integer_ngs",
    "get_ini_boolean_ngs", "put_ini_boolean_ngs"};

// The export table is read from the file with nm, without loading the library. Comparing sets
// makes the check work in both directions: a name missing from the list fails it, and so does a
// symbol exported by accident.
TEST(SharedLibrary, ExportsItsSeventyNamesAndNothingElse)
{
    std::string command = std::string("nm -D --defined-only ") + BDMPOD_LIBRARY;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> defined;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char type = 0;
        char name[400] = {};
        // A line of nm output holds address, type letter and name. The address is matched but not
        // stored, so a full line counts 2 conversions. The width 399 leaves room for the
        // terminator in the 400-byte buffer.
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2)
            defined.insert(name);
    }
    // pclose gives the command's exit status, so a failing nm is reported as such and not only as
    // a list of missing names.
    ASSERT_EQ(::pclose(pipe), 0);
    std::set<std::string> expected(kExportNames.begin(), kExportNames.end());
    // The set drops duplicates: a name entered twice in the array would leave 69 here.
    ASSERT_EQ(expected.size(), 70u);
    EXPECT_EQ(defined, expected);
}

// Gives each test its own copy of the library in its own directory, loaded with the simulated pod
// already described in the environment. Test bodies reach the exports only through the handle, by
// way of bind.
class HostProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library keeps its settings file beside itself, so loading a copy puts that file in
        // the scratch directory and leaves the build directory alone.
        std::filesystem::copy_file(BDMPOD_LIBRARY, dir.path() / "libbdmpod.so");
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
        ::setenv("VT_SIMPOD", "pods=1;chip=hcs12", 1);
        // RTLD_NOW resolves the undefined symbols here, so a missing dependency fails the load and
        // not some later call. RTLD_LOCAL keeps the library's names out of the lookup for objects
        // loaded later.
        handle = ::dlopen((dir.path() / "libbdmpod.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when the handle may still be null.
        if (handle)
            ::dlclose(handle);
        ::unsetenv("VT_VIRTUAL_CLOCK");
        ::unsetenv("VT_SIMPOD");
    }
    // F is a function type taken with decltype from the header's prototype. decltype does not
    // evaluate its operand, so the test needs no link-time reference to the export.
    template <class F>
    F* bind(const char* name)
    {
        void* p = ::dlsym(handle, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F*>(p);
    }

    test_support::ScratchDir dir{"bdmpod-host"};
    void* handle = nullptr;
};

// One connection serves the whole test, and later steps build on the state left by earlier ones:
// the final run starts at the address where the bgnd left the program counter.
TEST_F(HostProgram, ConnectsAndDrivesTheSimulatedChip)
{
    for (const char* name : kExportNames)
        EXPECT_NE(::dlsym(handle, name), nullptr) << name;
    auto count = bind<decltype(get_enumerated_number_of_ports)>("get_enumerated_number_of_ports");
    auto describe = bind<decltype(get_port_descriptor)>("get_port_descriptor");
    auto open = bind<decltype(open_port)>("open_port");
    auto reset = bind<decltype(reset_cable)>("reset_cable");
    auto cable_error = bind<decltype(check_cable_error)>("check_cable_error");
    auto background = bind<decltype(force_background_mode)>("force_background_mode");
    auto frozen = bind<decltype(test_for_freeze)>("test_for_freeze");
    auto halt = bind<decltype(go_to_background)>("go_to_background");
    auto go = bind<decltype(resume)>("resume");
    auto step = bind<decltype(single_step)>("single_step");
    auto put_block = bind<decltype(put_data_byte_block)>("put_data_byte_block");
    auto get_block = bind<decltype(get_data_byte_block)>("get_data_byte_block");
    auto write_word = bind<decltype(write_data_word)>("write_data_word");
    auto read_word = bind<decltype(read_data_word)>("read_data_word");
    auto get_reg = bind<decltype(get_register)>("get_register");
    auto set_reg = bind<decltype(set_register)>("set_register");
    auto put_values = bind<decltype(put_cpu_values)>("put_cpu_values");
    auto get_values = bind<decltype(get_cpu_values)>("get_cpu_values");
    auto load_srec = bind<decltype(load_srec_file)>("load_srec_file");
    auto close = bind<decltype(close_port)>("close_port");

    // The environment asks for pods=1, hence one port. Ports are numbered from 1 in the calls that
    // follow.
    ASSERT_EQ(count(BDMPOD_KIND_USB_BDM), 1);
    EXPECT_STREQ(describe(BDMPOD_KIND_USB_BDM, 1), "USB1 : USB-HB-12 Rev C (SIM00001)");
    ASSERT_EQ(open(BDMPOD_KIND_USB_BDM, 1), 1);
    reset();
    ASSERT_EQ(cable_error(), 0);
    ASSERT_EQ(background(), 1);
    EXPECT_EQ(frozen(), 1);

    // Memory: words and blocks in the chip's RAM; flash keeps its bytes.
    write_word(0x2000, 0x1234);
    EXPECT_EQ(read_word(0x2000), 0x1234);
    write_word(0x4000, 0x1234);
    // The write to flash changes nothing and the word still reads as erased.
    EXPECT_EQ(read_word(0x4000), 0xFFFF);
    uint8_t out[300], in[300] = {};
    for (int i = 0; i < 300; ++i)
        out[i] = static_cast<uint8_t>(i * 13);
    // An odd start address and a length above 255 exercise unaligned ends and a count that does
    // not fit in one byte.
    put_block(0x2101, 300, out);
    get_block(0x2101, 300, in);
    EXPECT_EQ(0, std::memcmp(out, in, sizeof out));

    // Registers.
    int32_t pc = 0x1234;
    uint16_t sp = 0x3F80, x = 0x1111, y = 0x2222, ccr = 0xD0;
    uint8_t a = 0x12, b = 0x34;
    put_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    int32_t values[5] = {};
    get_values(&values[0], &sp, &x, &y, &ccr, &a, &b);
    EXPECT_EQ(values[0], 0x1234);
    EXPECT_EQ(x, 0x1111);
    EXPECT_EQ(a, 0x12);

    // A program: X counts down from 1000, then bgnd; a "bra *" after it.
    //   1000 ldx #1000 / 1003 dex / 1004 bne 1003 / 1006 bgnd / 1007 bra *
    dir.write("program.s19", "S10C1000CE03E80926FD0020FE5A\nS9030000FC\n");
    ASSERT_EQ(load_srec(dir.file("program.s19").c_str(), 0), 1);
    // Register 0 is the program counter and register 3 is X, as the reads below show.
    ASSERT_EQ(set_reg(0, 0x1000), 1);
    step();
    int32_t value = 0;
    get_reg(0, &value);
    // The one step ran the three-byte ldx: 0x1000 + 3 = 0x1003, with X loaded and not yet
    // decremented.
    EXPECT_EQ(value, 0x1003);
    get_reg(3, &value);
    EXPECT_EQ(value, 1000);
    go();
    int polls = 0;
    // The poll limit keeps a program that never reaches its bgnd from hanging the test; polls then
    // ends at 1000 and the assertion after the loop fails.
    while (!frozen() && ++polls < 1000) {
    }
    ASSERT_LT(polls, 1000);
    get_reg(3, &value);
    // bne falls through only once dex has brought X to zero.
    EXPECT_EQ(value, 0);
    get_reg(0, &value);
    EXPECT_EQ(value, 0x1007);  // after the bgnd

    // A run stopped from outside.
    go();
    // Execution continues at 0x1007, where the branch jumps to itself, so the chip must stay
    // running through repeated polls.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(frozen(), 0);
    EXPECT_EQ(halt(), 1);
    EXPECT_EQ(frozen(), 1);
    get_reg(0, &value);
    // The loop is a single instruction, so the stop address is the same whenever the halt arrives.
    EXPECT_EQ(value, 0x1007);
    EXPECT_EQ(cable_error(), 0);
    close();
}

TEST_F(HostProgram, WithoutCallbacksTheSettingsFileLiesBesideTheLibrary)
{
    auto dialog = bind<decltype(show_communication_dialog)>("show_communication_dialog");
    // Starts at -1 so that the 0 expected below must have been stored by the call.
    int32_t code = -1;
    EXPECT_EQ(dialog(0, 0, &code), 0);  // no dialog without a display
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(dir.exists("podcfg.ini"));
    std::string text = dir.read("podcfg.ini");
    EXPECT_NE(text.find("[STARTUP]"), std::string::npos);
    EXPECT_NE(text.find("IO_DELAY_CNT=15"), std::string::npos);
    EXPECT_NE(text.find("[UXD12]"), std::string::npos);
}

}  // namespace

// Loading the library runs none of its own code: the units' objects are
// constructed in an order the loader chooses (it differs between build
// types), so the attach, which reads the settings and the pod description,
// waits for the first export. A bad pod description is reported then, and
// the library works from that first call on.
TEST(SharedLibraryLoad, AttachesAtTheFirstExportCall)
{
    test_support::ScratchDir dir{"bdmpod-load"};
    std::filesystem::copy_file(BDMPOD_LIBRARY, dir.path() / "libbdmpod.so");
    ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
    ::setenv("VT_SIMPOD", "pods=1;chip=nosuchchip", 1);
    std::filesystem::path err_path = dir.path() / "stderr.txt";
    // Text already buffered goes to the real stderr before descriptor 2 is redirected.
    std::fflush(stderr);
    int saved = ::dup(2);
    FILE* err = std::fopen(err_path.c_str(), "w");
    ASSERT_NE(err, nullptr);
    ::dup2(::fileno(err), 2);

    // A failed load is not asserted until stderr has been restored; otherwise the message would
    // land in the capture file and descriptor 2 would stay redirected.
    void* handle = ::dlopen((dir.path() / "libbdmpod.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    std::fflush(stderr);
    // Taken before any export is called, so it holds only what loading itself printed.
    std::string after_load = test_support::read_file(err_path);
    int16_t library_version = 0;
    if (handle) {
        auto dll_version = reinterpret_cast<decltype(get_dll_version)*>(::dlsym(handle, "get_dll_version"));
        if (dll_version)
            library_version = dll_version();
    }
    std::fflush(stderr);
    // Reads the file from its start again, so it includes whatever was there after the load; the
    // empty after_load shows that the report came with the call.
    std::string after_call = test_support::read_file(err_path);

    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(err);
    ::unsetenv("VT_VIRTUAL_CLOCK");
    ::unsetenv("VT_SIMPOD");
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_EQ(after_load, "");
    EXPECT_NE(after_call.find("nosuchchip"), std::string::npos) << after_call;
    // library_version starts at 0, so a missing export fails here too.
    EXPECT_EQ(library_version, 278);
    ::dlclose(handle);
}

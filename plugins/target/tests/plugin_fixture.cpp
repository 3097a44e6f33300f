/*
 * Surrounds the target plug-in with a replaceable host and pod library so that tests can run it in
 * one process. Init installs a symbol source through which the plug-in finds host functions, loads
 * its library and looks up pod functions by name, ending in the fakes here or in the real pod
 * code. The fakes keep their state and call log in two shared objects, which tests reach through
 * Host() and Pod(). SetUp must run before Init, because it renews those objects and closes the
 * plug-in; TearDown closes the plug-in before taking its symbol source and user interface away.
 */
#include "plugins/target/tests/plugin_fixture.h"

#include <cstdio>
#include <cstring>

#include "bdmpod/core/bdmpod.h"
#include "platform/profile.h"
#include "plugins/target/flash_program.h"
#include "plugins/target/target_plugin.h"

namespace plugin_test {

namespace {

// Shared at file level because the entries handed to the plug-in are plain function pointers and
// carry no object with them.
FakeHost the_host;
FakePod the_pod;

// Builds the log form of a call with decimal arguments: Text("put", {0x28, 1}) gives put(40,1).
// Tests compare these strings exactly, so a change of format breaks their expectations.
std::string Text(const char* name, std::initializer_list<long> values)
{
    std::string text = std::string(name) + "(";
    bool first = true;
    for (long v : values) {
        text += (first ? "" : ",") + std::to_string(v);
        first = false;
    }
    return text + ")";
}

namespace host_fns {
// The pointer refers to the string inside the_host, so it stays valid only until that string is
// changed or SetUp replaces the object.
const char* GetINIFileName() { return the_host.ini_name.c_str(); }
const char* GetKivDir() { return the_host.kiv_dir.c_str(); }
void CursorWait() { ++the_host.cursor_waits; }
void CursorStd() { ++the_host.cursor_stds; }
// The hook lets a test change state in the middle of a long operation, for instance by setting
// stop_flag. The return value is 0 even then; the flag is read through GetStopFlag.
int32_t CheckForStop()
{
    ++the_host.checks;
    if (the_host.on_check)
        the_host.on_check();
    return 0;
}
int32_t GetStopFlag() { return the_host.stop_flag; }
int32_t SetStopFlag(int32_t value) { return the_host.stop_flag = value; }
void NotifyBkptChanged() { ++the_host.bkpt_notes; }
int32_t GetCommSpeed() { return the_host.comm_speed; }
int32_t IsFastCable() { return the_host.fast_cable; }
void Other() {}
}  // namespace host_fns

// A name outside the table still gets a non-null entry that does nothing, so the plug-in sees it
// as present. To make a host function absent, name it in Init's missing set.
void* HostEntry(const char* name)
{
    static const std::map<std::string, void*> entries = {
        {"GetINIFileName", reinterpret_cast<void*>(&host_fns::GetINIFileName)},
        {"GetKivDir", reinterpret_cast<void*>(&host_fns::GetKivDir)},
        {"CursorWait", reinterpret_cast<void*>(&host_fns::CursorWait)},
        {"CursorStd", reinterpret_cast<void*>(&host_fns::CursorStd)},
        {"CheckForStop", reinterpret_cast<void*>(&host_fns::CheckForStop)},
        {"GetStopFlag", reinterpret_cast<void*>(&host_fns::GetStopFlag)},
        {"SetStopFlag", reinterpret_cast<void*>(&host_fns::SetStopFlag)},
        {"NotifyBkptChanged", reinterpret_cast<void*>(&host_fns::NotifyBkptChanged)},
        {"GetCommSpeed", reinterpret_cast<void*>(&host_fns::GetCommSpeed)},
        {"IsFastCable", reinterpret_cast<void*>(&host_fns::IsFastCable)},
    };
    auto found = entries.find(name);
    return found != entries.end() ? found->second : reinterpret_cast<void*>(&host_fns::Other);
}

namespace pod_fns {
// Two of the outputs are filled in; the other pointers are left untouched, so the caller keeps
// whatever it had there.
void get_cpu_values(int32_t* pc, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint8_t* a, uint8_t*)
{
    *pc = the_pod.pc;
    *a = the_pod.a;
}
// Stores and logs the first value only. The a that get_cpu_values hands out stays as the test set
// it.
void put_cpu_values(int32_t* pc, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint8_t*, uint8_t*)
{
    the_pod.pc = *pc;
    the_pod.log.push_back(Text("pc", {*pc}));
}
// Addresses wrap at 64K: a block of 2 bytes from 0xFFFF reads 0xFFFF and then 0x0000. Block reads
// are not logged, unlike read_data_byte.
void get_data_byte_block(int32_t address, int32_t count, uint8_t* data)
{
    for (int32_t i = 0; i < count; ++i)
        data[i] = the_pod.memory[static_cast<uint16_t>(address + i)];
}
// Every byte is stored, but the log entry shows at most the first eight; the count in its brackets
// still gives the full length.
void put_data_byte_block(int32_t address, int32_t count, const uint8_t* data)
{
    std::string text = Text("put", {address, count});
    for (int32_t i = 0; i < count; ++i) {
        the_pod.memory[static_cast<uint16_t>(address + i)] = data[i];
        // A space, two hexadecimal digits and the terminator fill the four characters exactly.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        if (i < 8)
            text += hex;
    }
    the_pod.log.push_back(text);
}
uint8_t read_data_byte(int32_t address)
{
    the_pod.log.push_back(Text("read", {address}));
    return the_pod.memory[static_cast<uint16_t>(address)];
}
// Memory and log both get the low byte, so a value of -1 is stored as 0xFF and logged as 255.
void write_data_byte(int32_t address, int16_t value)
{
    the_pod.memory[static_cast<uint16_t>(address)] = static_cast<uint8_t>(value);
    the_pod.log.push_back(Text("write", {address, value & 0xFF}));
}
void single_step() { the_pod.log.push_back("step"); }
void resume()
{
    // Restarts the count, so that freeze_after is measured from the latest resume.
    the_pod.polls = 0;
    the_pod.log.push_back("resume");
}
uint8_t go_to_background()
{
    the_pod.log.push_back("halt");
    return 1;
}
// With freeze_after at 3, the first two polls after a resume return 0 and the third returns 1, as
// do later ones until the next resume. A negative value means the chip never freezes.
uint8_t test_for_freeze()
{
    ++the_pod.polls;
    return the_pod.freeze_after >= 0 && the_pod.polls >= the_pod.freeze_after;
}
void Other() {}
}  // namespace pod_fns

// As with the host, unknown names resolve to a do-nothing function; pod_missing is the way to make
// one absent.
void* FakePodEntry(const char* name)
{
    static const std::map<std::string, void*> entries = {
        {"get_cpu_values", reinterpret_cast<void*>(&pod_fns::get_cpu_values)},
        {"put_cpu_values", reinterpret_cast<void*>(&pod_fns::put_cpu_values)},
        {"get_data_byte_block", reinterpret_cast<void*>(&pod_fns::get_data_byte_block)},
        {"put_data_byte_block", reinterpret_cast<void*>(&pod_fns::put_data_byte_block)},
        {"read_data_byte", reinterpret_cast<void*>(&pod_fns::read_data_byte)},
        {"write_data_byte", reinterpret_cast<void*>(&pod_fns::write_data_byte)},
        {"single_step", reinterpret_cast<void*>(&pod_fns::single_step)},
        {"resume", reinterpret_cast<void*>(&pod_fns::resume)},
        {"go_to_background", reinterpret_cast<void*>(&pod_fns::go_to_background)},
        {"test_for_freeze", reinterpret_cast<void*>(&pod_fns::test_for_freeze)},
    };
    auto found = entries.find(name);
    return found != entries.end() ? found->second : reinterpret_cast<void*>(&pod_fns::Other);
}

// Takes the lookup name and the global function from one token, so the two cannot drift apart.
#define POD_ENTRY(name) {#name, reinterpret_cast<void*>(&::name)}
// Unlike the fake table, an unknown name gives null here, so a pod function the plug-in needs must
// be listed.
void* RealPodEntry(const char* name)
{
    static const std::map<std::string, void*> entries = {
        POD_ENTRY(version), POD_ENTRY(init_port), POD_ENTRY(check_cable_error), POD_ENTRY(data_from_cpu_value),
        POD_ENTRY(put_cpu_values), POD_ENTRY(get_cpu_values), POD_ENTRY(load_bin_file), POD_ENTRY(load_srec_file),
        POD_ENTRY(reset_cable), POD_ENTRY(force_background_mode), POD_ENTRY(test_for_freeze),
        POD_ENTRY(go_to_background), POD_ENTRY(resume), POD_ENTRY(single_step), POD_ENTRY(read_data_long),
        POD_ENTRY(read_data_word), POD_ENTRY(read_data_byte), POD_ENTRY(write_data_long), POD_ENTRY(write_data_word),
        POD_ENTRY(write_data_byte), POD_ENTRY(preset_communication_speed), POD_ENTRY(read_communication_speed),
        POD_ENTRY(find_speed), POD_ENTRY(set_speed), POD_ENTRY(set_speed_no_reset),
        POD_ENTRY(check_revB_cable_or_later), POD_ENTRY(read_status), POD_ENTRY(write_control),
        POD_ENTRY(put_data_byte_block), POD_ENTRY(get_data_byte_block), POD_ENTRY(get_cable_version),
        POD_ENTRY(get_dll_version),
    };
    auto found = entries.find(name);
    return found != entries.end() ? found->second : nullptr;
}
#undef POD_ENTRY

// Only the addresses of these markers matter: they serve as the module and library handles, and
// their values are never read.
int host_module_marker;
int real_library_marker, fake_library_marker;

}  // namespace

FakeHost& Host() { return the_host; }
FakePod& Pod() { return the_pod; }

// When given to Init as the missing set, these names resolve to null, although two of them have
// fakes above.
std::set<std::string> KivdebugMissing() { return {"GetRegistersSize", "GetCommSpeed", "IsFastCable"}; }

// Returns matches in call order. Including the bracket, as in "put(", keeps out longer names that
// start with the same letters.
std::vector<std::string> FakePod::calls(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry);
    return found;
}

void PluginTest::SetUp()
{
    pod_test::PodTest::SetUp();
    // A fresh object also drops an on_check hook from an earlier test, which could refer to
    // variables that no longer exist.
    the_host = FakeHost{};
    the_host.kiv_dir = dir.path().string() + "/";
    the_pod = FakePod{};
    wq384::SetUi(&ui);
    // The mode is global to the plug-in, so a value left by one test would otherwise carry over to
    // the next.
    wq384::AddressMode() = 0;
    TargetClose();
}

void PluginTest::TearDown()
{
    // Closing comes first, while the symbol source and ui are still in place. Both depend on this
    // fixture object, so they are then detached before it is destroyed.
    TargetClose();
    wq384::SetSymbolSource(std::nullopt);
    wq384::SetUi(nullptr);
    pod_test::PodTest::TearDown();
}

void PluginTest::Init(const std::set<std::string>& missing, bool real_pod)
{
    wq384::SymbolSource source;
    // The set is copied into the lambda, since the plug-in may look names up after Init has
    // returned and the argument is gone.
    source.host_symbol = [missing](void* module, const char* name) -> void* {
        if (module != &host_module_marker || missing.count(name))
            return nullptr;
        return HostEntry(name);
    };
    // The path is recorded before the outcome is decided, so failed loads show in pod_loads too.
    // pod_library_present is read at load time, so a test has to set it before the load happens.
    source.load = [this, real_pod](const std::string& path) -> void* {
        pod_loads.push_back(path);
        if (!pod_library_present)
            return nullptr;
        return real_pod ? static_cast<void*>(&real_library_marker) : static_cast<void*>(&fake_library_marker);
    };
    // The handle returned by load decides which table answers; pod_missing applies to both.
    source.symbol = [this](void* library, const char* name) -> void* {
        if (pod_missing.count(name))
            return nullptr;
        return library == &real_library_marker ? RealPodEntry(name) : FakePodEntry(name);
    };
    // The handles are addresses of static variables, so there is nothing to release.
    source.free = [](void*) {};
    wq384::SetSymbolSource(source);
    // The source has to be installed by now, because initialisation depends on it to find the
    // host's functions.
    EXPECT_EQ(TargetInit(&host_module_marker, nullptr, nullptr, 7), 1);
}

// Returns the full path, ready to be typed into a dialog or passed to the plug-in.
std::string PluginTest::Write(const std::string& name, const std::string& text)
{
    dir.write(name, text);
    return dir.file(name);
}

std::string PluginTest::Setting(const char* section, const char* key)
{
    return get_profile_string(section, key, "", "KIVDEBUG.INI");
}

// Uses the same file name as Setting, so a test can prepare a value before opening a dialog and
// read back what the plug-in left.
void PluginTest::SetSetting(const char* section, const char* key, const std::string& value)
{
    write_profile_string(section, std::string_view(key), std::string_view(value), "KIVDEBUG.INI");
}

}  // namespace plugin_test

// The plug-ins' entry lists and the WQ384 plug-in's binding of its host and
// of the pod library.
#include <cstring>
#include <string>

#include "plugins/target/host_binding.h"
#include "plugins/target/plugin_state.h"
#include "plugins/target/target_plugin.h"
#include "plugins/target/tests/plugin_fixture.h"

namespace {

using namespace plugin_test;

TEST(EntryLists, HaveTheirCountsOrderAndNoRepeats)
{
    struct Row {
        const char* name;
        size_t index;
    };
    // The auto parameter lets one lambda take lists of different lengths. A repeated name would
    // make the set smaller than the count, and the sample rows catch a shifted order.
    auto check = [](auto& names, size_t count, std::initializer_list<Row> rows) {
        EXPECT_EQ(names.size(), count);
        std::set<std::string> unique(names.begin(), names.end());
        EXPECT_EQ(unique.size(), count);
        for (const Row& row : rows)
            EXPECT_STREQ(names[row.index], row.name) << row.index;
    };
    check(wq384::kHostKernelNames, 115,
          {{"AppendToPath", 0}, {"GetINIFileName", 25}, {"GetKivDir", 44}, {"WriteRegister", 111},
           {"GetRegistersSize", 112}, {"RestoreRegisters", 114}});
    check(wq384::kHostInternalNames, 29,
          {{"AnalyzeString", 0}, {"CursorWait", 14}, {"NotifyBkptChanged", 25}, {"CheckForStop", 28}});
    check(wq384::kHostExtraNames, 2, {{"GetCommSpeed", 0}, {"IsFastCable", 1}});
    check(wq384::kPodNames, 32, {{"version", 0}, {"test_for_freeze", 10}, {"get_dll_version", 31}});
}

TEST(DeviceNames, AreTheWq384List)
{
    const char expected[] = "A256\0DP256\0S12wq384\0";  // and the compiler's zero: the empty name
    // sizeof counts the literal's closing zero too, so the comparison covers the empty name that
    // ends the list.
    EXPECT_EQ(std::memcmp(TargetNames(), expected, sizeof expected), 0);
}

TEST_F(PluginTest, EachMissingGroupIsReportedAndInitAnswersOne)
{
    struct Case {
        std::set<std::string> missing;
        bool library = true;
        std::set<std::string> pod_missing;
        std::vector<std::string> boxes;
    };
    const std::string caption = "WQ384 TARGET DLL|";
    // Each group is reported on its own, in binding order, and a failure does not keep the later
    // ones from being tried. IsFastCable and get_dll_version are the last names of their lists, so
    // even one name missing at the end fails its group.
    const Case cases[] = {
        {{}, true, {}, {}},
        {KivdebugMissing(), true, {}, {caption + "MISSING KERNEL FUNCTIONS", caption + "MISSING QD37 FUNCTIONS"}},
        {{"AnalyzeString"}, true, {}, {caption + "MISSING INTERNAL FUNCTIONS"}},
        {{"IsFastCable"}, true, {}, {caption + "MISSING QD37 FUNCTIONS"}},
        {{}, false, {}, {caption + "MISSING PODLIB DLL"}},
        {{}, true, {"get_dll_version"}, {caption + "MISSING PODLIB DLL"}},
    };
    for (const Case& c : cases) {
        // Releases the pod library first; one already bound would be kept, and the case's missing
        // library or name would go unnoticed.
        TargetClose();
        ui.boxes.clear();
        pod_library_present = c.library;
        pod_missing = c.pod_missing;
        Init(c.missing);
        EXPECT_EQ(ui.boxes, c.boxes);
    }
}

TEST_F(PluginTest, WithTheDebuggersApiTheUsedEntriesAreBoundOrStoodIn)
{
    Init(KivdebugMissing());
    EXPECT_NE(wq384::Host().GetINIFileName, nullptr);
    EXPECT_NE(wq384::Host().GetKivDir, nullptr);
    EXPECT_NE(wq384::Host().CheckForStop, nullptr);
    EXPECT_NE(wq384::Host().NotifyBkptChanged, nullptr);
    EXPECT_EQ(wq384::Host().GetCommSpeed, nullptr);
    EXPECT_EQ(wq384::Host().IsFastCable, nullptr);
    EXPECT_TRUE(wq384::Pod().complete());
    EXPECT_EQ(wq384::State().settings_file, "KIVDEBUG.INI");
    // Nothing calls through the missing ones.
    EXPECT_EQ(wq384::HostCommSpeed(), std::nullopt);
    EXPECT_FALSE(wq384::HostFastCable());

    // A host without even its first kernel name: the debugger's settings
    // file, and the pod library beside the running program.
    TargetClose();
    pod_loads.clear();
    // AppendToPath has index 0, so the kernel binding stops at once, and GetINIFileName at 25 and
    // GetKivDir at 44 stay null.
    Init({"AppendToPath"});
    EXPECT_EQ(wq384::State().settings_file, "KIVDEBUG.INI");
    ASSERT_EQ(pod_loads.size(), 1u);
    // Only the tail is compared, since the front is the running test program's own directory.
    EXPECT_NE(pod_loads[0].find("/QD37DLLS/libbdmpod.so"), std::string::npos);
}

TEST_F(PluginTest, PodLibraryIsLoadedOnceUntilClosed)
{
    // The host's directory may end in a backslash, as here, or without any separator, as further
    // down; both give the same path with one slash.
    Host().kiv_dir = "/opt/kit\\";
    Init();
    Init();
    EXPECT_EQ(pod_loads, std::vector<std::string>{"/opt/kit/QD37DLLS/libbdmpod.so"});
    TargetClose();
    EXPECT_FALSE(wq384::PodLibraryLoaded());
    Host().kiv_dir = "/opt/kit";
    Init();
    EXPECT_EQ(pod_loads.size(), 2u);
    EXPECT_EQ(pod_loads[1], "/opt/kit/QD37DLLS/libbdmpod.so");

    // A library that lacks a name stays loaded but unbound: the next
    // TargetInit tries again.
    TargetClose();
    pod_missing = {"find_speed"};
    Init();
    EXPECT_TRUE(wq384::PodLibraryLoaded());
    EXPECT_FALSE(wq384::PodLibraryBound());
    pod_missing.clear();
    Init();
    // The loads add up to one for the first two Init calls, one after the first close, and two
    // after the second, because the unbound library is not kept.
    EXPECT_EQ(pod_loads.size(), 4u);
    EXPECT_TRUE(wq384::PodLibraryBound());
}

}  // namespace

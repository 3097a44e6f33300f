// The target plug-in bound against this debugger's exports: it finds every
// name it asks for but the one kernel entry and the two pod-speed entries
// that this debugger does not export, and nothing else is missing.
#include <dlfcn.h>

#include <filesystem>
#include <sstream>

#include "debugger/ext/tests/ext_fixture.h"

namespace {

using PluginBinding = ExtTest;

TEST_F(PluginBinding, TheTargetPluginMissesOnlyTheNamesThisDebuggerLacks)
{
    // The pod library where the plug-in looks for it: the debugger's
    // directory (GetKivDir) + "QD37DLLS/".
    std::filesystem::create_directories(program.path() / "QD37DLLS");
    std::filesystem::copy_file(BDMPOD_LIBRARY, program.path() / "QD37DLLS" / "libbdmpod.so");
    void* plugin = ::dlopen(WQ384_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    auto init = reinterpret_cast<intptr_t (*)(void*, void*, void*, intptr_t)>(::dlsym(plugin, "TargetInit"));
    auto close = reinterpret_cast<void (*)()>(::dlsym(plugin, "TargetClose"));
    ASSERT_TRUE(init != nullptr && close != nullptr);

    // Without a Qt application the plug-in's boxes are "[caption] text" lines
    // on the standard error output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(init(::dlopen(nullptr, RTLD_NOW), plugin, nullptr, 0), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    close();
    ::dlclose(plugin);
    std::string boxes;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.front() == '[')
            boxes += line + "\n";
    EXPECT_EQ(boxes, "[WQ384 TARGET DLL] MISSING KERNEL FUNCTIONS\n[WQ384 TARGET DLL] MISSING QD37 FUNCTIONS\n");
}

}  // namespace

// The extension interface over the frame's model and the fake target: a
// recording window layer for the frame and for the extension interface, a
// scratch program directory to place the test extensions in, and their
// call logs.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "debugger/ext/ext_dialogs.h"
#include "debugger/ext/ext_windows.h"
#include "debugger/ext/extension_loader.h"
#include "debugger/ext/kernel_link.h"
#include "debugger/ext/notifiers.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/menu_model.h"
#include "tests/support/scratch_dir.h"

// Helpers that reach the kernel's and the frame's functions whose names the
// API exports too (ext_fixture.cpp, which does not see kivext.h).
void RunLine(const std::string& line);
void ResetFrameOutput();
std::string GeneralCaptureText();
// The frame's memory windows: closed, and described one a line
// ("C 1000 ... code:x;" with the kind, address, unit, format, ASCII, title).
void ResetFrameMemoryWindows();
std::string MemoryWindowsText();

// Searches every extension directory, then the extension path.
inline void SearchAllExtensionDirs()
{
    for (const std::string& dir : ExtensionSearchDirectories())
        SearchExtensionDir(dir);
    SearchExtensionPath();
}

class RecordingFrameUi : public FrameUi {
public:
    std::vector<std::string> boxes;  // "title: text"
    std::vector<bool> registerWindows;
    std::function<void(const std::string&)> loadProgram;
    void ShowMessageBox(BoxIcon, std::string_view title, std::string_view text) override
    {
        boxes.push_back(std::string(title) + ": " + std::string(text));
    }
    void ShowRegisterWindow(bool on) override { registerWindows.push_back(on); }
    void LoadProgramDialog(int, std::string_view file) override
    {
        if (loadProgram)
            loadProgram(std::string(file));
    }
};

class ScriptedWindows : public ExtensionWindows {
public:
    std::vector<std::string> events;  // "button+ 1000", "button- 0", "beep", "box caption: text"
    std::function<void(AvailableExtensionsDialog&)> available;
    std::function<void(LoadedExtensionsDialog&)> loaded;
    std::function<void(ExtensionCallsDialog&)> calls;
    std::function<void(PathEditorDialog&)> pathEditor;
    std::optional<std::string> folder;

    int AddToolBarButton(int id, std::span<const unsigned char>) override
    {
        events.push_back("button+ " + std::to_string(id));
        return 1;
    }
    void RemoveToolBarButton(int index) override { events.push_back("button- " + std::to_string(index)); }
    void Beep() override { events.push_back("beep"); }
    void ShowMessageBox(std::string_view caption, std::string_view text) override
    {
        events.push_back("box " + std::string(caption) + ": " + std::string(text));
    }
    void RunAvailableExtensionsDialog(AvailableExtensionsDialog& d) override { if (available) available(d); }
    void RunLoadedExtensionsDialog(LoadedExtensionsDialog& d) override { if (loaded) loaded(d); }
    void RunExtensionCallsDialog(ExtensionCallsDialog& d) override { if (calls) calls(d); }
    void RunPathEditor(PathEditorDialog& d) override { if (pathEditor) pathEditor(d); }
    std::optional<std::string> BrowseForFolder() override { return folder; }
};

class ExtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KIVDEBUG_HOME", home.path().c_str(), 1);
        SetFrameUi(&ui);
        SetExtensionWindows(&windows);
        set_target_services(&bridge);
        InstallFrameServices(&target, &TheKivExtensions());
        ResetFrameState();
        ResetFrameOutput();
        ResetKernel();
        ResetExtensionInterface();
        ClearNotifiers();
        ResetExtensionApiState();
        RunPostedGuiWork();
        LoadMainMenu();
        LoadPopupMenus();
        SetExtensionProgramDir(program.path().string() + "/");
    }
    void TearDown() override
    {
        ResetExtensionInterface();
        ClearNotifiers();
        ResetKernel();
        RemoveFrameServices();
        set_target_services(nullptr);
        SetExtensionWindows(nullptr);
        SetFrameUi(nullptr);
    }

    // Copies a built variant into a directory of the program directory (or
    // an absolute one); returns its path.
    std::string place(const std::string& variant, const std::string& dir, const std::string& name = "")
    {
        std::filesystem::path to = dir.front() == '/' ? std::filesystem::path(dir) : program.path() / dir;
        std::filesystem::create_directories(to);
        to /= name.empty() ? "testext_" + variant + ".so" : name;
        std::filesystem::copy_file(std::string(TESTEXT_DIR) + "/testext_" + variant + ".so", to,
                                   std::filesystem::copy_options::overwrite_existing);
        return to.string();
    }
    // The call log of a library that is still loaded ("" when it is not).
    static std::string log(const std::string& path)
    {
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (module == nullptr)
            return "";
        auto text = reinterpret_cast<const char* (*)()>(::dlsym(module, "testext_log"));
        std::string result = text != nullptr ? text() : "";
        ::dlclose(module);
        return result;
    }
    static void clear_log(const std::string& path)
    {
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            if (auto clear = reinterpret_cast<void (*)()>(::dlsym(module, "testext_clear_log")))
                clear();
            ::dlclose(module);
        }
    }
    static void run(const std::string& line) { RunLine(line); }

    test_support::ScratchDir home{"vt-ext-home"};
    test_support::ScratchDir program{"vt-ext-prog"};
    RecordingFrameUi ui;
    ScriptedWindows windows;
    FakeTargetLayer target;
    KernelTargetServices bridge;
};

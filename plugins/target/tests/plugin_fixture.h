// The WQ384 plug-in linked into a test: a host whose entry points are
// functions of the test (recording their calls, each name removable), a
// pod library that is either the real one (in process, against a simulated
// pod) or a recording stand-in, and a scripted display that answers the
// dialogs by control number and keeps the boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bdmpod/core/tests/pod_fixture.h"
#include "plugins/target/dialog_model.h"
#include "plugins/target/host_binding.h"

namespace plugin_test {

// The RAM address the flash tests give the programming routines.
constexpr uint32_t kRam = 0x2000;

// The host's side: what its entry points answer and what they were asked.
struct FakeHost {
    std::string ini_name = "KIVDEBUG.INI";
    std::string kiv_dir;
    int32_t stop_flag = 0;
    int32_t comm_speed = 1;
    int32_t fast_cable = 0;
    int cursor_waits = 0, cursor_stds = 0, checks = 0, bkpt_notes = 0;
    // Runs at each CheckForStop (a key pressed, time passing).
    std::function<void()> on_check;
};
FakeHost& Host();

// The names a host lacks (this system's debugger lacks these three).
std::set<std::string> KivdebugMissing();

// The pod stand-in: 64 KB of memory (PPAGE is its byte at 0x30), the CPU's
// PC and A, and every call that changes the target, as text.
struct FakePod {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0xFF);
    int32_t pc = 0;
    uint8_t a = 0;
    int freeze_after = 1;  // polls until the routine stops; -1 never
    int polls = 0;
    std::vector<std::string> log;
    // The log entries that start with `prefix`.
    std::vector<std::string> calls(const std::string& prefix) const;
};
FakePod& Pod();

struct ScriptedUi : wq384::PluginUi {
    std::vector<std::string> boxes;  // "caption|text"
    std::function<void(wq384::DialogModel&)> script;  // answers the next dialog
    std::string chosen_file;
    wq384::FileRequest last_request;
    int refreshes = 0;

    void MessageBox(const std::string& text, const std::string& caption) override
    {
        boxes.push_back(caption + "|" + text);
    }
    int RunDialog(wq384::DialogModel& dialog) override
    {
        if (script)
            script(dialog);
        return dialog.result();
    }
    std::string ChooseFile(const wq384::FileRequest& request) override
    {
        last_request = request;
        return chosen_file;
    }
    void Refresh(wq384::DialogModel&) override { ++refreshes; }
};

class PluginTest : public pod_test::PodTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // TargetInit with a host lacking `missing`; the pod library the real one
    // (in process) or the stand-in.
    void Init(const std::set<std::string>& missing = {}, bool real_pod = false);
    // Files of the scratch directory.
    std::string Write(const std::string& name, const std::string& text);
    // The settings file's value.
    std::string Setting(const char* section, const char* key);
    void SetSetting(const char* section, const char* key, const std::string& value);

    ScriptedUi ui;
    std::vector<std::string> pod_loads;  // paths the plug-in loaded
    bool pod_library_present = true;
    std::set<std::string> pod_missing;   // names the pod library lacks
};

}  // namespace plugin_test

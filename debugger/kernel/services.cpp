// The default neighbours and the current set.
#include "debugger/kernel/services.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "debugger/kernel/run_engine.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/source_lines.h"
#include "platform/file_check.h"

// The default target holds no memory: a read reports a refusal and leaves the buffer untouched,
// while a write reports success, so a caller that checks the result does not take it for a failed
// verification.
bool TargetLayer::ReadTargetMemory(std::span<uint8_t>, uint32_t) { return false; }
bool TargetLayer::WriteTargetMemory(std::span<const uint8_t>, uint32_t) { return true; }
bool TargetLayer::ReadCpuRegisters(CpuRegisterSet&) { return false; }
bool TargetLayer::WriteRegistersToTarget(const CpuRegisterSet&) { return true; }
bool TargetLayer::SetProgramCounter(uint32_t) { return true; }

uint32_t TargetLayer::SelectExecMode(int)
{
    // A target that cannot run ends every run request where it stands.
    CancelExecution();
    // The register read is virtual: a derived target that overrides it gets its own PC back here,
    // while the default read leaves r at its zero initialisers and the result is 0.
    CpuRegisterSet r;
    ReadCpuRegisters(r);
    return r.pc;
}

// Goes through the virtual SelectExecMode, so by default a step cancels execution too, and a
// target that overrides only SelectExecMode steps with its own code.
uint32_t TargetLayer::StepOneInstruction() { return SelectExecMode(0); }

void FrameServices::WriteCommandOutput(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
void FrameServices::ShowErrorBox(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }
void FrameServices::ShowWarning(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }
void FrameServices::ExitDebugger(int code) { std::exit(code); }
void FrameServices::RunShellCommand(std::string_view) {}
void FrameServices::ShowInformation(std::string_view, std::string_view) {}
void FrameServices::ShowMessageLines(std::string_view, std::string_view text) { ShowErrorBox(text); }
void FrameServices::WriteTraceLog(std::string_view, bool) {}
std::FILE* FrameServices::OpenFile(const std::string& path, const char* mode, std::string* refused)
{
    // Any mode that can write, "r+" included, goes straight to fopen and leaves `refused`
    // untouched; only plain reading gets the regular-file check below.
    if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr)
        return std::fopen(path.c_str(), mode);
    std::string kind;
    std::FILE* f = open_input_file(path, kind);
    if (refused != nullptr)
        *refused = kind;
    return f;
}
bool FrameServices::MayWriteFile(const std::string&) { return true; }
// unlink, not remove: a directory that takes the name's place is never taken away.
bool FrameServices::RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// With "a|b" set, "|b|c" gives "a|b|c", "c|" gives "c|a|b", and "d" gives "d". A text with a bar
// at both ends appends, since the front is tested first; a lone "|" changes nothing.
void FrameServices::SetSourcePath(std::optional<std::string_view> text)
{
    if (!text) {
        WriteCommandOutput("\"" + settings.searchPath.value_or("") + "\"\n");
        return;
    }
    std::string add(*text);
    std::string old = settings.searchPath.value_or("");
    // Compares whole entries, so "src" does not match "src2". Since start never passes old.size()
    // inside the loop, compare stays in range.
    auto contains = [&](const std::string& entry) {
        size_t start = 0;
        while (start <= old.size()) {
            size_t bar = old.find('|', start);
            if (bar == std::string::npos)
                bar = old.size();
            if (old.compare(start, bar - start, entry) == 0)
                return true;
            start = bar + 1;
        }
        return false;
    };
    // Drops empty entries, such as the one before a leading bar, and those already on the old
    // path, which keep their place there.
    auto entries_of = [&](std::string_view list) {
        std::string kept;
        size_t start = 0;
        while (start < list.size()) {
            size_t bar = list.find('|', start);
            if (bar == std::string_view::npos)
                bar = list.size();
            std::string entry(list.substr(start, bar - start));
            if (!entry.empty() && !contains(entry))
                kept += (kept.empty() ? "" : "|") + entry;
            start = bar + 1;
        }
        return kept;
    };
    if (!add.empty() && add.front() == '|') {
        std::string kept = entries_of(add);
        settings.searchPath = old.empty() ? kept : kept.empty() ? old : old + "|" + kept;
    } else if (!add.empty() && add.back() == '|') {
        std::string kept = entries_of(add);
        settings.searchPath = old.empty() ? kept : kept.empty() ? old : kept + "|" + old;
    } else {
        settings.searchPath = add;
    }
    // Must follow the assignment, because SourcePathSet reads the new path back to see which
    // program directories are still on it. An empty text counts as a replacement.
    SourcePathSet(add.empty() || (add.front() != '|' && add.back() != '|'));
    UpdateSourceViews();
}

void FrameServices::UpdateRunState(bool running)
{
    // Told before the flag changes, so a status function that looks at windows.running still sees
    // the previous state.
    Ext().NotifyStatusFunctions(running ? 1 : 0);
    windows.running = running;
}

void FrameServices::Pause(std::optional<long> milliseconds)
{
    if (milliseconds && *milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(*milliseconds));
}

void Extensions::StopExecution()
{
    // Raising the flag stops nothing by itself; the short sleep gives a run on another thread time
    // to reach its next test of it.
    RequestStop();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

namespace {
TargetLayer default_target;
FrameServices default_frame;
DataViews default_views;
Extensions default_extensions;
KernelServices current{&default_target, &default_frame, &default_views, &default_extensions};
}  // namespace

// Only the pointers are kept, so the caller must keep its objects alive while they are current. A
// null member brings back the default, not the previous neighbour: to change one, pass the others
// again.
void SetKernelServices(const KernelServices& services)
{
    current.target = services.target != nullptr ? services.target : &default_target;
    current.frame = services.frame != nullptr ? services.frame : &default_frame;
    current.views = services.views != nullptr ? services.views : &default_views;
    current.extensions = services.extensions != nullptr ? services.extensions : &default_extensions;
}

TargetLayer& Target() { return *current.target; }
FrameServices& Frame() { return *current.frame; }
DataViews& Views() { return *current.views; }
Extensions& Ext() { return *current.extensions; }

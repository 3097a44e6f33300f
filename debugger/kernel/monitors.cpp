/*
 * Keeps the list of monitors, evaluates them to text and refreshes the views that depend on target
 * data. An expression monitor goes through xexpr and ValueText; a memory monitor, marked by a
 * non-zero rawKind, is read straight from its address. Changes to the list are passed to the
 * window through Views(), while UpdateDataViews and UpdateValueViews spread a data change to
 * windows and extensions. For a reload the list is first saved as text and later rebuilt by
 * evaluating each text again.
 */
#include "debugger/kernel/monitors.h"

#include <cctype>
#include <vector>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/value_block.h"
#include "debugger/kernel/value_display.h"

namespace {

std::list<MonitorEntry> monitors;

// The lowest free number, and the place that keeps the list in order.
std::list<MonitorEntry>::iterator insert_new()
{
    int32_t number = 1;
    auto at = monitors.begin();
    // Walks while the numbers run 1, 2, 3 without a gap. With 1, 2 and 4 in the list it stops at 4
    // holding number 3, and the new entry goes in before it; an empty list gives 1.
    while (at != monitors.end() && at->number == number) {
        ++at;
        ++number;
    }
    auto it = monitors.emplace(at);
    it->number = number;
    return it;
}

}  // namespace

const std::list<MonitorEntry>& Monitors() { return monitors; }
size_t MonitorCount() { return monitors.size(); }

void AddMonitor(const ValueBlock& value, char letter)
{
    if (letter == 's')
        letter = 'S';
    else if (letter == 'c')
        letter = 'C';
    // The text identifies a monitor here: a repeated one keeps its number and place, and the
    // letter is the only field that changes.
    for (MonitorEntry& m : monitors)
        if (m.text == value.text) {
            m.format = letter;
            if (!Views().MonitorWindowOpen())
                Views().ShowMonitorWindow(1);
            return;
        }
    auto it = insert_new();
    it->format = letter;
    it->changed = 1;
    it->text = value.text;
    if (Views().MonitorWindowOpen())
        Views().InsertMonitorItems(*it);
    else
        Views().ShowMonitorWindow(1);
}

void AddMemoryMonitor(const std::string& addressText, uint32_t address, int menuCommand)
{
    auto it = insert_new();
    // Command 928 with the text 1000 gives [1000].w. The non-zero rawKind makes EvaluateMonitor
    // read the address and not parse this text.
    const char kind = menuCommand == 927 ? 'b' : menuCommand == 928 ? 'w' : 'l';
    it->text = "[" + addressText + "]." + std::string(1, kind);
    it->format = 'x';
    it->rawKind = kind;
    it->rawAddress = address;
    UpdateDataViews();
}

void RemoveMonitor(int number)
{
    if (number == -1) {
        for (MonitorEntry& m : monitors)
            Views().DeleteMonitorItem(m);
        monitors.clear();
        return;
    }
    for (auto it = monitors.begin(); it != monitors.end(); ++it)
        if (it->number == number) {
            // The window's item is deleted first, because the call is given the entry itself,
            // which must still exist.
            Views().DeleteMonitorItem(*it);
            monitors.erase(it);
            return;
        }
    PrintError({GetMessageText(66), "\n"});
}

int RemoveMonitorByText(const std::string& text)
{
    for (auto it = monitors.begin(); it != monitors.end(); ++it)
        if (it->text == text) {
            Views().DeleteMonitorItem(*it);
            monitors.erase(it);
            return 1;
        }
    return 0;
}

void WriteMonitorsAsCommands(std::FILE* file)
{
    if (file == nullptr)
        return;
    for (const MonitorEntry& m : monitors) {
        // An entry without a letter gets no slash option. A stored S is written as s, which
        // AddMonitor would store as S again.
        if (m.format == ' ' || m.format == 0)
            std::fprintf(file, "monit %s\n", m.text.c_str());
        else
            std::fprintf(file, "monit /%c %s\n", std::tolower(static_cast<unsigned char>(m.format)), m.text.c_str());
    }
}

void EvaluateMonitor(MonitorEntry& monitor)
{
    std::string text;
    if (monitor.rawKind != 0) {
        bool ok = true;
        switch (monitor.rawKind) {
        case 'b': text = FormatToString("0x%+02hl", {ReadTargetByte(monitor.rawAddress, &ok)}); break;
        case 'w': text = FormatToString("0x%+04hl", {ReadTargetWord(monitor.rawAddress, &ok)}); break;
        default: text = FormatToString("0x%+08hl", {ReadTargetLong(monitor.rawAddress, &ok)}); break;
        }
    } else {
        const char* at = monitor.text.c_str();
        int error = 0;
        ValueBlock* v = xexpr(&at, &error, 1);
        monitor.lastClass = v->storageClass;
        // Error 53 is let through for a value held in a register: it has no address but still has
        // a value to show. Any other error puts its message in place of the value.
        if (error != 0 && !(error == 53 && IsRegisterHeldClass(v->storageClass)))
            text = GetMessageText(error);
        else
            text = ValueText(*v, monitor.format);
        xfree(v);
    }
    // The comparison has to come before the old text is replaced on the next line.
    monitor.changed = text != monitor.valueText ? 1 : 0;
    monitor.valueText = std::move(text);
}

namespace {
// The monitors kept across a reload: the format letter and the expression.
struct KeptMonitor {
    char format = ' ';
    std::string text;
};
std::vector<KeptMonitor> kept_monitors;
}  // namespace

void SaveMonitorsAsText()
{
    kept_monitors.clear();
    for (const MonitorEntry& m : monitors)
        kept_monitors.push_back(KeptMonitor{m.format, m.text});
}

void RestoreMonitorsFromText()
{
    for (const KeptMonitor& k : kept_monitors) {
        const char* at = k.text.c_str();
        while (*at == ' ' || *at == '\t')
            ++at;
        int error = 0;
        ValueBlock* v = xexpr(&at, &error, 1);
        // An expression that now gives an error is not added, for example when its symbol is gone
        // after the reload. The block is freed in either case.
        if (v != nullptr && error == 0)
            AddMonitor(*v, k.format);
        xfree(v);
    }
    UpdateDataViews();
}

void UpdateDataViews()
{
    Views().KivDataMemUpdate(0);
    UpdateValueViews();
}

void UpdateValueViews()
{
    Views().RefreshVariableViews();
    if (!monitors.empty() || Views().MonitorWindowOpen())
        Views().RefreshMonitors();
    if (Frame().windows.registerWindowShown)
        RefreshRegisterWindow();
    Ext().NotifyUpdateFunctions(4);
}

void RunAfterStopChecks()
{
    FrameWindows& w = Frame().windows;
    // The flag is put back at the end to what it was, whether or not the target was marked as
    // running.
    const bool running = w.running;
    w.running = false;
    Views().FreezeOrCloseAggregateWindows();
    if (Views().HasRealTimeMonitors())
        Views().RefreshRtMonitors();
    if (Views().HasRealTimeMemoryWindow())
        Views().RefreshRealTimeMemoryWindow(0);
    w.running = running;
}

void RefreshAfterRegisterWrite(int pcChanged)
{
    if (Frame().windows.registerWindowShown)
        RefreshRegisterWindow();
    if (pcChanged != 0) {
        uint32_t pc = ReadPagedPC();
        // Flag and position are set before the source views are updated. When no node is found at
        // the PC, this function leaves the position as it was.
        RunFlags().sourcePositionMissing = IsSourceBoundary(pc) ? 0 : 1;
        if (DebugNode* n = FindNodeAtAddress(pc))
            UpdatePositionAtNode(n);
        Frame().UpdateSourceViews();
    }
    Ext().NotifyUpdateFunctions(1);
}

void UpdateAllMemoryWindows(int)
{
    Ext().NotifyUpdateFunctions(2);
    Views().KivCodeMemUpdate(0);
    Views().KivDataMemUpdate(0);
}

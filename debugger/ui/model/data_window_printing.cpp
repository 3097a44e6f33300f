/*
 * Turns the register, stack and memory windows into line sources that KivPrintFile reads one line
 * at a time. Each source collects its lines when it is called with `first` set, not when it is
 * created, and returns null after the last one.
 */
#include "debugger/ui/model/data_window_printing.h"

#include <memory>
#include <string>
#include <vector>

#include "debugger/kernel/services.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/stack_window.h"

namespace {

// A line source over lines made at its first call.
PrintLineSource lines_from(std::function<std::vector<std::string>()> make)
{
    // Lines and position are shared by the copies of the returned function. A returned pointer
    // stays valid until a call with `first` replaces the lines.
    auto lines = std::make_shared<std::vector<std::string>>();
    auto next = std::make_shared<size_t>(0);
    return [=](bool first) -> const char* {
        if (first) {
            *lines = make();
            *next = 0;
        }
        if (*next >= lines->size())
            return nullptr;
        return (*lines)[(*next)++].c_str();
    };
}

}  // namespace

PrintLineSource RegisterPrintLines()
{
    return lines_from([] {
        std::vector<std::string> out;
        const std::string text = FormatRegisterLine();
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            // "a\nb" gives "a\n" and "b\n"; a line feed at the end adds no empty line.
            out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n");
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return out;
    });
}

PrintLineSource StackPrintLines()
{
    return lines_from([] {
        std::vector<std::string> out;
        // Frames whose text begins with '.' are left out, while those without text print as blank
        // lines.
        for (const CallFrame& f : CallFrames(0))
            if (f.text.empty() || f.text[0] != '.')
                out.push_back(f.text + "\n");
        return out;
    });
}

int PrintRegisterWindow() { return KivPrintFile("Registers", RegisterPrintLines()); }
int PrintStackWindow() { return KivPrintFile("STACK LAYOUT", StackPrintLines()); }

PrintLineSource MemoryWindowPrintLines(MemoryWindowState& w)
{
    // Only the address is captured, so the window state must outlive the line source.
    MemoryWindowState* window = &w;
    return lines_from([window] {
        // A window never painted yet is read now; while the target runs
        // only what was read before can be printed.
        if (window->savedLines.empty() && !Frame().windows.running)
            BuildMemoryLines(*window);
        std::vector<std::string> out;
        for (const std::string& line : window->savedLines)
            out.push_back(PlainMemoryLine(line) + "\n");
        return out;
    });
}

int PrintMemoryWindow(MemoryWindowState& w)
{
    return KivPrintFile(w.title.empty() ? std::string("Memory") : w.title, MemoryWindowPrintLines(w));
}

// The exported entry points that are the kernel's and the frame's own
// (docmd, the evaluator, the status bar, the captures ...), with C linkage,
// and the forwarders through which the other API modules reach the
// functions of the same names.
//
// This file does not see kivext.h: the exported names are declared here in
// their own namespace, which C linkage makes the global names.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/ext/kernel_calls.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/kernel/value_display.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/list_windows.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/status_bar.h"

#define KIV_EXPORT __attribute__((visibility("default")))

const char* RunDebuggerCommand(const char* text, int userFlag) { return ::docmd(text, userFlag); }
int LastEventNumber() { return ::GetLastBkptNum() & 0xFFFF; }
int EvaluateExpression(int reading, const char* text, int* isFloat, int* integer, double* real)
{
    return ::Expression(reading, text, isFloat, integer, real);
}
const char* StartGeneralCapture() { return ::WinitFakeIo(); }
void StopGeneralCapture() { ::WinStopFakeIo(); }
int ShowLeftStatus(const std::string& text) { return ::LeftStatus(std::string_view(text)); }
void ShowBusyCursor() { ::CursorWait(); }
void ShowStandardCursor() { ::CursorStd(); }

namespace kivapi {
extern "C" {

KIV_EXPORT const char* docmd(const char* text, int32_t userFlag)
{
    return text == nullptr ? "" : ::docmd(text, userFlag);
}

KIV_EXPORT ValueBlock* xexpr(const char** cursor, int32_t* error, int32_t reading)
{
    if (cursor == nullptr || *cursor == nullptr)
        return nullptr;
    int code = 0;
    ValueBlock* value = ::xexpr(cursor, &code, reading);
    if (error != nullptr)
        *error = code;
    return value;
}

KIV_EXPORT int32_t xfree(ValueBlock* value) { return ::xfree(value); }

KIV_EXPORT void putresult(ValueBlock* value, int32_t letter)
{
    if (value != nullptr)
        ::putresult(*value, letter);
}

KIV_EXPORT int32_t rmevent(int32_t number, int32_t complain) { return ::rmevent(number, complain); }

KIV_EXPORT const DebuggerSymbol* rensym(const char* name) { return name == nullptr ? nullptr : ::rensym(name); }

KIV_EXPORT int32_t getsymbolvalue(const char* name, uint32_t* value)
{
    if (name == nullptr || value == nullptr)
        return 0;
    return ::getsymbolvalue(name, value);
}

KIV_EXPORT int32_t Expression(int32_t reading, const char* text, int32_t* isFloat, int32_t* integer, double* real)
{
    if (text == nullptr)
        return 58;
    int f = 0, i = 0;
    double d = 0;
    int error = ::Expression(reading, text, &f, &i, &d);
    if (isFloat != nullptr)
        *isFloat = f;
    if (integer != nullptr)
        *integer = i;
    if (real != nullptr)
        *real = d;
    return error;
}

KIV_EXPORT int32_t GetLastBkptNum(void) { return ::GetLastBkptNum(); }

KIV_EXPORT const DebugNode* GetLineMatch(const SourceFileRecord* file, uint32_t line)
{
    return ::GetLineMatch(file, line);
}

KIV_EXPORT int32_t BrowserListFiles(void* dialog, int32_t id, int32_t all)
{
    std::string current = all != 0 ? std::string() : CurrentFileName();
    return Ui().FillDialogCombo(dialog, id, ::BrowserListFiles(all != 0), current);
}

KIV_EXPORT int32_t BrowserListFuncs(void* dialog, int32_t id, const char* fileName)
{
    return Ui().FillDialogCombo(dialog, id, ::BrowserListFuncs(fileName == nullptr ? "" : fileName), "");
}

KIV_EXPORT int32_t BrowserListVars(void* dialog, int32_t id, const char* fileName)
{
    return Ui().FillDialogCombo(dialog, id, ::BrowserListVars(fileName == nullptr ? "" : fileName), "");
}

KIV_EXPORT void CursorStd(void) { ::CursorStd(); }
KIV_EXPORT void CursorWait(void) { ::CursorWait(); }
KIV_EXPORT int32_t FunctionKey(int32_t code) { return ::FunctionKey(code); }

KIV_EXPORT const char* GetExecName(void)
{
    const std::string& name = ProgramFileName();
    return name.empty() ? nullptr : name.c_str();
}

KIV_EXPORT int32_t GetSrcLine(const char* fileName, int32_t line, char* buffer, int32_t size)
{
    if (fileName == nullptr || buffer == nullptr || size <= 0 || line <= 0)
        return 0;
    const std::string name(fileName);
    std::optional<std::string> text = ReadSourceLine(&name, static_cast<uint32_t>(line));
    if (!text) {
        buffer[0] = '\0';
        return 0;
    }
    size_t n = std::min(text->size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return 1;
}

KIV_EXPORT int32_t LastStatus(const char* text) { return ::LastStatus(text == nullptr ? "" : text); }
KIV_EXPORT int32_t LeftStatus(const char* text) { return ::LeftStatus(text == nullptr ? "" : text); }
KIV_EXPORT int32_t MiddleStatus(const char* text) { return ::MiddleStatus(text == nullptr ? "" : text); }
KIV_EXPORT int32_t RightStatus(const char* text) { return ::RightStatus(text == nullptr ? "" : text); }

// The interrupt vector names as a list whose last entry has no
// description; it lives until the next load.
struct KivInterrupt {
    const KivInterrupt* next;
    const char* description;
    int32_t vector;
};

KIV_EXPORT const KivInterrupt* LoadInterrupts(const char* path)
{
    static std::vector<KivInterrupt> list;
    if (path == nullptr || ::LoadInterrupts(path) == nullptr)
        return nullptr;
    const std::vector<InterruptName>& names = InterruptNames();
    list.assign(names.size() + 1, KivInterrupt{nullptr, nullptr, 0});
    for (size_t i = 0; i < names.size(); ++i)
        list[i] = {&list[i + 1], names[i].description.c_str(), static_cast<int32_t>(names[i].vector)};
    return list.data();
}

KIV_EXPORT int32_t ShowInterrupts(void) { return ::ShowInterrupts(); }

KIV_EXPORT int32_t MDIUpdate(void) { return ::MDIUpdate(); }

KIV_EXPORT int32_t MyMultMessShow(void* owner, int32_t option1, int32_t option2, const char* title, ...)
{
    (void)owner, (void)option1, (void)option2;
    std::string text;
    va_list texts;
    va_start(texts, title);
    for (const char* t = va_arg(texts, const char*); t != nullptr; t = va_arg(texts, const char*))
        text += t;
    va_end(texts);
    return Ui().ShowMessageDialog(title == nullptr ? "" : title, text);
}

KIV_EXPORT const char* WinitFakeIo(void) { return ::WinitFakeIo(); }
KIV_EXPORT void WinSetFakeIo(void) { ::WinSetFakeIo(); }
KIV_EXPORT void WinStopFakeIo(void) { ::WinStopFakeIo(); }
KIV_EXPORT int32_t WinStatGauge(int32_t on, uint32_t total) { return ::WinStatGauge(on, total); }
KIV_EXPORT void WinStatGaugeAdd(uint32_t amount) { ::WinStatGaugeAdd(amount); }

KIV_EXPORT int32_t KivPrintFile(const char* title, const char* (*lines)(int32_t), int32_t, int32_t)
{
    if (lines == nullptr)
        return 0;
    return ::KivPrintFile(title == nullptr ? "" : title, [lines](bool first) { return lines(first ? 1 : 0); });
}

KIV_EXPORT void KivCodeMemUpdate(int32_t markChanges) { Views().KivCodeMemUpdate(markChanges); }
KIV_EXPORT void KivDataMemUpdate(int32_t markChanges) { Views().KivDataMemUpdate(markChanges); }

// The hook of the memory windows' save dialog: the dialog is the window
// layer's own here, so the hook handles no message.
KIV_EXPORT intptr_t MemHookProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

}  // extern "C"
}  // namespace kivapi

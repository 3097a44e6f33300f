/*
 * Turns the kernel's requests to its window, views and extensions into entries in public lists and
 * strings, and plays scripted user actions back to it. Pump results come from a queue, while stop
 * requests and the load cancel are raised when a counter reaches the number a test chose. File
 * calls pass a name check first and then go on to the base class.
 */
#include "debugger/kernel/testing/headless_services.h"

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/value_display.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/run_state.h"

void HeadlessFrame::WriteCommandOutput(std::string_view text)
{
    // The first capture that holds a value takes the whole text, even if it is still empty; the
    // window, the echo and the redirection file then get nothing.
    for (std::optional<std::string>* capture : {&monitorCapture, &stackCapture, &generalCapture})
        if (capture->has_value()) {
            (*capture)->append(text);
            return;
        }
    if (!commandWindowOpen && !autocmd)
        return;
    // Output let through by autocmd opens the window, so later text is shown even after autocmd is
    // off again.
    commandWindowOpen = true;
    output.append(text);
    if (echo != nullptr) {
        std::fwrite(text.data(), 1, text.size(), echo);
        std::fflush(echo);
    }
    WriteRedirectedOutput(text);
}

void HeadlessFrame::ShowErrorBox(std::string_view text)
{
    errorBoxes.emplace_back(text);
    // Inline error text goes straight to the output: it skips the captures, the closed-window test
    // and the redirection file.
    if (boxesInline) {
        std::string line = "[Error] " + std::string(text);
        output.append(line);
        if (echo != nullptr)
            std::fwrite(line.data(), 1, line.size(), echo);
    }
}

void HeadlessFrame::ShowWarning(std::string_view text) { warnings.emplace_back(text); }

std::FILE* HeadlessFrame::OpenFile(const std::string& path, const char* mode, std::string* refused)
{
    // The name check comes before the callback, so beforeOpen is not told of a path refused here.
    if (plainNamesOnly && (path.empty() || path.find('/') != std::string::npos || path == "." || path == ".."))
        return nullptr;
    if (beforeOpen)
        beforeOpen(path);
    return FrameServices::OpenFile(path, mode, refused);
}

bool HeadlessFrame::MayWriteFile(const std::string& path)
{
    return !(plainNamesOnly && (path.empty() || path.find('/') != std::string::npos || path == "." || path == ".."));
}

bool HeadlessFrame::RemoveFile(const std::string& path)
{
    if (plainNamesOnly && (path.empty() || path.find('/') != std::string::npos || path == "." || path == ".."))
        return false;
    return FrameServices::RemoveFile(path);
}

PumpResult HeadlessFrame::PumpCommandFileMessages()
{
    if (pumpResults.empty())
        return PumpResult::None;
    PumpResult r = pumpResults.front();
    pumpResults.pop_front();
    return r;
}

void HeadlessViews::PollStopRequest()
{
    ++polls;
    // Polls count from 1, so stopEveryPolls = 3 raises the flag at polls 3, 6 and 9. The tests
    // against 0 come first because they also keep the modulo from dividing by zero.
    if ((stopAtPoll != 0 && polls == stopAtPoll) || (stopEveryPolls != 0 && polls % stopEveryPolls == 0))
        RequestStop();
    if (onPoll)
        onPoll(polls);
}

bool HeadlessExtensions::RunExtensionCommand(std::string_view text)
{
    // Matches by prefix, so the name "foo" also takes the text "foobar", and the first match in
    // list order wins. An empty name is skipped because it would match every text.
    for (const std::string& name : commandNames)
        if (!name.empty() && text.substr(0, name.size()) == name) {
            commandsRun.emplace_back(text);
            return true;
        }
    return false;
}

bool HeadlessExtensions::CaptureErrorText(std::string_view text)
{
    if (!capturing)
        return false;
    capturedError = text;
    return true;
}

void HeadlessExtensions::StopExecution() { RequestStop(); }

void HeadlessFrame::AdvanceLoadProgress(uint32_t)
{
    if (++progressAdvances == cancelAtAdvance)
        SetLoadAbortFlag();
}

void HeadlessFrame::ShowInformation(std::string_view caption, std::string_view text)
{
    informationBoxes.push_back(std::string(caption) + ": " + std::string(text));
}

void HeadlessFrame::WriteTraceLog(std::string_view text, bool newline)
{
    traceLog.push_back(std::string(text) + (newline ? "\n" : ""));
}

void HeadlessFrame::OpenVariablesBrowser(int kind, FunctionFrame* frame, std::string_view options)
{
    // The blank belongs to the compared prefix: without it, kind 1 would be taken as open when
    // only kind 12 is.
    const std::string prefix = std::to_string(kind) + " ";
    for (const std::string& b : variableBrowsers)
        if (b.compare(0, prefix.size(), prefix) == 0)
            return;
    std::string function = frame != nullptr && frame->function != nullptr ? frame->function->name : "-";
    variableBrowsers.push_back(prefix + std::string(options) + " " + function);
}

bool HeadlessFrame::WriteSessionFile(const std::string& path, int session)
{
    sessionFiles.push_back("w " + path + " " + std::to_string(session));
    return true;
}

void HeadlessFrame::ReadSessionFile(const std::string& path, int session)
{
    sessionFiles.push_back("r " + path + " " + std::to_string(session));
}

void HeadlessViews::PrintCallStack()
{
    ++callStackPrints;
    PrintCallStackText();
}

/*
 * Feeds the print loop with the lines of the file list and the function list. A line source is
 * called with `first` set to start from the top, then without it until it returns null. The file
 * list is read from memory, while the function list is written to a file first and read back.
 */
#include "debugger/ui/model/list_printing.h"

#include <array>
#include <cstdio>
#include <memory>

#include "debugger/kernel/command_files.h"
#include "debugger/ui/model/list_browsers.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

PrintLineSource FileListLines()
{
    // Shared pointers keep the state alive as long as the returned function, and copies of it
    // continue from one common position.
    auto text = std::make_shared<std::string>();
    auto at = std::make_shared<size_t>(0);
    auto line = std::make_shared<std::string>();
    return [text, at, line](bool first) -> const char* {
        if (first) {
            *text = FileListText();
            *at = 0;
        }
        if (*at >= text->size())
            return nullptr;
        size_t end = text->find('\n', *at);
        // The newline stays with its line, so the heading comes out as "\n", "\t\tFiles List\n"
        // and "\n". A last line without one runs to the end of the text.
        end = end == std::string::npos ? text->size() : end + 1;
        *line = text->substr(*at, end - *at);
        *at = end;
        // The pointer is good until the next call, which overwrites `line`.
        return line->c_str();
    };
}

PrintLineSource TextFileLines(const std::string& path)
{
    auto file = std::make_shared<std::unique_ptr<std::FILE, FileCloser>>();
    auto buffer = std::make_shared<std::array<char, 512>>();
    return [path, file, buffer](bool first) -> const char* {
        if (first)
            file->reset(OpenUserInput(path, false));
        // Covers a file that could not be opened as well as calls after the end.
        if (*file == nullptr)
            return nullptr;
        if (std::fgets(buffer->data(), static_cast<int>(buffer->size()), file->get()) == nullptr) {
            file->reset();
            return nullptr;
        }
        return buffer->data();
    };
}

int PrintFileList() { return KivPrintFile("Files List", FileListLines()); }

int PrintFunctionList()
{
    // The file must be complete before the line source opens it; if it can't be written, nothing
    // is printed and the result is 0.
    if (!WriteFunctionPrintFile(FUNCTION_PRINT_FILE))
        return 0;
    return KivPrintFile("Functions List", TextFileLines(FUNCTION_PRINT_FILE));
}

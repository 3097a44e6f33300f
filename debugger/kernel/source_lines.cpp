#include "debugger/kernel/source_lines.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/services.h"

namespace {

// The source reader: one file at a time, read in blocks of 128 bytes.
struct SourceReader {
    std::optional<std::string> name;
    std::FILE* file = nullptr;
    uint32_t counter = 0;  // the number of the next line
    unsigned char buffer[128] = {};
    size_t fill = 0, position = 0;
    bool error = false;

    void close()
    {
        if (file != nullptr)
            std::fclose(file);
        file = nullptr;
        fill = position = 0;
    }
    // The next byte, or EOF.
    int next()
    {
        if (position == fill) {
            if (file == nullptr || error)
                return EOF;
            fill = std::fread(buffer, 1, sizeof buffer, file);
            position = 0;
            if (fill == 0) {
                if (std::ferror(file) != 0) {
                    error = true;
                    PrintError({GetMessageText(8), "\n"});
                }
                return EOF;
            }
        }
        return buffer[position++];
    }
} reader;

}  // namespace

std::optional<std::string> ReadSourceLine(const std::string* fileName, uint32_t line)
{
    if (fileName == nullptr) {
        reader.close();
        reader.name.reset();
        return std::nullopt;
    }
    if (!reader.name || *reader.name != *fileName || (line != 0 && line < reader.counter)) {
        reader.close();
        reader.name = *fileName;
        reader.error = false;
        reader.file = OpenOnSearchPath(*fileName, false);
        if (const std::string beside = PathBesideProgram(*fileName); reader.file == nullptr && !beside.empty())
            if (!RefuseSpecialFile(beside))
                reader.file = Frame().OpenFile(beside, "r");
        if (reader.file == nullptr)
            return std::string(GetMessageText(75)) + ": " + *fileName;
        reader.counter = 1;
    }
    if (reader.file == nullptr)
        return std::nullopt;
    if (line != 0) {
        while (reader.counter < line) {
            int c;
            while ((c = reader.next()) != EOF && c != '\n') {
            }
            if (c == EOF)
                break;
            ++reader.counter;
        }
    }
    std::string text;
    bool any = false;
    int c;
    while ((c = reader.next()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (text.size() >= SOURCE_LINE_LENGTH)
            continue;
        if (c == '\t')
            text.append(4 - text.size() % 4, ' ');
        else
            text += static_cast<char>(c);
    }
    if (text.size() > SOURCE_LINE_LENGTH)
        text.resize(SOURCE_LINE_LENGTH);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (!any) {
        reader.close();
        reader.name.reset();
        return std::nullopt;
    }
    ++reader.counter;
    return text;
}

void ListSourceFiles()
{
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        if ((f->flags & FILE_DUPLICATE) == 0)
            PrintText({"          ", f->name, "\n"});
}

void ListFunctions(const std::string* fileName, bool prototypes)
{
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        if (fileName != nullptr ? !SourceFileNameMatches(file->name, *fileName) : (file->flags & FILE_DUPLICATE) != 0)
            continue;
        PrintText({GetMessageText(78), ": ", file->name, "\n"});
        for (FunctionRecord* f = file->functions; f != nullptr && f->next != nullptr; f = f->next) {
            if (!f->name.empty() && f->name[0] == '.')
                continue;
            if (!f->name.empty() && f->entryNode == nullptr)
                continue;
            const char* mark = f->active == 2 ? " (act)  " : f->active != 0 ? " (on)   " : " (off)  ";
            std::string head = prototypes ? (f->returnText != nullptr ? *f->returnText : std::string()) + f->name + "(" +
                                                (f->argumentText != nullptr ? *f->argumentText : std::string()) + ")"
                                          : f->name + "()";
            uint32_t address = f->entryNode != nullptr ? f->entryNode->address : 0;
            PrintText({mark, head, " at ", FormatHexAlt(address), "\n"});
        }
        PrintText({"\n"});
        if (fileName != nullptr)
            return;
    }
}

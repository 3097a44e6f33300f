/*
 * Prints the source text of statements and turns a source position into a code address, both from
 * the debug tables. Printing keeps one file open with its read position in a shared record, so
 * stepping forward through a program reads on instead of starting again. Going back, changing file
 * or reaching the end of the file closes it, and the next print reopens it from the top.
 */
#include "debugger/target/source_lines.h"

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/messages.h"
#include "debugger/target/target_host.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"

namespace {

struct KeptFile {
    std::FILE* file = nullptr;
    std::string name;
    // Lines consumed so far, so the next read yields line linesRead + 1.
    uint32_t linesRead = 0;
    uint32_t lastPrinted = 0;
    std::string lastLine;  // the line last read, with its newline
};
KeptFile kept;

void print_line(uint32_t number, const std::string& text)
{
    PrintFormatted("%p:%i | %b", {kept.name.c_str(), static_cast<int>(number),
                                  reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())});
}

void note(size_t blanks, const std::string& name, uint32_t number)
{
    PrintFormatted("%p%p %p%i\n", {std::string(blanks, ' ').c_str(), name.c_str(), GetMessageText(39),
                                   static_cast<int>(number)});
}

}  // namespace

DebugNode* FindExactLineNode(uint32_t address)
{
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (n->address > address)
            break;
        // The flag test alone is not enough: a kind value of DK_FILE or above is passed over even
        // with one of these bits set.
        if (n->address == address && (n->kind & (DK_LINE | DK_START)) != 0 && n->kind < DK_FILE)
            return n;
    }
    return nullptr;
}

long ReadSourceLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // Characters beyond 510 are read but dropped, so the next call still starts on the next
        // line. A 600-character line comes back as 510 characters and its newline, 511 in all.
        if (line.size() < SOURCE_LINE_CAPACITY - 2)
            line.push_back(static_cast<char>(c));
    }
    // An empty line still returns 1 for its newline, so only the true end of the file gives -1.
    if (!any)
        return -1;
    if (c == '\n')
        line.push_back('\n');
    return static_cast<long>(line.size());
}

void CloseSourceLines()
{
    if (kept.file != nullptr)
        std::fclose(kept.file);
    kept = KeptFile{};
}

int PrintSourceLines(const DebugNode& node)
{
    // The file is only read forward, so an earlier line needs a reopen. A line equal to linesRead
    // does not, as its text is still in lastLine.
    if (kept.file == nullptr || kept.name != node.text || node.line < kept.linesRead) {
        CloseSourceLines();
        kept.file = OpenOnSearchPath(node.text, false);
        if (kept.file == nullptr) {
            note(13, node.text, node.line);
            return 0;
        }
        kept.name = node.text;
    }
    PrintFormatted(" \n", {});
    int result = 1;
    uint32_t first = node.line;
    if (node.line == kept.lastPrinted && kept.linesRead == node.line) {
        print_line(node.line, kept.lastLine);
        result = 2;
        ++first;
    }
    const uint32_t last = node.endLine > node.line ? node.endLine : node.line;
    std::string line;
    auto end_of_file = [&] {
        // The note needs the kept name and count, so it must come before the close that clears
        // them.
        note(18, kept.name, kept.linesRead);
        CloseSourceLines();
        return result;
    };
    // Skips to just before the first wanted line: with 12 lines read and 20 wanted, it consumes 13
    // to 19.
    while (kept.linesRead + 1 < first) {
        if (ReadSourceLine(kept.file, line) < 0)
            return end_of_file();
        ++kept.linesRead;
    }
    for (uint32_t number = first; number <= last; ++number) {
        if (ReadSourceLine(kept.file, line) < 0)
            return end_of_file();
        kept.linesRead = number;
        kept.lastLine = line;
        kept.lastPrinted = number;
        print_line(number, line);
        ++result;
    }
    return result;
}

std::optional<uint32_t> FindLineAddress(const std::string* fileName, uint32_t line, uint32_t column)
{
    if (Tables().mainList == nullptr) {
        ReportTargetError({GetMessageText(41)});
        return std::nullopt;
    }
    std::string name;
    if (fileName != nullptr) {
        name = *fileName;
    } else {
        DebugNode* at = FindLineNodeAtAddress(ReadPagedPC());
        // With no statement found for the PC, the file of the first list node is used.
        name = (at != nullptr ? at : Tables().mainList)->text;
    }
    DebugNode* node = FindLineNode(nullptr, name, line, column, true);
    if (node == nullptr) {
        ReportTargetError({GetMessageText(41)});
        return std::nullopt;
    }
    return node->address;
}

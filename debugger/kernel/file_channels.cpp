#include "debugger/kernel/file_channels.h"

#include <cctype>
#include <cstring>

#include "debugger/kernel/channel_formats.h"
#include "debugger/kernel/command_files.h"
#include "debugger/kernel/command_table.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/services.h"

namespace {

std::list<FileChannel> channels;

FileChannel* find_channel(int32_t number)
{
    for (FileChannel& c : channels)
        if (c.number == number)
            return &c;
    return nullptr;
}

// A decimal channel number of at most 10 characters; no digits give 0.
int32_t read_number(const char*& at)
{
    int64_t value = 0;
    for (int n = 0; n < 10 && *at >= '0' && *at <= '9'; ++n, ++at)
        value = value * 10 + (*at - '0');
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The rest of the line as a name, its line end dropped.
std::string name_of(const char* at)
{
    std::string name(SkipWhiteSpace(at));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

// The "/C:number" option of a command; `known` letters besides C (upper
// case) are set in `letters`. False when the command ends (printed).
bool channel_option(const char*& rest, bool& given, int32_t& number, const char* known, std::string* letters)
{
    return WalkOptions(rest, [&](char c, const char*& at) {
        if (c == 'C') {
            if (at[1] != ':') {
                PrintError({"Wrong option ", at});
                return false;
            }
            at += 2;
            number = read_number(at);
            given = true;
            return true;
        }
        if (known != nullptr && std::strchr(known, c) != nullptr && c != '\0') {
            if (letters != nullptr)
                *letters += c;
            ++at;
            return true;
        }
        PrintError({"Unknown Option ", at});
        return false;
    });
}

// fclose and rewind: "[/C:]number"; null (reported) when it is wrong.
const char* number_argument(const char* rest, int32_t& number)
{
    const char* at = SkipWhiteSpace(rest);
    if (*at == '/') {
        if ((at[1] != 'c' && at[1] != 'C') || at[2] != ':') {
            PrintError({"Wrong option ", at});
            return nullptr;
        }
        at += 3;
    }
    number = read_number(at);
    return at;
}

// The format and the arguments of fread and fwrite; the channel or null.
FileChannel* format_command(const char*& rest, std::string& format, const char*& arguments)
{
    bool given = false;
    int32_t number = 0;
    if (!channel_option(rest, given, number, nullptr, nullptr))
        return nullptr;
    if (!given) {
        PrintError({" Missing channel "});
        return nullptr;
    }
    FileChannel* channel = find_channel(number);
    if (channel == nullptr) {
        PrintError({" Unknown Channel: ", FormatSignedDecimal(number), "\n"});
        return nullptr;
    }
    const char* at = SkipWhiteSpace(rest);
    if (*at != '"') {
        PrintError({"Missing Format "});
        return nullptr;
    }
    const char* start = at + 1;
    const char* end = start;
    while (*end != '\0' && !(*end == '"' && end[-1] != '\\'))
        ++end;
    if (*end != '"') {
        PrintError({"Invalid Format: ", start});
        return nullptr;
    }
    format.assign(start, end);
    at = SkipWhiteSpace(end + 1);
    if (*at == ',')
        at = SkipWhiteSpace(at + 1);
    arguments = at;
    return channel;
}

// The checks after fread and fwrite; the text to return.
const char* format_checks(const char* format_end, const char* arguments, bool reading)
{
    if (*format_end != '\0')
        PrintError({"Format Error (or missing args) at: ", format_end});
    const char* rest = SkipWhiteSpace(arguments);
    if (*rest != '\0' && *rest != ';') {
        if (reading)
            PrintError({"Too many (read) arguments: ", rest, "\n"});
        else
            PrintError({"Too many (write) arguments: ", rest});
    }
    return *rest == ';' ? rest : EmptyText();
}

}  // namespace

const std::list<FileChannel>& FileChannels() { return channels; }

void CloseFileChannels()
{
    for (FileChannel& c : channels)
        if (c.stream != nullptr)
            std::fclose(c.stream);
    channels.clear();
}

const char* HandleFopenCommand(const char* rest, int)
{
    bool given = false;
    int32_t number = 0;
    std::string letters;
    if (!channel_option(rest, given, number, "A", &letters))
        return EmptyText();
    if (!given) {
        PrintError({" Missing channel "});
        return EmptyText();
    }
    if (find_channel(number) != nullptr) {
        PrintError({"Channel ", FormatSignedDecimal(number), " already used"});
        return EmptyText();
    }
    const bool append = letters.find('A') != std::string::npos;
    const std::string name = name_of(rest);
    const std::string path = HostPath(name);
    // A device, FIFO or directory is refused here, before anything is opened
    // for writing.
    bool refused = false;
    std::FILE* probe = name.empty() ? nullptr : OpenUserInput(path, false, &refused);
    if (refused)
        return EmptyText();
    const bool exists = probe != nullptr;
    if (probe != nullptr)
        std::fclose(probe);
    std::FILE* stream = name.empty() ? nullptr : Frame().OpenFile(path, append ? "a+" : exists ? "r+" : "w+");
    if (stream == nullptr) {
        PrintError({"Can't Open:", name});
        return EmptyText();
    }
    channels.push_front(FileChannel{stream, number, name});
    return EmptyText();
}

namespace {

// fclose and rewind: the channel of the number, or "Unknown Channel:".
template <typename Action>
const char* with_channel(const char* rest, Action action)
{
    int32_t number = 0;
    const char* at = number_argument(rest, number);
    if (at == nullptr)
        return EmptyText();
    for (auto it = channels.begin(); it != channels.end(); ++it)
        if (it->number == number) {
            action(it);
            return at;
        }
    PrintError({"Unknown Channel:", FormatSignedDecimal(number), "\n"});
    return at;
}

}  // namespace

const char* HandleFcloseCommand(const char* rest, int)
{
    return with_channel(rest, [](std::list<FileChannel>::iterator it) {
        const bool lost = std::ferror(it->stream) != 0;
        if (std::fclose(it->stream) != 0 || lost)
            PrintError({it->name, ": output lost (disk full or write error)\n"});
        channels.erase(it);
    });
}

const char* HandleRewindCommand(const char* rest, int)
{
    return with_channel(rest, [](std::list<FileChannel>::iterator it) { std::rewind(it->stream); });
}

const char* HandleRemoveCommand(const char* rest, int)
{
    const std::string name = name_of(rest);
    // Only a file goes: a directory, FIFO or device (or a link to one) stays
    // and is said as every file command says it (remove() took an empty
    // directory, a FIFO and a device node away).
    if (!name.empty() && RefuseSpecialFile(HostPath(name)))
        return EmptyText();
    if (name.empty() || !Frame().RemoveFile(HostPath(name)))
        PrintError({"Can't remove file: ", name, "\n"});
    return EmptyText();
}

const char* HandleFwriteCommand(const char* rest, int)
{
    std::string format;
    const char* arguments = nullptr;
    FileChannel* channel = format_command(rest, format, arguments);
    if (channel == nullptr)
        return EmptyText();
    const char* f = format.c_str();
    // A stream opened for update is positioned before it changes direction.
    std::fseek(channel->stream, 0, SEEK_CUR);
    PrintFormattedToFile(channel->stream, f, arguments);
    if (std::fflush(channel->stream) != 0 || std::ferror(channel->stream) != 0) {
        PrintError({channel->name, ": output lost (disk full or write error)\n"});
        std::clearerr(channel->stream);
    }
    return format_checks(f, arguments, false);
}

const char* HandleFreadCommand(const char* rest, int)
{
    std::string format;
    const char* arguments = nullptr;
    FileChannel* channel = format_command(rest, format, arguments);
    if (channel == nullptr)
        return EmptyText();
    const char* f = format.c_str();
    const int32_t number = channel->number;
    std::fseek(channel->stream, 0, SEEK_CUR);
    SuspendRecordFile(true);
    int result = ScanFormattedFromFile(channel->stream, f, arguments);
    SuspendRecordFile(false);
    if (result == -1)
        PrintError({"END OF FILE Reached On Input Channel ", FormatSignedDecimal(number), "\n"});
    return format_checks(f, arguments, true);
}

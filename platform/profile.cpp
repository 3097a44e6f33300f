#include "platform/profile.h"

#include "platform/output_file.h"

#include <cstring>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string trim(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return std::string(text.substr(b, e - b));
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One line of the file as read: a section header, a key line or other text
// (comments and blank lines), kept so that a rewrite leaves them in place.
struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed
    std::string raw;
};

std::vector<Line> parse_lines(std::string_view text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string raw(text.substr(start, end - start));
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line;
        line.raw = raw;
        std::string t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string::npos) {
                line.kind = Line::Section;
                line.name = trim(std::string_view(t).substr(1, close - 1));
            }
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            size_t eq = t.find('=');
            if (eq != std::string::npos) {
                line.kind = Line::Key;
                line.name = trim(std::string_view(t).substr(0, eq));
                line.value = trim(std::string_view(t).substr(eq + 1));
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// What keeps the file from being read as settings text: "" when it can be
// read (or does not exist: `missing` is set then), else the reason. The
// whole text is in `text` when it can. A FIFO is opened without waiting for
// a writer and refused at once, as is every other file that is not regular.
std::string read_text(const std::string& path, std::string& text, bool& missing)
{
    text.clear();
    missing = false;
    // Nothing that is no regular file is opened (opening a device may do
    // something); the open below checks again what it opened.
    struct stat named;
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        return "not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        return missing ? "" : std::strerror(errno);
    }
    struct stat st;
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > PROFILE_FILE_LIMIT)
        problem = "too large for a settings file";
    // Read to the end, no further than the bound (the file may grow).
    for (char buffer[65536]; problem.empty();) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = std::strerror(errno);
        else if (n == 0)
            break;
        else if (text.size() + static_cast<size_t>(n) > PROFILE_FILE_LIMIT)
            problem = "too large for a settings file";
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!problem.empty())
        text.clear();
    return problem;
}

// Files held in memory (hold_profile_file): the copy of the innermost hold
// of each name. Reads and writes may come from the pod library's threads.
struct HeldFile {
    std::vector<Line> lines;
    bool writing = false;
};
std::mutex held_mutex;
std::map<std::string, std::vector<HeldFile>> held_files;

HeldFile* held(const std::string& path)
{
    auto it = held_files.find(path);
    return it == held_files.end() || it->second.empty() ? nullptr : &it->second.back();
}

std::vector<Line> read_lines(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        if (const HeldFile* h = held(path))
            return h->lines;
    }
    std::string text;
    bool missing = false;
    read_text(path, text, missing);
    return parse_lines(text);
}

std::string text_of(const std::vector<Line>& lines)
{
    std::string text;
    for (const Line& line : lines) {
        text += line.raw;
        text += '\n';
    }
    return text;
}

// Writes the whole file through a temporary renamed into place, making its
// directory first when asked; false when it could not be written (it then
// keeps what it held) or the name is no regular file.
bool write_lines(const std::string& path, const std::vector<Line>& lines, bool make_directory)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    std::error_code ec;
    std::filesystem::path target(path);
    if (make_directory && target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    const std::string text = text_of(lines);
    return write_output_bytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Index of the section's header, or -1.
long find_section(const std::vector<Line>& lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && same_name(lines[i].name, section))
            return static_cast<long>(i);
    return -1;
}

// One past the last line of the section that starts at `header`.
size_t section_end(const std::vector<Line>& lines, size_t header)
{
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

const Line* find_key(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    long header = find_section(lines, section);
    if (header < 0)
        return nullptr;
    size_t end = section_end(lines, static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (lines[i].kind == Line::Key && same_name(lines[i].name, key))
            return &lines[i];
    return nullptr;
}

}  // namespace

std::string profile_directory()
{
    if (const char* home = std::getenv("KIVDEBUG_HOME"); home != nullptr && *home != '\0')
        return home;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/kivdebug";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/kivdebug";
}

std::string profile_path(std::string_view name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.find('/') != std::string::npos)
        return path;
    return profile_directory() + "/" + path;
}

std::string get_profile_string(std::string_view section, std::string_view key, std::string_view fallback,
                               std::string_view file)
{
    std::vector<Line> lines = read_lines(profile_path(file));
    const Line* line = find_key(lines, section, key);
    return line != nullptr ? line->value : trim(fallback);
}

long get_profile_int(std::string_view section, std::string_view key, long fallback, std::string_view file)
{
    std::vector<Line> lines = read_lines(profile_path(file));
    const Line* line = find_key(lines, section, key);
    if (line == nullptr)
        return fallback;
    const char* text = line->value.c_str();
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end == text ? fallback : value;
}

std::vector<std::string> get_profile_keys(std::string_view section, std::string_view file)
{
    std::vector<Line> lines = read_lines(profile_path(file));
    std::vector<std::string> keys;
    long header = find_section(lines, section);
    if (header < 0)
        return keys;
    size_t end = section_end(lines, static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (lines[i].kind == Line::Key)
            keys.push_back(lines[i].name);
    return keys;
}

bool write_profile_string(std::string_view section, std::optional<std::string_view> key,
                          std::optional<std::string_view> value, std::string_view file)
{
    const std::string path = profile_path(file);
    std::unique_lock<std::mutex> lock(held_mutex);
    HeldFile* copy = held(path);
    std::vector<Line> lines;
    if (copy != nullptr) {
        lines = copy->lines;
    } else {
        lock.unlock();
        // A file that cannot be read as settings is not replaced by one
        // that lost what it held.
        std::string text;
        bool missing = false;
        if (!read_text(path, text, missing).empty())
            return false;
        lines = parse_lines(text);
    }
    long header = find_section(lines, section);
    if (!key) {
        if (header < 0)
            return true;
        size_t end = section_end(lines, static_cast<size_t>(header));
        lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(end));
    } else if (!value) {
        if (header < 0)
            return true;
        size_t end = section_end(lines, static_cast<size_t>(header));
        for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
            if (lines[i].kind == Line::Key && same_name(lines[i].name, *key)) {
                lines.erase(lines.begin() + static_cast<long>(i));
                break;
            }
    } else {
        Line line;
        line.kind = Line::Key;
        line.name = trim(*key);
        line.value = trim(*value);
        line.raw = line.name + "=" + line.value;
        if (header < 0) {
            if (!lines.empty() && !trim(lines.back().raw).empty())
                lines.push_back(Line{});
            Line head;
            head.kind = Line::Section;
            head.name = trim(section);
            head.raw = "[" + head.name + "]";
            lines.push_back(std::move(head));
            lines.push_back(std::move(line));
        } else {
            size_t end = section_end(lines, static_cast<size_t>(header));
            size_t found = end;
            for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
                if (lines[i].kind == Line::Key && same_name(lines[i].name, *key)) {
                    found = i;
                    break;
                }
            if (found < end) {
                line.name = lines[found].name;  // the key keeps the case it was written with
                line.raw = line.name + "=" + line.value;
                lines[found] = std::move(line);
            } else {
                // After the section's last key, before trailing blank lines.
                size_t at = end;
                while (at > static_cast<size_t>(header) + 1 && trim(lines[at - 1].raw).empty())
                    --at;
                lines.insert(lines.begin() + static_cast<long>(at), std::move(line));
            }
        }
    }
    if (copy != nullptr) {
        copy->lines = std::move(lines);
        if (copy->writing)
            return true;  // written whole when the hold is committed
        // A file held for reading is written through.
        const std::vector<Line> snapshot = copy->lines;
        lock.unlock();
        return write_lines(path, snapshot, true);
    }
    return write_lines(path, lines, true);
}

std::string profile_file_problem(std::string_view file)
{
    std::string text;
    bool missing = false;
    return read_text(profile_path(file), text, missing);
}

std::string profile_refusal_text(std::string_view file)
{
    const std::string problem = profile_file_problem(file);
    if (problem.empty())
        return problem;
    return profile_path(file) + ": " + problem + "; no settings are read from it or saved to it";
}

bool hold_profile_file(std::string_view file, bool fresh, std::string* problem)
{
    const std::string path = profile_path(file);
    HeldFile copy;
    copy.writing = fresh;
    if (!fresh) {
        std::string text;
        bool missing = false;
        std::string why = read_text(path, text, missing);
        if (!why.empty()) {
            if (problem != nullptr)
                *problem = why;
            return false;
        }
        copy.lines = parse_lines(text);
    }
    std::lock_guard<std::mutex> lock(held_mutex);
    held_files[path].push_back(std::move(copy));
    return true;
}

bool commit_profile_file(std::string_view file)
{
    const std::string path = profile_path(file);
    std::vector<Line> lines;
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        const HeldFile* h = held(path);
        if (h == nullptr)
            return false;
        lines = h->lines;
    }
    return write_lines(path, lines, false);
}

void release_profile_file(std::string_view file)
{
    const std::string path = profile_path(file);
    std::lock_guard<std::mutex> lock(held_mutex);
    auto it = held_files.find(path);
    if (it == held_files.end())
        return;
    if (!it->second.empty())
        it->second.pop_back();
    if (it->second.empty())
        held_files.erase(it);
}

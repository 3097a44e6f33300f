#include "platform/profile.h"

#include "platform/output_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <span>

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

std::vector<Line> read_lines(const std::string& path)
{
    std::vector<Line> lines;
    std::ifstream in(path, std::ios::binary);
    std::string raw;
    while (std::getline(in, raw)) {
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
    std::vector<Line> lines = read_lines(path);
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
    // Written as an output file: a failed write leaves the old file whole.
    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::string text;
    for (const Line& line : lines) {
        text += line.raw;
        text += '\n';
    }
    return write_output_bytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

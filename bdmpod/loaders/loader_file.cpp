/*
 * Reads a whole file into memory when it is opened and serves bytes, blocks and text lines from a
 * moving position. The free functions look names up without regard to case, sort out those that
 * cannot be loaded and make the error texts the loaders share. UnusableFileError leaves the kind
 * of a refused file in unusable_kind, where SharedErrorText picks it up.
 */
#include "bdmpod/loaders/loader_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

namespace {

// Opens still to be refused; Open counts this down, so the failures end by themselves.
int failing_opens = 0;

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts keep bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

void FailFileReadsForTest(int count) { failing_opens = count; }

bool LoaderFile::Open(const std::string& name)
{
    Close();
    if (failing_opens > 0) {
        --failing_opens;
        return false;
    }
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr)
        return false;
    bool good = true;
    try {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes_.insert(bytes_.end(), buffer, buffer + n);
        // fread returns 0 both at the end and on a failure; ferror tells them apart.
        good = std::ferror(f) == 0;
    } catch (const std::bad_alloc&) {
        // Caught here so that the stream is still closed and running out of memory becomes an
        // ordinary failed open.
        good = false;
    }
    std::fclose(f);
    if (!good) {
        Close();
        return false;
    }
    open_ = true;
    return true;
}

void LoaderFile::Close()
{
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<uint8_t>().swap(bytes_);
    at_ = 0;
    open_ = false;
}

void LoaderFile::Seek(int64_t position)
{
    // A position out of range goes to the end. That keeps at_ from passing the size, which the
    // subtraction in Read relies on.
    at_ = position < 0 || position > Size() ? bytes_.size() : static_cast<size_t>(position);
}

bool LoaderFile::ReadByte(uint8_t& byte)
{
    if (at_ >= bytes_.size())
        return false;
    byte = bytes_[at_++];
    return true;
}

size_t LoaderFile::Read(uint8_t* out, size_t count)
{
    size_t n = std::min(count, bytes_.size() - at_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, out);
    at_ += n;
    return n;
}

// Takes LF, CR or CR LF as one line end, which is why CR is tested first. A last line without an
// end is still returned.
bool LoaderFile::ReadLine(std::string& line)
{
    line.clear();
    if (at_ >= bytes_.size())
        return false;
    size_t end = at_;
    while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r')
        ++end;
    line.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(end));
    at_ = end;
    if (at_ < bytes_.size() && bytes_[at_] == '\r')
        ++at_;
    if (at_ < bytes_.size() && bytes_[at_] == '\n')
        ++at_;
    return true;
}

// An exact match wins. Otherwise the last part of the path is compared without case, while its
// folder must be spelled as it is on disk.
std::string FindFileIgnoringCase(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (name.empty() || fs::exists(fs::path(name), ec))
        return name;
    fs::path path(name);
    fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string wanted = path.filename().string();
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (same_ignoring_case(it->path().filename().string(), wanted))
            found.push_back(it->path().filename().string());
    if (found.empty())
        return name;
    // Directory order is not fixed, so sorting makes the choice repeatable: for prog.hex, PROG.HEX
    // is taken before Prog.hex.
    std::sort(found.begin(), found.end());
    return path.has_parent_path() ? (path.parent_path() / found.front()).string() : found.front();
}

namespace {
std::string unusable_kind;  // what the last name refused as no file was
}  // namespace

// Returns 0 for a usable file but also for a missing one or a name with wildcards, so callers
// still have to test that the file exists.
uint8_t UnusableFileError(const std::string& name)
{
    namespace fs = std::filesystem;
    if (name.empty() || name.find_first_of("*?") != std::string::npos)
        return 0;
    std::error_code ec;
    const fs::file_status st = fs::status(fs::path(FindFileIgnoringCase(name)), ec);
    if (ec || !fs::exists(st))
        return 0;
    switch (st.type()) {
    case fs::file_type::regular: {
        const auto size = fs::file_size(fs::path(FindFileIgnoringCase(name)), ec);
        // A size that cannot be read does not count as empty; opening the file then decides.
        return !ec && size == 0 ? kLoadEmptyFile : 0;
    }
    case fs::file_type::directory: unusable_kind = "a directory"; break;
    case fs::file_type::fifo: unusable_kind = "a FIFO"; break;
    case fs::file_type::character:
    case fs::file_type::block: unusable_kind = "a device"; break;
    case fs::file_type::socket: unusable_kind = "a socket"; break;
    default: unusable_kind = "no regular file"; break;
    }
    return kLoadNotRegular;
}

std::string SharedErrorText(uint8_t code, const std::string& name)
{
    switch (code) {
    case kLoadReadFailure: return "ERROR - Unable to read file " + name;
    // The kind is that of the latest refusal, so this text must be made before another name is
    // refused.
    case kLoadNotRegular: return "ERROR - " + name + " is " + unusable_kind + ", not a file to load.";
    case kLoadEmptyFile: return "ERROR - File " + name + " is empty.";
    default: return "";
    }
}

bool SetSharedErrorText(uint8_t code, const std::string& name)
{
    std::string text = SharedErrorText(code, name);
    // An empty text means the code is not a shared one, and false sends the caller on to its own
    // texts.
    if (text.empty())
        return false;
    SetErrorText(text);
    return true;
}

bool ExistingFile(std::string& name)
{
    if (name.find_first_of("*?") != std::string::npos)
        return false;
    std::string found = FindFileIgnoringCase(name);
    if (!FileExistsNoWildcards(found))
        return false;
    // Changed on success alone, to the spelling found on disk; after a failed search the caller
    // still has its own name.
    name = found;
    return true;
}

}  // namespace bdmpod::loaders

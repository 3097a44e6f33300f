// Scratch directories and whole-file reads and writes for tests and fuzz
// targets. Header only: every test program includes it directly.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace test_support {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes `bytes` to `path`, making its directory first. False when the file
// could not be written whole.
inline bool write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Makes a fresh directory /tmp/<prefix>-XXXXXX; "" when it cannot.
inline std::string make_scratch_directory(std::string_view prefix) {
    std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A fresh directory, removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "vt-test") : path_(make_scratch_directory(prefix)) {}
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    bool write(const std::string& name, std::string_view bytes) const { return write_file(path_ / name, bytes); }
    std::string read(const std::string& name) const { return read_file(path_ / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

// One directory for the whole process, made on first use and removed when the
// process ends: a fuzz target runs its input many times in one process and
// must not leave a directory per input behind. Aborts when none can be made.
inline const std::string& process_scratch_directory(std::string_view prefix) {
    static std::string dir;
    if (dir.empty()) {
        dir = make_scratch_directory(prefix);
        if (dir.empty()) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

}  // namespace test_support

#include "platform/file_check.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/output_file.h"

namespace {

// Where a name leads: the file it is once links are followed, or, when there
// is none yet, the place it would be created.
struct FileIdentity {
    bool exists = false;
    bool device = false;  // written in place, and may be written twice
    dev_t dev = 0;
    ino_t ino = 0;
    std::string place;  // for a name that does not exist
};

struct RunFile {
    std::string name;
    std::string role;
    FileIdentity id;
};

std::vector<RunFile> inputs;
std::vector<RunFile> outputs;

std::string directory_of(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

std::string last_part(const std::string& path) {
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

FileIdentity identify(const std::string& given) {
    FileIdentity id;
    // Follows the links one by one, so that a link to a file that does not
    // exist yet leads to the place where writing through it creates one.
    std::string path = given.empty() ? std::string(".") : given;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : directory_of(path) + "/" + target;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    char real[PATH_MAX];
    if (::realpath(directory_of(path).c_str(), real))
        id.place = std::string(real) + "/" + last_part(path);
    else
        id.place = path;
    return id;
}

bool same_file(const FileIdentity& output, const FileIdentity& other) {
    if (output.exists != other.exists) return false;
    if (output.exists) return !output.device && output.dev == other.dev && output.ino == other.ino;
    return output.place == other.place;
}

// Steps over a UTF-8 byte order mark at the start of a text.
void skip_byte_order_mark(int fd) {
    static const unsigned char mark[3] = {0xEF, 0xBB, 0xBF};
    unsigned char head[3];
    if (::pread(fd, head, 3, 0) == 3 && std::memcmp(head, mark, 3) == 0) ::lseek(fd, 3, SEEK_SET);
}

// What a file of this mode is when it is no regular file ("" when it is one).
const char* kind_of(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

std::string described(const RunFile& file) { return file.role.empty() ? file.name : file.role + " " + file.name; }

std::string clash_text(const RunFile& output, const RunFile& other) {
    return described(output) + " would overwrite " + described(other);
}

}  // namespace

std::string input_kind_refusal(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "";
    return kind_of(st.st_mode);
}

std::string not_a_file_text(const std::string& path, std::string_view kind) {
    return path + " is " + std::string(kind) + ", not a file to read";
}

int open_input_descriptor(const std::string& path, std::string& refused, bool text) {
    refused = input_kind_refusal(path);
    if (!refused.empty()) return -1;
    // The name may lead elsewhere by the time it is opened: opened without
    // waiting (a FIFO put there would wait for a writer), and what was opened
    // is looked at again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    refused = kind_of(st.st_mode);
    if (!refused.empty()) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (text) skip_byte_order_mark(fd);
    return fd;
}

std::FILE* open_input_file(const std::string& path, std::string& refused, bool text) {
    const int fd = open_input_descriptor(path, refused, text);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return f;
}

void note_input_file(const std::string& path, std::string_view role) {
    RunFile file{path, std::string(role), identify(path)};
    for (const RunFile& known : inputs)
        if (known.id.exists && file.id.exists && known.id.dev == file.id.dev && known.id.ino == file.id.ino)
            return;
    inputs.push_back(std::move(file));
}

void note_output_file(const std::string& path, std::string_view role) {
    outputs.push_back(RunFile{path, std::string(role), identify(path)});
}

namespace {

void note_standard_stream(int fd, const char* name) {
    // Only a regular file can be an input too (a terminal, pipe or device cannot).
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    RunFile file{name, "", FileIdentity{}};
    file.id.exists = true;
    file.id.dev = st.st_dev;
    file.id.ino = st.st_ino;
    outputs.push_back(std::move(file));
}

}  // namespace

void note_standard_output() { note_standard_stream(STDOUT_FILENO, "standard output"); }
void note_standard_error() { note_standard_stream(STDERR_FILENO, "standard error output"); }

std::string find_file_clash() {
    for (size_t k = 0; k < outputs.size(); ++k) {
        const RunFile& output = outputs[k];
        for (const RunFile& input : inputs)
            if (same_file(output.id, input.id)) return clash_text(output, input);
        for (size_t j = 0; j < k; ++j)
            if (same_file(output.id, outputs[j].id)) return clash_text(output, outputs[j]);
    }
    return "";
}

std::string check_late_input(const std::string& path, std::string_view role) {
    RunFile input{path, std::string(role), identify(path)};
    for (RunFile& output : outputs) {
        // An output opened in place exists by now.
        if (!output.role.empty()) output.id = identify(output.name);
        if (!same_file(output.id, input.id)) continue;
        if (input.id.exists) divert_output_file(uint64_t(input.id.dev), uint64_t(input.id.ino));
        return clash_text(output, input);
    }
    note_input_file(path, role);
    return "";
}

void forget_run_files() {
    inputs.clear();
    outputs.clear();
}

bool same_file_names(const std::string& a, const std::string& b) { return same_file(identify(a), identify(b)); }

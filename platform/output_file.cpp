#include "platform/output_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One open output. The paths are plain buffers: the signal handler reads them.
struct OutputSlot {
    std::FILE* file = nullptr;
    char written[PATH_MAX] = {};  // a file removed when the output is discarded, or ""
    char named[PATH_MAX] = {};    // the output's name
    bool replace = false;         // `written` is a temporary renamed onto `named` at the end
    mode_t mode = 0;              // mode the committed file gets
    volatile sig_atomic_t active = 0;
};

std::array<OutputSlot, 16> slots;
bool exit_hook_installed = false;

// Holds back the interrupt while a slot and its files change, so that the
// handler sees every file that exists (a temporary is made before its slot
// records it) and none that is gone.
class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigprocmask(SIG_BLOCK, &held, &saved_);
    }
    ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t saved_;
};

bool copy_path(char (&to)[PATH_MAX], const std::string& from) {
    if (from.size() >= PATH_MAX) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

OutputSlot* slot_of(std::FILE* file) {
    for (OutputSlot& s : slots)
        if (s.active && s.file == file) return &s;
    return nullptr;
}

OutputSlot* free_slot() {
    for (OutputSlot& s : slots)
        if (!s.active) return &s;
    return nullptr;
}

void release(OutputSlot& s) {
    s.active = 0;
    s.file = nullptr;
    s.written[0] = s.named[0] = 0;
    s.replace = false;
}

void discard_at_exit() {
    for (OutputSlot& s : slots) {
        if (!s.active) continue;
        std::FILE* f = s.file;
        discard_output_file(f);
    }
}

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::FILE* create_output_file(const std::string& path, bool in_place) {
    OutputSlot* slot = free_slot();
    if (!slot || path.empty() || path.size() >= PATH_MAX - 8) {
        errno = path.empty() ? ENOENT : (slot ? ENAMETOOLONG : EMFILE);
        return nullptr;
    }
    if (!exit_hook_installed) {
        std::atexit(discard_at_exit);
        exit_hook_installed = true;
    }
    struct stat st;
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    int fd = -1;
    copy_path(slot->named, path);
    if (in_place || (exists && !S_ISREG(st.st_mode))) {
        // Written where it is: a file read while it is written, or a device, a
        // pipe, or a link, never replaced. Opening a pipe waits for its reader,
        // so the interrupt is not held back here.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) {
            InterruptsHeld held;
            slot->active = 1;
        }
    } else {
        InterruptsHeld held;
        size_t cut = path.rfind('/');
        std::string temp = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) +
                           "vtXXXXXX";
        if (copy_path(slot->written, temp)) fd = ::mkstemp(slot->written);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            slot->replace = true;
            slot->mode = exists ? (st.st_mode & 07777) : new_file_mode();
            slot->active = 1;
        } else if (exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // The directory takes no new file; the file itself may still be writable.
            fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            copy_path(slot->written, path);
            if (fd >= 0) slot->active = 1;
        }
    }
    if (fd < 0) {
        int saved = errno;
        release(*slot);
        errno = saved;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        int saved = errno;
        InterruptsHeld held;
        ::close(fd);
        if (slot->replace) ::unlink(slot->written);
        release(*slot);
        errno = saved;
        return nullptr;
    }
    slot->file = file;
    return file;
}

bool commit_output_file(std::FILE*& file) {
    if (!file) return true;
    OutputSlot* slot = slot_of(file);
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    InterruptsHeld held;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    if (!slot) return ok;
    if (slot->replace) {
        if (ok) ok = ::chmod(slot->written, slot->mode) == 0;
        if (ok) ok = ::rename(slot->written, slot->named) == 0;
        if (!ok) ::unlink(slot->written);
    }
    release(*slot);
    return ok;
}

void discard_output_file(std::FILE*& file, bool remove_named) {
    if (!file) return;
    OutputSlot* slot = slot_of(file);
    std::fclose(file);
    file = nullptr;
    if (!slot) return;
    InterruptsHeld held;
    if (slot->written[0]) ::unlink(slot->written);
    if (remove_named && slot->named[0]) remove_regular_file(slot->named);
    release(*slot);
}

bool remove_regular_file(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return ::unlink(path.c_str()) == 0;
}

bool write_output_bytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* file = create_output_file(path);
    if (!file) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        discard_output_file(file);
        return false;
    }
    return commit_output_file(file);
}

void discard_outputs_in_signal() {
    for (OutputSlot& s : slots) {
        if (!s.active) continue;
        if (s.written[0]) {
            ::unlink(s.written);
        } else if (s.named[0]) {
            // A file written in place goes when it is a regular file of its own.
            struct stat st;
            if (::lstat(s.named, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(s.named);
        }
    }
}

bool flush_standard_output() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

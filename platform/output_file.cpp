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
    // A regular file written in place: emptied at its first write (not when
    // opened, so that a file found to be an input before then stays whole).
    int fd = -1;
    bool in_place = false;        // an error file, read while it is written
    bool emptied = false;
    dev_t dev = 0;
    ino_t ino = 0;
    volatile sig_atomic_t diverted = 0;  // found to be an input: never written, emptied or removed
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
        sigaddset(&held, SIGHUP);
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
    s.fd = -1;
    s.in_place = s.emptied = false;
    s.diverted = 0;
}

// The stream of a regular file written in place.
ssize_t write_in_place(void* cookie, const char* data, size_t size) {
    OutputSlot& s = *static_cast<OutputSlot*>(cookie);
    int fd = s.fd;
    if (s.diverted) {
        if (!s.in_place) return ssize_t(size);  // dropped: the run fails anyway
        fd = STDERR_FILENO;
    } else if (!s.emptied) {
        if (::ftruncate(s.fd, 0) != 0) return -1;
        s.emptied = true;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? ssize_t(done) : -1;
        done += size_t(n);
    }
    return ssize_t(size);
}

int close_in_place(void* cookie) {
    OutputSlot& s = *static_cast<OutputSlot*>(cookie);
    // Nothing written still leaves no text of an earlier run.
    bool ok = s.diverted || s.emptied || ::ftruncate(s.fd, 0) == 0;
    ok = ::close(s.fd) == 0 && ok;
    return ok ? 0 : EOF;
}

// Opens a regular file (or the name of one to be made) in place; -1 on failure.
int open_regular_in_place(OutputSlot& slot, const std::string& path, int create) {
    int fd = ::open(path.c_str(), O_WRONLY | create | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    slot.fd = fd;
    slot.dev = st.st_dev;
    slot.ino = st.st_ino;
    return fd;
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
    struct stat target;
    const bool regular_target = ::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode);
    if ((in_place || (exists && !S_ISREG(st.st_mode))) && regular_target) {
        // Written where it is: a file read while it is written, or the file a
        // link leads to, never replaced.
        InterruptsHeld held;
        fd = open_regular_in_place(*slot, path, O_CREAT);
        if (fd >= 0) {
            slot->in_place = in_place;
            slot->active = 1;
        }
    } else if (in_place || (exists && !S_ISREG(st.st_mode))) {
        // A device or a pipe, never replaced. Opening a pipe waits for its
        // reader, so the interrupt is not held back here.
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
            fd = open_regular_in_place(*slot, path, 0);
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
    std::FILE* file = nullptr;
    if (slot->fd >= 0)
        file = ::fopencookie(slot, "wb", cookie_io_functions_t{nullptr, write_in_place, nullptr, close_in_place});
    else
        file = ::fdopen(fd, "wb");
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
    ok = ok && !slot->diverted;  // its text went elsewhere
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
    if (slot->replace) ::unlink(slot->written);  // a temporary goes, diverted or not
    if (!slot->diverted) {
        if (!slot->replace && slot->written[0]) ::unlink(slot->written);
        if (remove_named && slot->named[0]) remove_regular_file(slot->named);
    }
    release(*slot);
}

bool remove_regular_file(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return ::unlink(path.c_str()) == 0;
}

std::FILE* write_output_bytes_held(const std::string& path, std::span<const uint8_t> bytes, bool* created) {
    if (created) *created = false;
    std::FILE* file = create_output_file(path);
    if (!file) return nullptr;
    if (created) *created = true;
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) ||
        std::fflush(file) != 0) {
        discard_output_file(file);
        return nullptr;
    }
    return file;
}

bool write_output_bytes(const std::string& path, std::span<const uint8_t> bytes, bool* created) {
    std::FILE* file = write_output_bytes_held(path, bytes, created);
    return file && commit_output_file(file);
}

void discard_outputs_in_signal() {
    for (OutputSlot& s : slots) {
        if (!s.active) continue;
        if (s.replace) {
            ::unlink(s.written);  // a temporary goes, diverted or not
            continue;
        }
        if (s.diverted) continue;
        if (s.written[0]) {
            ::unlink(s.written);
        } else if (s.named[0]) {
            // A file written in place goes when it is a regular file of its own.
            struct stat st;
            if (::lstat(s.named, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(s.named);
        }
    }
}

bool divert_output_file(uint64_t device, uint64_t inode) {
    for (OutputSlot& s : slots) {
        if (!s.active) continue;
        if (s.fd >= 0 && uint64_t(s.dev) == device && uint64_t(s.ino) == inode) {
            s.diverted = 1;
            if (s.file) std::fflush(s.file);
            return true;
        }
        struct stat st;
        if (s.replace && ::stat(s.named, &st) == 0 && uint64_t(st.st_dev) == device && uint64_t(st.st_ino) == inode) {
            s.diverted = 1;
            return true;
        }
    }
    return false;
}

bool output_file_diverted(std::FILE* file) {
    const OutputSlot* slot = file ? slot_of(file) : nullptr;
    return slot && slot->diverted;
}

bool flush_standard_output() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

void hold_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() gives the lowest free number: this one, as those below it are open.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

namespace {

// Before main(): no file a program opens takes a standard descriptor's number.
[[maybe_unused]] const bool standard_descriptors_held = (hold_closed_standard_descriptors(), true);

}  // namespace

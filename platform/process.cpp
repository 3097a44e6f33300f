#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The child being waited for, for end_running_process in signal context.
volatile sig_atomic_t running_child = 0;

}  // namespace

void end_running_process() {
    pid_t pid = pid_t(running_child);
    if (pid <= 0) return;
    ::kill(pid, SIGINT);
    int status;
    for (int tick = 0; tick < 200; ++tick) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            running_child = 0;
            return;
        }
        struct timespec pause {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    running_child = 0;
}

int run_process(const std::vector<std::string>& argv, const std::vector<int>& keep_fds,
                int* killed_by) {
    if (killed_by) *killed_by = 0;
    if (argv.empty()) return -1;
    std::vector<char*> av;
    for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    // Descriptors marked close-on-exec are released in the child; the ones the
    // caller wants to pass on lose the mark for the duration of the spawn.
    std::vector<int> restore;
    for (int fd : keep_fds) {
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC)) {
            fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
            restore.push_back(fd);
        }
    }
    // An interrupt that arrives between the start and the record of the
    // child must still find it: signals wait until the child is recorded.
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, &saved);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &saved);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    int rc = posix_spawn(&pid, av[0], nullptr, &attr, av.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) running_child = pid;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    for (int fd : restore) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            running_child = 0;
            return -1;
        }
    }
    running_child = 0;
    if (WIFEXITED(status)) {
        // posix_spawn reports an exec failure as exit status 127 of the child.
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        if (killed_by) *killed_by = WTERMSIG(status);
        return 128 + WTERMSIG(status);
    }
    return -1;
}

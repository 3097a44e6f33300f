#include "platform/process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int run_process(const std::vector<std::string>& argv, const std::vector<int>& keep_fds) {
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
    pid_t pid;
    int rc = posix_spawn(&pid, av[0], nullptr, nullptr, av.data(), environ);
    for (int fd : restore) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) {
        // posix_spawn reports an exec failure as exit status 127 of the child.
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

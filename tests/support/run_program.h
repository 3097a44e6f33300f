// Runs a program of the kit as a child process for tests: chosen working
// directory, standard streams from and to files, a file-size limit that makes
// every write to a regular file fail as on a full disk, a limit of the memory
// it may map, and an interrupt sent once a condition holds (and, when asked,
// once the program catches it). Header only, like scratch_dir.h.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace test_support {

struct ProgramRun {
    std::vector<std::string> argv;  // argv[0] is the program path
    std::string directory;          // working directory ("" = the test's)
    std::string stdout_path = "/dev/null";  // the standard error output is captured
    bool full_disk = false;         // writes to regular files fail (no bytes may be written)
    size_t address_space_limit = 0;  // bytes the program may map, 0: no limit of its own
    // When set, polled every millisecond (for about 10 s): once it is true the
    // program gets SIGINT.
    std::function<bool()> interrupt_when;
    // With interrupt_when: the interrupt also waits until the program catches
    // SIGINT (its own handler is in place, so it is not simply killed).
    bool interrupt_once_caught = false;
};

// True when the process `pid` catches `signal` with a handler of its own.
inline bool catches_signal(pid_t pid, int signal) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[256];
    unsigned long long caught = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "SigCgt: %llx", &caught) == 1;
    std::fclose(f);
    return found && (caught >> (signal - 1) & 1) != 0;
}

struct ProgramOutcome {
    int status = -1;  // exit status, or -1
    int signal = 0;   // the signal that ended it, or 0
    std::string err;  // what it wrote to the standard error output
};

inline ProgramOutcome run_program(const ProgramRun& run) {
    int err_pipe[2];
    if (::pipe(err_pipe) != 0) return {};
    pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        ::close(err_pipe[0]);
        if (::dup2(err_pipe[1], 2) < 0) _exit(121);
        ::close(err_pipe[1]);
        if (!run.directory.empty() && ::chdir(run.directory.c_str()) != 0) _exit(120);
        auto redirect = [](const std::string& path, int fd, int flags) {
            int f = ::open(path.c_str(), flags, 0666);
            if (f < 0 || ::dup2(f, fd) < 0) _exit(121);
            ::close(f);
        };
        redirect("/dev/null", 0, O_RDONLY);
        redirect(run.stdout_path, 1, O_WRONLY | O_CREAT | O_TRUNC);
        if (run.full_disk) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit none {0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
        if (run.address_space_limit) {
            struct rlimit limit {run.address_space_limit, run.address_space_limit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::signal(SIGINT, SIG_DFL);
        std::vector<char*> av;
        for (const std::string& a : run.argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        ::execv(av[0], av.data());
        _exit(127);
    }
    ::close(err_pipe[1]);
    ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
    ProgramOutcome out;
    auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(err_pipe[0], buffer, sizeof buffer)) > 0) out.err.append(buffer, size_t(n));
        return n == 0;  // end of the pipe
    };
    bool interrupted = !run.interrupt_when;
    for (int tick = 0;; ++tick) {
        if (drain()) break;
        if (!interrupted &&
            ((run.interrupt_when() && (!run.interrupt_once_caught || catches_signal(pid, SIGINT))) || tick >= 10000)) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(err_pipe[0]);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0) {
    }
    if (WIFEXITED(raw)) out.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) out.signal = WTERMSIG(raw);
    return out;
}

}  // namespace test_support

// Starting a program directly, with no shell between, and waiting for it:
// for tests that run the kit's programs and the outside tools many times.
// A spawned child shares the test's memory until it runs the program, so a
// start costs the same whatever the size of the test process. Header only.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_support {

namespace spawn_detail {

// Starts argv[0] (searched in PATH when it holds no slash) with `files`
// applied and the test's environment changed by `changes` ("NAME=value"
// sets a variable, a bare "NAME" removes it); its process id, or -1.
inline pid_t start(const std::vector<std::string>& argv, posix_spawn_file_actions_t* files,
                   const std::vector<std::string>& changes = {}) {
    if (argv.empty()) return -1;
    std::vector<char*> av;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool changed = false;
        for (const std::string& c : changes)
            changed |= entry.substr(0, entry.find('=')) == std::string_view(c).substr(0, c.find('='));
        if (!changed) env.push_back(*e);
    }
    for (const std::string& c : changes)
        if (c.find('=') != std::string::npos) env.push_back(const_cast<char*>(c.c_str()));
    env.push_back(nullptr);
    pid_t pid;
    return posix_spawnp(&pid, av[0], files, nullptr, av.data(), env.data()) == 0 ? pid : -1;
}

// The exit status of `pid`, or -1 when it did not exit.
inline int wait_for(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace spawn_detail

// Runs argv[0] in `directory` ("" = the test's own) with its standard input
// from the file `in` (/dev/null where empty) and its standard output and
// error going to the files `out` and `err` (one file when they are equal,
// the test's own where empty; relative names are in `directory`), and the
// environment changed by `changes` as `start` says; its exit status, or -1
// when it could not be started or did not exit.
inline int run(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
               const std::string& directory = "", const std::vector<std::string>& changes = {},
               const std::string& in = "") {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&files, directory.c_str());
    posix_spawn_file_actions_addopen(&files, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
    if (!out.empty()) posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!out.empty() && err == out)
        posix_spawn_file_actions_adddup2(&files, 1, 2);
    else if (!err.empty())
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = spawn_detail::start(argv, &files, changes);
    posix_spawn_file_actions_destroy(&files);
    return spawn_detail::wait_for(pid);
}

// Runs argv[0] as `run` does and returns what it wrote to its standard
// output and error; `*status` gets its exit status, or -1.
inline std::string capture(const std::vector<std::string>& argv, int* status = nullptr) {
    std::string out;
    if (status) *status = -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return out;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, ends[1], 1);
    posix_spawn_file_actions_adddup2(&files, ends[1], 2);
    const pid_t pid = spawn_detail::start(argv, &files);
    posix_spawn_file_actions_destroy(&files);
    ::close(ends[1]);
    char buffer[65536];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            out.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    ::close(ends[0]);
    const int code = spawn_detail::wait_for(pid);
    if (status) *status = code;
    return out;
}

}  // namespace test_support

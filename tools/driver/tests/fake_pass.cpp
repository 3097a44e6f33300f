// Stands in for a compiler pass in the driver's tests. It appends its program
// name and arguments to the file named by FAKE_PASS_LOG (one argument a line,
// then "===="), writes a line to its -o file, and ends with the status given
// by FAKE_STATUS_<name> (default 0). FAKE_INTERRUPT=<name> makes that pass
// send the interrupt signal to its parent first. FAKE_SIGNAL_<name>=n makes it
// end by signal n; FAKE_SLEEP_<name>=s makes it wait s seconds, and an
// interrupt meanwhile appends "interrupted" to the log and ends it with status 2.
// FAKE_TEMPORARIES_SEEN=<file> makes each pass append to that file, as it
// starts, the entries of the directory VTTEMP names: "file NAME" for a
// regular file, "other NAME" for anything else, then "====".
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* log_path = nullptr;

void on_interrupt(int) {
    if (log_path) {
        FILE* f = std::fopen(log_path, "a");
        if (f) {
            std::fputs("interrupted\n====\n", f);
            std::fclose(f);
        }
    }
    _exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = argv[0];
    name = name.substr(name.find_last_of('/') + 1);
    log_path = std::getenv("FAKE_PASS_LOG");
    if (const char* log = log_path) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", name.c_str());
            for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
            std::fprintf(f, "====\n");
            std::fclose(f);
        }
    }
    const char* seen = std::getenv("FAKE_TEMPORARIES_SEEN");
    const char* directory = std::getenv("VTTEMP");
    if (seen && directory) {
        if (FILE* f = std::fopen(seen, "a")) {
            if (DIR* d = ::opendir(directory)) {
                while (const dirent* e = ::readdir(d)) {
                    const std::string entry = e->d_name;
                    if (entry == "." || entry == "..") continue;
                    struct stat st;
                    const bool file = ::lstat((std::string(directory) + "/" + entry).c_str(), &st) == 0 &&
                                      S_ISREG(st.st_mode);
                    std::fprintf(f, "%s %s\n", file ? "file" : "other", entry.c_str());
                }
                ::closedir(d);
            }
            std::fprintf(f, "====\n");
            std::fclose(f);
        }
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "-o") {
            if (FILE* out = std::fopen(argv[i + 1], "w")) {
                std::fprintf(out, "written by %s\n", name.c_str());
                std::fclose(out);
            }
            break;
        }
    }
    if (const char* who = std::getenv("FAKE_INTERRUPT"); who && name == who) {
        ::kill(::getppid(), SIGINT);
        ::sleep(2);  // the driver ends meanwhile; a real pass would be interrupted too
        return 2;
    }
    if (const char* signal = std::getenv(("FAKE_SIGNAL_" + name).c_str())) {
        std::signal(std::atoi(signal), SIG_DFL);
        std::raise(std::atoi(signal));
    }
    if (const char* seconds = std::getenv(("FAKE_SLEEP_" + name).c_str())) {
        std::signal(SIGINT, on_interrupt);
        for (int left = std::atoi(seconds) * 10; left > 0; --left) ::usleep(100 * 1000);
    }
    if (const char* status = std::getenv(("FAKE_STATUS_" + name).c_str())) return std::atoi(status);
    return 0;
}

// Stands in for a compiler pass in the driver's tests. It appends its program
// name and arguments to the file named by FAKE_PASS_LOG (one argument a line,
// then "===="), writes a line to its -o file, and ends with the status given
// by FAKE_STATUS_<name> (default 0). FAKE_INTERRUPT=<name> makes that pass
// send the interrupt signal to its parent first.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::string name = argv[0];
    name = name.substr(name.find_last_of('/') + 1);
    if (const char* log = std::getenv("FAKE_PASS_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", name.c_str());
            for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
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
    if (const char* status = std::getenv(("FAKE_STATUS_" + name).c_str())) return std::atoi(status);
    return 0;
}

// The two temporary names shared by every operand, their removal at the end,
// on a failure that stops the driver, and on Ctrl-C.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/environ.h"
#include "platform/process.h"
#include "platform/tempname.h"
#include "tools/common/cmdfile.h"
#include "tools/driver/driver.h"

namespace {

std::string reserved_name;  // the empty file that keeps the name unique
std::string temp1, temp2;
volatile bool temporaries_used = false;
volatile bool temporaries_claimed = false;  // made here, empty, by this run

// Makes `name` as an empty file of this run's own, unless a file (or a
// link) of that name is there already: in a directory that others may
// write, one put there under the name would take a pass's output.
// 1 made, 0 there already, -1 not made for another cause (the pass that
// writes it says why).
int claim(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 1;
    }
    return errno == EEXIST ? 0 : -1;
}

// The reserved name in the directory (an empty file made for this run), and
// the two names of the passes' files after it.
void name_temporaries(const std::optional<std::string>& directory) {
    std::string name;
    if (directory && !directory->empty()) {
        std::string native = native_path(*directory);
        reserved_name = make_temp_name(native);
        std::string leaf = reserved_name.empty()
                               ? "vt" + std::to_string(::getpid())
                               : reserved_name.substr(find_last_separator(reserved_name) + 1);
        name = join_directory(native, leaf);
    } else {
        reserved_name = make_temp_name("");
        name = reserved_name.empty() ? "vt" + std::to_string(::getpid()) : reserved_name;
    }
    temp1 = name + "vt1";
    temp2 = name + "vt2";
}

}  // namespace

void make_temporary_names() {
    // -t, else VTTEMP, else this system's temporary directory (TMPDIR, or
    // TMP as other systems name it), else the current directory. An empty
    // value counts as none, as an empty variable is unset on other systems.
    std::optional<std::string> directory = driver_options.temp_dir;
    for (const char* variable : {"VTTEMP", "TMPDIR", "TMP"})
        if (!directory || directory->empty()) directory = get_environment(variable);
    // The passes' files are the reserved name with "vt1" and "vt2" after it;
    // they are made with it, so that no one else's file takes their place.
    // Where one of them is there already, another name is taken.
    for (int tries = 0;; ++tries) {
        name_temporaries(directory);
        const int first = claim(temp1);
        const int second = first == 1 ? claim(temp2) : -1;
        if (first == 1 && second == 1) {
            temporaries_claimed = true;
            return;
        }
        if (first == 1) ::unlink(temp1.c_str());
        if (first != 0 && second != 0) return;  // not made: the passes say why
        if (!reserved_name.empty()) ::unlink(reserved_name.c_str());
        reserved_name.clear();
        if (tries == 15) return;
    }
}

const std::string& temporary_name(int which) { return which == 1 ? temp1 : temp2; }

void mark_temporaries_used() { temporaries_used = true; }

// Only unlink: this also runs inside the interrupt handler.
void remove_temporaries() {
    if (temporaries_used || temporaries_claimed) {
        if (!temp1.empty()) ::unlink(temp1.c_str());
        if (!temp2.empty()) ::unlink(temp2.c_str());
    }
    if (!reserved_name.empty()) ::unlink(reserved_name.c_str());
}

void on_interrupt(int) {
    // A pass still running (the driver alone was interrupted) ends first, so
    // that it removes its own output and no longer reads the temporaries.
    end_running_process();
    remove_temporaries();
    ::_exit(2);
}

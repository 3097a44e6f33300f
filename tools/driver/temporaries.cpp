// The two temporary names shared by every operand, their removal at the end,
// on a failure that stops the driver, and on Ctrl-C.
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

}  // namespace

void make_temporary_names() {
    // -t, else VTTEMP, else this system's temporary directory (TMPDIR, or
    // TMP as other systems name it), else the current directory. An empty
    // value counts as none, as an empty variable is unset on other systems.
    std::optional<std::string> directory = driver_options.temp_dir;
    for (const char* variable : {"VTTEMP", "TMPDIR", "TMP"})
        if (!directory || directory->empty()) directory = get_environment(variable);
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

const std::string& temporary_name(int which) { return which == 1 ? temp1 : temp2; }

void mark_temporaries_used() { temporaries_used = true; }

// Only unlink: this also runs inside the interrupt handler.
void remove_temporaries() {
    if (temporaries_used) {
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

#include "tools/common/fatal.h"

#include <cstdlib>
#include <unistd.h>

#include "tools/common/options.h"
#include "tools/common/strutil.h"

std::string_view write_stderr(std::string_view text) {
    // A name from the command line or a file reaches the terminal with its
    // control characters as codes, as every message shows them.
    const std::string shown = visible_text(text);
    size_t done = 0;
    while (done < shown.size()) {
        ssize_t n = ::write(2, shown.data() + done, shown.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    return text;
}

void report_fatal(std::string_view message, std::string_view argument) {
    write_stderr(program_name);
    write_stderr(": ");
    write_stderr(message);
    write_stderr(argument);
    write_stderr("\n");
    std::exit(1);
}

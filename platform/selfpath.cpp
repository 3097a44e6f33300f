/*
 * Resolves the /proc/self/exe link, using the returned length because readlink adds no terminator.
 */
#include "platform/selfpath.h"

#include <climits>
#include <unistd.h>

std::string self_program_path(const std::string& argv0) {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n > 0) return std::string(buf, size_t(n));
    return argv0;
}

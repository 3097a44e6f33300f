/*
 * Reserves a unique file name in a directory by creating the file.
 */
#include "platform/tempname.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

std::string make_temp_name(const std::string& directory) {
    std::string dir = directory;
    for (auto& c : dir) {
        if (c == '\\') c = '/';  // both separators are accepted on input
    }
    // An empty directory stays empty; a slash would mean the root.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string tmpl = dir + "vtXXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return "";
    close(fd);
    return tmpl;
}

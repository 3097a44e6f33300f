/*
 * Looks up environment variables through getenv.
 */
#include "platform/environ.h"

#include <cstdlib>

std::optional<std::string> get_environment(const char* name) {
    const char* v = std::getenv(name);
    // A variable set but empty still yields a string.
    if (!v) return std::nullopt;
    return std::string(v);
}

bool vtdebug_set() { return std::getenv("VTDEBUG") != nullptr; }

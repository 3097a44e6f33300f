// Environment access.
#pragma once

#include <optional>
#include <string>

std::optional<std::string> get_environment(const char* name);
// True when VTDEBUG is set; every console program notes it, nothing depends on it.
bool vtdebug_set();

// Wildcard search of a directory.
#pragma once

#include <string>
#include <vector>

// The names (not paths) in the pattern's directory that match its last
// component ("*" any run, "?" one character), directories included, in sorted order
// with their own case. "/" and "\" both separate the directory part.
std::vector<std::string> find_wildcard_matches(const std::string& pattern);
// True when `name` matches the wildcard `pattern` ("*", "?").
bool wildcard_match(const std::string& pattern, const std::string& name);

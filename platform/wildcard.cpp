/*
 * Matches names against "*" and "?" patterns and lists the entries of one directory that fit. The
 * search splits its pattern at the last separator, opens the part before it and tests each entry
 * name against the rest with the matcher. Wildcards therefore work in the last component only, and
 * letters compare case-sensitively.
 */
#include "platform/wildcard.h"

#include <algorithm>
#include <dirent.h>

bool wildcard_match(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p; ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and where its run starts; the run is empty at first and grows
            // only when a later character fails to match.
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // Lets the last star take one more character and retries from there. With "*ab" and
            // "aab", the "b" fails against the second "a", so the star takes the first "a" and
            // "ab" then matches the rest.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> find_wildcard_matches(const std::string& pattern) {
    size_t cut = pattern.find_last_of("/\\");
    // Keeps the separator, so "/x*" opens "/" rather than an empty path; a pattern without one
    // searches the current directory.
    std::string dir = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
    std::string leaf = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    for (auto& c : dir) if (c == '\\') c = '/';
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened gives the same empty result as one without matches.
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (wildcard_match(leaf, name)) out.push_back(name);
    }
    closedir(d);
    // readdir returns entries in no set order, so the sort is what makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

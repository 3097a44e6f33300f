// A shared library checked before the loader maps it. The loader maps a
// library's segments as its program headers describe them and reads its
// dynamic section from memory: a file cut short, or headers pointing past
// its end, make the first touch of such a page end the whole program
// (SIGBUS), and headers that contradict the file's sections make the loader
// write or call where nothing is. The check reads only the file's headers,
// its dynamic section and its relocation tables, and refuses a file whose
// parts do not lie inside it or do not agree with one another.
#pragma once

#include <string>

// True when `path` is a regular file holding a shared library of this
// machine's kind whose headers, segments, sections and dynamic tables lie
// within the file and agree; otherwise false and `why` says what is wrong.
bool shared_object_fits(const std::string& path, std::string* why = nullptr);

// Dynamic libraries loaded at run time by the name a program knows them by
// ("BDMPOD.DLL"), mapped to our shared libraries ("libbdmpod.so"), and their
// exports found by name.
//
// A bare name is searched for as the system searches for a library a
// program loads: first in a directory a program or test has named
// (set_library_directory), then in the running program's own directory,
// then in the current directory, then by the loader's standard search. A
// name with a directory part is opened as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The shared library file name of a library name: the directory part is
// dropped, a ".dll" ending (any case) goes, the rest is lower-cased and
// becomes "lib<name>.so"; a name ending in ".so" is kept as it is.
std::string shared_library_name(std::string_view name);

// An opened library; null when it could not be opened.
using LibraryHandle = void*;

// Opens the library (RTLD_NOW | RTLD_LOCAL); null when no file of that name
// opens. A file named with its directory is first checked whole
// (`shared_object_fits`): one cut short or with inconsistent headers is
// not opened. `error`, when given, receives the loader's last message.
LibraryHandle load_library(std::string_view name, std::string* error = nullptr);
// The address of an export; null when the library has no such name.
void* library_symbol(LibraryHandle handle, const char* name);
// Closes the library; the handle is no longer valid.
void free_library(LibraryHandle handle);
// The file a loaded library came from ("" when unknown).
std::string library_file(LibraryHandle handle);

// A directory searched before the others for bare names (none: not searched).
void set_library_directory(std::optional<std::string> directory);

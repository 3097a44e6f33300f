/*
 * Turns a library name into a shared library's file name, finds that file and opens it with
 * dlopen. load_library opens a name with a directory part directly and tries a list of directories
 * for a bare one; both ways end in open_file, which checks a file named by path before it is
 * mapped. The directory given to set_library_directory is a file-wide variable read at each
 * bare-name load, so it must be set before the load it should affect.
 */
#include "platform/dynlib.h"

#include <cctype>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <vector>

#include "platform/elf_check.h"
#include "platform/selfpath.h"

namespace {

std::optional<std::string> first_directory;

// `end` must be given in lower case, since only `text` is folded: "BDMPOD.DLL" matches ".dll".
bool ends_with_nocase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

LibraryHandle open_file(const std::string& path, std::string* error)
{
    // A file of ours is checked before it is mapped: a library cut short
    // or with headers past its end would end the program at the first touch
    // of a missing page. Bare names go to the loader's own search.
    std::string why;
    if (path.find('/') != std::string::npos && !shared_object_fits(path, &why)) {
        if (error != nullptr)
            *error = why;
        return nullptr;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) {
        // Reading dlerror also clears it, so the text is fetched once and kept.
        const char* text = ::dlerror();
        *error = text != nullptr ? text : "cannot open " + path;
    }
    return handle;
}

}  // namespace

std::string shared_library_name(std::string_view name)
{
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (ends_with_nocase(name, ".so"))
        return std::string(name);
    if (ends_with_nocase(name, ".dll"))
        name.remove_suffix(4);
    std::string stem;
    for (char c : name)
        stem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "lib" + stem + ".so";
}

LibraryHandle load_library(std::string_view name, std::string* error)
{
    namespace fs = std::filesystem;
    if (name.find_first_of("/\\") != std::string_view::npos) {
        std::string path(name);
        for (char& c : path)
            if (c == '\\')
                c = '/';
        fs::path p(path);
        // The directory stays but the file name is still mapped: "a\X.DLL" opens "a/libx.so".
        return open_file((p.parent_path() / shared_library_name(name)).string(), error);
    }
    const std::string file = shared_library_name(name);
    std::vector<fs::path> directories;
    if (first_directory)
        directories.emplace_back(*first_directory);
    directories.push_back(fs::path(self_program_path("")).parent_path());
    std::error_code ec;
    directories.push_back(fs::current_path(ec));
    for (const fs::path& dir : directories) {
        // An empty entry, such as a current directory that cannot be read, would turn the
        // candidate into a bare relative name.
        if (dir.empty())
            continue;
        fs::path candidate = dir / file;
        // A file that fails to open does not end the search, so after a later success `error` can
        // still hold the earlier message.
        if (fs::is_regular_file(candidate, ec))
            if (LibraryHandle handle = open_file(candidate.string(), error))
                return handle;
    }
    return open_file(file, error);
}

void* library_symbol(LibraryHandle handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return ::dlsym(handle, name);
}

void free_library(LibraryHandle handle)
{
    if (handle != nullptr)
        ::dlclose(handle);
}

std::string library_file(LibraryHandle handle)
{
    if (handle == nullptr)
        return "";
    struct link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return "";
    return map->l_name;
}

void set_library_directory(std::optional<std::string> directory) { first_directory = std::move(directory); }

// Build-time packer: gathers relocatable objects into one library file so that
// the linker's rescan loads only the members a program needs. Not shipped.
//
//   vlibpack -o library object...
//
// Every public symbol that a member defines goes into the directory.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/asm/object_reader.h"
#include "tools/asm/object_writer.h"
#include "tools/common/cmdfile.h"

namespace {

std::string base_name(const std::string& path) {
    // With lib/crc.o the separator is at index 3, so substr(4) yields crc.o; a path without a
    // separator is used whole.
    size_t cut = find_last_separator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int fail(const std::string& text) {
    std::fprintf(stderr, "vlibpack: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string output;
    std::vector<std::string> inputs;
    for (size_t i = 0; i < args.size(); ++i) {
        // A -o in last place has no value to take and falls through to the inputs; a repeated -o
        // replaces the earlier output name.
        if (args[i] == "-o" && i + 1 < args.size())
            output = args[++i];
        else
            inputs.push_back(args[i]);
    }
    if (output.empty() || inputs.empty()) return fail("usage: vlibpack -o library object...");

    LibraryFile library;
    for (const std::string& path : inputs) {
        std::vector<uint8_t> bytes;
        if (!read_file_bytes(path, bytes)) return fail("can't open file " + path);
        LibraryModule member;
        member.name = base_name(path);
        ObjectReadResult r = read_object_file(bytes, member.object);
        if (!r || member.object.is_linked()) return fail("bad object file " + path);
        // The index is taken before the push, so it is the slot this member is about to fill: 0
        // for the first object. The move into the library has to wait until the loop is done
        // reading the symbols.
        size_t index = library.modules.size();
        for (const SymbolRecord& s : member.object.symbols)
            if ((s.flags & SF_DEFINED) && (s.flags & SF_PUBLIC)) {
                // The scan also sees entries just added from this same object, so a repeat within
                // one file is refused too.
                for (const LibraryDirectoryEntry& e : library.directory)
                    if (e.symbol == s.name) return fail("symbol " + s.name + " defined twice, again in " + path);
                library.directory.push_back({s.name, index, 0});
            }
        library.modules.push_back(std::move(member));
    }
    // The library is built in memory first, so a bad input or a failed encoding returns before the
    // output file is touched.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!write_library_bytes(library, bytes, error)) return fail(error);
    if (!write_file_bytes(output, bytes)) return fail("can't write file " + output);
    return 0;
}

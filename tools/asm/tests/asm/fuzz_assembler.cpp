// Fuzz target: arbitrary source text with include files through the whole
// assembler, in process. Nothing may crash or hang. Input: one byte choosing
// processor and options, then the source; a zero byte ends the source and
// starts the include file "a.inc", a second one starts "b.inc" (also read as
// the -h header when chosen). Both are found in an include directory. Each run
// writes its files into one scratch directory of the process.
//
// Built three times: with low work bounds, so that runs stay quick whatever
// repeat counts the input asks for, (VT_SHIPPED_BOUNDS) with the bounds the
// program ships with, and (VT_LAST_PASS_BOTH_WAYS) with low bounds, running
// each input twice, the last pass from the record of the first and on the
// source (the test variable VTASM_NO_REPLAY): the object, listing and error
// file must be the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tools/asm/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
#ifndef VT_SHIPPED_BOUNDS
    asm_statement_limit = 2000;
    asm_reserve_limit = 4096;
#endif
    const std::string& dir = test_support::process_scratch_directory("vam12fuzz");
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        size_t cut = text.find('\0');
        part = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
    const std::string source = dir + "/f.s";
    if (!test_support::write_file(source, parts[0]) || !test_support::write_file(dir + "/a.inc", parts[1]) ||
        !test_support::write_file(dir + "/b.inc", parts[2]))
        return 0;
    static const char* processors[] = {"", "s12", "sp", "x"};
    const uint8_t choice = data[0];
    std::vector<std::string> args = {"vam12", "+e" + dir + "/f.err", "-o", dir + "/f.o", "-i", dir};
    if (processors[choice & 3][0]) args.push_back(std::string("-n") + processors[choice & 3]);
    if (choice & 0x04) args.push_back("-b");
    if (choice & 0x08) args.push_back("+l" + dir + "/f.ls");
    if (choice & 0x10) args.push_back("-xx");
    else if (choice & 0x20) args.push_back("-x");
    if (choice & 0x40) args.push_back("-c");
    if (choice & 0x80) args.push_back("-hb.inc");
    args.push_back(source);
#ifdef VT_LAST_PASS_BOTH_WAYS
    setenv("VTASM_FIXED_DATE", "1 Jan 2000 00:00", 1);
    auto outputs = [&dir]() {
        std::string all;
        for (const char* name : {"f.o", "f.ls", "f.err"}) {
            std::string path = dir + "/" + name;
            all += std::filesystem::exists(path) ? "[" + test_support::read_file(path) + "]" : "-";
            std::filesystem::remove(path);
        }
        return all;
    };
    outputs();
    assembler_main(args);
    std::string from_record = outputs();
    setenv("VTASM_NO_REPLAY", "1", 1);
    assembler_main(args);
    unsetenv("VTASM_NO_REPLAY");
    if (outputs() != from_record) __builtin_trap();
#else
    assembler_main(args);
#endif
    return 0;
}

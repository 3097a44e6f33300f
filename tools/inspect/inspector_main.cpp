// The object inspector program: options, the loop over the files and the
// failures it counts.
#include <cstdio>
#include <optional>

#include "tools/asm/object_reader.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/inspect/inspector.h"

namespace {

// Where the listing goes: standard output, or the result file.
std::FILE* listing = stdout;
std::string listing_path;

void emit(const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), listing);
}

// A short read ends the program at once; a result file is not left half-written.
[[noreturn]] void fail_read(size_t count) {
    std::fflush(listing);
    if (listing != stdout) {
        std::fclose(listing);
        std::remove(listing_path.c_str());
    }
    write_stderr("read error (" + std::to_string(count) + ")\n");
    std::exit(1);
}

// Prints one file; false when it could not be opened or is not a file the
// inspector reads.
bool inspect_file(const std::string& path, InspectFlags& flags, bool more_follow) {
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(path, bytes)) {
        write_stderr("can't open " + path + "\n");
        return false;
    }
    ObjectFile file;
    ObjectReadResult r = read_object_file(bytes, file);
    if (r.status == ObjectReadStatus::short_file) fail_read(r.wanted);
    bool ok = r && has_printed_bytes({file, bytes});
    if (ok) {
        apply_option_rules(flags);
        InspectedFile in{file, bytes};
        std::string out;
        if (flags.header) print_object_header(out, in, flags);
        if (flags.info) print_info_section(out, in);
        if (flags.sections) print_sections(out, in, flags);
        if (flags.symbols) print_symbols(out, in, flags);
        if (flags.debug) print_debug_symbols(out, in, flags);
        emit(out);
    } else {
        write_stderr("bad file format\n");
    }
    if (more_follow) emit("\n");
    return ok;
}

}  // namespace

int inspector_main(std::vector<std::string> args) {
    tool_version = "V4.5.3";
    tool_build_date = "01 Mar 2016";
    InspectFlags flags;
    std::optional<std::string> result_file;
    const OptionEntry table[] = {
        {"d    output data flows", &flags.data},
        {"h    output header", &flags.header},
        {"i    display info section", &flags.info},
        {"n    output sections", &flags.sections},
        {"o*   result file name", &result_file},
        {"r    output reloc flows", &flags.relocs},
        {"s    output symbol table", &flags.symbols},
        {"v    display file addresses", &flags.verbose},
        {"x    output debug symbols", &flags.debug},
    };
    parse_options(args, "Object Inspector", "files", table);

    if (result_file && !args.empty()) {
        listing_path = native_path(*result_file);
        listing = std::fopen(listing_path.c_str(), "w");
        if (!listing) {
            listing = stdout;
            write_stderr("can't create " + *result_file + "\n");
            return 1;
        }
    }
    int failures = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args.size() > 1) emit("************* " + args[i] + ":\n");
        if (!inspect_file(args[i], flags, i + 1 < args.size())) ++failures;
    }
    if (listing != stdout) std::fclose(listing);
    else std::fflush(stdout);
    return failures ? 1 : 0;
}

int main(int argc, char** argv) {
    return inspector_main(std::vector<std::string>(argv, argv + argc));
}

// The object inspector program: options, the loop over the files and the
// failures it counts.
#include <cstdio>
#include <optional>

#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "tools/asm/object_reader.h"
#include "tools/common/alloc.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/inspect/inspector.h"

namespace {

// Where the listing goes: standard output, or the result file.
std::FILE* listing = stdout;
std::string listing_name;  // the result file as given

void emit(const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), listing);
}

void message(const std::string& text) { write_stderr(program_name + ": " + text + "\n"); }

// A short read ends the program at once; a result file is not left half-written.
[[noreturn]] void fail_read(size_t count) {
    if (listing != stdout) discard_output_file(listing);
    else std::fflush(stdout);
    message("read error (" + std::to_string(count) + ")");
    std::exit(1);
}

// Prints one file; false when it could not be opened or is not a file the
// inspector reads. With several files, one of another kind is named as the
// linker names it ("NAME: bad file format"); alone it needs no name.
bool inspect_file(const std::string& path, InspectFlags& flags, bool several, bool more_follow) {
    std::vector<uint8_t> bytes;
    std::string kind;
    if (!read_file_bytes(path, bytes, &kind)) {
        message(kind.empty() ? "can't open " + path : not_a_file_text(path, kind));
        return false;
    }
    std::string out;
    size_t wanted = 0;
    InspectResult result = inspect_bytes(bytes, flags, out, wanted);
    emit(out);
    if (result == InspectResult::read_error) fail_read(wanted);
    if (result == InspectResult::bad_format) message(several ? path + ": bad file format" : "bad file format");
    if (more_follow) emit("\n");
    return result == InspectResult::printed;
}

}  // namespace

int inspector_main(std::vector<std::string> args) {
    tool_version = "V4.5.3";
    tool_build_date = "01 Mar 2016";
    // No handler of its own: an interrupt only takes the unfinished result file away.
    install_interrupt_cleanup();
    end_when_memory_runs_out();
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

    // Nothing is written over a file the run reads.
    forget_run_files();
    for (const std::string& path : args) note_input_file(native_path(path), "object");
    if (result_file && !args.empty()) note_output_file(native_path(*result_file), "result file");
    else note_standard_output();
    if (std::string clash = find_file_clash(); !clash.empty()) {
        message(clash);
        return 1;
    }
    if (result_file && !args.empty()) {
        listing_name = *result_file;
        listing = create_output_file(native_path(*result_file));
        if (!listing) {
            listing = stdout;
            message("can't create " + *result_file);
            return 1;
        }
    }
    int failures = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args.size() > 1) emit("************* " + args[i] + ":\n");
        if (!inspect_file(args[i], flags, args.size() > 1, i + 1 < args.size())) ++failures;
    }
    if (listing != stdout) {
        // A result file that lists nothing (every file failed) is not left behind.
        if (failures == int(args.size())) {
            discard_output_file(listing);
        } else if (!commit_output_file(listing)) {
            message("can't write " + listing_name);
            return 1;
        }
        listing = stdout;
    } else if (!flush_standard_output()) {
        message("can't write standard output");
        return 1;
    }
    return failures ? 1 : 0;
}

int main(int argc, char** argv) {
    return inspector_main(std::vector<std::string>(argv, argv + argc));
}

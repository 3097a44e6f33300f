// Fuzz target: an arbitrary configuration file read by the driver and its
// option macros applied, in process. Nothing may crash; a file that is
// accepted leaves every list within its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tools/common/cmdfile.h"
#include "tools/driver/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string& dir = test_support::process_scratch_directory("vtm12fuzz");
    const std::string path = dir + "/vtm12.vtf";
    if (!test_support::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    // The option parser ends the program on -help and -vers, as the driver
    // must: such files are left out.
    std::vector<CommandFileWord> words;
    if (!read_command_file(path, words)) {
        for (const CommandFileWord& w : words)
            if (w.text.starts_with("-help") || w.text.starts_with("-vers")) return 0;
    }
    driver_options = DriverOptions{};
    driver_options.config_file = path;
    reset_driver_config();
    if (!read_driver_config() || !apply_option_macros()) return 0;
    const DriverOptions& o = driver_options;
    for (const OptionList* list : {&o.assembler, &o.defines, &o.generator, &o.includes, &o.optimizer,
                                   &o.parser, &o.selections, &o.macro_definitions})
        if (list->count() < 0 || list->count() > 128) __builtin_trap();
    return 0;
}

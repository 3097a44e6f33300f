// Include directories built into a pass command come back unchanged when the
// pass splits its command line, whatever blanks and backslashes they hold.
#include <string>

#include "tools/driver/command_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    OptionList list(16);
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= text.size() && entries.size() < 16) {
        size_t end = text.find('\n', start);
        std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A double quote cannot be written inside a quoted directory; "&" entries go last.
        if (entry.find('"') == std::string::npos && (entry.empty() || entry[0] != '&')) {
            entries.push_back(entry);
            list.add({entry, 0});
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    command_begin();
    append_option_list('i', list);
    std::vector<std::string> args = split_command_text(command_text());
    if (args.size() != 2 * entries.size()) __builtin_trap();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (args[2 * i] != "-i" || args[2 * i + 1] != entries[i]) __builtin_trap();
    }
    split_command_text(text);
    return 0;
}

// The driver's configuration file and the option macros it defines.
#include <cstdio>
#include <vector>

#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/driver/driver.h"

namespace {

// One option macro: options for the four passes, then the names of the
// macros it excludes.
struct OptionMacro {
    // The text before the first colon of the definition; selections and the exclusion fields of
    // other macros refer to it.
    std::string name;
    // Set when a selection first uses the macro. It stops a second selection from adding the
    // options again and marks the macro for the exclusion check.
    bool applied = false;
    // Fields 0 to 3 hold the parser, generator, optimizer and assembler options, and those from 4
    // on the excluded names. The definition fast:-a,,-b,,small gives "-a", "", "-b", "" and
    // "small".
    std::vector<std::string> fields;
};

// In the order of their definitions.
std::vector<OptionMacro> macros;

// The result points into the vector, so it holds only until macros is next inserted into or
// cleared.
OptionMacro* find_macro(const std::string& name) {
    for (auto& m : macros) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

void print_error(const std::string& text) { write_stderr(text); }

}  // namespace

void reset_driver_config() { macros.clear(); }

// Fills driver_options from the file, then turns the collected definitions into macros, which
// apply_option_macros needs in place. A file that cannot be read or parsed ends the work at once,
// while faulty definitions are all reported before false is returned.
bool read_driver_config() {
    DriverOptions& o = driver_options;
    const std::string path = o.config_file ? *o.config_file
                                           : driver_location.directory + driver_location.base + ".vtf";
    std::vector<CommandFileWord> words;
    if (auto error = read_command_file(path, words)) {
        print_error(*error + "\n");
        return false;
    }
    // The entries point straight into driver_options, so options read before a failure may already
    // be stored there.
    const OptionEntry table[] = {
        {"a*>  assembler options", &o.assembler},
        {"ce*  path for error files", &o.error_dir},
        {"cl*  path for listings", &o.listing_dir},
        {"co*  path for objects", &o.object_dir},
        {"d*>  define symbol", &o.defines},
        {"eg   eclipse error messages", &o.eclipse},
        {"ex   prefix executables", &o.prefix_exe},
        {"e    create error file", &o.error_file},
        {"g*>  code generator options", &o.generator},
        {"i*>  path for include", &o.includes},
        {"l    create listing", &o.listing},
        {"m*>  macro definition", &o.macro_definitions},
        {"no   do not use optimizer", &o.no_optimizer},
        {"o*>  optimizer options", &o.optimizer},
        {"p*>  parser options", &o.parser},
        {"t*   path for temporary files", &o.temp_dir},
        {"+*>   select compiler option", &o.selections},
    };
    std::vector<std::string> args{""};
    for (auto& w : words) args.push_back(std::move(w.text));
    std::string failure;
    if (!parse_option_words(args, "", nullptr, table, failure)) {
        print_error(failure + "\n");
        return false;
    }
    // Words the parser leaves over are not options, and the file may hold nothing else; only the
    // first is named in the message.
    if (!args.empty()) {
        print_error("invalid option " + args[0] + " in configuration file\n");
        return false;
    }

    // Definitions from the last given to the first; each goes before the
    // ones recorded so far, so the list keeps the order of the file.
    bool failed = false;
    auto definitions = o.macro_definitions.in_order();
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it) {
        const std::string& text = (*it)->text;
        size_t colon = text.find(':');
        if (colon == std::string::npos) {
            print_error("bad macro definition: " + text + "\n");
            failed = true;
            continue;
        }
        OptionMacro macro;
        macro.name = text.substr(0, colon);
        // A repeated name is still recorded, but the whole read then fails.
        if (find_macro(macro.name)) {
            print_error("macro " + macro.name + " redefined\n");
            failed = true;
        }
        size_t start = colon + 1;
        for (;;) {
            size_t comma = text.find(',', start);
            // Empty fields are kept because the position decides which pass gets the text. A
            // definition that ends at its colon yields one empty field.
            macro.fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                                 : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        macros.insert(macros.begin(), std::move(macro));
    }
    return !failed;
}

bool apply_option_macros() {
    DriverOptions& o = driver_options;
    struct PassList {
        OptionList* list;
        const char* full_message;
    };
    // The order must match fields 0 to 3 of a macro, since the same index picks both the field and
    // its list.
    const PassList pass_lists[] = {
        {&o.parser, "too many parser options\n"},
        {&o.generator, "too many generator options\n"},
        {&o.optimizer, "too many optimizer options\n"},
        {&o.assembler, "too many assembler options\n"},
    };
    bool failed = false;
    auto selections = o.selections.in_order();
    // From the last given to the first: the configuration file's selections
    // come before the command line's.
    for (auto it = selections.rbegin(); it != selections.rend(); ++it) {
        const std::string& name = (*it)->text;
        OptionMacro* macro = find_macro(name);
        if (!macro) {
            print_error("unknown macro " + name + "\n");
            failed = true;
            continue;
        }
        if (macro->applied) continue;
        macro->applied = true;
        // The check covers the macros applied so far. A conflict makes the result false, but the
        // loop goes on, so further errors are reported in the same run.
        for (size_t f = 4; f < macro->fields.size(); ++f) {
            for (const auto& other : macros) {
                if (other.applied && other.name == macro->fields[f]) {
                    print_error("macros " + macro->name + " and " + other.name + " are exclusive\n");
                    failed = true;
                }
            }
        }
        // A macro may have fewer than four fields; the passes without one get nothing. Empty
        // fields are skipped so that no empty entry, which append_option_list could write as a
        // lone "-", reaches a list.
        for (size_t k = 0; k < 4 && k < macro->fields.size(); ++k) {
            if (macro->fields[k].empty()) continue;
            // The whole field is added as one entry, and a refused one fails the call after the
            // remaining selections have been handled.
            if (!pass_lists[k].list->add({macro->fields[k], 0})) {
                print_error(pass_lists[k].full_message);
                failed = true;
            }
        }
    }
    return !failed;
}

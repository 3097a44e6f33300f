// Helpers of the optimiser tests: blocks loaded from text, lines found by
// their text, and optimiser runs with chosen rules switched on.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "tools/optim/asmline.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/optimizer.h"
#include "tools/optim/reader.h"
#include "tools/optim/rules.h"

namespace optim_test {

// Loads `body` as one function block and builds its label tables.
inline void load_block(std::string_view body) {
    discard_block();
    reset_reader();
    run_state() = OptimizerRunState{};
    std::istringstream in("; 1\n; 2\n; 3\nFL:\n" + std::string(body) + "FL:\n");
    LineSource source(in);
    read_block(source);
    build_label_tables();
}

// The line whose rendered form (tabs as blanks, no line end) is `text`,
// the `nth` such line counting from 0.
inline AsmLine* find_line(std::string_view text, int nth = 0) {
    for (AsmLine* l = block_list().head; l; l = l->next) {
        std::string shown = l->is_instruction() ? std::string(mnemonic_name(l)) + " " + l->text() : l->text();
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        if (shown == text && nth-- == 0) return l;
    }
    return nullptr;
}

// A -d text that switches off every rule but those named in `keep`.
inline std::string disable_all_but(std::string_view keep = "") {
    std::string text;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        for (char digit = '0'; digit <= '7'; ++digit) {
            std::string id{letter, digit};
            if (keep.find(id) == std::string_view::npos && id != "Z0") text += id;
        }
    return text;
}

// The function body of a one-function file after optimising with only `keep` on.
inline std::string optimize_body(std::string_view body, std::string_view keep, bool comments = false) {
    OptimizerOptions options;
    options.keep_comments = comments;
    options.disable_text = disable_all_but(keep);
    std::string out = optimize_text("; 1\n; 2\n; 3\n_f:\nFL:\n" + std::string(body) + "FL:\n", options);
    size_t start = out.find("_f:\n");
    return start == std::string::npos ? out : out.substr(start + 4);
}

}  // namespace optim_test

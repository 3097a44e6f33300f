// The frame records of the debug directives. A .dentry text ends in the
// bytes the prologue pushed ("file~name:-offset.pushed"), and the .dcall
// header after it begins with those bytes plus the return frame
// ("frames,arguments,name"). When the rules take a push or a frame
// allocation out of the prologue, both follow, so that a stack walk finds
// the return address where the code leaves it.
#include "tools/optim/frame_records.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/optim/asmline.h"
#include "tools/optim/mnemonics.h"

bool is_directive(const AsmLine* line, std::string_view word) {
    if (!line->is_other()) return false;
    std::string_view t = line->text();
    size_t i = t.find_first_not_of(" \t");
    return i != std::string_view::npos && t.substr(i, word.size()) == word &&
           (t.size() == i + word.size() || t[i + word.size()] == ' ' || t[i + word.size()] == '\t');
}

namespace {

// The bytes an instruction pushes (negative: pulls); nothing when it changes
// SP in another way.
bool stack_change(const AsmLine* x, int& bytes) {
    bytes = 0;
    if (!(x->writes & kSP)) return true;
    const std::string_view n = mnemonic_name(x);
    if (n == "pshd" || n == "pshx" || n == "pshy" || n == "pshcw") bytes = 2;
    else if (n == "psha" || n == "pshb" || n == "pshc") bytes = 1;
    else if (n == "puld" || n == "pulx" || n == "puly" || n == "pulcw") bytes = -2;
    else if (n == "pula" || n == "pulb" || n == "pulc") bytes = -1;
    else if (n == "des") bytes = 1;
    else if (n == "ins") bytes = -1;
    else if (n == "leas") {
        const std::string& t = x->text();
        if (t.size() < 3 || t.compare(t.size() - 2, 2, ",s") != 0) return false;
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, 10);
        if (end != t.c_str() + t.size() - 2) return false;
        bytes = int(-v);
    } else {
        return false;
    }
    return true;
}

// Replaces the decimal number of `text` that starts at `at` by its value plus `delta`.
bool adjust_number(std::string& text, size_t at, int delta) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at) return false;
    const long value = std::strtol(text.c_str() + at, nullptr, 10) + delta;
    if (value < 0) return false;
    text.replace(at, end - at, std::to_string(value));
    return true;
}

}  // namespace

bool frame_marker(const AsmLine* line) {
    return is_directive(line, ".dstart") || is_directive(line, ".dentry") || is_directive(line, ".dquit") ||
           is_directive(line, ".dendfn");
}

std::vector<int> prologue_pushes() {
    std::vector<int> pushes;
    if (!block_list().frame_markers) return pushes;
    bool counting = false;
    int total = 0;
    for (AsmLine* l = block_list().head; l; l = l->next) {
        if (is_directive(l, ".dstart")) {
            counting = true;
            total = 0;
        } else if (is_directive(l, ".dentry")) {
            pushes.push_back(counting ? total : -1);
            counting = false;
        } else if (counting && l->is_instruction()) {
            int bytes = 0;
            if (stack_change(l, bytes)) total += bytes;
            else total = -1, counting = false;
        } else if (counting && l->is_label()) {
            counting = false;  // another way into the prologue: not a straight count
            total = -1;
        }
    }
    return pushes;
}

void fix_frame_records(const std::vector<int>& before) {
    if (!block_list().frame_markers) return;
    const std::vector<int> after = prologue_pushes();
    if (after.size() != before.size()) return;
    size_t k = 0;
    int delta = 0;
    bool header_due = false;
    for (AsmLine* l = block_list().head; l; l = l->next) {
        if (is_directive(l, ".dentry")) {
            const size_t i = k++;
            delta = before[i] >= 0 && after[i] >= 0 ? after[i] - before[i] : 0;
            header_due = delta != 0;
            if (!header_due) continue;
            // "...:-offset.pushed"
            const size_t colon = l->text().rfind(':');
            const size_t dot = colon == std::string::npos ? colon : l->text().find('.', colon);
            if (dot == std::string::npos || !adjust_number(l->text(), dot + 1, delta)) header_due = false;
        } else if (header_due && is_directive(l, ".dcall")) {
            // The header: the first number is the frame bytes.
            const size_t quote = l->text().find('"');
            if (quote != std::string::npos) adjust_number(l->text(), quote + 1, delta);
            header_due = false;
        } else if (header_due && l->is_instruction()) {
            header_due = false;  // no header (a function with a static frame)
        }
    }
}

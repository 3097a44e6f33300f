// Label reference tables: built once per block, kept right by the list
// operations, and merged where labels stand next to each other.
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "tools/optim/asmline.h"

namespace {

bool names_table(const AsmLine* line) {
    std::string_view t = line->text;
    return line->is_other() && t.size() > 6 &&
           (t.substr(0, 7) == "\tdc.w\tL" || t.substr(0, 7) == "\tdc.l\tL");
}

// The block label a table line names: the longest label name at its seventh
// character that is not followed by a digit.
AsmLine* table_target(const AsmLine* line, const std::unordered_map<std::string_view, AsmLine*>& labels) {
    std::string_view rest = std::string_view(line->text).substr(6);
    size_t run = 0;
    while (run < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[run])) ||
                                 rest[run] == '_' || rest[run] == '.'))
        ++run;
    for (size_t n = run; n > 0; --n) {
        if (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) continue;
        auto it = labels.find(rest.substr(0, n));
        if (it != labels.end()) return it->second;
    }
    return nullptr;
}

void replace_label_name(AsmLine* line, std::string_view old_name, std::string_view new_name) {
    if (line->is_instruction()) {
        size_t comma = line->text.rfind(',');
        size_t start = comma == std::string::npos ? 0 : comma + 1;
        line->text.replace(start, std::string::npos, new_name);
    } else if (line->text.size() >= 6) {
        line->text.replace(6, old_name.size(), new_name);
    }
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Adds the names that `text` mentions, from `start` on, to `names`.
void collect_names(std::string_view text, size_t start, std::unordered_set<std::string_view>& names) {
    for (size_t i = start; i < text.size();) {
        if (!is_name_char(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && is_name_char(text[j])) ++j;
        names.insert(text.substr(i, j - i));
        i = j;
    }
}

// Names used other than as a branch target or a table entry (an immediate
// table address such as "#L5", a data expression): labels with such a use
// must stay as they are.
std::unordered_set<std::string_view> names_used_elsewhere(const LineList& list) {
    std::unordered_set<std::string_view> names;
    auto scan = [&](const AsmLine* line) {
        if (line->is_label()) return;
        std::string_view t = line->text;
        if (line->is_instruction()) {
            if (line->writes & kBranch) t = t.substr(0, t.size() - last_operand(t).size());
            collect_names(t, 0, names);
        } else if (names_table(line)) {
            size_t i = 6;
            while (i < t.size() && is_name_char(t[i])) ++i;
            collect_names(t, i, names);
        } else {
            collect_names(t, 0, names);
        }
    };
    for (const AsmLine* l = list.head; l; l = l->next) {
        scan(l);
        for (const AsmLine* a = l->attached; a; a = a->next) scan(a);
    }
    return names;
}

}  // namespace

std::optional<std::string> build_label_tables() {
    line_changed();
    LineList& list = block_list();
    std::unordered_map<std::string_view, AsmLine*> labels;
    const auto elsewhere = names_used_elsewhere(list);
    for (AsmLine* l = list.first_label; l; l = l->next_label) {
        l->refs = std::make_unique<LabelRefs>();
        labels.emplace(label_name(l), l);
        if (elsewhere.count(label_name(l))) l->kind |= kUntouchable;
    }
    for (AsmLine* line = list.head; line; line = line->next) {
        AsmLine* label = nullptr;
        if (line->is_instruction() && (line->writes & kBranch)) {
            auto it = labels.find(last_operand(line->text));
            if (it != labels.end()) {
                label = it->second;
                line->kind |= kNamesLabel;
            }
        } else if (names_table(line)) {
            label = table_target(line, labels);
        }
        if (label) attach_reference(label, line);
    }
    index_label_names();
    for (AsmLine* l = list.first_label; l;) {
        AsmLine* next = l->next_label;
        l->writes = 0;
        if (l->refs->lines.empty()) {
            if (l->untouchable()) demote_label(l);
            else delete_line(l);
        }
        l = next;
    }
    for (AsmLine* line = list.head; line; line = line->next) {
        if (!line->is_instruction() || !(line->writes & kBranch) || line->target) continue;
        if ((line->reads & kPC) && line->text.compare(0, 1, "[") != 0) return line->text;
        line->writes = (line->writes & ~kBranch) | kExit;
        AsmLine* after = line->next;
        while (after && !after->is_instruction() && !(after->is_other() && after->text.compare(0, 1, "_") == 0))
            after = after->next;
        if (after && after->is_instruction() && !after->untouchable()) line->kind &= uint16_t(~kUntouchable);
    }
    return std::nullopt;
}

void merge_following_labels(AsmLine* l) {
    if (!l->is_label() || l->untouchable()) return;
    while (true) {
        AsmLine* m = l->next;
        while (m && m->is_other()) m = m->next;
        if (!m || !m->is_label() || m->untouchable() || !m->refs) break;
        std::string old_name(label_name(m));
        std::string new_name(label_name(l));
        if (!l->refs) l->refs = std::make_unique<LabelRefs>();
        note_change(l);
        for (AsmLine* r : m->refs->lines) {
            if (!r) continue;
            replace_label_name(r, old_name, new_name);
            line_changed(r);
            r->target = l;
            l->refs->lines.push_back(r);
        }
        m->refs->lines.clear();
        line_changed();
        delete_line(m);
    }
}

void merge_labels() {
    for (AsmLine* l = block_list().first_label; l; l = l->next_label) merge_following_labels(l);
}

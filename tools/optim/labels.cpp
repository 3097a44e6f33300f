// Label reference tables: built once per block, kept right by the list
// operations, and merged where labels stand next to each other.
#include <cctype>
#include <string>
#include <unordered_set>

#include "tools/optim/asmline.h"

namespace {

// The label of `name` that came first in the chain (by its number), if any.
struct Found {
    AsmLine* label = nullptr;
    uint32_t number = 0;
};
Found first_of(const LabelNames& labels, std::string_view name) {
    Found found;
    labels.for_each(name, [&](AsmLine* label, uint32_t number) {
        if (!found.label || number < found.number) found = {label, number};
    });
    return found;
}

// The block label a table line names: the longest label name at its seventh
// character that is not followed by a digit.
Found table_target(const AsmLine* line, const LabelNames& labels) {
    std::string_view rest = std::string_view(line->text()).substr(6);
    size_t run = 0;
    while (run < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[run])) ||
                                 rest[run] == '_' || rest[run] == '.'))
        ++run;
    for (size_t n = run; n > 0; --n) {
        if (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) continue;
        if (Found found = first_of(labels, rest.substr(0, n)); found.label) return found;
    }
    return {};
}

void replace_label_name(AsmLine* line, std::string_view old_name, std::string_view new_name) {
    if (line->is_instruction()) {
        size_t comma = line->text().rfind(',');
        size_t start = comma == std::string::npos ? 0 : comma + 1;
        line->text().replace(start, std::string::npos, new_name);
    } else if (line->text().size() >= 6) {
        line->text().replace(6, old_name.size(), new_name);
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
// must stay as they are. `labels` is set to the number of labels passed.
std::unordered_set<std::string_view> names_used_elsewhere(const LineList& list, size_t& labels) {
    std::unordered_set<std::string_view> names;
    labels = 0;
    auto scan = [&](const AsmLine* line) {
        if (line->is_label()) {
            ++labels;
            return;
        }
        std::string_view t = line->text();
        if (line->is_instruction()) {
            if (line->writes & kBranch) t = t.substr(0, t.size() - last_operand(t).size());
            collect_names(t, 0, names);
        } else if (is_table_entry(line)) {
            size_t i = 6;
            while (i < t.size() && is_name_char(t[i])) ++i;
            collect_names(t, i, names);
        } else {
            collect_names(t, 0, names);
        }
    };
    for (const AsmLine* l = list.head; l; l = l->next) {
        scan(l);
        for (const AsmLine* a = l->attached(); a; a = a->next) scan(a);
    }
    return names;
}

}  // namespace

bool is_table_entry(const AsmLine* line) {
    if (!line->is_other()) return false;
    std::string_view t = line->text();
    return t.size() > 6 && (t.substr(0, 7) == "\tdc.w\tL" || t.substr(0, 7) == "\tdc.l\tL");
}

bool is_table_jump(const AsmLine* line) {
    return line->is_instruction() && mnemonic_name(line) == std::string_view("jmp") && line->text() == "[d,pc]";
}

std::optional<std::string> build_label_tables() {
    line_changed();
    LineList& list = block_list();
    size_t label_count = 0;
    const auto elsewhere = names_used_elsewhere(list, label_count);
    // The block's labels by name while their references are found, each
    // with the number of its place in the chain.
    LabelNames labels;
    labels.reset(label_count);
    std::vector<std::pair<AsmLine*, uint32_t>> numbered;
    numbered.reserve(label_count);
    uint32_t number = 0;
    for (AsmLine* l = list.first_label; l; l = l->next_label()) {
        l->refs() = std::make_unique<LabelRefs>();
        numbered.emplace_back(l, number++);
        if (elsewhere.count(label_name(l))) l->kind |= kUntouchable;
    }
    labels.add_all(numbered);
    // The lines that name a label, found in list order, are put into the
    // labels' tables in the order of the chain (a counting sort by the
    // label's number keeps each label's lines in list order): in a large
    // block each line may name a label anywhere in it, and the labels'
    // tables are then filled one after the other, not each a line at a
    // time. Nothing has been noted of the lines yet: the changes are not
    // logged (the engine forgets them once the tables are built).
    std::vector<uint32_t> first(size_t(number) + 1, 0);
    std::vector<std::pair<uint32_t, AsmLine*>> naming;
    for (AsmLine* line = list.head; line; line = line->next) {
        Found found;
        if (line->is_instruction() && (line->writes & kBranch)) {
            found = first_of(labels, last_operand(line->text()));
            if (found.label) line->kind |= kNamesLabel;
        } else if (is_table_entry(line)) {
            found = table_target(line, labels);
        }
        if (!found.label) continue;
        line->target = found.label;
        naming.emplace_back(found.number, line);
        ++first[found.number + 1];
    }
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<AsmLine*> by_label(naming.size());
    {
        std::vector<uint32_t> at(first.begin(), first.end() - 1);
        for (const auto& [n, line] : naming) by_label[at[n]++] = line;
    }
    // The labels nothing names go before the name index is made: in a
    // large block with branches anywhere a third of them may go, and each
    // would be put into the index only to be taken out again. (Until then
    // the list operations note no merge points either: the first label
    // phase merges everywhere.)
    std::vector<AsmLine*> kept;
    kept.reserve(numbered.size());
    for (const auto& [l, n] : numbered) {
        l->writes = 0;
        if (first[n + 1] == first[n]) {
            if (l->untouchable()) demote_label(l);
            else delete_line(l);
            continue;
        }
        RefList& refs = l->refs()->lines;
        refs.reserve(first[n + 1] - first[n]);
        for (uint32_t i = first[n]; i < first[n + 1]; ++i) refs.push_back(by_label[i]);
        kept.push_back(l);
    }
    index_label_names(kept);
    for (AsmLine* line = list.head; line; line = line->next) {
        if (!line->is_instruction() || !(line->writes & kBranch) || line->target) continue;
        if ((line->reads & kPC) && !is_indirect(line)) return line->text();
        line->writes = (line->writes & ~kBranch) | kExit;
        AsmLine* after = line->next;
        while (after && !after->is_instruction() && !(after->is_other() && after->text().compare(0, 1, "_") == 0))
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
        if (!m || !m->is_label() || m->untouchable() || !m->refs()) break;
        std::string old_name(label_name(m));
        std::string new_name(label_name(l));
        if (!l->refs()) l->refs() = std::make_unique<LabelRefs>();
        note_change(l);
        for (AsmLine* r : m->refs()->lines) {
            if (!r) continue;
            replace_label_name(r, old_name, new_name);
            line_changed(r);
            r->target = l;
            l->refs()->lines.push_back(r);
        }
        m->refs()->lines.clear();
        line_changed();
        delete_line(m);
    }
}

void merge_labels() {
    for (AsmLine* l = block_list().first_label; l; l = l->next_label()) merge_following_labels(l);
}

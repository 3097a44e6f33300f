// Label reference tables: built once per block, kept right by the list
// operations, and merged where labels stand next to each other.
#include <bit>
#include <cctype>
#include <string>
#include <unordered_set>

#include "tools/optim/asmline.h"

namespace {

// The block's labels by name while their references are found: a table of
// open addresses made once for the block, each slot holding a name's hash
// beside its label, so that a lookup reads one slot and the label it finds,
// and nothing is allocated a label.
class LabelsByName {
  public:
    explicit LabelsByName(size_t count) : slots_(std::bit_ceil(2 * count + 2)), mask_(slots_.size() - 1) {}
    // Adds `label` unless a label of its name is there (the first one stays).
    void add(AsmLine* label) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        const std::string_view name = label_name(label);
        const size_t hash = std::hash<std::string_view>{}(name);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.label) {
                s = {hash, label};
                ++used_;
                return;
            }
            if (s.hash == hash && label_name(s.label) == name) return;
        }
    }
    AsmLine* find(std::string_view name) const {
        const size_t hash = std::hash<std::string_view>{}(name);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.label) return nullptr;
            if (s.hash == hash && label_name(s.label) == name) return s.label;
        }
    }

  private:
    struct Slot {
        size_t hash = 0;
        AsmLine* label = nullptr;
    };
    // Twice the slots, each label placed again by its hash (no two names
    // in the table are equal).
    void grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.label) continue;
            size_t i = s.hash & mask_;
            while (slots_[i].label) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    size_t mask_;
    size_t used_ = 0;  // slots that hold a label: at most half of them
};

// The block label a table line names: the longest label name at its seventh
// character that is not followed by a digit.
AsmLine* table_target(const AsmLine* line, const LabelsByName& labels) {
    std::string_view rest = std::string_view(line->text()).substr(6);
    size_t run = 0;
    while (run < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[run])) ||
                                 rest[run] == '_' || rest[run] == '.'))
        ++run;
    for (size_t n = run; n > 0; --n) {
        if (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) continue;
        if (AsmLine* label = labels.find(rest.substr(0, n))) return label;
    }
    return nullptr;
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
    LabelsByName labels(label_count);
    for (AsmLine* l = list.first_label; l; l = l->next_label()) {
        l->refs() = std::make_unique<LabelRefs>();
        labels.add(l);
        if (elsewhere.count(label_name(l))) l->kind |= kUntouchable;
    }
    for (AsmLine* line = list.head; line; line = line->next) {
        AsmLine* label = nullptr;
        if (line->is_instruction() && (line->writes & kBranch)) {
            label = labels.find(last_operand(line->text()));
            if (label) line->kind |= kNamesLabel;
        } else if (is_table_entry(line)) {
            label = table_target(line, labels);
        }
        if (label) attach_reference(label, line);
    }
    // The labels nothing names go before the name index is made: in a
    // large block with branches anywhere a third of them may go, and each
    // would be put into the index only to be taken out again. (Until then
    // the list operations note no merge points either: the first label
    // phase merges everywhere.)
    for (AsmLine* l = list.first_label; l;) {
        AsmLine* next = l->next_label();
        l->writes = 0;
        if (l->refs()->lines.empty()) {
            if (l->untouchable()) demote_label(l);
            else delete_line(l);
        }
        l = next;
    }
    index_label_names();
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

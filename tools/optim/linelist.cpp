// The line list of the current block and its operations.
#include <algorithm>
#include <cstdio>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"

namespace {

LineList list;
OptimizerRunState state;

void unlink(AsmLine* line) {
    if (line->prev) line->prev->next = line->next; else list.head = line->next;
    if (line->next) line->next->prev = line->prev; else list.tail = line->prev;
    line->next = line->prev = nullptr;
}

// Hands the lines glued to `line` on to a neighbour so that they are not lost.
void pass_on_attachments(AsmLine* line) {
    if (!line->attached) return;
    AsmLine* heir = line->prev ? line->prev : line->next;
    if (!heir) {
        for (AsmLine* a = line->attached; a;) {
            AsmLine* n = a->next;
            delete a;
            a = n;
        }
    } else if (!heir->attached) {
        heir->attached = line->attached;
        heir->kind |= kHasAttached;
    } else {
        AsmLine* t = heir->attached;
        while (t->next) t = t->next;
        t->next = line->attached;
    }
    line->attached = nullptr;
    line->kind &= uint16_t(~kHasAttached);
}

}  // namespace

LineList& block_list() { return list; }
OptimizerRunState& run_state() { return state; }

std::string_view mnemonic_name(const AsmLine* line) { return mnemonic_info(line->kind).name; }

std::string_view label_name(const AsmLine* label) {
    std::string_view t = label->text;
    size_t colon = t.find(':');
    return colon == std::string_view::npos ? t : t.substr(0, colon);
}

std::string_view last_operand(std::string_view text) {
    size_t comma = text.rfind(',');
    return comma == std::string_view::npos ? text : text.substr(comma + 1);
}

void append_line(AsmLine* line) { insert_after(list.tail, line); }

AsmLine* insert_after(AsmLine* after, AsmLine* line) {
    line->prev = after;
    line->next = after ? after->next : list.head;
    if (line->next) line->next->prev = line; else list.tail = line;
    if (after) after->next = line; else list.head = line;
    return line;
}

AsmLine* move_after(AsmLine* line, AsmLine* after) {
    AsmLine* old = line->next ? line->next : line->prev;
    if (after == line) return old;
    unlink(line);
    insert_after(after, line);
    return old;
}

void remove_from_chain(AsmLine* label) {
    AsmLine** p = &list.first_label;
    while (*p && *p != label) p = &(*p)->next_label;
    if (*p) *p = label->next_label;
    label->next_label = nullptr;
}

void detach_reference(AsmLine* line) {
    AsmLine* label = line->target;
    line->target = nullptr;
    if (!label || !label->refs) return;
    auto& v = label->refs->lines;
    auto it = std::find(v.begin(), v.end(), line);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

void attach_reference(AsmLine* label, AsmLine* line) {
    line->target = label;
    if (!label->refs) label->refs = std::make_unique<LabelRefs>();
    label->refs->lines.push_back(line);
}

void demote_label(AsmLine* label) {
    remove_from_chain(label);
    forget_marks(label);
    if (label->refs)
        for (AsmLine* r : label->refs->lines)
            if (r && r->target == label) r->target = nullptr;
    label->refs.reset();
    label->kind = uint16_t((label->kind & ~(kLabelLine | kLiveMark | kFlowMark)) | kOtherLine);
    label->reads = label->writes = 0;
}

AsmLine* delete_line(AsmLine* line) {
    if (line->is_label()) {
        remove_from_chain(line);
        forget_marks(line);
        // No line may keep pointing at a label that is gone.
        if (line->refs)
            for (AsmLine* r : line->refs->lines)
                if (r && r->target == line) r->target = nullptr;
        line->refs.reset();
    } else if (line->target) {
        AsmLine* label = line->target;
        detach_reference(line);
        if (label->refs && label->refs->lines.empty()) {
            if (label->untouchable()) demote_label(label);
            else delete_line(label);
        }
    }
    if (state.keep_comments && line->is_instruction()) {
        std::string text = ";***** ";
        text += mnemonic_name(line);
        text += ' ';
        text += line->text;
        if (!state.rule_id.empty()) {
            text += " ***** ";
            text += state.rule_id;
        }
        line->text = std::move(text);
        line->kind = uint16_t(kOtherLine | (line->kind & kHasAttached));
        line->reads = line->writes = 0;
        line->target = nullptr;
        return line;
    }
    AsmLine* result = line->next ? line->next : line->prev;
    pass_on_attachments(line);
    unlink(line);
    delete line;
    return result;
}

void add_reference(AsmLine* line) {
    std::string_view name = last_operand(line->text);
    for (AsmLine* l = list.first_label; l; l = l->next_label) {
        if (label_name(l) == name && l->text.size() == name.size() + 1) {
            attach_reference(l, line);
            if (line->is_instruction()) line->kind |= kNamesLabel;
            return;
        }
    }
}

AsmLine* new_label(AsmLine* before, size_t count) {
    char name[32];
    std::snprintf(name, sizeof name, "LC%03d:", ++state.label_counter);
    AsmLine* label = parse_line(name);
    insert_after(before ? before->prev : list.tail, label);
    label->refs = std::make_unique<LabelRefs>();
    label->refs->lines.reserve(count);
    AsmLine* earlier = nullptr;
    for (AsmLine* p = label->prev; p; p = p->prev)
        if (p->is_label() && p->refs) {
            earlier = p;
            break;
        }
    if (earlier) {
        label->next_label = earlier->next_label;
        earlier->next_label = label;
    } else {
        label->next_label = list.first_label;
        list.first_label = label;
    }
    return label;
}

AsmLine* copy_instruction(const AsmLine* line) {
    std::string text(mnemonic_name(line));
    text += ' ';
    text += line->text;
    AsmLine* copy = parse_line(text);
    copy->reads |= line->reads & (kDPage | kEPage | kPPage);
    return copy;
}

AsmLine* insert_text_after(AsmLine* after, std::string_view text, const AsmLine* source) {
    AsmLine* line = parse_line(text);
    if (source) line->reads |= source->reads & (kDPage | kEPage | kPPage);
    return insert_after(after, line);
}

AsmLine* replace_line(AsmLine* line, std::string_view text) {
    insert_text_after(line, text, line);
    return delete_line(line);
}

AsmLine* instruction_before(AsmLine* line) {
    for (AsmLine* p = line->prev; p; p = p->prev)
        if (p->is_instruction()) return p;
    return nullptr;
}

std::string render_line(AsmLine* line) {
    std::string out;
    if (line->is_instruction()) {
        std::string_view name = mnemonic_name(line);
        if (name.substr(0, 2) == "jb") name = name == "jbr" ? "bra" : name.substr(1);
        out.reserve(name.size() + line->text.size() + 3);
        out += '\t';
        out += name;
        out += '\t';
        out += line->text;
    } else {
        out = line->text;
    }
    out += '\n';
    free_line(line);
    return out;
}

void free_line(AsmLine* line) {
    AsmLine* a = line->attached;
    while (a) {
        AsmLine* n = a->next;
        delete a;
        a = n;
    }
    delete line;
}

void number_lines() {
    uint32_t n = 0;
    for (AsmLine* l = list.head; l; l = l->next) l->position = ++n;
}

void discard_block() {
    reset_walk_state();
    clear_marks(kFlowMark | kLiveMark);
    for (AsmLine* l = list.head; l;) {
        AsmLine* n = l->next;
        free_line(l);
        l = n;
    }
    list = LineList{};
}

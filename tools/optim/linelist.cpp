// The line list of the current block and its operations.
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/frame_records.h"
#include "tools/optim/groups.h"
#include "tools/optim/large_tables.h"
#include "tools/optim/location_records.h"
#include "tools/optim/mnemonics.h"

namespace {

LineList list;
OptimizerRunState state;
AsmLine* cursor = nullptr;
std::vector<AsmLine*> made_labels;
bool noting = false;

// Room left between the positions of neighbouring lines by number_lines.
constexpr uint64_t kPositionGap = uint64_t(1) << 32;

// The label at or before `line` with only other lines between: a label that
// may now stand directly before another one.
void note_merge_point(AsmLine* line) {
    if (!list.names_indexed) return;
    while (line && line->is_other()) line = line->prev;
    if (line && line->is_label() && !line->merge_slot()) {
        list.merge_points.push_back(line);
        line->merge_slot() = uint32_t(list.merge_points.size());
    }
}

// A label that leaves the chain leaves the merge points (its place stays empty).
void drop_merge_point(AsmLine* label) {
    if (!label->merge_slot()) return;
    list.merge_points[label->merge_slot() - 1] = nullptr;
    label->merge_slot() = 0;
}

// Spreads the positions of a stretch of lines around `line` (just linked
// in between neighbours with no room between them) evenly over the room of
// the stretch, widening it on both sides until there is room enough between
// each two of its lines. Positions change, as when the lines are numbered
// afresh, but only those of the stretch.
void respace_around(AsmLine* line) {
    constexpr uint64_t kRoom = uint64_t(1) << 20;
    AsmLine* first = line;
    AsmLine* last = line;
    uint64_t count = 1;
    for (uint64_t wanted = 8;; wanted *= 2) {
        while (count < wanted && (first->prev.raw() || last->next.raw())) {
            if (first->prev.raw()) {
                first = first->prev.raw();
                ++count;
            }
            if (last->next.raw() && count < wanted) {
                last = last->next.raw();
                ++count;
            }
        }
        const uint64_t below = first->prev.raw() ? first->prev.raw()->position : 0;
        uint64_t step = kPositionGap;
        if (last->next.raw()) {
            step = (last->next.raw()->position - below) / (count + 1);
            if (step < kRoom) continue;
        }
        uint64_t p = below;
        for (AsmLine* l = first;; l = l->next.raw()) {
            l->position = p += step;
            if (l == last) break;
        }
        break;
    }
    forget_groups();
    forget_changes();
}

// Gives a line just linked in a position between its neighbours'.
void place(AsmLine* line) {
    const uint64_t low = line->prev ? line->prev->position : 0;
    if (!line->next) {
        line->position = low + kPositionGap;
    } else if (line->next->position > low + 1) {
        line->position = low + (line->next->position - low) / 2;
    } else {
        respace_around(line);
    }
    line_changed(line);
}

void unlink(AsmLine* line) {
    line_changed(line);
    note_unlinked_line(line);
    note_merge_point(line->prev);
    if (line->prev) line->prev->next = line->next; else list.head = line->next;
    if (line->next) line->next->prev = line->prev; else list.tail = line->prev;
    line->next = line->prev = nullptr;
}

// Hands the lines glued to `line` on to a neighbour so that they are not lost.
void pass_on_attachments(AsmLine* line) {
    if (!line->attached()) return;
    AsmLine* heir = line->prev ? line->prev : line->next;
    if (!heir) {
        for (AsmLine* a = line->attached(); a;) {
            AsmLine* n = a->next;
            delete a;
            a = n;
        }
    } else if (!heir->attached()) {
        heir->attached() = line->attached();
        heir->kind |= kHasAttached;
    } else {
        AsmLine* t = heir->attached();
        while (t->next) t = t->next;
        t->next = line->attached();
    }
    line->attached() = nullptr;
    line->kind &= uint16_t(~kHasAttached);
}

}  // namespace

LineList& block_list() { return list; }
OptimizerRunState& run_state() { return state; }

std::string_view mnemonic_name(const AsmLine* line) { return mnemonic_info(line->kind).name; }

std::string_view label_name(const AsmLine* label) {
    std::string_view t = label->text();
    size_t colon = t.find(':');
    return colon == std::string_view::npos ? t : t.substr(0, colon);
}

std::string_view last_operand(std::string_view text) {
    size_t comma = text.rfind(',');
    return comma == std::string_view::npos ? text : text.substr(comma + 1);
}

void append_line(AsmLine* line) { insert_after(list.tail, line); }

AsmLine* insert_after(AsmLine* after, AsmLine* line) {
    line_changed();
    line->prev = after;
    line->next = after ? after->next : list.head;
    if (line->next) line->next->prev = line; else list.tail = line;
    if (after) after->next = line; else list.head = line;
    place(line);
    if (line->is_other() && !list.frame_markers && frame_marker(line)) list.frame_markers = true;
    if (line->is_label()) {
        note_merge_point(line->prev);
        note_merge_point(line);
    }
    return line;
}

AsmLine* move_after(AsmLine* line, AsmLine* after) {
    AsmLine* old = line->next ? line->next : line->prev;
    if (after == line) return old;
    unlink(line);
    insert_after(after, line);
    return old;
}

namespace {

// The name a label is found by: its text without the final ":" (none when
// the text is anything else).
std::optional<std::string_view> index_name(const AsmLine* label) {
    std::string_view name = label_name(label);
    if (label->text().size() != name.size() + 1) return std::nullopt;
    return name;
}

void index_label(AsmLine* label) {
    if (!list.names_indexed) return;
    if (index_name(label)) list.names.add(label);
}

void unindex_label(AsmLine* label) {
    if (!list.names_indexed) return;
    if (index_name(label)) list.names.remove(label);
}

}  // namespace

void index_label_names(const std::vector<AsmLine*>& chain) {
    list.names_indexed = true;
    // Room for every label at once: the table does not grow as it is filled.
    list.names.reset(chain.size());
    std::vector<std::pair<AsmLine*, uint32_t>> named;
    named.reserve(chain.size());
    for (AsmLine* l : chain)
        if (index_name(l)) named.emplace_back(l, 0);
    list.names.add_all(named);
}

void remove_from_chain(AsmLine* label) {
    if (label == cursor) cursor = label->next_label();
    std::erase(made_labels, label);
    drop_merge_point(label);
    const bool in_chain = label->prev_label() ? label->prev_label()->next_label() == label : list.first_label == label;
    if (!in_chain) return;
    unindex_label(label);
    if (label->prev_label()) label->prev_label()->next_label() = label->next_label();
    else list.first_label = label->next_label();
    if (label->next_label()) label->next_label()->prev_label() = label->prev_label();
    label->next_label() = label->prev_label() = nullptr;
}

void detach_reference(AsmLine* line) {
    line_changed(line);
    AsmLine* label = line->target;
    line->target = nullptr;
    if (!label || !label->refs()) return;
    note_change(label);
    auto& v = label->refs()->lines;
    auto it = std::find(v.begin(), v.end(), line);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

void attach_reference(AsmLine* label, AsmLine* line) {
    line_changed(line);
    note_change(label);
    line->target = label;
    if (!label->refs()) label->refs() = std::make_unique<LabelRefs>();
    label->refs()->lines.push_back(line);
}

void demote_label(AsmLine* label) {
    line_changed(label);
    remove_from_chain(label);
    forget_marks(label);
    if (label->refs())
        for (AsmLine* r : label->refs()->lines)
            if (r && r->target == label) r->target = nullptr;
    label->refs().reset();
    label->kind = uint16_t((label->kind & ~(kLabelLine | kLiveMark | kFlowMark)) | kOtherLine);
    label->reads = label->writes = 0;
    note_merge_point(label);
}

AsmLine* delete_line(AsmLine* line) {
    line_changed(line);
    note_deleted_line(line);
    if (line->is_label()) {
        remove_from_chain(line);
        forget_marks(line);
        // No line may keep pointing at a label that is gone.
        if (line->refs())
            for (AsmLine* r : line->refs()->lines)
                if (r && r->target == line) r->target = nullptr;
        line->refs().reset();
    } else if (line->target) {
        AsmLine* label = line->target;
        detach_reference(line);
        if (label->refs() && label->refs()->lines.empty()) {
            if (label->untouchable()) demote_label(label);
            else delete_line(label);
        }
    }
    if (state.keep_comments && line->is_instruction()) {
        std::string text = ";***** ";
        text += mnemonic_name(line);
        text += ' ';
        text += line->text();
        if (!state.rule_id.empty()) {
            text += " ***** ";
            text += state.rule_id;
        }
        line->text() = std::move(text);
        line->kind = uint16_t(kOtherLine | (line->kind & kHasAttached));
        line->reads = line->writes = 0;
        line->target = nullptr;
        note_merge_point(line);
        return line;
    }
    AsmLine* result = line->next ? line->next : line->prev;
    pass_on_attachments(line);
    unlink(line);
    delete line;
    return result;
}

void add_reference(AsmLine* line) {
    std::string_view name = last_operand(line->text());
    AsmLine* found = nullptr;
    if (list.names_indexed) {
        // The first of the labels of that name in the list.
        list.names.for_each(name, [&](AsmLine* l, uint32_t) {
            if (!found || l->position < found->position) found = l;
        });
    } else {
        for (AsmLine* l = list.first_label; l && !found; l = l->next_label())
            if (index_name(l) == name) found = l;
    }
    if (!found) return;
    attach_reference(found, line);
    if (line->is_instruction()) line->kind |= kNamesLabel;
}

AsmLine* new_label(AsmLine* before, size_t count) {
    char name[32];
    std::snprintf(name, sizeof name, "LC%03d:", ++state.label_counter);
    AsmLine* label = parse_line(name);
    insert_after(before ? before->prev : list.tail, label);
    label->refs() = std::make_unique<LabelRefs>();
    label->refs()->lines.reserve(count);
    AsmLine* earlier = nullptr;
    for (AsmLine* p = label->prev; p; p = p->prev)
        if (p->is_label() && p->refs()) {
            earlier = p;
            break;
        }
    label->prev_label() = earlier;
    label->next_label() = earlier ? earlier->next_label() : list.first_label;
    if (label->next_label()) label->next_label()->prev_label() = label;
    if (earlier) earlier->next_label() = label;
    else list.first_label = label;
    index_label(label);
    if (noting) made_labels.push_back(label);
    return label;
}

AsmLine* copy_instruction(const AsmLine* line) {
    std::string text(mnemonic_name(line));
    text += ' ';
    text += line->text();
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
        out.reserve(name.size() + line->text().size() + 3);
        out += '\t';
        out += name;
        out += '\t';
        out += line->text();
    } else {
        out = line->text();
    }
    out += '\n';
    free_line(line);
    return out;
}

// Lines are made and let go by the hundred thousand in a large block, and
// the walks pass them in list order: they come from the slots of the line
// store's tables (asmline.h), handed out in order and taken back into a
// free list, rather than from the general heap. Under the address sanitizer
// a slot let go is marked unreachable and not handed out again until the
// store starts afresh, so that a line used after it went is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define VT_LINE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_LINE_POISON 1
#endif
#endif
#ifdef VT_LINE_POISON
#include <sanitizer/asan_interface.h>
#define VT_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define VT_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define VT_LINE_POISON 0
#define VT_POISON(at, bytes) ((void)(at), (void)(bytes))
#define VT_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

line_store::Tables line_store::tables;

namespace {

using line_store::kWalkedBytes;

// Address space for this many lines is reserved when the first line is
// made (half as much, and so on, where the system will not give as much,
// and at most a quarter of a limit set on the address space); the slots
// are taken into use a large page of walked parts at a time.
constexpr size_t kMostLines = size_t(1) << 27;
constexpr size_t kFewestLines = size_t(1) << 12;
constexpr size_t kStorePage = size_t(2) << 20;
constexpr size_t kStepLines = kStorePage / kWalkedBytes;

struct FreeSlot {
    FreeSlot* next;
};

// The label parts (the store's third table) are handed out and taken back
// in the same way, by number; a part let go holds the number of the next.
struct LabelPartPool {
    uint32_t free = 0;
    size_t fresh = 1;
    size_t usable = 0;
    size_t live = 0;
};
LabelPartPool label_pool;
constexpr size_t kStepParts = kStorePage / sizeof(LabelPart);

// Once no line is left (a block written or discarded), the free list goes
// and the slots are handed out afresh from the first, so that the lines of
// the next block lie in list order again as they are read, not in the order
// the last block's lines happened to be let go.
struct LinePool {
    FreeSlot* free = nullptr;
    size_t fresh = 1;     // the first slot not handed out since the store was empty (0: no line)
    size_t usable = 0;    // slots taken into use
    size_t reserved = 0;  // slots of address space reserved
    size_t live = 0;      // lines made and not yet let go
};
LinePool pool;

// Address space of `bytes`, or nullptr; `raw` and `raw_bytes` are what to
// give back.
char* reserve(size_t bytes, void*& raw, size_t& raw_bytes) {
    // A table of a large page or more begins at one, so that the system
    // can map it in them.
    const size_t align = bytes >= kStorePage ? kStorePage : 0;
    raw_bytes = bytes + align;
    raw = mmap(nullptr, raw_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    if (!align) return static_cast<char*>(raw);
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + align - 1) & ~(align - 1));
}

bool reserve_tables() {
    size_t most = kMostLines;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        while (most > kFewestLines && most * (kWalkedBytes + sizeof(LineRest) + sizeof(LabelPart)) > limit.rlim_cur / 4)
            most /= 2;
    for (size_t lines = most; lines >= kFewestLines; lines /= 2) {
        void* walked_raw;
        void* rest_raw;
        void* labels_raw;
        size_t walked_bytes;
        size_t rest_bytes;
        size_t labels_bytes;
        char* walked = reserve(lines * kWalkedBytes, walked_raw, walked_bytes);
        if (!walked) continue;
        char* rest = reserve(lines * sizeof(LineRest), rest_raw, rest_bytes);
        // A line has at most one part.
        char* labels = rest ? reserve(lines * sizeof(LabelPart), labels_raw, labels_bytes) : nullptr;
        if (!labels) {
            if (rest) munmap(rest_raw, rest_bytes);
            munmap(walked_raw, walked_bytes);
            continue;
        }
        line_store::tables = {walked, rest, labels};
        pool.reserved = lines;
        return true;
    }
    return false;
}

bool use(char* at, size_t bytes) {
    if (mprotect(at, bytes, PROT_READ | PROT_WRITE) != 0) return false;
    advise_large_pages(at, bytes);
    VT_POISON(at, bytes);
    return true;
}

// More slots taken into use; false when there is no memory for them.
bool take_step() {
    if (!pool.reserved && !reserve_tables()) return false;
    const size_t step = std::min(kStepLines, pool.reserved - pool.usable);
    if (step == 0 || !use(line_store::tables.walked + pool.usable * kWalkedBytes, step * kWalkedBytes) ||
        !use(line_store::tables.rest + pool.usable * sizeof(LineRest), step * sizeof(LineRest)))
        return false;
    pool.usable += step;
    return true;
}

// More label parts taken into use; false when there is no memory for them.
bool take_label_step() {
    if (!pool.reserved && !reserve_tables()) return false;
    const size_t step = std::min(kStepParts, pool.reserved - label_pool.usable);
    if (step == 0 || !use(line_store::tables.labels + label_pool.usable * sizeof(LabelPart), step * sizeof(LabelPart)))
        return false;
    label_pool.usable += step;
    return true;
}

// Out of memory is handled as operator new handles it: the new-handler is
// called (a program's ends it with its message) and the step tried again;
// with none, std::bad_alloc is thrown.
void wait_for_memory() {
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
}

void* take_slot() {
    if (FreeSlot* slot = pool.free) {
        pool.free = slot->next;
        return slot;
    }
    while (pool.fresh >= pool.usable && !take_step()) wait_for_memory();
    return line_store::tables.walked + pool.fresh++ * kWalkedBytes;
}

}  // namespace

uint32_t line_store::index_limit() { return uint32_t(pool.usable); }

const LabelPart label_parts::kNone;

uint32_t label_parts::take() {
    uint32_t number = label_pool.free;
    if (number) {
        std::memcpy(&label_pool.free, &at(number), sizeof label_pool.free);
    } else {
        while (label_pool.fresh >= label_pool.usable && !take_label_step()) wait_for_memory();
        number = uint32_t(label_pool.fresh++);
    }
    ++label_pool.live;
    VT_UNPOISON(&at(number), sizeof(LabelPart));
    new (&at(number)) LabelPart();
    return number;
}

void label_parts::give_back(uint32_t number) {
    LabelPart* part = &at(number);
    part->~LabelPart();
    if (--label_pool.live == 0) {
        label_pool.free = 0;
        label_pool.fresh = 1;
    } else if (!VT_LINE_POISON) {
        std::memcpy(static_cast<void*>(part), &label_pool.free, sizeof label_pool.free);
        label_pool.free = number;
        return;
    }
    VT_POISON(part, sizeof(LabelPart));
}

void* AsmLine::operator new(size_t size) {
    if (size != sizeof(AsmLine)) throw std::bad_alloc();
    void* slot = take_slot();
    ++pool.live;
    VT_UNPOISON(slot, kWalkedBytes);
    VT_UNPOISON(AsmLine::rest_of(slot), sizeof(LineRest));
    return slot;
}

void AsmLine::operator delete(void* line) noexcept {
    if (!line) return;
    if (--pool.live == 0) {
        pool.free = nullptr;
        pool.fresh = 1;
    } else if (!VT_LINE_POISON) {
        auto* slot = static_cast<FreeSlot*>(line);
        slot->next = pool.free;
        pool.free = slot;
        return;
    }
    VT_POISON(line, kWalkedBytes);
    VT_POISON(AsmLine::rest_of(line), sizeof(LineRest));
}

void free_line(AsmLine* line) {
    AsmLine* a = line->attached();
    while (a) {
        AsmLine* n = a->next;
        delete a;
        a = n;
    }
    delete line;
}

void number_lines() {
    uint64_t n = 0;
    for (AsmLine* l = list.head; l; l = l->next) l->position = n += kPositionGap;
    forget_groups();
    forget_changes();
}

void note_merge_points(bool on) {
    noting = on;
    made_labels.clear();
}

void forget_merge_points() {
    for (AsmLine* label : list.merge_points)
        if (label) label->merge_slot() = 0;
    list.merge_points.clear();
}

void merge_noted_labels() {
    // Merging deletes labels, which leave the list of points as they go.
    while (!list.merge_points.empty()) {
        AsmLine* label = list.merge_points.back();
        list.merge_points.pop_back();
        if (!label) continue;
        label->merge_slot() = 0;
        merge_following_labels(label);
    }
}

AsmLine*& label_cursor() { return cursor; }
std::vector<AsmLine*>& labels_made() { return made_labels; }

void discard_block() {
    reset_walk_state();
    clear_marks(kFlowMark | kLiveMark);
    forget_changes();
    for (AsmLine* l = list.head; l;) {
        AsmLine* n = l->next;
        free_line(l);
        l = n;
    }
    list = LineList{};
    cursor = nullptr;
    made_labels.clear();
    forget_groups();
}

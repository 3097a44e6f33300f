// Reachability and branch sizing.
#include "tools/codegen/branch_sizing.h"

#include <vector>

#include "tools/codegen/branch_forms.h"

int epilogue_size = 3;

bool in_short_range(int32_t target, int32_t here) {
    int32_t d = target - here;
    return target != 0 && d >= -126 && d <= 129;
}

namespace {

bool passed_over(int kind) {
    return kind == kItemReturn || kind == kItemTable || kind == kItemCode || kind == kItemNothing ||
           kind == kItemLongTable || kind == 190;
}

void thread_target(CodeItem* item, int limit) {
    LabelBlock* p = item->target;
    if (!p) return;
    LabelBlock* q = p;
    for (int steps = 0; steps < limit; ++steps) {
        CodeItem* first = q->items;
        if (!first || first->kind != kItemJump || !first->target || first->target == q) break;
        q = first->target;
    }
    if (q != p) {
        p->use_count--;
        q->use_count++;
        item->target = q;
    }
}

}  // namespace

void mark_reachable(CodeItem* items, int limit) {
    // Depth first: a branch to an unvisited block walks that block's items at
    // once and then goes on after the branch. The pending places are kept on
    // a stack of their own, so a long chain of blocks cannot exhaust the
    // machine stack.
    std::vector<CodeItem*> resume;
    CodeItem* item = items;
    for (;;) {
        if (!item) {
            if (resume.empty()) return;
            item = resume.back();
            resume.pop_back();
            continue;
        }
        if (passed_over(item->kind)) {
            item = item->next;
            continue;
        }
        thread_target(item, limit);
        LabelBlock* p = item->target;
        if (!p) {
            item = item->next;
            continue;
        }
        if (item->kind == kItemJump) {
            if (p->flags & (kBlockRoot | kBlockFixed)) {
                // The rest of this list can never run: drop it, so that no
                // jump to a block that is never placed is written.
                for (CodeItem* dead = item->next; dead; dead = dead->next)
                    if (dead->target && dead->kind != kItemPlaced) dead->target->use_count--;
                item->next = nullptr;
                item = nullptr;
                continue;
            }
            p->flags |= kBlockFixed;
            p->flags &= static_cast<uint16_t>(~kBlockLive);
            p->use_count--;
            set_code_item(item, kItemPlaced, p, 0);
            item->next = p->items;  // the items after the jump can never run
            p->items = nullptr;
            if (p->flags & kBlockVisited) {
                item = nullptr;
                continue;
            }
            p->flags |= kBlockVisited;
            item = item->next;
            continue;
        }
        if (item->kind != kItemPlaced && !(p->flags & kBlockVisited)) {
            p->flags |= kBlockVisited | kBlockFixed | kBlockLive;
            resume.push_back(item->next);
            item = p->items;
            continue;
        }
        item = item->next;
    }
}

void mark_all_reachable() {
    for (LabelBlock* b = first_block(); b; b = b->next) {
        if ((b->flags & kBlockRoot) && !(b->flags & kBlockVisited)) {
            b->flags |= kBlockVisited | kBlockLive;
            mark_reachable(b->items, label_count());
        }
    }
}

namespace {

bool place_blocks(LabelBlock* first) {
    int32_t a = 3;
    for (LabelBlock* b = first; b; b = b->next) {
        if (!(b->flags & kBlockLive)) continue;
        b->address = a;
        for (CodeItem* item = b->items; item; item = item->next) {
            if ((item->kind == kItemReturn || item->kind == kItemPlaced) && item->target) item->target->address = a;
            if (item->kind == kItemReturn) item->size = epilogue_size;
            item->address = a;
            a += item->size;
        }
    }
    return true;
}

bool is_conditional(int entry) { return entry >= 0 && entry != 0 && entry != 11; }

// Shortens and drops branches by the addresses of the last placing. A walk
// only shrinks items, so a distance it finds in reach stays in reach; the
// addresses of the items it has passed are not carried on from the shrunk
// sizes, or a backward branch would be measured against a target placed
// with the old ones (one that lands just past it was taken for a branch to
// the next line and dropped, and its loop ran once).
bool sizing_walk(LabelBlock* first) {
    bool changed = false;
    CodeItem* earlier = nullptr;
    int32_t earlier_address = 0;
    for (LabelBlock* b = first; b; b = b->next) {
        if (!(b->flags & kBlockLive)) continue;
        for (CodeItem* item = b->items; item; item = item->next) {
            const int32_t a = item->address;
            int32_t s = item->size;
            int entry = branch_entry_of_kind(item->kind);
            CodeItem* next = item->next;
            if (is_conditional(entry) && next && (next->kind == kItemShortJump || next->kind == kItemJump) &&
                item->target && item->target->address == a + s + next->size) {
                item->target->use_count--;
                const BranchRow& row = branch_row(entry);
                int kind = next->kind == kItemJump ? row.inverse_long : row.inverse_short;
                set_code_item(item, kind, next->target, branch_row(branch_entry_of_kind(kind)).attributes & 7);
                set_code_item(next, kItemNothing, nullptr, 0);
                changed = true;
            } else if (entry >= 11 || item->kind == kItemShortJump) {
                int32_t target = item->target ? item->target->address : 0;
                if (in_short_range(target, a)) {
                    if (target - a == s) {
                        item->target->use_count--;
                        set_code_item(item, kItemNothing, nullptr, 0);
                        changed = true;
                    } else if (item->kind != kItemShortJump) {
                        set_code_item(item, branch_row(entry - 11).kind, item->target, 2);
                        changed = true;
                    }
                }
            } else if (item->kind == kItemReturn && !item->target && epilogue_size > 2 && earlier) {
                bool near = in_short_range(earlier_address, a);
                if (near || epilogue_size > 3) {
                    int kind = near ? kItemShortJump : kItemJump;
                    int size = near ? 2 : 3;
                    if (!earlier->target) {
                        LabelBlock* label = find_label(take_label());
                        label->flags &= static_cast<uint16_t>(~kBlockUnplaced);
                        item->target = label;
                        set_code_item(earlier, kind, label, size);
                        label->use_count++;
                    } else {
                        LabelBlock* label = earlier->target;
                        set_code_item(item, kind, label, size);
                        label->use_count++;
                    }
                    changed = true;
                }
            }
            if (item->kind == kItemReturn) {
                earlier = item;
                earlier_address = a;
            }
        }
    }
    return changed;
}

}  // namespace

void size_branches(LabelBlock* first) {
    do {
        place_blocks(first);
    } while (sizing_walk(first));
}

// Accumulator load and memory clear rules: a byte load that an earlier
// 16-bit load or store already left in B, two byte loads joined into one
// 16-bit load, a 16-bit load cut down to the half that is used, and two
// byte clears joined into one word store.
#include <optional>
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/reader.h"
#include "tools/optim/rules.h"

namespace {

// The address one lower and one higher than an operand's.
std::string high_neighbour(std::string_view operand) { return offset_operand(operand, 2); }
std::string low_neighbour(std::string_view operand) { return offset_operand(operand, 3); }

bool named(const AsmLine* line, std::string_view name) { return mnemonic_name(line) == name; }

bool writes_memory(const AsmLine* line) { return line->writes & (kMem | kStore); }

// Replaces `line` by `text`, keeping its page register reads.
AsmLine* rewrite(AsmLine* line, std::string_view text) {
    insert_text_after(line, text, line);
    return delete_line(line);
}

// Walks back from the ldab `load` to a ldd or std of the word whose low
// byte it loads; nullptr when a line in between may change B or the byte.
AsmLine* word_holding_byte(AsmLine* load) {
    const std::string& op = load->text();
    const std::string hi = high_neighbour(op);
    const uint32_t operand_regs = load->reads & (kX | kY | kSP);
    const bool pointer = through_pointer(load);
    AsmLine* x = previous_instruction(load, false);
    AsmLine* found = nullptr;
    for (; x; x = previous_instruction(x, false)) {
        if (x->text() == hi) {
            if (named(x, "ldd") || (named(x, "std") && (mnemonic_info(x->kind).reads & kRegs) == kD)) found = x;
            break;
        }
        if (x->text() == op || (x->writes & (kD | operand_regs)) || (x->reads & kCall)) break;
        if (writes_memory(x) && may_alias(x->text(), through_pointer(x), op, pointer)) break;
    }
    reset_walk_state();
    return found;
}

}  // namespace

namespace {

// Removes a byte load whose value the register already holds; a test of the
// register stands in for its flags when they are read (tsta and tstb also
// clear the carry, which must then be unread too).
bool drop_known_load(AsmLine* load, const char* test) {
    if (!flags_dead_after(load, load->writes & kCCR)) {
        if (!flags_dead_after(load, kC)) return false;
        insert_text_after(load, test, load);
        ++run_state().modifications;
    } else {
        ++run_state().destructions;
    }
    delete_line(load);
    return true;
}

// Byte loads after a ldd of the same word: the bytes are in A and B.
int reuse_word_load(AsmLine* l) {
    const std::string& op = l->text();
    const std::string lo = low_neighbour(op);
    const uint32_t operand_regs = l->reads & (kX | kY | kSP);
    const bool pointer = through_pointer(l);
    uint32_t known = kD;
    AsmLine* n = next_instruction(l, kWalkToLabel);
    int changed = 0;
    while (n && known) {
        AsmLine* next = next_instruction(n, kWalkToLabel);
        if (n->is_label()) {
            if (!label_passable(n)) break;
            n = next;
            continue;
        }
        if ((n->writes & operand_regs) || ((n->writes & kSP) && !(n->reads & kSP)) || n == l) break;
        const std::string_view name = mnemonic_name(n);
        if (n->text() == op || n->text() == lo) {
            const bool high = n->text() == op;
            if (n->untouchable()) break;
            if (name == "ldaa" && (high ? (known & kA) : known == kD)) {
                if (high) {
                    if (!drop_known_load(n, "tsta")) break;
                } else {
                    insert_text_after(n, flags_dead_after(n, n->writes & kCCR) ? "tfr b,a" : "tba", n);
                    delete_line(n);
                    ++run_state().modifications;
                }
                ++changed;
                n = next;
                continue;
            }
            if (name == "ldab" && (high ? known == kD : (known & kB))) {
                if (high) {
                    insert_text_after(n, flags_dead_after(n, n->writes & kCCR) ? "tfr a,b" : "tab", n);
                    delete_line(n);
                    ++run_state().destructions;
                } else if (!drop_known_load(n, "tstb")) {
                    break;
                }
                ++changed;
                n = next;
                continue;
            }
            break;
        }
        if (n->reads & kCall) break;
        if ((n->writes & (kMem | kStore)) &&
            (may_alias(n->text(), through_pointer(n), op, pointer) || may_alias(n->text(), through_pointer(n), lo, pointer)))
            break;
        known &= ~n->writes;
        n = next;
    }
    reset_walk_state();
    return changed;
}

}  // namespace

int rule_L4(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const std::string_view name = mnemonic_name(l);
    if ((l->reads & kD) || l->text().empty() || l->text()[0] == '#' || l->text()[0] == '[') return 0;
    if (name == "ldd") return reuse_word_load(l) ? 1 : 0;
    if (name != "ldab") return 0;
    if (word_holding_byte(l)) {
        // B already holds the byte. The load's flags, when read, come from a
        // tstb, which also clears the carry the load left alone.
        const uint32_t flags = l->writes & kCCR;
        if (!flags_dead_after(l, flags)) {
            if (!flags_dead_after(l, kC)) return 0;
            insert_text_after(l, "tstb");
            ++run_state().modifications;
        } else {
            ++run_state().destructions;
        }
        line = delete_line(l);
        return 1;
    }
    AsmLine* n = next_instruction(l, kWalkStraight);
    reset_walk_state();
    if (!n || n->untouchable() || !named(n, "ldaa") || n->text() != high_neighbour(l->text())) return 0;
    if (!flags_dead_after(n, kZ)) return 0;
    insert_text_after(n, "ldd " + n->text(), n);
    delete_line(n);
    line = delete_line(l);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

int rule_L7(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    if (!named(l, "ldd")) return 0;
    const std::string& op = l->text();
    if (op.empty() || op[0] == '[' || (l->reads & kD) || (l->reads & l->writes & (kX | kY | kSP))) return 0;
    if (!need_group(0x20)) return 0;
    const bool immediate = op[0] == '#';
    const std::optional<long> value = immediate_value(op);
    if (immediate && !value) return 0;
    const long word = value ? (*value & 0xFFFF) : 0;
    if (dead_after(l, kB | kZ)) {
        // The load clears V: it goes only when V is not read either.
        if (dead_after(l, kA | kN | kV)) {
            line = delete_line(l);
            ++run_state().destructions;
            return 1;
        }
        std::string text;
        if (immediate) {
            text = "ldaa #" + std::to_string(word >> 8);
        } else if (dead_after(l, kA | kC)) {
            // tst clears the carry that ldd leaves alone.
            text = "tst " + op;
        } else {
            text = "ldaa " + op;
        }
        line = rewrite(l, text);
        ++run_state().modifications;
        return 1;
    }
    if (dead_after(l, kA | kN | kZ)) {
        line = rewrite(l, immediate ? "ldab #" + std::to_string(word & 0xFF) : "ldab " + low_neighbour(op));
        ++run_state().modifications;
        return 1;
    }
    return 0;
}

int rule_S5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    if (l->writes & (kX | kY) || l->text().empty() || l->text()[0] == '[') return 0;
    AsmLine* n = next_instruction(l, kWalkStraight);
    reset_walk_state();
    if (!n || n->untouchable() || !named(n, "clr") || n->text().empty() || n->text()[0] == '[') return 0;
    if ((n->writes & (kX | kY)) || !dead_after(n, kD)) return 0;
    std::string word;
    if (l->text() == low_neighbour(n->text())) {
        word = n->text();
    } else if (l->text() == high_neighbour(n->text())) {
        word = l->text();
    } else {
        return 0;
    }
    AsmLine* s = insert_text_after(n, "clra");
    s = insert_text_after(s, "clrb");
    insert_text_after(s, "std " + word, n);
    delete_line(n);
    line = delete_line(l);
    run_state().modifications += 2;
    return 1;
}

namespace {

// Whether movb and movw can take the operand of `x`: an indexed operand
// with an offset of -16..15, or an address outside the zero page.
bool movable_operand(const AsmLine* x) {
    const std::string& t = x->text();
    if (t.empty() || t[0] == '[' || t[0] == '#') return false;
    if (x->reads & (kX | kY | kSP)) {
        const size_t comma = t.find(',');
        if (comma == std::string::npos) return false;
        const std::string_view head = std::string_view(t).substr(0, comma);
        long offset = 0;
        if (head == "d" || head.empty()) {
            offset = 0;
        } else if (head.substr(0, 4) == "OFST") {
            const std::string_view n = head.substr(4);
            if (n.empty()) {
                offset = stack_offset_value();
            } else {
                if (!is_number(n, false) || (n[0] != '+' && n[0] != '-')) return false;
                if (n.find_first_not_of("0123456789", 1) != std::string_view::npos) return false;
                offset = leading_number(n) + stack_offset_value();
            }
        } else {
            if (!is_number(head, false) || head.find_first_not_of("+-0123456789") != std::string_view::npos)
                return false;
            offset = leading_number(head);
        }
        return offset >= -16 && offset <= 15;
    }
    const size_t end = t.find_first_of("+-");
    return !is_zero_page_name(std::string_view(t).substr(0, end));
}

}  // namespace

namespace {

// The operand with its index register Y (after the first ",", past a "+"
// or "-") named X instead; nothing when it is not indexed by Y.
std::optional<std::string> indexed_by_x(std::string_view text) {
    size_t i = text.find(',');
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size() || text[i] != 'y') return std::nullopt;
    std::string out(text);
    out[i] = 'x';
    return out;
}

// The text of `line` with Y exchanged for X, and that text read no Y any
// more: its mnemonic's last letter when the mnemonic reads Y, else its
// operand's index register.
std::optional<std::string> moved_to_x(const AsmLine* line) {
    std::string name(mnemonic_name(line));
    std::string operand = line->text();
    if (mnemonic_info(line->kind).reads & kY) {
        if (name.back() != 'y') return std::nullopt;
        name.back() = 'x';
        if (lookup_mnemonic(name) < 0) return std::nullopt;
    } else {
        const std::optional<std::string> o = indexed_by_x(operand);
        if (!o) return std::nullopt;
        operand = *o;
    }
    const std::string text = name + " " + operand;
    AsmLine* probe = parse_line(text);
    const bool clean = !(probe->reads & kY) && !(probe->writes & kY);
    free_line(probe);
    if (!clean) return std::nullopt;
    return text;
}

// The load `load` addresses through Y, which the instruction right before
// it loaded and a later line (`writer`) loads again without reading it. When
// X is free, the pointer goes to X instead: its load becomes ldx, and the
// load and the one other reader of Y in between (`reader`) use X. Y is then
// unchanged up to `writer`, and the load can move past it.
bool move_pointer_to_x(AsmLine* load, AsmLine* reader) {
    AsmLine* p = load->prev;
    while (p && p->is_other()) p = p->prev;
    if (!p || !p->is_instruction() || p->untouchable()) return false;
    const std::string_view pn = mnemonic_name(p);
    if (pn != "ldy" && pn != "gldy") return false;
    if (reader && reader->untouchable()) return false;
    const std::optional<std::string> new_load = indexed_by_x(load->text());
    if (!new_load) return false;
    std::optional<std::string> new_reader;
    if (reader && !(new_reader = moved_to_x(reader))) return false;
    if (!regs_dead(p->next, kX)) return false;
    replace_line(p, std::string(pn == "ldy" ? "ldx " : "gldx ") + p->text());
    load->text() = *new_load;
    load->reads = (load->reads & ~kY) | kX;
    if (reader) {
        if (mnemonic_info(reader->kind).reads & kY) {
            replace_line(reader, *new_reader);
        } else {
            reader->text() = new_reader->substr(new_reader->find(' ') + 1);
            reader->reads = (reader->reads & ~kY) | kX;
            line_changed(reader);
        }
    }
    line_changed(load);
    return true;
}

}  // namespace

int rule_M2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* load = line;
    const std::string_view name = mnemonic_name(load);
    if (name != "ldaa" && name != "ldab" && name != "ldd") return 0;
    if ((load->reads & kPC) || (load->reads & load->writes & kRegs) || (load->writes & kSP)) return 0;
    if (load->reads & (kDPage | kEPage | kPPage | kGPage)) {
        const char c = load->text().empty() ? 0 : load->text()[0];
        if (c == 'D' || c == 'R' || c == 'E' || c == 'P' || c == 'G') return 0;
    }
    if (!movable_operand(load)) return 0;
    const uint32_t r = load->writes & kRegs;
    const uint32_t ix = load->reads & (kX | kY | kSP);
    if (!need_group(0x80)) return 0;
    const bool pointer = through_pointer(load);
    AsmLine* store = nullptr;
    AsmLine* y_reader = nullptr;  // the one line reading Y between the load and a new load of Y
    bool more_readers = false, x_written = false;
    for (AsmLine* x = next_instruction(load, kWalkToLabel); x; x = next_instruction(x, kWalkToLabel)) {
        if (x->is_label()) {
            if (!label_passable(x)) break;
            continue;
        }
        if (x->writes & (kBranch | kExit)) break;
        if ((x->writes & kStore) && (mnemonic_info(x->kind).reads & (kRegs | kSP)) == r) {
            store = x;
            break;
        }
        // The value is read from memory at the store's place now: nothing on
        // the way may change it, read the register or read the load's flags.
        if ((x->reads | x->writes) & r) break;
        if (x->reads & (kCCR | kCall)) break;
        if (x->writes & (ix | kSP)) {
            // Y loaded anew: the pointer before it may move to a free X.
            const bool moved = ix == kY && !(x->writes & kSP) && !(x->reads & kY) && !more_readers &&
                               !x_written && move_pointer_to_x(load, y_reader);
            reset_walk_state();
            return moved ? 1 : 0;
        }
        if (x->reads & kY) {
            more_readers = more_readers || y_reader;
            y_reader = x;
        }
        if (x->writes & kX) x_written = true;
        if (x->writes & (kStore | kMem)) {
            const std::string_view dest = is_flags_free_move(x) ? move_destination(x->text()) : std::string_view(x->text());
            if (may_alias(dest, through_pointer(x), load->text(), pointer)) break;
        }
    }
    reset_walk_state();
    if (!store || store->untouchable() || (store->reads & kPC) || store->text() == "-2,s") return 0;
    if (store->writes & (kDPage | kEPage | kPPage | kGPage)) return 0;
    // A global store (gstd, gstab) has no memory move: movw and movb write
    // the near address.
    if (store->reads & kGPage) return 0;
    if (store->reads & load->writes & kRegs & ~r) return 0;
    if (!movable_operand(store) || !regs_dead(store->next, r | (store->writes & kCCR) | (load->writes & kCCR)))
        return 0;
    if (store->text() != load->text()) {
        AsmLine* move = insert_text_after(store, std::string(r == kD ? "movw " : "movb ") + load->text() + "," +
                                                     store->text(), store);
        move->reads |= load->reads & (kDPage | kEPage | kPPage);
        line_changed(move);
        ++run_state().modifications;
    } else {
        ++run_state().destructions;
    }
    delete_line(store);
    line = delete_line(load);
    ++run_state().destructions;
    return 1;
}

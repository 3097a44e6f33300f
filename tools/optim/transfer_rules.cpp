// Transfer and exchange rules: loads followed by a transfer turned into a
// load of the destination, values built from clears moved into an index
// register directly, and exchanges removed or reduced to transfers.
#include <string>
#include <string_view>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/operands.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kTransferRegs = kRegs | kSP;

// The registers a transfer or exchange line reads and writes.
uint32_t source_of(const AsmLine* line) { return line->reads & kTransferRegs; }
uint32_t destination_of(const AsmLine* line) { return line->writes & kTransferRegs; }

// The registers a mnemonic's table row writes (a load's loaded register).
uint32_t table_writes(const AsmLine* line) { return mnemonic_info(line->kind).writes & kTransferRegs; }

bool is_load(const AsmLine* line) { return line->is_instruction() && (line->writes & kLoad); }

bool alone_accumulator(uint32_t set) { return set == kA || set == kB; }

bool named_transfer(const AsmLine* line) { return mnemonic_name(line) == std::string_view("tfr"); }

// The register named by an operand token ("a", "D", "sp" ...); 0 for none.
uint32_t named_register(std::string_view token) {
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    for (const RegisterName& row : register_name_table())
        if (token == row.name) return row.mask & (kRegs | kSP | kCCR);
    return 0;
}

bool byte_register(uint32_t r) { return r == kA || r == kB || r == kCCR; }
bool word_register(uint32_t r) { return r == kD || r == kX || r == kY || r == kSP; }

// Whether the line copies one register into another of the same width, or
// (an exchange) swaps two of the same width: tab, tba, and tfr or exg between
// two byte or two word registers. A sign extension (sex, or tfr from a byte
// to a word register), a narrowing transfer and an exchange of a byte with a
// word register (exg a,d gives D = $00:A) are no plain copies.
bool plain_copy(const AsmLine* line) {
    const std::string_view name = mnemonic_name(line);
    if (name == "tab" || name == "tba") return true;
    if (name != "tfr" && name != "exg") return false;
    std::string_view op = line->text();
    const size_t end = op.find_first_of(";");
    if (end != std::string_view::npos) op = op.substr(0, end);
    const size_t comma = op.find(',');
    if (comma == std::string_view::npos) return false;
    const uint32_t first = named_register(op.substr(0, comma));
    const uint32_t second = named_register(op.substr(comma + 1));
    if (!first || !second || first == second) return false;
    return (byte_register(first) && byte_register(second)) || (word_register(first) && word_register(second));
}

std::string letter(uint32_t mask) {
    const char* name = register_name(mask);
    return name ? name : "";
}

}  // namespace

int rule_T7(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t src = source_of(l);
    const uint32_t dst = destination_of(l);
    // Transfers from or into the condition codes stay.
    if (!src || !dst || (l->writes & kC) || (l->reads & kCCR)) return 0;
    // A transfer into a register nobody reads: tab and tba also set N, Z
    // and V, which must be unread too.
    if (dead_after(l, dst | (l->writes & kCCR))) {
        line = delete_line(l);
        ++run_state().destructions;
        return 1;
    }
    if ((alone_accumulator(src) || alone_accumulator(dst)) &&
        !(alone_accumulator(src) && alone_accumulator(dst)))
        return 0;
    // Only a plain copy hands the load to the destination: sex d,x fills X
    // with the sign of D.
    if (!plain_copy(l)) return 0;
    AsmLine* p = previous_instruction(l, false);
    reset_walk_state();
    if (!p || p->untouchable() || !is_load(p) || (table_writes(p) & kRegs) != src) return 0;
    if (!dead_after(l, src & ~dst)) return 0;
    if (!need_group(0x2)) return 0;
    std::string text;
    if (mnemonic_name(p)[0] == 'g') text += 'g';
    text += alone_accumulator(src) ? "lda" : "ld";
    text += letter(dst);
    text += ' ';
    text += p->text();
    insert_text_after(l, text, p);
    delete_line(p);
    line = delete_line(l);
    ++run_state().destructions;
    return 1;
}

int rule_D6(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t src = source_of(l);
    const uint32_t dst = destination_of(l);
    if ((l->reads | l->writes) & kD) return 0;
    if (!src || (dst != kX && dst != kY)) return 0;
    if (!need_group(0x2)) return 0;
    AsmLine* p = previous_instruction(l, false);
    // A line that reads either register, or writes the destination, between
    // the load and the transfer: the load cannot take the destination.
    while (p && !(p->writes & src)) {
        if (p->is_conditional_branch() || ((p->reads | p->writes) & dst) || (p->reads & src)) {
            p = nullptr;
            break;
        }
        p = previous_instruction(p, false);
    }
    reset_walk_state();
    if (!p || p->untouchable() || p->is_conditional_branch() || !is_load(p) || !(table_writes(p) & src))
        return 0;
    if (!dead_after(l, src)) return 0;
    std::string text = (p->reads & kGPage) ? "g" : "";
    text += dst == kX ? "ldx " : "ldy ";
    text += p->text();
    insert_text_after(p, text, p);
    delete_line(p);
    line = delete_line(l);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

int rule_D5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    if (source_of(l) != kD) return 0;
    const uint32_t dst = destination_of(l);
    if (dst != kX && dst != kY) return 0;
    if (!need_group(0x80)) return 0;
    AsmLine* p = previous_instruction(l, false);
    AsmLine* before = p ? previous_instruction(p, false) : nullptr;
    reset_walk_state();
    if (!p || p->untouchable() || !dead_after(l, kD)) return 0;
    const std::string_view pn = mnemonic_name(p);
    const std::string_view bn = before ? mnemonic_name(before) : std::string_view();
    const bool both = before && !before->untouchable() &&
                      ((pn == "clra" && bn == "clrb") || (pn == "clrb" && bn == "clra"));
    if (both) {
        // ldx #0 sets N, Z and V as the clears did; the carry they cleared stays.
        if (!flags_dead_after(l, kC)) return 0;
        delete_line(before);
        delete_line(p);
        line = replace_line(l, dst == kY ? "ldy #0" : "ldx #0");
        run_state().destructions += 2;
        ++run_state().modifications;
        return 1;
    }
    if (pn != "clra") return 0;
    // exg b,x zero-extends B into X; the flags of the clear are gone.
    if (!flags_dead_after(l, kCCR)) return 0;
    delete_line(p);
    line = replace_line(l, "exg b" + l->text().substr(1));
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

namespace {

// Whether two exchanges name the same two registers ("a,b" and "b,a").
bool same_register_pair(std::string_view a, std::string_view b) {
    auto cut = [](std::string_view t) {
        const size_t end = t.find_first_of(" \t;");
        return end == std::string_view::npos ? t : t.substr(0, end);
    };
    a = cut(a);
    b = cut(b);
    const size_t ca = a.find(','), cb = b.find(',');
    if (ca == std::string_view::npos || cb == std::string_view::npos) return false;
    const std::string_view a1 = a.substr(0, ca), a2 = a.substr(ca + 1), b1 = b.substr(0, cb), b2 = b.substr(cb + 1);
    return (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
}

}  // namespace

int rule_E1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t pair = source_of(l);
    if (!pair || pair != destination_of(l) || ((l->reads | l->writes) & kCCR) || !plain_copy(l)) return 0;
    bool read_between = false;
    AsmLine* p = previous_instruction(l, false);
    while (p && p != l) {
        if (p->is_conditional_branch()) break;
        const std::string_view pn = mnemonic_name(p);
        const uint32_t touched = (p->reads | p->writes) & kTransferRegs;
        if (pn == "tfr" && touched == pair && plain_copy(p) && !p->untouchable()) {
            // Both registers hold the same value: the exchange changes nothing.
            reset_walk_state();
            line = delete_line(l);
            ++run_state().destructions;
            return 1;
        }
        // The same two registers, named in either order: "exg d,b" touches A
        // and B as "exg b,a" does, but it is no swap of them.
        if (p->kind == l->kind && (p->reads & kTransferRegs) == pair && (p->writes & kTransferRegs) == pair &&
            same_register_pair(p->text(), l->text()) && !read_between && !p->untouchable()) {
            reset_walk_state();
            delete_line(p);
            line = delete_line(l);
            run_state().destructions += 2;
            return 1;
        }
        if (p->writes & pair) break;
        if (p->reads & pair) read_between = true;
        p = previous_instruction(p, false);
    }
    reset_walk_state();
    return 0;
}

int rule_E2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t pair = source_of(l);
    if (!pair || pair != destination_of(l) || ((l->reads | l->writes) & kCCR) || (pair & kSP)) return 0;
    uint32_t first = 0;
    uint32_t second = 0;
    if (pair == kD) {
        first = kB;
        second = kA;
    } else if ((pair & kD) == kD) {
        first = kD;
        second = pair & ~kD;
    } else if ((pair & kD) == 0) {
        second = pair & (~pair + 1);  // the lower register bit
        first = pair & ~second;
    } else {
        return 0;
    }
    if (!first || !second) return 0;
    const bool first_dead = dead_after(l, first);
    const bool second_dead = dead_after(l, second);
    if (first_dead && second_dead) {
        line = delete_line(l);
        ++run_state().destructions;
        return 1;
    }
    // Only an exchange of two registers of one width swaps them (exg a,d
    // gives D = $00:A, exg d,a exchanges A and B).
    if (!plain_copy(l)) return 0;
    if (first_dead || second_dead) {
        const uint32_t from = first_dead ? first : second;
        const uint32_t to = first_dead ? second : first;
        line = replace_line(l, "tfr " + letter(from) + "," + letter(to));
        ++run_state().modifications;
        return 1;
    }
    if (pair == kD) return 0;
    AsmLine* p = previous_instruction(l, false);
    reset_walk_state();
    if (p && is_load(p)) {
        const uint32_t loaded = table_writes(p) & pair;
        if (p->untouchable() || !loaded || (p->reads & (pair | kGPage)) || (loaded & kD && (loaded & kD) != kD) ||
            ((p->writes & kTransferRegs) & ~loaded))
            return 0;
        if (!need_group(0x2)) return 0;
        const uint32_t other = (loaded & kD) ? pair & ~kD : (pair & ~loaded);
        insert_text_after(l, "ld" + letter(other) + " " + p->text(), p);
        delete_line(p);
        return 1;
    }
    AsmLine* n = next_instruction(l, kWalkStraight);
    reset_walk_state();
    if (!n || n->untouchable() || !(n->writes & kStore)) return 0;
    const uint32_t stored = mnemonic_info(n->kind).reads & pair;
    if (!stored || alone_accumulator(stored) || (n->writes & pair) || (n->reads & (kGPage | (pair & ~stored))))
        return 0;
    // The operand must not read the pair either (stx 0,x would store at the other address).
    std::string operand = n->text();
    MnemonicInfo bare = mnemonic_info(n->kind);
    bare.reads = 0;
    if (analyse_operands(operand, bare).reads & pair) return 0;
    if (!need_group(0x2)) return 0;
    const uint32_t other = pair & ~stored;
    insert_text_before(l, "st" + letter(other) + " " + n->text(), n);
    delete_line(n);
    return 1;
}

namespace {

// The text of `use` with its index register `from` (the first "," followed
// by the letter, or by "+" or "-" and the letter) replaced by `to`; empty
// when there is no such place.
std::string rebased_text(const AsmLine* use, char from, char to) {
    std::string op = use->text();
    const size_t comma = op.find(',');
    if (comma == std::string::npos) return "";
    size_t at = comma + 1;
    if (at < op.size() && (op[at] == '+' || op[at] == '-')) ++at;
    if (at >= op.size() || op[at] != from) return "";
    op[at] = to;
    return std::string(mnemonic_name(use)) + " " + op;
}

// ldd v, std w, tfr d,x: ldx v, stx w.
int fold_word_load_store(AsmLine*& line) {
    AsmLine* l = line;
    const uint32_t dst = destination_of(l);
    AsmLine* p = previous_instruction(l, false);
    AsmLine* q = p ? previous_instruction(p, false) : nullptr;
    reset_walk_state();
    if (!p || !q || p->untouchable() || q->untouchable()) return 0;
    if (!(p->writes & kStore) || (p->reads & (kTransferRegs | dst)) != kD) return 0;
    if (!is_load(q) || table_writes(q) != kD || (q->reads & kD) || !dead_after(l, kD)) return 0;
    const std::string store(mnemonic_name(p));
    const std::string load(mnemonic_name(q));
    const char r = dst == kX ? 'x' : 'y';
    insert_text_after(p, store.substr(0, store.size() - 1) + r + " " + p->text(), p);
    insert_text_after(q, load.substr(0, load.size() - 1) + r + " " + q->text(), q);
    delete_line(p);
    delete_line(q);
    line = delete_line(l);
    ++run_state().destructions;
    return 1;
}

// The first later reader of the destination takes the source instead.
int forward_transfer(AsmLine*& line) {
    AsmLine* l = line;
    const uint32_t src = source_of(l);
    const uint32_t dst = destination_of(l);
    uint32_t read = 0;
    uint32_t written = 0;
    // A line at a join also runs on the other ways in: the walk stops there.
    AsmLine* u = next_instruction(l, kWalkStraight);
    for (; u && u != l; u = next_instruction(u, kWalkStraight)) {
        if (u->is_conditional_branch()) return reset_walk_state(), 0;
        if (u->reads & dst) break;
        if (u->writes & dst) return reset_walk_state(), 0;
        read |= u->reads;
        written |= u->writes;
    }
    reset_walk_state();
    if (!u || u == l || u->untouchable()) return 0;
    if (u->kind == l->kind) {
        const uint32_t udst = destination_of(u);
        const uint32_t usrc = source_of(u);
        if (((read | written) & udst) || !dead_after(u, usrc) || ((u->reads | u->writes) & kCCR)) return 0;
        if ((dst & kD) && (u->reads & kD) != (dst & kD)) return 0;
        // A narrowing copy followed by a widening one is no plain copy.
        if (alone_accumulator(dst) && !alone_accumulator(src)) return 0;
        if (l->text().size() < 3 || u->text().size() < 3 || l->text()[1] != ',' || u->text()[1] != ',') return 0;
        std::string text = "tfr " + l->text().substr(0, 2) + u->text().substr(2);
        insert_text_after(l, text, l);
        delete_line(u);
        line = delete_line(l);
        ++run_state().destructions;
        return 1;
    }
    if ((mnemonic_info(u->kind).reads & dst) || (src & kD) || (src & written) || (dst & kD) || (dst & written))
        return 0;
    // An auto-increment of the destination would move to the source.
    if ((u->writes & dst) || l->text().empty()) return 0;
    const std::string text = rebased_text(u, letter(dst)[0], l->text()[0]);
    if (text.empty() || !dead_after(u, dst)) return 0;
    AsmLine* probe = parse_line(text);
    const bool still_reads = probe->reads & dst;
    free_line(probe);
    if (still_reads) return 0;
    insert_text_after(u, text, u);
    delete_line(u);
    line = delete_line(l);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

}  // namespace

int rule_T5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t src = source_of(l);
    const uint32_t dst = destination_of(l);
    if (!src || !dst || (l->reads & kCCR) || (l->writes & kC)) return 0;
    if (src == kD && (dst == kX || dst == kY) && fold_word_load_store(line)) return 1;
    if (named_transfer(l) && forward_transfer(line)) return 1;
    AsmLine* p = previous_instruction(l, false);
    reset_walk_state();
    if (!p || p->untouchable() || !(p->writes & kStore) || !(mnemonic_info(p->kind).reads & src)) return 0;
    if (alone_accumulator(src) || alone_accumulator(dst) || (p->reads & dst)) return 0;
    // A store that moves its own register (stx 2,x+) changes what the transfer copies.
    if (p->writes & kTransferRegs) return 0;
    if ((src & kD) && (p->reads & kD) != kD) return 0;
    if (!need_group(0x20)) return 0;
    std::string text = (p->reads & kGPage) ? "gst" : "st";
    text += letter(dst);
    text += ' ';
    text += p->text();
    insert_text_after(l, text, l);
    delete_line(p);
    ++run_state().modifications;
    return 1;
}

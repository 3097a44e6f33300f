// Template handlers that move data one instruction cannot: structure copies
// (near, through far pointers and page registers, with global addressing
// and into EEPROM), 4-byte memory moves and 4- and 8-byte argument pushes.
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/handler_text.h"
#include "tools/codegen/move_handlers.h"
#include "tools/codegen/template_handlers.h"

// Builds the instruction templates for copying structures, storing 4-byte values and pushing 4-
// and 8-byte arguments. A handler returns template text, or nothing when a register it needs is
// busy; page register stores are written at once through write_now, ahead of the returned text.
// block_move_handler hands copies with a globally addressed side to global_block_move, and both
// use load_pointers to bring the addresses into X and Y and restore_destination to undo the
// stepping of the destination pointer. Besides returning text they update shared state that must
// match it: push_depth, code_size, func.page_use, gpage_state and the register entries.
std::string gpage_load_text(unsigned attr, int* flags) {
    bool constants = (attr & kSpConst) != 0;
    int holds = constants ? 0x01 : 0x02;
    // With a flags pointer the load is skipped when GPAGE already holds the wanted page, and bit 0
    // of *flags tells the caller that a load was written. A null pointer forces the load, for
    // places where GPAGE has just been changed.
    if (flags && (gpage_state & holds)) return "";
    gpage_state |= constants ? 0x04 : 0x08;
    func.page_use |= 0x40;
    if (flags) *flags |= 1;
    return std::string(" movb #phigh(") + (constants ? "__sgconst" : "__sgdata") + "),Gp;";
}

namespace {

enum class Page { Global, Ppage, Epage, Dpage };

// The page a copy operand's pointer points into.
Page source_page(const CodeNode* v) {
    if (v->loc.space & kSpGpage) return Page::Global;
    // Constants are reached through PPAGE as a source; destination_page has no such case, so the
    // two functions can give different pages for the same flags.
    if (v->loc.space & kSpConst) return Page::Ppage;
    if (v->loc.space & kSpEpage) return Page::Epage;
    if (opt.processor == 1 || opt.processor == 2) return Page::Ppage;
    return Page::Dpage;
}

Page destination_page(const CodeNode* v) {
    if (v->loc.space & kSpGpage) return Page::Global;
    if (v->loc.space & kSpEpage) return Page::Epage;
    // The HC12 and HCS12 reach far data through PPAGE only.
    if (opt.processor == 1 || opt.processor == 2) return Page::Ppage;
    return Page::Dpage;
}

const char* page_register(Page p) {
    switch (p) {
        case Page::Global: return "GPAGE;";
        case Page::Ppage: return "PPAGE;";
        case Page::Epage: return "EPAGE;";
        case Page::Dpage: break;
    }
    // The same page goes by the name DPAGE below processor 3 and RPAGE from there on. The names
    // carry their ";" because they end the line passed to write_now.
    return opt.processor < 3 ? "DPAGE;" : "RPAGE;";
}

// The bits recorded in func.page_use. They are not numbered like page_registers_defined, where
// 0x40 stands for PPAGE and 0x80 for GPAGE.
uint16_t page_bit(Page p) {
    switch (p) {
        case Page::Global: return 0x40;
        case Page::Ppage: return 0x20;
        case Page::Epage: return 0x10;
        case Page::Dpage: break;
    }
    return 0x08;
}

const char* page_mark(Page p) {
    switch (p) {
        case Page::Global: return "";
        case Page::Ppage: return ";PL:";
        case Page::Epage: return ";EL:";
        case Page::Dpage: break;
    }
    return ";DL:";
}

// Page marks go into the template as raw text; without the optimiser they
// are left out.
std::string mark(std::string_view m) {
    if (m.empty() || !optimizer_runs()) return "";
    return "\"" + std::string(m) + "\"";
}

// Text written here bypasses the returned template, so the caller has to give its size in bytes: 2
// for a staa to a page register, 4 for puly, puld and staa together.
void write_now(const std::string& line, int size) {
    text_append(line);
    code_size += size;
}

bool has_class(const CodeNode* v) { return v->loc.addr_class != 0; }
bool in_eeprom_target(const CodeNode* l) { return (l->desc.space & kSpEeprom) != 0; }

// Brings the two addresses into X and Y. Gives the loads, the source and
// destination register letters, or nothing when a register is busy.
std::optional<std::string> load_pointers(CodeNode* l, CodeNode* r, unsigned free, char& src, char& dst) {
    std::string s;
    bool l_in_y = l->loc.addr_class == kClassY;
    bool r_in_x = r->loc.addr_class == kClassX;
    if (!has_class(l)) {
        if (r_in_x) {
            if (!(free & kRegY)) return std::nullopt;
            s += "My L;";
            l_in_y = true;
            drop_entry(kRegY);
        } else {
            if (!(free & kRegX)) return std::nullopt;
            s += "Mx L;";
            drop_entry(kRegX);
        }
    }
    if (!has_class(r)) {
        // L occupies Y or X by now, so R has to take the other one.
        RegisterMask reg = l_in_y ? kRegX : kRegY;
        if (!(free & reg)) return std::nullopt;
        s += l_in_y ? "Mx R;" : "My R;";
        if (l_in_y) r_in_x = true;
        drop_entry(reg);
    }
    if (l_in_y || r_in_x) {
        src = 'x';
        dst = 'y';
    } else {
        src = 'y';
        dst = 'x';
    }
    return s;
}

// Moves a destination pointer that came in a register back to its start, unless bit 0x1000 of need
// is set. A 5-byte copy in two word steps has advanced by 4 and gives "; leax -4,x". A pointer
// loaded just for the copy is left where it ends.
std::string restore_destination(const CodeNode* l, bool had_class, char dst, int advanced) {
    if (!had_class || (l->need & 0x1000) || advanced == 0) return "";
    return std::string("; lea") + dst + " -" + std::to_string(advanced) + "," + dst;
}

std::optional<std::string> global_block_move(CodeNode* node, CodeNode* l, CodeNode* r, unsigned free) {
    int n = node->desc.size;
    if (func.flags & kSpInterrupt) func.page_use |= 0x40;
    bool gl = (l->loc.space & kSpGpage) != 0, gr = (r->loc.space & kSpGpage) != 0;
    Page lp = destination_page(l), rp = source_page(r);
    std::string load = gr ? " Igld" : " ld", store = gl ? " Igst" : " st";
    std::string src_mark = mark(page_mark(rp)), dst_mark = mark(page_mark(lp));
    // Bit 0 records that GPAGE was overwritten, which decides on the reload at the end.
    int changed = 0;
    std::string s;
    bool diff_pages = false;
    if (l->loc.addr_class == kClassXD) {
        // L's address is in X and D while R's waits on the stack. When both sides are global the
        // run-time routine does the whole copy, with the byte count in Y.
        if (r->loc.addr_class == kClassS && gl && gr) {
            if (!(free & kRegY)) return std::nullopt;
            note_helper("gsmov");
            // The 4-byte source address leaves the stack with the routine, so the depth is lowered
            // here.
            push_depth -= 4;
            drop_entry(kRegY);
            return " ldy #" + hnum(n) + "II;Kgsmov";
        }
        // Tested before anything is written, because the puly below overwrites Y.
        if (r->loc.addr_class == kClassS && !(free & kRegY)) return std::nullopt;
        write_now(std::string(" staa ") + page_register(lp), 2);
        func.page_use |= page_bit(lp);
        // The page part has gone into the page register, so from here on the operand is a plain
        // address in X.
        l->loc.addr_class = kClassX;
        if (gl) changed |= 1;
        if (r->loc.addr_class == kClassS) {
            write_now(std::string(" puly; puld; staa ") + page_register(rp), 4);
            push_depth -= 4;
            func.page_use |= page_bit(rp);
            r->loc.addr_class = kClassY;
            if (gr) changed |= 1;
        }
    } else if (r->loc.addr_class == kClassXD) {
        write_now(std::string(" staa ") + page_register(rp), 2);
        func.page_use |= page_bit(rp);
        r->loc.addr_class = kClassX;
        if (gr) changed |= 1;
    } else {
        // One side lies in the constant page and the other in the data page, and GPAGE can hold
        // only one of them. No load is written here; the loop for this case switches GPAGE before
        // each access.
        diff_pages = gl && gr && ((l->loc.space & kSpConst) != (r->loc.space & kSpConst));
        if (!diff_pages) s += gpage_load_text(gl ? l->loc.space : r->loc.space, &changed);
    }
    bool had_class = has_class(l);
    // Copies that must step through memory need both pointers in registers. Up to 4 bytes can be
    // addressed directly, except into EEPROM or when position-independent code still lacks a
    // pointer in a register.
    if (in_eeprom_target(l) || n > 4 || (opt.pic && (!has_class(l) || !has_class(r)))) {
        char src = 'x', dst = 'y';
        std::optional<std::string> loads = load_pointers(l, r, free, src, dst);
        if (!loads) return std::nullopt;
        s += *loads;
        // D carries the data or the count in each of the forms below.
        drop_entry(kRegD);
        std::string sr(1, src), ds(1, dst);
        int advanced = 0;
        // Below processor 4 EEPROM is written by a routine that takes the byte count in D; its
        // name follows the register that holds the destination.
        if (in_eeprom_target(l) && opt.processor < 4) {
            const char* routine = dst == 'x' ? "eewstx" : "eewsty";
            note_helper(routine);
            return s + "Md #" + hnum(n) + "II;K" + routine + dst_mark;
        }
        if (diff_pages) {
            // The word count lives on the stack because D carries the data. For 7 bytes the loop
            // runs 3 times, the odd byte is copied at offset 0 after it, and the pointers have
            // advanced by 6.
            s += "Md #II" + hnum(n / 2) + "; pshd;T:" + gpage_load_text(r->loc.space, nullptr) + " gldd 2II," + sr +
                 "+" + src_mark + ";" + gpage_load_text(l->loc.space, nullptr) + " gstd 2II," + ds + "+" + dst_mark +
                 "; decw I0,s; bne T";
            if (n & 1) {
                s += ";" + gpage_load_text(r->loc.space, nullptr) + " gldab 0II," + sr + src_mark + ";" +
                     gpage_load_text(l->loc.space, nullptr) + " gstab 0II," + ds + dst_mark;
            }
            // Takes the counter off the stack again, so push_depth needs no change.
            s += "; puld";
            changed |= 1;
            advanced = 2 * (n / 2);
        } else if (n > 255) {
            // The counter counts words, so a byte is enough up to 511 bytes (511 / 2 = 255); 512
            // bytes need 256 steps and a word counter.
            bool word = n > 511;
            s += word ? "Md #II" + hnum(n / 2) + "; pshd;T:" : "Mab #I" + hnum(n / 2) + "; pshb;T:";
            s += load + "d 2," + sr + "+" + src_mark + ";" + store + "d 2," + ds + "+" + dst_mark;
            s += word ? "; decw I0,s; bne T" : "; dec I0,s; bne T";
            if (n & 1) s += ";" + load + "ab 0," + sr + src_mark + ";" + store + "ab 0," + ds + dst_mark;
            s += word ? "; puld" : "; pulb";
            advanced = 2 * (n / 2);
        } else if (n > 6) {
            // At most 255 bytes get here, so A can hold the byte count while B carries the data.
            // This loop steps by single bytes and needs no odd-byte tail.
            s += "Maa #I" + hnum(n) + ";T:" + load + "ab 1," + sr + "+" + src_mark + ";" + store + "ab 1," + ds + "+" +
                 dst_mark + "; dbne Ia,T";
            advanced = n;
        } else {
            std::string sep;
            // Up to 6 bytes are unrolled: 5 bytes become two word moves and a byte move at offset
            // 0, leaving the pointers advanced by 4.
            for (int i = 0; i + 1 < n; i += 2) {
                s += sep + load + "d 2," + sr + "+" + src_mark + ";" + store + "d 2," + ds + "+" + dst_mark;
                sep = ";";
            }
            if (n & 1) s += sep + load + "ab 0," + sr + src_mark + ";" + store + "ab 0," + ds + dst_mark;
            advanced = 2 * (n / 2);
        }
        s += restore_destination(l, had_class, dst, advanced);
    } else {
        // The operands were addresses; one more level makes them the memory behind those
        // addresses, and the attributes must then be those of the space pointed into.
        ++l->loc.level;
        ++r->loc.level;
        l->loc.attr = l->loc.space;
        r->loc.attr = r->loc.space;
        const char* first = n == 1 ? "ab " : "d ";
        s += load + first + "R" + src_mark + ";" + store + first + "L" + dst_mark;
        if (n == 3) s += ";" + load + "ab UR" + src_mark + ";" + store + "ab UL" + dst_mark;
        if (n == 4) s += ";" + load + "d UR" + src_mark + ";" + store + "d UL" + dst_mark;
        drop_entry(kRegD);
    }
    // Bits 0x01 and 0x02 tell which page GPAGE is expected to hold, constants or data. If the copy
    // changed GPAGE, that page is loaded again so that later code can rely on it.
    if ((gpage_state & 0x03) && (changed & 1)) {
        s += ";" + gpage_load_text((gpage_state & 0x01) ? kSpConst : 0, nullptr);
    }
    // The text can end in a page load, which brings its own ";".
    return without_last_semicolon(s);
}

// The d registers of a 4-byte move or push text become another register.
std::string with_register(std::string s, char reg) {
    // Only a "d" right after M, C or P names a register, so "SMd UR;Pd" becomes "SMx UR;Px" while
    // the operands stay untouched. The "Gd" of a saved D is not covered; texts with it must not be
    // passed here.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if ((s[i] == 'M' || s[i] == 'C' || s[i] == 'P') && s[i + 1] == 'd') s[i + 1] = reg;
    }
    return s;
}

}  // namespace

// Slot 4: a structure copy of `desc.size` bytes from R to L.
VT_TEMPLATE_HANDLER(block_move_handler) {
    (void)row; (void)free_set;
    // The destination is in desc.aux and the source in desc.right.
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    int n = node->desc.size;
    // Equal non-zero classes give an empty text, which differs from the std::nullopt returned for
    // a busy register.
    if (l->loc.addr_class != 0 && l->loc.addr_class == r->loc.addr_class) return std::string();
    if ((l->loc.space & kSpGpage) || (r->loc.space & kSpGpage)) return global_block_move(node, l, r, free);
    std::string m;
    if (l->loc.addr_class == kClassXD) {
        Page lp = destination_page(l), rp = source_page(r);
        bool le = lp == Page::Epage;
        // Both sides use the same page register here, either EPAGE or DPAGE/RPAGE, and the source
        // address is still on the stack. One routine then does the copy with the byte count in Y
        // and takes the 4-byte address off the stack.
        if (r->loc.addr_class == kClassS && (opt.processor == 0 || opt.processor >= 3) &&
            !(r->loc.space & kSpConst) && le == (rp == Page::Epage)) {
            if (!(free & kRegY)) return std::nullopt;
            const char* routine = le ? "esmov" : "dsmov";
            note_helper(routine);
            push_depth -= 4;
            drop_entry(kRegY);
            return " ldy #" + hnum(n) + "II;K" + routine;
        }
        // Y receives the source address from the stack, so it must be free before the first line
        // is written.
        if (r->loc.addr_class == kClassS && !(free & kRegY)) return std::nullopt;
        write_now(std::string(" staa ") + page_register(lp), 2);
        func.page_use |= page_bit(lp);
        l->loc.addr_class = kClassX;
        const char* dm = page_mark(lp);
        if (r->loc.addr_class == kClassS) {
            write_now(std::string(" puly; puld; staa ") + page_register(rp), 4);
            push_depth -= 4;
            func.page_use |= page_bit(rp);
            r->loc.addr_class = kClassY;
            // On processor 0 and from 3 up, equal pages without constants have already gone to the
            // routine above, so a source outside PPAGE leaves one side in EPAGE and the other in
            // DPAGE/RPAGE, hence both marks.
            m = rp == Page::Ppage ? (lp == Page::Ppage ? std::string(dm) : std::string(";PL:") + dm)
                                  : std::string(";DL:;EL:");
        } else {
            m = rp == Page::Ppage && lp != Page::Ppage ? std::string(";PL:") + dm : std::string(dm);
        }
    } else if (r->loc.addr_class == kClassXD) {
        Page rp = source_page(r);
        write_now(std::string(" staa ") + page_register(rp), 2);
        func.page_use |= page_bit(rp);
        r->loc.addr_class = kClassX;
        m = page_mark(rp);
    }
    m = mark(m);
    bool eeprom = in_eeprom_target(l);
    // Small copies go from memory to memory without an accumulator. Position-independent code
    // takes this way only when both addresses are already in registers.
    if (!eeprom && n <= 4 && (!opt.pic || (has_class(l) && has_class(r)))) {
        // The same step as in the global copy: from the address to the memory it points to, with
        // that memory's flags.
        ++l->loc.level;
        ++r->loc.level;
        l->loc.attr = l->loc.space;
        r->loc.attr = r->loc.space;
        switch (n) {
            case 1: return " movb R,LI" + m;
            case 2: return " movw R,LI" + m;
            case 3: return " movw R,LI; movb UR,ULI" + m;
            default: return " movw R,LI; movw UR,ULI" + m;
        }
    }
    bool had_class = has_class(l);
    char src = 'x', dst = 'y';
    std::optional<std::string> loads = load_pointers(l, r, free, src, dst);
    if (!loads) return std::nullopt;
    std::string s = *loads;
    if (eeprom && opt.processor < 4) {
        drop_entry(kRegD);
        const char* routine = dst == 'x' ? "eewstx" : "eewsty";
        note_helper(routine);
        return s + "Md #" + hnum(n) + "II;K" + routine + m;
    }
    std::string sr(1, src), ds(1, dst);
    // The word step advances both pointers; the last byte or word does not, which leaves less to
    // undo afterwards.
    std::string word_step = " IIImovw 2," + sr + "+,2," + ds + "+" + m;
    std::string last_byte = " IIImovb 0," + sr + ",0," + ds + m;
    std::string last_word = " IIImovw 0," + sr + ",0," + ds + m;
    int advanced = 0;
    if (n <= 6) {
        // The last item is always written separately: 6 bytes take two steps and a final word, 5
        // bytes two steps and a final byte, and both advance by 4. Sizes up to 4 arrive here when
        // the direct form above was ruled out.
        int steps = n <= 2 ? 0 : n <= 4 ? 1 : 2;
        for (int i = 0; i < steps; ++i) s += word_step + ";";
        s += (n & 1) ? last_byte : last_word;
        advanced = 2 * steps;
    } else {
        drop_entry(kRegD);
        // movw leaves the accumulators alone, so the count can stay in a register: B up to 511
        // bytes (255 words), D above. For 9 bytes B starts at 4, the odd byte follows the loop,
        // and the pointers have advanced by 8.
        bool word = n > 511;
        s += word ? "Md #II" + hnum(n / 2) : "Mab #I" + hnum(n / 2);
        s += ";T:" + word_step + (word ? "; dbne Id,T" : "; dbne Ib,T");
        if (n & 1) s += ";" + last_byte;
        advanced = 2 * (n / 2);
    }
    return s + restore_destination(l, had_class, dst, advanced);
}

// Slot 5: a 4-byte value R into the 4-byte memory L, low word first.
VT_TEMPLATE_HANDLER(long_move_handler) {
    (void)node; (void)row; (void)free_set;
    std::string s = "SMd UR;Cd UL;Md R;Cd L";
    // With D, X and Y all busy, D is pushed before the move and pulled back after it, so this
    // handler does not give up as the others do.
    if (!(free & (kRegD | kRegX | kRegY))) {
        drop_entry(kRegD);
        return "Pd;" + s + ";Gd";
    }
    if (free & kRegD) {
        drop_entry(kRegD);
        return s;
    }
    if (free & kRegX) {
        // The text is written for D; any other 16-bit register can carry the words just as well.
        drop_entry(kRegX);
        return with_register(s, 'x');
    }
    drop_entry(kRegY);
    return with_register(s, 'y');
}

// Slot 6: a 4-byte argument pushed high word on top, or a double argument
// converted or copied onto the stack by a run-time routine.
VT_TEMPLATE_HANDLER(push_long_handler) {
    (void)node; (void)free_set;
    // The row's left type is the type wanted on the stack and its right type that of the value,
    // which picks the conversion routine. This path does not look at the free registers.
    if ((row.left & 0x0F) == kTypeDouble) {
        const char* routine = nullptr;
        switch (row.right & 0x0F) {
            case kTypeInt: routine = "itod"; break;
            case kTypeUInt: routine = "uitod"; break;
            case kTypeLong: routine = "ltod"; break;
            case kTypeULong: routine = "ultod"; break;
            case kTypeFloat: routine = "ftod"; break;
            case kTypeDouble: {
                CodeNode* r = node->desc.right;
                // A double needs no conversion, only a copy; a globally addressed source has a
                // routine of its own.
                routine = (r->loc.attr & kSpGpage) ? "dgtos" : "dtos";
                note_helper(routine);
                return std::string("&RK") + routine;
            }
            default: return std::nullopt;
        }
        note_helper(routine);
        // "8,-s" lowers the stack pointer by the 8 bytes of a double before the routine is called.
        return std::string("Ay 8,-sI;K") + routine;
    }
    // The stack grows downwards, so the word pushed last, R, ends at the lower address, on top of
    // UR.
    std::string s = "SMd UR;Pd;Md R;Pd";
    if (free & kRegD) {
        drop_entry(kRegD);
        return s;
    }
    if (free & kRegX) {
        drop_entry(kRegX);
        return with_register(s, 'x');
    }
    if (free & kRegY) return with_register(s, 'y');
    // Saving a busy register on the stack, as the 4-byte move does, is no way out here: the pushed
    // argument would lie on top of the saved value.
    return std::nullopt;
}

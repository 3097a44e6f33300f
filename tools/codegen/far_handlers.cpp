// Template handlers of 32-bit immediates and far pointers: loads and pushes
// of immediates, compares with immediates, widening of 16-bit values and
// pointers (S12X) and the far-to-global pointer conversions.
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/far_pointers.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/handler_text.h"
#include "tools/codegen/template_handlers.h"

PagePlace place_in_page(uint32_t value, SpaceFlags space, int processor) {
    PagePlace p;
    if (value == 0) return p;
    bool old_window = processor <= 2;
    if (space & kSpGpage) {
        p.page = (value >> 16) & 0x7F;
        p.offset = value & 0xFFFF;
    } else if (processor == 1 || processor == 2 || (space & 0x300)) {
        p.page = value >> 14;
        p.offset = (value & 0x3FFF) | 0x8000;
    } else if (space & kSpEpage) {
        p.page = value >> 10;
        p.offset = (value & 0x3FF) | (old_window ? 0x400 : 0x800);
    } else {
        p.page = value >> 12;
        p.offset = (value & 0xFFF) | (old_window ? 0x7000 : 0x1000);
    }
    return p;
}

namespace {

bool in_register(const CodeNode* v) { return v->loc.level == 0 && v->loc.addr_class != 0; }

const char* global_area(const CodeNode* v) {
    if (v->loc.space & kSpConst) {
        gpage_state |= 0x04;
        return "__sgconst";
    }
    gpage_state |= 0x08;
    return "__sgdata";
}

}  // namespace

// Slot 14: an immediate into X:D, or pushed as a 4-byte argument.
VT_TEMPLATE_HANDLER(load_long_immediate_handler) {
    (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    if (!(free & kRegD)) return std::nullopt;
    bool push = class_kind(row.left) == 1;
    SpaceFlags lspace = l->loc.space | l->desc.space;
    // A far address pushed (a structure copy's source, an argument) takes
    // the layout of a far pointer in memory as well: offset, then page.
    bool far_dest = (lspace & kSpFar) != 0;
    std::string s;
    if (is_plain_constant(r)) {
        PagePlace p = place_in_page(static_cast<uint32_t>(r->loc.offset), r->loc.space, static_cast<int>(opt.processor));
        if (p.page == 0 && p.offset == 0) {
            drop_entry(kRegD);
            if (push) return std::string("Qa;Qb;Pd;Pd");
            drop_entry(kRegX);
            return std::string("Qa;Qb; tfr Id,x");
        }
        s = "Mx #" + hnum(p.offset) + "II;Maa #" + hnum(p.page) + "I;Qb";
    } else if (far_dest) {
        ++r->loc.level;
        s = (lspace & kSpGpage) ? "Mx #plow(YR);Maa #phigh(YR);Qb" : "Mx #R;Maa #page(R);Qb";
    } else if (type_code(r->loc.type) > 5) {
        ++r->loc.level;
        s = (r->loc.space & kSpGpage) ? "Mx #plow(YR);Mab #phigh(YR);Qa;Y" : "Mx #R;Mab #page(R);Qa;Y";
    } else if (type_code(r->loc.type) == kTypeInt || type_code(r->loc.type) == kTypeSChar) {
        // An address taken as a signed int: its sign is known only when the
        // program is linked, so the high word is made from it at run time.
        s = "Md R;Mx #0II;Z1a; bpl T; dex";
    } else {
        s = "Mx #0II;Md R";
    }
    if (!(free & kRegX)) return std::nullopt;
    drop_entry(kRegD | kRegX);
    if (push) s += s.back() == 'Y' ? "Pd;Px" : s.back() == 'x' ? ";T:Pd;Px" : ";Pd;Px";
    if (far_dest && !push) node->loc.space |= kSpFar;
    return s;
}

// Slot 15: a 32-bit value (X:D or memory) compared with an immediate.
VT_TEMPLATE_HANDLER(compare_long_immediate_handler) {
    (void)free; (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    unsigned tests = row.flags & 0x38;
    bool order = tests != 0 && tests != 0x08;
    bool with_equal = (row.flags & 0x08) != 0;
    bool memory = l->loc.level != 0;
    std::string lo, hi;
    if (is_plain_constant(r)) {
        PagePlace p = place_in_page(static_cast<uint32_t>(r->loc.offset), r->loc.space, static_cast<int>(opt.processor));
        lo = "#" + hnum(p.offset) + "II";
        hi = "#" + hnum(p.page) + "I";
    } else {
        ++r->loc.level;
        bool g = (l->loc.space & kSpGpage) != 0;
        lo = g ? "#plow(YR)" : "#R";
        hi = g ? "#phigh(YR)" : "#page(R)";
    }
    if (memory) {
        drop_entry(kRegD);
        if (order) return "Md L;F2d " + lo + ";Md UL; sbca " + hi;
        return "Md L;Z2d " + lo + "; bne T;Md UL;Xa " + hi;
    }
    if (!order) return "Z2x " + lo + "; bne T;Xa " + hi;
    if (with_equal) return "YF2d " + lo + ";Y sbca " + hi + "; bne T; inx; dex";
    return "YF2d " + lo + ";Y sbca " + hi;
}

// Slot 17: a 16-bit value (in D or immediate) widened into a 32-bit value
// or a far pointer (S12X).
VT_TEMPLATE_HANDLER(widen_to_long_handler) {
    (void)row; (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    bool far = (l->loc.space & kSpFar) != 0;
    bool global_far = far && (l->loc.space & kSpGpage);
    bool r_reg = in_register(r);
    bool r_global = (r->loc.space & kSpGpage) != 0;
    if (l->loc.level != 0) {
        if (!r_reg && !(free & kRegD)) return std::nullopt;
        bool gst = (l->loc.attr & kSpGpage) != 0;
        std::string st = gst ? " Igst" : "C";
        if (!far) {
            if (!r_reg) drop_entry(kRegD);
            return std::string(r_reg ? "" : "Md R;") + (gst ? " gstdI UL;Qa;Qb; gstdI L" : "Cd UL;QwI L");
        }
        if (global_far) {
            if (!r_reg) {
                ++r->loc.level;
                drop_entry(kRegD);
                return "Md #plow(YR);" + st + "d L;Maa #phigh(YR);Qb;" + st + "d UL";
            }
            if (r_global) return st + "d L;Maa #phigh(" + global_area(r) + ")I;Qb;" + st + "d UL";
            if (!(free & kRegX)) return std::nullopt;
            note_helper("stofg");
            drop_entry(kRegX);
            return "Kstofg;" + st + "d L;" + st + "x UL";
        }
        if (r_reg) return std::string(gst ? " gstdI L;Qa;Qb; gstdI UL" : "Cd L;QwI UL");
        ++r->loc.level;
        drop_entry(kRegD);
        return "Md #R;" + st + "d L;Maa #page(R);Qb;" + st + "d UL";
    }
    if (far && !global_far) {
        if (r_reg) return std::string("QxI;Y");
        ++r->loc.level;
        return std::string("Mx #R;Maa #page(R);Qb");
    }
    if (global_far) {
        if (!r_reg) {
            ++r->loc.level;
            return std::string("Mx #plow(YR);Maa #phigh(YR);Qb");
        }
        if (r_global) return std::string(" tfr d,x;Maa #phigh(") + global_area(r) + ")I;Qb";
        note_helper("stofg");
        return std::string("Kstofg;Y");
    }
    return std::string(r_reg ? "" : "Md R;") + "QxI";
}

// Slot 18: a far pointer in X:D copied into a global far pointer in X:D;
// a far pointer of a page window is converted by a run-time routine.
VT_TEMPLATE_HANDLER(far_pointer_copy_handler) {
    (void)free; (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    bool l_global_far = l->loc.level == 0 && (l->loc.space & (kSpFar | kSpGpage)) == (kSpFar | kSpGpage);
    bool r_window_far = (r->loc.space & kSpFar) && !(r->loc.space & kSpGpage);
    std::string s;
    if (l_global_far && r_window_far) {
        const char* routine = (r->loc.space & 0x300) ? "fptog" : (r->loc.space & kSpEpage) ? "fetog" : "fdtog";
        note_helper(routine);
        s = std::string("K") + routine;
        if (*row.text) s += ";";
    }
    return s + row.text;
}

// Template handlers of the two most common arithmetic forms: an int plus a
// constant and an int in D times a constant.
#include "tools/codegen/code_state.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/template_handlers.h"

namespace {
// Makes R the indexed operand c,r for lea.
void index_operand(CodeNode* r, int cls) {
    // The offset is left as it is and becomes the c of c,r, so the caller must have given it its
    // final sign before this call.
    r->loc.addr_class = static_cast<uint8_t>(cls);
    r->loc.level = 1;
    r->loc.name = "";
}
}  // namespace

// Returns the template text, or nullopt when a memory operand finds no free register. Registers
// the text overwrites are taken out of entry_regs.
VT_TEMPLATE_HANDLER(add_constant_handler) {
    (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    // A row starting with '-' is a subtraction, turned into an addition by negating the constant
    // in the node itself.
    if (row.text[0] == '-') r->loc.offset = -r->loc.offset;
    // Narrowing to 16 bits makes 65535 count as -1 and take the decrement form.
    int32_t c = static_cast<int16_t>(r->loc.offset);
    if (l->loc.level != 0) {
        bool global = (l->loc.attr & 0x4000) != 0;
        // These forms change the operand in memory, so they must be tried before a lack of free
        // registers gives up.
        if (opt.processor >= 3 && opt.processor <= 4 && !global) {
            if (c == 1) return std::string("F3wI L");
            if (c == -1) return std::string("F4wI L");
        }
        if (!(free & (kRegD | kRegX | kRegY))) return std::nullopt;
        std::string load = global ? " gld" : "M";
        std::string store = global ? "; gst" : ";C";
        // D is used when neither index register is free, or when it is free and the constant lies
        // outside -256 to 255. A constant of 300 goes through D if D is free, otherwise through Y
        // or X.
        if (!(free & (kRegX | kRegY)) || ((free & kRegD) && (c < -256 || c > 255))) {
            entry_regs() &= static_cast<uint16_t>(~kRegD);
            return load + "d L;F1d R" + store + "d L";
        }
        std::string reg = (free & kRegY) ? "y" : "x";
        if (reg == "x") entry_regs() &= static_cast<uint16_t>(~kRegX);
        if (c == 1) return load + reg + " L; in" + reg + store + reg + " L";
        if (c == -1) return load + reg + " L; de" + reg + store + reg + " L";
        index_operand(r, reg == "y" ? kClassY : kClassX);
        return load + reg + " L; A" + reg + " R" + store + reg + " L";
    }
    if (l->loc.addr_class == kClassD) return std::string("F1d R");
    if (c == 1) return std::string(" inL");
    if (c == -1) return std::string(" deL");
    index_operand(r, l->loc.addr_class);
    return std::string("AL R");
}

VT_TEMPLATE_HANDLER(multiply_constant_handler) {
    (void)node; (void)row; (void)free_set;
    CodeNode* r = node->desc.right;
    int c = r->loc.offset & 0xFFFF;
    if (c == 0) return std::string("Qa;Qb");
    // emul multiplies D by Y and leaves the high word of the product in Y, so this form needs Y
    // free.
    if (free & kRegY) return std::string("My R; emul");
    switch (c) {
        case 3: return std::string("Pd;D4d;F1dGG");
        case 5: return std::string("Pd;D4d;D4d;F1dGG");
        case 6: return std::string("Pd;D4d;F1dGG;D4d");
        case 7: return std::string("Pd;D4d;D4d;D4d;F2dGG");
        case 9: return std::string("Pd;D4d;D4d;D4d;F1dGG");
        case 10: return std::string("D4d;Pd;D4d;D4d;F1dGG");
        case 12: return std::string("D4d;D4d;Pd;D4d;F1dGG");
        case 14: return std::string("D4d;Pd;D4d;D4d;D4d;F2dGG");
        case 15: return std::string("Pd;D4d;D4d;D4d;D4d;F2dGG");
    }
    // With Y in use, X keeps its value across emul.
    if (free & kRegX) return std::string(" tfr y,x;My R; emul; tfr x,y");
    return std::string("Py;My R; emul;Gy");
}

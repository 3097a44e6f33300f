// Handlers of two built-in entries of the expression code: an address plus
// the value in D (lea), and a word multiplication into a 32-bit product
// whose signedness letter picks the instruction or run-time routine.
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/template_handlers.h"

// Slot 8: L (an address in X or Y, or a frame slot) plus R in D.
VT_TEMPLATE_HANDLER(address_add_handler) {
    (void)row;
    CodeNode* l = node->desc.aux;
    if (l->loc.addr_class == kClassFrame) {
        if (!(free & (kRegX | kRegY))) return std::nullopt;
        bool x = (free & kRegX) != 0;
        l->loc.addr_class = x ? kClassX : kClassY;
        l->need |= 0x0800;
        l->loc.attr |= 0x0800;
        // The register holds the stack pointer of now: the pushes made so far
        // count in the slot's offset from it.
        l->loc.offset = offset_plus(l->loc.offset, push_depth);
        *free_set &= ~(x ? kRegX : kRegY);
        entry_regs() &= static_cast<uint16_t>(~(x ? kRegX : kRegY));
        return std::string(x ? "Ax d,sI" : "Ay d,sI");
    }
    return std::string(l->loc.addr_class == kClassX ? "Ax R,x" : "Ay R,y");
}

// Slot 9: D times X or Y into X:D. The row text's first letter is the
// signedness: u both unsigned, s both signed, y unsigned times signed, d
// signed times unsigned.
VT_TEMPLATE_HANDLER(word_multiply_handler) {
    (void)free; (void)free_set;
    CodeNode* r = node->desc.right;
    bool r_in_y = r->loc.addr_class == kClassY;
    std::string s = r_in_y ? "" : " exg x,yI;";
    char sign = row.text ? row.text[0] : 'u';
    switch (sign) {
        case 'd':
            note_helper("emuld");
            s += "Kemuld";
            break;
        case 'y':
            note_helper("emuly");
            s += "Kemuly";
            break;
        case 's': s += " emulsI"; break;
        default: s += " emul"; break;
    }
    s += r_in_y ? "; tfr y,xI" : "; exg x,yI";
    entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
    return s;
}

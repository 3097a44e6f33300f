// Moves of values between registers, memory and immediates.
#include <cstring>
#include <string>

#include "tools/codegen/function_text.h"
#include "tools/codegen/template_engine.h"

bool same_location(const CodeNode* a, const CodeNode* b) {
    const OperandDesc& x = a->loc;
    const OperandDesc& y = b->loc;
    if (x.addr_class != y.addr_class || x.level != y.level || x.offset != y.offset) return false;
    // A missing name compares equal to an empty one, and strcmp never gets a null pointer.
    const char* xn = x.name ? x.name : "";
    const char* yn = y.name ? y.name : "";
    return std::strcmp(xn, yn) == 0;
}

// Moves a 16-bit value into the register of `target` (D, X or Y).
unsigned move_value(CodeNode* target, CodeNode* v, unsigned free) {
    int to = target->loc.addr_class;
    RegisterMask reg = class_register_mask(to);
    if (!reg) return 0;
    std::string rn(class_register_name(to));
    const OperandDesc& d = v->loc;
    // A plain value already in the target register needs no instruction, so this test comes before
    // the one on `free`; the register counts as taken afterwards.
    if (d.level == 0 && d.addr_class == to && d.offset == 0 && !has_name(d.name)) return free & ~reg;
    if (!(free & reg)) return 0;
    if (d.level == 0 && d.addr_class != 0) {
        // The tfr written below carries no offset, so forms with one go to move_address.
        OperandForm form = operand_class(v, free);
        if (form & (FORM_D_OFS | FORM_REG_OFS)) return move_address(target, v, free);
        std::string from(class_register_name(d.addr_class));
        text_append(" tfr " + from + "," + rn + ";");
        code_size += 2;
    } else {
        text_append(std::string(1, static_cast<char>(11)) + rn + " ");
        if (!emit_operand(v, 0, 'W')) return 0;
        text_append(";");
        code_size += 1;
    }
    // From here on `v` is described as being in the register, so later uses read it there instead
    // of from its old place.
    v->loc = target->loc;
    return free & ~reg;
}

void emit_gpage_setup(unsigned) {}

// Calls: arguments, the call instruction with its hints and call-graph
// record, results; inline assembly text.
#include <string>
#include <vector>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/builtins.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/framing.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/template_engine.h"

namespace {

constexpr unsigned kAllRegisters = 0x2DF;

// Label of "$L" in inline assembly, kept across the unit (0: none yet).
Label asm_label = 0;

// Arguments in call order (first argument first).
std::vector<CodeNode*> argument_list(CodeNode* call) {
    std::vector<CodeNode*> args;
    if (call->op != 169 && call->op != 180) return args;
    CodeNode* a = right_of(call);
    while (a && a->op == 165) {
        args.push_back(left_of(a));
        a = right_of(a);
    }
    if (a) args.push_back(a);
    return args;
}

// A structure argument arrives from the tree reader as the address of the
// structure, or a call that returns one, either keeping the structure's
// size (the only nodes that carry a size).
bool is_struct_argument(const CodeNode* arg) {
    return type_code(arg->desc.type) == kTypeStruct || arg->desc.size > 0;
}

// A float argument travels as a double unless floats are single or the
// parser passes arguments as declared (-nw), as the callee lays them out.
bool float_passed_as_double(int type) {
    return type == kTypeFloat && !header.single_floats && !header.unwidened;
}

int promoted_size(const CodeNode* arg) {
    int t = type_code(arg->desc.type);
    if (is_struct_argument(arg)) return even_alignment() ? (arg->desc.size + 1) & ~1 : arg->desc.size;
    if (float_passed_as_double(t)) return 8;
    return argument_size[t];
}

int push_type(const CodeNode* arg) {
    int t = type_code(arg->desc.type);
    if (t == 4) return 5;
    if (t == 7) return 8;
    if (float_passed_as_double(t)) return kTypeDouble;
    return promoted_type[t] ? promoted_type[t] : t;
}

bool register_passable(const CodeNode* arg) {
    int t = type_code(arg->desc.type);
    return !is_struct_argument(arg) && t != kTypeDouble && !float_passed_as_double(t) && argument_size[t] <= 4;
}

// The optimiser's mark after an instruction that reads through a page window.
std::string page_mark(RegisterMask page) {
    return page & kRegPpage ? ";PL:" : page & kRegDpage ? ";DL:" : ";EL:";
}

// Pushes a structure argument by copying its bytes onto the stack. A far
// structure is read with its page register loaded first (PPAGE, RPAGE or
// EPAGE through their windows, GPAGE with global loads), as any far operand.
bool push_struct(CodeNode* arg, unsigned& free) {
    int size = promoted_size(arg);
    // The operand is the structure's address; a call that leaves the
    // structure itself (its buffer) as its place gives it one level up.
    bool call = arg->op == 105 || arg->op == 169;
    bool paged = !call && (arg->desc.space & (kSpFar | kSpGpage)) != 0;
    // A far address may come as a page and offset pair in X:D; a near
    // address of global data (@gpage) is read through an index register,
    // never D, which no indexed operand can use as its base.
    bool far_address = paged && (arg->desc.space & kSpFar) != 0;
    unsigned want = FORM_XY | FORM_REG_OFS | FORM_IMM | (far_address ? FORM_D : 0);
    unsigned f = gen_node(arg, want, free, paged ? type_code(arg->desc.type) : 5);
    if (!f) return false;
    if (call && arg->loc.level > 0) arg->loc.level--;
    // An address that adds D to a register cannot take the offsets of the
    // parts: it goes into an index register of its own first.
    if (arg->loc.addr_class & 0x04) {
        f = force_value(arg, FORM_XY, f, 5);
        if (!f) return false;
    }
    // The structure itself as a memory operand; a paged one gets its page
    // register loaded, which leaves its offset in the window (or the low
    // 16 bits of its global address) to read through.
    CodeNode object = *arg;
    object.loc.level = 1;
    RegisterMask page = 0;
    bool global = false;
    if (paged) {
        object.loc.attr = object.loc.space;
        object.loc.type = kTypeUInt;
        unsigned before = f;
        f = force_value(&object, FORM_MEM | FORM_IND_ACC | FORM_GLOBAL, f, 0);
        if (!f || object.loc.level != 1) return false;
        global = (object.loc.attr & kSpGpage) != 0;
        page = static_cast<RegisterMask>(before & ~f & (kRegDpage | kRegEpage | kRegPpage | kRegGpage));
        if (!page && (object.loc.attr & 0x08)) page = page_register_bit(&object);
    }
    // The marks the optimiser needs after a read through a page window.
    std::string mark = optimizer_runs() && page && !global ? page_mark(page) : "";
    const char* load = global ? " gld" : " ld";
    bool named = object.loc.addr_class == 0;
    if (size <= 4) {
        // Up to two words: loaded from the structure and pushed, the bytes
        // at the higher offsets first so that they end up above.
        auto push_part = [&](int offset, bool word) {
            CodeNode part = object;
            part.loc.offset = offset_plus(part.loc.offset, offset);
            text_append(std::string(load) + (word ? "d " : "ab "));
            if (!emit_operand(&part, 0, 'W')) return false;
            text_append(mark + (word ? "; pshd;" : "; pshb;"));
            code_size += global ? 4 : 3;
            push_depth += word ? 2 : 1;
            return true;
        };
        bool ok = true;
        if (size == 1) ok = push_part(0, false);
        if (size == 2) ok = push_part(0, true);
        if (size == 3) ok = push_part(2, false) && push_part(0, true);
        if (size == 4) ok = push_part(2, true) && push_part(0, true);
        if (!ok) return false;
        entry_regs() &= static_cast<uint16_t>(~kRegD);
    } else {
        // Y runs down from the end of the structure.
        CodeNode end = object;
        end.loc.offset = offset_plus(end.loc.offset, size);
        if (named) {
            end.loc.level = 0;
            // A far global address is wider than Y: its low 16 bits.
            bool far_global = global && (arg->loc.space & kSpFar);
            text_append(far_global ? " ldy #plow(" : " ldy #");
            if (!emit_operand(&end, 0, 'W', '}')) return false;
            if (far_global) text_append(")");
        } else {
            text_append(" leay ");
            if (!emit_operand(&end, 0, 'W')) return false;
        }
        text_append(";");
        code_size += 3;
        if (size & 1) {
            text_append(std::string(load) + "ab 1,-y" + mark + "; pshb;");
            code_size += global ? 4 : 3;
            push_depth += 1;
        }
        Label label = take_label();
        text_append(size >= 512 ? " ldd #" : " ldab #");
        text_append(std::to_string(size / 2) + ";");
        std::string copy = global ? " gldx 2,-y; pshx" : " movw 2,-y,2,-s" + mark;
        text_append(label_ref(label) + ":" + copy + "; dbne " + (size >= 512 ? "d," : "b,") + label_ref(label) + ";");
        code_size += 12;
        push_depth += size & ~1;
        entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegY | (global ? kRegX : 0)));
    }
    // GPAGE goes back to the page the rest of the code expects it to hold.
    if (global) emit_gpage_setup(kRegGpage);
    // The copy is on the stack: the register that held the structure's
    // address is free again, whatever the size (a larger copy left it busy,
    // and a first argument computed after it then found no registers).
    free = f | (class_register_mask(object.loc.addr_class) & ~kRegSP) | page;
    return true;
}

// Whether a far function pointer is called from a copy in the frame: call
// reads its indirect operand's address and page by near addressing, which
// reaches neither a pointer read from memory that a page register or the
// global page reaches (a far or global object, or through a pointer to one)
// nor one the expression makes (a call's result, a conditional, an
// assignment), held in registers.
bool called_from_copy(const CodeNode* pointer) {
    const SpaceFlags paged = kSpFar | kSpGpage | kSpEpage | kSpPpage;
    if (pointer->op == 0) return pointer->desc.level == 1 && (pointer->desc.attr & paged);
    if (pointer->op == 107) return (left_of(pointer)->desc.space & paged) != 0;
    return true;
}

// Pushes the arguments of `call` (the first one to D or X:D when allowed);
// returns the bytes pushed.
int push_arguments(CodeNode* call, unsigned& free, bool first_in_register) {
    std::vector<CodeNode*> args = argument_list(call);
    int pushed = 0;
    for (size_t i = args.size(); i-- > 0;) {
        CodeNode* arg = args[i];
        if (i == 0 && first_in_register && register_passable(arg)) {
            unsigned f = gen_node(arg, FORM_D, free, push_type(arg));
            if (!f) panic("ARG");
            free = f;
            continue;
        }
        if (is_struct_argument(arg)) {
            if (!push_struct(arg, free)) panic("ARG");
            pushed += promoted_size(arg);
            continue;
        }
        int before = push_depth;
        unsigned f = gen_node(arg, FORM_SP, free, push_type(arg));
        if (!f) panic("ARG");
        free = f | kAllRegisters;
        int size = promoted_size(arg);
        pushed += size;
        if (push_depth == before) push_depth += size;
    }
    return pushed;
}

// Where the call's result is; returns bytes the caller still removes.
int take_call_result(CodeNode* call, unsigned want, bool nostack_callee, const std::string& frame) {
    CodeNode* buffer = call->desc.result_temp;
    int t = type_code(call->desc.type);
    if (!buffer) {
        set_loc(call, call->desc.type, call->desc.space, t < 6 ? kClassD : kClassXD, 0);
        return 0;
    }
    if ((buffer->op == 0 && t != 5 && !(want & (FORM_MEM | FORM_IND_ACC))) || (want & WANT_VOID)) {
        call->loc = buffer->desc;
        call->loc.level++;
        call->loc.type = call->desc.type;
        if (call->loc.addr_class == kClassFrameTemp) {
            call->loc.addr_class = func.no_frame ? 0 : kClassFrame;
            if (func.no_frame) call->loc.name = func.frame_name.c_str();
        }
        return 0;  // the pushed buffer address is already counted with the arguments
    }
    set_loc(call, call->desc.type, call->desc.space, kClassY, t == 5 ? 0 : 1);
    if (nostack_callee) {
        text_append(" ldy " + frame + ";");
        code_size += 3;
    } else {
        text_append(" puly;");
        code_size += 1;
        push_depth -= 2;
    }
    return 0;
}

// The register hint before a call. A char argument is always passed
// promoted to int in D, and nothing in the tree tells a char parameter from
// an int, unsigned or pointer one it is converted to (the conversions of a
// char to them add no node): A carries the argument's high byte whatever the
// argument's type, so the call always needs all of D.
std::string hint_for(unsigned free, bool target_in_x) {
    if (!optimizer_runs()) return {};
    bool d_free = free & kRegD, x_free = free & kRegX;
    if (d_free) return target_in_x ? " nxd;" : " nod;";
    if (!x_free) return {};
    return target_in_x ? std::string() : " nox;";
}

std::string callee_name(const CodeNode* fn) {
    if (fn->op == 0 && fn->loc.level == 1 && has_name(fn->loc.name)) return fn->loc.name;
    if (fn->op == 107) {
        const CodeNode* p = left_of(fn);
        if (p->op == 0 && has_name(p->desc.name) && p->desc.level >= 1) return std::string(p->desc.name) + ".T";
    }
    return {};
}

}  // namespace

void write_asm_text(std::string_view text) {
    // Everything between the two 0x06 bytes is copied verbatim; labels are
    // written outside it.
    std::string out = " .sfile \"\x06" + source_path() + "\",";
    out += std::to_string(position.line) + "\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '$' && i + 1 < line.size() && (line[i + 1] == 'L' || line[i + 1] == 'N')) {
                if (line[i + 1] == 'N' || asm_label == 0) asm_label = take_label();
                out += "\x06" + label_ref(asm_label) + "\x06";
                ++i;
            } else if (line[i] != 6) {
                out += line[i];
            }
        }
        out += "\n";
        if (optimizer_runs() && !opt.asm_optimize) out += "VL:\n";
        code_size += 3;
        start = end + 1;
    }
    out += "\x06 .sfile;";
    text_append(out);
}

void reset_calls() { asm_label = 0; }

unsigned gen_call(CodeNode* node, unsigned want, unsigned free) {
    if (node->op != 113 && (free & kAllRegisters) != kAllRegisters) return 0;
    CodeNode* fn = left_of(node);
    if (node->op == 113 || node->op == 180) {
        int pushed = node->op == 180 ? push_arguments(node, free, false) : 0;
        write_asm_text(fn->desc.name ? fn->desc.name : "");
        take_call_result(node, want, false, {});
        if (!(want & WANT_VOID)) entry_regs() &= static_cast<uint16_t>(~class_register_mask(node->loc.addr_class));
        if (pushed) text_append(stack_adjust_text(pushed) + ";");
        node->need |= 0x4800;
        return free & ~class_register_mask(node->loc.addr_class);
    }
    SpaceFlags callee = fn->op == 0 ? fn->desc.attr : (fn->op == 107 ? left_of(fn)->desc.space : fn->desc.space);
    if ((callee & kSpInline) && fn->op == 0) {
        if (!(free & kRegD)) return 0;
        CodeState saved;
        save_code_state(saved, 0);
        unsigned f = free;
        BuiltinResult result = gen_builtin(node, want, f);
        if (result == BuiltinResult::kDone) return f;
        restore_code_state(saved);
        // Declined: an ordinary call (the unit's external declarations,
        // written at its end, name the function once it is disabled).
        if (result == BuiltinResult::kDeclined) fn->desc.attr &= static_cast<SpaceFlags>(~kSpInline);
    }
    bool far_call = (callee & kSpFar) != 0;
    bool interrupt_call = (callee & kSpInterrupt) != 0;
    bool nostack_callee = (callee & kSpNoStack) != 0;
    // A far function pointer held where a page register or the global page
    // reaches it, or made by the expression, is copied into the frame first,
    // with every register free. The call reads the copy; the tree keeps the pointer (`held_pointer`,
    // put back once the call is written), so that another evaluation order
    // tried for the expression around the call copies it again.
    CodeNode* held_pointer = nullptr;
    if (far_call && !opt.pic && fn->op == 107 && called_from_copy(left_of(fn))) {
        CodeNode* pointer = left_of(fn);
        held_pointer = pointer;
        CodeNode* slot = new_node();
        slot->desc.type = pointer->desc.type;
        slot->desc.level = 1;
        slot->desc.offset = alloc_frame_temp(4);
        if (func.no_frame) {
            slot->text = func.frame_name;
            slot->desc.name = slot->text.c_str();
        } else {
            slot->desc.addr_class = kClassFrame;
            func.page_use |= 0x0002;
        }
        CodeNode* store = new_node();
        init_op_node(store, 136, slot->desc.type, 0, slot, pointer);
        store->desc.name = "";
        unsigned f = gen_node(store, WANT_VOID, free, type_code(slot->desc.type));
        if (!f) panic("FNCALL6");
        free = f;
        CodeNode* copy = new_node();
        copy->desc = slot->desc;
        copy->text = slot->text;
        if (func.no_frame) copy->desc.name = copy->text.c_str();
        fn->desc.aux = copy;
    }
    std::vector<CodeNode*> args = argument_list(node);
    CodeNode* buffer = node->desc.result_temp;
    int pushed = 0;
    std::string frame;
    if (nostack_callee && fn->op == 0 && has_name(fn->desc.name)) frame = std::string(fn->desc.name) + ".L";
    if (!nostack_callee) {
        pushed = push_arguments(node, free, buffer == nullptr);
        if (buffer) {
            unsigned f = gen_node(buffer, FORM_SP, free, 5);
            if (!f) panic("ARG");
            pushed += 2;  // the push itself counted the stack depth
            free = f | kAllRegisters;
        }
    } else if (node->op == 169) {
        if (frame.empty()) {
            if (args.size() > 1 || buffer) report_error("invalid @nostack indirect call");
            else pushed = push_arguments(node, free, true);
        } else {
            // The hidden result pointer goes first in the static frame, the
            // arguments after it; it is stored last, once argument calls are done.
            // The register argument is loaded after the stores, which may
            // need D themselves (a far structure's page).
            int offset = buffer ? 2 : 0;
            CodeNode* in_register = nullptr;
            for (size_t i = 0; i < args.size(); ++i) {
                CodeNode* arg = args[i];
                int size = promoted_size(arg);
                if (i == 0 && register_passable(arg) && !buffer) {
                    in_register = arg;
                } else {
                    CodeNode* slot = new_node();
                    slot->text = frame;
                    slot->desc.name = slot->text.c_str();
                    slot->desc.type = static_cast<TypeWord>(push_type(arg));
                    slot->desc.level = 1;
                    slot->desc.attr = 1;
                    slot->desc.offset = offset;
                    CodeNode* store = new_node();
                    if (is_struct_argument(arg)) {
                        // A structure is copied into the frame: a copy
                        // between the two addresses.
                        slot->desc.type = kTypeUInt;
                        slot->desc.level = 0;
                        init_op_node(store, 164, kTypeUInt, 0, slot, arg);
                        store->desc.size = arg->desc.size;
                    } else {
                        init_op_node(store, 136, slot->desc.type, 0, slot, arg);
                    }
                    store->desc.name = "";
                    unsigned f = gen_node(store, WANT_VOID, free, type_code(slot->desc.type));
                    if (!f) panic("SARG");
                    free = f;
                    if (!file_local_name(frame)) note_xref(frame);
                }
                offset += size;
            }
            if (in_register) {
                unsigned f = gen_node(in_register, FORM_D, free, push_type(in_register));
                if (!f) panic("SARG");
                free = f;
            }
        }
    }
    // A function without stack frame finds its hidden result pointer at the
    // start of its static frame.
    if (nostack_callee && buffer && frame.empty() && node->op != 169)
        report_error("invalid @nostack indirect call");
    if (nostack_callee && buffer && !frame.empty()) {
        CodeNode* slot = new_node();
        slot->text = frame;
        slot->desc.name = slot->text.c_str();
        slot->desc.type = kTypeUInt;
        slot->desc.level = 1;
        slot->desc.attr = 1;
        CodeNode* store = new_node();
        init_op_node(store, 136, kTypeUInt, 0, slot, buffer);
        store->desc.name = "";
        unsigned f = gen_node(store, WANT_VOID, free, kTypeUInt);
        if (!f) panic("SARG");
        free = f;
        if (!file_local_name(frame)) note_xref(frame);
    }
    entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
    CodeState state;
    save_code_state(state, 0);
    unsigned fwant = FORM_MEM | FORM_IND_ACC | FORM_GLOBAL | FORM_IMM | FORM_XY | FORM_REG_OFS;
    unsigned f = 0;
    int saved_arg = 0;
    // A far function pointer in memory holds the address followed by the
    // page, the layout call reads through an indexed-indirect operand.
    CodeNode* held = fn->op == 107 ? left_of(fn) : nullptr;
    bool through_memory = far_call && !opt.pic && held && held->op == 0 && held->desc.level == 1 &&
                          !(held->desc.attr & 0x08) &&
                          ((held->desc.addr_class == 0 && (free & kRegY)) || held->desc.addr_class == kClassFrame);
    if (through_memory) {
        OperandDesc loc = held->desc;
        loc.attr = 0;
        // The call reads the pointer from its frame slot: the frame is set
        // up and a register argument is stored there (as a leaf read does).
        if (loc.addr_class == kClassFrame) func.page_use |= 0x05;
        if (loc.addr_class == 0) {
            CodeNode address;
            address.loc = loc;
            address.loc.level = 0;
            text_append(" ldy ");
            emit_operand(&address, 0, 'W', '#');
            text_append(";");
            code_size += 1;
            loc = OperandDesc{};
            loc.addr_class = kClassY;
            loc.name = "";
            free &= ~kRegY;
        }
        loc.level = 2;
        fn->loc = loc;
        f = free;
    } else {
        f = gen_node(fn, fwant, free, 0);
    }
    if (!f) {
        restore_code_state(state);
        text_append(" pshd;");
        code_size += 1;
        push_depth += 2;
        saved_arg = 2;
        f = gen_node(fn, fwant, free | kRegD, 0);
        if (!f) {
            restore_code_state(state);
            text_append(" pshd; pshx;");
            code_size += 2;
            push_depth += 4;
            saved_arg = 4;
            f = gen_node(fn, fwant, free | kRegD | kRegX, 0);
            if (!f) panic("FNCALL3");
        }
    }
    OperandForm form = operand_class(fn, f);
    // A far pointer held in memory reached through a register is called
    // through it: call reads the address and the page behind the operand.
    bool far_indirect = far_call && !opt.pic && fn->loc.level == 2 && fn->loc.addr_class != 0 &&
                        !(fn->loc.attr & 0x08);
    bool direct = through_memory || far_indirect || (form & (FORM_IMM | FORM_XY | FORM_REG_OFS)) ||
                  fn->loc.level == 1;
    if (!direct) {
        // A function reached through memory (level 2 and up) is called at
        // the address its pointer holds: that address, one level less, is
        // the value X or Y must hold, not the code bytes behind it.
        if (fn->loc.level >= 2 && !far_call) {
            fn->loc.level--;
            fn->loc.type = kTypeUInt;
        }
        f = force_value(fn, FORM_XY | FORM_REG_OFS, f, 5);
        if (!f) panic("FNFORCE");
    }
    if (saved_arg) {
        // The function's address must not stay in (or be reached through) a
        // register the argument comes back to: it moves into Y.
        RegisterMask restored = saved_arg == 4 ? (kRegD | kRegX) : kRegD;
        if (class_register_mask(fn->loc.addr_class) & restored) {
            const char* failure = saved_arg == 4 ? "FNCALL5" : "FNCALL4";
            // Y may hold part of the address itself ("d,y"): lea takes it over.
            const bool y_in_address = (class_register_mask(fn->loc.addr_class) & kRegY) != 0;
            if (!(f & kRegY) && !(y_in_address && fn->loc.addr_class != kClassY)) panic(failure);
            if (fn->loc.level == 2 && fn->loc.addr_class == kClassX) {
                // A far pointer reached through X: the same operand through Y.
                text_append(" tfr x,y;");
                fn->loc.addr_class = kClassY;
            } else if (fn->loc.level == 2) {
                // A far pointer whose address needs the argument's register
                // (an element of an array indexed by D): Y takes that address
                // and the call reads the pointer through it.
                CodeNode address = *fn;
                address.loc.level = 1;
                text_append(" leay ");
                if (!emit_operand(&address, 0, 'W')) panic(failure);
                text_append(";");
                OperandDesc through_y{};
                through_y.addr_class = kClassY;
                through_y.name = "";
                through_y.type = fn->loc.type;
                through_y.level = 2;
                fn->loc = through_y;
            } else {
                if (fn->loc.addr_class == kClassD && fn->loc.level == 0) {
                    text_append(" tfr d,y;");
                } else {
                    CodeNode address = *fn;
                    if (address.loc.level == 0) address.loc.level = 1;
                    text_append(" leay ");
                    if (!emit_operand(&address, 0, 'W')) panic(failure);
                    text_append(";");
                }
                fn->loc = OperandDesc{};
                fn->loc.addr_class = kClassY;
                fn->loc.name = "";
                fn->loc.type = kTypeUInt;
            }
            code_size += 2;
            f &= ~kRegY;
        }
        text_append(saved_arg == 4 ? " pulx; puld;" : " puld;");
        code_size += saved_arg == 4 ? 2 : 1;
        push_depth -= saved_arg;
        f &= ~restored;  // the argument's registers are busy again
    }
    if (far_call && opt.pic) report_error("far call not allowed", " in pic mode");
    bool target_in_x = fn->loc.addr_class == kClassX || fn->loc.addr_class == 13;
    CodeNode fn_operand = *fn;
    if (fn_operand.loc.level > 0 && fn_operand.op == 0) fn_operand.loc.level--;
    // Operand of the call instruction: the function itself.
    auto write_target = [&](bool relative_branch) {
        // An address held as a value (a register, a register plus offset
        // or a constant) is called as the memory it points to.
        CodeNode target = *fn;
        if (target.loc.level == 0) target.loc.level = 1;
        // lbsr and lbra are relative already: the name alone.
        if (relative_branch) target.loc.attr &= static_cast<uint16_t>(~0x300);
        return emit_operand(&target, 0, 'W');
    };
    if (interrupt_call) {
        Label label = take_label();
        text_append(target_in_x ? " leay " + label_ref(label) + ",pcr; pshy;" : " leax " + label_ref(label) + ",pcr; pshx;");
        text_append(opt.processor >= 3 ? " pshy; pshx; psha; pshb; pshcw; " : " pshy; pshx; psha; pshb; pshc; ");
        bool lbra = opt.pic && fn->op == 0;
        text_append(lbra ? "lbra " : "jmp ");
        push_depth += opt.processor >= 3 ? 10 : 9;
        write_target(lbra);
        push_depth -= opt.processor >= 3 ? 10 : 9;
        text_append(";");
        if (optimizer_runs()) text_append("VL:;");
        text_append(label_ref(label) + ":;");
        if (optimizer_runs()) text_append("VL:;");
        code_size += 9;
    } else {
        text_append(hint_for(f, target_in_x));
        if (far_call) {
            text_append(" call ");
            if (fn->loc.level == 1 && fn->loc.addr_class == 0 && !has_name(fn->loc.name) && fn->loc.offset >= 0x10000)
                text_append(std::to_string(fn->loc.offset));
            else
                write_target(false);
            code_size += 2;
        } else {
            bool named = fn->op == 0 && fn->loc.addr_class == 0;
            text_append(opt.pic && named ? " lbsr " : " jsr ");
            write_target(opt.pic && named);
            code_size += opt.pic && named ? 2 : 1;
        }
        if ((fn->loc.attr & 0x08) && optimizer_runs() && fn->loc.level != 0) {
            text_append(page_mark(page_register_bit(fn)));
        }
        func.page_use |= 0x80;
    }
    if (debug_info_on() && !(func.flags & kSpNoStack)) {
        text_append("; .dcall \"" + func.name + ":" + callee_name(fn) + "\"");
    }
    text_append(";");
    int remove = pushed + take_call_result(node, want, nostack_callee, frame);
    if (buffer && !nostack_callee && node->loc.addr_class == kClassY) remove -= 2;
    if (remove && !interrupt_call) text_append(stack_adjust_text(remove) + ";");
    if (callee & kSpBool) node->need |= 0x4000;
    // A result the callee stored straight into an assigned object is that
    // object, not a temporary an operator may compute in.
    if (node->result_placed && (class_register_mask(node->loc.addr_class) & ~kRegSP) == 0)
        node->need &= static_cast<uint16_t>(~0x800);
    else
        node->need |= 0x800;
    if (held_pointer) fn->desc.aux = held_pointer;
    return kAllRegisters & ~class_register_mask(node->loc.addr_class);
}

CodeItem* gen_text_statement(std::string_view text) {
    int32_t start = ftext.mark;
    code_size = 0;
    write_asm_text(text);
    text_append("`");
    ++position.line;
    CodeItem* item = new_code_item(kItemCode, nullptr, code_size);
    item->text = start;
    return item;
}

void begin_function_code() {
    reset_code_state();
    move_depth = 10;
}

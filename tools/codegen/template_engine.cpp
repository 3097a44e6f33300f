// Template matching, application and expansion.
#include "tools/codegen/template_engine.h"

#include <algorithm>
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"

uint8_t cc_needed = 0;
unsigned expansion_flags = 0;
unsigned preferred_index_reg = 0;

namespace {

// Expansion state of the running expansion (one at a time).
bool use_x = false;
bool no_direct = false;

char code_byte(int code) { return static_cast<char>(code); }

void emit(std::string_view text) { text_append(text); }

bool constant_fits(const CodeNode* n, OperandClass c) {
    if (!is_plain_constant(n)) return false;
    int32_t v = n->desc.offset;
    if (c <= 8) return v == c;
    switch (c) {
        case 0x09: return v == -1;
        case 0x0A: return v >= 0 && v <= 0xFFFF;
        case 0x0B: return v == 16;
        case 0x0C: return (v & 0xFFFF) == 0;
        case 0x0D: return v >= 0 && v <= 0xFF;
        case 0x0E: return (v & 0xFF) == 0;
    }
    static constexpr int32_t kValues[16] = {32, 64, 128, 256, 512, 1024, 2048, 0x7FFFFFFF,
                                            9,  10, 11,  12,  13,  14,   15,   24};
    return v == kValues[c - 0x20];
}

// The type the usual arithmetic conversions give two operands of type codes
// a and b (int is 16 bits, long 32); 0 when one is no plain integer.
int arithmetic_type(int a, int b) {
    auto plain = [](int t) { return t == 1 || t == 2 || t == 3 || t == 5 || t == 6 || t == 8; };
    if (!plain(a) || !plain(b)) return 0;
    if (a < 3) a = 3;
    if (b < 3) b = 3;
    if (a == 8 || b == 8) return 8;
    if (a == 6 || b == 6) return 6;
    return a == 5 || b == 5 ? 5 : 3;
}

int constant_type(int32_t v, int t) {
    if (v >= -128 && v <= 127) return 1;
    if (v >= 0 && v <= 255) return 2;
    if (v >= -32768 && v <= 32767) return 3;
    if (v >= 0 && v <= 65535) return 5;
    return t;
}

bool far_ulong(const CodeNode* n) { return type_code(n->desc.type) == 8 && (n->desc.space & 0x40); }

CodeNode* operand_named(CodeNode* n, char c) {
    if (c == 'L') return left_of(n);
    if (c == 'R') return right_of(n);
    return nullptr;
}

// A placed value in X or Y itself.
bool in_index_register(const CodeNode* v) {
    return v && v->loc.level == 0 && (v->loc.addr_class == kClassX || v->loc.addr_class == kClassY);
}

// An address that is an offset from the stack pointer in D follows the
// stack pointer: the pushes and pulls since the offset was made move it.
void follow_stack(CodeNode* v) {
    const int moved = v->loc.sp_depth - push_depth;
    if (v->loc.addr_class != kClassDS || moved == 0) return;
    emit((moved > 0 ? " subd #" : " addd #") + std::to_string(moved > 0 ? moved : -moved) + ";");
    code_size += 3;
    v->loc.sp_depth = push_depth;
}

const char* mark_text(RegisterMask page) {
    if (page & kRegPpage) return "PL:;";
    if (page & kRegDpage) return "DL:;";
    return "EL:;";
}

}  // namespace

bool class_fits(const CodeNode* n, OperandClass c, OperandForm forms, int t, bool by_value) {
    if (c <= 0x0E || (c >= 0x20 && c <= 0x2F && c != 0x27)) return constant_fits(n, c);
    if (c == 0x27) return n->op == 0 && n->desc.addr_class == 0 && n->desc.level == 0;
    if (c == 0x0F)
        return !far_ulong(n) && n->op == 0 && n->desc.level == 0 && n->desc.addr_class == 0 &&
               !has_name(n->desc.name);
    int ct = c & 0x0F;
    if (!is_plain_constant(n) || far_ulong(n)) {
        if (type_rank(ct) < type_rank(t)) return false;
        if (forms != 0 && type_rank(t) < type_rank(ct)) return false;
    } else if (ct < t) {
        if (ct < constant_type(n->desc.offset, t)) return false;
        // An unsigned long constant from 2^31 up is no narrower value: as an
        // int, 4294967294UL would be converted to a real as -2.
        if (by_value && t == 8 && n->desc.offset < 0) return false;
    }
    return forms == 0 || (forms & class_forms(c)) != 0;
}

const TemplateEntry* match_template(CodeNode* n, bool evaluated, unsigned free) {
    const TemplateOperator* op = find_template_operator(n->op);
    if (!op) return nullptr;
    std::span<const TemplateEntry> rows = kTemplateLists[op->list];
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n) ? right_of(n) : empty_node();
    const OperandDesc& ld = evaluated ? l->loc : l->desc;
    int lt = type_code(ld.type), rt = type_code(r->desc.type), nt = type_code(n->desc.type);
    if (!evaluated && n->op != 174 && n->op != 136) {
        if (nt > 2 && nt != 13)
            lt = kPromote[lt];
        else if (nt != 0 && is_bitfield_type(lt))
            lt = lt == 13 ? 2 : kPromote[lt];
    }
    if (op->flags & 0x02) {
        lt = kToUnsigned[lt];
        nt = kToUnsigned[nt];
    }
    if (op->flags & 0x01) rt = kToUnsigned[rt];
    OperandForm lf = 0, rf = 0;
    if (evaluated)
        lf = operand_class(l, free);
    else if (n->op == 174 || n->op == 136 || (n->op == 193 && nt == 0))
        lf = tree_operand_class(l, free);
    if (lf) rf = tree_operand_class(r, free);
    if (passes_operand_form(l->op) && passes_operand_form(r->op) && type_code(l->desc.type) >= 6 &&
        type_code(l->desc.type) <= 9) {
        rf = 0;
        if (n->op == 174) lf = 0;
    }
    OperandForm l_tree = tree_operand_class(l, free), r_tree = tree_operand_class(r, free);
    // A constant divisor fits rows by its value, but its type takes part in
    // the type of a division as any operand's does (x /= 7u divides
    // unsigned, i %= 7UL in 32 bits): a row must divide in that type.
    // So does a bit-field operand, promoted as every bit-field is to an
    // unsigned type (i %= b.small divides unsigned).
    int division_type = 0;
    const bool real_result = nt == 9 || nt == 10;
    auto promoted_field = [](int t) { return t == 4 || t == 13 ? 5 : t == 7 ? 8 : t; };
    int dl = type_code(ld.type), dr = type_code(r->desc.type);
    if ((n->op == 133 || n->op == 153 || n->op == 135 || n->op == 140) &&
        (is_plain_constant(r) || is_bitfield_type(dl) || is_bitfield_type(dr)))
        division_type = arithmetic_type(arithmetic_type(promoted_field(dl), promoted_field(dr)), promoted_field(nt));
    for (;;) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const TemplateEntry& p = rows[i];
            uint8_t f = p.flags;
            if (n->op == 174 && (f & cc_needed) != cc_needed) continue;
            if ((f & TF_S12X) && opt.processor < 3) continue;
            if ((f & TF_CC_ONLY) && nt != 0) continue;
            if (nt == 0 && !(f & TF_CC_ONLY) && !(class_forms(p.left) & (FORM_D | FORM_XY))) continue;
            if (n->op != 174 && (f & TF_X) && !(free & kRegX)) continue;
            if (n->op != 174 && (f & TF_INLINE) && !opt.inline_calls) continue;
            if ((f & TF_D) && class_kind(p.right) != 4 && !(free & kRegD)) continue;
            if (class_kind(p.left) == 9 && (class_kind(p.right) == 9 || class_kind(p.right) == 0xC) &&
                (l_tree & FORM_PAGED) && (r_tree & FORM_PAGED))
                continue;
            if (p.left == 0x45 && p.right == 0x82 && r->desc.type == 1) continue;
            if (division_type) {
                int row_type = is_constant_class(p.right) ? arithmetic_type(p.left & 0x0F, p.left & 0x0F)
                                                          : arithmetic_type(p.left & 0x0F, p.right & 0x0F);
                if (row_type != division_type) continue;
            }
            if (!class_fits(l, p.left, lf, lt, real_result) || !class_fits(r, p.right, rf, rt, real_result) ||
                !class_fits(n, p.left, 0, nt))
                continue;
            if (!is_skip_row(p)) return &p;
            std::string_view cond = p.text;
            bool skip = true;
            if (cond.size() >= 2 && cond[0] == '?') {
                skip = template_condition(n, free, cond[1]);
                if (cond.size() >= 3 && cond[2] == '?') skip = !skip;
            }
            if (skip) i += p.slot & 0x3F;
        }
        if (lf == FORM_IND_ACC && rf != FORM_IND_ACC) {
            lf = FORM_MEM;
        } else if (rf != 0) {
            rf = rf == FORM_IND_ACC ? FORM_MEM : 0;
        } else if (evaluated || lf == 0) {
            return nullptr;
        } else {
            bool global = (l->op == 0 && (l->desc.attr & 0x4000)) ||
                          (l->op == 107 && (left_of(l)->desc.space & 0x4000));
            lf = (lf == FORM_PAGED && global) ? FORM_GLOBAL : 0;
        }
    }
}

bool template_condition(CodeNode* n, unsigned free, char c) {
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n) ? right_of(n) : empty_node();
    switch (c) {
        case '1': return r->loc.addr_class == kClassX;
        case '2': return (free & kRegX) != 0;
        case '3': return r->loc.addr_class != 0;
        case '4': return opt.inline_calls != 0;
        case '5': return (r->loc.space & 0x40) != 0;
        case '6': return (l->loc.space & 0x40) != 0;
        case '7': return (r->loc.addr_class & 0x04) != 0;
        case '8': return ((r->loc.offset >> 8) & 0xFF) != 0xFF;
        case '9': return r->loc.level == 0 && r->loc.addr_class == 0 && has_name(r->loc.name);
        case 'A': return l->loc.addr_class == kClassD;
        case 'B': return r->loc.addr_class == kClassD;
        case 'C':
            if ((l->loc.space & 0x40) && (r->loc.space & 0x40)) {
                n->loc.space &= static_cast<SpaceFlags>(~0x40);
                return true;
            }
            return false;
        case 'D': return type_code(r->loc.type) == 1;
        default: return false;
    }
}

int emit_operand(const CodeNode* v, int a, char w, char mask_mode, bool full_value) {
    const OperandDesc& d = v->loc;
    int lvl = d.level, cls = d.addr_class;
    const char* name = has_name(d.name) ? d.name : nullptr;
    int32_t dv;
    if (lvl != 0) {
        dv = d.offset + (a & 3);
    } else {
        dv = ((a & 3) < 2 && w == 'S') ? static_cast<int32_t>(static_cast<uint32_t>(d.offset) >> 16)
                                       : (d.offset & 0xFFFF);
        if ((a % 2 == 0) && (w == 'H' || a > 3)) dv = (dv >> 8) & 0xFF;
        if ((a & 1) || w == 'H' || w == 'B') dv &= 0xFF;
    }
    // A named far or global object in memory keeps its whole offset: the
    // page register was loaded for the whole address, and the assembler
    // takes its low 16 bits.
    const bool whole_offset = name && lvl == 1 && (d.attr & (kSpFar | kSpGpage));
    if (!whole_offset) dv = static_cast<int16_t>(dv);
    if (cls == kClassFrame) dv += push_depth;
    std::string out;
    if (lvl == 0 && cls == 0) {
        if (mask_mode == '#') out += '#';
        else if (mask_mode == '{') dv = (dv & ~0xFF) | (~dv & 0xFF);
    }
    // A byte of an address: its value is known only when the program is
    // linked, so the assembler takes the byte by relocation. The offset is
    // added before the byte is taken (a carry reaches the high byte).
    if (lvl == 0 && cls == 0 && name && !full_value && w != 'S' && ((a & 1) || w == 'H' || w == 'B' || a > 3)) {
        bool high = (a % 2 == 0) && (w == 'H' || a > 3);
        out += high ? "high(" : "low(";
        out += name;
        int16_t whole = static_cast<int16_t>(d.offset);
        if (whole != 0) {
            std::string number = number_text_a(whole, -10);
            if (number[0] != '-') out += '+';
            out += number;
        }
        out += ')';
        code_size += 1;
        emit(out);
        return 1;
    }
    std::string number;
    if (full_value) {
        number = number_text_a(d.offset, -10);
        dv = d.offset > 0 ? 1 : (d.offset < 0 ? -1 : 0);
    } else if (lvl != 0 && !name && cls == 0) {
        number = number_text(dv, 10);
    } else {
        number = number_text_a(whole_offset ? dv : static_cast<int16_t>(dv), -10);
    }
    if (lvl == 2) out += '[';
    if (name) {
        out += name;
        if (dv != 0 && number[0] != '-') out += '+';
    } else if (cls == kClassFrame || (d.attr & 0x800)) {
        out += "OFST";
        if (number[0] != '-') out += '+';
    }
    if (dv != 0 || (!name && (cls == 0 || (lvl != 0 && !(cls & 0x04))))) out += number;
    if (cls != 0) {
        if (lvl != 0 && !(cls & 0x04)) out += ',';
        out += class_register_name(cls);
    } else if (lvl != 0 && opt.pic && (d.attr & 0x300)) {
        out += ",pcr";
    }
    if (lvl == 2) out += ']';
    // Size of the operand bytes.
    if (cls == 0) {
        if (lvl != 0)
            code_size += (!no_direct && (d.attr & 0x02)) ? 1 : 2;
        else
            code_size += (w == 'W' || w == 'S') ? 2 : 1;
    } else if (cls == kClassD) {
        if (lvl != 0) return 0;
    } else if (cls == kClassX || cls == kClassY || cls == kClassFrame) {
        if (lvl != 0 || cls == kClassFrame) {
            int32_t off = dv;
            if (d.attr & 0x800 || cls == kClassFrame) off -= func.frame_low;
            int size;
            if (lvl == 2 || name) {
                size = 2;
            } else {
                size = 0;
                if (off < -16 || off > 15) size = 1;
                else if (cls == kClassFrame) ++short_frame_refs;
                if (off < -256 || off > 255) ++size;
            }
            code_size += size + 1;
        }
    } else if (cls >= 12 && cls <= 14) {
        code_size += 1;
    }
    emit(out);
    return 1;
}

size_t emit_library_call(std::string_view text, RegisterMask page_marks) {
    size_t n = name_length(text.substr(1));
    std::string name(text.substr(1, n));
    emit("\x07" "c~");
    emit(name);
    note_helper(name);
    if (page_marks && optimizer_runs()) {
        emit(";");
        emit(mark_text(page_marks));
    }
    if (debug_info_on()) {
        emit("; .dcall \"");
        emit(func.name);
        emit(":c~" + name + "\"");
    }
    code_size += opt.pic ? 3 : 2;
    return n + 1;
}

unsigned pull_pushed_value(CodeNode* v, unsigned free, bool pop) {
    v->loc.addr_class &= static_cast<uint8_t>(~0x20);
    int cls = v->loc.addr_class;
    RegisterMask taken = 0;
    // Bytes pushed after the operand's (another operand's, spilled later):
    // it is read where it lies, under them, and cannot be taken off first.
    const int above = v->loc.pushed_at ? std::max(push_depth - v->loc.pushed_at, 0) : 0;
    const bool read_in_place = cls == 19 || cls == kClassXD || cls == kClassDS || cls == 0;
    if (above && (pop || !read_in_place)) return 0;
    auto pull_page = [&](int depth_offset, bool take_off) -> bool {
        depth_offset += above;
        RegisterMask page = page_register_bit(v);
        if (!(free & page)) return false;
        std::string reg(page_register_name(v));
        if (take_off) {
            emit((free & kRegD) ? " pula; staa " + reg + ";" : " movb 1,s+," + reg + ";");
            code_size += (free & kRegD) ? 3 : 5;
            push_depth -= 1;
        } else {
            std::string at = std::to_string(depth_offset);
            emit((free & kRegD) ? " ldaa " + at + ",s; staa " + reg + ";" : " movb " + at + ",s," + reg + ";");
            code_size += (free & kRegD) ? 4 : 5;
        }
        taken |= page;
        return true;
    };
    if (cls == 19) {
        RegisterMask r = (free & kRegY) ? kRegY : (free & kRegX) ? kRegX
                       : (type_code(v->loc.type) > 5 && (free & kRegD)) ? kRegD : 0;
        if (!r) return 0;
        std::string rn(mask_register_name(r));
        if (pop) {
            emit(" pul" + rn + ";");
            code_size += 1;
            push_depth -= 2;
        } else {
            emit(" ld" + rn + " " + std::to_string(above) + ",s;");
            code_size += 2;
        }
        taken |= r;
        v->loc.addr_class = static_cast<uint8_t>(register_of_mask(r));
        // The pushed register keeps the operand's level: through a pointer
        // the register points at ([0,y]) the value is still one more away.
        if (v->loc.level < 1) v->loc.level = 1;
        v->need |= 0x1800;
        if ((v->loc.attr & 0x08) && !pull_page(pop ? 1 : 2, pop)) return 0;
    } else if (cls == kClassDS) {
        if (!(free & kRegD)) return 0;
        if (pop) {
            emit(" puld;");
            code_size += 1;
            push_depth -= 2;
        } else {
            // Read where it lies (a later use pulls it): the offset counts
            // from the stack pointer it was made at, lower now by the push.
            emit(" ldd " + std::to_string(above) + ",s;");
            code_size += 2;
            follow_stack(v);
        }
        taken = kRegD;
        v->loc.level = 1;
        v->need |= 0x1800;
    } else if (cls == kClassXD) {
        if ((free & 3) != 3) return 0;
        if (pop) {
            emit(" pulx; puld;");
            code_size += 2;
            push_depth -= 4;
        } else {
            emit(" ldx " + std::to_string(above) + ",s; ldd " + std::to_string(above + 2) + ",s;");
            code_size += 4;
        }
        taken = 3;
    } else if (cls == 0) {
        if (!pull_page(0, pop)) return 0;
    } else if (cls == kClassFrame) {
        // Only the page byte of a pointer read where it lies in the frame
        // was pushed: nothing reads it on the stack again, and left there
        // it would lie above what is spilled later.
        if (!pull_page(0, true)) return 0;
    } else {
        emit(" pul" + std::string(class_register_name(cls)) + ";");
        code_size += 1;
        push_depth -= 2;
        taken = class_register_mask(cls);
        if ((v->loc.attr & 0x08) && !pull_page(pop ? 1 : 2, pop)) return 0;
    }
    return free & ~taken;
}

unsigned move_address(CodeNode* t, CodeNode* v, unsigned free) {
    if (v->need & 0x1000) free |= loc_registers(v, true);
    RegisterMask reg = class_register_mask(t->loc.addr_class);
    bool push = t->loc.addr_class == kClassS;
    if (push) {
        if ((free & kRegX) && v->loc.addr_class == kClassX) reg = kRegX;
        else if ((free & kRegY) && v->loc.addr_class == kClassY) reg = kRegY;
        else if (free & (kRegX | kRegY)) reg = take_lowest_register(free & (kRegX | kRegY));
        else if (free & kRegD) reg = kRegD;
        else return 0;
    }
    std::string rn(mask_register_name(reg));
    int vcls = v->loc.addr_class;
    auto at_one_more_level = [&]() -> bool {
        CodeNode copy = *v;
        copy.loc.level++;
        return emit_operand(&copy, 0, 'W') != 0;
    };
    if (vcls & 0x20) {
        emit(" pul" + rn);
        code_size += 1;
        push_depth -= 2;
    } else if (vcls == 0) {
        v->loc.attr = v->loc.space;
        if (reg == kRegD) {
            RegisterMask ix = (free & kRegX) ? kRegX : (free & kRegY) ? kRegY : 0;
            if (!ix) return 0;
            std::string xn(mask_register_name(ix));
            emit(" lea" + xn + " ");
            if (!at_one_more_level()) return 0;
            emit("; tfr " + xn + ",d");
            code_size += 3;
        } else {
            emit(" lea" + rn + " ");
            if (!at_one_more_level()) return 0;
            code_size += 1;
        }
    } else if (reg == kRegD && vcls != kClassD) {
        int32_t off = v->loc.offset;
        if (vcls == kClassFrame) off += push_depth;
        emit(" tfr " + std::string(class_register_name(vcls)) + ",d");
        code_size += 2;
        if (off != 0 || has_name(v->loc.name) || vcls == kClassFrame) {
            emit("; addd #");
            if (has_name(v->loc.name)) {
                emit(v->loc.name);
                if (off) emit((off > 0 ? "+" : "") + number_text_a(off, -10));
            } else {
                emit(number_text_a(off, -10));
            }
            if (vcls == kClassFrame) emit("+OFST");
            code_size += 1;
        }
    } else if (vcls == kClassD && reg != kRegD) {
        if (v->loc.offset != 0 || has_name(v->loc.name)) {
            CodeNode imm = *v;
            imm.loc.addr_class = 0;
            imm.loc.level = 0;
            emit(" addd ");
            if (!emit_operand(&imm, 0, 'W')) return 0;
            emit(";");
            code_size += 1;
        }
        emit(" tfr d," + rn);
        code_size += 2;
    } else {
        emit(" lea" + rn + " ");
        if (!at_one_more_level()) return 0;
        code_size += 1;
    }
    if (push) {
        emit("; psh" + rn);
        code_size += 1;
        push_depth += 2;
    }
    emit(";");
    v->loc = t->loc;
    v->need = t->need;
    return free & ~reg;
}

unsigned load_operand_address(CodeNode* v, unsigned free) {
    if (v->loc.level == 0) panic("GENPUSH");
    v->loc.level--;
    v->loc.space = v->loc.attr;
    RegisterMask reg = use_x ? kRegX : kRegY;
    int cls = use_x ? kClassX : kClassY;
    OperandForm form = operand_class(v, free);
    // The register takes the address: a long argument that came in X:D is
    // no longer there (on the HCS12X an index made in Y left D alone, and
    // the argument was read from X:D after X took a double's address).
    drop_entry(reg);
    if (form & FORM_IMM) {
        if (!(free & reg)) return 0;
        emit(" ld" + std::string(mask_register_name(reg)) + " ");
        if (!emit_operand(v, 0, 'W')) return 0;
        emit(";");
        code_size += 1;
        v->loc.level++;
        return free;
    }
    if (!(free & reg) && (v->loc.addr_class & ~0x04) != cls) return 0;
    CodeNode target;
    set_loc(&target, 5, 0, cls, 0);
    if (form & (FORM_D_OFS | FORM_REG_OFS)) {
        free = move_address(&target, v, free | reg);
        if (!free) return 0;
    } else if ((form & FORM_XY) && v->loc.addr_class == cls) {
        // Already there.
    } else {
        TypeWord own = v->loc.type;
        v->loc.type = 5;
        preferred_index_reg = use_x ? kRegX : 0;
        free = move_value(&target, v, free);
        preferred_index_reg = 0;
        v->loc.type = own;
        if (!free) return 0;
    }
    v->loc.addr_class = static_cast<uint8_t>(cls);
    v->loc.level++;
    address_in_register(v->loc);
    return free & ~reg;
}

void address_in_register(OperandDesc& d) {
    d.offset = 0;
    d.name = "";
    d.attr &= static_cast<uint16_t>(~0x800);
}

unsigned load_double_addresses(CodeNode* n, unsigned free) {
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n);
    auto based = [](const CodeNode* v) { return v->loc.addr_class & ~0x04; };
    if (based(l) == kClassY && based(r) == kClassX) {
        auto swap = [](CodeNode* v) {
            int c = v->loc.addr_class & ~0x04;
            if (c == kClassX || c == kClassY)
                v->loc.addr_class = static_cast<uint8_t>((v->loc.addr_class & 0x04) | (c == kClassX ? kClassY : kClassX));
        };
        swap(l);
        swap(r);
        swap(n);
        emit(" exg x,y;");
        code_size += 2;
        expansion_flags |= 1;
    }
    // The result stands where the left operand stood, through X or Y (with
    // an index in D added, or a name or offset): it is reached where the
    // left operand's whole address goes (the apply step gives D back; Y may
    // take the right operand's address).
    const OperandDesc left_before = l->loc;
    const bool result_there = (n->loc.addr_class == kClassDX || n->loc.addr_class == kClassDY || based(n) == kClassX ||
                               based(n) == kClassY) &&
                              n->loc.addr_class == left_before.addr_class && n->loc.level == left_before.level &&
                              n->loc.offset == left_before.offset &&
                              std::string_view(n->loc.name) == std::string_view(left_before.name);
    if (based(r) == kClassX) {
        use_x = false;
        if (!(free = load_operand_address(r, free))) return 0;
        use_x = true;
        if (!(free = load_operand_address(l, free))) return 0;
    } else {
        use_x = true;
        if (!(free = load_operand_address(l, free))) return 0;
        use_x = false;
        if (!(free = load_operand_address(r, free))) return 0;
    }
    if (result_there && l->loc.level == left_before.level &&
        (l->loc.addr_class == kClassX || l->loc.addr_class == kClassY)) {
        n->loc.addr_class = l->loc.addr_class;
        address_in_register(n->loc);
    }
    if ((n->loc.addr_class & ~0x04) == kClassY) expansion_flags |= 2;
    if ((expansion_flags & 2) || (n->loc.addr_class != 0 && n->loc.addr_class == l->loc.addr_class)) {
        n->loc.addr_class &= static_cast<uint8_t>(~0x04);
        address_in_register(n->loc);
    }
    return free;
}

namespace {

// Rows that load X before they read the right operand. An operand indexed
// by D from X ("d,x", not the pair X:D) would be read from the new X: such
// an operand is read first, and X made after it.
struct ReadFirstText {
    std::string_view row;
    std::string_view read_first;
};
constexpr ReadFirstText kReadFirstTexts[] = {
    // A word sign-extended into X:D.
    {"?1Qa;Qb;Mx R;Y?Mx #0II;Md R;? bpl $$; dex", "Md R;Mx #0II;Z1a; bpl $$; dex"},
};

std::string_view row_text_for(std::string_view text, const CodeNode* right) {
    if (!right || right->loc.addr_class != kClassDX) return text;
    for (const ReadFirstText& t : kReadFirstTexts)
        if (t.row == text) return t.read_first;
    return text;
}

}  // namespace

int expand_template(CodeNode* n, std::string_view text, unsigned free) {
    char width = 'W', mask_mode = '#';
    int adjust = 0;
    bool ymod = false;
    bool pend_vl = false;
    RegisterMask pend_page = 0;
    unsigned t_label = 0, end_label = 0;
    bool t_referenced = false, t_defined = false;
    int cond_state = 0;
    use_x = false;
    no_direct = false;
    auto flush_marks = [&]() {
        if (optimizer_runs()) {
            if (pend_vl) emit("VL:;");
            if (pend_page) emit(mark_text(pend_page));
        }
        pend_vl = false;
        pend_page = 0;
    };
    auto skip_to_question = [&](size_t& i) {
        while (i + 1 < text.size() && text[i + 1] != '?') ++i;
        ++i;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        CodeNode* o = operand_named(n, next);
        switch (c) {
            case 'A': emit(std::string(1, code_byte(8))); break;
            case 'C': emit(std::string(1, code_byte(9))); break;
            case 'E':
                emit(std::string(1, code_byte(10)));
                code_size += 1;
                break;
            case 'M': emit(std::string(1, code_byte(11))); break;
            case 'P':
                emit(std::string(1, code_byte(12)));
                push_depth += (next == 'a' || next == 'b') ? 1 : 2;
                break;
            case 'Q':
                if (next == ' ') {
                    CodeNode* l = left_of(n);
                    if (l->loc.addr_class == 0 && (l->loc.attr & 0x02) && l->loc.level != 2 && (free & kRegD)) {
                        emit(" clrb; stab");
                        code_size += 2;
                        entry_regs() &= static_cast<uint16_t>(~kRegD);
                    } else {
                        emit(std::string(1, code_byte(13)));
                        no_direct = true;
                    }
                } else {
                    emit(std::string(1, code_byte(13)));
                    no_direct = true;
                }
                break;
            case 'X': emit(std::string(1, code_byte(14))); break;
            case 'F':
            case 'D':
            case 'N':
            case 'Z': {
                int k = next - '0';
                int base = c == 'F' ? 15 : c == 'D' ? 19 : c == 'N' ? 24 : 28;
                int count = c == 'D' ? 5 : 4;
                if (k < 1 || k > count) {
                    emit(std::string(1, c));
                    break;
                }
                emit(std::string(1, code_byte(base + k - 1)));
                if (c == 'D' || (c == 'F' && k >= 3) || (c == 'Z' && k != 2)) no_direct = true;
                ++i;
                break;
            }
            case 'L':
            case 'R': {
                CodeNode* v = operand_named(n, c);
                if (!emit_operand(v, adjust, width, mask_mode, ymod)) return 0;
                adjust = 0;
                mask_mode = '#';
                ymod = false;
                if (v->loc.level != 0) {
                    if (v->loc.attr & 0x80) pend_vl = true;
                    if (v->loc.attr & 0x08) pend_page = page_register_bit(v);
                }
                break;
            }
            case 'B':
            case 'W':
            case 'S':
            case 'H': width = c; break;
            case 'U': adjust += 2; break;
            case 'V':
                if (next == ';') pend_vl = true;
                else adjust += 1;
                break;
            case 'Y':
                if (next == 'L' || next == 'R') {
                    ymod = true;
                } else {
                    emit(" exg d,x;");
                    code_size += 2;
                }
                break;
            case '{': mask_mode = '{'; break;
            case '}': mask_mode = '}'; break;
            case 'I':
                if (!(next == 'L' || next == 'R') || in_index_register(o)) code_size += 1;
                break;
            case '`': break;
            case ';':
                emit(";");
                code_size += 1;
                no_direct = false;
                flush_marks();
                break;
            case '$':
                if (next == '$') {
                    if (!end_label) end_label = take_label();
                    emit(label_ref(end_label));
                    code_size += 1;
                    ++i;
                } else {
                    emit("$");
                }
                break;
            case 'T':
                if (!t_label) t_label = take_label();
                if (next == ':') {
                    emit(label_ref(t_label) + ":;");
                    t_defined = true;
                    ++i;
                } else {
                    emit(label_ref(t_label));
                    t_referenced = true;
                    code_size += 1;
                }
                break;
            case '?':
                if (cond_state == 0) {
                    bool holds = template_condition(n, free, next);
                    ++i;
                    if (holds) {
                        cond_state = 1;
                    } else {
                        skip_to_question(i);
                        cond_state = 2;
                    }
                } else if (cond_state == 1) {
                    skip_to_question(i);
                    cond_state = 0;
                } else {
                    cond_state = 0;
                }
                break;
            case '"': {
                size_t end = text.find('"', i + 1);
                if (end == std::string_view::npos) end = text.size();
                emit(text.substr(i + 1, end - i - 1));
                i = end;
                break;
            }
            case '&': {
                if (!o) {
                    emit("&");
                    break;
                }
                // The page register is told before the address moves into
                // X or Y: the move leaves the operand without its window mark.
                const RegisterMask page = (o->loc.attr & 0x08) ? page_register_bit(o) : 0;
                // The result standing where the left operand stood, through
                // X or Y: it keeps the register, which the operation would
                // give back (the operand's last use), while it is wanted.
                const bool result_there = next == 'L' &&
                                          (n->loc.addr_class == kClassX || n->loc.addr_class == kClassY) &&
                                          n->loc.addr_class == o->loc.addr_class && n->loc.level == o->loc.level &&
                                          n->loc.offset == o->loc.offset;
                if (!(free = load_operand_address(o, free))) return 0;
                if (page) pend_page = page;
                if (next == 'L' && o->loc.addr_class != 0 &&
                    (n->loc.addr_class & ~0x04) == o->loc.addr_class) {
                    n->loc.addr_class = o->loc.addr_class;
                    address_in_register(n->loc);
                    n->loc.level = o->loc.level;
                }
                // It holds that register while it is wanted.
                if (result_there) n->need |= 0x800;
                ++i;
                break;
            }
            case 'J':
                if (o) {
                    if (o->loc.level > 1 || (o->loc.addr_class & 0x04)) {
                        // The result that stands where the operand stood
                        // (an assignment's target) is then reached through
                        // Y as well: its old address went through Y.
                        bool result_there = o == left_of(n) && n->loc.addr_class == o->loc.addr_class &&
                                            n->loc.level == o->loc.level && n->loc.offset == o->loc.offset;
                        bool saved = use_x;
                        use_x = false;
                        free = load_operand_address(o, free);
                        use_x = saved;
                        if (!free) return 0;
                        address_in_register(o->loc);
                        o->loc.addr_class = kClassY;
                        if (result_there) {
                            n->loc.addr_class = o->loc.addr_class;
                            n->loc.level = o->loc.level;
                            address_in_register(n->loc);
                            // Y then holds the result's address: it stays
                            // taken while the result is wanted.
                            n->need |= 0x800;
                        }
                    }
                    ++i;
                } else {
                    emit("J");
                }
                break;
            case 'K': {
                size_t used = emit_library_call(text.substr(i), pend_page);
                code_size += 1;
                pend_page = 0;
                i += used - 1;
                break;
            }
            case 'O': {
                // The page register an operand behind a window is read
                // through, told before its address moves into X or Y (the
                // move leaves the operand without its window mark).
                CodeNode* l = left_of(n);
                CodeNode* r = right_of(n);
                const RegisterMask page = (l->loc.attr & 0x08)   ? page_register_bit(l)
                                          : (r->loc.attr & 0x08) ? page_register_bit(r)
                                                                 : 0;
                if (!(free = load_double_addresses(n, free))) return 0;
                if (page) pend_page = page;
                break;
            }
            case 'G':
                if (next == 'G') {
                    emit(" 2,s+");
                    push_depth -= 2;
                    code_size += 1;
                } else if (next == 'g') {
                    emit(" 1,s+");
                    push_depth -= 1;
                    code_size += 1;
                } else if (next == 'p') {
                    emit("GPAGE");
                } else {
                    emit(std::string(" pul") + next);
                    push_depth -= (next == 'a' || next == 'b') ? 1 : 2;
                }
                ++i;
                break;
            default: emit(std::string(1, c)); break;
        }
    }
    if (!text.empty() && text.back() != 'O') {
        code_size += 1;
        if (text.back() != 'Y') emit(";");
    }
    flush_marks();
    if (t_label && t_referenced && !t_defined) emit(label_ref(t_label) + ":;");
    if (end_label) emit(label_ref(end_label) + ":;");
    return 1;
}

unsigned apply_template(CodeNode* n, const TemplateEntry& row, unsigned* free_set, bool value_used) {
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n) ? right_of(n) : empty_node();
    unsigned free = *free_set;
    n->loc = l->loc;
    if (n->op == 222) n->loc.space |= r->loc.space & 0x614C;
    if ((func.flags & kSpInterrupt) && (class_kind(row.left) == 0xF || class_kind(row.right) == 0xF))
        func.page_use |= 0x40;
    n->need = l->need & 0x800;
    int q = type_code(n->desc.type);
    if (q == 13) q = 2;
    else if (q > 2) q = kPromote[q];
    if (kToUnsigned[type_code(n->loc.type)] == kToUnsigned[q]) n->loc.type = static_cast<TypeWord>(q);
    if ((row.flags & TF_CC_ONLY) || (l->need & 0x1000)) {
        n->loc.addr_class &= static_cast<uint8_t>(~0x20);
        l->need |= 0x1000;
        n->need = 0;
    } else if ((n->loc.addr_class & 0x20) && n->loc.addr_class != 0x33) {
        n->loc.addr_class &= static_cast<uint8_t>(~0x20);
        l->need |= 0x20;
    }
    // An operand taken off the stack leaves the registers that hold the
    // other operand, kept for the operation, as they are (a float in X:D:
    // the page byte goes through A only where D is free); an address that
    // is an offset from the stack pointer in D follows the stack pointer.
    auto held = [](const CodeNode* v) -> unsigned {
        if (v->loc.addr_class & 0x20) return 0u;
        if (v->loc.addr_class == kClassDS) return kRegD;
        if (!(v->need & 0x1000)) return 0u;
        return (class_register_mask(v->loc.addr_class) & ~kRegSP) | loc_registers(v, true);
    };
    if (l->loc.addr_class & 0x20) {
        const unsigned other = free & held(r);
        if (!(free = pull_pushed_value(l, free & ~other, (l->need & 0x1020) != 0))) return 0;
        free |= other;
        follow_stack(r);
        // A pushed address taken off the stack for good: the result is
        // reached through the register it now is in, not through the stack.
        if (n->loc.addr_class == 19 && l->loc.addr_class != 19) {
            n->loc.addr_class = l->loc.addr_class;
            n->loc.level = l->loc.level;
        }
    }
    if (r->loc.addr_class & 0x20) {
        const unsigned other = free & held(l);
        if (!(free = pull_pushed_value(r, free & ~other, (r->need & 0x800) != 0))) return 0;
        free |= other;
        follow_stack(l);
    }
    bool left_locked = (l->need & 0x1000) != 0;
    RegisterMask locked = 0;
    if (left_locked) locked |= loc_registers(l, true);
    if (r->need & 0x1000) locked |= loc_registers(r, true);
    if (n->op == 136 && type_code(l->loc.type) != 13 && same_location(l, r)) {
        emit_gpage_setup(locked);
        *free_set = free | locked;
        return *free_set;
    }
    if (row.flags & TF_D) entry_regs() &= static_cast<uint16_t>(~kRegD);
    // The flags tell about the node's value only when the row computes in its
    // width: a char result computed by a word row (an int operand) has
    // flags of the 16-bit value, whose low byte alone is the result.
    if ((row.flags & TF_CC) &&
        (q == 0 || is_constant_class(row.left) || width_class[q] == width_class[row.left & 0x0F]))
        n->need |= 0x4000;
    expansion_flags = 0;
    unsigned work = free & ~locked;
    const int result_class = n->loc.addr_class;
    if ((row.flags & TF_HANDLER) && !is_skip_row(row)) {
        std::optional<std::string> text = kHandlerSlots[row.slot](n, work, row, &work);
        if (!text) return 0;
        if (!expand_template(n, *text, work)) return 0;
    } else {
        if (!expand_template(n, row_text_for(row.text, right_of(n)), work)) return 0;
    }
    free = work;
    // A result reached through X or Y with an index in D whose index the
    // expansion added to the register: D is no longer part of its place.
    if ((result_class == 13 || result_class == 14) && (n->loc.addr_class == kClassX || n->loc.addr_class == kClassY))
        free |= kRegD;
    emit_gpage_setup(locked);
    if (expansion_flags & 1) {
        // X and Y were exchanged: what each held, and what is given back
        // after the operation, is in the other.
        auto swap_xy = [](unsigned m) {
            return (m & ~(kRegX | kRegY)) | ((m & kRegX) ? kRegY : 0) | ((m & kRegY) ? kRegX : 0);
        };
        RegisterMask xy = locked & (kRegX | kRegY);
        if ((xy == kRegX || xy == kRegY) && (free & (kRegX | kRegY)) != (kRegX | kRegY)) free = swap_xy(free);
        locked = static_cast<RegisterMask>(swap_xy(locked));
    } else if ((expansion_flags & 2) && left_locked && value_used && (r->loc.addr_class & ~0x04) == kClassY) {
        // The result's address is wanted in Y, which the right operand's
        // address took, and the left operand holds no register for it.
        return 0;
    } else if ((expansion_flags & 2) && !left_locked) {
        emit(" tfr x,y;");
        code_size += 2;
    }
    *free_set = free | locked;
    return *free_set;
}

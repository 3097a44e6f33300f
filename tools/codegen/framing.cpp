// Function framing: page register equates, static frames, the function
// head with its frame set-up, and the epilogue text.
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/branch_sizing.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/framing.h"
#include "tools/codegen/global_records.h"
#include "tools/codegen/sections.h"

namespace {

// Writes the text around a function's code: the page register equates, the static or stack frame,
// the label with its set-up code, and debug texts. write_prologue reads what body generation left
// in func (page_use, frame_low, the argument sizes), so it has to run once the body has been read.
// It emits the head at once but returns the epilogue as text and leaves its byte count in
// epilogue_size. The variable below holds the page_use bits whose equates are already written;
// reset_framing clears it so that each unit gets its own set.
uint16_t page_equ_done = 0;

// Page register addresses by processor type: PPAGE, DPAGE/RPAGE, EPAGE, GPAGE.
struct PageAddresses {
    int ppage, dpage, epage, gpage;
    bool based;  // DPAGE and EPAGE are relative to the register base
};
// The row index is the processor number 0 to 5, picked by page_addresses; -1 stands where a row
// has no GPAGE address.
constexpr PageAddresses kPageAddresses[6] = {
    {53, 52, 54, -1, true}, {255, 52, 54, -1, true}, {48, 52, 54, -1, true},
    {48, 22, 23, 16, false}, {21, 22, 23, 16, false}, {96, 22, 23, 16, false},
};
// -1 means not taken from the options yet; page_addresses fills it on first use and keeps it until
// reset_framing.
int processor_type = -1;

// An index outside 0 to 5 falls back to row 0, so the table is never read out of bounds.
const PageAddresses& page_addresses() {
    if (processor_type < 0) processor_type = static_cast<int>(opt.processor);
    return kPageAddresses[processor_type >= 0 && processor_type <= 5 ? processor_type : 0];
}

std::string c_name() {
    std::string_view name = func.plain_name;
    return std::string(name);
}

// `address` is an offset from the register block. With a register symbol the sum is left to the
// assembler ("sym+52"); otherwise it is computed here, so base 4096 and offset 52 give "equ 4148".
void write_based_equate(std::string_view reg, int address) {
    if (opt.register_symbol)
        asm_printf("%p: equ %p+%u;", {reg, *opt.register_symbol, address});
    else
        asm_printf("%p: equ %u;", {reg, static_cast<int>(opt.register_base) + address});
}

// Each equate is written at most once per unit, guarded by page_equ_done. The bits of
// page_registers_defined do not line up with page_use throughout: PPAGE is 0x20 in use but 0x40 in
// defined, GPAGE is 0x40 and 0x80, while 0x08 and 0x10 are the same in both. A register already
// defined is aliased to its underscored name instead of getting an address.
void write_page_equates() {
    uint16_t use = func.page_use;
    bool s12x = opt.processor >= 3;
    if ((use & 0x20) && !(page_equ_done & 0x20)) {
        page_equ_done |= 0x20;
        if (!(func.flags & (kSpFar | kSpInterrupt))) report_error("invalid PPAGE access from function ", c_name());
        if (page_registers_defined & 0x40) {
            asm_printf("PPAGE: equ _PPAGE;");
        } else {
            if (opt.processor > 5) {
                report_error("invalid processor type");
                // Selects row 0 for the lookup below, so that an equate can still be written after
                // the error.
                processor_type = 0;
            }
            write_based_equate("PPAGE", page_addresses().ppage);
        }
    }
    if ((use & 0x40) && !(page_equ_done & 0x40)) {
        page_equ_done |= 0x40;
        if (page_registers_defined & 0x80) asm_printf("GPAGE: equ _GPAGE;");
        else asm_printf("GPAGE: equ %u;", {16});
        if (!s12x) report_error("invalid far data access for this processor");
    }
    struct Paged {
        uint16_t bit;
        const char* name;
        int base_offset, absolute;
    };
    // base_offset is added to the register base on processors below 3, absolute is used as it
    // stands from 3 up. Bit 0x08 names RPAGE or DPAGE by the same split.
    const Paged paged[] = {{0x08, s12x ? "RPAGE" : "DPAGE", 52, 22}, {0x10, "EPAGE", 54, 23}};
    for (const Paged& p : paged) {
        if (!(use & p.bit) || (page_equ_done & p.bit)) continue;
        page_equ_done |= p.bit;
        if (page_registers_defined & p.bit) {
            asm_printf("%p: equ _%p;", {p.name, p.name});
        } else if (!s12x) {
            write_based_equate(p.name, p.base_offset);
        } else {
            asm_printf("%p: equ %u;", {p.name, p.absolute});
        }
        if (opt.processor == 1 || opt.processor == 2) report_error("invalid far data access for this processor");
    }
}

bool is_bool_function() { return (func.flags & kSpBool) != 0; }

}  // namespace

void reset_framing() {
    page_equ_done = 0;
    processor_type = -1;
}

// The size follows the three index forms of leas: 2 bytes for -16 to 15, 3 for -256 to 255, else
// 4. Negative n allocates, so -20 counts 3 bytes and raises push_depth by 20; the matching +20
// brings the depth back. Zero gives empty text and counts nothing.
std::string stack_adjust_text(int n) {
    if (n == 0) return {};
    code_size += (n >= -16 && n <= 15) ? 2 : (n >= -256 && n <= 255) ? 3 : 4;
    push_depth -= n;
    return " leas " + std::to_string(n) + ",s";
}

// Works through the numbered steps in output order, since the text is written as it goes. Two
// values are carried along: `a`, the frame's low end (zero or negative while space is allocated),
// which ends up negated in OFST, and `d`, the bytes an ordinary epilogue must release.
std::string write_prologue() {
    bool interrupt = (func.flags & kSpInterrupt) != 0;
    bool far_function = (func.flags & kSpFar) != 0;
    bool nostack = (func.flags & kSpNoStack) != 0;
    bool s12x = opt.processor >= 3;
    // A reference on purpose: bits added below must reach write_page_equates, which reads
    // func.page_use, or a saved register would have no equate.
    uint16_t& use = func.page_use;
    // 1. Register saves of an interrupt function.
    if (interrupt && (func.flags & kSpEeprom) && (use & 0x80)) use |= s12x ? 0x58 : 0x18;
    // These two registers are saved and restored as a pair, so use of either one marks both.
    if (interrupt && (use & 0x18)) use |= 0x18;
    // 2. Page register equates.
    write_page_equates();
    // 3. Frame size.
    int a = func.frame_low;
    int args = func.argument_bytes + func.register_arg_size;
    // A static frame also holds the hidden result pointer, below the arguments.
    if (nostack && func.result_by_pointer) args += 2;
    // The static frame label sits between locals and arguments: a = -6 with 4 argument bytes gives
    // "ds.b 6", the label, then "ds.b 4". Locals thus keep negative offsets from the label as they
    // would on the stack.
    if (nostack && (a != 0 || args != 0 || interrupt)) {
        select_section(kKindBss, 0);
        if (a != 0) asm_printf(" ds.b %l;", {static_cast<long>(-a)});
        asm_printf("%p:;", {func.frame_name});
        if (args) asm_printf(" ds.b %l;", {static_cast<long>(args)});
        if (!func.name.empty() && !file_local_name(func.name)) asm_printf(" xdef %p;", {func.frame_name});
        // The locals now live in the bss section, so no stack space may be taken for them below.
        a = 0;
    } else if ((a & 1) && even_alignment()) {
        // Rounds away from zero, so -3 becomes -4 and no local is cut off.
        a -= 1;
    }
    epilogue_size = 3;
    // Locals plus the pushed register argument: a 2 byte argument and a = -4 give 6.
    int d = func.register_arg_size - a;
    // 4.-6. Section, label and markers.
    if (opt.split_functions) request_new_section();
    // Code that uses PPAGE or serves an interrupt stays in the text section and gets .nobank
    // below.
    bool ftext = far_function && !(use & 0x20) && !interrupt && !opt.far_functions_joined;
    select_section(ftext ? kKindFtext : kKindText, 0);
    asm_printf("%p:;", {func.name});
    if ((use & 0x20) || interrupt) asm_printf(" .nobank;");
    write_marker("FL");
    // 7. Opening debug directive.
    if (line_only_debug()) asm_printf(function_lines_text(func.first_line, func.last_line));
    else if (full_debug()) asm_printf(start_directive_text(func.first_line, func.last_line, far_function));
    std::string epilogue;
    bool framed = false;
    if (interrupt) {
        // 8. Interrupt frame: saves of the page registers the code changes.
        bool ppage = (use & 0x20) != 0;
        bool gpage = s12x && (use & 0x40);
        bool dpages = (use & 0x18) != 0;
        bool saved_gpage = false;
        // The epilogue size here is leas plus the 1 byte rti. The release is by -a, so a = -15
        // fits the 2 byte form (3 in all), -16 needs 3 bytes (4) and -256 needs 4 (5).
        if (a != 0 && (use & 0x02)) {
            if (a <= -256) epilogue_size = 5;
            else if (a <= -16) epilogue_size = 4;
            if (!ppage && !gpage && !dpages) {
                std::string adj = stack_adjust_text(a);
                asm_printf(adj + ";");
                epilogue = stack_adjust_text(-a) + "; rti;";
            } else {
                // A pre-decrement store moves the stack by at most 8 bytes. A 1 byte save
                // therefore combines with locals down to -7 and a 2 byte save down to -6; larger
                // frames need a separate leas and push.
                int g = (ppage || (gpage && !dpages)) ? -7 : -6;
                if (a < g) {
                    // Both texts are built up front: the two calls count their bytes and cancel
                    // each other in push_depth.
                    std::string adjust = stack_adjust_text(-a);
                    std::string alloc = stack_adjust_text(a);
                    if (ppage) {
                        asm_printf(" ldab PPAGE;%p; pshb;", {alloc});
                        epilogue = " pulb;" + adjust + "; stab PPAGE; rti;";
                        // The saved byte lies below the locals, so OFST must grow by it too; the
                        // other cases lower `a` by their own save size.
                        a -= 1;
                        // pulb takes 1 byte and stab PPAGE 2, on top of the leas and rti already
                        // counted.
                        epilogue_size += 3;
                    } else if (gpage && dpages) {
                        // ldx RPAGE fetches RPAGE and EPAGE in one go, as they lie at adjacent
                        // addresses 22 and 23. The pulls in the epilogue run in reverse order of
                        // the pushes.
                        asm_printf(" ldx RPAGE; ldab GPAGE;%p; pshx; pshb;", {alloc});
                        epilogue = " pulb; pulx;" + adjust + "; stx RPAGE; stab GPAGE; rti;";
                        a -= 3;
                        epilogue_size += 8;
                        saved_gpage = true;
                    } else if (gpage) {
                        asm_printf(" ldab GPAGE;%p; pshb;", {alloc});
                        epilogue = " pulb;" + adjust + "; stab GPAGE; rti;";
                        a -= 1;
                        epilogue_size += 4;
                        saved_gpage = true;
                    } else if (s12x) {
                        asm_printf(" ldd RPAGE;%p; pshd;", {alloc});
                        epilogue = " puld;" + adjust + "; std RPAGE; rti;";
                        a -= 2;
                        epilogue_size += 4;
                    } else {
                        // DPAGE and EPAGE are not adjacent (52 and 54), so each is loaded into its
                        // own half of d.
                        asm_printf(" ldaa DPAGE; ldab EPAGE;%p; pshd;", {alloc});
                        epilogue = " puld;" + adjust + "; staa DPAGE; stab EPAGE; rti;";
                        a -= 2;
                        epilogue_size += 5;
                    }
                } else if (ppage) {
                    // One store both allocates and saves: a = -4 becomes -5, giving "stab 5,-s"
                    // here and "ldab 5,s+" on the way out.
                    a -= 1;
                    asm_printf(" ldab PPAGE; stab %i,-s;", {-a});
                    epilogue = " ldab " + std::to_string(-a) + ",s+; stab PPAGE; rti;";
                    epilogue_size = 5;
                } else if (gpage && dpages) {
                    a -= 2;
                    asm_printf(" ldx RPAGE; ldab GPAGE; stx %i,-s; pshb;", {-a});
                    epilogue = " pulb; ldx " + std::to_string(-a) + ",s+; stx RPAGE; stab GPAGE; rti;";
                    // Lowered after the text is built, because the stx covers the locals and the
                    // pair while pshb adds its byte separately. From a = -4 the store uses 6 and
                    // OFST becomes 7.
                    a -= 1;
                    epilogue_size = 10;
                    saved_gpage = true;
                } else if (gpage) {
                    a -= 1;
                    asm_printf(" ldab GPAGE; stab %i,-s;", {-a});
                    epilogue = " ldab " + std::to_string(-a) + ",s+; stab GPAGE; rti;";
                    epilogue_size = 6;
                    saved_gpage = true;
                } else if (s12x) {
                    a -= 2;
                    asm_printf(" ldd RPAGE; std %i,-s;", {-a});
                    epilogue = " ldd " + std::to_string(-a) + ",s+; std RPAGE; rti;";
                    epilogue_size = 6;
                } else {
                    a -= 2;
                    asm_printf(" ldaa DPAGE; ldab EPAGE; std %i,-s;", {-a});
                    epilogue = " ldd " + std::to_string(-a) + ",s+; staa DPAGE; stab EPAGE; rti;";
                    epilogue_size = 7;
                }
            }
        } else {
            // No local is addressed, so none is allocated and the page saves need only plain
            // pushes.
            a = 0;
            if (ppage) {
                asm_printf(" ldab PPAGE; pshb;");
                epilogue = " pulb; stab PPAGE; rti;";
                epilogue_size = 4;
            } else if (gpage && dpages) {
                asm_printf(" ldab GPAGE; ldx RPAGE; pshb; pshx;");
                epilogue = " pulx; pulb; stx RPAGE; stab GPAGE; rti;";
                epilogue_size = 9;
                saved_gpage = true;
            } else if (gpage) {
                asm_printf(" ldab GPAGE; pshb;");
                epilogue = " pulb; stab GPAGE; rti;";
                epilogue_size = 5;
                saved_gpage = true;
            } else if (dpages) {
                if (s12x) {
                    asm_printf(" ldd RPAGE; pshd;");
                    epilogue = " puld; std RPAGE; rti;";
                    epilogue_size = 5;
                } else {
                    asm_printf(" ldaa DPAGE; ldab EPAGE; pshd;");
                    epilogue = " puld; staa DPAGE; stab EPAGE; rti;";
                    epilogue_size = 6;
                }
            } else {
                epilogue = " rti;";
                epilogue_size = 1;
            }
        }
        // The interrupted code may have left another page in GPAGE, so it is loaded again once the
        // old value is saved. Bit 0 of gpage_state selects the constants area and takes precedence
        // over the data area.
        if (saved_gpage && (gpage_state & 3)) {
            bool constants = gpage_state & 1;
            asm_printf(" movb #phigh(%p),GPAGE;", {constants ? "__sgconst" : "__sgdata"});
            (constants ? uses_sgconst : uses_sgdata) = true;
        }
        // The interrupt epilogue is already complete, and the debug text below must not add a
        // frame size from `d`.
        d = 0;
    } else {
        // 9. Frame of an ordinary function.
        if (opt.check_stack) {
            // Passes the helper the address 10 bytes below the coming frame in y, before anything
            // is pushed: a = -20 gives "leay -30,s".
            asm_printf(" leay %i,s;", {a - 10});
            call_helper("check");
            asm_printf(";");
        }
        if (((use & 0x02) && a != 0) || ((use & 0x04) && !nostack)) {
            framed = true;
            // Only the arguments are addressed, so the locals are dropped from both values: with a
            // 2 byte argument and a = -4, `d` goes from 6 to 2.
            if (!(use & 0x02)) {
                d += a;
                a = 0;
            }
            // Pushed before the locals, so the argument lies directly below the return address.
            // For 4 bytes x is pushed last, which puts the high word at the lower address.
            switch (func.register_arg_size) {
                case 4: asm_printf(" pshd; pshx;"); break;
                case 2: asm_printf(" pshd;"); break;
                case 1: asm_printf(" pshb;"); break;
            }
            // One or two bytes are allocated by a 1 byte push, shorter than leas; the pushed value
            // does not matter.
            if (a == -1) asm_printf(" pshb;");
            else if (a == -2) asm_printf(" pshd;");
            else if (a != 0) asm_printf(stack_adjust_text(a) + ";");
        } else {
            // The register argument was not pushed, so OFST becomes minus its size (2 gives -2) to
            // make up for the missing bytes.
            a = (use & 0x01) ? func.register_arg_size : 0;
            d = 0;
            if (nostack) {
                switch (func.register_arg_size) {
                    case 1: asm_printf(" stab %p;", {func.frame_name}); break;
                    case 2: asm_printf(" std %p;", {func.frame_name}); break;
                    // The same layout as the pushes give: low word from d at +2, high word from x
                    // at 0.
                    case 4: asm_printf(" std %p+2; stx %p;", {func.frame_name, func.frame_name}); break;
                }
            }
            if (is_bool_function()) {
                // A bool function also returns its result in the condition codes. tstb sets them
                // from b, and the word store just below the stack pointer sets them from d without
                // moving the stack.
                epilogue = (func.result_type == 1 || func.result_type == 2) ? " tstb; rts;" : " std -2,s; rts;";
            } else {
                epilogue = optimizer_runs() ? " nof; rts;" : " rts;";
                epilogue_size = 1;
            }
        }
    }
    // 10. The frame offset symbol.
    if (use & 0x03) asm_printf("OFST: set %i;", {-a});
    // 11. Frame debug texts.
    if (full_debug()) {
        asm_printf("%E" + debug_file_text() + verbatim("~") + debug_function_name() + ":-%u.%u;", {-a, d});
        if (!nostack) {
            // Bytes above the frame: the return address, 3 with the page of a far call. An
            // interrupt stacks 9 bytes of CPU registers, 10 from processor 3 up, plus 1 for a
            // saved PPAGE or 2 for the page pair.
            int frame = far_function ? 3 : 2;
            if (interrupt) {
                frame = (use & 0x18) ? 11 : (use & 0x20) ? 10 : 9;
                if (s12x) frame += 1;
            }
            asm_printf(" .dcall ");
            // The quoted string can contain a ';' of its own, which would otherwise end the line.
            // The setting must be off again before the final ';' below.
            set_literal_separators(true);
            asm_printf("\"%u,%u%p%p\"", {d + frame, func.argument_bytes, interrupt ? ";" : ",", func.name});
            set_literal_separators(false);
            asm_printf(";");
        }
    }
    // 12. Epilogue of a framed function.
    if (framed) {
        bool small_result = func.result_type == 1 || func.result_type == 2;
        // Two bytes are released by the 1 byte puly, or for a bool function by a store that sets
        // the flags and pops at once.
        if (d == 2) {
            if (is_bool_function()) epilogue = small_result ? " stab 2,s+; rts;" : " std 2,s+; rts;";
            else epilogue = optimizer_runs() ? " puly; nof; rts;" : " puly; rts;";
            epilogue_size = 2;
        } else if (is_bool_function() && 1 + (func.result_type > 2 ? 1 : 0) <= d && d <= 8) {
            // The post-increment reaches 1 to 8 bytes. A word result needs d of at least 2, or the
            // store would run into the return address.
            epilogue = std::string(small_result ? " stab " : " std ") + std::to_string(d) + ",s+; rts;";
            epilogue_size = 3;
        } else {
            epilogue = " leas " + std::to_string(d) + ",s;";
            // leas plus a 1 byte return: d = 15 gives 3, d = 20 gives 4, d = 256 gives 5.
            epilogue_size = d >= 256 ? 5 : (d >= 16 ? 4 : 3);
            if (is_bool_function()) {
                if (func.result_type > 2) {
                    epilogue += " std -2,s; rts;";
                    epilogue_size += 2;
                } else {
                    epilogue += " tstb; rts;";
                    epilogue_size += 1;
                }
            } else {
                epilogue += optimizer_runs() ? " nof; rts;" : " rts;";
            }
        }
    }
    // 13. Far functions return with rtc.
    if (far_function && !interrupt) {
        // The return is the last instruction, hence rfind; changing its third letter turns rts
        // into rtc, which has the same length.
        size_t at = epilogue.rfind("rts;");
        if (at != std::string::npos) epilogue[at + 2] = 'c';
    }
    return epilogue;
}

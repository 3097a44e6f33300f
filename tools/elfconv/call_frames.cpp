// The .debug_frame section: call-frame information for the families whose
// frames it describes (ST7, STM7, STM8); empty for the others.
#include "tools/elfconv/call_frames.h"

#include "tools/elfconv/converter.h"

// Writes one common entry with the starting rules, then one description per function that has a
// name and a frame size. Each description moves from start to entry to end in byte steps, which
// write_advance_loc encodes in the shortest form: 0x3f takes one byte, 0x40 takes two. These
// deltas are unscaled because the common entry sets the code alignment factor to 1.
void write_advance_loc(DwarfOutput& o, uint32_t delta) {
    if (delta < 0x40) {
        o.byte(0x40 | delta);
    } else if (delta < 0x100) {
        o.byte(0x02);
        o.byte(delta);
    } else if (delta < 0x10000) {
        o.byte(0x03);
        o.u16(delta);
    } else {
        o.byte(0x04);
        o.u32(delta);
    }
}

// From entry on, the frame address offset (0x0E) and the saved place of register 6 (0x86) both use
// frame_size; at end they return to 0. Addresses must not decrease, as the deltas are unsigned.
void write_frame_instructions(DwarfOutput& o, uint32_t start, uint32_t entry, uint32_t end, uint32_t frame_size) {
    if (entry != start) write_advance_loc(o, entry - start);
    o.byte(0x0E);
    o.uleb(frame_size);
    o.byte(0x86);
    o.uleb(frame_size);
    if (end != entry) {
        write_advance_loc(o, end - entry);
        o.byte(0x0E);
        o.uleb(0);
        o.byte(0x86);
        o.uleb(0);
    }
}

void write_debug_frame(Conversion& cv) {
    cv.verbose("Outputing DEBUG FRAME\n");
    int f = cv.target.family;
    if (f != 9 && f != 11 && f != 17) return;
    DwarfOutput& o = cv.out;
    const size_t cie = o.position();
    o.u32(0);
    o.u32(0xFFFFFFFF);
    o.byte(1);
    o.text("VARNEL SOFTWARE CFA ");
    o.uleb(1);
    o.sleb(1);
    o.byte(6);
    for (uint8_t b : {0x0D, 0x01, 0x0E, 0x00, 0x86, 0x00}) o.byte(b);
    // Registers 0 to 5 are declared undefined, so a debugger does not expect to recover the
    // caller's values.
    for (uint8_t r = 0; r < 6; ++r) {
        o.byte(0x07);
        o.uleb(r);
    }
    // The length excludes its own four bytes and is known only now, so the zero written first is
    // patched.
    o.patch_u32(cie, uint32_t(o.position() - cie - 4));
    // The three lists run in parallel: index i must mean the same function in each.
    for (size_t i = 0; i < cv.starts.size() && i < cv.ends.size() && i < cv.entries.size(); ++i) {
        const DebugItem& start = cv.items[cv.starts[i]];
        const DebugItem& entry = cv.items[cv.entries[i]];
        const DebugItem& end = cv.items[cv.ends[i]];
        if (start.name.empty() || entry.n2 == 0) continue;
        const size_t fde = o.position();
        o.u32(0);
        // This is the offset of the common entry, which is 0 because it comes first in the
        // section.
        o.u32(0);
        o.u32(start.address);
        o.u32(end.address - start.address);
        write_frame_instructions(o, start.address, entry.address, end.address, uint32_t(entry.n2));
        o.patch_u32(fde, uint32_t(o.position() - fde - 4));
    }
}

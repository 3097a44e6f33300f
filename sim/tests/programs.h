// Hand-assembled test programs for the simulated chip.
#pragma once

#include <cstdint>
#include <vector>

// At 0xC000: prints "Hi\n" through SCI0 (waiting for TDRE) and ends with
// bgnd, status 7 in b. The reset vector is not included.
inline std::vector<uint8_t> hello_program()
{
    return {
        0xCF, 0x3F, 0x00,        // c000 lds #0x3f00
        0xCE, 0xC0, 0x20,        // c003 ldx #msg
        0xE6, 0x30,              // c006 loop: ldab 1,x+
        0x27, 0x08,              // c008 beq done
        0x4F, 0xCC, 0x80, 0xFC,  // c00a brclr <0xcc,0x80,*
        0x5B, 0xCF,              // c00e stab <0xcf
        0x20, 0xF4,              // c010 bra loop
        0xC6, 0x07,              // c012 done: ldab #7
        0x00,                    // c014 bgnd
    };
}
inline std::vector<uint8_t> hello_message() { return {'H', 'i', '\n', 0}; }

// At 0xC000: turns the SCI0 receiver on and echoes every byte it receives
// until a break (the end of the input), then ends with bgnd, the number of
// bytes echoed in b. The reset vector is not included.
inline std::vector<uint8_t> echo_program()
{
    return {
        0xCF, 0x3F, 0x00,  // c000 lds #0x3f00
        0xCD, 0x00, 0x00,  // c003 ldy #0
        0x4C, 0xCB, 0x04,  // c006 bset <0xcb,#0x04 (RE)
        0x96, 0xCC,        // c009 loop: ldaa <0xcc
        0x85, 0x20,        // c00b bita #0x20 (RDRF)
        0x27, 0xFA,        // c00d beq loop
        0xD6, 0xCF,        // c00f ldab <0xcf
        0x85, 0x02,        // c011 bita #0x02 (FE: a break)
        0x26, 0x05,        // c013 bne done
        0x5B, 0xCF,        // c015 stab <0xcf
        0x02,              // c017 iny
        0x20, 0xEF,        // c018 bra loop
        0xB7, 0x64,        // c01a done: tfr y,d
        0x00,              // c01c bgnd
    };
}

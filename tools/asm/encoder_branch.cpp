// Branch sizing of the encoder: the state the sizing templates share (the
// pass's jumps and sizes); the sizing itself is in encoder_sizing.h.
#include <vector>

#include "tools/asm/encoder_sizing.h"

namespace enc_sizing {

std::vector<JumpSlot> jumps(1024);
uint32_t generation = 1;
size_t jump_count = 0;
EncSizes previous_sizes;
EncSizes sizes;

void grow_jumps() {
    std::vector<JumpSlot> old;
    old.swap(jumps);
    jumps.assign(old.size() * 2, JumpSlot{});
    for (const JumpSlot& j : old)
        if (j.generation == generation) jump_slot(j.section, j.target_section, j.target) = j;
}

void add_sizes_section(size_t section) { sizes.resize(section + 1); }

const Mnemonics& mnemonics() {
    static const Mnemonics m{isa_find_mnemonic("lbsr"), isa_find_mnemonic("lbra"), isa_find_mnemonic("bsr"),
                             isa_find_mnemonic("bra"),  isa_find_mnemonic("jmp"),  isa_find_mnemonic("jsr")};
    return m;
}

}  // namespace enc_sizing

using namespace enc_sizing;

void clear_jumps() {
    if (++generation == 0) {
        // The generation wrapped: forget every slot for good.
        jumps.assign(jumps.size(), JumpSlot{});
        generation = 1;
    }
    jump_count = 0;
}

void begin_sizes_pass() {
    previous_sizes.swap(sizes);
    for (std::vector<uint8_t>& v : sizes) v.clear();
}

EncSizes encoder_sizes() { return sizes; }
void encoder_set_sizes(EncSizes s) { sizes = std::move(s); }

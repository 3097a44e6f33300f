// Instruction encoder (being filled in).
#include "tools/asm/encoder.h"

#include "tools/asm/isa_tables.h"

namespace {
int g_variant = 0;
bool g_movable_dp = false;
bool g_optimising = true;
int g_direct_page = 0;
bool g_pic = false;
}  // namespace

void encoder_configure(int variant, bool movable_direct_page, bool optimising) {
    g_variant = variant;
    g_movable_dp = movable_direct_page;
    g_optimising = optimising;
}
void encoder_begin_pass() {
    g_direct_page = g_movable_dp ? -1 : 0;
    g_pic = false;
}
void encode_instruction(EncoderHost&, int, std::string_view) {}
void encoder_setdp(EncoderHost&, std::string_view) {}
void encoder_pic(EncoderHost&, std::string_view) {}
void encoder_nobank(EncoderHost& host) { host.emit_relocation(kRelocExtended, kRelocSubBankCheck, nullptr); }
int encoder_direct_page() { return g_direct_page; }
bool encoder_pic_on() { return g_pic; }

/*
 * Holds the one settings object and packs ten options into a mask; nb counts inverted, so with
 * every option at zero the result is 64.
 */
#include "tools/parser/settings.h"

ParserSettings parser_settings;

void reset_parser_settings() { parser_settings = ParserSettings{}; }

long vrnl_option_bits() {
    const ParserSettings& s = parser_settings;
    long bits = 0;
    if (s.nw) bits |= 1;
    if (s.f) bits |= 2;
    if (s.u) bits |= 4;
    if (s.b) bits |= 8;
    if (s.rb) bits |= 16;
    if (s.ne) bits |= 32;
    if (!s.nb) bits |= 64;
    if (s.nc) bits |= 128;
    if (s.cp) bits |= 256;
    if (s.p) bits |= 512;
    return bits;
}

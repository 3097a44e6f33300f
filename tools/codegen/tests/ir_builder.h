// Builds intermediate files from a small text notation, for fixtures that
// the parser does not produce yet. Tokens are separated by blanks and line
// ends; ";" starts a comment to the end of the line.
//
//   HDR            the standard header: CB 00 00 FF 00, "vpm12", "V4.11.1",
//                  "24 Feb 2015" and the empty string that ends the list
//   HDR(a,f,s..)   header with alignment byte a, flag byte f and the option
//                  strings s..
//   FUNC DATA ...  a record code by name (see the table in ir_builder.cpp)
//   #N             a record code by number
//   bN wN lN       a byte, a 16-bit and a 32-bit little-endian value
//                  (decimal, 0x hexadecimal, negative allowed)
//   dV fV          the 8 bytes of the double V (host order)
//   n"x"           a name record of an object named x (flag byte 0x81)
//   fn"x"          a function returning int (0x84); fd"x" double (0x85);
//                  fs"x" structure (0x86); ff"x" a far function (0x8C)
//   a"x"           an alias (0x91); t"x" a file, space or debug name (flag 0)
//   L5             a name record with label 5 only; N0 an empty name record
//   s"x"           a counted string; x"..." raw bytes
//   Strings know the escapes \\, \", \n, \t and \xHH; repeat(c,n) makes n
//   copies of the byte c inside x"" and s"" as {c*n}.
#pragma once
#include <string>
#include <string_view>

namespace ir {

// The bytes of the text; throws std::runtime_error on a token it does not know.
std::string build(std::string_view text);

}  // namespace ir

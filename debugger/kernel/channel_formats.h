// The format engines of `fwrite` and `fread`: C's printf and scanf
// conversions over the debugger's expressions. `fwrite` evaluates each
// argument and writes it through the format; `fread` reads fields through
// the format and assigns each to its argument by an `update` command.
#pragma once

#include <cstdio>
#include <string>

// Writes the format (advanced to its end) with the arguments (advanced past
// those used); returns the count of characters written.
int PrintFormattedToFile(std::FILE* stream, const char*& format, const char*& arguments);
// Reads through the format; returns the number of assignments made, -1 when
// none was made and the stream ended, else 0. The format is left where the
// scan ended and the arguments after those used.
int ScanFormattedFromFile(std::FILE* stream, const char*& format, const char*& arguments);

// A width or precision at the format ("-" left-justifies, "0" makes the pad
// "0", digits or "*" for the next argument's value, held to 1024); true
// when it was negative (left-justified).
bool ReadFieldNumber(const char*& format, int& result, const char*& arguments, char* pad);
// The text of the next argument up to "," or ";" (a "," stepped over),
// leading white space skipped.
std::string NextArgumentText(const char*& arguments);

// The recogniser of floating fields: states 1 start, 2 digits, 258 sign,
// 259 point before digits, 3 digits after the point, 4 exponent letter,
// 261 exponent sign, 5 exponent digits, 6 accepted, 7 rejected. A NUL
// character is the final step.
int FloatSyntaxStep(int character, int state);

// Value display: printing typed values on the command output through the
// format language, by a format letter, the value's type and storage class
// and the default radix.
#pragma once

#include <cstdint>
#include <string>

struct ValueBlock;
struct VariableRecord;

// The default radix: 0 decimal (at start), 1 octal, 2 hexadecimal, 4
// binary. SetDefaultRadix takes the Radix menu's command numbers 460
// (decimal), 461 (octal), 462 (hexadecimal), 463 (binary); others change
// nothing.
int DefaultRadix();
void SetDefaultRadix(int menuCommand);

// Prints the value by the letter (C S s c d o u x h b; any other: the
// type's default). With a count, the elements from the value on between
// braces; the block is left at the last element.
void putresult(ValueBlock& value, int letter);
// At most this many elements of a count are shown (Escape ends sooner).
constexpr uint32_t MAX_DISPLAY_COUNT = 65536;
// The evaluate line: "    <text> = <value>\n"; an aggregate prints only
// its value (and a line end while a typed command runs).
void PrintNamedValue(ValueBlock& value, int letter);
// The default pattern of the type at the position of the ordered list of
// sized types; for a pointer with an entry, by its size class.
const char* GetDefaultFormat(int position, const VariableRecord* entry);
// The position of a basic type in the ordered list, -1 when absent.
int SizedTypePosition(uint8_t basicType);
// One level, pointer or array, over a character type (or _Bool).
bool IsStringType(uint32_t type);
bool IsUnsignedType(uint32_t type);
// The pattern's conversion is "p".
bool IsStringFormat(const char* pattern);
// "name=" and the value of a function argument in the selected frame of
// its core (the stack window's call texts).
void PrintVariable(const VariableRecord& entry);

// The call chain of the main core, innermost first: per frame its
// function's name and its arguments ("name=value", separated by ",") in
// parentheses; functions whose names start with "." are left out. What the
// stack command prints.
void PrintCallStackText();

// The value as text: the floating printer, the escaped character, the
// target string in quotes (what the displays and monitors show).
std::string FloatingText(double value);
std::string EscapedCharacter(int c);
std::string TargetStringText(uint32_t address, bool quoted);
// The value as putresult prints it.
std::string ValueText(ValueBlock& value, int letter);

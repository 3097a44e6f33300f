// Test builders: objects, linked files and libraries made from a short text
// description, so that programs reading the object format can be tested
// before an assembler or linker produces their input. Not shipped.
//
// Description: one statement per line, "#" starts a comment, words are
// separated by blanks, "..." quotes a word (\" \\ \n \0 escapes; \xHH a byte).
// Numbers take 0x for hexadecimal. The first statement names the file kind:
//
//   object  [proc N] [type N]          relocatable object (0xCC), default proc 1 type 5
//   linked  [proc N] [type N]          linked file (0xCD)
//   section NAME [ATTR...] [at PHYS] [logical LOG] [init] [reserve N]
//           [data HEX-BYTES...] [fill COUNT BYTE]
//       ATTR: bss hilo even zpage abs bit long code ("none" for no attribute).
//       "at" sets both addresses, "logical" the logical one; "reserve" the size
//       of a bss section; "data" takes every following two-digit hex word.
//   bytes HEX-BYTES...                 appends data to the last section
//   reloc POS KIND INDEX [pc] [wide] [addend HIGH] [ext SUB [OFFSET]]
//       a relocation of the last section at data position POS; the flow is
//       laid out with the writer's skip codes.
//   flow HEX-BYTES...                  raw flow bytes of the last section instead
//   symbol NAME VALUE [section N|NAME] [FLAG...]
//       FLAG: defined referenced public zpage absolute bit long code weak
//   xdef NAME VALUE SECTION            defined public, with the section's flags
//   xref NAME                          public referenced, undefined
//   debug KIND ADDRESS SECTION [TEXT]  KIND is a word (line, file...) or a number
//   info TEXT                          appends a line to ".info." (made if missing)
//   module NAME                        linked file: a module record ("" = init module)
//   msec SEGMENT NAME PHYS [LOG] [removed]   a section record of the last module
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/asm/object_format.h"

// Builds the model a description gives; false with `error` ("line N: ...").
bool build_object(std::string_view description, ObjectFile& file, std::string& error);

// The same for tests: a failure prints the error and aborts.
ObjectFile make_object(std::string_view description);
// The bytes of the described file (through the writer).
std::vector<uint8_t> make_object_bytes(std::string_view description);
std::vector<uint8_t> object_bytes(const ObjectFile& file);

// A library of the given members (name, description); the directory lists each
// member's defined public symbols in member order.
LibraryFile make_library(const std::vector<std::pair<std::string, std::string>>& members,
                         bool load_all = false);
std::vector<uint8_t> library_bytes(const LibraryFile& library);

// Writes bytes to a file for end-to-end tests; aborts on failure.
void write_test_file(const std::string& path, const std::vector<uint8_t>& bytes);

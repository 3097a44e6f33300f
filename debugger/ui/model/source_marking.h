// The display text of a source file: its bytes with colour markers (byte
// 0x01 and a colour index) around the pieces of each syntax class, closed
// by 0x01 0x01. Line feeds, carriage returns and tabs stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SourceFileRecord;

constexpr char MARKER = '\x01';
// Colour indexes of the markers (entries of the code-view colour table).
enum MarkerColour : uint8_t {
    MARK_NORMAL = 1,
    MARK_KEYWORD = 5,       // C keyword, assembler directive
    MARK_LIBRARY = 6,       // C library function before "("
    MARK_COMMENT = 7,
    MARK_MNEMONIC = 11,
    MARK_PREPROCESSOR = 14,
    MARK_DEFINE = 16,       // a #define name of the file
    MARK_TYPEDEF = 17,
};

// Marks the bytes of a file of the kind (SourceKind); `file`, when the
// program describes the file, gives its #define and typedef names.
std::string MarkSourceText(std::string_view bytes, int kind, const SourceFileRecord* file);

// The word tables of assembly marking.
bool IsInstructionMnemonic(std::string_view word);
bool IsAssemblerDirective(std::string_view word);

// The reader of the compiler's .debug section: for every file node of the
// debug list it builds the source file record, its function records with
// their variable tables, the shared structure records and the cross
// references; it also builds the #define lists and describes function
// types and argument lists.
//
// The section is read by offset. Every offset and string is checked against
// the section: a bad one fails the read (reported as a read error), and the
// load is then abandoned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct DebugNode;
struct FunctionRecord;
struct SourceFileRecord;
struct VariableRecord;

// The section the readers below work on (set by the load driver).
void SetDebugSection(std::span<const uint8_t> data);
// True when a read of the section failed since it was set.
bool DebugSectionFailed();

// Raw reads: a big-endian word, a little-endian type word, a byte, and a
// string (at most 510 characters before its zero byte). A read outside the
// section gives 0 or "" and fails the section.
uint32_t ReadDebugSectionWord(uint32_t offset);
uint32_t ReadDebugSectionTypeWord(uint32_t offset);
uint8_t ReadDebugSectionByte(uint32_t offset);
std::string ReadDebugSectionString(uint32_t offset);
// The string and, when `classByte` is given, the byte after its zero (the
// storage class or processor byte); for classes 5, 21 and 22 the word after
// that byte becomes the pending second location.
std::string CopyDebugSectionString(uint32_t offset, uint8_t* classByte);

// The attribute map of the option table in force.
void LoadAttributeMap(uint32_t optionTableOffset);
void ClearAttributeMap();
uint16_t MapAttributeIn(uint16_t bits);
uint16_t MapAttributeOut(uint16_t bits);

// Reading a program's description. Each returns false when the section
// failed, the load was cancelled, or a function type is not one the kernel
// knows (reported; the debugger ends).
bool BuildSourceFile(DebugNode* fileNode, DebugNode* optionNode);
bool BuildDefineLists();
// Forgets the index of function starts (before a load's first file).
void ResetStartIndex();

// One symbol entry of the section as a declaration text, for argument lists.
std::string DescribeSymbolEntry(uint32_t entryOffset);

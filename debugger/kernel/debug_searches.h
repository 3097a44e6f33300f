// Queries over the main debug list: nodes by address and kind, the code of
// a source line, the entry point of a loaded program, and C strings of the
// target in quotes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DebugNode;
struct SourceFileRecord;

// Kind masks.
constexpr unsigned MASK_LINE_START = 8 | 32;
constexpr unsigned MASK_LINE_ENDFN_START = 8 | 16 | 32;
constexpr unsigned MASK_ENTRY_LINE_START = 1 | 8 | 32;
constexpr unsigned MASK_QUIT_LINE_START = 4 | 8 | 32;
constexpr unsigned MASK_TABLE_ENDFN_FILE = 2 | 16 | 64;

// The node exactly at the address that is not a table, end-of-function or
// file node (at an end-of-function node, the next node of the same address).
DebugNode* FindNodeAtAddress(uint32_t address);
// As FindNodeAtAddress, passing over nodes without a function.
DebugNode* FindNodeAtPC(uint32_t address, int core);
// The last line or start node not above the address (an exact one first).
DebugNode* FindLineNodeAtAddress(uint32_t address);
// The first node above the address of kind line or start (lines only) or
// line, end of function or start.
DebugNode* FindNextLineNode(uint32_t address, bool linesOnly);
// The last entry, line or start node not above the address.
DebugNode* FindCodeNodeAtOrBelow(uint32_t address);
// Among the node and the following ones of the same address, the first of
// the kind; for kind line the last one.
DebugNode* FindSiblingNode(DebugNode* node, uint8_t kind);
// The entry node of the node's function at the node's address.
DebugNode* FindEntryNodeOfFunction(DebugNode* node);
// The quit node at or below the PC from the node on (main core only).
DebugNode* FindQuitNodeAtPC(DebugNode* node);
// The first table node of the file (any file when none) and name.
DebugNode* FindDebugTableNode(const std::string* fileName, const std::string& name);
// From the start node (or the head) the first line, end-of-function or
// start node of the file that holds the line (exact: line and column equal).
DebugNode* FindLineNode(DebugNode* from, const std::string& fileName, uint32_t line, uint32_t column, bool exact);

// The statement node of a source line of the file, or null.
DebugNode* GetLineMatch(const SourceFileRecord* file, uint32_t line);
bool HasCodeAtLine(const SourceFileRecord* file, uint32_t line);
// An information box "Address of" with the line's address; " No code at
// that location" (once) without one.
void ShowLineAddress(uint32_t line, const SourceFileRecord* file);

// The entry point. Reset mode bits: the entry point is the reset vector,
// and a register reset is asked for.
constexpr uint8_t RESET_AT_VECTOR = 0x01;
constexpr uint8_t RESET_REGISTERS = 0x02;
uint8_t ResetMode();
void SetResetMode(uint8_t mode);
void ClearResetMode();
// 1 when the entry point comes from the reset vector, a symbol name, a
// number at which a "_" symbol starts, or a default symbol; else 0. An
// entry name without its symbol ends the debugger (status 1) and marks the
// load failed.
int FindEntryPoint(const std::optional<std::string>& text);
// The entry address found at load time, if any.
std::optional<uint32_t> LoadedEntryPoint();
void SetLoadedEntryPoint(std::optional<uint32_t> address);

// The C string at the target address in double quotes: at most `count`
// characters, or 250 followed by "..." when longer.
std::string QuoteTargetStringN(uint32_t address, uint32_t count);
std::string QuoteTargetString(uint32_t address);

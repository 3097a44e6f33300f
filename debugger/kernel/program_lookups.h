// Lookups over the loaded program that many commands share: a source file
// or a C function by name, whether an address starts a source line (the
// stop test of stepping), and the files of a second core.
#pragma once

#include <cstdint>
#include <string>

struct FunctionRecord;
struct SourceFileRecord;

// The first source file of that name, or null.
SourceFileRecord* FindSourceFile(const std::string& name);
// A file the compiler was given with a directory is named by its name alone
// too (and by any tail of its path from a separator on).
bool SourceFileNameMatches(const std::string& recordName, const std::string& name);
// The first function of that name in the named file (in any file when none
// is named); file-scope records and names beginning with "." never match.
FunctionRecord* FindFunctionByName(const std::string& name, const std::string* fileName);
// True when the address starts a source line, or lies inside a C function
// before its end.
bool IsSourceBoundary(uint32_t address);
// Gives the debugger the names of the program's file-local objects and
// functions (SetLocalNames) from its debug records: every function at its
// start, every static variable at its address.
void NameLocalSymbols();
// True for the processor codes of a second core (139 and 141).
bool IsSecondCoreProcessor(uint8_t processor);

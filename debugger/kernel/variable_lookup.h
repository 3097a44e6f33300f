// The name lookup of variables that the evaluator and the data windows
// use: scopes of the selected call frame, named functions and files, and
// the file scopes of every source file.
#pragma once

#include <string>

struct FunctionFrame;
struct FunctionRecord;
struct LocationSpec;
struct VariableRecord;

// The lookup of the reading mode: statics and externals named with a file
// or function first, then with a function name that function's frames from
// the innermost outwards, else the scope lookup. The frame where the
// variable was found goes to `frame` (null for statics and file scopes).
VariableRecord* FindVariable(const LocationSpec& location, FunctionFrame** frame);
// The lookup of the non-reading mode and the fallback: a named file's or
// function's scope, else the selected frame, then every file scope.
VariableRecord* FindScopeVariable(const LocationSpec& location, FunctionFrame** frame);
// The static or external entry (class 1 or 6) of a qualified name.
VariableRecord* FindStaticVariable(const LocationSpec& location);
// Labels first, then the variable table up to its end (typedefs skipped):
// an argument always, a local only while the frame-ready flag is set, and
// the static classes 14, 15 and 16.
VariableRecord* FindFunctionVariable(FunctionRecord* function, const std::string& name);

// The error a lookup left for the evaluator: 52 after a qualifier that
// names no function or file (its message already printed), else 0.
int LookupError();
void ClearLookupError();

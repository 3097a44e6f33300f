// Print of the file and function lists through the frame's print loop:
// the file list's lines from the program's tables, the function list's
// from the temporary print file "KIV_TEMP.KIV" (current directory), which
// the frame removes at exit.
#pragma once

#include <string>

#include "debugger/ui/model/printing.h"

constexpr const char* FUNCTION_PRINT_FILE = "KIV_TEMP.KIV";
// The lines of the file list ("\t\tFiles List" heading, a tab before each file).
PrintLineSource FileListLines();
// The lines of a text file (at most 511 characters a line, the line end
// kept); the file is closed at its end.
PrintLineSource TextFileLines(const std::string& path);
// Command 121 of the file and the function list; as `KivPrintFile`.
int PrintFileList();
int PrintFunctionList();

// The program load driver: loads the program file, builds the source-level
// tables from the debug nodes (files, functions and variables, the
// consistency pass, module section markers, #define lists), then sets the
// PC to the entry point and places the source views.
#pragma once

#include <optional>
#include <string>

struct SourceFileRecord;

enum class LoadResult {
    Loaded,
    Failed,     // refused, unreadable or failed to reach the target (reported)
    Cancelled,  // the user cancelled it in its progress dialog
};

// Loads and prepares the program. `entryOption` is the entry point text (a
// symbol name, an address or "reset"); none takes the default symbols.
LoadResult LoadProgram(const std::string& fileName, const std::optional<std::string>& entryOption);

// The load abort flag: set by the cancel button of the progress dialogs,
// cleared by `load` before it starts.
void SetLoadAbortFlag();
void ClearLoadAbortFlag();
bool LoadAbortRequested();
// Marks the load in progress as failed (a read error or a fatal report):
// every phase after it is skipped and its tables are freed.
void FailLoad();
bool LoadFailed();
// The target refused bytes of the load in progress (a write, an erase or
// the programming of flash failed): what the chip holds now is no program.
// Cleared by `load` before it starts.
void NoteLoadWriteFailed();
bool LoadWriteFailed();

// Frees everything a load built: the debug tables, the loaded sections and
// modules, the program's debugger symbols, the open object file, the call
// frames and the position state.
void FreeProgramTables();

// The first source file whose name begins with the module path up to its
// first "."; null when the path begins with "." or has none.
SourceFileRecord* FindSourceFileOfModule(const std::string& path);
// Builds the module section markers of every output section; false after a
// read error.
bool ReadModuleSectionMarkers();

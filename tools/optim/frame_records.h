// The frame records of the debug directives: what a function's prologue
// pushes before its .dentry, which the rules may change.
#pragma once

#include <string_view>
#include <vector>

struct AsmLine;

// An other line that is the directive `word` (".dentry" ...).
bool is_directive(const AsmLine* line, std::string_view word);

// A debug directive that describes the frame where it stands (.dstart,
// .dentry, .dquit, .dendfn): the stack code before it is what the record
// says was pushed there, so no rule joins or moves stack code across it.
bool frame_marker(const AsmLine* line);

// The bytes the instructions between each .dstart and the .dentry after it
// push, in block order; -1 for a prologue whose stack change is not known.
std::vector<int> prologue_pushes();

// Gives each .dentry (and the .dcall header after it) of the block the bytes
// its prologue pushes now, where `before` (prologue_pushes of the block as
// read) says the rules changed them.
void fix_frame_records(const std::vector<int>& before);

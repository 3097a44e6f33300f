// The frame records of the debug directives: what a function's prologue
// pushes before its .dentry, which the rules may change.
#pragma once

#include <vector>

// The bytes the instructions between each .dstart and the .dentry after it
// push, in block order; -1 for a prologue whose stack change is not known.
std::vector<int> prologue_pushes();

// Gives each .dentry (and the .dcall header after it) of the block the bytes
// its prologue pushes now, where `before` (prologue_pushes of the block as
// read) says the rules changed them.
void fix_frame_records(const std::vector<int>& before);

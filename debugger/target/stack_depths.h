// What a function's code does to the stack pointer: the bytes it has
// pushed below its return address at each of its instructions, found by
// following its code from its first instruction. The compiler addresses
// arguments and locals from SP, so every instruction of its code has one
// such depth whatever way leads there; the debug records give it only
// after the prologue, and an optimised prologue, epilogue or argument push
// lies between.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class TargetServices;

// The depths of one function, by instruction address (ascending); empty
// when its code could not be followed.
struct StackDepths {
    std::vector<std::pair<uint32_t, uint16_t>> at;
    bool followed = false;  // the walk was made (whatever it found)
};

// Follows the code from `start` (nothing pushed there) along every branch
// and past every call to its returns (runtime_calls.h: with what a
// run-time routine leaves on the stack, behind its inline data), inside
// [start, end). The walk gives
// up (an empty result) at an opcode it does not know, an instruction that
// sets SP to a value it cannot count (lds, a transfer into SP), or two ways
// into one instruction with different depths. A switch dispatched in place
// (switch_tables.h) leads to its cases; instructions no way reaches (the
// targets of any other jump through a table) get no depth.
StackDepths FollowStackDepths(TargetServices& target, uint32_t start, uint32_t end);

// The depth at an instruction, when the walk reached it.
std::optional<uint32_t> StackDepthAt(const StackDepths& depths, uint32_t address);

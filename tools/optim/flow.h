// Flow walks over the line list: next and previous instructions along the
// flow of control, the pending path set, register liveness, and small
// operand text helpers the rules share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/optim/asmline.h"

// Modes of next_instruction.
constexpr unsigned kWalkStraight = 0x0001;   // a label ends the walk
constexpr unsigned kWalkIgnoreFlow = 0x4000; // plain next instruction of the list
constexpr unsigned kWalkToLabel = 0x8000;    // a label reached is the result

AsmLine* next_instruction(AsmLine* line, unsigned mode);
AsmLine* previous_instruction(AsmLine* line, bool multi);

constexpr int kPathSlots = 16;
bool push_paths(AsmLine* line);
AsmLine* pop_path(bool reset);

bool regs_dead(AsmLine* line, uint32_t set);
bool regs_dead_walk(AsmLine* line, uint32_t set);

// Marks: bit 0x1 flow marks set, 0x2 liveness marks set.
unsigned& marks_to_clear();
// Set by a rule to make previous_instruction mark the labels it walks through.
bool& walk_flag();
void clear_marks(unsigned bits);
// Drops a label that is going away from the marked set.
void forget_marks(AsmLine* label);
// Clears the marks that are pending and the walk flag; the engine does this before each rule.
void reset_walk_state();

bool is_number(std::string_view text, bool immediate);
std::string offset_operand(std::string_view text, uint32_t kind);
// Position of a branch's jb form among the conditions (2 equal, 12 not equal);
// -1 for a mnemonic without one.
int branch_condition(unsigned kind);

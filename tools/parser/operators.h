// Builders of the operator nodes: each checks its operands, applies the
// conversions and folds or simplifies; each returns the tree that replaces
// the node it was given.
#pragma once

#include "tools/parser/expr_tree.h"

// Unary minus, indirection, address-of, logical not and complement.
ExprNode* build_unary(ExprNode* node);
// Member-access mode of address-of (the "." operator).
extern bool member_access_mode;
// Simple and compound assignment, prefix and postfix ++ and --.
ExprNode* build_assignment(ExprNode* node);
// Every binary node (assignments are handed to build_assignment, comparisons,
// &&, || and ?: to the comparison rules).
ExprNode* build_binary(ExprNode* node);
// Makes the tree in `place` a truth test; null when it is not scalar.
ExprNode* build_test(ExprNode*& place);
// ((x & m) >> s) == k rewritten in place.
void simplify_bit_test(ExprNode* comparison);
// The comparison, logical and conditional branches of build_binary.
ExprNode* build_comparison(ExprNode* node);
ExprNode* build_logical(ExprNode* node);
ExprNode* build_conditional(ExprNode* node);
// Whether `a op b` (op a comparison code) holds for the integer values a of
// type `at` and b of type `bt`, compared in the type C compares them in.
bool integers_compare(int op, int64_t a, const TypeNode* at, int64_t b, const TypeNode* bt);
// The index of pointer arithmetic scaled to bytes. Into far memory it is
// scaled in long arithmetic where an int may not hold the product: an
// element larger than an int, or an object of `reach` bytes (its size where
// the address is a named object's, else 0) larger than 64 KB, whose bytes
// lie in more than one 64 KB page. A near object fits 64 KB.
ExprNode* scaled_index(ExprNode* index, int32_t size, const TypeNode* pointer, uint64_t reach);
// The size of the object a constant address lies in (a named object plus
// offsets) where the object is of a space of its own, or 0. A plain far
// object is reached through a page window, which no index leaves; a space
// of its own may be the global memory, reached whole.
uint64_t object_reach(const ExprNode* address);
// The power of two exponent of `value` (1..31), or 0.
int power_of_two(int32_t value);
// True when warnings that need extra checks are asked for (-w level or -ck).
bool extra_warnings_enabled();
// The assignment stamp counter of the flow analysis.
extern int32_t assignment_stamp;

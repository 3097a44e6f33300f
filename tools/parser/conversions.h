// Conversions for the target: a 16-bit int, a 32-bit long, a 32-bit float,
// a 64-bit double (32-bit under -f) and pointers of 1, 2 or 4 bytes.
#pragma once

#include "tools/parser/expr_tree.h"

// The integral promotion (and, with `argument`, the argument promotion).
TypeNode* promoted_type(TypeNode* type, bool argument);
// The promotion of unary +, - and ~.
TypeNode* unary_promoted_type(TypeNode* type);
// The result type of arithmetic on two operand types (promoted first).
TypeNode* arithmetic_result_type(TypeNode* left, TypeNode* right);
// Turns an array or function designator into a pointer value, in place;
// returns the new pointer type.
TypeNode* decay(ExprNode* node);
// Decays `node` when its type is an array or function.
void decay_if_needed(ExprNode* node);
// `node` converted to `type` (the node itself when no conversion is needed).
ExprNode* convert_to(ExprNode* node, TypeNode* type);
// Checks and folds a conversion node; returns the resulting tree.
ExprNode* fold_conversion(ExprNode* conversion);
// Reduces a constant leaf's value to the width of a char, short or int type.
void truncate_constant(ExprNode* leaf, const TypeNode* type);
// `value` reduced to the width of `kind` (char, short, int; others kept).
int32_t reduce_to_kind(int32_t value, unsigned kind);
// A new pointer type to `target` with the space word `space`.
TypeNode* pointer_to(TypeNode* target, uint16_t space);
// `value` as a real of `type`: rounded to a single when the type is float.
double real_in_type(double value, const TypeNode* type);
// An integer or real constant leaf's value converted to the real `type`
// (an integer read by its own kind's signedness and width).
double real_operand_in_type(const ExprNode* e, const TypeNode* type);
// A real constant leaf of `type` holding `value` (rounded to the type).
ExprNode* make_real_constant(ExprNode* node, TypeNode* type, double value);

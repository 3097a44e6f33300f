// Known values and const replacement: while a function body is parsed, the
// values last stored in variables (integer and real constants, addresses)
// are remembered and later reads are replaced by them; reads of const objects
// are replaced by their initialisers. The replaced values feed the folding of
// the expression builders.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

struct ExprNode;

// Records the store of assignment `assignment` (any assignment operator);
// `value` is its right operand before the assignment's own rewrites.
void record_assignment(const ExprNode* assignment, const ExprNode* value);
// Notes an assignment that build_assignment is about to simplify: inside a
// conditional expression it empties the list, a structure store makes its
// members unknown, any other store is recorded.
void note_assignment(const ExprNode* assignment);
// Every known value stored inside the object of `lvalue` becomes unknown.
void forget_object_values(const ExprNode* lvalue);
// The value known for an lvalue, or null.
const ExprNode* known_value(const ExprNode* lvalue);
// Replaces the read in `place` by a copy of its known or const value;
// answers the tree now in `place`.
ExprNode* replace_known_value(ExprNode*& place);

// Forgets everything (calls, labels, meeting points of control flow).
void clear_known_values();

// The list at one point, to be restored or compared later (if statements).
struct KnownValueState {
    std::vector<std::pair<const ExprNode*, const ExprNode*>> entries;
    bool operator==(const KnownValueState&) const = default;
};
KnownValueState save_known_values();
void restore_known_values(const KnownValueState& state);

// While raised, no read is replaced and nothing is recorded (operands of
// sizeof, which are never evaluated).
struct SuspendKnownValues {
    SuspendKnownValues();
    ~SuspendKnownValues();
    SuspendKnownValues(const SuspendKnownValues&) = delete;
    SuspendKnownValues& operator=(const SuspendKnownValues&) = delete;

private:
    KnownValueState saved_;
};

void reset_known_values();

// Statement walker: after a function body is parsed, settles statements whose
// tests are known (constant if, while and for tests, for loops that cannot
// start, switch statements without cases), marks loop tests that hold on
// entry, and turns an assignment followed by a while loop into a for loop.
#pragma once

struct StatementNode;
struct ExprNode;

// Walks one statement and everything inside it.
void walk_statement(StatementNode* statement);

// Whether a loop test is known on entry given the loop's initialisation:
// 2 true on entry, 1 false on entry, 0 unknown.
int loop_entry_test(const ExprNode* initialisation, const ExprNode* test);

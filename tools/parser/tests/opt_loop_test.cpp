// Loop rewriting seen in the intermediate file: which leading assignments
// of a loop body run once before the loop, and which must stay inside
// because their value, or the variable, may change there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

const char* kLoopPrelude = "void g(void); int a[10]; int gk; int n; int *p;\n";

using Output = parser_test::DumpOutput;

// Known values are off so that the stores of 5 stay visible.
Output compile_loop(const std::string& body) {
    return parser_test::compile_and_dump(std::string(kLoopPrelude) + "void f(void) {\nint i, k;\n" + body + "\n}\n",
                                         {"-cp"});
}

const std::string kStoreOf5 = "name(0) 5 c0 v))";

// Whether the store of 5 comes before the loop's first label.
bool stored_before_loop(const std::string& dump) {
    size_t function = dump.find("134 FUNCTION");
    size_t label = dump.find("140 LABEL", function);
    size_t store = dump.find(kStoreOf5, function);
    return store != std::string::npos && label != std::string::npos && store < label;
}

TEST(LoopRewriting, InvariantLeadingAssignmentsMoveOut) {
    struct Case {
        const char* body;
        bool moved;
    };
    const Case cases[] = {
        {"for (i = 0; i < 10; i++) { k = 5; a[i] = k; }", true},
        // An auto variable is not reached by the calls.
        {"for (i = 0; i < 10; i++) { k = 5; g(); a[i] = k; }", true},
        {"for (i = 0; i < 10; i++) { gk = 5; n = gk + i; }", true},
        // Any store through a pointer might reach a global.
        {"for (i = 0; i < 10; i++) { gk = 5; a[i] = gk; }", false},
        {"for (i = 0; i < 10; i++) { gk = 5; g(); a[i] = gk; }", false},
        {"i = 0; do { k = 5; a[i++] = k; } while (i < n);", true},
        {"i = 0; do { k = 5; a[i++] = k; } while (0);", false},
        // The loop may not run at all.
        {"for (i = 0; i < n; i++) { k = 5; a[i] = k; }", false},
        // Assigned again in the loop.
        {"for (i = 0; i < 10; i++) { k = 5; a[i] = k; k = 6; }", false},
        {"for (i = 0; i < 10; i++) { k = gk; a[i] = k; gk = 5; }", false},
        // A store through a pointer may change what the value reads.
        {"for (i = 0; i < 10; i++) { gk = 5; *p = 1; a[i] = gk; }", false},
        {"for (i = 0; i < 10; i++) { k = a[0] + 5; a[i] = k; }", false},
        // A jump into the body would miss the moved statement.
        {"goto L; for (i = 0; i < 10; i++) { k = 5; L: a[i] = k; }", false},
        {"for (i = 0; i < 10; i++) { int j; j = 5; a[i] = j; }", false},
        {"for (i = 0; i < 10; i++) { volatile int v; v = 5; a[i] = v; }", false},
        // A while loop that steps its variable becomes a for loop first.
        {"i = 0; while (i < 10) { k = 5; a[i] = k; i += 1; }", true},
        // ... unless continue would then run the step.
        {"i = 0; while (i < 10) { k = 5; if (n) continue; a[i] = k; i += 1; }", false},
    };
    for (const Case& c : cases) {
        Output o = compile_loop(c.body);
        ASSERT_EQ(o.status, 0) << c.body << o.messages;
        EXPECT_TRUE(o.read_ok) << c.body;
        EXPECT_EQ(stored_before_loop(o.dump), c.moved) << c.body << "\n" << o.dump;
    }
}

TEST(LoopRewriting, SplitDoLoopKeepsItsTestAndBody) {
    Output o = compile_loop("i = 0; do { k = 5; a[i++] = k; } while (i < n);");
    ASSERT_TRUE(o.read_ok) << o.dump;
    // k = 5, then the loop label, the body's store and the test back to it.
    size_t store = o.dump.find(kStoreOf5);
    size_t label = o.dump.find("140 LABEL", store);
    size_t element = o.dump.find("(136 3 (107 3", label);
    size_t branch = o.dump.find("141 BRANCH_LT", element);
    EXPECT_NE(store, std::string::npos);
    EXPECT_NE(label, std::string::npos);
    EXPECT_NE(element, std::string::npos);
    EXPECT_NE(branch, std::string::npos) << o.dump;
    EXPECT_EQ(o.dump.find(kStoreOf5, store + 1), std::string::npos) << o.dump;
}

}  // namespace

// The comma-list helpers the loop rewriting and the counted loops share.
#include "tools/parser/expr_tree.h"
#include "tools/parser/loop_rewrite.h"
#include "tools/parser/types.h"

namespace {

ExprNode* store(SymbolNode* s, int32_t value) {
    ExprNode* e = new_expr_node(EOP_ASSIGN);
    e->u.left = make_symbol_leaf(s);
    e->u.right = make_int_constant(nullptr, value);
    e->type = s->type;
    return e;
}

TEST(LoopRewriting, CommaListHelpers) {
    SymbolNode a, b, c;
    for (SymbolNode* s : {&a, &b, &c}) {
        s->type = basic_type(TK_INT);
        s->storage = STORAGE_AUTO;
        s->use_count = 5;
    }
    ExprNode* a1 = store(&a, 1);
    ExprNode* b2 = store(&b, 2);
    ExprNode* a3 = store(&a, 3);
    ExprNode* list = nullptr;
    for (ExprNode* e : {a1, b2, a3}) append_comma_expression(&list, e);
    // The list reads a1, b2, a3 in order; the last store to a is found.
    ASSERT_EQ(list->op, EOP_COMMA);
    EXPECT_EQ(list->u.left, a1);
    EXPECT_EQ(find_assignment_to(list, a1->u.left), a3);
    EXPECT_EQ(find_assignment_to(list, b2->u.left), b2);
    EXPECT_EQ(find_assignment_to(list, make_symbol_leaf(&c)), nullptr);
    EXPECT_TRUE(expression_uses_symbol(&b, list));
    EXPECT_FALSE(expression_uses_symbol(&c, list));
    reduce_use_counts(list, 2);
    EXPECT_EQ(a.use_count, 1);  // named twice
    EXPECT_EQ(b.use_count, 3);
    EXPECT_EQ(c.use_count, 5);
    reduce_use_counts(list, 2);
    EXPECT_EQ(a.use_count, 0);  // never below 0
    // Removing the last, the first, then the only element left.
    remove_from_comma_list(&list, a3);
    EXPECT_EQ(find_assignment_to(list, a1->u.left), a1);
    remove_from_comma_list(&list, a1);
    EXPECT_EQ(list, b2);
    remove_from_comma_list(&list, b2);
    EXPECT_EQ(list, nullptr);
    c.storage = STORAGE_REGISTER;
    EXPECT_EQ(make_auto(&c), 0);
    EXPECT_EQ(c.storage, STORAGE_AUTO);
    release_expr_nodes();
}

}  // namespace

// Which code a call may reach, read from the code of a program compiled by
// the kit: direct calls (transitively), a call through a table of function
// addresses (any C function), a call of a run-time routine, an interrupt
// function (reached from anywhere), switches the run-time routines
// dispatch (to the function's own cases) and code without debug information
// (always taken as reached; followed to the C functions it calls, and
// through addresses to those whose address the program takes).
#include <gtest/gtest.h>

#include "debugger/kernel/call_graph.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/kernel/tests/load_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

uint32_t start_of(const std::string& name)
{
    FunctionRecord* f = FindFunctionByName(name, nullptr);
    EXPECT_TRUE(f != nullptr && f->startNode != nullptr) << name;
    return f != nullptr && f->startNode != nullptr ? f->startNode->address : 0;
}

uint32_t symbol(const char* name)
{
    uint32_t address = 0;
    EXPECT_EQ(getsymbolvalue(name, &address), 1) << name;
    return address;
}

TEST(CallGraph, WhatACallMayReach)
{
    SimKernel kernel(false);
    const load_test::Built built =
        load_test::build(std::string(VT_SOURCE_DIR) + "/debugger/kernel/tests/programs/call_reach.c",
                         test_support::process_scratch_directory("vt-call-graph"), 2);
    ASSERT_FALSE(built.program.empty()) << built.log;
    RunCommandLine(("load " + built.program).c_str(), 1);
    ASSERT_TRUE(kernel.frame.exitCodes.empty()) << kernel.frame.output;

    struct Case {
        const char* from;
        const char* to;
        bool reached;
    };
    const Case cases[] = {
        {"main", "leaf", true},      // through twice
        {"main", "spare", true},     // through the table
        {"main", "alone", true},     // main calls through the table too
        {"twice", "alone", false},   // no one else calls it
        {"twice", "leaf", true},     //
        {"twice", "spare", false},   // twice calls leaf only
        {"twice", "twice", true},    // its own code
        {"leaf", "twice", false},    // not back up to its caller
        {"through", "leaf", true},   // through an address: any C function
        {"through", "twice", true},  //
        {"widen", "leaf", false},    // the run-time routine calls no C code
        {"leaf", "tick", true},      // an interrupt may come anywhere
        {"alone", "tick", true},     //
        {"main", "putchar", true},   // printf calls it back
        {"twice", "putchar", false}, //
        {"half", "alone", false},    // the float routines call their own code through addresses
        {"half", "leaf", true},      // but leaf's address is taken (the table)
        {"sparse", "picked", true},  // a case of its switch calls it
        {"lsparse", "picked", true}, //
        {"sparse", "leaf", false},   // the dispatch goes to its own cases alone
        {"lsparse", "leaf", false},  //
        {"picked", "sparse", false}, //
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeMayReach(start_of(c.from), start_of(c.to)), c.reached) << c.from << " -> " << c.to;
    // Code without debug information: reached from anywhere, reaching the
    // C functions it calls (and the interrupt function).
    const uint32_t routine = symbol("c_lmlsw");
    EXPECT_TRUE(CodeMayReach(start_of("alone"), routine));
    EXPECT_FALSE(CodeMayReach(routine, start_of("leaf")));
    EXPECT_TRUE(CodeMayReach(routine, start_of("tick")));
    EXPECT_TRUE(CodeMayReach(symbol("_printf"), start_of("putchar")));
    EXPECT_FALSE(CodeMayReach(symbol("_printf"), start_of("twice")));
    // A reload: the graph is read again (the functions are new records).
    RunCommandLine(("load " + built.program).c_str(), 1);
    EXPECT_FALSE(CodeMayReach(start_of("twice"), start_of("spare")));
    EXPECT_TRUE(CodeMayReach(start_of("main"), start_of("spare")));
}

}  // namespace

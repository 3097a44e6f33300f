// Flow analysis of locals: liveness of up to 32 locals of a function over
// its statement tree, "used before set" warnings, removal of stores whose
// value is never read, calls in return position, and locals whose lifetimes
// never overlap sharing one storage place.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct StatementNode;

// Expression flag of a call whose result is the function's last action.
constexpr uint8_t EXPR_RETURN_CALL = 0x40;

// The most locals that take part (one bit each of a 32-bit mask).
constexpr int kMaxTrackedLocals = 32;

// Runs the analysis over the function whose outermost block is `body`.
void analyse_locals(StatementNode* body);

// What the analysis did to one function (kept for inspection).
struct FlowSummary {
    std::vector<std::string> tracked;  // tracked locals in table order
    int return_calls = 0;              // calls marked in return position
    int dead_stores = 0;               // assignments turned into evaluations
    std::vector<std::pair<std::string, std::string>> shared;  // (local, representative)
    bool skipped = false;              // the graph could not be built: nothing changed
};
// One summary per analysed function, in order, since the last reset.
const std::vector<FlowSummary>& flow_summaries();
void reset_flow_analysis();

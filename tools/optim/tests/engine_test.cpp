// The rule engine: pass order, rescans, group phases, untouchable lines and
// the identity of a run with every rule switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tools/optim/engine.h"
#include "tools/optim/flow.h"
#include "tools/optim/tests/fixture.h"

using namespace optim_test;

namespace {

std::vector<std::string> calls;
int fire_budget = 0;
uint32_t group_wanted = 0;

std::string shown(const AsmLine* l) { return std::string(mnemonic_name(l)) + " " + l->text(); }

// Records each call; fires (rewriting the operand) while the budget lasts.
int probe_first(AsmLine*& line, const MnemonicInfo*) {
    calls.push_back("first " + shown(line));
    if (group_wanted && !need_group(group_wanted)) return 0;
    if (fire_budget > 0) {
        --fire_budget;
        line->text() += "!";
        return 1;
    }
    return 0;
}

int probe_second(AsmLine*& line, const MnemonicInfo*) {
    calls.push_back("second " + shown(line));
    return 0;
}

int probe_indirect(AsmLine*& line, const MnemonicInfo*) {
    calls.push_back("indirect " + shown(line));
    return 0;
}

// Installs probes as rules C0 and X0 (the rules of clra and clrb, in that order)
// and I0, with every other rule switched off.
struct EngineTest : testing::Test {
    RuleFn saved[3];
    void SetUp() override {
        calls.clear();
        fire_budget = 0;
        group_wanted = 0;
        saved[0] = install_rule("C0", probe_first);
        saved[1] = install_rule("X0", probe_second);
        saved[2] = install_rule("I0", probe_indirect);
        clear_disable_table();
        parse_disable_option(disable_all_but("C0 X0 I0"));
    }
    void TearDown() override {
        install_rule("C0", saved[0]);
        install_rule("X0", saved[1]);
        install_rule("I0", saved[2]);
        clear_disable_table();
        discard_block();
    }
    static void load_list(std::initializer_list<const char*> lines) {
        discard_block();
        for (const char* l : lines) append_line(parse_line(l));
    }
};

TEST_F(EngineTest, QuietBlockTakesOnePass) {
    load_list({"\tclra", "\tclrb"});
    optimize_block();
    EXPECT_EQ(calls, (std::vector<std::string>{"first clra ", "second clra ", "first clrb ", "second clrb "}));
}

TEST_F(EngineTest, FiredRuleRescansTheLineFromItsFirstRule) {
    load_list({"\tldaa\t#1", "\tclra", "\tclrb"});
    fire_budget = 1;
    optimize_block();
    const std::vector<std::string> want = {
        "first clra ", "first clra !", "second clra !", "first clrb ", "second clrb ",
        // the change asks for another pass
        "first clra !", "second clra !", "first clrb ", "second clrb "};
    EXPECT_EQ(calls, want);
}

TEST_F(EngineTest, ChangedHeadLineIsNotScannedAgainAtOnce) {
    load_list({"\tclra", "\tclrb"});
    fire_budget = 1;
    optimize_block();
    EXPECT_EQ(calls[0], "first clra ");
    EXPECT_EQ(calls[1], "first clrb ");
}

TEST_F(EngineTest, GroupRunsOnlyAfterEverythingSettled) {
    load_list({"\tclra", "\tclrb"});
    group_wanted = 0x8;
    fire_budget = 1;
    optimize_block();
    // Pass 1 asks for the group; pass 2 has it and fires on the first clra;
    // the rescan and a last quiet pass follow, which passes clrb by: pass 2
    // (after a pass with no change) noted that its rules found nothing.
    std::vector<std::string> firsts;
    for (const auto& c : calls)
        if (c.rfind("first", 0) == 0) firsts.push_back(c);
    EXPECT_EQ(firsts, (std::vector<std::string>{"first clra ", "first clrb ", "first clra ", "first clrb ",
                                                "first clra !"}));
    EXPECT_EQ(enabled_groups(), 0x8u);
}

// Asks for group 0x8 on a line "wait", and fires there once it is enabled.
int probe_second_waiting(AsmLine*& line, const MnemonicInfo*) {
    calls.push_back("second " + shown(line));
    if (line->text() != "wait" || !need_group(0x8)) return 0;
    line->text() = "waited";
    line_changed(line);
    return 1;
}

TEST_F(EngineTest, EnabledGroupIsTriedAgainOnlyByTheRulesThatAskedForIt) {
    install_rule("X0", probe_second_waiting);
    std::string body = "\tclra\tonce\n";
    for (int i = 0; i < 40; ++i) body += "\tclra\tnear\n";
    load_block(body + "\tclrb\twait\n");
    fire_budget = 1;
    optimize_block();
    auto tries = [](const std::string& text) { return std::count(calls.begin(), calls.end(), text); };
    // Pass 1 fires on the first line and asks for the group, pass 2 notes
    // what the rules found; in pass 3, with the group, the rule that asked
    // for it is tried again on its line (and fires), the one before it is
    // not, nor is any other line.
    EXPECT_EQ(tries("second clrb wait"), 3);
    EXPECT_EQ(tries("first clrb wait"), 2);
    EXPECT_EQ(tries("first clra near"), 2 * 40);
    EXPECT_EQ(block_list().tail->text(), "waited");
    EXPECT_EQ(enabled_groups(), 0x8u);
}

TEST_F(EngineTest, SwitchedOffRuleIsNeverCalled) {
    load_list({"\tclra"});
    parse_disable_option("c0");
    optimize_block();
    EXPECT_EQ(calls, (std::vector<std::string>{"second clra "}));
}

TEST_F(EngineTest, UntouchableLinesOnlySeeTheIndirectRule) {
    load_block("\tclra\n\tclra\t[2,x]\nVL:\n\tclrb\t[0,y]\n");
    group_wanted = 0x1;
    optimize_block();
    for (const auto& c : calls) EXPECT_NE(c, "first clra [2,x]");
    auto seen = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); };
    EXPECT_TRUE(seen("indirect clra [2,x]"));
    EXPECT_TRUE(seen("indirect clrb [0,y]"));
    EXPECT_TRUE(seen("first clrb [0,y]"));
    // No group enabled yet: the indirect rule waits for the first group.
    EXPECT_EQ(calls.front(), "first clra ");
}

// A label rule that records the labels it is tried on; at "L9", once, it
// makes a label far behind the walk, before the branch after "L1".
int probe_label(AsmLine*& label, const MnemonicInfo*) {
    calls.emplace_back(label_name(label));
    if (label_name(label) != "L9" || fire_budget <= 0) return 0;
    --fire_budget;
    AsmLine* first = block_list().first_label;
    new_label(first->next->next, 0);
    return 1;
}

TEST(LabelPhase, ALabelMadeFarBehindIsTriedAloneBeforeTheWalkGoesOn) {
    calls.clear();
    fire_budget = 1;
    const RuleFn saved = install_rule("F0", probe_label);
    clear_disable_table();
    parse_disable_option(disable_all_but("F0"));
    std::string body;
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        body += "L" + n + ":\n\tincb\n\tjbne\tL" + n + "\n";
    }
    load_block(body + "\trts\n");
    optimize_block();
    install_rule("F0", saved);
    clear_disable_table();
    discard_block();
    // The first walk: L1 to L9, where the label is made; that label, then
    // L9 again. The labels between were tried and are not tried again: the
    // next walk (and every later pass) passes them by, as the rule looked
    // at nothing that changed.
    std::vector<std::string> want = {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"};
    want.push_back("LC001");
    want.push_back("L9");
    EXPECT_EQ(calls, want);
}

// A label rule that records the labels it is tried on and looks at the
// line after the label.
int probe_label_looking(AsmLine*& label, const MnemonicInfo*) {
    calls.push_back("label " + std::string(label_name(label)));
    if (AsmLine* after = label->next) (void)after->text();
    return 0;
}

int probe_looking(AsmLine*& line, const MnemonicInfo*);

// Each pass walks the label chain; a label is tried again only where what
// its rules looked at has changed.
TEST(LabelPhase, LabelsWhoseRulesSawNothingChangeArePassedBy) {
    calls.clear();
    const RuleFn saved_label = install_rule("F0", probe_label_looking);
    const RuleFn saved_line = install_rule("C0", probe_looking);
    clear_disable_table();
    parse_disable_option(disable_all_but("F0 C0"));
    std::string body;
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i);
        body += "L" + n + ":\n\tclra\tnear\n\tjbne\tL" + n + "\n";
    }
    // One "fire" line changes in each pass, from the last backwards: the
    // first of them, the line after LF, in the third.
    load_block(body + "LF:\n\tclra\tfire\n\tclra\tfire\n\tclra\tfire\n\tclra\tdone\n\tjbne\tLF\n");
    optimize_block();
    install_rule("F0", saved_label);
    install_rule("C0", saved_line);
    clear_disable_table();
    auto tries = [](const std::string& name) { return std::count(calls.begin(), calls.end(), "label " + name); };
    EXPECT_EQ(tries("L1"), 1);
    EXPECT_EQ(tries("L40"), 1);
    // Tried in the first pass and in the one after its line changed.
    EXPECT_EQ(tries("LF"), 2);
    for (AsmLine* l = block_list().head; l; l = l->next)
        if (l->is_instruction()) {
            EXPECT_NE(l->text(), "fire");
        }
    discard_block();
}

// A rule that looks at lines by their operand: "far" walks to the end of
// the list; "fire" changes its line to "done" once the line after it is
// done (or it is the last line), so that one such line fires per pass,
// from the last backwards; other lines look at themselves alone.
int probe_looking(AsmLine*& line, const MnemonicInfo*) {
    calls.push_back(line->text());
    if (line->text() == "far") {
        for (AsmLine* l = line->next; l; l = l->next) {
        }
    } else if (line->text() == "last") {
        // A look at the last line alone (as a jump to far code looks there).
        if (AsmLine* tail = block_list().tail) (void)tail->text();
    } else if (line->text() == "fire") {
        AsmLine* after = line->next;
        if (after && after->text() != "done") return 0;
        line->text() = "done";
        line_changed(line);
        return 1;
    }
    return 0;
}

TEST_F(EngineTest, LinesWhoseRulesSawNothingChangeArePassedBy) {
    install_rule("C0", probe_looking);
    parse_disable_option(disable_all_but("C0"));
    std::string body = "\tclra\tfar\n";
    for (int i = 0; i < 60; ++i) body += "\tclra\tnear" + std::to_string(i) + "\n";
    for (int i = 0; i < 4; ++i) body += "\tclra\tfire\n";
    load_block(body);
    optimize_block();
    auto tries = [](const std::string& text) { return std::count(calls.begin(), calls.end(), text); };
    // Passes: one for each "fire" line, and one that finds nothing. The
    // first pass notes nothing (it changed nothing yet), the second notes
    // what every rule looked at, and from then on only lines that looked
    // where the block changed are tried again.
    EXPECT_EQ(tries("far"), 5);
    EXPECT_EQ(tries("near0"), 2);
    EXPECT_EQ(tries("near59"), 2);
    // A line that fired is tried again at once; the last one, done in the
    // pass that noted nothing, once more in the next.
    EXPECT_EQ(tries("done"), 4 + 1);
    for (AsmLine* l = block_list().head; l; l = l->next)
        if (l->is_instruction()) {
            EXPECT_NE(l->text(), "fire");
        }
}

// A line whose rules looked at itself and at the far end of the block is
// passed by when the block changes only between the two.
TEST_F(EngineTest, LinesThatLookedAtTwoPlacesArePassedByWhenTheChangeIsBetween) {
    install_rule("C0", probe_looking);
    parse_disable_option(disable_all_but("C0"));
    std::string body = "\tclra\tlast\n";
    for (int i = 0; i < 200; ++i) body += "\tclra\tnear" + std::to_string(i) + "\n";
    for (int i = 0; i < 4; ++i) body += "\tclra\tfire\n";
    load_block(body + "\tclra\tdone\n");
    optimize_block();
    // Tried in the first two passes (the first notes nothing); then passed
    // by, though each pass changes a line between it and the last line.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "last"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "near0"), 2);
}

// "back" walks back over the label before it, takes up the way in that
// the label's branch stands for, and fires once that branch has become a
// jbeq; every other line is probe_looking's.
int probe_back(AsmLine*& line, const MnemonicInfo* info) {
    if (line->text() != "back") return probe_looking(line, info);
    calls.push_back(line->text());
    previous_instruction(line, true);
    AsmLine* way = pop_path(false);
    const bool fire = way && std::string_view(mnemonic_name(way)) == "jbeq";
    pop_path(true);
    if (!fire) return 0;
    line->text() = "seen";
    line_changed(line);
    return 1;
}

// The branch turns into a jbeq the third time it is tried; it looks at the
// lines at the end, so that it is tried in every pass that changes one.
int tries_of_branch = 0;
int probe_turning_branch(AsmLine*& line, const MnemonicInfo*) {
    for (AsmLine* l = block_list().tail; l && l->text() != "near199"; l = l->prev) {
    }
    if (++tries_of_branch != 3) return 0;
    line->kind = uint16_t((line->kind & ~kMnemonicMask) | lookup_mnemonic("jbeq"));
    line_changed(line);
    return 1;
}

// A walk back that takes up a way in sets pending at a label looks at the
// line it takes up: when that line changes, far from everything else the
// walk looked at, the line whose rules walked is tried again.
TEST(SkippedTries, AWayInTakenUpIsSeen) {
    calls.clear();
    tries_of_branch = 0;
    const RuleFn saved_line = install_rule("C0", probe_back);
    const RuleFn saved_branch = install_rule("B1", probe_turning_branch);
    clear_disable_table();
    parse_disable_option(disable_all_but("C0 B1"));
    std::string body = "\tclra\tbefore\nLB:\n\tclra\tback\n";
    for (int i = 0; i < 100; ++i) body += "\tclra\tnear" + std::to_string(i) + "\n";
    body += "\tjbne\tLB\n";
    for (int i = 100; i < 200; ++i) body += "\tclra\tnear" + std::to_string(i) + "\n";
    for (int i = 0; i < 4; ++i) body += "\tclra\tfire\n";
    load_block(body + "\tclra\tdone\n");
    optimize_block();
    install_rule("C0", saved_line);
    install_rule("B1", saved_branch);
    clear_disable_table();
    EXPECT_GT(tries_of_branch, 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "seen"), 1);
    discard_block();
}

// Two labels that come together where an instruction's rule deletes the
// line between them, far from any label rule's look, are one label in the
// next pass: every branch names the first.
int probe_deleting(AsmLine*& line, const MnemonicInfo*) {
    if (line->text() != "gone") return 0;
    line = delete_line(line);
    return 1;
}

TEST(LabelPhase, LabelsThatCameTogetherInTheInstructionPhaseAreMerged) {
    const RuleFn saved = install_rule("C0", probe_deleting);
    clear_disable_table();
    parse_disable_option(disable_all_but("C0"));
    std::string body = "\tjbne\tLA\n\tjbne\tLB\n";
    for (int i = 0; i < 100; ++i) body += "\tclra\tnear\n";
    body += "LA:\n\tclra\tgone\nLB:\n\tclra\tnear\nLC:\n\tclra\tgone\nLD:\n\trts\n\tjbne\tLD\n\tjbne\tLC\n";
    load_block(body);
    optimize_block();
    install_rule("C0", saved);
    clear_disable_table();
    std::vector<std::string> labels, targets;
    for (AsmLine* l = block_list().head; l; l = l->next) {
        if (l->is_label()) labels.push_back(std::string(label_name(l)));
        if (l->is_instruction() && (l->writes & kBranch)) targets.push_back(l->text());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"LA", "LC"}));
    EXPECT_EQ(targets, (std::vector<std::string>{"LA", "LA", "LC", "LC"}));
    discard_block();
}

// c = 2 * a + b over stack locals, no result read: the stores die one
// statement for each pass, from the last backwards.
TEST(SkippedTries, StackLocalsComeOutAsWithEveryLineTried) {
    std::string body = "\tleas\t-16,s\nOFST:\tset\t16\n";
    auto local = [](int k) { return "OFST-" + std::to_string(2 * k + 2) + ",s"; };
    for (int i = 0; i < 40; ++i)
        body += "\tldd\t" + local(i * 7 % 8) + "\n\tlsld\n\taddd\t" + local((i * 3 + 1) % 8) + "\n\tstd\t" +
                local((i * 5 + 2) % 8) + "\n";
    body += "\tnod\n\tleas\t16,s\n\trts\n";
    const std::string input = "; 1\n; 2\n; 3\n_f:\nFL:\n" + body + "FL:\n";
    for (bool comments : {false, true}) {
        OptimizerOptions options;
        options.keep_comments = comments;
        const std::string plain = optimize_text(input, options);
        check_skipped_tries(true);
        const std::string checked = optimize_text(input, options);
        const SkipCheck check = skipped_tries_checked();
        check_skipped_tries(false);
        EXPECT_EQ(checked, plain);
        EXPECT_GT(check.tried, 100);
        EXPECT_EQ(check.differed, 0);
    }
}

// A branch rule that looks at the line after its target label and notes
// what it saw there; a clra rule under which "fire" becomes "done" once the
// next "fire" or "done" line after it is done, so that one "fire" line
// changes a pass, from the last backwards.
int probe_spot_branch(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* label = line->target;
    if (!label) return 0;
    AsmLine* spot = next_instruction(label, kWalkIgnoreFlow);
    reset_walk_state();
    calls.push_back(std::string(label_name(label)) + " saw " + (spot ? spot->text() : ""));
    return 0;
}

int probe_spot_line(AsmLine*& line, const MnemonicInfo*) {
    if (line->text() != "fire") return 0;
    AsmLine* after = line->next;
    while (after && after->text() != "fire" && after->text() != "done") after = after->next;
    if (after && after->text() != "done") return 0;
    line->text() = "done";
    line_changed(line);
    return 1;
}

// Runs of lines whose branches look at many places far apart, each far
// from the others: a pass passes the lines by while none of those places
// changes, and when one changes, the branches that looked there are tried
// again, whichever run they lie in.
TEST(SkippedTries, ABranchIsTriedAgainWhenTheFarPlaceItLookedAtChanges) {
    calls.clear();
    const RuleFn saved_branch = install_rule("B1", probe_spot_branch);
    const RuleFn saved_line = install_rule("C0", probe_spot_line);
    clear_disable_table();
    parse_disable_option(disable_all_but("C0 B1"));
    constexpr int kSpots = 12;
    constexpr int kBranches = 120;
    std::string body;
    for (int i = 0; i < kBranches; ++i) body += "\tclra\tnear\n\tjbne\tLT" + std::to_string(i * 5 % kSpots) + "\n";
    // Each spot far from the others: a fire line after its label.
    for (int k = 0; k < kSpots; ++k) {
        for (int i = 0; i < 100; ++i) body += "\tclra\tnear\n";
        body += "LT" + std::to_string(k) + ":\n\tclra\tfire\n";
    }
    load_block(body + "\tclra\tdone\n\trts\n");
    optimize_block();
    install_rule("B1", saved_branch);
    install_rule("C0", saved_line);
    clear_disable_table();
    discard_block();
    for (int k = 0; k < kSpots; ++k) {
        const std::string name = "LT" + std::to_string(k);
        SCOPED_TRACE(name);
        // Each branch to it saw the spot done after it changed (the last
        // try of a branch comes after the change).
        const auto last_try = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& c) {
            return c.compare(0, name.size() + 1, name + " ") == 0;
        });
        ASSERT_NE(last_try, calls.rend());
        EXPECT_EQ(*last_try, name + " saw done");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), name + " saw done"), kBranches / kSpots);
    }
    // Tried in the first two passes and once more after its spot changed,
    // not in every one of the dozen passes.
    EXPECT_LE(long(calls.size()), 4L * kBranches);
}

// Branches to labels anywhere in a block (the benchmark's large block):
// every line a pass passes by, alone or in a run, would have found nothing.
TEST(SkippedTries, BranchesAnywhereComeOutAsWithEveryLineTried) {
    std::mt19937 random(5);
    constexpr int kUnits = 400;
    std::string body;
    for (int i = 0; i < kUnits; ++i) {
        const std::string target = "L" + std::to_string(random() % unsigned(kUnits));
        body += "L" + std::to_string(i) + ":\n\tldaa\t_v" + std::to_string(i % 17) + "\n\tcmpa\t#" +
                std::to_string(i % 9) + "\n\tjbne\t" + target + "\n\tstaa\t_w\n";
        if (i % 5 == 0) body += "\tjbr\tL" + std::to_string(random() % unsigned(kUnits)) + "\n";
    }
    const std::string input = "; 1\n; 2\n; 3\n_f:\nFL:\n" + body + "\tnod\n\trts\nFL:\n";
    const std::string plain = optimize_text(input, {});
    check_skipped_tries(true);
    const std::string checked = optimize_text(input, {});
    const SkipCheck check = skipped_tries_checked();
    check_skipped_tries(false);
    EXPECT_EQ(checked, plain);
    EXPECT_GT(check.tried, 10 * kUnits);
    EXPECT_EQ(check.differed, 0);
}

TEST(Identity, EveryRuleOffKeepsTheTextApartFromTheFixedSteps) {
    const std::string input =
        "; C Compiler for 68HC12 [VARNEL Software]\r\n"
        "; Parser V1 - 1 Jan 2015\n"
        "; Generator V4.8.11 - 24 Mar 2015\n"
        "\t.info\t\"vpm12 V1:\"\n"
        "\t.info\n"
        "\t.info\t\"vgm12 V4.8.11:\"\n"
        "\t.info\n"
        "\tswitch\t.debug\n"
        "XL:\n"
        "\tdc.b\t1\n"
        "\n"
        "XL:\n"
        "\tswitch\t.text\n"
        "\txdef\t_f\n"
        "_f:\n"
        "FL:\n"
        "OFST:\tset\t0\n"
        "\tldaa\t2,s\n"
        "PL:\n"
        "\tcmpa\t#1\n"
        "\tjbne\tL3\n"
        "L1:\n"
        "\n"
        "\tclra\n"
        "\tjbr\tL5\n"
        "L3:\n"
        "L4:\n"
        "\tldab\t#2\n"
        "VL:\n"
        "\tjbeq\tL4\n"
        "L5:\n"
        "\tnod\n"
        "\trts\n"
        "FL:\n"
        "\tend";
    const std::string expected =
        "; C Compiler for 68HC12 [VARNEL Software]\n"
        "; Parser V1 - 1 Jan 2015\n"
        "; Generator V4.8.11 - 24 Mar 2015\n"
        "; Optimizer V4.7.10 - 24 Mar 2015\n"
        "\t.info\t\"vpm12 V1:\"\n"
        "\t.info\n"
        "\t.info\t\"vgm12 V4.8.11:\"\n"
        "\t.info\n"
        "\t.info\t\" V4.7.10:\"\n"
        "\t.info\t\" -d " + disable_all_but() + "\"\n"
        "\t.info\n"
        "\tswitch\t.debug\n"
        "\tdc.b\t1\n"
        "\n"
        "\tswitch\t.text\n"
        "\txdef\t_f\n"
        "_f:\n"
        "OFST:\tset\t0\n"
        "\tldaa\t2,s\n"
        "\tcmpa\t#1\n"
        "\tbne\tL3\n"
        "\tclra\t\n"
        "\tbra\tL5\n"
        "L3:\n"
        "\tldab\t#2\n"
        "\tbeq\tL3\n"
        "L5:\n"
        "\trts\t\n"
        "\tend\n";
    OptimizerOptions options;
    options.disable_text = disable_all_but();
    EXPECT_EQ(optimize_text(input, options), expected);
}

// The debug frame records follow the prologue the rules leave: the pushes
// of a frame whose local the rules take into a register go, and .dentry and
// the .dcall header after it say what is pushed now (a stack walk reads the
// return address at SP plus those bytes); a frame that stays keeps them.
TEST(FrameRecords, FollowThePrologueTheRulesLeave) {
    auto function = [](const std::string& name, const std::string& body) {
        return "_" + name + ":\nFL:\n\t.dstart\t\"f.c~" + name + ":2-2\"\n\tpshd\n\tpshd\nOFST:\tset\t2\n" +
               "\t.dentry\t\"f.c~" + name + ":-2.4\"\n\t.dcall\t\"6,0,_" + name + "\"\n" + body +
               "\t.dquit\t\"f.c~" + name + ":0\"\n\tnox\n\tleas\t4,s\n\tnof\n\trts\n\t.dendfn\t\"f.c:2-2\"\nFL:\n";
    };
    const std::string input = "; a\n; b\n; c\n" +
                              function("one", "\tldy\t#3\n\temul\n\tstd\tOFST-2,s\n\tldd\tOFST-2,s\n"
                                              "\tstd\t_g\n\tldd\tOFST-2,s\n") +
                              function("kept", "\tstd\tOFST-2,s\n\tjsr\t_h\n\tldd\tOFST-2,s\n\taddd\tOFST+0,s\n");
    const std::string out = optimize_text(input, {});
    // one lost its pushes, kept did not.
    EXPECT_EQ(out.find("\tpshd"), out.find("\tpshd", out.find("_kept:"))) << out;
    EXPECT_NE(out.find("\t.dentry\t\"f.c~one:-2.0\"\n\t.dcall\t\"2,0,_one\""), std::string::npos) << out;
    EXPECT_NE(out.find("\t.dentry\t\"f.c~kept:-2.4\"\n\t.dcall\t\"6,0,_kept\""), std::string::npos) << out;
}

// Location records where the rules leave a home out of date: a store to a
// frame slot that goes leaves the slot out of date from the line after it
// to a store that fills it again; a register argument the prologue does not
// save is lost where a way from the start has written its register; a frame
// the rules take away loses every slot the code named.
TEST(LocationRecords, SayWhereAHomeIsOutOfDate) {
    const std::string input =
        "; a\n; b\n; c\n"
        "_f:\nFL:\n\t.dstart\t\"f.c~f:2-8\"\n\tpshd\n\tpshd\nOFST:\tset\t2\n\t.dentry\t\"f.c~f:-2.4\"\n"
        "\t.dcall\t\"6,0,_f\"\n\t.dline\t\"f.c:3\"\n\tstd\tOFST-2,s\n\t.dline\t\"f.c:4\"\n\tldx\t_p\n\tstx\t_q\n"
        "\t.dline\t\"f.c:5\"\n\tldd\t#1\n\tstd\tOFST-2,s\n\t.dline\t\"f.c:6\"\n\tldd\tOFST-2,s\n\tjsr\t_h\n"
        "\t.dquit\t\"f.c~f:0\"\n\tleas\t4,s\n\trts\n\t.dendfn\t\"f.c:6-6\"\nFL:\n"
        "_g:\nFL:\n\t.dstart\t\"f.c~g:9-10\"\n\t.dentry\t\"f.c~g:-0.0\"\n\t.dline\t\"f.c:11\"\n\ttstb\n\tbeq\tL2\n"
        "\tldd\t#3\nL2:\n\tstd\t_q\n\t.dquit\t\"f.c~g:0\"\n\trts\n\t.dendfn\t\"f.c:11-11\"\nFL:\n"
        "_one:\nFL:\n\t.dstart\t\"f.c~one:12-13\"\n\tpshd\n\tpshd\nOFST:\tset\t2\n\t.dentry\t\"f.c~one:-2.4\"\n"
        "\t.dline\t\"f.c:14\"\n\tldy\t#3\n\temul\n\tstd\tOFST-2,s\n\tldd\tOFST-2,s\n\tstd\t_g\n"
        "\t.dquit\t\"f.c~one:0\"\n\tnox\n\tleas\t4,s\n\tnof\n\trts\n\t.dendfn\t\"f.c:14-14\"\nFL:\n";
    const std::string out = optimize_text(input, {});
    const size_t f = out.find("_f:"), g = out.find("_g:"), one = out.find("_one:");
    ASSERT_TRUE(f < g && g < one && one != std::string::npos) << out;
    const std::string in_f = out.substr(f, g - f), in_g = out.substr(g, one - g), in_one = out.substr(one);
    // f: line 3's store went; the slot is out of date up to line 5's store.
    const size_t lost = in_f.find("\t.dstore\t\"-2.2.-\"\n\tldx\t_p"), store = in_f.find("\tstd\tOFST-2,s"),
                 again = in_f.find("\t.dstore\t\"-2.2.s\"");
    EXPECT_TRUE(lost != std::string::npos && lost < store && store < again && again != std::string::npos) << in_f;
    EXPECT_EQ(in_f.find(".dstore", again + 2), std::string::npos) << in_f;
    // g: D keeps the argument until the way through ldd #3 joins.
    EXPECT_NE(in_g.find("L2:\n\t.dstore\t\"0.0.-\"\n\tstd\t_q"), std::string::npos) << in_g;
    EXPECT_EQ(in_g.find(".dstore"), in_g.rfind(".dstore")) << in_g;
    // one: the frame went with the slots it named, from the start on.
    EXPECT_NE(in_one.find("\t.dentry\t\"f.c~one:-2.0\""), std::string::npos) << in_one;
    const size_t first = in_one.find("\tldy");
    EXPECT_LT(in_one.find("\t.dstore\t\"-2.2.-\""), first) << in_one;
    EXPECT_LT(in_one.find("\t.dstore\t\"0.0.-\"\n\tstd\t_g"), std::string::npos) << in_one;
}

// Two clears of a long's halves become one register clear and two stores,
// the second store put before the clear it replaces: neither slot is out of
// date (the long read as "not available here" through the loop after it).
TEST(LocationRecords, StoresThatReplaceClearsLeaveNothingOutOfDate) {
    const std::string input =
        "; a\n; b\n; c\n"
        "_h:\nFL:\n\t.dstart\t\"f.c~h:2-8\"\n\tpshd\n\tleas\t-4,s\nOFST:\tset\t4\n\t.dentry\t\"f.c~h:-4.6\"\n"
        "\t.dline\t\"f.c:3\"\n\tclrw\tOFST-4,s\n\tclrw\tOFST-2,s\n\tbra\tL7\nL7:\n\t.dline\t\"f.c:4\"\n"
        "\tldy\tOFST+4,s\n\tsty\t_q\n\tldd\tOFST-2,s\n\tldx\tOFST-4,s\n\tjsr\t_k\n\t.dquit\t\"f.c~h:0\"\n\tleas\t6,s\n\trts\n"
        "\t.dendfn\t\"f.c:4-4\"\nFL:\n";
    const std::string out = optimize_text(input, {});
    ASSERT_NE(out.find("\tclra\t\n\tclrb\t\n\tstd\tOFST-4,s\n\tstd\tOFST-2,s\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(".dstore\t\"-"), std::string::npos) << out;
}

// A counter cleared at its loop's head and stepped in place inside the loop:
// the clear goes (two clears become clra, clrb and two stores, the second
// store before the loop's line record, apart from the clear it replaces),
// and the slot reads as current wherever the loop stops, whatever
// instruction updates it in place, on either core.
TEST(LocationRecords, SlotsUpdatedInPlaceStayCurrent) {
    // The loop's step of the counter at OFST-2.
    const char* const updates[] = {
        "\tincw\tOFST-2,s\n", "\tdecw\tOFST-2,s\n", "\taslw\tOFST-2,s\n", "\tlsrw\tOFST-2,s\n",
        "\tasrw\tOFST-2,s\n", "\trolw\tOFST-2,s\n", "\tcomw\tOFST-2,s\n", "\tnegw\tOFST-2,s\n",
        "\tinc\tOFST-1,s\n",  "\tdec\tOFST-1,s\n",  "\tasl\tOFST-1,s\n\trol\tOFST-2,s\n",
        "\tlsr\tOFST-2,s\n\tror\tOFST-1,s\n", "\tcom\tOFST-2,s\n\tneg\tOFST-1,s\n",
    };
    for (const char* update : updates) {
        SCOPED_TRACE(update);
        const std::string input =
            std::string("; a\n; b\n; c\n") +
            "_h:\nFL:\n\t.dstart\t\"f.c~h:2-8\"\n\tpshd\n\tleas\t-4,s\nOFST:\tset\t4\n\t.dentry\t\"f.c~h:-4.6\"\n"
            "\t.dline\t\"f.c:3\"\n\tclrw\tOFST-4,s\n\t.dline\t\"f.c:4\"\n\tclrw\tOFST-2,s\n\tbra\tL7\n"
            "L3:\n\t.dline\t\"f.c:5\"\n\tldd\tOFST-2,s\n\taddd\tOFST-4,s\n\tstd\tOFST-4,s\n"
            "\t.dline\t\"f.c:4\"\n" + update +
            "L7:\n\t.dline\t\"f.c:4\"\n\tldd\tOFST-2,s\n\tcpd\tOFST+4,s\n\tblt\tL3\n"
            "\t.dline\t\"f.c:6\"\n\tldd\tOFST-4,s\n\t.dquit\t\"f.c~h:0\"\n\tleas\t6,s\n\trts\n"
            "\t.dendfn\t\"f.c:6-6\"\nFL:\n";
        const std::string out = optimize_text(input, {});
        ASSERT_NE(out.find("\tclra\t\n\tclrb\t\n\tstd\tOFST-4,s\n\tstd\tOFST-2,s\n"), std::string::npos) << out;
        EXPECT_EQ(out.find(".dstore\t\"-"), std::string::npos) << out;
    }
}

}  // namespace

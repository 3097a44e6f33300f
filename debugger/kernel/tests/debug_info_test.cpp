// The debug records (their texts, their order, the tidying of the main
// list) and the debug section (files, functions, variable tables, types,
// structures, option tables, cross references and #define lists), with the
// reports of broken debug information.
#include "debugger/kernel/tests/load_fixture.h"

#include "debugger/kernel/debug_records.h"
#include "debugger/kernel/debug_section.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/type_table.h"

namespace {

using load_test::DebugProgram;
using load_test::File;
using load_test::Function;
using load_test::LoadTest;
using load_test::Symbol;

// ---------------------------------------------------------------- records

struct ParsedNode {
    // The last three numbers default to 0, so a row of the table below spells them out only where
    // its text sets them, as the "+" before a line number sets flag 0x40.
    ParsedNode(std::string t, std::string f, int l, int c, int el, int ec, int fl = 0, int ef = 0, uint32_t ev = 0)
        : text(std::move(t)), functionName(std::move(f)), line(l), column(c), endLine(el), endColumn(ec), flags(fl),
          entryFlags(ef), entryValue(ev)
    {
    }
    std::string text, functionName;
    int line, column, endLine, endColumn;
    int flags, entryFlags;
    uint32_t entryValue;
};

TEST(DebugRecordText, EachKindReadsItsFields)
{
    struct Case {
        uint8_t kind;
        const char* text;
        ParsedNode want;
    } cases[] = {
        {DK_LINE, "main.c:12", {"main.c", "", 12, 0, 12, 0}},
        {DK_LINE, "main.c:+12.3-14.7", {"main.c", "", 12, 3, 14, 7, 0x40}},
        {DK_LINE, "check.h:11.4.17", {"check.h", "", 11, 4, 11, 17}},
        {DK_LINE, "C:\\src\\a.c:8.3-9", {"C:\\src\\a.c", "", 8, 3, 9, 3}},
        {DK_START, "main.c~func:10", {"main.c", "func", 10, 0, 10, 0}},
        {DK_START, "main.c:10", {"main.c", "", 10, 0, 10, 0}},
        {DK_START, "prog.s~:5-9", {"prog.s", "", 5, 0, 9, 0}},
        {DK_START, "a.c~far:+3-4", {"a.c", "far", 3, 0, 4, 0, 0x40}},
        {DK_OPT, "f.c:0", {"f.c", "", 0, 0, 0, 0}},
        {DK_ENDFN, "prog.s:5-9", {"prog.s:5-9", "", 0, 0, 0, 0}},
        {DK_ENTRY, "main.c~func:10.+20.4.2", {"main.c", "func", 10, 2, 20, 0, 0, 1, 4}},
        {DK_ENTRY, "check.h~check_line:-65534.0", {"check.h", "check_line", 65534, 0, 0, 0}},
        {DK_QUIT, "main.c~f:0", {"main.c", "f", 0, 0, 0, 0}},
        {DK_TABLE, "f.c~point", {"f.c", "point", 0, 0, 0, 0}},
        {DK_CALL, "_main:_printf", {"_main:_printf", "", 0, 0, 0, 0}},
        {DK_FILE, "dir/x~y.c", {"dir/x~y.c", "", 0, 0, 0, 0}},
        {DK_STRING, "~#MAX", {"~#MAX", "", 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DebugNode n;
        // The kind has to be set before the call, since the parser chooses the form of the text by
        // it.
        n.kind = c.kind;
        ASSERT_TRUE(ParseDebugRecordText(n, c.text));
        EXPECT_EQ(n.text, c.want.text);
        EXPECT_EQ(n.functionName, c.want.functionName);
        EXPECT_EQ(n.line, c.want.line);
        EXPECT_EQ(n.column, c.want.column);
        EXPECT_EQ(n.endLine, c.want.endLine);
        EXPECT_EQ(n.endColumn, c.want.endColumn);
        EXPECT_EQ(n.flags, c.want.flags);
        EXPECT_EQ(n.entryFlags, c.want.entryFlags);
        EXPECT_EQ(n.entryValue, c.want.entryValue);
    }
    // A line, start or option text without its ":" is refused.
    for (auto [kind, text] : {std::pair<uint8_t, const char*>{DK_LINE, "main.c"}, {DK_START, "a.c~f"}, {DK_OPT, ""}}) {
        DebugNode n;
        n.kind = kind;
        // The refusal depends on the kind: a table node's "f.c~point" has no ":" either and is
        // accepted above.
        EXPECT_FALSE(ParseDebugRecordText(n, text)) << text;
    }
}

class DebugRecords : public KernelTest {
protected:
    // The third field of a record is its section, counted from 1, so section 2 takes the second
    // entry of `physical`; records that belong to no section carry 0.
    bool read(const std::vector<DebugRecord>& records, std::vector<uint32_t> physical = {0, 0})
    {
        return ReadDebugRecords(records, physical);
    }
    static std::vector<std::string> list()
    {
        std::vector<std::string> texts;
        for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
            texts.push_back(FormatToString("%hl ", {n->address}) + std::to_string(n->kind) + " " + n->text + " " +
                            std::to_string(n->line));
        return texts;
    }
};

TEST_F(DebugRecords, NodesAreSortedAndTidiedSoThatEveryLineHasAFunction)
{
    // The records are given out of address order on purpose, and three functions' edges meet at
    // 0x18, so both the sorting and the order among nodes of one address are exercised.
    ASSERT_TRUE(read({
        {0x10, DK_START, 1, "a.c~f:1-5"},
        {0x14, DK_LINE, 1, "a.c:3"},
        {0x10, DK_LINE, 1, "a.c:2"},
        {0x10, DK_LINE, 1, "a.c:7"},       // same address in a C function: dropped
        {0x18, DK_LINE, 1, "a.c:5"},       // at the end address: dropped
        {0x18, DK_TABLE, 1, "a.c~f"},      // a table node there stays
        {0x18, DK_START, 1, "a.c~g:6-9"},  // read before the end: goes behind it
        {0x18, DK_ENDFN, 1, "a.c:5-5"},
        {0x1C, DK_LINE, 1, "a.c:8"},
        {0x20, DK_ENDFN, 1, "a.c:9-9"},
        {0x30, DK_STRING, 0, "~y"},
        {0x04, DK_STRING, 0, "~x"},
        {0x00, DK_OPT, 0, "a.c:0"},
        {0x04, DK_OPT, 0, "b.c:0"},
    }));
    // Ten records go to the main list and eight stay. At 0x18 the end of f has to stand before the
    // start of g, or the line at 0x1c would not fall inside g. An end node keeps its numbers in
    // its text, so its line prints as 0.
    EXPECT_EQ(list(), (std::vector<std::string>{"10 32 a.c 1", "10 8 a.c 2", "14 8 a.c 3", "18 2 a.c 0",
                                                "18 16 a.c:5-5 0", "18 32 a.c 6", "1c 8 a.c 8", "20 16 a.c:9-9 0"}));
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (n->kind == DK_LINE) {
            EXPECT_EQ(n->functionName, n->line < 6 ? "f" : "g");
        }
    }
    EXPECT_EQ(Tables().stringList->text, "~x");
    EXPECT_EQ(Tables().stringList->next->text, "~y");
    // Here the option read last, at the higher address, is the head. The string list above also
    // begins with its last record, but there that is the lower address as well.
    EXPECT_EQ(Tables().optionList->text, "b.c");
    EXPECT_EQ(Tables().startNodes, 2);
    EXPECT_EQ(Tables().entryQuitLineStartNodes, 7u);
    EXPECT_TRUE(Tables().stringRecordsPresent);
}

// Checks the list built in one go against the one-by-one insertion as the reference. What matters
// is the order among nodes that share an address, which plain sorting by address would leave open.
TEST_F(DebugRecords, TheListBuiltAtOnceIsTheListOfInsertionsOneByOne)
{
    // Random nodes at a few addresses: starts and ends of two texts, lines.
    uint32_t seed = 12345;
    // A generator with a fixed seed gives the same rounds on each run, so a failing round number
    // can be reproduced. The upper half is used because the low bits of such a generator repeat
    // after a short period.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % n;
    };
    const uint8_t kinds[] = {DK_START, DK_ENDFN, DK_LINE, DK_TABLE};
    for (int round = 0; round < 200; ++round) {
        std::vector<DebugNode> made(1 + next(12));
        for (DebugNode& n : made) {
            // Up to 12 nodes share four addresses, so several nodes at one address are common.
            n.address = next(4);
            n.kind = kinds[next(4)];
            n.text = next(2) != 0 ? "a.c" : "b.c";
        }
        // The nodes are linked in place through their own `next`, so each way of building needs
        // its own copy of the array.
        std::vector<DebugNode> one_by_one = made;
        // The head has to be cleared first: after a round it still points into arrays that no
        // longer exist.
        Tables().mainList = nullptr;
        for (DebugNode& n : one_by_one)
            InsertDebugNode(&n);
        std::vector<size_t> inserted;
        // The two lists hold different objects, so positions in the arrays are compared instead of
        // pointers; nodes with equal fields are still told apart this way.
        for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
            inserted.push_back(static_cast<size_t>(n - one_by_one.data()));
        std::vector<DebugNode*> pointers;
        for (DebugNode& n : made)
            pointers.push_back(&n);
        Tables().mainList = nullptr;
        BuildMainList(pointers);
        std::vector<size_t> built;
        for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
            built.push_back(static_cast<size_t>(n - made.data()));
        ASSERT_EQ(built, inserted) << round;
    }
    // The nodes of the last round are gone by now, so the tables must not keep a pointer to them
    // for whatever runs next.
    Tables().mainList = nullptr;
}

TEST_F(DebugRecords, AssemblyFunctionsKeepTheirLinesAndTakeTheTextOfAnIncludedFile)
{
    ASSERT_TRUE(read({
        {0x00, DK_START, 1, "p.s~:1-1"},
        {0x00, DK_LINE, 1, "inc.s:4"},
        {0x00, DK_LINE, 1, "inc.s:9"},  // another line at the address: kept
        {0x02, DK_LINE, 1, "inc.s:9"},  // the same line again: dropped
        {0x04, DK_LINE, 1, "inc.s:10"},
        {0x06, DK_ENDFN, 1, "p.s:12-12"},
        {0x06, DK_LINE, 1, "p.s:13"},   // an assembly end leaves its function name in force
    }));
    EXPECT_EQ(list(), (std::vector<std::string>{"0 32 inc.s 4", "0 8 inc.s 4", "0 8 inc.s 9", "4 8 inc.s 10",
                                                "6 16 inc.s 0", "6 8 p.s 13"}));
    EXPECT_EQ(Tables().mainList->endLine, 4);  // the start took its line's numbers
}

TEST_F(DebugRecords, TheTraceSwitchWritesTheListTwice)
{
    frame.settings.debugTrace = true;
    ASSERT_TRUE(read({{0x10, DK_START, 1, "a.c~f:1"}, {0x10, DK_LINE, 1, "a.c:1"}, {0x12, DK_ENDFN, 1, "a.c:1-1"}}));
    // The list is written once before the tidying and once after it; both are alike because these
    // three nodes need no change. The line node shows f() in the first listing already, so its
    // function name is filled in earlier than that.
    EXPECT_EQ(frame.traceLog, (std::vector<std::string>{
                                  " APRES REFILL AVANT PATCH DSTORE\n",
                                  "SYMBOLE: 1 a.c f() 1-1 DSTART (32) 0x10\n",
                                  "SYMBOLE: 2 a.c f() 1-1 DLINE (8) 0x10\n",
                                  "SYMBOLE: 3 a.c:1-1 0-0 DENDFN (16) 0x12\n",
                                  " APRES REFILL \n",
                                  "SYMBOLE: 1 a.c f() 1-1 DSTART (32) 0x10\n",
                                  "SYMBOLE: 2 a.c f() 1-1 DLINE (8) 0x10\n",
                                  "SYMBOLE: 3 a.c:1-1 0-0 DENDFN (16) 0x12\n",
                              }));
}

TEST_F(DebugRecords, PagedAddressesTakeTheirSectionsPage)
{
    // The physical base 0x0F4000 divided by the 0x4000 bytes of a page is page 0x3D, so 0x9000
    // becomes 0x3D9000. The end at 0xC000 lies one past the window 0x8000 to 0xBFFF and still has
    // to get the same page, or it would be sorted away from its function.
    ASSERT_TRUE(read({{0x9000, DK_START, 2, "a.c~f:1"},
                      {0xC000, DK_ENDFN, 2, "a.c:1-1"},   // its last byte lies in the window
                      {0x9000, DK_FILE, 0, "a.c"}},
                     {0, 0x0F4000}));
    // The file record has section 0, so its address stays 0x9000 and sorts before the paged ones.
    EXPECT_EQ(list(), (std::vector<std::string>{"9000 64 a.c 0", "3d9000 32 a.c 1", "3dc000 16 a.c:1-1 0"}));
}

TEST_F(DebugRecords, LinesOrEndsOutsideEveryFunctionEndTheDebugger)
{
    EXPECT_FALSE(read({{0x10, DK_LINE, 1, "a.c:3"}}));
    EXPECT_EQ(frame.exitCodes, std::vector<int>{1});
    EXPECT_EQ(frame.errorBoxes.back(), "Missing function for Line: a.c 3\n");
    // A failed read has asked the debugger to end, so the kernel is reset and the exit codes
    // cleared before the next case. The error boxes are not cleared here, which is why the checks
    // look at the last one.
    ResetKernel();
    frame.exitCodes.clear();
    // The first end closes f, so the second one at 0x14 has no start left to belong to. This has
    // its own exit status, 40.
    EXPECT_FALSE(read({{0x10, DK_START, 1, "a.c~f:1"}, {0x12, DK_ENDFN, 1, "a.c:1-1"}, {0x14, DK_ENDFN, 1, "a.c:2-2"}}));
    EXPECT_EQ(frame.exitCodes, std::vector<int>{40});
    EXPECT_EQ(frame.errorBoxes.back(), "MISSING START INFO FOR: a.c:2-2 at: 0x14\n");
    ResetKernel();
    frame.exitCodes.clear();
    EXPECT_FALSE(read({{0x10, DK_LINE, 1, "a.c"}}));  // no ":" in its text
    // A text that cannot be parsed only fails the read; unlike the two cases before it, it does
    // not end the debugger.
    EXPECT_TRUE(frame.exitCodes.empty());
    EXPECT_NE(frame.errorBoxes.back().find("read error debug symbol"), std::string::npos);
}

// ---------------------------------------------------------------- section

class DebugSection : public LoadTest {
protected:
    // Assembles the program and loads its object without writing the target.
    std::string load_program(const std::vector<File>& files, const std::string& extra = "")
    {
        return load(assemble("p", DebugProgram(files, extra)), "/S");
    }
};

TEST_F(DebugSection, ArgumentsComeFirstInOffsetOrderAndTheLocalsFollow)
{
    Function sum{"sum", 6, 0x80000018, 3, 9};
    // Each symbol is name, storage class, value, type and descriptor words. The arguments (class
    // 2) are given out of offset order, b at 4 before a at 2, and mixed with locals, to show that
    // the reader reorders them.
    sum.symbols = {{"b", 2, "4", 24, {}}, {"x", 3, "1", 24, {}}, {"a", 2, "2", 24, {}}, {"lab", 18, "7", 88, {}},
                   {"gone", 3, "$ABCDABCD", 24, {}}, {"y", 4, "80", 24, {}}};
    File f{"f.c", {sum}};
    load_program({f});
    FunctionRecord* fn = function("sum");
    ASSERT_NE(fn, nullptr);
    std::vector<std::string> names;
    for (VariableRecord& v : fn->variableSpan())
        names.push_back(v.name + " " + std::to_string(v.storageClass) + " " + std::to_string(v.value));
    // Only the arguments are sorted by offset; x and y keep the order in which they were given. Of
    // the six symbols, lab goes to the labels and gone, with its marker value, gets no record at
    // all.
    EXPECT_EQ(names, (std::vector<std::string>{"a 2 2", "b 2 4", "x 3 1", "y 4 80"}));
    EXPECT_EQ(fn->variableCount, 4u);
    EXPECT_EQ(fn->argumentCount, 2u);
    EXPECT_EQ(fn->locals->name, "x");
    EXPECT_EQ(fn->hasRegisterSymbols, 1);
    ASSERT_EQ(fn->labelCount, 1u);
    EXPECT_EQ(fn->labels->name, "lab");
    EXPECT_EQ(fn->labels, fn->variablesEnd + 1);
    EXPECT_EQ(fn->labels->owner, fn);
    EXPECT_EQ(fn->variables[0].owner, fn);
    EXPECT_EQ(*fn->argumentText, "int  a, int  b");
    EXPECT_EQ(*fn->returnText, "extern int ");
    EXPECT_EQ(fn->firstLine, 3u);
    EXPECT_EQ(fn->lastLine, 9u);
    EXPECT_EQ(fn->active, 1);
    ASSERT_NE(fn->startNode, nullptr);
    EXPECT_EQ(fn->entryNode->kind, DK_ENTRY);
    EXPECT_EQ(fn->endNode->kind, DK_ENDFN);
    SourceFileRecord* file = this->file("f.c");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->functions, fn);
    // Besides its functions a file has one record without a name that holds its file-scope
    // symbols; it has no argument text, so the pointer is null and must be tested before use.
    EXPECT_EQ(FileScopeRecord(*file)->name, "");
    EXPECT_EQ(FileScopeRecord(*file)->argumentText, nullptr);
    EXPECT_EQ(file->lastLine, 20u);
    EXPECT_EQ(file->processor, 140);
}

TEST_F(DebugSection, AFirstArgumentThatThePrologueDoesNotPushStaysInItsRegister)
{
    Function pushed{"pushed", 6, 0x80000018, 1, 2};
    // Class 7 marks a first argument passed in a register. The loader decides what becomes of it
    // from the function's code: `pshd` at the entry puts it on the stack.
    pushed.symbols = {{"a", 7, "0", 24, {}}, {"b", 2, "2", 24, {}}};
    pushed.code = "\tpshd\n";
    // The copy differs in name and code alone, so a different result can come only from the
    // instruction at the entry.
    Function kept = pushed;
    kept.name = "kept";
    kept.code = "\tnop\n";
    load(assemble("p", DebugProgram({File{"f.c", {pushed, kept}}})));  // the code must reach the target
    EXPECT_EQ(variable(function("pushed"), "a")->storageClass, SC_FIRSTARG);
    EXPECT_EQ(variable(function("pushed"), "b")->value, 2u);
    EXPECT_EQ(variable(function("kept"), "a")->storageClass, SC_FIRSTREG);
    // The compiler counts offsets from the entry stack pointer less the
    // first argument whether it pushed it or not, and its count of pushed
    // bytes leaves out an argument it does not push: neither changes.
    EXPECT_EQ(variable(function("kept"), "b")->value, 2u);
    // In an entry node endLine is no line number: it holds the second number of the text, here the
    // count of pushed bytes.
    EXPECT_EQ(function("kept")->entryNode->endLine, 0u);
}

TEST_F(DebugSection, BitsRegisterArgumentsAndTheirSecondLocations)
{
    Function f{"f", 1, 0x80000050, 1, 2};
    // With a zero descriptor word the value is a bit address: 0x1003 is 0x200 * 8 + 3, so byte
    // 0x200, bit 3. Otherwise the high byte of the word is the bit, so $0500 gives bit 5 and the
    // value 0x40 stays a byte address.
    f.symbols = {{"flag", 1, "$1003", 1, {"0"}},
                 {"other", 1, "$40", 1, {"$0500"}},
                 {"r", 5, "6", 24, {}, "0,0,0,9"},
                 {"q", 22, "8", 24, {}, "0,0,0,3"}};
    load_program({File{"f.c", {f}}});
    FunctionRecord* fn = function("f");
    VariableRecord* flag = variable(fn, "flag");
    EXPECT_EQ(flag->value, 0x200u);
    EXPECT_EQ(flag->descriptor.words, std::vector<uint32_t>{3});
    EXPECT_EQ(variable(fn, "other")->descriptor.words, std::vector<uint32_t>{5});
    EXPECT_EQ(variable(fn, "other")->value, 0x40u);
    VariableRecord* r = variable(fn, "r");
    // For class 5 the two locations change places: the record's value is the 9 of the second
    // location and the 6 given first becomes secondValue.
    EXPECT_EQ(r->value, 9u);
    EXPECT_EQ(r->secondValue, 6u);
    VariableRecord* q = variable(fn, "q");  // class 22: exchanged back
    EXPECT_EQ(q->value, 8u);
    EXPECT_EQ(q->secondValue, 3u);
    EXPECT_EQ(*fn->returnText, "static void ");
}

TEST_F(DebugSection, StructuresAreSharedAndAStructureThatPointsToItselfIsReadOnce)
{
    // struct node { int v; struct node *next; }: its members, then the
    // terminating entry with the size.
    std::string layout = R"(
Tnode:	dc.l	Ttag
	dc.l	Tv,0,$18000000,0
	dc.l	Tn,2,$48000040,Tnd
	dc.l	0,4,0,0
Ttag:	dc.b	"node",0,10
Tv:	dc.b	"v",0,9
Tn:	dc.b	"next",0,9
Tnd:	dc.l	0,Tnode
)";
    Function f{"walk", 6, 0x80000018, 1, 3};
    // `head` is the structure itself, `list` an array of 3 of them, and `first` below a pointer to
    // one. All lead to the same Tnode, by different descriptor words.
    f.symbols = {{"head", 3, "2", 72, {"Tnode"}}, {"list", 3, "6", 0xC0000048, {"3", "Tnode"}}};
    File file{"s.c", {f}};
    // The type 0x40000048 is the $48000040 of the member `next` in the layout with its bytes in
    // the other order; both say pointer to structure.
    file.fileScope = {{"first", 1, "$1000", 0x40000048, {"0", "Tnode"}}};
    load_program({file}, layout);
    FunctionRecord* fn = function("walk");
    VariableRecord* head = variable(fn, "head");
    VariableRecord* list = variable(fn, "list");
    ASSERT_NE(head->descriptor.tag, nullptr);
    EXPECT_EQ(head->descriptor.tag, list->descriptor.tag);
    StructTypeRecord* node = head->descriptor.tag;
    EXPECT_EQ(node->tag, "node");
    EXPECT_EQ(node->size, 4u);
    ASSERT_EQ(node->memberCount, 2u);
    EXPECT_EQ(node->members[1].name, "next");
    // The record has to be known before its members are read: `next` leads back to Tnode and must
    // find the record under way, or the reading would never end.
    EXPECT_EQ(node->members[1].descriptor.tag, node);
    EXPECT_EQ(node->members[1].size, 2u);
    EXPECT_EQ(node->members[0].owner, fn);  // owned through the first variable that reached it
    EXPECT_EQ(head->size, 4u);
    // Three elements of 4 bytes each.
    EXPECT_EQ(list->size, 12u);
    EXPECT_EQ(Tables().structTypes, node);
    EXPECT_EQ(node->next, nullptr);

    VariableRecord found;
    // The lookup goes through variables that use the tag. It finds `first`, a pointer, and hands
    // back a copy with the pointer level removed, so the type is the plain structure and no
    // descriptor words remain.
    ASSERT_TRUE(FindTagType(TAG_STRUCT, "node", found));
    EXPECT_EQ(found.name, "first");
    EXPECT_EQ(found.type, TYPE_STRUCT);
    EXPECT_EQ(found.descriptor.tag, node);
    EXPECT_TRUE(found.descriptor.words.empty());
    EXPECT_FALSE(FindTagType(TAG_UNION, "node", found));
    ASSERT_NE(FindFileScopeVariable("first", "s.c", SC_FIX), nullptr);
    // The storage class has to match too: `first` was given class 1, so only SC_FIX finds it.
    EXPECT_EQ(FindFileScopeVariable("first", "s.c", SC_FIXEXT), nullptr);
    EXPECT_EQ(FindFileScopeVariable("head", "s.c", SC_AUT), nullptr);  // a local, not file scope
}

TEST_F(DebugSection, AStructureKnownOnlyInsideAFunctionIsFoundThroughIt)
{
    std::string layout = "Tp:\tdc.l\tTt\n\tdc.l\t0,4,0,0\nTt:\tdc.b\t\"point\",0,10\n";
    Function f{"f", 6, 0x80000018, 1, 2};
    f.symbols = {{"p", 3, "2", 72, {"Tp"}}};
    load_program({File{"t.c", {f}}}, layout);
    VariableRecord found;
    // No file-scope variable uses the tag here, so the search has to go on into the locals of f.
    ASSERT_TRUE(FindTagType(TAG_STRUCT, "point", found));
    EXPECT_EQ(found.type, static_cast<uint32_t>(TYPE_STRUCT));
    EXPECT_FALSE(FindTagType(TAG_UNION, "point", found));
}

TEST_F(DebugSection, TheOptionTableMapsAttributesOfSymbolsAndPointerLevels)
{
    Function f{"f", 6, 0x80000018, 1, 2};
    f.symbols = {{"p", 3, "2", 0x40000018, {"$8000", "$4000"}}, {"n", 3, "4", 24, {"$0000"}}};
    File file{"o.c", {f}};
    // The entries of the map stand for the attribute bits from 15 downwards. $8000 selects the
    // first, $4000 the second, and each mapped value also gets 0x8000: p becomes 0x8004 with the
    // level 0x8040, and n, with no bit set, becomes 0x8000 alone.
    file.attributeMap = {0x0004, 0x0040};
    load_program({file});
    VariableRecord* p = variable(function("f"), "p");
    EXPECT_EQ(p->pointerInfo, 0x8004);
    EXPECT_EQ(p->descriptor.words, std::vector<uint32_t>{0x8040});
    // A pointer without that flag takes 2 bytes, as `next` does in the structure test.
    EXPECT_EQ(p->size, 4u);  // the mapped level holds the far flag
    EXPECT_EQ(variable(function("f"), "n")->pointerInfo, 0x8000);

    // The reverse map, and the two-bit group of bits 13-12.
    EXPECT_EQ(MapAttributeOut(0x8004), 0x8000);
    EXPECT_EQ(MapAttributeIn(0x2000), 0x8000);
}

TEST_F(DebugSection, FilesOfOneNameAreDuplicatesUnlessNoDupFilesDropsThem)
{
    File one{"d.c", {Function{"one", 6, 0x80000018, 1, 2}}};
    one.fileScope = {{"g", 1, "$1000", 24, {}}};
    File two{"d.c", {Function{"two", 6, 0x80000018, 3, 4}}};
    two.fileScope = {{"g", 1, "$1002", 24, {}}};
    load_program({one, two});
    ASSERT_NE(Tables().files, nullptr);
    ASSERT_NE(Tables().files->next, nullptr);
    EXPECT_EQ(Tables().files->flags & FILE_DUPLICATE, 0u);
    EXPECT_EQ(Tables().files->next->flags & FILE_DUPLICATE, FILE_DUPLICATE);
    // Both files define g; the lookup by file name gives the one from the file read first, at
    // 0x1000 and not 0x1002.
    EXPECT_EQ(FindFileScopeVariable("g", "d.c", SC_FIX)->value, 0x1000u);

    // The setting takes effect while the debug section is read, so the same program is loaded once
    // more.
    frame.settings.noDupFiles = true;
    load_program({one, two});
    ASSERT_NE(Tables().files, nullptr);
    EXPECT_EQ(Tables().files->next, nullptr);
    // The second file's start now belongs to a "." function of the first.
    EXPECT_EQ(Tables().files->functions->name, ".");
}

TEST_F(DebugSection, LinesOfAFileWithoutItsOwnRecordMakeAPlaceholder)
{
    Function f{"main", 6, 0x80000018, 1, 9};
    // The code names lines of x.h although the program describes only m.c, as happens when a
    // header contains code; the last .dline returns to m.c.
    f.code = "\tnop\n\t.dline\t\"x.h:4-6\"\n\tnop\n\t.dline\t\"x.h:12\"\n\tnop\n\t.dline\t\"m.c:8\"\n\tnop\n";
    load_program({File{"m.c", {f}}});
    SourceFileRecord* x = file("x.h");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->flags, FILE_PLACEHOLDER);
    EXPECT_EQ(x->firstLine, 1u);
    // With no record to give the length, the highest line met is taken: 12, from "x.h:12", after 6
    // from "x.h:4-6".
    EXPECT_EQ(x->lastLine, 12u);
    ASSERT_NE(x->functions, nullptr);
    EXPECT_EQ(x->functions->name, "");
    EXPECT_EQ(x->functions->active, 0);
    EXPECT_EQ(Tables().files->name, "m.c");  // by name
}

TEST_F(DebugSection, CrossReferencesAndDefinesComeFromTheStringRecords)
{
    Function f{"f", 6, 0x80000018, 1, 2};
    // Code above the section's offsets: the last node closes the last file's defines.
    f.code = "\tdcb.b\t$400,167\n";
    std::string program = DebugProgram({File{"x.c", {f}}}, "Dmax:\n\t.dstring\t\"~#MAX\"\n\tdc.b\t\"100\",0\n");
    // The function's cross-reference block: two names of list A, one of B.
    const std::string empty_block = "F0_0x:\n\tdc.l\t0,0\n";
    // The block is swapped in the generated text, so the search must succeed; otherwise the empty
    // lists would be loaded and the checks below would fail for a misleading reason.
    size_t block = program.find(empty_block);
    ASSERT_NE(block, std::string::npos);
    // Each list is its names followed by their count, so the two zeros of the empty block become 2
    // after the first list and 1 after the second.
    program.replace(block, empty_block.size(),
                    "F0_0x:\n\t.dstring\t\"~printf\"\n\t.dstring\t\"~counter\"\n\tdc.l\t2\n\t.dstring\t\"~g\"\n\tdc.l\t1\n");
    std::string out = load(assemble("p", program), "/S");
    FunctionRecord* fn = function("f");
    ASSERT_NE(fn, nullptr) << out;
    EXPECT_EQ(fn->xrefListA, (std::vector<std::string>{"printf", "counter"}));
    EXPECT_EQ(fn->xrefListB, (std::vector<std::string>{"g"}));
    EXPECT_EQ(fn->xrefCountA, 2u);
    // The width is the length of the longest name in list A: "counter" has 7 letters, "printf" 6.
    EXPECT_EQ(fn->xrefWidth, 7u);
    SourceFileRecord* x = file("x.c");
    ASSERT_EQ(x->defineCount(), 1u);
    EXPECT_EQ(x->defineNodes[0]->text, "~#MAX");
    EXPECT_EQ(x->defineValues[0], "100");
}

TEST_F(DebugSection, AnUnknownFunctionTypeEndsTheDebuggerAndLeavesNothing)
{
    load_program({File{"t.c", {Function{"f", 6, 0x80000002, 1, 2}}}});
    EXPECT_TRUE(frame.errorBoxes.empty() == false);
    EXPECT_EQ(frame.exitCodes, std::vector<int>{1});
    ASSERT_FALSE(frame.errorBoxes.empty());
    EXPECT_EQ(frame.errorBoxes.back(), "INCONSISTENT DEBUG INFO\n\nPROBABLE TARGET MISMATCH\n");
    // The load stops halfway through the section, so whatever was built up to then must be thrown
    // away with it.
    EXPECT_TRUE(tablesEmpty());
}

TEST_F(DebugSection, ABrokenSectionIsAReadErrorThatLeavesNothing)
{
    File good{"b.c", {Function{"f", 6, 0x80000018, 1, 2}}};
    std::string program = DebugProgram({good});
    // Each case breaks one spot of a program that is otherwise good: a name runs on for 600 bytes
    // without an end, the function's descriptor points at itself, or an offset leads far outside
    // the section. The reader must notice each one and stop.
    struct Case {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"a name without its zero byte", "\tdc.b\t\"f\",0,6\n", "\tdc.b\t\"f\"\n\tdcb.b\t600,65\n"},
        {"a descriptor chain that runs in a circle", "\tdc.l\tF0fn1\n\tdc.l\tF0file\n", "\tdc.l\tF0fn0\n\tdc.l\tF0file\n"},
        {"an offset beyond the section", "\tdc.l\tF0fname,F0fn0\n", "\tdc.l\tF0fname,$7FFFFF\n"},
        {"a symbol array beyond the section", "\tdc.l\t0,F0_0x\n", "\tdc.l\t$7FFFF0,F0_0x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = program;
        size_t at = text.find(c.from);
        // If the fixture's text changes and the pattern is gone, the case ends here instead of
        // loading the good program.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        frame.output.clear();
        std::string out = load(assemble("bad", text), "/S");
        EXPECT_NE(out.find("read error debug section"), std::string::npos) << out;
        EXPECT_TRUE(tablesEmpty());
        // A broken section fails the load but does not end the debugger, unlike the unknown
        // function type above.
        EXPECT_TRUE(frame.exitCodes.empty());
    }
}

}  // namespace

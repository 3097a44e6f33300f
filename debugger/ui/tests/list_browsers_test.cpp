// The file, function and symbol lists over hand-made tables: golden
// markup (the 15-byte switch, the links, the module of a symbol), the
// padded hexadecimal with its overflow form, link routing, the switch
// rewrite, and golden .fls and .fns files.
#include <gtest/gtest.h>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/ui/model/list_browsers.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// "\x01" and a code written as "<c>", links as "[K" ... "]", so the goldens read.
std::string readable(std::string_view marked)
{
    // Each lead byte takes the byte after it along, so a code's value is never looked at as a link
    // mark: 0x01 followed by 0x0C reads "<12>". A lead byte that ends the text has nothing to take
    // and is copied as it is. A literal "]" and LINK_END both come out as "]", so the goldens
    // cannot tell them apart.
    std::string out;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == '\x01' && i + 1 < marked.size())
            out += "<" + std::to_string(static_cast<int>(marked[++i])) + ">";
        else if (marked[i] == LINK_START && i + 1 < marked.size())
            out += std::string("[") + marked[++i];
        else if (marked[i] == LINK_END)
            out += "]";
        else
            out += marked[i];
    }
    return out;
}

// Builds a small program in the shared tables, with each chain in the order of the calls below;
// the goldens depend on that order and on these addresses.
class ListBrowsers : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Two files (the second twice, its copy marked duplicate), each
        // with functions; a "." record and the file scope are left out.
        SourceFileRecord* a = file("alpha.c");
        SourceFileRecord* b = file("beta.c");
        SourceFileRecord* b2 = file("beta.c");
        b2->flags |= FILE_DUPLICATE;
        // The chain is alpha.c, beta.c, beta.c again. The file list shows beta.c once, while the
        // function list has a heading for both copies, so "copy" can only come from the duplicate.
        a->next = b;
        b->next = b2;
        Tables().files = a;
        function(a, "main", "int ", "void", 0x4010, 1);
        function(a, "helper", "unsigned char ", "int n, char *p", 0x40a2, 0);
        function(a, ".", "", "", 0x4100, 0);
        function(a, "", "", "", 0, 0);
        function(b, "scale", "long ", "int k", 0x4200, 0);
        function(b2, "copy", "void ", "", 0x4300, 1);
        // Sections 1 ".text" and 2 ".data"; one module with a source file,
        // one without.
        Tables().sectionNames = {".text", ".data"};
        // One empty marker list for each section name; marker() indexes this vector, so it must
        // have its size before the first call.
        Tables().sectionMarkers.assign(2, nullptr);
        ModuleEntry* withSource = NewModuleEntry();
        withSource->sourceFile = a;
        withSource->path = "alpha.o";
        ModuleEntry* objectOnly = NewModuleEntry();
        objectOnly->path = "crts.o";
        // The markers of a section go in by rising address. The section here counts from 0,
        // whereas symbol() takes it from 1, with 0 for an absolute symbol: marker(1, ...) and
        // section 2 both mean ".data".
        marker(0, objectOnly, 0x4000);
        marker(0, withSource, 0x4010);
        marker(1, withSource, 0x1000);
        symbol("_main", 0x4010, 1);
        symbol("_start", 0x4000, 1);
        symbol("_total", 0x1002, 2);
        symbol("early", 0x0F00, 2);  // before the first module of its section
        symbol("limit", 0x40, 0);    // absolute
        symbol(".hidden", 0x4400, 1);
    }
    // The record comes back unlinked; the caller chains it through next.
    SourceFileRecord* file(const char* name)
    {
        SourceFileRecord* f = NewSourceFile();
        f->name = name;
        return f;
    }
    void function(SourceFileRecord* f, const char* name, const char* ret, const char* args, uint32_t address,
                  int active)
    {
        // Appends the function to the end of its file's list, so the lists show the functions in
        // the order in which they were added.
        FunctionRecord* fn = NewFunctionRecord();
        fn->file = f;
        fn->name = name;
        fn->returnText = NewTableText(ret);
        fn->argumentText = NewTableText(args);
        fn->active = static_cast<uint8_t>(active);
        // Address 0 stands for a function without code: it gets no start node, as the nameless
        // file scope record above.
        if (address != 0) {
            fn->startNode = NewDebugNode();
            fn->startNode->address = address;
        }
        // Walking the address of the link, not the record, lets an empty list and a filled one
        // take the new entry in the same way.
        FunctionRecord** at = &f->functions;
        while (*at != nullptr)
            at = &(*at)->next;
        *at = fn;
    }
    void marker(size_t section, ModuleEntry* m, uint32_t physical)
    {
        ModuleSectionMarker* s = NewSectionMarker();
        s->module = m;
        s->physical = physical;
        ModuleSectionMarker** at = &Tables().sectionMarkers[section];
        while (*at != nullptr)
            at = &(*at)->next;
        *at = s;
    }
    void symbol(const char* name, uint32_t value, uint8_t section)
    {
        DefineSymbol(name, value)->section = section;
    }
};

TEST_F(ListBrowsers, HexPaddedPadsOrSaysOverflow)
{
    struct Case {
        uint32_t value;
        int digits;
        const char* text;
    };
    // The digit count is a minimum and a limit at once: 0x1234 needs four digits, so a width of 2
    // gives the overflow form with the whole value unpadded. Even 0 needs one digit, so a width of
    // 0 overflows too.
    const Case cases[] = {
        {0x4010, 8, "0x00004010"}, {0, 8, "0x00000000"},   {0xFFFFFFFF, 8, "0xffffffff"},
        {0xABC, 3, "0xabc"},       {0x1234, 2, "*overflow*(0x1234)"}, {0, 0, "*overflow*(0x0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexPadded(c.value, c.digits), c.text) << c.value;
}

TEST_F(ListBrowsers, MarkupIsGolden)
{
    EXPECT_EQ(readable(FileBrowserText()),
              "\n         <4>[Falpha.c]<1>         \n         <4>[Fbeta.c]<1>         \n\n");
    EXPECT_EQ(readable(FunctionBrowserText({}, true)),
              "<2>\nFunctions in file: <4>[Lalpha.c]<1>\n"
              " (<12>[Son]<1>)   ]<3>int <2>[Emain]<1>(void) at <2>0x4010\n"
              " (<13>[Soff]<1>)  ]<3>unsigned char <2>[Ehelper]<1>(int n, char *p) at <2>0x40a2\n"
              "\n"
              "<2>\nFunctions in file: <4>[Lbeta.c]<1>\n"
              " (<13>[Soff]<1>)  ]<3>long <2>[Escale]<1>(int k) at <2>0x4200\n"
              "\n"
              "<2>\nFunctions in file: <4>[Lbeta.c]<1>\n"
              " (<12>[Son]<1>)   ]<3>void <2>[Ecopy]<1>() at <2>0x4300\n"
              "\n");
    // One file only (the first of that name), without types and links.
    EXPECT_EQ(readable(FunctionBrowserText("beta.c", false)),
              "<2>\nFunctions in file: <4>[Lbeta.c]<1>\n"
              " (<13>[Soff]<1>)  ]scale() at <2>0x4200\n\n");
    // A name that no file has gives an empty text, without a heading.
    EXPECT_EQ(FunctionBrowserText("gamma.c", true), "");
    EXPECT_EQ(FunctionBrowserTitle("beta.c"), "Function Browser for beta.c");
    // A symbol belongs to the last marker at or below its value in its own section: 0x4000 falls
    // to crts.o, 0x4010 already to alpha.o, which is shown by its source file. 0x0f00 lies below
    // the only ".data" marker, at 0x1000, and so names no module. The symbol that starts with a
    // dot is left out.
    EXPECT_EQ(readable(SymbolsText(SYMBOLS_BY_VALUE)),
              "  0x00000040  <2>limit<1>  absolute  \n"
              "  0x00000f00  <2>early<1> in segment <3>data<1>  \n"
              "  0x00001002  <2>_total<1> in segment <3>data<1> in: <4>[Falpha.c]<1>  \n"
              "  0x00004000  <2>_start<1> in segment <3>text<1> in object file: crts.o  \n"
              "  0x00004010  <2>_main<1> in segment <3>text<1> in: <4>[Falpha.c]<1>  \n");
    // By name: "Sorting Symbols" shows meanwhile; the value order stays.
    ui.log.clear();
    const std::string byName = readable(SymbolsText(SYMBOLS_BY_NAME));
    EXPECT_EQ(byName.substr(0, byName.find('\n')), "  0x00004010  <2>_main<1> in segment <3>text<1> in: <4>[Falpha.c]<1>  ");
    // The underscore (0x5F) sorts before the small letters (from 0x61), so "_total" comes ahead of
    // "early".
    EXPECT_LT(byName.find("_total"), byName.find("early"));
    EXPECT_LT(byName.find("early"), byName.find("limit"));
    // "limit" has the lowest value, 0x40, but comes last by name; finding it first shows that the
    // sort did not relink the symbols.
    EXPECT_EQ(FirstDebuggerSymbol()->name, "limit");
}

TEST_F(ListBrowsers, TheSwitchKeepsItsWidthAndLinksRouteByKind)
{
    // The off switch is " (" 2, code 2, link 6, code 2 and ")" 1, which makes 13, and two spaces
    // fill it to 15. The on link is one byte shorter and gets three spaces. With equal widths one
    // state can replace the other without moving the rest of the line.
    EXPECT_EQ(ActivationSwitch(true).size(), 15u);
    EXPECT_EQ(ActivationSwitch(false).size(), 15u);
    EXPECT_EQ(ActivationSwitchRewrite(true).size(), 13u);
    EXPECT_EQ(ActivationSwitchRewrite(false).size(), 13u);
    EXPECT_EQ(ActivationSwitch(false).substr(0, 13), ActivationSwitchRewrite(false));
    struct Case {
        const char* link;
        int keys;
        LinkAction action;
    };
    // The first letter picks the action and Shift swaps the two browsers for F and L links. An
    // unlisted letter and an empty link both give Unknown.
    const Case cases[] = {
        {"Falpha.c", 0, LinkAction::SourceBrowser}, {"Falpha.c", LINK_KEY_SHIFT, LinkAction::FunctionBrowser},
        {"Lalpha.c", LINK_KEY_SHIFT, LinkAction::SourceBrowser}, {"Emain", 0, LinkAction::FunctionSource},
        {"Son", 0, LinkAction::Switch}, {"Vcount", 0, LinkAction::Variable},
        {"Qx", 0, LinkAction::Unknown}, {"", 0, LinkAction::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserLinkAction(c.link, c.keys), c.action) << c.link;
    // The function of a line, and the file heading above a line.
    const std::string text = FunctionBrowserText({}, true);
    // Cuts out the one line that holds the first "helper", without its line end.
    const size_t helper = text.find("helper");
    const size_t lineStart = text.rfind('\n', helper) + 1;
    const std::string line = text.substr(lineStart, text.find('\n', helper) - lineStart);
    EXPECT_EQ(FunctionNameOfLine(line), "helper");
    // The listing made without links still has its L and S links but no E link, and the name is
    // taken from an E link.
    EXPECT_EQ(FunctionNameOfLine(FunctionBrowserText("beta.c", false)), "");
    // The text before "scale" holds the headings of alpha.c and beta.c; the nearest one above
    // counts.
    EXPECT_EQ(LastFileHeading(text.substr(0, text.find("scale"))), "beta.c");
    // A line without a function link stays as it is; an unknown kind is reported.
    EXPECT_EQ(ToggleFunctionActivation(" (plain)", true), " (plain)");
    // The log's size before the call, so that only lines written by the call are searched.
    size_t mark = ui.log.size();
    OpenBrowserSelection("Qwhat", 0, {}, nullptr);
    bool reported = false;
    for (const std::string& l : ui.since(mark))
        reported = reported || l.find("!!! SELECT Qwhat") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(ListBrowsers, SavedListsAreGolden)
{
    ASSERT_TRUE(SaveFileList(dir.file("files.fls")));
    EXPECT_EQ(test_support::read_file(dir.file("files.fls")), "\n\t\tFiles List\n\n\talpha.c\n\tbeta.c\n");
    ASSERT_TRUE(SaveFunctionList(dir.file("functions.fns")));
    // Both copies of beta.c keep their own heading here, unlike in the file list.
    EXPECT_EQ(test_support::read_file(dir.file("functions.fns")),
              "\n\t\tFunction List\n\n"
              "\n\tFunctions in file: alpha.c\n"
              "\tint main(void) at 0x4010\n\n"
              "\tunsigned char helper(int n, char *p) at 0x40a2\n\n"
              "\n\tFunctions in file: beta.c\n"
              "\tlong scale(int k) at 0x4200\n\n"
              "\n\tFunctions in file: beta.c\n"
              "\tvoid copy() at 0x4300\n\n");
    ASSERT_TRUE(WriteFunctionPrintFile(dir.file("KIV_TEMP.KIV")));
    const std::string printed = test_support::read_file(dir.file("KIV_TEMP.KIV"));
    // Tests only the start of the file: rfind with position 0 can match nowhere else. Past the
    // title, the print form has the same lines without the leading tabs.
    EXPECT_EQ(printed.rfind("\n\t\tFunction List\n\n\nFunctions in file: alpha.c\nint main(void) at 0x4010\n\n", 0), 0u);
    // A file that cannot be made: reported, nothing written.
    size_t mark = ui.log.size();
    // The directories of this path do not exist, so the file cannot be opened for writing.
    EXPECT_FALSE(SaveFileList(dir.file("no/such/dir/files.fls")));
    bool reported = false;
    for (const std::string& l : ui.since(mark))
        reported = reported || l.find("Can't write ") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(ListBrowsers, AnEmptyProgramListsNothing)
{
    FreeSymbolTables(true);
    Tables().files = nullptr;
    // The newline before the list and the one after it remain when no file stands between them.
    // The function browser has no such frame and is wholly empty, while the saved lists keep their
    // titles.
    EXPECT_EQ(FileBrowserText(), "\n\n");
    EXPECT_EQ(FunctionBrowserText({}, true), "");
    EXPECT_EQ(FileListText(), "\n\t\tFiles List\n\n");
    EXPECT_EQ(FunctionListText(true), "\n\t\tFunction List\n\n");
}

}  // namespace

// Locations and the command text cutters, and the source lines read
// through the search path.
#include "debugger/kernel/tests/kernel_fixture.h"

#include <unistd.h>

#include "debugger/kernel/locations.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/kernel/text_fragments.h"

namespace {

class Locations : public KernelTest {};

// Writes an absent value as "-", so a table row can tell it from a value that is present but
// empty.
std::string show(const std::optional<std::string>& s) { return s ? *s : "-"; }

TEST_F(Locations, TheForms)
{
    struct Case {
        const char* text;
        bool present, fileForm, addressGiven;
        const char* file;
        const char* function;
        const char* name;
        uint32_t line;
        int32_t column;
        uint32_t endLine;
        int32_t endColumn;
        uint32_t address;
        const char* rest;
    } cases[] = {
        {"main", true, false, false, "-", "-", "main", 0, -1, 0, -1, 0, ""},
        {"main() x", true, false, false, "-", "main", "-", 0, -1, 0, -1, 0, " x"},
        {"file.c:120", true, true, false, "file.c", "-", "-", 120, -1, 0, -1, 0, ""},
        {"file.c:120.5:130", true, true, false, "file.c", "-", "-", 120, 5, 130, -1, 0, ""},
        {"f.c:1.2:3.4 go", true, true, false, "f.c", "-", "-", 1, 2, 3, 4, 0, " go"},
        {"main():count", true, true, false, "-", "main", "count", 0, -1, 0, -1, 0, ""},
        {":x", true, true, false, "-", "-", "x", 0, -1, 0, -1, 0, ""},
        {":12", true, true, false, "-", "-", "-", 12, -1, 0, -1, 0, ""},
        {"@0x4000", true, false, true, "-", "-", "-", 0, -1, 0, -1, 0x4000, ""},
        {"120", true, false, false, "-", "-", "-", 120, -1, 0, -1, 0, ""},
        {"0x10", true, false, false, "-", "-", "-", 16, -1, 0, -1, 0, ""},
        {"C:\\src\\a.c:12", true, true, false, "C:\\src\\a.c", "-", "-", 12, -1, 0, -1, 0, ""},
        {"x + y", true, false, false, "-", "-", "x", 0, -1, 0, -1, 0, " + y"},
        {"x + f.c:y", true, true, false, "x + f.c", "-", "y", 0, -1, 0, -1, 0, ""},
        {"a; b:1", true, false, false, "-", "-", "a", 0, -1, 0, -1, 0, "; b:1"},
        {"f.c:s.x", true, true, false, "f.c", "-", "s", 0, -1, 0, -1, 0, ".x"},
        {"l10", true, false, false, "-", "-", "l10", 0, -1, 0, -1, 0, ""},
        {"  ", false, false, false, "-", "-", "-", 0, -1, 0, -1, 0, ""},
        {"}", false, false, false, "-", "-", "-", 0, -1, 0, -1, 0, "}"},
        {"; x", false, false, false, "-", "-", "-", 0, -1, 0, -1, 0, "; x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LocationSpec s;
        const char* rest = ParseLocation(c.text, s);
        EXPECT_EQ(s.present, c.present);
        EXPECT_EQ(std::string(rest), c.rest);
        // Without a location only the unread text counts; the other columns of such a row are
        // fillers.
        if (!c.present)
            continue;
        EXPECT_EQ(s.fileForm, c.fileForm);
        EXPECT_EQ(s.addressGiven, c.addressGiven);
        EXPECT_EQ(show(s.fileName), c.file);
        EXPECT_EQ(show(s.functionName), c.function);
        EXPECT_EQ(show(s.name), c.name);
        EXPECT_EQ(s.line, c.line);
        EXPECT_EQ(s.column, c.column);
        EXPECT_EQ(s.endLine, c.endLine);
        EXPECT_EQ(s.endColumn, c.endColumn);
        EXPECT_EQ(s.address, c.address);
    }
    // One spec takes all the parses below, so a field left over from "f.c:3" could spoil the
    // answers for "120".
    LocationSpec s;
    ParseLocation("f.c:3", s);
    EXPECT_TRUE(IsCodeLocation(s));
    ParseLocation("120", s);
    EXPECT_TRUE(IsBareNumber(s));
    EXPECT_FALSE(IsCodeLocation(s));
    ParseLocation("x", s);
    EXPECT_TRUE(IsNamedLocation(s));
    // "()" alone names the selected frame's function; with none, no name.
    ParseLocation("()", s);
    EXPECT_TRUE(s.present);
    // The name is present but empty here; an absent one would show as "-".
    EXPECT_EQ(show(s.functionName), "");
}

TEST_F(Locations, LongTextsAreBounded)
{
    // A statement far longer than any location buffer, with no ":".
    std::string text = "x";
    // Makes 1 + 300 * 4 = 1201 characters.
    for (int i = 0; i < 300; ++i)
        text += " + 1";
    LocationSpec s;
    const char* rest = ParseLocation(text.c_str(), s);
    EXPECT_EQ(show(s.name), "x");
    // Compares pointers, not text: the rest must point into the caller's own string, directly
    // behind the x.
    EXPECT_EQ(rest, text.c_str() + 1);
    // One name longer than the bound is cut there.
    std::string name(5000, 'a');
    ParseLocation(name.c_str(), s);
    ASSERT_TRUE(s.name.has_value());
    EXPECT_EQ(s.name->size(), MAX_LOCATION_TEXT);
    // A ":" beyond the bound is not seen.
    std::string far = std::string(2000, ' ') + "y" + std::string(2000, '+') + "f.c:9";
    // The ":" stands at index 4004, behind 2000 blanks, the y, 2000 plus signs and "f.c". Were it
    // seen, the text before it would become a file name, as in "x + f.c:y".
    ParseLocation(far.c_str(), s);
    EXPECT_EQ(show(s.name), "y");
}

TEST_F(Locations, StatementEndsAndCommandBlocks)
{
    const char* t1 = "a; b";
    EXPECT_EQ(FindStatementEnd(t1), t1 + 1);
    const char* t2 = "{ a; b } c";
    // The ";" at index 3 is inside the braces and ends nothing; the end is index 8, just behind
    // the "}".
    EXPECT_EQ(FindStatementEnd(t2), t2 + 8);
    const char* t3 = "a } ; b";
    EXPECT_EQ(std::string(FindStatementEnd(t3)), "");  // below depth 0: no ";" ends it

    // CopyCommandBlock moves the pointer it is given: past the closing brace and the blank after
    // it for a block, but only up to the ";" for a bare statement.
    const char* at = "{ print x; go } rest";
    EXPECT_EQ(CopyCommandBlock(at), "print x; go");
    EXPECT_STREQ(at, "rest");
    at = "{ a; { b } c }";
    EXPECT_EQ(CopyCommandBlock(at), "a; { b } c");
    at = "eval 1; go";
    EXPECT_EQ(CopyCommandBlock(at), "eval 1");
    EXPECT_STREQ(at, "; go");
    at = "   ";
    EXPECT_FALSE(CopyCommandBlock(at).has_value());
    at = "{ a; b";
    EXPECT_EQ(CopyCommandBlock(at), "a; b");
    // A count of one also shows that the well-formed texts above reported nothing.
    ASSERT_EQ(frame.errorBoxes.size(), 1u);
    EXPECT_EQ(frame.errorBoxes[0], "'}' missing, assumed at end of line\n");
    EXPECT_FALSE(CopyText(nullptr).has_value());
}

// ---------------------------------------------------------------- source lines

class SourceLines : public KernelTest {
protected:
    std::optional<std::string> line(const std::string& name, uint32_t n) { return ReadSourceLine(&name, n); }
};

TEST_F(SourceLines, LinesForwardBackwardAndNext)
{
    dir.write("a.c", "one\ntwo\nthree\nfour\nfive\nsix\nseven");  // the last line has no line feed
    const std::string a = dir.file("a.c");
    EXPECT_EQ(line(a, 5), "five");
    EXPECT_EQ(line(a, 3), "three");  // reopened
    EXPECT_EQ(line(a, 5), "five");
    EXPECT_EQ(line(a, 0), "six");
    EXPECT_EQ(line(a, 0), "seven");
    EXPECT_EQ(line(a, 0), std::nullopt);
    // Running off the end does not stop a numbered line from being read again.
    EXPECT_EQ(line(a, 7), "seven");
    EXPECT_EQ(line(a, 9), std::nullopt);
    ReadSourceLine(nullptr, 0);
}

TEST_F(SourceLines, TabsLineEndsAndLongLines)
{
    dir.write("t.c", "ab\tc\r\n\tx\n" + std::string(700, 'z') + "\nafter\n");
    const std::string t = dir.file("t.c");
    // Tabs fill up to the next multiple of four columns: two blanks after "ab", four at the start
    // of a line. The carriage return is dropped.
    EXPECT_EQ(line(t, 1), "ab  c");
    EXPECT_EQ(line(t, 2), "    x");
    EXPECT_EQ(line(t, 3), std::string(SOURCE_LINE_LENGTH, 'z'));
    // The cut-off part of the long line is skipped, not returned as a line of its own, so numbers
    // still match the file.
    EXPECT_EQ(line(t, 4), "after");
    // For a numbered line the failure comes back as the line's text; a request for the next line
    // gets no value.
    EXPECT_EQ(line("missing.c", 1), std::string("file not found: missing.c"));
    EXPECT_EQ(line("missing.c", 0), std::nullopt);
}

TEST_F(SourceLines, TheNameAsGivenThenEachDirectoryOfTheSearchPath)
{
    dir.write("src/s.c", "in src\n");
    dir.write("inc/s.c", "in inc\n");
    dir.write("inc/h.h", "header\n");
    dir.write("here.c", "current\n");
    // With no path an absolute name and a name in the current directory open.
    EXPECT_EQ(line(dir.file("src/s.c"), 1), "in src");
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(line("here.c", 1), "current");
    frame.settings.searchPath = "src|inc\\";
    // Both directories hold an s.c; the first in the path wins.
    EXPECT_EQ(line("s.c", 1), "in src");
    // Only inc has this file, so the search goes on past src and accepts a directory ending in a
    // backslash.
    EXPECT_EQ(line("h.h", 1), "header");
    // Neither directory has this one: the name as given still counts when a path is set.
    EXPECT_EQ(line("here.c", 1), "current");
    ReadSourceLine(nullptr, 0);
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace

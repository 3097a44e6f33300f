// The debugger's message texts, the main window's caption, the stop
// request of the stop poll and the one-line helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/run_state.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/message_texts.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

class MessageTexts : public UiTest {};

TEST_F(MessageTexts, RowsByNumberAndTheFallbackForNumbersWithoutOne)
{
    struct Case {
        int number;
        const char* text;
    };
    // A number with a row gives that row's text. Zero, a negative number, the gaps at 50 and 82,
    // and 100 all give the fallback, which carries the number itself: -7 becomes " **** Err -7
    // ****".
    const Case cases[] = {
        {1, "SOURCE DEBUGGER FOR"},
        {5, "can't open: "},
        {38, "Loading debug symbols"},
        {54, "variable can't be accessed"},
        {48, "not available here"},
        {47, "unknown type name"},
        {80, "Set up the emulator and strike \\ when ready"},
        {96, " Communication port:"},
        {99, " illegal term "},
        {50, " **** Err 50 ****"},
        {0, " **** Err 0 ****"},
        {82, " **** Err 82 ****"},
        {-7, " **** Err -7 ****"},
        {100, " **** Err 100 ****"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_STREQ(DebuggerMessageText(c.number), c.text);
    }
    // Adding or removing a row means changing this count too.
    EXPECT_EQ(DebuggerMessageTable().size(), 97u);
    // One buffer: the second call overwrites the first text.
    const char* first = DebuggerMessageText(11);
    const char* second = DebuggerMessageText(12);
    // Both pointers are the same, so the first now reads as message 12. A caller that needs a text
    // beyond the next call has to copy it.
    EXPECT_EQ(first, second);
    // The text of message 12, read through the pointer that was returned for 11.
    EXPECT_STREQ(first, "zero divide");
    // The kernel's rows are rows of this table with the same texts.
    for (const MessageRow& k : MessageTable()) {
        // A text found in both tables has to be changed in both, or this comparison fails.
        SCOPED_TRACE(k.number);
        EXPECT_STREQ(DebuggerMessageText(k.number), k.text);
    }
    for (const MessageRow& r : DebuggerMessageTable())
        EXPECT_LT(std::strlen(r.text), 255u);
    EXPECT_EQ(PrintDebuggerMessage(54), 1);
    EXPECT_TRUE(logged("Box Error: variable can't be accessed"));
}

TEST_F(MessageTexts, MainWindowCaptions)
{
    TitleContext loaded;
    loaded.programLoaded = true;
    loaded.programName = "prog.h12";
    TitleContext two = loaded;
    // Every bit except 0x10 is set; with this value core 0's place is written in the "Core 0 at"
    // form.
    two.twoCoreFlags = 0xFFFFFFEF;
    TitleContext none;
    TitleContext aborted = loaded;
    aborted.loadAborted = true;
    TitleContext second = loaded;
    // Core 1's place is appended to the caption already there, so this one ends with core 0's
    // place and its trailing blank.
    second.currentCaption = "Kiv (prog.h12)  main():main.c:12 ";
    struct Case {
        const TitleContext* context;
        const char* function;
        int core;
        std::string expected;
    };
    // An aborted load wins over a loaded program and drops the blank after "Kiv". A null function
    // leaves the place out, while "." leaves out only the function name. For core 1 a null
    // function returns the current caption unchanged.
    const Case cases[] = {
        {&aborted, "main", 0, "Kiv"},
        {&none, "main", 0, "Kiv "},
        {&none, nullptr, 0, "Kiv "},
        {&loaded, nullptr, 0, "Kiv (prog.h12)"},
        {&loaded, "main", 0, "Kiv (prog.h12)  main():main.c:12 "},
        {&loaded, ".", 0, "Kiv (prog.h12)  main.c:12 "},
        {&two, "main", 0, "Kiv (prog.h12)         Core 0 at main():main.c:12 "},
        {&second, "tick", 1, "Kiv (prog.h12)  main():main.c:12          Core 1 at tick():main.c:12"},
        {&second, ".", 1, "Kiv (prog.h12)  main():main.c:12          Core 1 at main.c:12"},
        {&second, nullptr, 1, "Kiv (prog.h12)  main():main.c:12 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ComposeMainWindowTitle(*c.context, "main.c", c.function, 12, c.core), c.expected);
    }
    // Long names are cut at the title buffer, for both cores.
    TitleContext big = loaded;
    big.programName = std::string(2000, 'p');
    EXPECT_EQ(ComposeMainWindowTitle(big, "f.c", "f", 1, 0).size(), TITLE_LIMIT);
    big.currentCaption = std::string(1020, 'c');
    // The caption kept from core 0 counts towards the limit as well: 1020 characters of it leave
    // only the rest for core 1's place.
    EXPECT_EQ(ComposeMainWindowTitle(big, std::string(5000, 'f'), "f", 1, 1).size(), TITLE_LIMIT);

    // Without a program, the caption the frame gets.
    SetMainWindowTitle("main.c", "main", 3, 0);
    EXPECT_EQ(MainWindowTitle(), "Kiv ");
}

TEST_F(MessageTexts, StopRequestsAndHelpers)
{
    struct Case {
        PolledMessage kind;
        uint32_t parameter;
        bool stop;
    };
    // The parameter counts only together with its kind: 27 stops as a character (Escape) but not
    // as another message.
    const Case cases[] = {
        {PolledMessage::Command, 1, true},     {PolledMessage::Command, 2, false},
        {PolledMessage::Character, 27, true},  {PolledMessage::Character, 'a', false},
        {PolledMessage::Other, 27, false},     {PolledMessage::Other, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStopRequest(c.kind, c.parameter), c.stop);
    // Both flags are set and the stop is cleared first, so the checks below can only pass through
    // the handler's own work.
    Frame().windows.running = true;
    TheFrame().refreshRun = true;
    ClearStop();
    HandleStopRequest();
    EXPECT_TRUE(StopRequested());
    EXPECT_FALSE(Frame().windows.running);
    EXPECT_FALSE(TheFrame().refreshRun);
    ClearStop();

    // Each colour byte becomes 255 minus itself, so green 0x80 turns into 0x7F; the top byte comes
    // out as zero, even from 0xAB.
    EXPECT_EQ(InvertColor(0x00FF8000), 0x00007FFFu);  // red 0, green 128, blue 255
    EXPECT_EQ(InvertColor(0xAB000000), 0x00FFFFFFu);

    struct Number {
        const char* text;
        int32_t value;
        int error;
    };
    // Blanks around an expression are accepted, but anything left over after it fails the whole
    // text: "12abc" gives 0 and -1, not 12.
    const Number numbers[] = {{"0x10", 16, 0}, {"2*3+1", 7, 0}, {" 12 ", 12, 0}, {"12abc", 0, -1}, {"1 2", 0, -1}};
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.text);
        // No case expects 99, so a success has to store its 0 as well.
        int error = 99;
        EXPECT_EQ(EvaluateNumber(n.text, &error), n.value);
        EXPECT_EQ(error, n.error);
    }
    int error = 0;
    EvaluateNumber("(", &error);
    // An unfinished expression reports a positive error, unlike the -1 for leftover text.
    EXPECT_GT(error, 0);
    EXPECT_FALSE(IsCtrlDeleteDown());
}

}  // namespace

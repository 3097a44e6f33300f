// kivdebug under a real X server (Xvfb) with a window manager (openbox),
// driven from the keyboard and the mouse with xdotool: F1 in a dialog and
// in an open menu, the Help menu and a right click on a C keyword open the
// help window at their places (its caption names the place); the Target menu's execution mode submenu;
// the event editor's digits-only fields and the events list's Print; the
// Symbol and C Function buttons of the "Data Window Address" dialog.
// Screenshots are kept in the build tree (kivdebug-screens/help-*.png).
// Skipped when the X tools are not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "debugger/ui/tests/x_screens_fixture.h"

namespace fs = std::filesystem;

namespace {

using x_screens::wait_for;

// A memory window of a session, at a place of the MDI client: left - 1,
// right - 1, top - 1, bottom - 1.
constexpr const char* memory_window_entry = "4294967295,499,304,479";

class HelpScreens : public x_screens::XScreensTest {
protected:
    HelpScreens() : XScreensTest("vt-help-screens") {}

    // F5 prints the active window (command 121), as its menu bar's Print.
    void SetUp() override { SetUpLoopProgram("[KeyBindings]\n<F5>=121,0,0,0\n"); }

    // The window of that name (a whole name), once it is shown; "" when it
    // does not come (a screenshot is kept).
    std::string shown(const std::string& name)
    {
        std::string id;
        wait_for([&] {
            id = shown_window(name);
            return !id.empty();
        });
        if (id.empty())
            x("import", {"-window", "root", (shots / ("help-" + name_of_test() + "-failed.png")).string()});
        return id;
    }
    // True once no window of that name is shown.
    bool gone(const std::string& name)
    {
        return wait_for([&] { return shown_window(name).empty(); });
    }
    // The names of the help windows shown (for a failure's message).
    std::string help_names()
    {
        return names_of(search({"--onlyvisible", "--name", "Kiv Help"}));
    }
    // The address of the data window that a session saved now keeps.
    unsigned long saved_window_address(const std::string& file)
    {
        to_command_window();
        send("session /s " + file);
        type("x 6*7", "6*7 = 42");
        const std::string saved = output(file);
        const size_t at = saved.find("\n1=D,");
        EXPECT_NE(at, std::string::npos) << saved;
        return at != std::string::npos ? std::stoul(saved.substr(at + 5), nullptr, 16) : 0;
    }
    // A hexadecimal value the command prints after "= 0x".
    unsigned long value_of(const std::string& command, const std::string& expect)
    {
        const std::string out = type(command, expect);
        const size_t at = out.find("= 0x");
        return at != std::string::npos ? std::stoul(out.substr(at + 4), nullptr, 16) : 0;
    }
};

}  // namespace

TEST_F(HelpScreens, F1InADialogAndInAMenuAndTheHelpMenuOpenTheHelpAtTheirPlaces)
{
    const pid_t debugger = StartKivdebug("start.cmd");
    ASSERT_GT(debugger, 0);
    to_command_window();

    // F1 in the Code Event Editor: its section of the windows and dialogs,
    // over the dialog; Escape closes the help, then the dialog.
    menu("e", {"c"});
    ASSERT_FALSE(shown("Code Event Editor").empty());
    keys({"F1"});
    ASSERT_FALSE(shown("Kiv Help - Windows and Dialogs: Code Event Editor").empty()) << help_names();
    ASSERT_NO_FATAL_FAILURE(screenshot("help-1-f1-in-the-code-event-editor"));
    keys({"Escape"});
    ASSERT_TRUE(gone("Kiv Help.*"));
    keys({"Escape"});
    ASSERT_TRUE(gone("Code Event Editor"));

    // F1 on Debug > Step (the third item): the menu closes, the help shows
    // the item.
    to_command_window();
    menu("d", {"Down", "Down", "F1"});
    ASSERT_FALSE(shown("Kiv Help - Menus: Step").empty()) << help_names();
    ASSERT_NO_FATAL_FAILURE(screenshot("help-2-f1-on-debug-step"));
    keys({"Escape"});
    ASSERT_TRUE(gone("Kiv Help.*"));

    // Help > On C Library (the Help menu is the one after Extensions).
    to_command_window();
    menu("x", {"Right", "Down", "Down", "Return"});
    ASSERT_FALSE(shown("Kiv Help - C Library").empty()) << help_names();
    ASSERT_NO_FATAL_FAILURE(screenshot("help-3-help-on-the-c-library"));
    keys({"Escape"});
    ASSERT_TRUE(gone("Kiv Help.*"));

    // Stopped in main: a right click on the keyword "for" of line 8 shows
    // the keyword's help.
    to_command_window();
    ASSERT_TRUE(typed("break main.c:9", "(on)"));
    ASSERT_TRUE(typed("go", "***** breakpoint"));
    x("xdotool", {"mousemove", "--window", window, "378", "229", "click", "3"});
    ASSERT_FALSE(shown("Kiv Help - C Language: for").empty()) << help_names();
    ASSERT_NO_FATAL_FAILURE(screenshot("help-3b-keyword-for"));
    keys({"Escape"});
    ASSERT_TRUE(gone("Kiv Help.*"));

    to_command_window();
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}

TEST_F(HelpScreens, TheTargetMenuEndsWithTheExecutionModeSubmenu)
{
    const pid_t debugger = StartKivdebug("start.cmd");
    ASSERT_GT(debugger, 0);
    to_command_window();

    // The Target menu's last item opens the submenu; its first item is
    // "Use Breakpoints" (F1 names it).
    to_command_window();
    menu("t", {"Up", "Right", "F1"});
    ASSERT_FALSE(shown("Kiv Help - Menus: Use Breakpoints").empty()) << help_names();
    keys({"Escape"});
    ASSERT_TRUE(gone("Kiv Help.*"));

    // "Use Step" chosen: the submenu's title names it and it is checked.
    to_command_window();
    menu("t", {"Up", "Right", "Down", "Return"});
    menu("t", {"Up", "Right", "Down"});
    ASSERT_NO_FATAL_FAILURE(screenshot("help-4-execution-mode-use-step"));
    keys({"F1"});
    ASSERT_FALSE(shown("Kiv Help - Menus: Use Step").empty()) << help_names();
    keys({"Escape"});
    ASSERT_TRUE(gone("Kiv Help.*"));

    to_command_window();
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}

TEST_F(HelpScreens, EventEditorFieldsTakeDigitsOnlyAndTheEventsListPrints)
{
    const pid_t debugger = StartKivdebug("start.cmd");
    ASSERT_GT(debugger, 0);
    to_command_window();

    // Letters typed into Start, End and Hit Count do not come: the
    // breakpoint is made on line 7 with the count 2.
    const size_t before = output().size();
    menu("e", {"c"});
    ASSERT_FALSE(shown("Code Event Editor").empty());
    menu("f");
    x("xdotool", {"type", "--delay", "15", "main"});
    menu("s");
    x("xdotool", {"type", "--delay", "15", "7x"});
    menu("e");
    x("xdotool", {"type", "--delay", "15", "z7"});
    menu("i");
    x("xdotool", {"type", "--delay", "15", "2y"});
    ASSERT_NO_FATAL_FAILURE(screenshot("help-5-event-editor-digits"));
    keys({"Return"});
    ASSERT_TRUE(gone("Code Event Editor"));
    ASSERT_TRUE(wait_for([&] {
        const std::string text = output();
        return text.size() > before && text.find("(count = 2, left = 2)", before) != std::string::npos;
    })) << output().substr(before);
    EXPECT_NE(output().find("main():7 ", before), std::string::npos) << output().substr(before);

    // Events > Browse, then its Print (F5): the print dialog.
    to_command_window();
    menu("e", {"Return", "F5"});
    ASSERT_FALSE(shown("Print").empty());
    ASSERT_NO_FATAL_FAILURE(screenshot("help-6-events-list-print"));
    keys({"Escape"});
    ASSERT_TRUE(gone("Print"));

    to_command_window();
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}

TEST_F(HelpScreens, SymbolAndFunctionButtonsMoveAMemoryWindow)
{
    const pid_t debugger = StartKivdebug("start.cmd");
    ASSERT_GT(debugger, 0);
    to_command_window();
    const unsigned long total = value_of("x /x &total", "&total = 0x");
    const unsigned long helper = value_of("x /x helper", "helper = 0x");
    ASSERT_TRUE(total != 0 && helper != 0);

    // A data window at 0x1000, at a known place.
    dir.write("data.ssn", std::string("[Options]\nTile=FREE\n[Windows]\nKiv=YES,0,0,1280,900\n"
                                      "Source=YES,4294967295,4294967295,500,300\nDisassembly=NO\n"
                                      "Command=YES,4294967295,484,1000,790\n[Data]\n1=D,1000,8,1,1,4,") +
                              memory_window_entry + "\n");
    dir.write("session.cmd", "session /l data.ssn\nx 6*7\n");
    type("input session.cmd", "6*7 = 42");

    // Its menu bar's "Address": the dialog; "&Symbol" opens the symbol
    // selection, the symbol picked moves the window to its value.
    const auto address_dialog = [&] {
        // The window's menu bar lies below its caption: "Address" first.
        click(291, 388);
        return shown("Data Window Address");
    };
    ASSERT_FALSE(address_dialog().empty());
    ASSERT_NO_FATAL_FAILURE(screenshot("help-7-data-window-address"));
    menu("s");
    ASSERT_FALSE(shown("Symbol Browser").empty());
    x("xdotool", {"type", "--delay", "15", "_total"});
    ASSERT_NO_FATAL_FAILURE(screenshot("help-8-symbol-button"));
    keys({"Return"});
    ASSERT_TRUE(gone("Symbol Browser"));
    ASSERT_TRUE(gone("Data Window Address"));
    ASSERT_NO_FATAL_FAILURE(screenshot("help-9-window-at-the-symbol"));
    EXPECT_EQ(saved_window_address("at-symbol.ssn"), total);

    // "&C Function": the function picked moves it to the function's entry.
    ASSERT_FALSE(address_dialog().empty());
    menu("c");
    ASSERT_FALSE(shown("Function Browser").empty());
    x("xdotool", {"type", "--delay", "15", "helper"});
    ASSERT_NO_FATAL_FAILURE(screenshot("help-10-c-function-button"));
    keys({"Return"});
    ASSERT_TRUE(gone("Function Browser"));
    ASSERT_TRUE(gone("Data Window Address"));

    EXPECT_EQ(saved_window_address("at-function.ssn"), helper);

    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}

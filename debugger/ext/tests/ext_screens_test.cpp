// kivdebug under a real X server (Xvfb) with a window manager (openbox)
// and the Qt test extension (qt_ext.cpp) found through ExtenPath: its menu
// between Extensions and Help, its items at the end of the File and
// Extensions menus and of a variable's popup, its code, data, function
// list and source browser windows, each chosen from the keyboard and the
// mouse with xdotool as a user chooses it, and the source browser moved
// and sized with the arrow keys after KIV_SC_MOVE and KIV_SC_SIZE.
// Screenshots are kept in the build tree (kivdebug-screens/ext-*.png).
// Skipped when the X tools are not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/ui/tests/x_screens_fixture.h"

namespace {

using x_screens::wait_for;

class ExtScreens : public x_screens::XScreensTest {
protected:
    ExtScreens() : XScreensTest("vt-ext-screens") {}

    void SetUp() override
    {
        SetUpLoopProgram();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The extension alone in a directory of the extension path.
        std::filesystem::create_directories(dir.file("extensions"));
        std::filesystem::copy_file(TESTEXT_QT, dir.file("extensions/testext_qt.so"));
        const std::string settings = dir.read("home/KIVDEBUG.INI");
        dir.write("home/KIVDEBUG.INI", "[OPTIONS]\nExtenPath=" + dir.file("extensions") + "\n" +
                                           settings.substr(settings.find('\n') + 1));
        dir.write("start.cmd", "output screens.out\nload prog.h12\nqx windows\nqx browse main.c\nqx where 15 3\n");
        ::setenv("VT_QT_EXT_LOG", dir.file("ext.log").c_str(), 1);
    }
    // True once the extension noted the text (a screenshot kept otherwise).
    bool noted(const std::string& text)
    {
        const bool seen = wait_for([&] { return output("ext.log").find(text) != std::string::npos; });
        if (!seen)
            x("import", {"-window", "root", (shots / ("ext-" + name_of_test() + "-failed.png")).string()});
        return seen;
    }
    // The place and size the extension noted last under that word.
    std::vector<int> place(const std::string& word)
    {
        const std::string log = output("ext.log");
        const size_t at = log.rfind(word + " ");
        std::istringstream numbers(at != std::string::npos ? log.substr(at + word.size()) : "");
        std::vector<int> box(4, -1);
        numbers >> box[0] >> box[1] >> box[2] >> box[3];
        return box;
    }
    // How often the extension noted the word.
    size_t occurrences(const std::string& word)
    {
        const std::string log = output("ext.log");
        size_t count = 0;
        for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1))
            ++count;
        return count;
    }
    // How many windows of the program are shown (a popup is one).
    size_t shown_windows()
    {
        const std::string ids = search({"--onlyvisible", "--class", "kivdebug"});
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), '\n'));
    }
};

}  // namespace

TEST_F(ExtScreens, TheExtensionsMenusPopupItemAndWindowsAreWhereTheApiPutThem)
{
    const pid_t debugger = StartKivdebug("start.cmd", "ext.log", "where ");
    ASSERT_GT(debugger, 0);
    EXPECT_NE(output("ext.log").find("init at 9\ncode window\ndata window\nfunctions window\nbrowse window\n"),
              std::string::npos)
        << output("ext.log");
    ASSERT_NO_FATAL_FAILURE(screenshot("ext-1-windows-and-menu-bar"));

    to_command_window();
    // Its own menu (Alt+S), between Extensions and Help; its item reads the
    // selection (none yet).
    menu("s");
    ASSERT_NO_FATAL_FAILURE(screenshot("ext-2-own-menu"));
    keys({"s"});
    ASSERT_TRUE(noted("menu none"));
    to_command_window();

    // The File menu's last items: Exit, then the extension's.
    menu("f", {"Up"});
    ASSERT_NO_FATAL_FAILURE(screenshot("ext-3-file-menu"));
    keys({"f"});
    ASSERT_TRUE(noted("file none"));
    to_command_window();

    // The Extensions menu: its three items, then the extension's.
    menu("x", {"Up"});
    ASSERT_NO_FATAL_FAILURE(screenshot("ext-4-extensions-menu"));
    keys({"t"});
    ASSERT_TRUE(noted("tool"));
    to_command_window();

    // A right click on "total" in the browser: the variable's popup ends
    // with the extension's item, which reads the word and its file.
    std::istringstream where(output("ext.log").substr(output("ext.log").find("where ") + 6));
    int gx = 0, gy = 0;
    where >> gx >> gy;
    const size_t windows = shown_windows();
    x("xdotool", {"mousemove", std::to_string(gx), std::to_string(gy), "click", "3"});
    ASSERT_TRUE(wait_for([&] { return shown_windows() > windows; })) << shown_windows();
    ASSERT_NO_FATAL_FAILURE(screenshot("ext-5-variable-popup"));
    keys({"Up", "Return"});
    ASSERT_TRUE(noted("variable popup main.c total")) << output("ext.log");

    // The browser's window moved, then sized, from the keyboard after
    // SetKivSubWindow's KIV_SC_MOVE and KIV_SC_SIZE: arrow keys, Return.
    for (const std::string how : {"move", "size"}) {
        SCOPED_TRACE(how);
        to_command_window();
        send("qx " + how);
        ASSERT_TRUE(noted(how + " 1")) << output("ext.log");
        const std::vector<int> from = place("from");
        keys({"Right", "Right", "Down", "Down", "Return"});
        to_command_window();
        const size_t places = occurrences("place ");
        send("qx place");
        ASSERT_TRUE(wait_for([&] { return occurrences("place ") > places; })) << output("ext.log");
        const std::vector<int> now = place("place");
        const std::vector<int> change = {now[0] - from[0], now[1] - from[1], now[2] - from[2], now[3] - from[3]};
        const std::vector<int> expected =
            how == "move" ? std::vector<int>{16, 16, 0, 0} : std::vector<int>{0, 0, 16, 16};
        EXPECT_EQ(change, expected) << output("ext.log");
    }
    ASSERT_NO_FATAL_FAILURE(screenshot("ext-6-browser-moved-and-sized"));

    to_command_window();
    ASSERT_NO_FATAL_FAILURE(QuitKivdebug(debugger));
}

// Both passes over the command-line switches.
#include "debugger/ui/model/switches.h"

#include <gtest/gtest.h>

#include "debugger/ui/model/frame_state.h"

namespace {

class Recorder : public StartSwitchActions {
public:
    std::vector<std::string> log;
    void SetQuiet() override { log.push_back("quiet"); }
    void SetDebugTrace() override { log.push_back("trace"); }
    void SetStartFile(std::string_view s) override { log.push_back("start " + std::string(s)); }
    void RefuseStartFile() override { log.push_back("refuse start"); }
    void SetSourcePath(std::string_view s) override { log.push_back("path " + std::string(s)); }
    void RunCommand(std::string_view s) override { log.push_back("docmd " + std::string(s)); }
    void ReportError(std::string_view s) override { log.push_back("error " + std::string(s)); }
};

struct EarlyCase {
    const char* line;
    bool splash, normalShow, quiet;
};

struct StartCase {
    std::string line;
    std::vector<std::string> log;
    std::optional<std::string> rest;
};

}  // namespace

TEST(Switches, FirstPass)
{
    const EarlyCase cases[] = {
        {"", true, true, false},
        {"-b prog.h12", false, true, false},
        {"-m", false, false, false},
        {"-b -m", false, false, false},
        {"-D -v", true, true, true},
        {"-i \"a b.cmd\" -b", false, true, false},  // a quoted argument is skipped whole
        {"-i a.cmd -b", false, true, false},
        {"-s x -p y -r -z -b", false, true, false},
        {"-q -b", true, true, false},  // an unknown letter ends the pass silently
        {"-vx -b", true, true, true},  // the switches end at the second letter
        {"prog.h12 -b", true, true, false},
    };
    for (const EarlyCase& c : cases) {
        FrameState frame;
        bool quiet = false;
        ParseEarlySwitches(c.line, frame, quiet);
        EXPECT_EQ(frame.splash, c.splash) << c.line;
        EXPECT_EQ(frame.normalShow, c.normalShow) << c.line;
        EXPECT_EQ(quiet, c.quiet) << c.line;
    }
}

TEST(Switches, SecondPass)
{
    const std::string long_name(260, 'f');
    const std::string longest_name(259, 'f');
    const std::string long_session(501, 's');
    const StartCase cases[] = {
        {"", {}, ""},
        {"prog.h12", {}, "prog.h12"},
        {"-D -b -m prog.h12", {}, "prog.h12"},
        {"-v -z", {"quiet", "trace"}, ""},
        {"-i cmds.txt prog.h12", {"start cmds.txt"}, "prog.h12"},
        {"-i \"my cmds.txt\" prog.h12", {"start my cmds.txt"}, "prog.h12"},
        // An unquoted -i argument ends at the first blank: the next word is the program.
        {"-i my cmds.txt", {"start my"}, "cmds.txt"},
        {"-p \"src|lib\" -r", {"path src|lib", "docmd remote"}, ""},
        {"-s demo.ssn", {"docmd session /l demo.ssn"}, ""},
        // Blanks, control characters and DEL are skipped after the letter.
        {"-i\t\x7f a.cmd", {"start a.cmd"}, ""},
        // A switch letter followed by another letter: that letter begins the program file.
        {"-vx rest", {"quiet"}, "x rest"},
        // Unknown letters, and letters outside 'D' .. 'D' + 54, are illegal.
        {"-q prog.h12", {"error Illegal Option: -q prog.h12"}, std::nullopt},
        {"-v -A x", {"quiet", "error Illegal Option: -A x"}, std::nullopt},
        {"-{", {"error Illegal Option: -{"}, std::nullopt},
        {"-", {"error Illegal Option: -"}, std::nullopt},
        {"-i \"unclosed", {"start unclosed"}, ""},
        // Over-long arguments are refused with a message.
        {"-i " + longest_name, {"start " + longest_name}, ""},
        {"-i " + long_name + " p", {"error Command File Name Too Long: " + long_name, "refuse start"}, "p"},
        {"-s " + long_session, {"error Session File Name Too Long: " + long_session}, ""},
    };
    for (const StartCase& c : cases) {
        Recorder r;
        std::optional<std::string> rest = ParseStartSwitches(c.line, r);
        EXPECT_EQ(r.log, c.log) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
}

TEST(Switches, JoinedArgumentsReadBack)
{
    // The program's arguments become one line that the passes read back.
    std::string line = JoinCommandLine({"-i", "my cmds.txt", "-b", "", "hello.h12"});
    EXPECT_EQ(line, "-i \"my cmds.txt\" -b \"\" hello.h12");
    Recorder r;
    EXPECT_EQ(ParseStartSwitches(JoinCommandLine({"-i", "my cmds.txt", "hello.h12"}), r), "hello.h12");
    EXPECT_EQ(r.log, std::vector<std::string>{"start my cmds.txt"});
}

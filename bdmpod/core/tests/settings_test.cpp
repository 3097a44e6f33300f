// Settings through the host's callbacks or "podcfg.ini", the connection
// settings' reading rules, host output, the trace, and the short-string
// functions the loaders share.
#include <cstring>

#include "bdmpod/core/checksums.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/errors.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "bdmpod/core/trace.h"

namespace pod_test {
namespace {

using namespace bdmpod;

// Builds the length-prefixed text that the _ngs exports take: a count byte, then the characters,
// with no terminating zero. The count is one byte, so the text may have at most 255 characters; an
// empty text becomes a single 0 byte.
std::vector<uint8_t> pstr(const std::string& text)
{
    std::vector<uint8_t> p(text.size() + 1);
    p[0] = static_cast<uint8_t>(text.size());
    std::memcpy(p.data() + 1, text.data(), text.size());
    return p;
}

class SettingsTest : public PodTest {};

TEST_F(SettingsTest, IntegersThroughTheHostsCallbacks)
{
    install_host();
    struct Case {
        std::string answer;
        int32_t expected;
    };
    // Hex is accepted as 12h, 0x1F or $20. Blanks behind a number are ignored, but a blank before
    // it makes the text no number, so "  9" gives the default 5, as do "abc" and the empty answer.
    const Case cases[] = {{"12h", 18}, {"0x1F", 31}, {"$20", 32}, {"-7", -7}, {"abc", 5}, {"", 5}, {"9  ", 9}, {"  9", 5}};
    for (const Case& c : cases) {
        // The override makes the host give this answer whatever section and key are asked for, so
        // both the internal function and the export are tested with it.
        current_host().answer_override = true;
        current_host().read_answer_override = c.answer;
        EXPECT_EQ(GET_INI_INTEGER("podcfg.ini", "STARTUP", "X", 5), c.expected) << c.answer;
        auto section = pstr("S"), key = pstr("K"), file = pstr("f");
        EXPECT_EQ(get_ini_integer_ngs(file.data(), section.data(), key.data(), 5), c.expected) << c.answer;
    }
    current_host().answer_override = false;
    // The callback gets the default as decimal text, trimmed section and key.
    current_host().reads.clear();
    GET_INI_INTEGER("podcfg.ini", " STARTUP ", " IO ", 15);
    EXPECT_EQ(current_host().reads, std::vector<std::string>{"STARTUP/IO=15"});
    PUT_INI_INTEGER("podcfg.ini", "STARTUP", "IO", -3);
    EXPECT_EQ(current_host().settings["STARTUP/IO"], "-3");
    // Booleans: nonzero numbers are 1, no number the default.
    auto file = pstr("f"), section = pstr("S"), key = pstr("B");
    // The default 2 is neither 0 nor 1, so "yes" giving 2 proves that the default came back and
    // not a converted value.
    for (auto [answer, expected] : {std::pair<std::string, uint8_t>{"7", 1}, {"0", 0}, {"yes", 2}}) {
        current_host().settings["S/B"] = answer;
        EXPECT_EQ(get_ini_boolean_ngs(file.data(), section.data(), key.data(), 2), expected) << answer;
    }
    // Writing normalises too: 9 is stored as "1".
    put_ini_boolean_ngs(file.data(), section.data(), key.data(), 9);
    EXPECT_EQ(current_host().settings["S/B"], "1");
}

TEST_F(SettingsTest, AStringDefaultIsCutToTheHostsBuffer)
{
    // A default of 255 characters fills the 249-character buffer only up to
    // its terminating zero; a host that empties the buffer gets the default.
    static size_t seen;
    // These are static because the callback is a plain function pointer and its lambda cannot
    // capture.
    static bool empty_it;
    THostCallbacks callbacks = host_callbacks();
    callbacks.settings_read = [](const char*, const char*, int32_t capacity, char* buffer, int32_t) {
        // The scan may run 16 characters past the capacity, so a default that was not cut would be
        // counted as too long instead of seeming to fit.
        seen = ::strnlen(buffer, static_cast<size_t>(capacity) + 16);
        if (empty_it)
            buffer[0] = '\0';
    };
    init_interface(&callbacks, 1);
    std::string fallback(255, 'd');
    auto file = pstr("f"), section = pstr("S"), key = pstr("K"), def = pstr(fallback);
    for (bool empty : {false, true}) {
        empty_it = empty;
        std::vector<uint8_t> result(256, 0);
        get_ini_string_ngs(result.data(), file.data(), section.data(), key.data(), def.data());
        EXPECT_EQ(seen, 248u);
        // An untouched buffer returns the cut text, 249 less the zero = 248 characters. An emptied
        // one returns the original default of 255, which never went through the buffer.
        EXPECT_EQ(result[0], empty ? 255 : 248);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(result.data() + 1), result[0]), fallback.substr(0, result[0]));
    }
}

TEST_F(SettingsTest, WithoutCallbacksTheFileBesideTheLibrary)
{
    PUT_INI_INTEGER("podcfg.ini", "STARTUP", "IO_DELAY_CNT", 33);
    ASSERT_TRUE(dir.exists("podcfg.ini"));
    EXPECT_NE(dir.read("podcfg.ini").find("IO_DELAY_CNT=33"), std::string::npos);
    // Section and key are found whatever their case.
    EXPECT_EQ(GET_INI_INTEGER("podcfg.ini", "startup", "io_delay_cnt", 0), 33);
    PUT_INI_STRING("podcfg.ini", "PORT", "IP", "10.0.0.2");
    EXPECT_EQ(GET_INI_STRING("podcfg.ini", "Port", "Ip", "x"), "10.0.0.2");
    // An empty section name gives the default, although the key exists under PORT.
    EXPECT_EQ(GET_INI_STRING("podcfg.ini", "", "Ip", "x"), "x");
    // The plug-ins' settings exports never touch the file.
    std::vector<uint8_t> result(256, 0);
    auto file = pstr("podcfg.ini"), section = pstr("PORT"), key = pstr("IP"), def = pstr("none");
    get_ini_string_ngs(result.data(), file.data(), section.data(), key.data(), def.data());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(result.data() + 1), result[0]), "none");
    put_ini_string_ngs(file.data(), section.data(), key.data(), def.data());
    EXPECT_EQ(GET_INI_STRING("podcfg.ini", "PORT", "IP", "x"), "10.0.0.2");
    // An unwritable folder: the write is dropped, reads give the default.
    SetLibraryFileName("/proc/no-such-folder/libbdmpod.so");
    PUT_INI_INTEGER("podcfg.ini", "STARTUP", "X", 1);
    EXPECT_EQ(GET_INI_INTEGER("podcfg.ini", "STARTUP", "X", 4), 4);
}

TEST_F(SettingsTest, ConnectionSettingsReadingRules)
{
    install_host();
    auto& s = current_host().settings;
    struct Case {
        std::map<std::string, std::string> values;
        uint16_t port;
        uint16_t code;
        bool show;
    };
    // A stored port is read as one more, 20 as 21 and 160 as 161, but 168 stays 168, and a missing
    // one gives 1. The speed code is capped at 4096. The dialog needs exactly "1", and
    // NOCONNECTIONGDLG overrides it.
    const Case cases[] = {
        {{{"STARTUP/PORT", "20"}}, 21, 0, false},
        {{{"STARTUP/PORT", "160"}, {"STARTUP/SHOWDIALOG", "1"}}, 161, 0, true},
        {{{"STARTUP/PORT", "168"}, {"STARTUP/SHOWDIALOG", "2"}}, 168, 0, false},
        {{{"STARTUP/IO_DELAY_CNT", "5000"}}, 1, 4096, false},
        {{{"UXD12/BDMClockSpeed", "77"}, {"STARTUP/SHOWDIALOG", "1"}, {"QZDEBUG/NOCONNECTIONGDLG", "1"}}, 1, 77, false},
    };
    for (const Case& c : cases) {
        // Keys left from the previous case would hide the defaults that this one expects.
        s.clear();
        for (const auto& [k, v] : c.values)
            s[k] = v;
        ReadConnectionSettings();
        EXPECT_EQ(SettingsPort, c.port);
        EXPECT_EQ(SpeedCode, c.code);
        EXPECT_EQ(ShowDialog, c.show);
    }
    // The speed is detected unless the file says it is set.
    s.clear();
    ReadConnectionSettings();
    EXPECT_EQ(read_communication_speed(), -1);
    // With the auto flag at 0 the stored code counts as known, so the reading changes from -1 to
    // 12.
    s["UXD12/BDMAutoSpeed"] = "0";
    s["STARTUP/IO_DELAY_CNT"] = "12";
    ReadConnectionSettings();
    EXPECT_EQ(read_communication_speed(), 12);
    // Written back: the auto flag as the inverse of the known flag, and the
    // whole set of keys.
    s.clear();
    // The map is empty before this call, so what follows was all written here, from the values of
    // the last read: code 12, known.
    WriteConnectionSettings();
    EXPECT_EQ(s["UXD12/BDMAutoSpeed"], "0");
    EXPECT_EQ(s["STARTUP/IO_DELAY_SET"], "1");
    EXPECT_EQ(s["UXD12/BDMClockSpeed"], "12");
    EXPECT_EQ(s["STARTUP/FREQ_FX"], "4");
    EXPECT_EQ(s["STARTUP/FREQ_QUOREL"], "1");
    EXPECT_EQ(s["UXD12/HIGHIODELAYCONSTFORPLL"], "40");
    // The total catches a key that is dropped or added without a check of its own; a new setting
    // has to raise it.
    EXPECT_EQ(s.size(), 29u);
}

TEST_F(SettingsTest, HostOutputLinesAndTheirPrefixes)
{
    WriteLineToHost("lost");  // no callback yet: nothing happens
    install_host();
    auto text = pstr("text");
    write_to_debug_ngs(text.data());
    writeln_to_debug_ngs(text.data());
    write_to_debug_ngs_error_color(text.data());
    writeln_to_debug_ngs_error_color(text.data());
    // A null text is written as an empty one, leaving the bare prefix. U marks normal output and E
    // the error colour.
    write_to_debug_ngs(nullptr);
    EXPECT_EQ(current_host().output, (std::vector<std::string>{"Utext", "Utext\n", "Etext", "Etext\n", "U"}));
    SetHostTerminating(true);
    WriteLineToHost("after");
    EXPECT_EQ(current_host().output.size(), 5u);
}

TEST_F(SettingsTest, ACommandAbortEndsTheCommandAndTheHostsOutput)
{
    install_host();
    // The abort sets the terminating state as well as throwing, so a line written after the
    // exception is caught is still dropped.
    EXPECT_THROW(RaiseCommandAbort(), CommandException);
    EXPECT_TRUE(HostTerminating());
    WriteLineToHost("after the abort");
    EXPECT_TRUE(current_host().output.empty());
}

TEST(Checksums, Crc8OfTheCheckString)
{
    const std::string check = "123456789";
    // 0xF4 is the known check value of the CRC-8 with polynomial 0x07 and a start value of 0; that
    // start value is also the result for empty input.
    EXPECT_EQ(Crc8(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xF4);
    EXPECT_EQ(Crc8({}), 0);
}

TEST(Trace, NestingAndItsErrorLine)
{
    static std::vector<std::string> lines;
    lines.clear();
    // The depth is shared by the whole process, so it is put back to 0 before the indentation is
    // compared.
    ResetTrace();
    TraceLine("before");  // no callback: nothing
    InstallTraceCallback([](const char* t) { lines.push_back(t); });
    // A name is written at the current depth and the depth grows afterwards, five blanks a level:
    // a has none, b five and x ten. Two leaves return to 0, so the third one writes the error
    // line.
    TraceEnter("a");
    TraceEnter("b");
    TraceLine("x");
    TraceLeave();
    TraceLeave();
    TraceLeave();
    RemoveTraceCallback();
    TraceLine("after");
    EXPECT_EQ(lines, (std::vector<std::string>{"UNIT:Callback has been attached!", "UNIT:a", "     UNIT:b",
                                               "          UNIT:x", "UNIT:DEBUGUXD : error in keeping routine depth",
                                               "UNIT:Detaching Debug Output!"}));
}

TEST(Timing, ZeroWaitsReadNoClockAndWaitsAdvanceIt)
{
    VirtualClock clock(0, 1);
    set_clock(&clock);
    WaitMicros(0);
    WaitMillis(0);
    // The clock starts at 0, so a wait that had read or moved it would show here.
    EXPECT_EQ(clock.peek(), 0);
    WaitMillis(3);
    EXPECT_EQ(clock.peek(), 3000);
    // The clock is a local object and must be unhooked before it goes out of scope.
    set_clock(nullptr);
}

TEST(ShortStrings, NumbersTextsAndFileNames)
{
    struct Number {
        const char* text;
        std::optional<int32_t> value;
    };
    // A prefix or suffix without digits is no number, nor are digits with a blank between them.
    // Hex may use all 32 bits, so 0xFFFFFFFF is -1, while decimal 2147483648 is one above the
    // largest int32_t and is refused.
    const Number numbers[] = {{"0x1F", 31}, {"1Fh", 31},       {"$1f", 31},        {"h", std::nullopt},
                              {"-12", -12}, {"12  ", 12},      {"0x", std::nullopt}, {"", std::nullopt},
                              {"1 2", std::nullopt}, {"0xFFFFFFFF", -1}, {"2147483648", std::nullopt}};
    for (const Number& n : numbers)
        EXPECT_EQ(TextToLong(n.text), n.value) << n.text;
    EXPECT_EQ(TextToWord("65535"), 65535);
    EXPECT_EQ(TextToWord("65536"), std::nullopt);
    EXPECT_EQ(TextToWord("-1"), std::nullopt);

    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(WordToHex(0xBEEF), "BEEF");
    EXPECT_EQ(LongToHex(0x1234ABCD), "1234ABCD");
    EXPECT_EQ(Int64ToHexTrimmed(0x0000ABCD, 0), "ABCD");
    EXPECT_EQ(Int64ToHexTrimmed(0, 0), "0");
    // The low half comes first in the arguments. Below a nonzero high half it keeps its leading
    // zeros, so 5 and 1 give 1 followed by 00000005.
    EXPECT_EQ(Int64ToHexTrimmed(5, 1), "100000005");
    EXPECT_EQ(BoolToText(2), "TRUE");
    EXPECT_EQ(PadLeftWith("5", '0', 2), "05");
    // The result is held to 255 characters, the most a short string can have, even though both the
    // text and the width are larger.
    EXPECT_EQ(PadRight(std::string(300, 'a'), 400).size(), 255u);
    EXPECT_EQ(TrimText("\t a b \n"), "a b");
    // A run of delimiters counts as one and leading ones make no empty word. Words are numbered
    // from 1, and a number past the last gives an empty text.
    EXPECT_EQ(WordCount("  one,two  three", " ,"), 3u);
    EXPECT_EQ(ExtractWord(2, "  one,two  three", " ,"), "two");
    EXPECT_EQ(ExtractWord(4, "one", " "), "");

    // A drive, an empty path and a path that already ends in a slash stay as they are.
    EXPECT_EQ(AddBackslash("C:"), "C:");
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/opt/kit/"), "/opt/kit/");
    EXPECT_EQ(AddBackslash("/opt/kit"), "/opt/kit/");
    EXPECT_EQ(JustPathName("/opt/kit/lib.so"), "/opt/kit");
    // A file in the root keeps the slash as its folder; cut to nothing, it would look like a name
    // without a path.
    EXPECT_EQ(JustPathName("/lib.so"), "/");
    EXPECT_EQ(JustPathName("lib.so"), "");
    EXPECT_EQ(JustFileName("/opt/kit/lib.so"), "lib.so");
    // A dot in a folder name is not an extension, so the new one is appended to the file name.
    EXPECT_EQ(ForceExtension("/a.b/name", "sr"), "/a.b/name.sr");
    EXPECT_EQ(ForceExtension("/a/name.s19", "sr"), "/a/name.sr");
    EXPECT_EQ(ForceExtension("", "sr"), "");
    EXPECT_EQ(HiWord(0x12345678), 0x1234);
    EXPECT_EQ(LoWord(0x12345678), 0x5678);
    // As a pattern this would match the existing stat file, so the false result shows that names
    // with wildcards are turned down.
    EXPECT_FALSE(FileExistsNoWildcards("/proc/self/stat*"));
    EXPECT_TRUE(FileExistsNoWildcards("/proc/self/stat"));
}

}  // namespace
}  // namespace pod_test

// The settings file: fonts, colours and positions in their texts, the
// layout decisions, and the frame's geometry.
#include <cstdint>

#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

class SettingsTest : public UiTest {};

}  // namespace

TEST(FontValue, ParseAndFormat)
{
    LogicalFont standard;
    EXPECT_EQ(FormatFontValue(standard), "-13,0,0,0,400,0,0,0,0,1,2,1,49,Courier");
    EXPECT_EQ(ParseFontValue("-13,0,0,0,400,0,0,0,0,1,2,1,49,Courier"), standard);

    struct Case {
        std::string value;
        bool valid;
        std::string face;
    };
    const Case cases[] = {
        {"-16,0,0,0,700,1,0,0,0,1,2,1,49,Lucida Console", true, "Lucida Console"},
        {"-16, 0, 0, 0, 700, 1,0,0,0,1,2,1,49,Mono", true, "Mono"},       // blanks before numbers
        {"-16,0,0,0,700,1,0,0,0,1,2,1,49,", true, ""},                    // an empty face
        {"-16,0,0,0,700,1,0,0,0,1,2,1,49,a,b", true, "a,b"},              // the rest of the value
        {"-16,0,0,0,700 1,0,0,0,1,2,1,49,Mono", false, ""},               // a missing comma
        {"-16,0,0,0,700,1,0,0,0,1,2,1,49", false, ""},                    // no comma before the face
        {"-16,0,0", false, ""},
        {"", false, ""},
        {std::string("-16,0,0,0,700,1,0,0,0,1,2,1,49,") + std::string(40, 'F'), true, std::string(31, 'F')},
    };
    for (const Case& c : cases) {
        std::optional<LogicalFont> f = ParseFontValue(c.value);
        ASSERT_EQ(f.has_value(), c.valid) << c.value;
        if (f) {
            EXPECT_EQ(f->face, c.face) << c.value;
        }
    }
    // The byte fields take the low byte; the weight keeps 32 bits.
    std::optional<LogicalFont> f = ParseFontValue("4294967284,0,0,0,4294967295,257,0,0,0,1,2,1,305,X");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->height, -12);
    EXPECT_EQ(f->weight, -1);
    EXPECT_EQ(f->italic, 1);
    EXPECT_EQ(f->pitchAndFamily, 0x31);
    EXPECT_EQ(FormatFontValue(*f), "-12,0,0,0,4294967295,1,0,0,0,1,2,1,49,X");
}

TEST_F(SettingsTest, FontsFollowNewFonts)
{
    // NEWFONTS absent: every view takes the default font and NEWFONTS is written.
    write_ini("[Fonts]\nSource_Font=-20,0,0,0,700,0,0,0,0,1,2,1,49,Mono\n");
    ReadDisplaySettings(ScreenMetrics{});
    for (const ViewFont& f : TheDisplaySettings().fonts)
        EXPECT_EQ(f.record, LogicalFont{});
    EXPECT_EQ(ReadSetting("OPTIONS", "NEWFONTS", ""), "YES");
    // The next start reads [Fonts]; a malformed entry gives the default.
    write_ini("[OPTIONS]\nNEWFONTS=yes\n[Fonts]\nSource_Font=-20,0,0,0,700,0,0,0,0,1,2,1,49,Mono\n"
              "Stack_Font=-20,0,0,0,700,0,0,0,0,1,2,1 49,Mono\n");
    ReadDisplaySettings(ScreenMetrics{});
    EXPECT_EQ(TheDisplaySettings().fonts[FONT_SOURCE].record.face, "Mono");
    EXPECT_EQ(TheDisplaySettings().fonts[FONT_SOURCE].record.height, -20);
    EXPECT_EQ(TheDisplaySettings().fonts[FONT_STACK].record, LogicalFont{});
    EXPECT_EQ(ReadSetting("OPTIONS", "NEWFONTS", ""), "YES");
}

TEST_F(SettingsTest, ColoursAndPositionsRoundTrip)
{
    ReadDisplaySettings(ScreenMetrics{});
    DisplaySettings& s = TheDisplaySettings();
    EXPECT_EQ(s.assembler, 0xFFFFu);
    EXPECT_EQ(GetDisplayColor(5), 0xFF0000u);
    EXPECT_EQ(GetDisplayColor(12), 0xFFu);
    EXPECT_EQ(GetDisplayColor(19), GetDisplayColor(1));
    s.positions[POS_MAIN] = {-4, -8, 1200, 900};
    s.source = 0x123456;
    SetDisplayColor(17, 0xABCDEF);
    ReadWindowPositions({0, 0, 1000, 800});
    WriteDisplaySettings();
    std::string text = ini();
    EXPECT_NE(text.find("Left=4294967292    /* Left side of Main Window */"), std::string::npos) << text;
    EXPECT_NE(text.find("Source=0x123456    /* Color for Source Highlight */"), std::string::npos);
    EXPECT_NE(text.find("Assembler=0xFFFF    /* Color for Assembler Highlihgt */"), std::string::npos);
    EXPECT_NE(text.find("Top=20    /* Top of Command Window */"), std::string::npos);
    EXPECT_NE(text.find("Assembler_Font=-13,0,0,0,400,0,0,0,0,1,2,1,49,Courier"), std::string::npos);
    EXPECT_NE(text.find("LOAD_SYMB_ONLY=N"), std::string::npos);
    // [SrcWindow] only once the main window closed.
    EXPECT_EQ(text.find("[SrcWindow]"), std::string::npos);

    ResetDisplaySettings();
    ReadDisplaySettings(ScreenMetrics{});
    EXPECT_EQ(TheDisplaySettings().positions[POS_MAIN], (Rect{-4, -8, 1200, 900}));
    EXPECT_EQ(TheDisplaySettings().source, 0x123456u);
    EXPECT_EQ(GetDisplayColor(17), 0xABCDEFu);
    EXPECT_EQ(GetDisplayColor(18), 0xFF00u);
}

TEST_F(SettingsTest, WindowPositionDefaults)
{
    ScreenMetrics m;
    m.captionHeight = 22;
    m.hScrollHeight = 16;
    ReadDisplaySettings(m);
    write_ini("[RegWindow]\nLeft=5 ; a comment\nRight=0x40\n");
    ReadWindowPositions({0, 0, 1000, 800});
    const DisplaySettings& s = TheDisplaySettings();
    EXPECT_EQ(s.positions[POS_MONITOR], (Rect{0, 0, 375, 238}));
    EXPECT_EQ(s.positions[POS_STACK], (Rect{500, 0, 1000, 238}));
    EXPECT_EQ(s.positions[POS_REGISTER], (Rect{5, 0, 64, 100}));
    EXPECT_EQ(s.positions[POS_COMMAND], (Rect{20, 20, 350, 100}));
    EXPECT_EQ(s.memoryDefault, (Rect{0, 0, 500, 238}));
}

TEST_F(SettingsTest, SourceWindowFromExtremeSavedPositions)
{
    write_ini("[SrcWindow]\nLeft=2147483648\nTop=2147483647\nRight=2147483647\nBottom=-2147483648\n");
    // The screen of 1024 x 768: a window as wide as it, of no height, at its
    // bottom.
    const Rect r = SavedSourceRect({0, 0, 1024, 768}, ScreenMetrics{});
    EXPECT_EQ(r, (Rect{0, 768, 1024, 768}));
}

// Places from the settings file are clamped to the screen before a window
// is made: an absurd one (the 32-bit ends) opens no window larger than the
// screen, nor one off it; a place on the screen stays as it is.
TEST_F(SettingsTest, FreeWindowPlacesAreClampedToTheScreen)
{
    ScreenMetrics m;
    m.screenWidth = 1280;
    m.screenHeight = 900;
    ReadDisplaySettings(m);
    TheFrame().arrangement = ARRANGE_FREE;
    struct Case {
        const char* place;
        Rect expected;
    } cases[] = {
        {"Left=-2147483648\nTop=-2147483648\nRight=2147483647\nBottom=2147483647", {0, 0, 1280, 900}},
        {"Left=2147483647\nTop=2147483647\nRight=2147483647\nBottom=2147483647", {1280, 900, 1280, 900}},
        {"Left=-5000\nTop=100\nRight=-4000\nBottom=300", {0, 100, 1000, 300}},
        {"Left=1000\nTop=800\nRight=1400\nBottom=1000", {880, 700, 1280, 900}},
        {"Left=560\nTop=0\nRight=1010\nBottom=380", {560, 0, 1010, 380}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        write_ini(std::string("[DisaWindow]\n") + c.place + "\n");
        ReadWindowPositions({0, 0, 1280, 900});
        const std::optional<Rect> r = FreeWindowPlace(ViewKind::Disassembly);
        if (c.expected.width() == 0) {
            EXPECT_FALSE(r);  // nothing of it is left: the window takes its own place
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.expected);
    }
}

TEST_F(SettingsTest, FontAndColourChoices)
{
    ReadDisplaySettings(ScreenMetrics{});
    ui.chosenFont.face = "Mono";
    ui.chosenFont.height = -15;
    FrameCommand(407);
    for (const ViewFont& f : TheDisplaySettings().fonts)
        EXPECT_EQ(f.record.face, "Mono");
    std::vector<std::string> changed;
    for (const std::string& line : ui.log)
        if (line.rfind("FontChanged", 0) == 0)
            changed.push_back(line);
    EXPECT_EQ(changed, (std::vector<std::string>{"FontChanged 5", "FontChanged 0", "FontChanged 4", "FontChanged 3",
                                                 "FontChanged 2", "FontChanged 6", "FontChanged 1", "FontChanged 7"}));
    // A cancelled choice changes nothing.
    ui.chooseFont = false;
    ui.chosenFont.face = "Other";
    FrameCommand(406);
    EXPECT_EQ(TheDisplaySettings().fonts[FONT_COMMAND].record.face, "Mono");

    // Colours: 414 sets entry 12; 418 and 419 fall to the source colour.
    FrameCommand(414);
    EXPECT_EQ(GetDisplayColor(12), ui.chosenColour);
    EXPECT_EQ(TheDisplaySettings().bkptOn, ui.chosenColour);
    ui.chosenColour = 0x0F0F0F;
    FrameCommand(418);
    EXPECT_EQ(TheDisplaySettings().source, 0x0F0F0Fu);
    ui.chooseColour = false;
    ui.chosenColour = 1;
    FrameCommand(426);
    EXPECT_EQ(GetDisplayColor(18), 0xFF00u);
}

TEST_F(SettingsTest, RestoreLayoutDecisions)
{
    // A file without [LayOut] leaves "Save Configuration on Exit" on.
    RestoreLayout();
    EXPECT_TRUE(TheDisplaySettings().saveOnExit);
    EXPECT_TRUE(ui.log.empty());
    // Only the capital letters Y and I count; "yes" is not recognised.
    write_ini("[LayOut]\nSave=NO\nStack=ICONIC\nLocals=yes\nGlobals=Y\nCommand=YES\n");
    RestoreLayout();
    EXPECT_FALSE(TheDisplaySettings().saveOnExit);  // 112 sent: the flag follows the file
    EXPECT_TRUE(Frame().windows.stackWindowShown);
    EXPECT_TRUE(logged("MinimiseView 3"));
    EXPECT_FALSE(logged("ToggleLocalsWindow"));
    EXPECT_TRUE(logged("ToggleGlobalsWindow"));
    EXPECT_TRUE(logged("ShowCommandWindow 1"));

    ui.log.clear();
    write_ini("[LayOut]\nRegisters=I\nDisassembly=NO\n");
    RestoreTargetViews();
    EXPECT_TRUE(logged("ShowRegisterWindow 1"));
    EXPECT_TRUE(logged("MinimiseView 2"));
    EXPECT_FALSE(logged("ShowDisassemblyWindow 1"));
}

TEST_F(SettingsTest, SaveLayoutStates)
{
    ui.views = {ViewKind::Registers, ViewKind::Command, ViewKind::Stack};
    ui.minimised = {ViewKind::Command};
    Frame().windows.stackWindowShown = true;
    TheFrame().localsShown = true;
    TheFrame().arrangement = ARRANGE_VERTICAL;
    SaveLayout();
    EXPECT_EQ(ReadSetting("LayOut", "Save", ""), "YES");
    EXPECT_EQ(ReadSetting("LayOut", "Registers", ""), "YES");
    EXPECT_EQ(ReadSetting("LayOut", "Command", ""), "ICONIC");
    EXPECT_EQ(ReadSetting("LayOut", "Disassembly", ""), "NO");
    EXPECT_EQ(ReadSetting("LayOut", "Stack", ""), "YES");
    EXPECT_EQ(ReadSetting("LayOut", "Monitors", ""), "NO");
    EXPECT_EQ(ReadSetting("LayOut", "Locals", ""), "YES");
    EXPECT_EQ(ReadSetting("LayOut", "Globals", ""), "NO");
    EXPECT_EQ(ReadSetting("Options", "Tile", ""), "VERTICAL");
    const std::pair<const char*, int> tiles[] = {{"horizontal", 191}, {"Vertical", 192}, {"free", 193},
                                                 {"Cascade", 190},    {"", 190},          {"x", 190}};
    for (auto [text, arrangement] : tiles)
        EXPECT_EQ(ArrangementFromText(text), arrangement) << text;
}

TEST(FrameGeometry, ArrangeFrame)
{
    FrameGeometryInput in;
    in.client = {0, 0, 800, 600};
    in.toolBarExists = true;
    in.toolBarHeight = 28;
    in.statusBarExists = in.statusBarShown = true;
    in.statusBarHeight = 23;
    FrameGeometry g = ComputeFrameGeometry(in, true);
    EXPECT_FALSE(g.browser);
    EXPECT_EQ(g.mdiClient, (Rect{0, 28, 800, 28 + 549 + 1}));
    EXPECT_EQ(g.statusBar, (Rect{0, 577, 800, 600}));
    EXPECT_EQ(g.toolBar, (Rect{0, 0, 800, 28}));
    // Without the status bar the MDI client grows by its height.
    in.statusBarExists = in.statusBarShown = false;
    FrameGeometry g2 = ComputeFrameGeometry(in, true);
    EXPECT_EQ(g2.mdiClient.height(), g.mdiClient.height() + 23);
    EXPECT_FALSE(g2.statusBar);
    // A project browser takes the left of the client; a hidden one nothing.
    in.browserExists = true;
    in.browserWidth = 150;
    FrameGeometry g3 = ComputeFrameGeometry(in, false);
    EXPECT_EQ(g3.browser, (Rect{0, 28, 150, 601}));
    EXPECT_EQ(g3.mdiClient.left, 150);
    EXPECT_FALSE(g3.toolBar);
    in.browserHidden = true;
    EXPECT_EQ(ComputeFrameGeometry(in, false).mdiClient.left, 0);
}

TEST(FrameGeometry, MainWindowPlacement)
{
    ScreenMetrics m;
    m.screenWidth = 1024;
    m.screenHeight = 768;
    // The whole screen: "full", 20 smaller and moved by 10.
    MainWindowPlacement full = PlaceMainWindow({0, 0, 1024, 768}, m);
    EXPECT_TRUE(full.full);
    EXPECT_EQ(full.rect, (Rect{10, 10, 1014, 758}));
    // At least half the screen in each direction.
    MainWindowPlacement small = PlaceMainWindow({100, 50, 200, 100}, m);
    EXPECT_FALSE(small.full);
    EXPECT_EQ(small.rect, (Rect{100, 50, 612, 434}));
    // Saved coordinates at either end of the 32-bit range give a rectangle
    // the window system can take, with no overflow on the way.
    const Rect extremes[] = {{0, INT32_MIN, 1024, 768},
                             {INT32_MIN, 0, INT32_MAX, 768},
                             {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                             {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}};
    for (const Rect& saved : extremes) {
        const Rect r = PlaceMainWindow(saved, m).rect;
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>{r.left, r.top, r.right, r.bottom}));
        for (int v : {r.left, r.top, r.right, r.bottom}) {
            EXPECT_GE(v, -32768);
            EXPECT_LE(v, 32767);
        }
        EXPECT_GE(r.right, r.left);
        EXPECT_GE(r.bottom, r.top);
        // On the screen, no larger than it.
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 1024);
        EXPECT_LE(r.bottom, 768);
    }
}

TEST(FrameGeometry, TileRects)
{
    const Rect area{0, 0, 600, 400};
    // Two children: side by side (vertical tiling) or stacked (horizontal).
    EXPECT_EQ(TileRects(2, area, false), (std::vector<Rect>{{0, 0, 300, 400}, {300, 0, 600, 400}}));
    EXPECT_EQ(TileRects(2, area, true), (std::vector<Rect>{{0, 0, 600, 200}, {0, 200, 600, 400}}));
    EXPECT_EQ(TileRects(3, area, true).size(), 3u);
    EXPECT_EQ(TileRects(3, area, true)[2], (Rect{0, 266, 600, 399}));
    // Five children: a grid whose last column takes the rest.
    std::vector<Rect> five = TileRects(5, area, false);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[0], (Rect{0, 0, 300, 200}));
    EXPECT_EQ(five[2], (Rect{300, 0, 600, 133}));
    EXPECT_EQ(five[4], (Rect{300, 266, 600, 399}));
    EXPECT_TRUE(TileRects(0, area, false).empty());
    EXPECT_EQ(TileRects(1, area, false), (std::vector<Rect>{area}));
}

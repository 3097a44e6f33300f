// `DisplaySettings`: the eight view fonts, the colours, the main window
// position and the saved positions of the tool windows, read from and
// written to "KIVDEBUG.INI"; the code-view colour table; the font and
// colour choices of the Setup menu.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "debugger/ui/model/frame_ui.h"

// A logical font record. The face name holds at most 31 characters (its
// 32-byte field with the terminator); longer names are cut there.
constexpr size_t FONT_FACE_LIMIT = 31;
struct LogicalFont {
    int32_t height = -13;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 1;
    uint8_t clipPrecision = 2;
    uint8_t quality = 1;
    uint8_t pitchAndFamily = 0x31;  // fixed pitch, modern family
    std::string face = "Courier";
    bool operator==(const LogicalFont&) const = default;
};

// The eight view fonts, in the order they are read.
enum FontSlot { FONT_ASSEMBLER, FONT_COMMAND, FONT_MEMORY, FONT_MONITOR, FONT_REGISTER, FONT_SOURCE, FONT_STACK,
                FONT_BROWSER, FONT_COUNT };
struct ViewFont {
    LogicalFont record;
    bool deleteAtExit = true;  // cleared for the stock fixed font
    uint32_t textColour = 0;
};

// The [Fonts] key of a slot ("Assembler_Font" ...).
const char* FontKey(FontSlot slot);
// A [Fonts] value: fourteen comma-separated fields, the face name last.
std::optional<LogicalFont> ParseFontValue(std::string_view value);
std::string FormatFontValue(const LogicalFont& font);

// Colours (0x00BBGGRR). The [Colors] keys in their table order.
struct ColourKey {
    const char* key;
    uint32_t fallback;
    const char* comment;
    int tableEntry;  // entry of the code-view colour table, or -1
};
std::span<const ColourKey> ColourKeys();
// The code-view colour table: 19 entries; codes outside 0-18 are ignored.
constexpr int COLOUR_TABLE_SIZE = 19;
void SetDisplayColor(int code, uint32_t colour);
uint32_t GetDisplayColor(int code);

// The window position sections, their comment names and their rectangles.
enum PositionSlot { POS_MAIN, POS_SOURCE, POS_MONITOR, POS_STACK, POS_COMMAND, POS_DISASSEMBLY, POS_LOCALS,
                    POS_GLOBALS, POS_REGISTER, POS_COUNT };
const char* PositionSection(PositionSlot slot);
const char* PositionWindowName(PositionSlot slot);

// Screen metrics read at start (pixels).
struct ScreenMetrics {
    int screenWidth = 1024, screenHeight = 768;
    int menuHeight = 20, captionHeight = 20;
    int frameWidth = 4, frameHeight = 4;
    int hScrollHeight = 16, vScrollWidth = 16;
};

struct DisplaySettings {
    std::array<ViewFont, FONT_COUNT> fonts;
    uint32_t assembler = 0xFFFF;
    uint32_t bkptOn = 0xFF;
    uint32_t bkptOff = 0xFF00;
    uint32_t source = 0xFF0000;
    uint32_t instruction = 0xFF0000;
    std::array<uint32_t, 16> customColours{};
    std::array<Rect, POS_COUNT> positions{};
    bool sourcePositionSet = false;  // [SrcWindow], once the main window closed
    Rect memoryDefault;              // a new memory window (not saved)
    ScreenMetrics metrics;
    bool saveOnExit = true;  // "Save Configuration on Exit", menu 112
};
DisplaySettings& TheDisplaySettings();
void ResetDisplaySettings();

// Reads the fonts, the colours and the main window position at start.
void ReadDisplaySettings(const ScreenMetrics& metrics);
// A [Fonts] entry: none when NEWFONTS does not begin with Y or y, or the
// value is malformed (NEWFONTS is then written "YES" all the same).
std::optional<LogicalFont> ReadFontSetting(std::string_view key);
void WriteFontSetting(std::string_view key, const LogicalFont& font);
void WriteDisplaySettings();
// The positions of the tool windows; defaults from the main window's
// screen rectangle after its creation.
void ReadWindowPositions(const Rect& main);
void SaveSettingsAtExit();

// The Setup menu's font (401-409) and colour (411-426) choices.
void ChooseDisplayFont(int id);
void ChooseDisplayColor(int id);

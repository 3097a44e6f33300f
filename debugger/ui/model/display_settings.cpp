#include "debugger/ui/model/display_settings.h"

#include <cstdio>

#include "debugger/kernel/format.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/settings_file.h"

namespace {

constexpr const char* font_keys[FONT_COUNT] = {"Assembler_Font", "Command_Font",  "Memory_Font", "Monitor_Font",
                                               "Register_Font",  "Source_Font",   "Stack_Font",  "Browser_Font"};
// The order WriteDisplaySettings writes them.
constexpr FontSlot font_write_order[FONT_COUNT] = {FONT_ASSEMBLER, FONT_BROWSER,  FONT_COMMAND, FONT_MEMORY,
                                                   FONT_MONITOR,   FONT_REGISTER, FONT_SOURCE,  FONT_STACK};

constexpr ColourKey colour_keys[] = {
    {"Assembler", 0xFFFF, "    /* Color for Assembler Highlihgt */", -1},
    {"BkptOn", 0xFF, "    /* Color for Active Breakpoints */", -1},
    {"BkptOff", 0xFF00, "    /* Color for Suspended Breakpoints */", -1},
    {"Source", 0xFF0000, "    /* Color for Source Highlight */", -1},
    {"Instruction", 0xFF0000, "    /* Color for Instruction Highlight */", -1},
    {"C_Keyword", 0xFF0000, "    /* Color for C Keywords */", 5},
    {"C_Library", 0xFF, "    /* Color for C Library functions */", 6},
    {"Comments", 0x8000, "    /* Color for C Comments */", 7},
    {"Memory", 0xFF, "    /* Color for Memory Data Window Highlight */", 10},
    {"Assembler_Mnemonics", 0xFF, "    /* Color for Instruction Mnemonics Highlight */", 11},
    {"Preprocessor", 0x828282, "    /* Color for Preprocessor Directives */", 14},
    {"Defines", 0x4080, "    /* Color for Defines */", 16},
    {"Typedefs", 0x4080FF, "    /* Color for Typedefs */", 17},
    {"Search", 0xFF00, "    /* Color for Search */", 18},
};

constexpr uint32_t default_colour_table[COLOUR_TABLE_SIZE] = {
    0x000000, 0x000000, 0x0000FF, 0xFF0000, 0x008000, 0xFF0000, 0x0000FF, 0x008000, 0x004080, 0x0080FF,
    0x0000FF, 0x0000FF, 0x0000FF, 0x00FF00, 0x828282, 0x828282, 0x004080, 0x4080FF, 0x00FF00,
};

constexpr const char* position_sections[POS_COUNT] = {"KivWindow",  "SrcWindow",    "MonWindow",
                                                      "StackWindow", "CmdWindow",   "DisaWindow",
                                                      "LocalsWindow", "GlobalsWindow", "RegWindow"};
constexpr const char* position_names[POS_COUNT] = {"Main Window",   "Source Window",  "Monitor Window",
                                                   "Stack Window",  "Command Window", "Disa Window",
                                                   "Locals Window", "Globals Window", "Register Window"};

DisplaySettings settings;
uint32_t colour_table[COLOUR_TABLE_SIZE];
bool colour_table_ready = false;

void ensure_colour_table()
{
    if (!colour_table_ready) {
        std::copy(std::begin(default_colour_table), std::end(default_colour_table), colour_table);
        colour_table_ready = true;
    }
}

std::string hex_colour(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", colour);
    return text;
}

// A colour setting, or the fallback when missing or without a number.
uint32_t read_colour(const char* key, uint32_t fallback)
{
    std::string value = ReadSetting("Colors", key, "");
    std::optional<int32_t> n = NumberAtStart(value);
    return n ? static_cast<uint32_t>(*n) : fallback;
}

int32_t read_coordinate(const char* section, const char* key, int32_t fallback)
{
    std::string value = ReadSetting(section, key, "");
    std::optional<int32_t> n = NumberAtStart(value);
    return n ? *n : fallback;
}

Rect read_position(PositionSlot slot, const Rect& fallback)
{
    const char* s = position_sections[slot];
    return {read_coordinate(s, "Left", fallback.left), read_coordinate(s, "Top", fallback.top),
            read_coordinate(s, "Right", fallback.right), read_coordinate(s, "Bottom", fallback.bottom)};
}

void write_position(PositionSlot slot)
{
    const char* s = position_sections[slot];
    const std::string name = position_names[slot];
    const Rect& r = settings.positions[slot];
    WriteSetting(s, "Left", UnsignedText(r.left) + "    /* Left side of " + name + " */");
    WriteSetting(s, "Top", UnsignedText(r.top) + "    /* Top of " + name + " */");
    WriteSetting(s, "Right", UnsignedText(r.right) + "    /* Right side of " + name + " */");
    WriteSetting(s, "Bottom", UnsignedText(r.bottom) + "    /* Bottom of " + name + " */");
}

uint32_t* colour_of(int id)
{
    switch (id) {
    case 412: return &settings.assembler;
    case 413: return &settings.instruction;
    case 414: return &settings.bkptOn;
    case 415: return &settings.bkptOff;
    case 416: case 417: case 420: case 421: case 422: case 423: case 424: case 425: case 426: return nullptr;
    default: return &settings.source;
    }
}

int table_entry_of(int id)
{
    switch (id) {
    case 414: return 12;
    case 415: return 13;
    case 416: return 10;
    case 417: return 5;
    case 420: return 6;
    case 421: return 7;
    case 422: return 11;
    case 423: return 14;
    case 424: return 16;
    case 425: return 17;
    case 426: return 18;
    default: return -1;
    }
}

FontSlot font_of(int id)
{
    switch (id) {
    case 402: return FONT_ASSEMBLER;
    case 403: return FONT_REGISTER;
    case 404: return FONT_MONITOR;
    case 405: return FONT_STACK;
    case 406: return FONT_COMMAND;
    case 408: return FONT_MEMORY;
    case 409: return FONT_BROWSER;
    default: return FONT_SOURCE;
    }
}

}  // namespace

const char* FontKey(FontSlot slot) { return font_keys[slot]; }

std::optional<LogicalFont> ParseFontValue(std::string_view value)
{
    const char* p = value.data();
    const char* end = value.data() + value.size();
    int32_t numbers[13];
    for (int i = 0; i < 13; ++i) {
        if (i > 0) {
            if (p >= end || *p != ',')
                return std::nullopt;
            ++p;
        }
        uint32_t n = 0;
        p += ParseUnsignedNumber(p, static_cast<size_t>(end - p), n, 10);
        numbers[i] = static_cast<int32_t>(n);
    }
    if (p >= end || *p != ',')
        return std::nullopt;
    ++p;
    LogicalFont font;
    font.height = numbers[0];
    font.width = numbers[1];
    font.escapement = numbers[2];
    font.orientation = numbers[3];
    font.weight = numbers[4];
    uint8_t* bytes[8] = {&font.italic,       &font.underline,     &font.strikeOut, &font.charSet,
                         &font.outPrecision, &font.clipPrecision, &font.quality,   &font.pitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *bytes[i] = static_cast<uint8_t>(numbers[5 + i]);
    font.face.assign(p, std::min<size_t>(static_cast<size_t>(end - p), FONT_FACE_LIMIT));
    return font;
}

std::string FormatFontValue(const LogicalFont& f)
{
    std::string text = std::to_string(f.height) + ",";
    for (int32_t n : {f.width, f.escapement, f.orientation, f.weight})
        text += std::to_string(static_cast<uint32_t>(n)) + ",";
    for (uint8_t b : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality,
                      f.pitchAndFamily})
        text += std::to_string(b) + ",";
    return text + f.face.substr(0, FONT_FACE_LIMIT);
}

std::span<const ColourKey> ColourKeys() { return colour_keys; }

void SetDisplayColor(int code, uint32_t colour)
{
    ensure_colour_table();
    if (code >= 0 && code < COLOUR_TABLE_SIZE)
        colour_table[code] = colour;
}

uint32_t GetDisplayColor(int code)
{
    ensure_colour_table();
    return code >= 0 && code < COLOUR_TABLE_SIZE ? colour_table[code] : colour_table[1];
}

const char* PositionSection(PositionSlot slot) { return position_sections[slot]; }
const char* PositionWindowName(PositionSlot slot) { return position_names[slot]; }

DisplaySettings& TheDisplaySettings() { return settings; }

void ResetDisplaySettings()
{
    settings = DisplaySettings{};
    colour_table_ready = false;
}

std::optional<LogicalFont> ReadFontSetting(std::string_view key)
{
    std::string newfonts = ReadSetting("OPTIONS", "NEWFONTS", "");
    char c = FirstLetter(newfonts);
    if (c != 'y' && c != 'Y')
        return std::nullopt;
    WriteSetting("OPTIONS", "NEWFONTS", "YES");
    std::string value = ReadSetting("Fonts", key, "");
    return ParseFontValue(value);
}

void WriteFontSetting(std::string_view key, const LogicalFont& font)
{
    WriteSetting("Fonts", key, FormatFontValue(font));
}

void ReadDisplaySettings(const ScreenMetrics& metrics)
{
    settings.metrics = metrics;
    settings.positions[POS_MAIN] = {0, 0, metrics.screenWidth, metrics.screenHeight};
    // Without NEWFONTS every view takes the default font this time, and the
    // setting is written so that the next start reads [Fonts].
    char newfonts = FirstLetter(ReadSetting("OPTIONS", "NEWFONTS", ""));
    const bool readFonts = newfonts == 'y' || newfonts == 'Y';
    for (int i = 0; i < FONT_COUNT; ++i) {
        ViewFont& font = settings.fonts[static_cast<size_t>(i)];
        std::optional<LogicalFont> read = readFonts ? ReadFontSetting(font_keys[i]) : std::nullopt;
        font.record = read ? *read : LogicalFont{};
        font.deleteAtExit = true;
        if (!read && i == FONT_ASSEMBLER)
            WriteSetting("OPTIONS", "NEWFONTS", "YES");
    }
    settings.customColours.fill(0xFFFFFF);
    ensure_colour_table();
    settings.assembler = read_colour("Assembler", 0xFFFF);
    settings.bkptOn = read_colour("BkptOn", 0xFF);
    settings.bkptOff = read_colour("BkptOff", 0xFF00);
    settings.source = read_colour("Source", 0xFF0000);
    settings.instruction = read_colour("Instruction", 0xFF0000);
    for (const ColourKey& k : colour_keys)
        if (k.tableEntry >= 0)
            SetDisplayColor(k.tableEntry, read_colour(k.key, GetDisplayColor(k.tableEntry)));
    settings.positions[POS_MAIN] = read_position(POS_MAIN, settings.positions[POS_MAIN]);
}

void WriteDisplaySettings()
{
    for (const ColourKey& k : colour_keys) {
        uint32_t value = k.tableEntry >= 0                        ? GetDisplayColor(k.tableEntry)
                         : std::string_view(k.key) == "Assembler" ? settings.assembler
                         : std::string_view(k.key) == "BkptOn"    ? settings.bkptOn
                         : std::string_view(k.key) == "BkptOff"   ? settings.bkptOff
                         : std::string_view(k.key) == "Source"    ? settings.source
                                                                  : settings.instruction;
        WriteSetting("Colors", k.key, hex_colour(value) + k.comment);
    }
    for (FontSlot slot : font_write_order)
        WriteFontSetting(font_keys[slot], settings.fonts[slot].record);
    write_position(POS_MAIN);
    if (settings.sourcePositionSet)
        write_position(POS_SOURCE);
    for (PositionSlot slot : {POS_MONITOR, POS_STACK, POS_COMMAND, POS_DISASSEMBLY, POS_LOCALS, POS_GLOBALS,
                              POS_REGISTER})
        write_position(slot);
    WriteSetting("Options", "Path", Frame().settings.searchPath.value_or(""));
    std::string own;
    for (const std::string& e : Frame().settings.programDirectories)
        own += (own.empty() ? "" : "|") + e;
    WriteSetting("Options", "ProgramPaths", own);
    WriteSetting("Options", "ExtenPath", Ui().ExtensionPath().value_or(""));
    WriteSetting("Options", "LOAD_SYMB_ONLY", TheFrame().loadOption == 0 ? "Y" : "N");
}

void ReadWindowPositions(const Rect& main)
{
    const ScreenMetrics& m = settings.metrics;
    const int lowBottom = (main.bottom >> 2) + m.captionHeight + m.hScrollHeight;
    settings.positions[POS_MONITOR] = read_position(POS_MONITOR, {0, 0, (main.right >> 3) * 3, lowBottom});
    settings.positions[POS_STACK] = read_position(POS_STACK, {main.right >> 1, 0, main.right, lowBottom});
    settings.positions[POS_REGISTER] = read_position(POS_REGISTER, {0, 0, 50, 100});
    for (PositionSlot slot : {POS_COMMAND, POS_DISASSEMBLY, POS_LOCALS, POS_GLOBALS})
        settings.positions[slot] = read_position(slot, {20, 20, 350, 100});
    settings.memoryDefault = {main.left >> 2, 0, (main.right >> 1) + (main.left >> 2), lowBottom};
}

void SaveSettingsAtExit()
{
    if (settings.saveOnExit)
        WriteDisplaySettings();
    Ui().FreeMemoryDialogDefaults();
}

void ChooseDisplayColor(int id)
{
    uint32_t* target = colour_of(id);
    int entry = table_entry_of(id);
    uint32_t colour = target != nullptr ? *target : GetDisplayColor(entry);
    if (!Ui().ChooseColour(colour))
        return;
    if (target != nullptr)
        *target = colour;
    if (entry >= 0)
        SetDisplayColor(entry, colour);
    switch (id) {
    case 412:
    case 413:
        Ui().RepaintView(ViewKind::Disassembly);
        break;
    case 414:
    case 415:
        if (Ui().ViewExists(ViewKind::Disassembly))
            Ui().RepaintView(ViewKind::Disassembly);
        Ui().RepaintView(ViewKind::Source);
        break;
    case 416:
        Ui().UpdateAllMemoryWindows(0);
        break;
    case 417: case 420: case 421: case 423: case 424: case 425: case 426:
        Ui().RepaintSourceViews();
        break;
    case 422:
        Ui().RepaintView(ViewKind::Disassembly);
        Ui().KivCodeMemUpdate(0);
        break;
    default:
        Ui().RepaintView(ViewKind::Source);
        break;
    }
}

void ChooseDisplayFont(int id)
{
    FontSlot slot = id == 407 ? FONT_SOURCE : font_of(id);
    LogicalFont record = settings.fonts[slot].record;
    uint32_t colour = settings.fonts[slot].textColour;
    if (!Ui().ChooseFont(record, colour))
        return;
    record.face = record.face.substr(0, FONT_FACE_LIMIT);
    if (id != 407) {
        settings.fonts[slot].record = record;
        settings.fonts[slot].textColour = colour;
        Ui().FontChanged(slot);
        return;
    }
    for (ViewFont& font : settings.fonts) {
        font.record = record;
        font.textColour = colour;
    }
    for (FontSlot s : {FONT_SOURCE, FONT_ASSEMBLER, FONT_REGISTER, FONT_MONITOR, FONT_MEMORY, FONT_STACK, FONT_COMMAND,
                       FONT_BROWSER})
        Ui().FontChanged(s);
}

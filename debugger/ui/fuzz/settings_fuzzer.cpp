// The frame's readers of outside text: the command-line switches (both
// passes), a [Fonts] value, menu key labels, and a whole settings file read
// at start-up (display settings, the main and source windows' placement
// from the saved positions, key bindings, layout). The input's first
// line is the command line, the second a font value and a label, the rest
// the settings file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "debugger/kernel/kernel.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/switches.h"
#include "tests/support/scratch_dir.h"

namespace {

class Quiet : public StartSwitchActions {};

std::string line_of(std::string_view& text)
{
    size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string& dir = test_support::process_scratch_directory("vt-ui-fuzz");
    static bool ready = [] {
        ::setenv("KIVDEBUG_HOME", dir.c_str(), 1);
        InstallFrameServices(nullptr);
        return true;
    }();
    (void)ready;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string command_line = line_of(text);
    FrameState frame;
    bool quiet = false;
    ParseEarlySwitches(command_line, frame, quiet);
    Quiet actions;
    ParseStartSwitches(command_line, actions);

    const std::string font_line = line_of(text);
    if (std::optional<LogicalFont> font = ParseFontValue(font_line)) {
        // What is written reads back the same.
        std::optional<LogicalFont> again = ParseFontValue(FormatFontValue(*font));
        if (!again || !(*again == *font))
            __builtin_trap();
    }
    LabelText(font_line, std::string("<F1>"));
    LabelText(font_line, std::nullopt);

    test_support::write_file(dir + "/KIVDEBUG.INI", text);
    ResetKernel();
    ResetFrameState();
    ResetDisplaySettings();
    ResetKeyBindings();
    LoadMainMenu();
    const ScreenMetrics metrics;
    ReadDisplaySettings(metrics);
    // The placement takes any saved coordinates to a rectangle the window
    // system can take.
    const MainWindowPlacement placement = PlaceMainWindow(TheDisplaySettings().positions[POS_MAIN], metrics);
    const Rect& r = placement.rect;
    if (r.right < r.left || r.bottom < r.top)
        __builtin_trap();
    ReadWindowPositions(r);
    const Rect source = SavedSourceRect(r, metrics);
    if (source.width() < 0 || source.height() < 0)
        __builtin_trap();
    ReadKeyBindings();
    LabelMenuShortcuts();
    RestoreLayout();
    return 0;
}

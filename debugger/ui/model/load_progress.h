// The two modeless load progress dialogs: "File Load" while the loader
// reads a file (the section written, its address and size) and "Building
// Debug Data" while it builds the debug tables (the source file and the
// function). One exists at a time; its bar (control 150, a GAUGE) shows the
// part done in red and the step announced next in orange. The loaders call
// the functions below through the kernel's frame services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LoadProgressKind { None, File, Debug };

// Control numbers of the dialogs.
enum LoadProgressControl {
    PROGRESS_FILE = 101, PROGRESS_FUNCTION = 103, PROGRESS_SEGMENT_LABEL = 104, PROGRESS_SEGMENT = 105,
    PROGRESS_ADDRESS = 107, PROGRESS_SIZE = 109, PROGRESS_BAR = 150, PROGRESS_CANCEL = 2,
};

struct LoadProgressState {
    LoadProgressKind kind = LoadProgressKind::None;
    std::string title;         // "File Load", "Building Debug Data" or "VERIFY Load"
    std::string segmentLabel;  // label 104 of "File Load"
    std::string file, function, segment, address, size;  // fields 101, 103, 105, 107, 109
    uint32_t total = 0;
    uint32_t done = 0;
    uint32_t announced = 0;  // the amount of the last announced step
    bool barShown = false;   // false after the bar was erased
};
LoadProgressState& TheLoadProgress();
// The text of a field by control number (empty for others).
std::string LoadProgressField(int control);

// What shows the dialog.
class LoadProgressUi {
public:
    virtual ~LoadProgressUi() = default;
    virtual void OpenLoadProgress(LoadProgressKind) {}
    virtual void CloseLoadProgress() {}
    // Fields, title or bar changed: show them again.
    virtual void LoadProgressChanged() {}
};
void SetLoadProgressUi(LoadProgressUi* ui);

void ShowDebugLoadProgress(bool open, uint32_t total);
void ShowFileLoadProgress(bool open, std::string_view file);
void ClearLoadProgress();
void SetLoadProgressFile(std::string_view text);
void SetLoadProgressItem(std::string_view text);
void SetSegmentProgress(std::string_view name, uint32_t address, uint32_t size);
void ClearSegmentProgress();
void SetVerifyProgressTitles();
// Both first handle pending window messages (so that Cancel can be
// pressed). Advance adds to the count done; a step only announces its
// amount.
void AdvanceLoadProgress(uint32_t amount);
void ShowLoadProgressStep(uint32_t amount);
// Cancel: the loader stops at its next check; the dialog stays until the
// loader closes it.
void CancelLoadProgress();

// What a bar `width` pixels wide paints: red from 0 to `red`, orange from
// `orangeFrom` to `orangeTo`. Nothing for a total of 0; never past the
// bar's end, whatever the counts.
struct GaugeSpans {
    uint32_t red = 0;
    uint32_t orangeFrom = 0;
    uint32_t orangeTo = 0;
};
GaugeSpans GaugeSpansOf(uint32_t width, uint32_t done, uint32_t announced, uint32_t total);

/*
 * Keeps the state of the one load progress dialog and tells the installed UI whenever it changes.
 * Opening a dialog resets the shared record, the setters then fill it in, and the UI reads it back
 * through TheLoadProgress or LoadProgressField when notified. Without an open dialog the setters
 * do nothing, so loaders may call them unconditionally. Advance and step calls also poll for a
 * stop request, which gives Cancel its chance during a long load.
 */
#include "debugger/ui/model/load_progress.h"

#include <algorithm>
#include <cstdio>

#include "debugger/kernel/load_driver.h"
#include "debugger/ui/model/frame_ui.h"

namespace {

LoadProgressUi default_ui;
// Not owned: an installed UI has to outlive its use here or be replaced first. The default object
// does nothing, so calls need no null test.
LoadProgressUi* progress_ui = &default_ui;
LoadProgressState progress;

bool exists() { return progress.kind != LoadProgressKind::None; }

void changed() { progress_ui->LoadProgressChanged(); }

void open(LoadProgressKind kind)
{
    // A dialog still open is closed first, which keeps the rule of one at a time. The record is
    // then filled before the UI opens the new one, so the UI can already read its title and
    // labels.
    if (exists())
        progress_ui->CloseLoadProgress();
    progress = LoadProgressState{};
    progress.kind = kind;
    progress.title = kind == LoadProgressKind::File ? "File Load" : "Building Debug Data";
    progress.segmentLabel = "Load Segment";
    progress_ui->OpenLoadProgress(kind);
}

void close()
{
    if (!exists())
        return;
    // The record is cleared before the UI is told, so a call that comes back in from the UI finds
    // no dialog and returns.
    progress = LoadProgressState{};
    progress_ui->CloseLoadProgress();
}

uint32_t edge(uint32_t width, uint64_t count, uint32_t total)
{
    if (total == 0)
        return 0;
    // Counts beyond the total are clipped to the bar: width 200 with 300 of 200 gives 300, cut to
    // 200.
    return static_cast<uint32_t>(std::min<uint64_t>(width, static_cast<uint64_t>(width) * count / total));
}

}  // namespace

LoadProgressState& TheLoadProgress() { return progress; }

std::string LoadProgressField(int control)
{
    switch (control) {
    case PROGRESS_FILE: return progress.file;
    case PROGRESS_FUNCTION: return progress.function;
    case PROGRESS_SEGMENT_LABEL: return progress.segmentLabel;
    case PROGRESS_SEGMENT: return progress.segment;
    case PROGRESS_ADDRESS: return progress.address;
    case PROGRESS_SIZE: return progress.size;
    default: return {};
    }
}

void SetLoadProgressUi(LoadProgressUi* ui) { progress_ui = ui != nullptr ? ui : &default_ui; }

void ShowDebugLoadProgress(bool open_it, uint32_t total)
{
    if (!open_it) {
        close();
        return;
    }
    open(LoadProgressKind::Debug);
    progress.total = total;
    progress.barShown = true;
    changed();
}

void ShowFileLoadProgress(bool open_it, std::string_view file)
{
    if (!open_it) {
        close();
        return;
    }
    open(LoadProgressKind::File);
    progress.file = std::string(file);
    changed();
}

void ClearLoadProgress()
{
    if (!exists())
        return;
    // Only the two texts and the bar go; title, counts and segment fields keep their values.
    progress.file.clear();
    progress.function.clear();
    progress.barShown = false;
    changed();
}

void SetLoadProgressFile(std::string_view text)
{
    if (!exists())
        return;
    progress.file = std::string(text);
    changed();
}

void SetLoadProgressItem(std::string_view text)
{
    if (!exists())
        return;
    progress.function = std::string(text);
    changed();
}

void SetSegmentProgress(std::string_view name, uint32_t address, uint32_t size)
{
    if (!exists())
        return;
    progress.segment = std::string(name);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(address));
    progress.address = hex;
    progress.size = std::to_string(size);
    // Each section restarts the bar with its own size as the total, unlike the debug dialog, whose
    // total is set once on opening. The address is shown in hex, the size in decimal.
    progress.total = size;
    progress.done = 0;
    progress.announced = 0;
    progress.barShown = true;
    changed();
}

void ClearSegmentProgress()
{
    if (!exists())
        return;
    progress.segment.clear();
    progress.address.clear();
    progress.size.clear();
    progress.barShown = false;
    changed();
}

void SetVerifyProgressTitles()
{
    if (!exists())
        return;
    progress.title = "VERIFY Load";
    progress.segmentLabel = "Verify Segment";
    changed();
}

void AdvanceLoadProgress(uint32_t amount)
{
    if (!exists())
        return;
    Ui().PollStopRequest();
    // Handling window messages can close the dialog, so its existence is tested again before the
    // record is changed.
    if (!exists())
        return;
    progress.done += amount;
    // The announced step now counts as done; leaving it would paint orange beyond the new red
    // part.
    progress.announced = 0;
    progress.barShown = true;
    changed();
}

void ShowLoadProgressStep(uint32_t amount)
{
    if (!exists())
        return;
    Ui().PollStopRequest();
    if (!exists())
        return;
    // Replaces the previous announcement rather than adding to it, and leaves the count done
    // alone.
    progress.announced = amount;
    progress.barShown = true;
    changed();
}

void CancelLoadProgress() { SetLoadAbortFlag(); }

GaugeSpans GaugeSpansOf(uint32_t width, uint32_t done, uint32_t announced, uint32_t total)
{
    GaugeSpans s;
    s.red = edge(width, done, total);
    s.orangeFrom = s.red;
    // The sum is taken in 64 bits so that it cannot wrap. Width 200, done 50, announced 25 and
    // total 100 give red up to 100 and orange from 100 to 150.
    s.orangeTo = std::max(s.red, edge(width, static_cast<uint64_t>(done) + announced, total));
    return s;
}

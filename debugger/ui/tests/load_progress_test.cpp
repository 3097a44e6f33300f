// The load progress dialogs' model: the fields each call shows, the bar's
// counts, the spans it paints, Cancel, and calls without a dialog.
#include <gtest/gtest.h>

#include "debugger/kernel/load_driver.h"
#include "debugger/ui/model/load_progress.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// Records the calls the model makes to its window layer as short strings, so the tests can check
// their order without a display. The dialog's contents are read from the model itself, not from
// here.
class RecordingProgress : public LoadProgressUi {
public:
    std::vector<std::string> log;
    void OpenLoadProgress(LoadProgressKind kind) override
    {
        log.push_back(kind == LoadProgressKind::File ? "open file" : "open debug");
    }
    void CloseLoadProgress() override { log.push_back("close"); }
    void LoadProgressChanged() override { log.push_back("changed"); }
};

class LoadProgress : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetLoadProgressUi(&recording);
    }
    // The order matters: closing first, while the recorder is still installed, lets the model drop
    // a dialog that a failed test left open. The pointer goes next, since the recorder dies with
    // the fixture. The abort flag outlives the dialog and would otherwise carry a Cancel into the
    // next test.
    void TearDown() override
    {
        ShowFileLoadProgress(false, "");
        SetLoadProgressUi(nullptr);
        ClearLoadAbortFlag();
        UiTest::TearDown();
    }
    // Joins six fields, each followed by a bar even when empty, so one string shows both what is
    // set and what is blank. With just a file name and the label set it gives "prog.h12||Load
    // Segment||||".
    static std::string fields()
    {
        std::string out;
        for (int c : {PROGRESS_FILE, PROGRESS_FUNCTION, PROGRESS_SEGMENT_LABEL, PROGRESS_SEGMENT, PROGRESS_ADDRESS,
                      PROGRESS_SIZE})
            out += LoadProgressField(c) + "|";
        return out;
    }
    RecordingProgress recording;
};

// Red ends at width * done / total; orange runs from there to the same formula on done +
// announced. For 200, 50, 25, 100 that is red to 100 and orange to 150. Both ends stop at the
// width, and equal orange ends mean no orange part.
TEST(GaugeSpans, RedForTheDoneCountOrangeForTheAnnouncedStep)
{
    const struct {
        uint32_t width, done, announced, total;
        GaugeSpans spans;
    } cases[] = {
        {200, 0, 0, 100, {0, 0, 0}},
        {200, 50, 0, 100, {100, 100, 100}},
        {200, 50, 25, 100, {100, 100, 150}},
        {200, 0, 10, 100, {0, 0, 20}},                  // only the announced part
        {200, 50, 0, 0, {0, 0, 0}},                     // a total of 0 paints nothing
        {200, 150, 10, 100, {200, 200, 200}},           // counts past the total stop at the end
        {200, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {200, 200, 200}},  // no overflow
        {3, 1, 1, 3, {1, 1, 2}},                        // integer division
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " " << c.done << " " << c.announced << " " << c.total);
        const GaugeSpans s = GaugeSpansOf(c.width, c.done, c.announced, c.total);
        EXPECT_EQ(s.red, c.spans.red);
        EXPECT_EQ(s.orangeFrom, c.spans.orangeFrom);
        EXPECT_EQ(s.orangeTo, c.spans.orangeTo);
    }
}

TEST_F(LoadProgress, FileLoadShowsEachSectionAndItsCounts)
{
    // Without a dialog nothing happens, and no messages are pumped.
    SetSegmentProgress("CODE", 0x4000, 10);
    AdvanceLoadProgress(3);
    SetVerifyProgressTitles();
    EXPECT_TRUE(recording.log.empty());
    EXPECT_FALSE(logged("PollStopRequest"));

    ShowFileLoadProgress(true, "prog.h12");
    EXPECT_EQ(TheLoadProgress().title, "File Load");
    EXPECT_EQ(fields(), "prog.h12||Load Segment||||");
    // The address is shown in lower-case hex and the size in decimal; the size also becomes the
    // bar's total.
    SetSegmentProgress(".text", 0x3E8000, 1234);
    EXPECT_EQ(fields(), "prog.h12||Load Segment|.text|0x3e8000|1234|");
    EXPECT_EQ(TheLoadProgress().total, 1234u);
    ShowLoadProgressStep(100);
    EXPECT_EQ(TheLoadProgress().done, 0u);  // only announced
    EXPECT_EQ(TheLoadProgress().announced, 100u);
    // Advancing adds to the done count and drops the announced step, so 100 and then 50 give 150.
    // The second advance shows that no announcement is needed first.
    AdvanceLoadProgress(100);
    AdvanceLoadProgress(50);
    EXPECT_EQ(TheLoadProgress().done, 150u);
    EXPECT_EQ(TheLoadProgress().announced, 0u);
    EXPECT_TRUE(logged("PollStopRequest"));
    SetVerifyProgressTitles();
    EXPECT_EQ(TheLoadProgress().title, "VERIFY Load");
    EXPECT_EQ(LoadProgressField(PROGRESS_SEGMENT_LABEL), "Verify Segment");
    ClearSegmentProgress();
    // Clearing a section blanks its name, address and size and hides the bar, but keeps the file
    // name and the label set for verifying.
    EXPECT_EQ(fields(), "prog.h12||Verify Segment||||");
    EXPECT_FALSE(TheLoadProgress().barShown);

    // Cancel asks the loader to stop; the dialog stays until it is closed.
    CancelLoadProgress();
    EXPECT_TRUE(LoadAbortRequested());
    EXPECT_EQ(TheLoadProgress().kind, LoadProgressKind::File);
    ShowFileLoadProgress(false, "prog.h12");
    EXPECT_EQ(TheLoadProgress().kind, LoadProgressKind::None);
    EXPECT_EQ(recording.log.front(), "open file");
    EXPECT_EQ(recording.log.back(), "close");
}

TEST_F(LoadProgress, BuildingDebugDataCountsFilesAndFunctions)
{
    ShowDebugLoadProgress(true, 40);
    EXPECT_EQ(TheLoadProgress().title, "Building Debug Data");
    EXPECT_EQ(TheLoadProgress().total, 40u);
    SetLoadProgressFile("main.c");
    SetLoadProgressItem("main");
    AdvanceLoadProgress(1);
    EXPECT_EQ(fields(), "main.c|main|Load Segment||||");
    ClearLoadProgress();
    // Unlike clearing a section, this also blanks the file and function; only the label stays.
    EXPECT_EQ(fields(), "||Load Segment||||");
    // A second open replaces the first dialog.
    ShowFileLoadProgress(true, "other.h12");
    // Opening logs one change of its own, and the file, item, advance and clear calls one each,
    // which makes the five before the close.
    EXPECT_EQ(recording.log, (std::vector<std::string>{"open debug", "changed", "changed", "changed", "changed",
                                                       "changed", "close", "open file", "changed"}));
    // The open dialog is the file one here, so the debug call closes whichever kind is showing.
    ShowDebugLoadProgress(false, 0);
    EXPECT_EQ(TheLoadProgress().kind, LoadProgressKind::None);
}

}  // namespace

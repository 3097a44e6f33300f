// The source window's paging benchmark: a 20,000-line C file in a source
// browser, paged through to its end, each page laid out and painted. The
// figures (mean and slowest page, the 99th percentile) are printed and
// recorded as test properties; the test itself checks that every page
// was shown, not the time, which a loaded machine cannot promise.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/qt/source_views_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

class SourcePagingBench : public QtProgramTest {
protected:
    void SetUp() override
    {
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        StartFrame();
    }
};

TEST_F(SourcePagingBench, EachPageOfTwentyThousandLinesLaidOutAndPainted)
{
    std::string text;
    for (int i = 1; i <= 20000; ++i)
        text += "    total = total + helper(" + std::to_string(i) + "); /* line */ if (x) { y = \"//\"; }\n";
    dir.write("big.c", text);
    SourceView* view = OpenSourceBrowser("big.c", 0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->lineCount, 20000);
    SourceViewWidget* w = QtSourceViews::widget(*view);
    // The browser's host as large as the main window allows.
    ui.mainWindow()->resize(1280, 1000);
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* host = dynamic_cast<HostWindow*>(p)) {
            host->resize(900, 800);
            break;
        }
    QApplication::processEvents();
    std::vector<double> ms;
    QImage canvas(w->viewport()->size(), QImage::Format_RGB32);
    using clock = std::chrono::steady_clock;
    do {
        const auto start = clock::now();
        w->relayout();
        w->viewport()->render(&canvas);
        ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
    } while (ScrollView(*view, true, ScrollAction::PageDown));
    EXPECT_GE(view->topLine + view->visibleLines, view->lineCount);
    EXPECT_GE(static_cast<int>(ms.size()), 20000 / std::max(view->visibleLines, 1));
    // The first page is the file's opening: the first paint into a new
    // surface loads the font's glyphs. The pages after it are the paging.
    const double opening = ms.front();
    const size_t slowest_page = static_cast<size_t>(std::max_element(ms.begin(), ms.end()) - ms.begin());
    ms.erase(ms.begin());
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double mean = 0;
    for (double m : ms)
        mean += m;
    mean /= static_cast<double>(ms.size());
    const double p99 = sorted[sorted.size() * 99 / 100], worst = sorted.back();
    std::printf("opening: first page %.3f ms (the slowest of all was page %zu)\n", opening, slowest_page);
    std::printf("paging: %zu pages of %d lines after it, mean %.3f ms, 99th percentile %.3f ms, slowest %.3f ms\n",
                ms.size(), view->visibleLines, mean, p99, worst);
    RecordProperty("opening_us", static_cast<int>(opening * 1000));
    RecordProperty("pages", static_cast<int>(ms.size()));
    RecordProperty("mean_us", static_cast<int>(mean * 1000));
    RecordProperty("p99_us", static_cast<int>(p99 * 1000));
    RecordProperty("slowest_us", static_cast<int>(worst * 1000));
}

}  // namespace

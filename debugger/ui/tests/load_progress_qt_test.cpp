// The load progress dialogs offscreen while a program built by the kit is
// loaded onto the simulated chip: "File Load" shows the file and each
// section with its bar, "Building Debug Data" follows, both are gone after
// the load; Cancel asks the loader to stop.
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <set>

#include "debugger/kernel/load_driver.h"
#include "debugger/ui/qt/load_progress_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* load_progress_qt_main_c =
    "int table[64];\n"
    "int fill(int n)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 64; ++i)\n"
    "        table[i] = n + i;\n"
    "    return table[63];\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    return fill(3);\n"
    "}\n";

class LoadProgressQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", load_progress_qt_main_c}}));
        StartFrame();
    }

    // What the dialogs showed while the load ran, seen from a timer that
    // fires whenever the loader lets messages through.
    struct Seen {
        std::set<std::string> titles;
        std::set<std::string> files, segments, functions;
        uint32_t widestRed = 0;
        bool painted = false;
    };
    Seen load(const std::function<void(QDialog&)>& also = {})
    {
        Seen seen;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QDialog* d = LoadProgressDialog();
            if (d == nullptr || !d->isVisible())
                return;
            seen.titles.insert(d->windowTitle().toStdString());
            auto field = [d](int id) {
                auto* e = d->findChild<QLineEdit*>(QString("c%1").arg(id));
                return e != nullptr ? e->text().toStdString() : std::string();
            };
            seen.files.insert(field(PROGRESS_FILE));
            seen.segments.insert(field(PROGRESS_SEGMENT));
            seen.functions.insert(field(PROGRESS_FUNCTION));
            if (auto* gauge = d->findChild<GaugeWidget*>("c150")) {
                seen.widestRed = std::max(seen.widestRed, gauge->spans().red);
                if (!seen.painted)
                    seen.painted = !d->grab().isNull();
            }
            if (also)
                also(*d);
        });
        watch.start();
        run("load " + dir.file("prog.h12"));
        watch.stop();
        return seen;
    }
};

TEST_F(LoadProgressQt, FileLoadThenBuildingDebugData)
{
    const Seen seen = load();
    EXPECT_TRUE(seen.titles.count("File Load")) << seen.titles.size();
    EXPECT_TRUE(seen.titles.count("Building Debug Data"));
    EXPECT_TRUE(std::any_of(seen.files.begin(), seen.files.end(),
                            [](const std::string& f) { return f.find("prog.h12") != std::string::npos; }));
    EXPECT_TRUE(seen.files.count(dir.file("main.c")));  // the debug tables' source file
    EXPECT_GT(seen.segments.size(), 1u);      // sections named while they were written
    EXPECT_GT(seen.widestRed, 0u);
    EXPECT_TRUE(seen.painted);
    EXPECT_EQ(LoadProgressDialog(), nullptr);
    EXPECT_EQ(TheLoadProgress().kind, LoadProgressKind::None);
}

TEST_F(LoadProgressQt, CancelAsksTheLoaderToStop)
{
    bool cancelled = false;
    const Seen seen = load([&](QDialog& d) {
        if (cancelled || d.windowTitle() != "File Load")
            return;
        d.findChild<QPushButton*>("c2")->click();
        cancelled = LoadAbortRequested();
        EXPECT_TRUE(d.isVisible());  // the loader closes it
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(seen.titles.count("Building Debug Data"), 0u);
    EXPECT_EQ(LoadProgressDialog(), nullptr);
    ClearLoadAbortFlag();
}

}  // namespace

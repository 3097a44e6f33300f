// The real-time monitors' window offscreen: closed and opened again in the
// free arrangement it comes back where it was; the settings file keeps the
// place as left, right, top, bottom; in another arrangement the saved
// place is not used.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>

#include <cstdlib>

#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/qt/monitor_window_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

class RtMonitorPlaceQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        StartFrame();
    }
    void TearDown() override
    {
        OpenRtMonitorWindow(false);
        QtProgramTest::TearDown();
    }
    // The window's host, once it is shown.
    static QMdiSubWindow* host()
    {
        QApplication::processEvents();
        for (QWidget* w : QApplication::allWidgets())
            if (auto* m = dynamic_cast<MonitorWindowWidget*>(w); m != nullptr && m->tree().realTime)
                return HostOfPane(m);
        return nullptr;
    }
    static void close_window()
    {
        OpenRtMonitorWindow(false);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(RtMonitorPlaceQt, ClosedAndOpenedAgainInTheFreeArrangementItIsWhereItWas)
{
    TheFrame().arrangement = ARRANGE_FREE;
    OpenRtMonitorWindow(true);
    QMdiSubWindow* first = host();
    ASSERT_NE(first, nullptr);
    const QRect place(120, 60, 330, 170);
    first->setGeometry(place);
    close_window();
    ASSERT_EQ(host(), nullptr);
    EXPECT_EQ(ReadSetting("RtMonWindow", "Position", ""), "119,449,59,229");

    OpenRtMonitorWindow(true);
    QMdiSubWindow* again = host();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->geometry(), place);
    // Moved and closed again: the new place is kept.
    again->setGeometry(QRect(10, 20, 300, 200));
    close_window();
    EXPECT_EQ(ReadSetting("RtMonWindow", "Position", ""), "9,309,19,219");

    // Cascaded windows take the default place.
    TheFrame().arrangement = ARRANGE_CASCADE;
    OpenRtMonitorWindow(true);
    QMdiSubWindow* cascaded = host();
    ASSERT_NE(cascaded, nullptr);
    EXPECT_NE(cascaded->geometry(), QRect(10, 20, 300, 200));
}

}  // namespace

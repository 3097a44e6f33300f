// kivdebug: the debugger. Its kernel, the frame and the target behind one
// Qt application; the command line is the debugger's switches and an
// optional program file (see the README of debugger/ui).
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>

#include <string>
#include <vector>

#include "debugger/ext/kernel_link.h"
#include "debugger/ext/qt/extension_windows_qt.h"
#include "debugger/kernel/kernel.h"
#include "debugger/ui/app/target_choice.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_target_host.h"
#include "debugger/ui/model/sessions.h"
#include "debugger/ui/model/startup.h"
#include "debugger/target/realtime_views.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/target_dialogs_qt.h"
#include "platform/selfpath.h"

namespace {

ScreenMetrics read_metrics()
{
    ScreenMetrics m;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m.screenWidth = screen->geometry().width();
        m.screenHeight = screen->geometry().height();
    }
    QStyle* style = QApplication::style();
    m.captionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
    m.frameWidth = m.frameHeight = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m.hScrollHeight = m.vScrollWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    m.menuHeight = QMenuBar().sizeHint().height();
    return m;
}

// The frame's window layer; the Target menu's items that the target
// plug-in serves go to it.
class KivdebugFrameUi : public ExtensionFrameUi {
public:
    void TargetMenuCommand(uint32_t first, const CommandParam& second) override
    {
        if (!RunPluginTargetMenuCommand(first))
            ExtensionFrameUi::TargetMenuCommand(first, second);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    KivApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string program = self_program_path(argc > 0 ? argv[0] : "kivdebug");

    int status = 0;
    {
        // The frame's window layer with the extension interface's windows.
        KivdebugFrameUi ui;
        SetFrameUi(&ui);
        std::unique_ptr<TargetLayer> target = MakeTargetLayer();
        KernelTargetServices bridge;
        set_target_services(&bridge);
        InstallFrameServices(target.get(), &TheKivExtensions());
        InstallFrameTargetHost(true);
        InstallQtTargetDialogs([&ui]() -> QWidget* { return ui.mainWindow(); });
        SetRealTimeSessionFunctions(SaveRealTimeSession, LoadRealTimeSession);
        ResetKernel();
        TheDisplaySettings().metrics = read_metrics();

        status = RunDebugger(args, program);
        CloseTargetPlugin();

        InstallFrameTargetHost(false);
        RemoveFrameServices();
        set_target_services(nullptr);
        SetFrameUi(nullptr);
    }
    return status;
}

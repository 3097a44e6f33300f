// Offscreen Qt for tests: one QApplication for the whole test program, and
// modal dialogs driven once they are up.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>

#include "tests/support/scratch_dir.h"

namespace qt_test {

// One offscreen QApplication for the whole test program.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "vtui_qt_test";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit's own settings (the file dialog's history) go to a
    // directory of the test program's, not the user's.
    ::setenv("XDG_CONFIG_HOME", test_support::process_scratch_directory("vt-qt-config").c_str(), 1);
    if (QApplication::instance() == nullptr)
        new QApplication(argc, argv);
}

// Runs `open` (which shows a modal dialog and returns when it closes) and,
// once the dialog is up, `drive` on it. A dialog still open after `drive`
// is closed. Gives false when no modal dialog came up.
inline bool WithModalDialog(const std::function<void()>& open, const std::function<void(QWidget&)>& drive)
{
    bool driven = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr)
            return;
        driven = true;
        drive(*dialog);
        if (dialog->isVisible())
            dialog->close();
    });
    open();
    return driven;
}

}  // namespace qt_test

// The extension interface over the frame's Qt layer, offscreen: the test
// fixture of ext_fixture.h with the Qt frame as the window layer of both.
#pragma once

#include "debugger/ext/qt/extension_windows_qt.h"
#include "debugger/ext/tests/ext_fixture.h"
#include "debugger/ui/tests/qt_dialogs.h"

class ExtQtTest : public ExtTest {
protected:
    static void SetUpTestSuite() { qt_test::EnsureApplication(); }
    void SetUp() override
    {
        ExtTest::SetUp();
        SetFrameUi(&qt);
        SetExtensionWindows(&qt);
    }

    ExtensionFrameUi qt;
};

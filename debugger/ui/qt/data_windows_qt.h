// The data windows of the Qt layer: memory windows (a painted view of a
// `MemoryWindowState` with its click-only scroll bar, clicks, keys and
// caret) and their dialogs.
#pragma once

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QDialog>

#include <functional>

#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/stack_window.h"

class QtFrameUi;
class HostWindow;

class MemoryWindowWidget : public QAbstractScrollArea {
public:
    explicit MemoryWindowWidget(MemoryWindowState& state, QWidget* parent = nullptr);
    ~MemoryWindowWidget() override;
    MemoryWindowState* state() const { return state_; }
    void detach() { state_ = nullptr; }
    // Scroll bars from the record; then a repaint.
    void sync();
    // The menu bar's commands.
    void command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void verticalAction(int action);
    void horizontalAction(int action);

    MemoryWindowState* state_;
    bool syncing_ = false;
    bool wHeld_ = false;
};

// The memory windows' seam over the frame's hosts.
class QtMemoryWindows : public MemoryWindowsUi {
public:
    explicit QtMemoryWindows(QtFrameUi& frame) : frame_(frame) {}
    bool CreateMemoryWindow(MemoryWindowState& w) override;
    void DestroyMemoryWindow(MemoryWindowState& w) override;
    void RepaintMemoryWindow(MemoryWindowState& w) override;
    void SetMemoryWindowCaption(MemoryWindowState& w) override;
    static MemoryWindowWidget* widget(const MemoryWindowState& w);
    static HostWindow* host(const MemoryWindowState& w);

private:
    QtFrameUi& frame_;
};

// The new-memory-window dialog ("KIVMEM_CONF"), the format dialog
// ("KIVDATA_FMT") and the address dialog; true after OK.
bool RunNewMemoryWindowDialog(QWidget* owner);
bool RunMemoryFormatDialog(QWidget* owner, MemoryWindowState& w);
bool RunMemoryAddressDialog(QWidget* owner, MemoryWindowState& w);
// The "&Symbol" (707) and "&C Function" (708) buttons of the address and
// register update dialogs, on a row of their own: `picked` gets what the
// selection dialog they open gave.
struct AddressPick;
void AddAddressPickButtons(QDialog& dialog, QBoxLayout* layout, const std::function<void(const AddressPick&)>& picked);
// The Dump (364), S-Records (367) and Fill (363) commands of a window.
void RunMemoryDumpCommand(QWidget* owner, MemoryWindowState& w, int command);

// The register window's pane: the nine lines, changed characters in blue,
// the edit caret.
class RegisterWindowWidget : public QWidget {
public:
    explicit RegisterWindowWidget(QWidget* parent = nullptr);
    ~RegisterWindowWidget() override;
    void command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
};

// The register window's seam: repaints and the update dialog.
class QtRegisterWindow : public RegisterWindowUi {
public:
    void RepaintRegisterWindow() override;
    bool RunRegisterUpdateDialog(int code) override;
};

// The stack window's pane: the frames bottom-aligned, scrolled by keys and
// the wheel; a double click opens the source at a frame.
class StackWindowWidget : public QWidget {
public:
    explicit StackWindowWidget(QWidget* parent = nullptr);
    ~StackWindowWidget() override;
    void command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

class QtStackWindow : public StackWindowUi {
public:
    void RepaintStackWindow() override;
};

// The frame's event editors, session and layout files, load dialogs and
// recent files over Qt. Each control carries the object name "c" and its
// number, so that it can be found and filled by its number.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

struct EventRecord;
class QWidget;

// Where the dialogs go on a platform that shows no boxes (offscreen): with
// a driver set, each modal dialog is handed to it once its loop runs (the
// driver fills it and presses its buttons); without one it is not opened.
void SetDialogDriver(std::function<void(QDialog&)> driver);
// Runs a modal dialog: 1 after it was accepted, 0 otherwise (also when it
// could not be shown).
int RunFrameDialog(QDialog& dialog);
// The control of that number in a dialog, or null.
template <class T>
T* DialogControl(QWidget& dialog, int number)
{
    return dialog.findChild<T*>(QString("c%1").arg(number));
}

// The event editors: by the menu command (805 code, 806 data, 807 time) or,
// with 0, by the edited event's class. 1 after "&Ok" ended the dialog.
int RunEventEditor(QWidget* owner, int command, const EventRecord* event);
// The session model's windows over the frame (null: none).
class QtFrameUi;
void InstallSessionWindows(QtFrameUi* ui);
// File menu 131 "L&oad Session", 132 "Save &Session" (kind 1), 133 "Load
// La&yout", 134 "Save Lay&out" (kind 0).
void RunSessionDialog(QWidget* owner, int command, int kind);

// File menu 101 "&Load", 103 "Load and Start" (open dialogs) and 102 (the
// given file, also the recent files' items).
void RunLoadProgramDialog(QWidget* owner, int command, const std::string& file);
// "Start From": 1 after "&Ok".
int RunStartFromDialog(QWidget* owner);
// File menu 146 "&Reload Segment".
void RunSegmentLoadDialog(QWidget* owner);

// Debug menu 215 "&Frequency" of "&Data Refresh": 1 after "&Ok".
int RunRefreshFrequencyDialog(QWidget* owner);

// The events list's "Save": asks for a ".bkp" file and writes the list.
class QtSourceViews;
struct SourceView;
void SaveEventListDialog(QWidget* owner, const SourceView& view);

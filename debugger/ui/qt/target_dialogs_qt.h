// The target layer's dialogs in Qt: "Ram Address" (RAMFLASH), "Speed",
// "Verify FLASH" (VERIFY), "Refresh Timing" (TIMER), "Memory Window
// Configuration" (KIVDATA_CONF), the nine "Program the Flash" dialogs and
// the two "Hardware Breakpoints" dialogs. Every control carries its number
// as its object name.
#pragma once

#include <QWidget>

#include <functional>

// Makes them the target host's dialogs, owned by the window `owner` gives.
void InstallQtTargetDialogs(std::function<QWidget*()> owner);
// The control of a dialog by its number.
QWidget* TargetDialogControl(QWidget* dialog, int id);

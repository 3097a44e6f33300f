// The project browser panel of the Qt layer (for the frame and the tests).
#pragma once

class QWidget;
class QTreeWidget;

// The tree of tab 0 (Files), 1 (Functions) or 2 (Variables); null without
// a panel.
QTreeWidget* ProjectBrowserTree(int index);
QWidget* ProjectBrowserPanel();
// True while the panel is hidden (also after a toggle before it existed).
bool ProjectBrowserHidden();

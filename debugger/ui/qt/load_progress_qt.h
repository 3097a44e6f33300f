// The load progress dialogs of the Qt layer ("File Load", "Building Debug
// Data") and their bar, the GAUGE control.
#pragma once

#include <QDialog>
#include <QWidget>

#include "debugger/ui/model/load_progress.h"

// The bar: red up to the part done, orange over the step announced; an
// erased bar or a total of 0 paints nothing.
class GaugeWidget : public QWidget {
public:
    explicit GaugeWidget(QWidget* parent = nullptr);
    // What the bar paints at its present width.
    GaugeSpans spans() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The progress dialog now shown, or null.
QDialog* LoadProgressDialog();
// Installs the window layer of the progress dialogs (once).
void InstallLoadProgressDialogs();

// The File Browser and Function Browser dialogs in Qt over their models.
// Controls carry their numbers as object names ("610", "611", "601", ...).
#pragma once

#include <map>

#include <QDialog>

#include "debugger/ui/model/file_function_dialogs.h"

class QComboBox;

class FileBrowserWindow : public QDialog {
public:
    explicit FileBrowserWindow(QWidget* parent);
    FileDialog& model() { return model_; }
    QWidget* control(int id) const;
    // A button as the user presses it; the dialog ends when the model says so.
    void press(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    FileDialog model_;
    std::map<int, QWidget*> controls_;
    QComboBox* files_ = nullptr;
    bool syncing_ = false;
};

class FunctionBrowserWindow : public QDialog {
public:
    // `selecting`: the Select template (Select and Cancel only).
    FunctionBrowserWindow(QWidget* parent, bool selecting);
    FunctionDialog& model() { return model_; }
    QWidget* control(int id) const;
    void press(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    FunctionDialog model_;
    std::map<int, QWidget*> controls_;
    QComboBox* functions_ = nullptr;
    QComboBox* files_ = nullptr;
    bool syncing_ = false;
};

// Run modally (nothing on a platform without a display); true after OK or
// Select with a non-empty selection in `BrowserSelection`.
bool RunFileSelectionDialog(QWidget* owner);
bool RunFunctionSelectionDialog(QWidget* owner, bool selecting);

// The Source Browser dialog: a source browser on the file chosen.
void RunSourceBrowserDialog(QWidget* owner);

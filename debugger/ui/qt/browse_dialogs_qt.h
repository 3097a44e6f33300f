// The Path Editor and the Symbol Browser as Qt dialogs over their models.
// Controls carry their numbers as object names ("101", "612", ...).
#pragma once

#include <map>

#include <QDialog>

#include "debugger/ui/model/path_editor.h"
#include "debugger/ui/model/symbol_dialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;

class PathEditorWindow : public QDialog {
public:
    explicit PathEditorWindow(QWidget* parent);
    SourcePathEditor& model() { return model_; }
    QWidget* control(int id) const;
    // A button as the user presses it; the dialog ends when the model says so.
    void press(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    SourcePathEditor model_;
    std::map<int, QWidget*> controls_;
    QListWidget* list_ = nullptr;
    QLineEdit* directory_ = nullptr;
    bool syncing_ = false;
};

class SymbolBrowserWindow : public QDialog {
public:
    SymbolBrowserWindow(QWidget* parent, bool selecting);
    SymbolDialog& model() { return model_; }
    QWidget* control(int id) const;
    void press(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolDialog model_;
    std::map<int, QWidget*> controls_;
    QComboBox* symbols_ = nullptr;
    QLineEdit* value_ = nullptr;
};

// Run modally over the owner (nothing on a platform without a display);
// true after OK or Select.
bool RunPathEditorDialog(QWidget* owner);
bool RunSymbolBrowserDialog(QWidget* owner, bool selecting);

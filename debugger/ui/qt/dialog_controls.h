// The dialogs' own controls (the filtered edit fields, the list box that
// ignores the mouse, the framed text) and the dialogs built of them: the go
// and step dialogs, the message dialog and the "Search" dialog.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <map>
#include <string>

#include "debugger/ui/model/custom_controls.h"
#include "debugger/ui/model/go_step_dialogs.h"
#include "debugger/ui/model/message_dialog.h"
#include "debugger/ui/model/text_search.h"

// GENEDIT, HEXEDIT, MASKEDIT, NUMEDIT: a typed character the class refuses
// beeps and is dropped; a pasted or dropped text loses the refused
// characters (one beep).
class FilteredEdit : public QLineEdit {
public:
    FilteredEdit(EditClass kind, QWidget* parent = nullptr);
    EditClass editClass() const { return kind_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    EditClass kind_;
};

// DISABLEDBOX: a list box that swallows the mouse buttons (a press beeps).
class DisabledBox : public QListWidget {
public:
    explicit DisabledBox(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// TEXT3D: a text with a sunken frame around it.
class Text3D : public QLabel {
public:
    explicit Text3D(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The dialogs' common look: a raised frame inset 3/3/4/4 pixels and a
// sunken one a further 4/4/5/5 pixels inside it.
class FramedDialog : public QDialog {
public:
    explicit FramedDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "GOEDIT", "STEPEDIT", "STEPTOFN" for a Debug menu command.
class GoStepDialogWidget : public FramedDialog {
public:
    GoStepDialogWidget(int command, QWidget* parent = nullptr);
    QWidget* control(int id) const;
    const GoStepDialogModel& answers() const { return model_; }
    // The message the last "&Ok" showed (the dialog stayed open).
    const std::string& message() const { return message_; }

private:
    void fillFunctions(const QString& file);
    void ok();

    GoStepDialogModel model_;
    std::map<int, QWidget*> controls_;
    std::string message_;
};

// Runs the dialog of the command and, after "&Ok", its command text through
// the kernel (as the user); the text, empty after Cancel.
std::string RunGoStepDialog(QWidget* owner, int command);

// "CLRMESS" / "CLRMESSMORE": lines of text in colours, an optional icon,
// "&OK" (0) and "&More" (1; also a close).
class MessageDialogWidget : public QDialog {
public:
    MessageDialogWidget(QWidget* owner, bool icon, bool twoButtons, const QString& caption, std::string_view text);
    QPushButton* okButton() const { return ok_; }
    QPushButton* moreButton() const { return more_; }
    const MessageLayout& layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<MessageLine> lines_;
    MessageLayout layout_;
    int widest_ = 0;
    bool icon_ = false;
    QPushButton* ok_ = nullptr;
    QPushButton* more_ = nullptr;
};

// The message dialog over the main window: 0 for "&OK", 1 for "&More" or a
// close. Without an interactive display the text goes to the standard
// error output and the answer is 0.
int RunQtMessageDialog(QWidget* owner, bool icon, bool twoButtons, std::string_view caption, std::string_view text);
// Makes it the model's runner (MyMultMessShow).
void InstallQtMessageDialog(QWidget* owner);

// The modeless "Search" dialog of a view.
class SearchDialogWidget : public QDialog {
public:
    SearchDialogWidget(SourceView& view, SearchRecord& record, QWidget* parent = nullptr);
    ~SearchDialogWidget() override;
    QWidget* control(int id) const;
    const SearchDialogModel& model() const { return model_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SourceView* view_;
    SearchDialogModel model_;
    std::map<int, QWidget*> controls_;
};
// The views' "Find" opens it (one per view).
void InstallQtSearchDialog(QWidget* owner);

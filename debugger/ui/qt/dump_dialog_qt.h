// The dump save dialog of the Qt layer: the file dialog with the range
// fields "&From" and "&To" below its own, and a message line; OK keeps it
// open, with a beep and the message, until the range is good.
#pragma once

#include <QFileDialog>

#include <optional>
#include <string>

#include "debugger/ui/model/dump_dialog.h"

class QLabel;
class QLineEdit;

class DumpFileDialog : public QFileDialog {
public:
    DumpFileDialog(QWidget* owner, DumpKind kind, DumpRange preset);
    QLineEdit* fromField() const { return from_; }
    QLineEdit* toField() const { return to_; }
    QLabel* messageLine() const { return message_; }
    // The checked range (after an accepted OK).
    std::optional<DumpRange> range() const { return range_; }
    void accept() override;

private:
    QLineEdit* from_;
    QLineEdit* to_;
    QLabel* message_;
    std::optional<DumpRange> range_;
};

struct DumpChoice {
    std::string file;
    DumpRange range;
};
// Runs the dialog; none on Cancel.
std::optional<DumpChoice> RunDumpDialog(QWidget* owner, DumpKind kind, DumpRange preset);

// The Path Editor: the source directories in a list, a directory field,
// and the buttons of the model.
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "debugger/kernel/services.h"
#include "debugger/ui/qt/browse_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"

// Lets the user edit the list of source directories, with the model deciding every change. A click
// or edit is passed to model_, and sync() then copies the entries, the selection, the directory
// text and the button states back into the controls. syncing_ breaks the loop that would arise
// when those copies raise the controls' own signals. The constructor fills controls_ before its
// first sync(), which looks buttons up there without a test for null. The dialog ends with the
// result the model gives.
PathEditorWindow::PathEditorWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Path Editor");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    list_ = new QListWidget;
    list_->setObjectName("101");
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setMinimumWidth(360);
    controls_[SourcePathEditor::LIST] = list_;
    // The list takes rows 0 to 4 of columns 0 to 2, which leaves column 3 to the four side
    // buttons.
    grid->addWidget(list_, 0, 0, 5, 3);
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncing_)
            return;
        model_.SelectEntry(row);
        sync();
    });
    const std::pair<int, const char*> side[] = {{SourcePathEditor::APPEND, "&Append"},
                                                {SourcePathEditor::ADD_BEFORE, "Add &Before"},
                                                {SourcePathEditor::ADD_AFTER, "Add A&fter"},
                                                {SourcePathEditor::REMOVE, "&Remove"}};
    int row = 0;
    for (auto [id, text] : side) {
        auto* button = new QPushButton(text);
        button->setObjectName(QString::number(id));
        // QDialog would otherwise let Enter press one of the buttons while the user is typing a
        // directory.
        button->setAutoDefault(false);
        controls_[id] = button;
        // The id is copied into the handler, as the loop's own variable is gone when the click
        // comes.
        QObject::connect(button, &QPushButton::clicked, this, [this, id = id] { press(id); });
        grid->addWidget(button, row++, 3);
    }
    directory_ = new QLineEdit;
    directory_->setObjectName("107");
    // Holds for typed text and for setText alike, so a longer folder name is cut to the limit.
    directory_->setMaxLength(static_cast<int>(SourcePathEditor::DIRECTORY_LIMIT));
    controls_[SourcePathEditor::DIRECTORY] = directory_;
    grid->addWidget(new QLabel("Directory:"), 5, 0);
    grid->addWidget(directory_, 5, 1, 1, 2);
    QObject::connect(directory_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (syncing_)
            return;
        model_.EditDirectory(text.toStdString());
        sync();
    });
    const std::pair<int, const char*> bottom[] = {
        {SourcePathEditor::SELECT, "&Select"}, {SourcePathEditor::OK, "&OK"}, {SourcePathEditor::CANCEL, "&Cancel"}};
    int column = 1;
    for (auto [id, text] : bottom) {
        auto* button = new QPushButton(text);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(false);
        controls_[id] = button;
        QObject::connect(button, &QPushButton::clicked, this, [this, id = id] { press(id); });
        grid->addWidget(button, 6, column++);
    }
    model_.Open(Frame().settings.searchPath.value_or(""));
    sync();
}

// Finds a control by its model id; an id that has no control gives null.
QWidget* PathEditorWindow::control(int id) const
{
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void PathEditorWindow::press(int id)
{
    if (id == SourcePathEditor::SELECT) {
        // The folder browser: only existing directories can be chosen.
        QString chosen = QFileDialog::getExistingDirectory(parentWidget(), "Select", directory_->text());
        // setText raises textChanged, which carries the folder to the model just as typing does. A
        // cancelled browser gives an empty name and changes nothing.
        if (!chosen.isEmpty())
            directory_->setText(chosen);
        return;
    }
    bool ends = model_.Press(id);
    // The controls are refreshed even when the press ends the dialog, and only then is it closed.
    sync();
    if (ends)
        done(model_.result());
}

void PathEditorWindow::sync()
{
    syncing_ = true;
    list_->clear();
    for (const std::string& e : model_.entries())
        list_->addItem(QString::fromStdString(e));
    list_->setCurrentRow(model_.selected());
    // setText moves the cursor to the end, so the field is left alone when it already agrees with
    // the model. A letter typed in the middle of the text then keeps the cursor where it was.
    if (directory_->text().toStdString() != model_.directory())
        directory_->setText(QString::fromStdString(model_.directory()));
    for (int id : {SourcePathEditor::APPEND, SourcePathEditor::ADD_BEFORE, SourcePathEditor::ADD_AFTER})
        control(id)->setEnabled(model_.enabled(id));
    syncing_ = false;
}

void PathEditorWindow::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape by itself; taking the key here lets the model set the result
    // first.
    if (event->key() == Qt::Key_Escape) {
        model_.Escape();
        done(model_.result());
        return;
    }
    QDialog::keyPressEvent(event);
}

void PathEditorWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    // Both frames lie within the 16 pixel margin of the grid, clear of the controls. QRect's
    // right() is the last pixel inside: at a width of 400 it is 399, so the outer frame ends at
    // 395 and the inner one at 390.
    Draw3DFrame(p, QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(r.right() - 4, r.bottom() - 4)), true);
    Draw3DFrame(p, QRect(QPoint(r.left() + 7, r.top() + 7), QPoint(r.right() - 9, r.bottom() - 9)), false);
}

bool RunPathEditorDialog(QWidget* owner)
{
    if (!InteractivePlatform())
        return false;
    PathEditorWindow dialog(owner);
    // True only when the dialog closed with result 1; without a display it is not shown and the
    // answer is false.
    return dialog.exec() == 1;
}

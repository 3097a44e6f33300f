// The plug-in's dialogs and boxes as Qt widgets, when its host is a Qt
// application. A dialog is built from its model: one widget per control,
// named by its control number, groups as group boxes, the controls of a
// row side by side. Clicks go to the model's handler, and the widgets
// follow the model after each. Boxes are shown on a display; on the
// offscreen and minimal platforms they go to the standard error output.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>
#include <map>

#include "plugins/target/dialog_model.h"

namespace wq384 {

namespace {

bool Interactive()
{
    const QString name = QGuiApplication::platformName();
    return name != "offscreen" && name != "minimal";
}

// The status box: its text, and as a progress bar its left part in red.
class StatusBox : public QFrame {
public:
    explicit StatusBox(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setMinimumSize(160, 22);
    }
    void set(const QString& text, double part)
    {
        text_ = text;
        part_ = part;
        // repaint() paints at once instead of waiting for the event loop, so progress shows even
        // while a command's handler is still running.
        repaint();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect inside = contentsRect();
        // A part of 0 or less draws no bar, which is how -1 stands for plain text. With 0.25 and
        // an inside 156 pixels wide, 39 pixels turn red; the text is drawn afterwards so that the
        // bar does not cover it.
        if (part_ > 0)
            painter.fillRect(QRect(inside.left(), inside.top(), static_cast<int>(inside.width() * part_),
                                   inside.height()),
                             Qt::red);
        painter.drawText(inside.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QString text_;
    double part_ = -1;
};

// One running dialog. The model decides every state; the widgets pass input to it and are set from
// it again by Sync. The view holds the model by reference, so the model must outlive it.
class DialogView {
public:
    // Controls are built in model order, so a group has to come before the controls inside it.
    // Mnemonics need the finished widgets, and Sync comes last to apply the visible, enabled,
    // checked and selected states that Build leaves out.
    DialogView(DialogModel& model, QWidget* owner) : model_(model), dialog_(owner)
    {
        dialog_.setObjectName(QString::fromStdString(model.resource()));
        dialog_.setWindowTitle(QString::fromStdString(model.caption()));
        auto* top = new QVBoxLayout(&dialog_);
        containers_[0] = {top, {}};
        for (const Control& c : model.controls())
            Build(c);
        GiveMnemonics();
        Sync();
    }

    // exec() also returns when the user closes the window or presses Escape, with the model not
    // yet ended. The cancel command then runs as if its button had been pressed; a cancel_id of 0
    // means there is none. The answer is the model's result, not that of exec().
    int Run()
    {
        dialog_.exec();
        if (!model_.ended() && model_.cancel_id != 0)
            model_.command(model_.cancel_id);
        return model_.result();
    }

    DialogModel& model() { return model_; }

    void Sync()
    {
        for (const Control& c : model_.controls()) {
            QWidget* w = widgets_[c.id];
            if (!w)
                continue;
            w->setHidden(!c.visible);
            w->setEnabled(c.enabled);
            const QString text = QString::fromStdString(c.text);
            switch (c.kind) {
            case ControlKind::Group: static_cast<QGroupBox*>(w)->setTitle(text); break;
            case ControlKind::Label: static_cast<QLabel*>(w)->setText(text); break;
            case ControlKind::Radio:
            case ControlKind::Check: {
                auto* button = static_cast<QAbstractButton*>(w);
                button->setText(text);
                button->setChecked(c.checked);
                break;
            }
            case ControlKind::Edit: {
                auto* edit = static_cast<QLineEdit*>(w);
                // setText moves the cursor to the end and drops the undo history, so an unchanged
                // text is left alone.
                if (edit->text() != text)
                    edit->setText(text);
                break;
            }
            case ControlKind::List: static_cast<QComboBox*>(w)->setCurrentIndex(c.selection); break;
            case ControlKind::Button: static_cast<QPushButton*>(w)->setText(text); break;
            case ControlKind::Status: static_cast<StatusBox*>(w)->set(text, c.progress); break;
            }
        }
    }

private:
    struct Container {
        QVBoxLayout* layout;
        std::map<int, QHBoxLayout*> rows;
    };

    // Makes the line on its first use, so rows stack in the order the controls ask for them, not
    // by number: row 2 asked for before row 1 stands above it.
    QHBoxLayout* Row(int parent, int row)
    {
        Container& container = containers_[parent];
        QHBoxLayout*& line = container.rows[row];
        if (!line) {
            line = new QHBoxLayout;
            container.layout->addLayout(line);
        }
        return line;
    }

    // The model acts first, then the widgets follow, and only then does done() close the dialog
    // and let exec() in Run return.
    void Command(int id)
    {
        model_.command(id);
        Sync();
        if (model_.ended())
            dialog_.done(model_.result());
    }

    // Makes the widget without a parent; adding it to a row's layout hands it to the dialog or
    // group box of that layout, which then deletes it.
    void Build(const Control& c)
    {
        QWidget* w = nullptr;
        const QString text = QString::fromStdString(c.text);
        const int id = c.id;
        switch (c.kind) {
        case ControlKind::Group: {
            auto* group = new QGroupBox(text);
            containers_[id] = {new QVBoxLayout(group), {}};
            w = group;
            break;
        }
        case ControlKind::Label: w = new QLabel(text); break;
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(text);
            // Qt would otherwise allow only one checked radio per parent widget and refuse to
            // clear it from code; here the model decides which are checked.
            radio->setAutoExclusive(false);
            QObject::connect(radio, &QRadioButton::clicked, [this, id] {
                // Without auto-exclusion a click on a checked radio turns it off; the model is
                // told true anyway, and Sync sets the widget back.
                model_.set_checked(id, true);
                Command(id);
            });
            w = radio;
            break;
        }
        case ControlKind::Check: {
            auto* check = new QCheckBox(text);
            QObject::connect(check, &QCheckBox::clicked, [this, id](bool on) {
                model_.set_checked(id, on);
                Command(id);
            });
            w = check;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text);
            // Typing only updates the model's text; no command runs, so the widgets are not synced
            // at each key.
            QObject::connect(edit, &QLineEdit::textChanged,
                             [this, id](const QString& now) { model_.set_text(id, now.toStdString()); });
            w = edit;
            break;
        }
        case ControlKind::List: {
            auto* list = new QComboBox;
            for (const std::string& item : c.items)
                list->addItem(QString::fromStdString(item));
            QObject::connect(list, &QComboBox::activated, [this, id](int index) { model_.select(id, index); });
            w = list;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(text);
            // Push buttons in a QDialog are auto-default, so Enter in an edit field would press
            // one of them.
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, [this, id] { Command(id); });
            w = button;
            break;
        }
        case ControlKind::Status: w = new StatusBox(nullptr); break;
        }
        if (id > 0)
            w->setObjectName(QString::number(id));
        widgets_[id] = w;
        // A parent that is not a group built so far falls back to 0, the dialog's own layout.
        Row(containers_.count(c.parent) ? c.parent : 0, c.row)->addWidget(w);
    }

    // A label's "&" marks its key, which moves to the control that follows
    // the label, as a dialog's static text does; a label without such a
    // control would show the "&" itself.
    void GiveMnemonics()
    {
        const std::vector<Control>& controls = model_.controls();
        for (size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].kind != ControlKind::Label || !HasMnemonic(controls[i].text))
                continue;
            for (size_t next = i + 1; next < controls.size(); ++next) {
                const ControlKind kind = controls[next].kind;
                if (kind == ControlKind::Label || kind == ControlKind::Group || kind == ControlKind::Status)
                    continue;
                static_cast<QLabel*>(widgets_[controls[i].id])->setBuddy(widgets_[controls[next].id]);
                break;
            }
        }
    }
    // A doubled & is a plain ampersand and is skipped as a pair, and a single & at the very end
    // marks nothing. In "A && &B" the search goes on behind the pair and finds the & before B.
    static bool HasMnemonic(const std::string& text)
    {
        for (size_t at = text.find('&'); at != std::string::npos && at + 1 < text.size(); at = text.find('&', at + 2))
            if (text[at + 1] != '&')
                return true;
        return false;
    }

    DialogModel& model_;
    QDialog dialog_;
    std::map<int, Container> containers_;
    std::map<int, QWidget*> widgets_;
};

class QtPluginUi : public PluginUi {
public:
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        if (!Interactive()) {
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            return;
        }
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }

    int RunDialog(DialogModel& dialog) override
    {
        DialogView view(dialog, QApplication::activeWindow());
        // Dialogs can nest: the outer view is put back when the inner one ends, so Refresh reaches
        // the innermost running one.
        DialogView* outer = active_;
        active_ = &view;
        const int result = view.Run();
        active_ = outer;
        return result;
    }

    std::string ChooseFile(const FileRequest& request) override
    {
        QStringList filters;
        for (const auto& [description, pattern] : request.filters)
            filters << QString::fromStdString(description + " (" + pattern + ")");
        QString selected = filters.isEmpty() ? QString() : filters.front();
        // The save form also takes a name that does not exist yet, and the option keeps it from
        // asking about replacing one that does. Cancel gives an empty string.
        const QString chosen = QFileDialog::getSaveFileName(
            QApplication::activeWindow(), QString::fromStdString(request.title),
            QString::fromStdString(request.start_folder), filters.join(";;"), &selected,
            QFileDialog::DontConfirmOverwrite);
        return chosen.toStdString();
    }

    void Refresh(DialogModel& dialog) override
    {
        if (active_ && &active_->model() == &dialog)
            active_->Sync();
    }

private:
    DialogView* active_ = nullptr;
};

}  // namespace

PluginUi* QtUiWhenAvailable()
{
    // The cast gives null without an application object and for a plain QCoreApplication or
    // QGuiApplication, neither of which can show widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    static QtPluginUi ui;
    return &ui;
}

}  // namespace wq384

// The pod library's forms as Qt 6 dialogs: one dialog class that lays out
// any form model from its control table (frames, labels, buttons, lists,
// check boxes, radio buttons, entry fields), reports every user action to
// the model by the control's number and shows the model's state after it.
// The library takes this form host when its host program is a Qt Widgets
// application; every widget is named after its control.
//
// A failure in a model's handler never unwinds through Qt's event loop: the
// dialog keeps it, closes, and the modal run raises it again once the loop
// has returned. An entry field is not rewritten while the user types in it;
// it shows the model's text when the editing ends.
#pragma once

#include <QDialog>
#include <exception>
#include <functional>
#include <vector>

#include "bdmpod/core/forms.h"

namespace bdmpod {

class QtFormDialog : public QDialog {
public:
    explicit QtFormDialog(FormModel& form, QWidget* parent = nullptr);
    // The widgets as the model says.
    void Sync();
    FormModel& form() { return form_; }
    // The failure a handler raised, if one did.
    std::exception_ptr failure() const { return failure_; }
    // The window's close box (and Escape).
    void reject() override;

private:
    // Runs a model handler, then shows its result.
    void deliver(const std::function<void()>& handler);

    FormModel& form_;
    std::vector<QWidget*> widgets_;
    int32_t typing_ = -1;  // the entry field being typed in
    std::exception_ptr failure_;
};

class QtFormHost : public FormHost {
public:
    QtFormHost() = default;
    QtFormHost(const QtFormHost&) = delete;
    QtFormHost& operator=(const QtFormHost&) = delete;
    // The modeless dialogs go with the host: the host program may unload
    // the library long before its application ends, and dialogs left
    // behind would be destroyed by the application with their code gone.
    ~QtFormHost() override;
    int32_t RunModal(FormModel& form) override;
    void ShowModeless(FormModel& form) override;
    void HideModeless(FormModel& form) override;
    int32_t MessageBox(std::string_view text, int32_t type, int32_t buttons) override;
    void ProcessMessages() override;

    // The dialog showing a modeless form, when one is shown.
    QtFormDialog* Modeless(FormModel& form);

private:
    std::vector<QtFormDialog*> modeless_;
};

// The host the library uses in a Qt Widgets application (on its GUI thread,
// on a display).
QtFormHost& QtForms();
// Tests that answer the dialogs themselves: the library shows its forms on
// the offscreen platform too.
void SetQtFormsDriven(bool driven);

}  // namespace bdmpod

// The library's windows. Each form's logic is a model of its controls,
// driven by control numbers (the rows of its control table): the host that
// shows it (or a test's script) sets a control's state and reports the
// change or the click by the control's number, and the model answers by
// changing controls, running another form or ending with a modal result.
//
// A form host shows the models when the host application can show
// windows; with none (a host program without a GUI) no form exists: the
// connection dialog's loop connects nothing, the progress form shows
// nothing, and every message box answers 2, as one that could not be shown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bdmpod {

enum ControlKind : uint8_t {
    CONTROL_LABEL,
    CONTROL_BUTTON,
    CONTROL_LIST,     // drop-down list: items, selected line
    CONTROL_CHECK,    // check box
    CONTROL_EDIT,     // entry field: text
    CONTROL_RADIOS,   // radio group: items, selected line
    CONTROL_RADIO,    // one radio button of a hand-made group: checked
    CONTROL_GROUP,    // a frame that holds the controls naming it
    CONTROL_MEMO,     // read-only text
    CONTROL_PICTURE,
};

// Modal results.
constexpr int32_t kModalOk = 1;
constexpr int32_t kModalCancel = 2;

struct ControlRow {
    const char* name;
    ControlKind kind;
    int32_t group = -1;         // the control number of its frame, -1 for the form
    int32_t modal_result = 0;   // a button's: ends the form with it
};

struct ControlState {
    std::string text;                // caption, label or field text
    std::vector<std::string> items;  // lines of lists and radio groups
    int32_t selected = -1;           // selected line, -1 none
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    size_t max_length = 0;           // entry fields: 0 no limit
};

class FormModel {
public:
    FormModel(std::string caption, std::span<const ControlRow> rows);
    virtual ~FormModel() = default;
    FormModel(const FormModel&) = delete;
    FormModel& operator=(const FormModel&) = delete;

    std::span<const ControlRow> rows() const { return rows_; }
    ControlState& operator[](int32_t id) { return controls_.at(static_cast<size_t>(id)); }
    const ControlState& operator[](int32_t id) const { return controls_.at(static_cast<size_t>(id)); }

    std::string caption;
    int32_t modal_result = 0;
    bool visible = false;
    int32_t colour = 0;  // 0 the button face, 1 green, 2 maroon
    int32_t default_button = -1;  // the button Enter presses

    // The form is shown (OnShow) and closed (OnClose, whatever closed it).
    virtual void Show() {}
    virtual void Close() {}
    // A click: the handler, then the row's modal result ends the form.
    void Click(int32_t id);
    // A control's state changed (selection, text, check): its handler.
    void Changed(int32_t id) { OnChange(id); }
    // The window's close box, and Enter (the default button's click).
    virtual void CloseBox() { modal_result = kModalCancel; }
    void Enter()
    {
        if (default_button >= 0)
            Click(default_button);
    }

    // What a user does, for scripts: the state set, then the handler.
    void Select(int32_t id, int32_t line);
    void Type(int32_t id, std::string_view text);
    void Check(int32_t id, bool checked);

protected:
    virtual void OnClick(int32_t) {}
    virtual void OnChange(int32_t) {}

private:
    std::span<const ControlRow> rows_;
    std::vector<ControlState> controls_;
};

class FormHost {
public:
    virtual ~FormHost() = default;
    // Shows the form modally: its Show, the user's events until it has a
    // modal result, its Close; the modal result.
    virtual int32_t RunModal(FormModel& form) = 0;
    // A form without a modal loop (the progress form): shown or brought
    // up to date, and hidden.
    virtual void ShowModeless(FormModel& form) = 0;
    virtual void HideModeless(FormModel& form) = 0;
    // A message box of ShowMessageDialog's kinds; its answer.
    virtual int32_t MessageBox(std::string_view text, int32_t type, int32_t buttons) = 0;
    // Pending window messages processed.
    virtual void ProcessMessages() {}
};

// The host that shows the forms now, or null when none can be shown.
FormHost* Forms();
// Test seam: the host to use (null: the default again).
void SetFormHost(FormHost* host);
// The default: the GUI layer's host when the library is linked with it and
// the host program is a GUI application, else null.
FormHost* DefaultFormHost();

// Runs a form modally; 0 (no result) when no form can be shown.
int32_t RunForm(FormModel& form);
void ProcessFormMessages();

}  // namespace bdmpod

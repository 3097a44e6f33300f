// A dialog of the plug-in as data: its controls by number with their texts,
// states and places, and a handler that the controls' commands reach. The
// display-free tests drive it by control number; the Qt layer shows it and
// feeds the user's clicks to the same handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wq384 {

enum class ControlKind { Group, Label, Radio, Check, Edit, List, Button, Status };

struct Control {
    int id = 0;                  // the control number; negative for unnumbered ones
    ControlKind kind = ControlKind::Label;
    std::string text;
    int parent = 0;              // the group it lies in (0: the dialog)
    int row = 0;                 // controls of one row in a group lie side by side
    int radio_group = 0;         // radios of one group exclude each other
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    std::vector<std::string> items;  // a list's choices
    int selection = -1;
    double progress = -1;        // a status box's filled part (0 to 1), or none
};

// A control of the given kind and place, in its start state.
inline Control MakeControl(int id, ControlKind kind, std::string text, int parent, int row, int radio_group = 0)
{
    Control c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.parent = parent;
    c.row = row;
    c.radio_group = radio_group;
    return c;
}

class DialogModel {
public:
    DialogModel(std::string resource, std::string caption) : resource_(std::move(resource)), caption_(std::move(caption)) {}

    const std::string& resource() const { return resource_; }
    const std::string& caption() const { return caption_; }

    Control& add(Control control);
    const std::vector<Control>& controls() const { return controls_; }
    Control* find(int id);
    const Control* find(int id) const;

    bool checked(int id) const;
    // A radio is checked and the others of its group cleared; a check box
    // set or cleared.
    void set_checked(int id, bool on = true);
    std::string text(int id) const;
    void set_text(int id, const std::string& text);
    bool visible(int id) const;
    void show(int id, bool visible);
    bool enabled(int id) const;
    void enable(int id, bool enabled);
    int selection(int id) const;
    void select(int id, int index);
    void set_progress(int id, double part);

    // The command of a control (a click on a button, a radio or a check box,
    // which has already changed its state): the dialog's handler runs.
    void command(int id);
    std::function<void(DialogModel&, int)> on_command;
    // The command that closing the dialog's window stands for.
    int cancel_id = 0;

    // Ends the dialog with its result.
    void end(int result)
    {
        ended_ = true;
        result_ = result;
    }
    bool ended() const { return ended_; }
    int result() const { return result_; }

private:
    std::string resource_;
    std::string caption_;
    std::vector<Control> controls_;
    bool ended_ = false;
    int result_ = 0;
};

// A file chosen in a save-kind file dialog.
struct FileRequest {
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
    std::string start_folder;  // empty: none
    size_t capacity = 0;       // the longest name taken
};

// Everything the plug-in shows. The default is the Qt layer when the host is
// a Qt application, else the headless answers: boxes go to the standard
// error output as "[caption] text", a dialog ends at once as cancelled (0),
// no file is chosen.
class PluginUi {
public:
    virtual ~PluginUi() = default;
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // Runs the modal dialog (the model is open already); its result.
    virtual int RunDialog(DialogModel& dialog) = 0;
    virtual std::string ChooseFile(const FileRequest& request) = 0;
    // The model changed while a handler runs (progress, status texts).
    virtual void Refresh(DialogModel&) {}
};

PluginUi& Ui();
// Makes `ui` the one in use (not owned); nullptr restores the default.
void SetUi(PluginUi* ui);

// Numbers typed into the dialogs: "0x" hexadecimal, a leading 0 octal,
// else decimal; what follows the digits is ignored, no digits give 0.
unsigned long ParseNumber(const std::string& text);

}  // namespace wq384

/*
 * Keeps a dialog's controls as plain data and picks the user interface that shows them. Handlers
 * and tests name a control by its number, and each accessor looks it up through find, so an
 * unknown number changes nothing and reads as false, empty or -1. User actions come in through
 * command, which reaches on_command until the dialog has ended. Ui() chooses the interface for
 * boxes, dialogs and file choices.
 */
#include "plugins/target/dialog_model.h"

#include <cstdio>
#include <cstdlib>

namespace wq384 {

Control& DialogModel::add(Control control)
{
    // The returned reference lasts only until the next add, as the vector may move its controls.
    controls_.push_back(std::move(control));
    return controls_.back();
}

Control* DialogModel::find(int id)
{
    for (Control& c : controls_)
        if (c.id == id)
            return &c;
    return nullptr;
}

const Control* DialogModel::find(int id) const { return const_cast<DialogModel*>(this)->find(id); }

bool DialogModel::checked(int id) const
{
    const Control* c = find(id);
    return c && c->checked;
}

void DialogModel::set_checked(int id, bool on)
{
    Control* c = find(id);
    if (!c)
        return;
    // Clearing the whole group first and setting this one after keeps one radio checked at most;
    // group 0 stands for no group.
    if (c->kind == ControlKind::Radio && on && c->radio_group != 0) {
        for (Control& other : controls_)
            if (other.kind == ControlKind::Radio && other.radio_group == c->radio_group)
                other.checked = false;
    }
    c->checked = on;
}

std::string DialogModel::text(int id) const
{
    const Control* c = find(id);
    return c ? c->text : std::string();
}

void DialogModel::set_text(int id, const std::string& text)
{
    if (Control* c = find(id))
        c->text = text;
}

bool DialogModel::visible(int id) const
{
    const Control* c = find(id);
    return c && c->visible;
}

void DialogModel::show(int id, bool visible)
{
    if (Control* c = find(id))
        c->visible = visible;
}

bool DialogModel::enabled(int id) const
{
    const Control* c = find(id);
    return c && c->enabled;
}

void DialogModel::enable(int id, bool enabled)
{
    if (Control* c = find(id))
        c->enabled = enabled;
}

int DialogModel::selection(int id) const
{
    const Control* c = find(id);
    return c ? c->selection : -1;
}

void DialogModel::select(int id, int index)
{
    Control* c = find(id);
    // -1 clears the selection; an index outside the items leaves it as it was.
    if (c && index >= -1 && index < static_cast<int>(c->items.size()))
        c->selection = index;
}

void DialogModel::set_progress(int id, double part)
{
    if (Control* c = find(id))
        c->progress = part < 0 ? 0 : part > 1 ? 1 : part;
}

void DialogModel::command(int id)
{
    if (on_command && !ended_)
        on_command(*this, id);
}

unsigned long ParseNumber(const std::string& text)
{
    return std::strtoul(text.c_str(), nullptr, 0);
}

namespace {

class HeadlessUi : public PluginUi {
public:
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    }
    int RunDialog(DialogModel&) override { return 0; }
    std::string ChooseFile(const FileRequest&) override { return {}; }
};

PluginUi* current_ui = nullptr;

}  // namespace

// The Qt layer, when the host is a Qt application (null otherwise, and in
// builds without the Qt layer).
PluginUi* QtUiWhenAvailable();

PluginUi& Ui()
{
    // A UI given to SetUi wins, then Qt, which is asked at each call, so it may turn up later.
    if (current_ui)
        return *current_ui;
    if (PluginUi* qt = QtUiWhenAvailable())
        return *qt;
    static HeadlessUi headless;
    return headless;
}

void SetUi(PluginUi* ui) { current_ui = ui; }

}  // namespace wq384

/*
 * Applies user or script actions to a form's controls and runs forms through the current host.
 * Selecting, typing and checking store the new state first and then call the form's virtual
 * handler, so the handler sees it. With no host, a form ends at once with 0.
 */
#include "bdmpod/core/forms.h"

namespace bdmpod {

namespace {

FormHost* installed = nullptr;

}  // namespace

FormModel::FormModel(std::string caption_text, std::span<const ControlRow> rows)
    : caption(std::move(caption_text)), rows_(rows), controls_(rows.size())
{
}

void FormModel::Click(int32_t id)
{
    if (!(*this)[id].enabled || !(*this)[id].visible)
        return;
    OnClick(id);
    // Stored after the handler, so a nonzero result of the row replaces one the handler set, while
    // 0 keeps it.
    int32_t result = rows_[static_cast<size_t>(id)].modal_result;
    if (result != 0)
        modal_result = result;
}

void FormModel::Select(int32_t id, int32_t line)
{
    ControlState& c = (*this)[id];
    // A line outside the items becomes -1, and a list then keeps its old text.
    c.selected = line >= 0 && static_cast<size_t>(line) < c.items.size() ? line : -1;
    if (c.selected >= 0 && rows_[static_cast<size_t>(id)].kind == CONTROL_LIST)
        c.text = c.items[static_cast<size_t>(c.selected)];
    OnChange(id);
}

void FormModel::Type(int32_t id, std::string_view text)
{
    ControlState& c = (*this)[id];
    c.text = c.max_length > 0 && text.size() > c.max_length ? std::string(text.substr(0, c.max_length))
                                                            : std::string(text);
    OnChange(id);
}

void FormModel::Check(int32_t id, bool checked)
{
    (*this)[id].checked = checked;
    OnClick(id);
}

__attribute__((weak)) FormHost* DefaultFormHost() { return nullptr; }

FormHost* Forms() { return installed != nullptr ? installed : DefaultFormHost(); }

void SetFormHost(FormHost* host) { installed = host; }

int32_t RunForm(FormModel& form)
{
    FormHost* host = Forms();
    if (host == nullptr)
        return 0;
    // Clears an earlier run's result, because the host runs the form until it has one.
    form.modal_result = 0;
    form.visible = true;
    int32_t result = 0;
    try {
        result = host->RunModal(form);
    } catch (...) {
        form.visible = false;
        throw;
    }
    form.visible = false;
    return result;
}

void ProcessFormMessages()
{
    if (FormHost* host = Forms())
        host->ProcessMessages();
}

}  // namespace bdmpod

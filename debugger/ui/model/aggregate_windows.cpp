/*
 * Keeps the trees behind the aggregate windows and carries out their commands. Showing a value
 * builds a top item, has the window layer create a window, and then expands the first level;
 * deeper levels are read only when they are expanded. The list in this file owns each window's
 * state, and the window layer is told of changes through the installed ui object. At a stop,
 * windows are either frozen or closed. Updating an item evaluates the typed text, writes the
 * target, and reads the item back for its new line.
 */
#include "debugger/ui/model/aggregate_windows.h"
#include "debugger/ui/model/memory_windows.h"

#include <algorithm>
#include <cstdio>

#include "debugger/kernel/expression.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/typed_values.h"
#include "debugger/kernel/value_display.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/small_services.h"

namespace {

// Owns the states. Callers hold plain pointers and references into it, which stay good until that
// window is closed or forgotten.
std::list<std::unique_ptr<AggregateWindowState>> windows;
// Its methods do nothing and creation succeeds, so the model works with no window layer installed.
AggregateWindowsUi default_ui;
AggregateWindowsUi* ui = &default_ui;

constexpr const char* PLACEHOLDER = "??Dummy??";

bool is_array(uint32_t type) { return DerivationLevel(type, 0) == LEVEL_ARRAY; }
// Compares the whole type word, so a pointer to a structure is a scalar here and is shown by its
// value.
bool is_struct(uint32_t type) { return type == TYPE_STRUCT || type == TYPE_UNION; }
bool is_aggregate(uint32_t type) { return is_struct(type) || is_array(type); }

// The item's value as a value block read from the target.
ValueBlock value_of(const AggregateItem& item)
{
    // The block's link points at the item's own record, so the block must not outlive the item. A
    // storage class of 0 is read as SC_FIX. For an aggregate nothing is read from the target: its
    // address serves as the value.
    ValueBlock v;
    v.type = item.record.type;
    v.descriptor = item.record.descriptor;
    v.address = item.effectiveAddress;
    v.storageClass = item.record.storageClass != 0 ? item.record.storageClass : static_cast<uint8_t>(SC_FIX);
    v.link = &item.record;
    v.text = item.record.name;
    if (is_aggregate(v.type))
        v.value.integer = static_cast<int32_t>(v.address);
    else
        ReadTypedValue(v.value, v.address, v.descriptor, v.storageClass, AccessTypeOf(v.type), v.levelWord());
    return v;
}

// Stands in for children not read yet, so a collapsed aggregate still has a child. Code that walks
// the children must skip it, since its record is empty.
void add_placeholder(AggregateItem& item)
{
    auto p = std::make_unique<AggregateItem>();
    p->placeholder = true;
    p->text = PLACEHOLDER;
    item.children.push_back(std::move(p));
    item.expanded = false;
}

void sort_children(AggregateItem& item)
{
    // The lines begin alike up to the address, so the address text decides the order and the name
    // comes next; members at the same address, as in a union, are ordered by name.
    std::stable_sort(item.children.begin(), item.children.end(),
                     [](const auto& a, const auto& b) { return a->text < b->text; });
}

void retext(AggregateItem& item)
{
    item.text = AggregateItemLine(item);
    if (!is_aggregate(item.record.type)) {
        ValueBlock v = value_of(item);
        // Kept for AggregateUpdateField, which fills the Update dialog without another read of the
        // target.
        item.lastValue = v.value;
    }
}

std::unique_ptr<AggregateItem> make_item(const VariableRecord& record, uint32_t address, char letter)
{
    auto item = std::make_unique<AggregateItem>();
    item->record = record;
    item->effectiveAddress = address;
    item->letter = letter;
    retext(*item);
    // A nested aggregate gets only a placeholder, so building one level never reads the levels
    // below it.
    if (is_aggregate(record.type))
        add_placeholder(*item);
    return item;
}

// Goes down through arrays only. A structure among the children takes the letter itself, but its
// members already shown keep theirs; members built by a later expansion inherit the new one.
void set_child_letters(AggregateItem& item, char letter, bool retextChildren)
{
    for (auto& c : item.children) {
        if (c->placeholder)
            continue;
        c->letter = letter;
        if (retextChildren)
            retext(*c);
        if (is_array(c->record.type))
            set_child_letters(*c, letter, retextChildren);
    }
}

void destroy(AggregateWindowState& w)
{
    ui->DestroyAggregateWindow(w);
    MDIUpdate();
}

}  // namespace

std::list<std::unique_ptr<AggregateWindowState>>& AggregateWindows() { return windows; }
void SetAggregateWindowsUi(AggregateWindowsUi* u) { ui = u != nullptr ? u : &default_ui; }

std::string AggregateItemLine(const AggregateItem& item)
{
    std::string line = std::string("     at ") + FormatHexAlt(item.effectiveAddress) + "  " + item.record.name;
    if (is_aggregate(item.record.type))
        return line;
    ValueBlock v = value_of(item);
    return line + " = " + ValueText(v, item.letter);
}

AggregateWindowState* ShowAggregateWindow(const ValueBlock& value, std::string_view text, int letter)
{
    if (value.address == 0) {
        PrintError({"Object ", value.text, " has NULL address"});
        return nullptr;
    }
    auto w = std::make_unique<AggregateWindowState>();
    w->formatLetter = static_cast<char>(letter);
    w->expression = std::string(text);
    w->title = w->expression + "  [" + FormatHexAlt(value.address) + "]";
    w->status = "Auto Remove";
    VariableRecord top;
    // The linked record supplies the fields a value block lacks; type, descriptor, storage class
    // and name are then replaced, because the value may be only a part of the linked variable.
    if (value.link != nullptr)
        top = *value.link;
    top.type = value.type;
    top.descriptor = value.descriptor;
    top.storageClass = value.storageClass;
    top.name = w->expression;
    w->top = make_item(top, value.address, 0);
    // The state joins the list only after its window exists, so a failed creation frees it and
    // leaves no trace.
    if (!ui->CreateAggregateWindow(*w)) {
        PrintError({"Can't create window for Aggregate Evaluation"});
        return nullptr;
    }
    AggregateWindowState* shown = w.get();
    windows.push_front(std::move(w));
    ExpandAggregateItem(*shown, *shown->top, true);
    return shown;
}

// Rebuilds the children from scratch on each call, so expanding an open item again rereads its
// values. Any pointer to an earlier child is invalid afterwards.
void ExpandAggregateItem(AggregateWindowState& w, AggregateItem& item, bool expand)
{
    if (item.placeholder)
        return;
    item.children.clear();
    if (!expand) {
        add_placeholder(item);
        ui->SyncAggregateWindow(w);
        return;
    }
    item.expanded = true;
    const uint32_t type = item.record.type;
    if (is_struct(type)) {
        const StructTypeRecord* s = item.record.descriptor.tag;
        // Stops at the smaller of the recorded count and the members really present; a structure
        // without a tag record expands to nothing. A member's `value` is its offset from the start
        // of the structure.
        for (uint32_t i = 0; s != nullptr && i < s->memberCount && i < s->members.size(); ++i) {
            const VariableRecord& m = s->members[i];
            if (m.name.empty())
                break;
            item.children.push_back(make_item(m, item.effectiveAddress + m.value, item.letter));
        }
    } else if (is_array(type)) {
        ValueBlock v = value_of(item);
        // The count must be taken before dropLevelWord, which moves the descriptor on to the
        // element. For an int a[3][4] at 0x1000 with 2-byte ints, n is 3 and step 8, giving a[0]
        // at 0x1000, a[1] at 0x1008 and a[2] at 0x1010, each again an array.
        const uint32_t n = v.levelWord();
        VariableRecord element = item.record;
        element.type = RemoveOuterLevel(type);
        v.dropLevelWord();
        element.descriptor = v.descriptor;
        const uint32_t step = GetTypeSize(element.type, element.descriptor);
        for (uint32_t i = 0; i < n && i < MAX_DISPLAY_COUNT; ++i) {
            element.name = item.record.name + "[" + std::to_string(i) + "]";
            item.children.push_back(make_item(element, item.effectiveAddress + i * step, item.letter));
        }
    }
    sort_children(item);
    ui->SyncAggregateWindow(w);
}

void CloseAggregateWindow(AggregateWindowState& w)
{
    auto at = std::find_if(windows.begin(), windows.end(), [&](const auto& p) { return p.get() == &w; });
    if (at == windows.end())
        return;
    // Taken off the list before the window layer is called, so a call back into Close or Forget
    // for the same window finds nothing. `gone` keeps the state alive until destroy returns.
    std::unique_ptr<AggregateWindowState> gone = std::move(*at);
    windows.erase(at);
    destroy(*gone);
}

// Frees the state without calling the window layer; the reference is dead afterwards.
void ForgetAggregateWindow(AggregateWindowState& w)
{
    auto at = std::find_if(windows.begin(), windows.end(), [&](const auto& p) { return p.get() == &w; });
    if (at != windows.end())
        windows.erase(at);
}

void CloseAllAggregateWindows()
{
    while (!windows.empty())
        CloseAggregateWindow(*windows.front());
}

void FreezeOrCloseAggregateWindows()
{
    // Collected first, because closing erases from the list being walked.
    std::vector<AggregateWindowState*> closing;
    for (auto& w : windows) {
        if (!w->autoRemove) {
            w->frozen = true;
            w->status = "Frozen - Manual Remove";
            ui->SyncAggregateWindow(*w);
        } else {
            closing.push_back(w.get());
        }
    }
    for (AggregateWindowState* w : closing)
        CloseAggregateWindow(*w);
}

std::span<const MenuRow> AggregateMenuRows()
{
    static constexpr MenuRow rows[] = {
        {0, "Status", 0, MENU_POPUP},
        {1, "Auto Remove", AGGREGATE_AUTO_REMOVE, 0},
        {1, "Manual Remove (Frozen)", AGGREGATE_FROZEN, 0},
    };
    return rows;
}

bool AggregateItemUpdatable(const AggregateItem& item)
{
    return !item.placeholder && item.record.storageClass != 0 && !is_aggregate(item.record.type);
}

void AggregateCommandOn(AggregateWindowState& w, AggregateItem* item, int command)
{
    switch (command) {
    case AGGREGATE_AUTO_REMOVE:
        w.autoRemove = true;
        w.frozen = false;
        w.status = "Auto Remove";
        ui->SyncAggregateWindow(w);
        return;
    case AGGREGATE_FROZEN:
        // Only the choice is recorded; `frozen` is set at the next stop by
        // FreezeOrCloseAggregateWindows.
        w.autoRemove = false;
        w.status = "Manual Remove (Frozen)";
        ui->SyncAggregateWindow(w);
        return;
    default: break;
    }
    static constexpr struct {
        int command;
        char letter;
    } formats[] = {{344, 'c'}, {352, 'b'}, {345, 'o'}, {346, 'd'}, {347, 'u'}, {348, 'x'}, {349, 'S'}};
    if (item == nullptr || item->placeholder)
        return;
    for (const auto& f : formats)
        if (f.command == command) {
            item->letter = f.letter;
            set_child_letters(*item, f.letter, true);
            // A character array shown as a string becomes one line without elements. The text is
            // built here because AggregateItemLine gives aggregates no value.
            if (f.letter == 'S' && IsCharArrayValue(item->record.type)) {
                item->children.clear();
                item->expanded = false;
                item->text = std::string("     at ") + FormatHexAlt(item->effectiveAddress) + "  " +
                             item->record.name + " = " + TargetStringText(item->effectiveAddress, true);
            } else {
                retext(*item);
            }
            ui->SyncAggregateWindow(w);
            return;
        }
}

std::string AggregateUpdateField(const AggregateItem& item)
{
    char text[64];
    const uint32_t type = item.record.type;
    // These types keep their value in the slot's `real` member, the others in `integer`;
    // AggregateUpdateOk makes the same split.
    if (type >= 40 && type <= 42)
        std::snprintf(text, sizeof text, "%f", item.lastValue.real);
    else if (DerivationLevel(type, 0) == LEVEL_NONE)
        std::snprintf(text, sizeof text, "%i", item.lastValue.integer);
    else
        std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(item.lastValue.integer));
    return text;
}

bool AggregateUpdateOk(AggregateWindowState& w, AggregateItem& item, const std::string& text)
{
    if (text.empty() || !AggregateItemUpdatable(item))
        return false;
    const char* at = text.c_str();
    int error = 0;
    // Moves `at` past what it evaluated. Trailing blanks are then skipped, so "12 " is accepted
    // while "12 x" stops at the x and is refused. The returned block must be freed on both paths.
    ValueBlock* v = xexpr(&at, &error, 1);
    while (*at == ' ' || *at == '\t')
        ++at;
    // Only a text that evaluates whole is written.
    if (v == nullptr || error != 0 || *at != '\0') {
        PrintError({error != 0 ? GetMessageText(error) : "bad value", ": ", text, "\n"});
        if (v != nullptr)
            xfree(v);
        return false;
    }
    // The item's type picks the slot member, not the expression's: 3 written to a real item is
    // converted to 3.0.
    ValueSlot slot;
    if (item.record.type >= 40 && item.record.type <= 42)
        slot.real = v->floating() ? v->value.real : v->value.integer;
    else
        slot.integer = v->integerValue();
    xfree(v);
    WriteTypedValue(slot, item.effectiveAddress, item.record.type,
                    item.record.storageClass != 0 ? item.record.storageClass : static_cast<uint8_t>(SC_FIX), item.record.descriptor);
    // Reads the target again, so the line shows what the memory now holds rather than what was
    // typed.
    retext(item);
    ui->SyncAggregateWindow(w);
    MemoryEdited();
    return true;
}

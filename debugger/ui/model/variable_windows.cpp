/*
 * Keeps the trees of variables behind the Locals and Globals windows, up to two panes each with
 * one pane per core. Building turns symbol records into items with a text and an address, and
 * aggregates get their children when they are expanded. A refresh after a stop rereads values in
 * place where the position is unchanged and otherwise rebuilds the locals. Functions that build or
 * refresh first set a shared item frame flag from the frame of the pane's core, because text and
 * addresses are made afterwards. Changes are reported to the window layer through one replaceable
 * interface.
 */
#include "debugger/ui/model/variable_windows.h"
#include "debugger/ui/model/memory_windows.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/typed_values.h"
#include "debugger/kernel/value_display.h"

namespace {

// Stands in until SetVariableWindowsUi supplies another object, and again when that is given null.
// windows_ui is therefore not null, and the calls through it need no test.
VariableWindowsUi default_ui;
VariableWindowsUi* windows_ui = &default_ui;
VariableWindowState windows[2];

// The two-core flag word's bits of the windows.
constexpr uint32_t LOCALS_CORE_FLAG = 0x04;
constexpr uint32_t GLOBALS_CORE_FLAG = 0x02;
// Elements an array item unfolds into at most.
constexpr uint32_t MAX_ELEMENTS = 65536;

VariableWindowState& state(VariableWindowKind kind) { return windows[kind == VariableWindowKind::Locals ? 0 : 1]; }

uint32_t core_flag(VariableWindowKind kind)
{
    return kind == VariableWindowKind::Locals ? LOCALS_CORE_FLAG : GLOBALS_CORE_FLAG;
}

// Decides two things that must agree: which items get a placeholder to unfold, and which ones
// cannot be given a value directly.
bool is_aggregate(const VariableRecord& r) { return IsStructOrUnion(r) || IsArrayItem(r); }

// The classes that name no object of their own.
bool shown_class(uint8_t c)
{
    return c != SC_TTYPE && c != SC_TLABEL && c != SC_TGLABEL && c != SC_TAG && c != SC_BLOCK;
}

// Needs a node with data. The buffer is shared by the pane's items, so it is rewound before each
// text. When the buffer runs out of memory the node keeps its former text instead of a cut one. A
// pane with its own itemText function uses that in place of the standard text.
void retext(VariablePaneState& pane, VariableTreeNode& node, uint32_t address)
{
    RewindItemText(pane.buffer);
    if (pane.itemText)
        pane.itemText(pane.buffer, *node.data, address);
    else
        VariableItemText(pane.buffer, *node.data, address, pane.showLocations, pane.showValues);
    if (!pane.buffer.outOfMemory)
        node.text = std::string(pane.buffer.view());
}

// The parent owns the node through a unique_ptr, so the returned reference and the children's
// parent pointers stay valid while the vector grows. They end when the parent's children are
// cleared.
VariableTreeNode& add_child(VariableTreeNode& parent, std::string text, std::unique_ptr<VariableTreeItem> data)
{
    auto node = std::make_unique<VariableTreeNode>();
    node->text = std::move(text);
    node->data = std::move(data);
    node->parent = &parent;
    parent.children.push_back(std::move(node));
    return *parent.children.back();
}

// The dummy gives a closed aggregate a child without making its members. It has no data, so
// refreshing passes over it, tree_text skips it by its flag and ExpandVariableItem removes it.
void add_placeholder(VariableTreeNode& node)
{
    VariableTreeNode& dummy = add_child(node, "Dummy", nullptr);
    dummy.placeholder = true;
}

// An item for the record at the address, with its placeholder when it
// unfolds.
void insert_item(VariablePaneState& pane, VariableTreeNode& parent, std::unique_ptr<VariableTreeItem> data,
                 uint32_t address)
{
    // The data is moved into the node here, so the lines below must reach the record through
    // node.data and not through the emptied parameter.
    VariableTreeNode& node = add_child(parent, "", std::move(data));
    retext(pane, node, address);
    if (is_aggregate(node.data->record))
        add_placeholder(node);
}

// The item works on its own copy of the record, and source is a plain pointer to the original.
// That pointer dangles once the record is gone, so trees have to be cleared when the program's
// tables are dropped.
std::unique_ptr<VariableTreeItem> item_of(const VariableRecord& record)
{
    auto item = std::make_unique<VariableTreeItem>();
    item->record = record;
    item->source = &record;
    return item;
}

// rootItem is put back on the root because it may point to a child that was just destroyed.
// functionName is left alone; callers that drop the program clear it themselves.
void clear_tree(VariablePaneState& pane)
{
    pane.root.children.clear();
    pane.rootItem = &pane.root;
    pane.position = nullptr;
    pane.frameSnapshot = false;
    RewindItemText(pane.buffer);
}

void changed(VariableWindowKind kind, const VariablePaneState& pane)
{
    windows_ui->VariableTreeChanged(kind, pane.core);
}

// Removes the outer array level from the type together with its count word, so the size is that of
// one element. For an array of 3 by 4 four-byte integers the word 3 goes and the result is 16, the
// size of a row. ExpandVariableItem takes the same steps, and both must stay alike or refreshed
// elements would move.
uint32_t element_size(const VariableRecord& array)
{
    VariableRecord element = array;
    element.type = RemoveOuterLevel(array.type);
    size_t i = LevelWordIndex(array.type);
    if (i < element.descriptor.words.size())
        element.descriptor.words.erase(element.descriptor.words.begin() + static_cast<long>(i));
    return GetTypeSize(element);
}

// Re-reads every value under the parent, whose children lie from `base` on.
void refresh_values(VariablePaneState& pane, VariableTreeNode& parent, uint32_t base)
{
    const bool array = parent.data && IsArrayItem(parent.data->record);
    const uint32_t step = array ? element_size(parent.data->record) : 0;
    uint32_t index = 0;
    for (auto& child : parent.children) {
        if (!child->data) {
            refresh_values(pane, *child, base);
            continue;
        }
        const VariableRecord& r = child->data->record;
        uint32_t address;
        // Array elements are placed by their order among the children: with base 0x1000 and step
        // 4, the third gets 0x1008. Structure members add their offset to the base. Other
        // variables get a new address from the current frame, since a stack variable may have
        // moved; they are reached with base 0, as headings without data pass the base on
        // unchanged.
        if (array)
            address = base + index++ * step;
        else if (r.storageClass == SC_MOS)
            address = base + r.value;
        else
            address = base + GetVariableAddress(r, PositionFrame(r.core));
        retext(pane, *child, address);
        refresh_values(pane, *child, address);
    }
}

// Reaches the children that exist now. Those made by a later expansion copy the pattern from their
// parent, so a closed item needs no extra work.
void set_pattern(VariableTreeNode& node, const std::string& pattern)
{
    if (node.data)
        node.data->pattern = pattern;
    for (auto& child : node.children)
        set_pattern(*child, pattern);
}

// Remakes the texts at the addresses already stored in the items, which suits a change of format;
// refresh_values is the one that works out addresses again.
void retext_tree(VariablePaneState& pane, VariableTreeNode& node)
{
    if (node.data)
        retext(pane, node, node.data->effectiveAddress);
    for (auto& child : node.children)
        retext_tree(pane, *child);
}

// The starting node itself is not printed, so headings have no tab, their variables one tab and
// members of those two. Closed aggregates give one line, as their placeholder is skipped.
void tree_text(const VariableTreeNode& node, int depth, std::string& out)
{
    for (const auto& child : node.children) {
        if (child->placeholder)
            continue;
        out.append(static_cast<size_t>(depth), '\t');
        out += child->text;
        out += '\n';
        tree_text(*child, depth + 1, out);
    }
}

// Finds the window by comparing pane addresses. A pane that belongs to neither window is answered
// with Locals, which also decides how UpdateVariableItem treats its storage class.
VariableWindowKind kind_of(const VariablePaneState& pane)
{
    for (VariableWindowKind k : {VariableWindowKind::Locals, VariableWindowKind::Globals})
        for (const auto& p : state(k).panes)
            if (p.get() == &pane)
                return k;
    return VariableWindowKind::Locals;
}

}  // namespace

VariableWindowState& VariableWindow(VariableWindowKind kind) { return state(kind); }

void SetVariableWindowsUi(VariableWindowsUi* ui) { windows_ui = ui != nullptr ? ui : &default_ui; }

// The frame the user selected goes before the innermost one. The result can be null, and callers
// have to test it.
FunctionFrame* PositionFrame(int core)
{
    FunctionFrame* f = SelectedFrame(core);
    return f != nullptr ? f : InnermostFrame(core);
}

// An open window is left as it is and counts as success. If the window layer cannot create the
// window, open stays false and no pane is made, so a later call can try again.
bool OpenVariableWindow(VariableWindowKind kind)
{
    VariableWindowState& w = state(kind);
    if (w.open)
        return true;
    const int panes = (TwoCoreFlags() & core_flag(kind)) != 0 ? 2 : 1;
    if (!windows_ui->CreateVariableWindow(kind, panes)) {
        PrintError({"Can't create Variable window for BROWSING"});
        return false;
    }
    // Set before the panes are filled, because each fill reports to the window layer, which may
    // ask for this state.
    w.open = true;
    for (int i = 0; i < panes; ++i) {
        w.panes[i] = std::make_unique<VariablePaneState>();
        w.panes[i]->core = static_cast<uint8_t>(i);
        FillVariablePane(*w.panes[i], kind, true, true);
    }
    return true;
}

void CloseVariableWindow(VariableWindowKind kind)
{
    VariableWindowState& w = state(kind);
    if (!w.open)
        return;
    // The state is dropped before the window is destroyed, so a second call to close that arrives
    // during the destruction returns at the test above.
    w.open = false;
    w.panes[0].reset();
    w.panes[1].reset();
    windows_ui->DestroyVariableWindow(kind);
}

void ToggleLocalsWindow()
{
    if (state(VariableWindowKind::Locals).open)
        CloseVariableWindow(VariableWindowKind::Locals);
    else
        OpenVariableWindow(VariableWindowKind::Locals);
}

void ToggleGlobalsWindow()
{
    if (state(VariableWindowKind::Globals).open)
        CloseVariableWindow(VariableWindowKind::Globals);
    else
        OpenVariableWindow(VariableWindowKind::Globals);
}

// Unlike closing, this does not tell the window layer to destroy anything; it just puts the model
// back to its start, including the shared item frame flag.
void ResetVariableWindows()
{
    for (VariableWindowState& w : windows) {
        w.open = false;
        w.panes[0].reset();
        w.panes[1].reset();
    }
    SetItemFrameSet(true);
}

// Adds to the tree without clearing it, so the pane must be empty or the items would appear twice.
// Locals are built when the frame has a function with variables; globals need no frame.
void FillVariablePane(VariablePaneState& pane, VariableWindowKind kind, bool showValues, bool showLocations)
{
    pane.showValues = showValues;
    pane.showLocations = showLocations;
    const FunctionFrame* f = PositionFrame(pane.core);
    SetItemFrameSet(f != nullptr && f->ready != 0);
    if (kind == VariableWindowKind::Globals)
        BuildGlobals(pane);
    else if (f != nullptr && f->function != nullptr && f->function->variables != nullptr)
        BuildLocals(pane);
    changed(kind, pane);
}

void BuildLocals(VariablePaneState& pane)
{
    FunctionFrame* p = PositionFrame(pane.core);
    if (p == nullptr)
        return;
    const bool set = p->ready != 0;
    SetItemFrameSet(set);
    // The position is stored before the early returns below, so a frame without variables is still
    // recognised by IsSamePosition and not built again at each refresh.
    pane.position = p;
    pane.frameSnapshot = set;
    pane.functionName.clear();
    const FunctionRecord* f = p->function;
    if (f == nullptr || f->name.empty())
        return;
    pane.functionName = f->name.substr(0, FUNCTION_NAME_LIMIT);
    // Before the entry only the arguments exist.
    VariableRecord* first = f->variables;
    // The range is half open. Once the frame is ready it runs to the end of all variables; before
    // that it stops where the locals begin. An empty range returns before the heading is added, so
    // no bare function name is shown.
    VariableRecord* end = set ? f->variablesEnd : f->locals;
    if (first == nullptr || end == nullptr || first == end)
        return;
    VariableTreeNode& function = add_child(pane.root, f->name + "()", nullptr);
    pane.rootItem = &function;
    for (VariableRecord* r = first; r != end; ++r)
        if (shown_class(r->storageClass))
            insert_item(pane, function, item_of(*r), GetVariableAddress(*r, p));
    // The heading has no data and ExpandVariableItem ignores such nodes, so it is marked as
    // expanded here, where its children are already complete.
    function.expanded = true;
}

// Walks the source files of the pane's core and takes the records of the two static classes from
// each file scope. The heading is made at the first match, so a file without such variables leaves
// no line. rootItem ends on the last file that got a heading.
void BuildGlobals(VariablePaneState& pane)
{
    const FunctionFrame* p = PositionFrame(pane.core);
    SetItemFrameSet(p != nullptr && p->ready != 0);
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        if (file->core != pane.core)
            continue;
        FunctionRecord* scope = FileScopeRecord(*file);
        if (scope == nullptr)
            continue;
        VariableTreeNode* file_item = nullptr;
        for (VariableRecord& r : scope->variableSpan()) {
            if (r.storageClass != SC_FIX && r.storageClass != SC_FIXEXT)
                continue;
            if (file_item == nullptr) {
                file_item = &add_child(pane.root, file->name, nullptr);
                pane.rootItem = file_item;
            }
            insert_item(pane, *file_item, item_of(r), GetVariableAddress(r, nullptr));
        }
        if (file_item != nullptr)
            file_item->expanded = true;
    }
}

// Tells whether the existing tree still fits. A change of the ready flag counts as a move, because
// the list of arguments must then grow to all variables or shrink back.
bool IsSamePosition(const VariablePaneState& pane)
{
    const FunctionFrame* p = PositionFrame(pane.core);
    const bool set = p != nullptr && p->ready != 0;
    if (p != pane.position || set != pane.frameSnapshot)
        return false;
    if (p == nullptr)
        return true;
    // An equal frame pointer does not prove an equal function, so the names are compared too. The
    // name is cut to the same limit as the stored one; otherwise a longer name would not match and
    // the tree would be rebuilt, closing the opened items, at every refresh.
    if (p->function != nullptr && !p->function->name.empty())
        return p->function->name.substr(0, FUNCTION_NAME_LIMIT) == pane.functionName;
    return true;
}

// Gives 0 when the window is closed and 1 otherwise. The item frame flag is shared by both cores,
// so it is set again for each pane before its values are read. An unchanged position keeps the
// expanded items; a new one starts with all of them closed.
int RefreshLocalsWindow()
{
    VariableWindowState& w = state(VariableWindowKind::Locals);
    if (!w.open)
        return 0;
    for (auto& pane : w.panes) {
        if (!pane)
            continue;
        const FunctionFrame* p = PositionFrame(pane->core);
        SetItemFrameSet(p != nullptr && p->ready != 0);
        if (IsSamePosition(*pane)) {
            refresh_values(*pane, pane->root, 0);
        } else {
            clear_tree(*pane);
            BuildLocals(*pane);
        }
        changed(VariableWindowKind::Locals, *pane);
    }
    return 1;
}

int RefreshGlobalsWindow()
{
    VariableWindowState& w = state(VariableWindowKind::Globals);
    if (!w.open)
        return 0;
    for (auto& pane : w.panes) {
        if (!pane)
            continue;
        const FunctionFrame* p = PositionFrame(pane->core);
        SetItemFrameSet(p != nullptr && p->ready != 0);
        refresh_values(*pane, pane->root, 0);
        changed(VariableWindowKind::Globals, *pane);
    }
    return 1;
}

// The build argument applies to the globals: with 0 their panes are left empty. The locals are
// rebuilt in either case.
int RebuildVariableWindows(int build)
{
    VariableWindowState& g = state(VariableWindowKind::Globals);
    if (g.open) {
        if ((TwoCoreFlags() & GLOBALS_CORE_FLAG) != 0 && !g.panes[1]) {
            // Closing and opening again is how a window gains its second pane when the flag for
            // two cores has been set since it was opened. Opening fills the panes itself, whatever
            // build says.
            ToggleGlobalsWindow();
            ToggleGlobalsWindow();
        } else {
            for (auto& pane : g.panes) {
                if (!pane)
                    continue;
                clear_tree(*pane);
                if (build != 0)
                    BuildGlobals(*pane);
                changed(VariableWindowKind::Globals, *pane);
            }
        }
    }
    VariableWindowState& l = state(VariableWindowKind::Locals);
    if (l.open) {
        if ((TwoCoreFlags() & LOCALS_CORE_FLAG) != 0 && !l.panes[1]) {
            ToggleLocalsWindow();
            ToggleLocalsWindow();
        } else {
            // The old program's records are gone: the tree is made anew.
            for (auto& pane : l.panes)
                if (pane) {
                    clear_tree(*pane);
                    pane->functionName.clear();
                    BuildLocals(*pane);
                    changed(VariableWindowKind::Locals, *pane);
                }
        }
    }
    return 1;
}

// Leaves the windows open but empties their trees, stored positions and function names, so no pane
// keeps a pointer into records that are about to go or have gone.
void ForgetVariableItems()
{
    for (VariableWindowKind kind : {VariableWindowKind::Locals, VariableWindowKind::Globals})
        for (auto& pane : state(kind).panes)
            if (pane) {
                clear_tree(*pane);
                pane->functionName.clear();
                changed(kind, *pane);
            }
}

void ExpandVariableItem(VariablePaneState& pane, VariableTreeNode& node)
{
    if (!node.data || node.expanded)
        return;
    node.expanded = true;
    if (!node.children.empty() && node.children.front()->placeholder)
        node.children.erase(node.children.begin());
    // Children left after the placeholder is removed were made earlier, and making them again
    // would double them.
    if (!node.children.empty())
        return;
    RewindItemText(pane.buffer);
    const VariableTreeItem& parent = *node.data;
    const VariableRecord& r = parent.record;
    if (IsStructOrUnion(r)) {
        if (r.descriptor.tag == nullptr)
            return;
        for (const VariableRecord& m : r.descriptor.tag->members) {
            if (m.name.empty())
                continue;
            auto member = std::make_unique<VariableTreeItem>();
            member->record = m;
            // Member records come from the type's description, so the core is taken from the
            // variable that is unfolded. The member's value is its offset: 8 in a structure at
            // 0x2000 gives 0x2008.
            member->record.core = r.core;
            member->pattern = parent.pattern;
            insert_item(pane, node, std::move(member), parent.effectiveAddress + m.value);
        }
    } else if (IsArrayItem(r)) {
        size_t i = LevelWordIndex(r.type);
        // The count must be read before its word is erased from the element's copy. Without a word
        // the count is 0 and the array unfolds to nothing.
        const uint32_t count = i < r.descriptor.words.size() ? r.descriptor.words[i] : 0;
        VariableRecord element = r;
        element.type = RemoveOuterLevel(r.type);
        if (i < element.descriptor.words.size())
            element.descriptor.words.erase(element.descriptor.words.begin() + static_cast<long>(i));
        const uint32_t step = GetTypeSize(element);
        // Makes one level at a time: an array a of 3 rows, 16 bytes each, gives a[0] to a[2] at
        // offsets 0, 16 and 32, and a row that is opened in turn adds its own index, as in
        // a[2][1].
        for (uint32_t k = 0; k < count && k < MAX_ELEMENTS; ++k) {
            auto e = std::make_unique<VariableTreeItem>();
            e->record = element;
            e->record.name = r.name + "[" + std::to_string(k) + "]";
            e->pattern = parent.pattern;
            insert_item(pane, node, std::move(e), parent.effectiveAddress + k * step);
        }
    }
}

// Discards the children, so pointers to them become invalid and their own formats are lost;
// expanding again makes them from the parent. The placeholder is added without a test, so call
// this for items that can unfold.
void CollapseVariableItem(VariablePaneState& pane, VariableTreeNode& node)
{
    (void)pane;
    if (!node.data)
        return;
    node.expanded = false;
    node.children.clear();
    add_placeholder(node);
}

void SetVariableItemPattern(VariablePaneState& pane, VariableTreeNode& node, const std::string& pattern)
{
    if (!node.data)
        return;
    set_pattern(node, pattern);
    // A character array shown as a string is one text, so its elements are closed. This comes
    // before the texts are remade, which saves making them for children that go away.
    if (pattern == PATTERN_STRING && IsCharArrayItem(node.data->record) && node.expanded)
        CollapseVariableItem(pane, node);
    retext_tree(pane, node);
    changed(kind_of(pane), pane);
}

bool VariablePopupOffered(const VariableTreeNode& node) { return node.data && !IsStructOrUnion(node.data->record); }

bool VariableUpdateEnabled(const VariableTreeNode& node)
{
    return node.data && node.data->record.storageClass != 0 && !is_aggregate(node.data->record);
}

bool VariableStringEnabled(const VariableTreeNode& node)
{
    if (!node.data)
        return false;
    const uint32_t t = node.data->record.type;
    return IsCharArrayItem(node.data->record) || (IsStringType(t) && DerivationLevel(t, 0) == LEVEL_POINTER);
}

bool UpdateVariableItem(VariablePaneState& pane, VariableTreeNode& node, const std::string& text)
{
    // Tested here as well as for the menu, so a call from elsewhere cannot write to an aggregate
    // or to an item without a storage class.
    if (!VariableUpdateEnabled(node))
        return false;
    int is_float = 0, integer = 0;
    double real = 0;
    const int error = Expression(1, text.c_str(), &is_float, &integer, &real);
    if (error != 0) {
        PrintErrorMessage(error);
        return false;
    }
    VariableTreeItem& item = *node.data;
    // The slot carries the number in both forms so that the write can pick by type: an input of
    // 3.7 gives real 3.7 and integer 3, while 5 gives 5 in both.
    ValueSlot slot;
    if (is_float != 0) {
        slot.real = real;
        slot.integer = TruncatedInteger(real);
    } else {
        slot.integer = integer;
        slot.real = integer;
    }
    uint8_t cls = item.record.storageClass;
    // Within a ready frame these two classes are written as SC_FIX at the item's address. Just the
    // local copy changes; the item's record keeps its class for later texts and tests.
    if (kind_of(pane) == VariableWindowKind::Locals && ItemFrameSet() && (cls == 7 || cls == 15))
        cls = SC_FIX;
    WriteTypedValue(slot, item.effectiveAddress, item.record.type, cls, item.record.descriptor);
    item.lastValue = slot;
    retext(pane, node, item.effectiveAddress);
    changed(kind_of(pane), pane);
    MemoryEdited();
    return true;
}

std::string VariableInfoText(const VariableTreeNode& node)
{
    return node.data ? DescribeVariableBrief(node.data->record) : std::string();
}

// Null means that the command is not a format, as for the update and info commands of the same
// menu.
const char* VariableFormatPattern(int command)
{
    switch (command) {
    case VAR_FORMAT_CHARACTER: return PATTERN_CHARACTER;
    case VAR_FORMAT_BINARY: return PATTERN_BINARY;
    case VAR_FORMAT_OCTAL: return PATTERN_OCTAL;
    case VAR_FORMAT_DECIMAL: return PATTERN_DECIMAL;
    case VAR_FORMAT_UNSIGNED: return PATTERN_UNSIGNED;
    case VAR_FORMAT_HEXADECIMAL: return PATTERN_HEXADECIMAL;
    case VAR_FORMAT_STRING: return PATTERN_STRING;
    default: return nullptr;
    }
}

// Greying uses the same tests as the actions, so an offered row matches what UpdateVariableItem
// accepts. The rows that begin with 1 belong to the Format popup above them.
std::vector<MenuRow> VariablePopupRows(const VariableTreeNode& node)
{
    const uint8_t update = VariableUpdateEnabled(node) ? 0 : MENU_GREYED;
    const uint8_t string = VariableStringEnabled(node) ? 0 : MENU_GREYED;
    return {
        {0, "&Format", 0, MENU_POPUP},
        {1, "&Character", VAR_FORMAT_CHARACTER, 0},
        {1, "&Binary", VAR_FORMAT_BINARY, 0},
        {1, "&Octal", VAR_FORMAT_OCTAL, 0},
        {1, "&Decimal", VAR_FORMAT_DECIMAL, 0},
        {1, "&Unsigned", VAR_FORMAT_UNSIGNED, 0},
        {1, "&Hexadecimal", VAR_FORMAT_HEXADECIMAL, 0},
        {1, "&String", VAR_FORMAT_STRING, string},
        {0, "&Update", VARWIN_UPDATE, update},
        {0, "&Info", VARWIN_INFO, 0},
    };
}

std::string VariableTreeText(const VariablePaneState& pane)
{
    std::string out;
    tree_text(pane.root, 0, out);
    return out;
}

// Saves the tree as it stands: members of closed items are not in the file, and the values are
// those of the last refresh.
bool SaveVariables(const VariablePaneState& pane, const std::string& file)
{
    return WriteUserFile(file, VariableTreeText(pane));
}

// The item keeps the address of the record it is given, so pass one that outlives the tree and not
// a temporary.
void InsertVariableItem(VariablePaneState& pane, VariableTreeNode& parent, const VariableRecord& record,
                        uint32_t address)
{
    insert_item(pane, parent, item_of(record), address);
}

VariableTreeNode& AddVariableGroup(VariablePaneState& pane, const std::string& text)
{
    VariableTreeNode& group = add_child(pane.root, text, nullptr);
    pane.rootItem = &group;
    return group;
}

// Does not report the change to the window layer, unlike the refresh functions of the two windows;
// the caller has to do that.
void RefreshVariableValues(VariablePaneState& pane)
{
    const FunctionFrame* p = PositionFrame(pane.core);
    SetItemFrameSet(p != nullptr && p->ready != 0);
    refresh_values(pane, pane.root, 0);
}

void ClearVariableTree(VariablePaneState& pane)
{
    clear_tree(pane);
    pane.functionName.clear();
}

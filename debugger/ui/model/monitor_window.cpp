/*
 * Keeps two trees of watched expressions, the ordinary monitors and the real-time ones, and turns
 * each expression into a line of text by evaluating it anew. Both trees run through the same
 * functions; the realTime flag chooses the entry list behind them and whether arrays unfold. A
 * root item points to an entry in its list, while the items below it own private copies of entries
 * for members or elements. Changes are made to the tree first and then passed to the window with
 * SyncMonitorTree. The popup works in two steps: MonitorPopupRows records the item and its type,
 * and MonitorCommand later acts on that record.
 */
#include "debugger/ui/model/monitor_window.h"

#include <algorithm>
#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/text_fragments.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/value_block.h"
#include "debugger/kernel/value_display.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/small_services.h"

namespace {

MonitorTree monitor_tree;
// The flag is set before any use, since entries_of, unfolds and remove_entry all choose their
// behaviour by it.
MonitorTree rt_tree = [] {
    MonitorTree t;
    t.realTime = true;
    return t;
}();
// A list rather than a vector: tree items hold the addresses of entries, and these must stay valid
// while other entries are inserted or erased. It is kept in ascending number order.
std::list<MonitorEntry> rt_monitors;

MonitorWindowUi default_ui;
// Not null at any time, because SetMonitorWindowUi puts the default object back when given null;
// calls through it need no test.
MonitorWindowUi* ui = &default_ui;

constexpr const char* NOT_IN_SCOPE = "   <not in scope>";
constexpr const char* PLACEHOLDER = "Dummy";
constexpr int REAL_TIME_MONITORS_COMMAND = 20104;

// Storage classes of variables held in registers, whose evaluation
// reports "not an addressable variable" (53).
bool register_class(uint8_t c) { return c == 4 || c == 5 || c == 7 || c == 15 || c == 22 || c == 23 || c == 24; }

bool is_array(uint32_t type) { return DerivationLevel(type, 0) == LEVEL_ARRAY; }
bool is_struct(uint32_t type) { return type == TYPE_STRUCT || type == TYPE_UNION; }

// Whether the item unfolds into children in this tree.
bool unfolds(const MonitorTree& tree, uint32_t type) { return is_struct(type) || (!tree.realTime && is_array(type)); }

// Gives a collapsed item one child, so that it can still be shown as something to open. The child
// has no entry, which is how refreshing, expanding and format changes know to pass over it.
void add_placeholder(MonitorItem& item)
{
    auto p = std::make_unique<MonitorItem>();
    p->parent = &item;
    p->text = PLACEHOLDER;
    item.children.push_back(std::move(p));
    item.expanded = false;
}

void free_value(ValueBlock* v)
{
    if (v != nullptr)
        xfree(v);
}

// The expression of a member: "(" T ")" "." name when T begins with '*'.
std::string member_expression(const std::string& t, const std::string& name)
{
    // The dot binds tighter than the star, so member x of "*p" has to be written "(*p).x"; "*p.x"
    // would mean something else.
    if (!t.empty() && t[0] == '*')
        return "(" + t + ")." + name;
    return t + "." + name;
}

// Children hold copies of the entry, not references to it, so the letter has to be written into
// every level that is unfolded now. Children made later copy it from their parent.
void propagate_format(MonitorItem& item, char letter)
{
    for (auto& c : item.children)
        if (c->entry != nullptr) {
            c->entry->format = letter;
            propagate_format(*c, letter);
        }
}

std::list<MonitorEntry>& entries_of(const MonitorTree& tree)
{
    if (tree.realTime)
        return rt_monitors;
    // The kernel owns the list; the window only changes the fields it keeps.
    return const_cast<std::list<MonitorEntry>&>(Monitors());
}

// The general capture around a command: what it printed.
std::string captured_command(const std::string& text)
{
    OutputCapture capture;
    docmd(text.c_str(), 1);
    return std::move(capture.text);
}

void remove_entry(MonitorTree& tree, int number)
{
    if (tree.realTime)
        FreeRealTimeMonitors(number);
    else
        RemoveMonitor(number);
}

}  // namespace

MonitorTree& TheMonitorTree() { return monitor_tree; }
MonitorTree& TheRtMonitorTree() { return rt_tree; }
void SetMonitorWindowUi(MonitorWindowUi* u) { ui = u != nullptr ? u : &default_ui; }

// Peels off pointer and array levels until a type of 10 or less is reached, so a pointer to a
// pointer to such a type passes too. Any other base type ends the loop with false.
bool IsCharPointerType(uint32_t type)
{
    for (;;) {
        const uint32_t top = DerivationLevel(type, 0);
        if (top != LEVEL_POINTER && top != LEVEL_ARRAY)
            return false;
        type = RemoveOuterLevel(type);
        if (type <= 10)
            return true;
    }
}

// Looks at one array level only, unlike IsCharPointerType: a pointer, or an array of arrays, is
// refused. RefreshMonitorItem uses this to choose between one string line and separate elements.
bool IsCharArrayValue(uint32_t type)
{
    if (!is_array(type))
        return false;
    const uint32_t element = RemoveOuterLevel(type);
    return element == 8 || element == 9 || element == 10;
}

// The limits match the types given to raw values below: 10 for a byte yields "reg. b", 17 for a
// word "reg. d" and 33 for a long "reg. d,x".
const char* ResultRegisterName(uint32_t type) { return type < 16 ? "reg. b" : type < 32 ? "reg. d" : "reg. d,x"; }

// Evaluates the entry and returns its line, keeping a copy in the entry's valueText. When `value`
// is given the caller takes over the block and must free it; it can be non-null even though
// item.error is set, so both have to be tested. Without `value` the block is freed here.
std::string FormatMonitorText(MonitorItem& item, ValueBlock** value)
{
    MonitorEntry& e = *item.entry;
    ValueBlock* v = nullptr;
    std::string text;
    // A raw entry is read straight from its address, with the width chosen by its kind. Its text
    // is a mere label here and is not evaluated.
    if (e.rawKind != 0) {
        v = new ValueBlock;
        bool ok = true;
        switch (e.rawKind) {
        case 'b':
            v->type = 10;
            v->value.integer = ReadTargetByte(e.rawAddress, &ok);
            break;
        case 'w':
            v->type = 17;
            v->value.integer = ReadTargetWord(e.rawAddress, &ok);
            break;
        default:
            v->type = 33;
            v->value.integer = static_cast<int32_t>(ReadTargetLong(e.rawAddress, &ok));
            break;
        }
        v->text = e.text;
        item.error = 0;
        e.lastClass = 0;
        text = e.text + " = " + ValueText(*v, e.format);
        item.lastText = text;
    } else {
        const char* at = e.text.c_str();
        int error = 0;
        v = xexpr(&at, &error, 1);
        item.error = error;
        e.lastClass = v != nullptr ? v->storageClass : 0;
        if (error == 0 && v != nullptr) {
            text = e.text + " = " + ValueText(*v, e.format);
            // Set on the branches that have something to show, so lastText keeps the last good
            // line while the expression is out of scope.
            item.lastText = text;
        } else if (error == 53 && v != nullptr && register_class(v->storageClass)) {
            // A variable held in a register reports error 53 but is no failure: the line names the
            // register instead of a value, as in "n = reg. d" for type 17.
            text = e.text + " = " + ResultRegisterName(v->type);
            item.lastText = text;
        } else {
            text = e.text + NOT_IN_SCOPE;
        }
    }
    e.valueText = text;
    if (value != nullptr)
        *value = v;
    else
        free_value(v);
    return text;
}

// The entry must outlive the item, which keeps its address. The item is attached to its parent or
// to the roots before it is evaluated; the returned pointer stays good as its siblings grow,
// because the vectors hold pointers to items rather than items.
MonitorItem* InsertMonitorItem(MonitorTree& tree, MonitorEntry& entry, MonitorItem* parent)
{
    auto owned = std::make_unique<MonitorItem>();
    MonitorItem* item = owned.get();
    item->entry = &entry;
    item->parent = parent;
    entry.item = item;
    if (parent != nullptr)
        parent->children.push_back(std::move(owned));
    else
        tree.roots.push_back(std::move(owned));
    ValueBlock* v = nullptr;
    const std::string text = FormatMonitorText(*item, &v);
    // An aggregate shows its bare expression and is opened at once. Its members come back through
    // this function, so nested structures open all the way down; a pointer member does not unfold,
    // which ends the descent for structures that refer to themselves.
    if (v != nullptr && item->error == 0 && unfolds(tree, v->type)) {
        item->text = entry.text;
        add_placeholder(*item);
        free_value(v);
        ExpandMonitorItem(tree, *item, true);
        return item;
    }
    item->text = text;
    free_value(v);
    return item;
}

void InsertAllMonitorItems(MonitorTree& tree)
{
    // The window is told once, after all items are in, and not for each one.
    for (MonitorEntry& e : entries_of(tree))
        InsertMonitorItem(tree, e, nullptr);
    ui->SyncMonitorTree(tree);
}

// Children are not reused: both directions discard them, and opening builds new ones from a fresh
// evaluation. Pointers to the old children, or to the entries they own, are dead afterwards.
void ExpandMonitorItem(MonitorTree& tree, MonitorItem& item, bool expand)
{
    if (item.entry == nullptr)
        return;
    item.children.clear();
    if (!expand) {
        add_placeholder(item);
        return;
    }
    item.expanded = true;
    const char* at = item.entry->text.c_str();
    int error = 0;
    ValueBlock* v = xexpr(&at, &error, 1);
    if (v == nullptr)
        return;
    const std::string t = v->text;
    // The expressions are collected first, so that the evaluated block can be freed before the
    // children are inserted, each of which evaluates and may recurse.
    std::vector<std::string> expressions;
    if (is_struct(v->type)) {
        const StructTypeRecord* s = v->descriptor.tag;
        for (uint32_t i = 0; s != nullptr && i < s->memberCount && i < s->members.size(); ++i) {
            // A member without a name ends the list, and the members after it are not shown.
            if (s->members[i].name.empty())
                break;
            expressions.push_back(member_expression(t, s->members[i].name));
        }
    } else if (is_array(v->type) && !tree.realTime) {
        // The outer level's word is taken as the element count, so an array "a" with 3 yields
        // a[0], a[1] and a[2]. MAX_DISPLAY_COUNT caps how many children a large array can produce.
        const uint32_t n = v->levelWord();
        for (uint32_t i = 0; i < n && i < MAX_DISPLAY_COUNT; ++i)
            expressions.push_back(t + "[" + std::to_string(i) + "]");
    }
    free_value(v);
    for (const std::string& x : expressions) {
        // Copying the parent's entry passes on its format letter. The fields that belong to one
        // line are then reset; number 0 marks a child, for which the popup does not offer Delete.
        auto child = std::make_unique<MonitorEntry>(*item.entry);
        child->number = 0;
        child->text = x;
        child->valueText.clear();
        child->item = nullptr;
        MonitorEntry& ref = *child;
        MonitorItem* added = InsertMonitorItem(tree, ref, &item);
        // Ownership moves to the new item only now, but the entry itself stays where it is, so the
        // address stored during the insertion remains valid.
        added->own = std::move(child);
    }
}

void RefreshMonitorItem(MonitorTree& tree, MonitorItem& item)
{
    if (!tree.open || item.entry == nullptr)
        return;
    ValueBlock* v = nullptr;
    const std::string text = FormatMonitorText(item, &v);
    const bool good = v != nullptr && item.error == 0;
    const uint32_t type = v != nullptr ? v->type : 0;
    free_value(v);
    // Children are evaluated again in place, not rebuilt, so the items below keep their own
    // expanded state.
    auto refresh_children = [&] {
        for (auto& c : item.children)
            if (c->entry != nullptr)
                RefreshMonitorItem(tree, *c);
    };
    if (good && !tree.realTime && IsCharArrayValue(type)) {
        // In format 'S' the array is a single line of text and its children go. In any other
        // format it is listed by element.
        if (item.entry->format == 'S') {
            item.children.clear();
            item.expanded = false;
            item.text = text;
        } else if (item.expanded) {
            item.text = item.entry->text;
            refresh_children();
        } else {
            // A closed array gets a new placeholder each time. This is what makes it openable
            // again after format 'S' has removed its children.
            item.children.clear();
            item.text = item.entry->text;
            add_placeholder(item);
        }
    } else if (good && unfolds(tree, type)) {
        item.text = item.entry->text;
        // An item that had no children, for instance because its expression was out of scope when
        // it was inserted, becomes openable once it evaluates to an aggregate.
        if (item.children.empty())
            add_placeholder(item);
        if (item.expanded)
            refresh_children();
    } else {
        item.text = text;
        // A value that no longer unfolds (out of scope) keeps its children
        // for the next good evaluation; a scalar has none.
        if (good)
            item.children.clear();
    }
}

void RefreshMonitorTree(MonitorTree& tree)
{
    // The flag makes a nested call return at once, so a refresh set off during the evaluations
    // cannot walk a tree that is already being walked.
    if (!tree.open || tree.refreshing)
        return;
    tree.refreshing = true;
    for (auto& r : tree.roots)
        RefreshMonitorItem(tree, *r);
    tree.refreshing = false;
    ui->SyncMonitorTree(tree);
}

// Entries are compared by address and only among the roots, so the entry of an unfolded child
// gives null.
MonitorItem* FindMonitorItem(MonitorTree& tree, const MonitorEntry& entry)
{
    for (auto& r : tree.roots)
        if (r->entry == &entry)
            return r.get();
    return nullptr;
}

void DeleteMonitorItem(MonitorTree& tree, const MonitorEntry& entry)
{
    auto at = std::find_if(tree.roots.begin(), tree.roots.end(), [&](const auto& r) { return r->entry == &entry; });
    if (at == tree.roots.end())
        return;
    // The popup's record must not outlive the item it points to, so it is cleared before the erase
    // destroys that item.
    if (tree.popupItem == at->get())
        tree.popupItem = nullptr;
    tree.roots.erase(at);
    ui->SyncMonitorTree(tree);
}

void ClearMonitorTree(MonitorTree& tree)
{
    tree.roots.clear();
    tree.popupItem = nullptr;
}

// Clearing first keeps a second opening from listing every monitor twice. Closing discards the
// items alone; the entries stay in their list and are evaluated again at the next opening.
void ShowMonitorTree(MonitorTree& tree, bool open)
{
    ClearMonitorTree(tree);
    tree.open = open;
    if (open)
        InsertAllMonitorItems(tree);
    else
        ui->SyncMonitorTree(tree);
}

std::vector<MonitorPopupRow> MonitorPopupRows(MonitorTree& tree, MonitorItem* item)
{
    // Recorded even when it is null, so that a command chosen afterwards cannot act on the item of
    // an earlier popup.
    tree.popupItem = item;
    if (item == nullptr || item->entry == nullptr)
        return {};
    const char* at = item->entry->text.c_str();
    int error = 0;
    ValueBlock* v = xexpr(&at, &error, 0);
    tree.popupEvaluated = v != nullptr && error == 0;
    tree.popupClass = v != nullptr ? v->storageClass : 0;
    tree.popupType = v != nullptr ? v->type : 0;
    free_value(v);
    // A value of storage class 0 counts as failed too, which rules out both address commands and
    // Update.
    const bool failed = !tree.popupEvaluated || tree.popupClass == 0;
    const bool aggregate = is_struct(tree.popupType) || is_array(tree.popupType);
    const bool entries = !entries_of(tree).empty();
    // The string format is tested more narrowly or widely by tree, each with its own type check,
    // and is refused for raw entries in both.
    const bool string_ok = item->entry->rawKind == 0 &&
                           (tree.realTime ? IsStringType(tree.popupType) : IsCharPointerType(tree.popupType));
    return {
        {MONITOR_ADDRESS_OF, "&Address of", !failed},
        {MONITOR_DELETE, "&Delete", item->entry->number != 0},
        {MONITOR_DELETE_ALL, "Delete &All", tree.realTime || entries},
        {MONITOR_UPDATE, "&Update", !failed && !aggregate},
        {-1, "&Format", !is_struct(tree.popupType)},
        {MONITOR_FORMAT_ADDRESS, "&Address of", !failed && !aggregate},
        {MONITOR_CHARACTER, "&Character", true},
        {MONITOR_BINARY, "&Binary", true},
        {MONITOR_OCTAL, "&Octal", true},
        {MONITOR_DECIMAL, "&Decimal", true},
        {MONITOR_UNSIGNED, "&Unsigned", true},
        {MONITOR_HEX, "&Hexadecimal", true},
        {MONITOR_STRING, "&String", string_ok},
    };
}

bool MonitorShiftClick(MonitorTree& tree, MonitorItem* item)
{
    if (item == nullptr || item->entry == nullptr)
        return false;
    // The item may be destroyed by this call, so a caller must not use it after true is returned.
    remove_entry(tree, item->entry->number);
    return true;
}

// Returns 0 for a command that sets no format, which is how MonitorCommand tells the two kinds
// apart.
char MonitorFormatLetter(int command)
{
    static constexpr struct {
        int command;
        char letter;
    } rows[] = {
        {MONITOR_CHARACTER, 'c'}, {MONITOR_BINARY, 'b'}, {MONITOR_OCTAL, 'o'},  {MONITOR_DECIMAL, 'd'},
        {MONITOR_UNSIGNED, 'u'},  {MONITOR_HEX, 'x'},    {MONITOR_STRING, 'S'},
    };
    for (const auto& r : rows)
        if (r.command == command)
            return r.letter;
    return 0;
}

void SetMonitorFormat(MonitorTree& tree, MonitorItem& item, char letter)
{
    // The letter has to be in the entry and in its children before the refresh, which reads it to
    // build each line and to choose between string and element display.
    item.entry->format = letter;
    propagate_format(item, letter);
    RefreshMonitorItem(tree, item);
    ui->SyncMonitorTree(tree);
}

std::string MonitorAddressOfText(MonitorTree& tree)
{
    MonitorItem* item = tree.popupItem;
    if (item == nullptr || item->entry == nullptr)
        return {};
    // A variable in a register has no address to evaluate, so the answer names the register. The
    // class and type are those stored by MonitorPopupRows, which must have run for this item.
    if (register_class(tree.popupClass))
        return "&" + item->entry->text + " = " + ResultRegisterName(tree.popupType);
    return captured_command("eval &" + item->entry->text);
}

void MonitorCommand(MonitorTree& tree, int command)
{
    // Deleting all and saving come before the item test because they work without a chosen item.
    // The number -1 stands for every monitor.
    if (command == MONITOR_DELETE_ALL) {
        remove_entry(tree, -1);
        return;
    }
    if (command == MONITOR_SAVE)
        return;  // the window layer asks for the file
    MonitorItem* item = tree.popupItem;
    if (item == nullptr || item->entry == nullptr)
        return;
    if (const char letter = MonitorFormatLetter(command); letter != 0) {
        SetMonitorFormat(tree, *item, letter);
        return;
    }
    switch (command) {
    case MONITOR_DELETE: remove_entry(tree, item->entry->number); break;
    case MONITOR_FORMAT_ADDRESS:
        // The expression is the window's own string: it grows as often as
        // the command is chosen, in this entry alone.
        item->entry->text.insert(0, 1, '&');
        break;
    case MONITOR_ADDRESS_OF:
        if (const std::string text = MonitorAddressOfText(tree); !text.empty())
            Frame().ShowInformation("Address of", text);
        break;
    case MONITOR_UPDATE: ui->RunMonitorUpdateDialog(tree, item->entry->text); break;
    default: break;
    }
}

std::string MonitorUpdateCaption(const std::string& expression) { return "Update  " + expression; }

// Runs the debugger's own "eval" and cuts its output after the first '='. If "eval /x n" prints "n
// = 0x10" and a line feed, the result is " 0x10", with the leading blank kept. Output without '='
// gives an empty string.
std::string MonitorUpdateValue(const std::string& expression, char letter)
{
    std::string command = "eval ";
    if (letter != 0)
        command += std::string("/") + letter + " ";
    const std::string out = captured_command(command + expression);
    const size_t eq = out.find('=');
    if (out.empty() || eq == std::string::npos)
        return {};
    std::string value = out.substr(eq + 1);
    if (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

bool MonitorUpdateOk(const std::string& expression, const std::string& text)
{
    if (text.empty())
        return false;
    // The new value is evaluated first: a text that does not evaluate, or
    // leaves characters unread, writes nothing.
    const char* at = text.c_str();
    int error = 0;
    ValueBlock* v = xexpr(&at, &error, 1);
    free_value(v);
    // Blanks and tabs after the value are allowed: "12 " is accepted, while "12 x" is refused by
    // the test for leftover text.
    while (*at == ' ' || *at == '\t')
        ++at;
    if (v == nullptr || error != 0) {
        PrintError({error != 0 ? GetMessageText(error) : "bad value", ": ", text, "\n"});
        return false;
    }
    if (*at != '\0') {
        PrintError({"bad value: ", text, "\n"});
        return false;
    }
    // The text is passed on as typed, not as the value computed above. True means that the command
    // was issued.
    docmd(("updat " + expression + "=" + text).c_str(), 1);
    return true;
}

namespace {
// Indents one tab per level and cuts each text to 511 characters. Placeholders are left out, so a
// closed item writes its own line and nothing below it.
void write_items(std::string& out, const std::vector<std::unique_ptr<MonitorItem>>& items, int depth)
{
    for (const auto& i : items) {
        if (i->text == PLACEHOLDER)
            continue;
        out.append(static_cast<size_t>(depth), '\t');
        out += i->text.substr(0, 511);
        out += '\n';
        write_items(out, i->children, depth + 1);
    }
}
}  // namespace

std::string MonitorTreeText(const MonitorTree& tree)
{
    std::string out = tree.realTime ? "\n\t\tReal time Monitors\n\n" : "\n\t\tMonitors\n\n";
    write_items(out, tree.roots, 0);
    return out;
}

bool SaveMonitorTree(const MonitorTree& tree, const std::string& file)
{
    CursorWait();
    const std::string text = MonitorTreeText(tree);
    CursorStd();
    return WriteUserFile(file, text);
}

// The real-time monitors.

const std::list<MonitorEntry>& RtMonitors() { return rt_monitors; }

MonitorEntry& AddRealTimeMonitor(const ValueBlock& value, char letter)
{
    if (letter == 's')
        letter = 'S';
    // The expression text identifies a monitor: adding it again changes the format of the existing
    // entry and creates no second one.
    for (MonitorEntry& m : rt_monitors)
        if (m.text == value.text) {
            m.format = letter;
            return m;
        }
    // Finds the lowest free number and its place in one pass: with 1, 2 and 4 in the list the loop
    // stops at 4 with number 3, and the new entry goes before it. This relies on the ascending
    // order and also preserves it.
    int32_t number = 1;
    auto at = rt_monitors.begin();
    while (at != rt_monitors.end() && at->number == number) {
        ++at;
        ++number;
    }
    MonitorEntry& e = *rt_monitors.emplace(at);
    e.number = number;
    e.format = letter;
    e.text = value.text;
    // An open tree needs just this one item. Opening a closed one inserts items for the whole
    // list, the new entry among them, so inserting it here as well would show it twice.
    if (rt_tree.open) {
        InsertMonitorItem(rt_tree, e, nullptr);
        ui->SyncMonitorTree(rt_tree);
    } else {
        ShowRtMonitorWindowFromKernel();
    }
    return e;
}

void FreeRealTimeMonitors(int number)
{
    if (number == -1) {
        // Items go before entries, because each deletion syncs the window while the remaining
        // items still point into the list.
        for (MonitorEntry& m : rt_monitors)
            DeleteMonitorItem(rt_tree, m);
        rt_monitors.clear();
        return;
    }
    for (auto it = rt_monitors.begin(); it != rt_monitors.end(); ++it)
        if (it->number == number) {
            DeleteMonitorItem(rt_tree, *it);
            rt_monitors.erase(it);
            return;
        }
    PrintError({GetMessageText(66), "\n"});
}

namespace {

// The option letters of `rmonit`; the binary letter and the two character
// forms are kept apart, so that every letter the popup can set comes back
// from a session line as it was.
char rmonit_letter(char c)
{
    static constexpr struct {
        char option;
        char letter;
    } rows[] = {
        {'d', 'd'}, {'D', 'd'}, {'u', 'u'}, {'U', 'u'}, {'x', 'x'}, {'X', 'x'}, {'s', 'S'},
        {'S', 'S'}, {'o', 'o'}, {'O', 'o'}, {'b', 'b'}, {'B', 'b'}, {'c', 'c'}, {'C', 'C'},
    };
    for (const auto& r : rows)
        if (r.option == c)
            return r.letter;
    return 0;
}

// The terminating zero counts as an end, so the option loop cannot run past the string. The cast
// keeps bytes above 127 from turning negative and being taken for blanks.
bool option_end(char c) { return static_cast<unsigned char>(c) < '!' || c == 0x7F || c == ':' || c == ';'; }

}  // namespace

void OpenRtMonitorWindow(bool open)
{
    // Repeated requests do nothing, except that closing goes through again when items are still
    // left in the tree.
    if (open == rt_tree.open && (open || rt_tree.roots.empty()))
        return;
    ShowMonitorTree(rt_tree, open);
    ui->ShowRtMonitorWindow(open);
}

void ShowRtMonitorWindowFromKernel()
{
    // The Target menu's command keeps its check mark and toggle in step;
    // without a target layer to take it the window opens here.
    if (!rt_tree.open)
        FrameCommand(REAL_TIME_MONITORS_COMMAND);
    if (!rt_tree.open)
        OpenRtMonitorWindow(true);
}

// Reads option groups, then expressions separated by commas, and returns the place where reading
// stopped. "/x a, b" adds two monitors in format x; in "/xd" the last letter wins. The options
// apply to every expression of the command.
const char* RealTimeMonitorCommand(const char* rest)
{
    ShowRtMonitorWindowFromKernel();
    char letter = ' ';
    const char* at = SkipWhiteSpace(rest);
    while (*at == '/') {
        ++at;
        while (!option_end(*at)) {
            const char l = rmonit_letter(*at);
            if (l == 0) {
                PrintError({"Unknown Option ", at});
                // An unknown option gives up the whole rest of the text by returning its end,
                // before any monitor is added.
                return at + std::char_traits<char>::length(at);
            }
            letter = l;
            ++at;
        }
        at = SkipWhiteSpace(at);
    }
    for (;;) {
        at = SkipWhiteSpace(at);
        const char* start = at;
        int error = 0;
        ValueBlock* v = xexpr(&at, &error, 0);
        // Error 53 is let through for variables held in registers, since their monitor line can
        // name the register.
        const bool accepted = v != nullptr && (error == 0 || (error == 53 && IsRegisterHeldClass(v->storageClass)));
        if (!accepted) {
            // The text for the message is copied before the block is freed and before the position
            // moves on to the end of the statement. Monitors added earlier in the same list stay.
            const std::string read = v != nullptr && !v->text.empty() ? v->text : std::string(start, at);
            free_value(v);
            at = FindStatementEnd(at);
            PrintError({GetMessageText(error != 0 ? error : 1), ": ", read, "\n"});
            break;
        }
        AddRealTimeMonitor(*v, letter);
        free_value(v);
        at = SkipWhiteSpace(at);
        if (*at != ',')
            break;
        ++at;
    }
    ui->SyncMonitorTree(rt_tree);
    return at;
}

std::vector<std::string> RtMonitorSessionLines()
{
    std::vector<std::string> lines;
    for (const MonitorEntry& m : rt_monitors) {
        // A format of 0 or blank means that none was chosen, so the line carries no option.
        // Otherwise it reads like "rmonit /x count", which RealTimeMonitorCommand takes back.
        if (m.format == 0 || m.format == ' ')
            lines.push_back("rmonit " + m.text + "\n");
        else
            lines.push_back(std::string("rmonit /") + m.format + " " + m.text + "\n");
    }
    return lines;
}

// Runs saved lines as commands up to the first empty one. The window is opened before the first
// command and not again for later lines; with nothing to read it is left as it is.
void ReadRtMonitorLines(const std::vector<std::string>& lines)
{
    bool opened = false;
    for (const std::string& line : lines) {
        if (line.empty())
            break;
        if (!opened && !rt_tree.open)
            OpenRtMonitorWindow(true);
        opened = true;
        RunCommandLine(line.c_str(), 1);
    }
}

std::span<const MenuRow> MonitorMenuRows()
{
    // Static, because the returned span refers to the rows after the function has ended.
    static constexpr MenuRow rows[] = {{0, "Save", MONITOR_SAVE, 0}};
    return rows;
}

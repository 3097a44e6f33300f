/*
 * Turns flat tables of rows into trees of MenuItem, one for the main menu and one for each named
 * popup menu, and keeps them in file-level variables. The functions that take a command id search
 * the main tree only, through visit, while those that take a MenuItem work on any tree. Changes to
 * a single item are reported to the frame through Ui() only when something really changed, and
 * changes to a list of items are reported with the popup that holds it. LoadMainMenu and
 * LoadPopupMenus have to run before lookups find anything, and each destroys the trees it
 * replaces, so item pointers must not be kept across them.
 */
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/popup_menus.h"

#include <algorithm>
#include <map>

#include "debugger/ui/model/frame_ui.h"

namespace {

// These are bits and can be combined, as in P | G for the Browse popup, which starts greyed.
constexpr uint8_t P = MENU_POPUP;
constexpr uint8_t S = MENU_SEPARATOR;
constexpr uint8_t C = MENU_CHECKED;
constexpr uint8_t G = MENU_GREYED;

// "MDIKIVMENU". The Target popup carries the items of the target layer's
// menu; its state and commands belong to that layer.
constexpr MenuRow main_rows[] = {
    {0, "&File", 0, P},
    {1, "&Load  (Code and Symbols)", 101, 0},
    // The program loaded again with its events and monitors kept.
    {1, "Reloa&d Program", 189, 0},
    {1, "&Reload Segment", 146, 0},
    {1, "Application &Map", 130, 0},
    {1, nullptr, 0, S},
    {1, "Load La&yout", 133, 0},
    {1, "Save Lay&out", 134, 0},
    {1, nullptr, 0, S},
    {1, "L&oad Session", 131, 0},
    {1, "Save &Session", 132, 0},
    {1, nullptr, 0, S},
    {1, "&About Kiv ...", 113, 0},
    {1, nullptr, 0, S},
    {1, "E&xit", 117, 0},

    {0, "&Events", 0, P},
    {1, "&Browse", 621, 0},
    {1, nullptr, 0, S},
    {1, "&Code Event", 805, 0},

    {0, "&Browse", 0, P | G},
    {1, "&Events", 621, 0},
    {1, nullptr, 0, S},
    {1, "File &List", 640, 0},
    {1, "&File", 620, 0},
    {1, nullptr, 0, S},
    {1, "Function L&ist", 650, 0},
    {1, "F&unction", 622, 0},
    {1, nullptr, 0, S},
    {1, "&Any Source", 625, 0},
    {1, nullptr, 0, S},
    {1, "&Memory", 360, 0},
    {1, nullptr, 0, S},
    {1, "&Variables", 0, P},
    {2, "in &Current function", 630, 0},
    {2, "in current &File", 631, 0},
    {2, "in &Global list", 632, 0},
    {2, "&Format", 0, P},
    {3, "&Brief", 633, 0},
    {3, "&Standard", 634, C},
    {3, "&Full", 635, 0},
    {1, "&Symbols List", 0, P},
    {2, "Sort by &Address ", 671, 0},
    {2, "Sort by &Name", 672, 0},
    {1, "S&ymbols ", 670, 0},
    {1, nullptr, 0, S},
    {1, "&Map", 130, 0},

    {0, "&Debug", 0, P},
    {1, "&Restart", 107, 0},
    {1, "R&eset", 209, 0},
    {1, nullptr, 0, S},
    {1, "&Step", 203, 0},
    {1, "Step &Instruction", 204, 0},
    {1, "Step Instr. Interrupts &Masked", 211, G},
    {1, "Step O&ver", 205, 0},
    {1, "Step &Until", 206, 0},
    {1, "Step To Fu&nction Entry", 213, 0},
    {1, nullptr, 0, S},
    {1, "&Go", 201, 0},
    {1, "Go &Till", 202, 0},
    {1, "Go To &Function Entry", 212, 0},
    {1, "G&o from Reset", 208, 0},
    {1, "&Animate", 210, 0},
    {1, nullptr, 0, S},
    {1, "&Data Refresh", 0, P},
    {2, "&Start", 214, 0},
    {2, "&Frequency", 215, 0},

    {0, "Setu&p", 0, P},
    {1, "Load &Option (Code and Symbols)", 0, P},
    {2, "&Symbols Only", 110, 0},
    {2, "&Code and Symbols", 109, C},
    {1, nullptr, 0, S},
    {1, "&Colors", 0, P},
    {2, "&Events", 0, P},
    {3, "&Active", 414, 0},
    {3, "&Suspended", 415, 0},
    {2, "&Disassembly", 412, 0},
    {2, "&Instruction", 413, 0},
    {2, "&Memory", 416, 0},
    {2, "&Source", 411, 0},
    {2, "Se&arch", 426, 0},
    {2, "S&yntax Coloring", 0, P},
    {3, "C &Comments", 421, 0},
    {3, "C &Keyword", 417, 0},
    {3, "C &Library function", 420, 0},
    {3, "&Mnemonics", 422, 0},
    {3, "&Preprocessor", 423, 0},
    {1, "&Fonts", 0, P},
    {2, "A&ll", 407, 0},
    {2, "&Browser", 409, 0},
    {2, "&Commands", 406, 0},
    {2, "Dis&assembly", 402, 0},
    {2, "&Memory", 408, 0},
    {2, "M&onitors", 404, 0},
    {2, "&Registers", 403, 0},
    {2, "&Source", 401, 0},
    {2, "S&tack", 405, 0},
    {1, nullptr, 0, S},
    {1, "Key &Binding", 1310, 0},
    {1, nullptr, 0, S},
    {1, "&Path", 440, 0},
    {1, "&Default Int Format", 0, P},
    {2, "&Binary", 463, 0},
    {2, "&Decimal", 460, 0},
    {2, "&Octal", 461, 0},
    {2, "&Hexadecimal", 462, 0},
    {1, nullptr, 0, S},
    {1, "Save &Configuration", 111, 0},
    {1, "Save Configuration on &Exit", 112, C},

    {0, "&Target", 0, P},
    {1, "Connect", 20030, 0},
    {1, "&Reset", 20040, 0},
    {1, "&Unsecure Chip", 20042, 0},
    {1, nullptr, 0, S},
    {1, "Chip &Model", 0, P},
    {2, "TK144", 20060, 0},
    {2, "TK144A", 20066, 0},
    {2, "A4", 20061, 0},
    {2, "DT128", 20064, 0},
    {2, "DP256", 20065, 0},
    {2, "DB128", 20067, 0},
    {2, "DJ64", 20071, 0},
    {2, "DJ128", 20068, 0},
    {2, "A128", 20069, 0},
    {2, "A256", 20070, 0},
    {2, "9S12xx64", 20072, 0},
    {2, "9S12xx128", 20073, 0},
    {2, "9S12wq384", 20074, 0},
    {2, "9S12xx512", 20075, 0},
    {2, "9S12C32", 20076, 0},
    {2, "9S12E256", 20077, 0},
    {1, "&Flash", 0, P},
    {2, "&Program/Erase Flash", 20050, 0},
    {2, "&Load Address for Flash Programs", 20051, 0},
    {2, "&Verify", 20053, 0},
    {1, "&Hardware breaks", 20052, 0},
    {1, nullptr, 0, S},
    {1, "Real Time Memory", 0, P},
    {2, "Real Time &Data", 20103, 0},
    {2, "Real Time &Monitors", 20104, 0},
    {2, "&Refresh Timing", 20105, 0},
    {1, nullptr, 0, S},
    {1, "View &Cable/Dll Versions", 20080, 0},
    // The frame's execution mode (its title names the mode chosen).
    {1, "Execution &Mode (Use Step/Breakpoints)", 0, P},
    {2, "Use &Breakpoints", 451, C},
    {2, "Use &Step", 452, 0},

    {0, "S&how", 0, P},
    {1, "&Command", 300, 0},
    {1, "&Project Tree", 301, C},
    {1, nullptr, 0, S},
    {1, "Dis&assembly", 320, 0},
    {1, "&Memory", 360, 0},
    {1, "M&onitors", 340, 0},
    {1, "&Registers", 310, 0},
    {1, "&Stack", 330, 0},
    {1, "&Locals", 335, 0},
    {1, "&Globals", 336, 0},
    {1, nullptr, 0, S},
    {1, "Real Time Data", 20103, 0},
    {1, "Real Time Monitors", 20104, 0},
    {1, nullptr, 0, S},
    {1, "S&yntax Coloring", 10000, C},
    {1, "Sour&ce Information", 0, P},
    {2, "&Address", 10014, 0},
    {2, "&Code Coverage", 0, P},
    {3, "&None", 10013, 0},
    {3, "&Iconic", 10010, C},
    {3, "&Executions", 10012, 0},
    {3, "&Timing", 10011, 0},

    {0, "&Windows", 0, P},
    {1, "&Free", 193, 0},
    {1, "&Cascade", 190, C},
    {1, "&Horizontal Tile", 191, 0},
    {1, "&Vertical Tile", 192, 0},

    {0, "E&xtensions", 0, P},
    {1, "Extensions Path", 1352, 0},
    {1, "Show Available &Extensions", 1350, 0},
    {1, "Show C&urrent Extensions", 1351, 0},

    {0, "\b&Help", 0, P},
    {1, "On &Kiv \b<F1>", 13001, 0},
    {1, "On &C", 13002, 0},
    {1, "On C &Library", 13003, 0},
    {1, nullptr, 0, S},
    {1, "&About Kiv ...", 113, 0},
    {1, "&Varnel Web Site", 0, P},
    {2, "&Main Page", 14000, 0},
};

// The popup menus of the views: their rows are in popup_menus.cpp.
struct PopupTable {
    const char* name;
    std::span<const MenuRow> rows;
};
// Each name serves both to fetch the rows with PopupMenuRows and as the key in popups. A popup
// menu whose name is not listed here is not built, and PopupMenu returns null for it.
constexpr const char* popup_names[] = {"DATAPOPUP", "GDATAPOPUP", "MONPOPUP",    "RBKPTPOPUP", "BKPTPOPUP", "CLINEPOPUP",
                                       "FUNCPOPUP", "FMTPOPUP",   "MINFMTPOPUP", "VARPOPUP",   "ASMPOPUP",  "LBLPOPUP"};

// Starts as an empty item and not as null, so MainMenu() can be dereferenced and the tree searched
// before LoadMainMenu has run.
std::unique_ptr<MenuItem> main_menu = std::make_unique<MenuItem>();
// The transparent comparison std::less<> lets PopupMenu search with a string_view without making a
// std::string first.
std::map<std::string, std::unique_ptr<MenuItem>, std::less<>> popups;

void notify(const MenuItem& item) { Ui().MenuItemChanged(item); }

// Goes depth first in the order of the table. An action that returns true ends the whole walk, and
// one that returns false lets it go on, so the same walk serves both FindMenuItem and
// ForEachMenuItem.
bool visit(MenuItem& item, int id, const std::function<bool(MenuItem&)>& action)
{
    for (auto& child : item.items) {
        // Popups and separators have the id 0 in main_rows; leaving them out keeps a search for 0
        // from hitting them.
        if (child->id == id && !child->popup && !child->separator && action(*child))
            return true;
        if (child->popup && visit(*child, id, action))
            return true;
    }
    return false;
}

}  // namespace

std::span<const MenuRow> MainMenuRows() { return main_rows; }

// A row's depth alone decides its parent. `open` holds the root and the chain of popups down to
// the latest one, and a row of depth d goes into open[d]. After "&Variables" (depth 1) the chain
// is root, Browse, Variables, so "&Format" (depth 2) goes into Variables and is pushed itself;
// "&Symbols List" (depth 1) then cuts the chain back to root, Browse.
std::unique_ptr<MenuItem> BuildMenu(std::span<const MenuRow> rows)
{
    auto root = std::make_unique<MenuItem>();
    root->popup = true;
    std::vector<MenuItem*> open{root.get()};
    for (const MenuRow& row : rows) {
        // The minimum lets the chain only shrink. Without it a row that is too deep would fill the
        // chain with null pointers; as it is, such a row goes into the deepest open popup.
        open.resize(std::min<size_t>(open.size(), size_t(row.depth) + 1));
        MenuItem* parent = open.back();
        auto item = std::make_unique<MenuItem>();
        // Separator rows carry a null text, which must not be assigned to a std::string.
        item->text = row.text != nullptr ? row.text : "";
        item->id = row.id;
        item->popup = (row.flags & MENU_POPUP) != 0;
        item->separator = (row.flags & MENU_SEPARATOR) != 0;
        item->checked = (row.flags & MENU_CHECKED) != 0;
        item->greyed = (row.flags & MENU_GREYED) != 0;
        // A plain back pointer: the parent owns the item through its items list.
        item->parent = parent;
        // Taken before the move below empties `item`. The pointer stays good when the list grows,
        // because only the unique_ptrs move and not the items.
        MenuItem* raw = item.get();
        parent->items.push_back(std::move(item));
        if (raw->popup)
            open.push_back(raw);
    }
    return root;
}

MenuItem& MainMenu() { return *main_menu; }

// The new tree comes from the constant table, so checks, greying, changed texts and appended items
// are all back at their first state. The old tree is already destroyed when the frame is told.
void LoadMainMenu()
{
    main_menu = BuildMenu(main_rows);
    Ui().MenuStructureChanged(*main_menu);
}

// Goes down one level for each position. An empty list gives the root, and a level that is not
// found gives null instead of being followed further.
MenuItem* MenuAt(std::initializer_list<size_t> positions)
{
    MenuItem* item = main_menu.get();
    for (size_t p : positions) {
        if (item == nullptr)
            return nullptr;
        item = item->at(p);
    }
    return item;
}

// An id can stand in several places; the first in table order is returned. For 130 that is
// "Application &Map" under File and not "&Map" under Browse.
MenuItem* FindMenuItem(int id)
{
    MenuItem* found = nullptr;
    visit(*main_menu, id, [&](MenuItem& item) {
        found = &item;
        return true;
    });
    return found;
}

// Reaches each place an id stands in, such as 360 under both Browse and Show. The action must not
// add or remove items, since the lists are being iterated.
void ForEachMenuItem(int id, const std::function<void(MenuItem&)>& action)
{
    visit(*main_menu, id, [&](MenuItem& item) {
        action(item);
        return false;
    });
}

// Touches only the items with this id. In a group where one choice excludes the others, such as
// 451 and 452, the caller has to clear the other item itself.
void CheckMenuItem(int id, bool checked)
{
    ForEachMenuItem(id, [&](MenuItem& item) {
        if (item.checked != checked) {
            item.checked = checked;
            notify(item);
        }
    });
}

// An id does not reach popups. To enable the Browse popup, a caller needs its item and
// EnableMenuPosition.
void EnableMenuItem(int id, bool enabled)
{
    ForEachMenuItem(id, [&](MenuItem& item) { EnableMenuPosition(&item, enabled); });
}

// All items with the id get the same text, even where the table words them differently, as with
// 20103 under Target and Show.
void SetMenuItemText(int id, std::string_view text)
{
    ForEachMenuItem(id, [&](MenuItem& item) { SetMenuText(&item, text); });
}

// Looks at the first item with the id only. An unknown id gives false, the same answer as an
// unchecked item.
bool MenuItemChecked(int id)
{
    const MenuItem* item = FindMenuItem(id);
    return item != nullptr && item->checked;
}

bool MenuItemGreyed(int id)
{
    const MenuItem* item = FindMenuItem(id);
    return item != nullptr && item->greyed;
}

// The text still has its '&' marks; an unknown id gives an empty string.
std::string MenuItemText(int id)
{
    const MenuItem* item = FindMenuItem(id);
    return item != nullptr ? item->text : std::string();
}

void EnableMenuPosition(MenuItem* item, bool enabled)
{
    // `greyed` is the opposite of `enabled`, so equality with !enabled means that the state is
    // already as wanted. Null is accepted, so the result of MenuAt or PopupMenu can be passed on
    // untested.
    if (item == nullptr || item->greyed == !enabled)
        return;
    item->greyed = !enabled;
    notify(*item);
}

void SetMenuText(MenuItem* item, std::string_view text)
{
    if (item == nullptr || item->text == text)
        return;
    item->text = text;
    notify(*item);
}

// Adds a plain command at the end without looking for an item that already has the id, so calling
// it twice gives two items.
void AppendMenuItem(MenuItem* popup, std::string_view text, int id)
{
    if (popup == nullptr)
        return;
    auto item = std::make_unique<MenuItem>();
    item->text = text;
    item->id = id;
    item->parent = popup;
    popup->items.push_back(std::move(item));
    Ui().MenuStructureChanged(*popup);
}

void RemoveMenuItems(MenuItem* popup, int id)
{
    if (popup == nullptr)
        return;
    size_t before = popup->items.size();
    // Only direct children are removed; popups stay, whatever their id, and their contents are not
    // searched. Pointers to removed items become invalid.
    std::erase_if(popup->items, [&](const std::unique_ptr<MenuItem>& item) { return !item->popup && item->id == id; });
    if (popup->items.size() != before)
        Ui().MenuStructureChanged(*popup);
}

std::span<const char* const> PopupMenuNames() { return popup_names; }

void LoadPopupMenus()
{
    // Needed because emplace leaves an existing key alone: without the clear, a second load would
    // keep the old menus with their changed state.
    popups.clear();
    for (const char* name : popup_names)
        popups.emplace(name, BuildMenu(PopupMenuRows(name)));
}

// Afterwards PopupMenu returns null for each name until LoadPopupMenus runs again.
void DestroyPopupMenus() { popups.clear(); }

MenuItem* PopupMenu(std::string_view name)
{
    auto found = popups.find(name);
    return found != popups.end() ? found->second.get() : nullptr;
}

// Lists each command once, in the order of its first appearance, so 113 shows up for File and not
// again for Help. Commands inside greyed popups are included.
std::vector<int> MainMenuCommandIds()
{
    std::vector<int> ids;
    std::function<void(const MenuItem&)> walk = [&](const MenuItem& menu) {
        for (const auto& item : menu.items) {
            if (item->popup)
                walk(*item);
            else if (!item->separator && std::find(ids.begin(), ids.end(), item->id) == ids.end())
                ids.push_back(item->id);
        }
    };
    walk(*main_menu);
    return ids;
}

// The number in an entry's text is its place in the menu, counted from 1, while `child` is the
// index into titles, counted from 0.
std::vector<WindowMenuEntry> WindowMenuEntries(const std::vector<std::string>& titles, int active)
{
    std::vector<WindowMenuEntry> entries;
    for (size_t i = 0; i < titles.size() && i < WINDOW_MENU_CHILDREN; ++i) {
        int child = static_cast<int>(i);
        // When the active window lies beyond the last place, it takes that place, so it is always
        // listed. If the limit were 9, with 12 titles and active 10, the first eight entries would
        // be children 0 to 7 and the ninth child 10, written with the number 9.
        if (i + 1 == WINDOW_MENU_CHILDREN && active >= static_cast<int>(WINDOW_MENU_CHILDREN) &&
            active < static_cast<int>(titles.size()))
            child = active;
        entries.push_back({"&" + std::to_string(i + 1) + " " + titles[static_cast<size_t>(child)], child});
    }
    // Added only when some titles had no place; the -1 tells this entry from one that stands for a
    // window.
    if (titles.size() > WINDOW_MENU_CHILDREN)
        entries.push_back({MORE_WINDOWS_TEXT, -1});
    return entries;
}

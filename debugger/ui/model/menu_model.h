// The menus of the frame as data: the main menu bar "MDIKIVMENU" with its
// numeric command ids, and the popup menus the views show. Items are
// looked up by command id or by position, checked, greyed and renamed here;
// the window layer is told of every change (FrameUi::MenuItemChanged) and
// shows the same state.
//
// A "\b" (backspace) in an item text separates the label from its
// right-aligned key text.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MenuItem {
    std::string text;
    int id = 0;            // 0 for popups and separators
    bool popup = false;
    bool separator = false;
    bool checked = false;
    bool greyed = false;
    MenuItem* parent = nullptr;
    std::vector<std::unique_ptr<MenuItem>> items;

    MenuItem* at(size_t position) const { return position < items.size() ? items[position].get() : nullptr; }
};

// One row of a menu table: its depth (0 for the bar's popups), the text, the
// id and the flags below.
struct MenuRow {
    uint8_t depth;
    const char* text;
    int id;
    uint8_t flags;
};
constexpr uint8_t MENU_POPUP = 1;
constexpr uint8_t MENU_SEPARATOR = 2;
constexpr uint8_t MENU_CHECKED = 4;
constexpr uint8_t MENU_GREYED = 8;

// The rows of "MDIKIVMENU", bar popups in their positions 0-9.
std::span<const MenuRow> MainMenuRows();
// Builds a menu from rows (the rows' depths must step down one at a time).
std::unique_ptr<MenuItem> BuildMenu(std::span<const MenuRow> rows);

// The main menu bar: built by LoadMainMenu, empty before.
MenuItem& MainMenu();
void LoadMainMenu();

// Menu bar positions the code uses.
enum MenuBarPosition { MENU_FILE = 0, MENU_EVENTS, MENU_BROWSE, MENU_DEBUG, MENU_SETUP, MENU_TARGET, MENU_SHOW,
                       MENU_WINDOWS, MENU_EXTENSIONS, MENU_HELP };

// The Windows menu's entries for the MDI children, in the client's order:
// "&1 " and the title, up to the ninth (the active child takes the ninth
// place when it comes later); with more children a last entry, "&More
// Windows..." (child -1), leads to a list of them all ("Select Window").
constexpr size_t WINDOW_MENU_CHILDREN = 9;
constexpr const char* MORE_WINDOWS_TEXT = "&More Windows...";
constexpr const char* SELECT_WINDOW_TITLE = "Select Window";
struct WindowMenuEntry {
    std::string text;
    int child;  // the child's index in the client's order
};
std::vector<WindowMenuEntry> WindowMenuEntries(const std::vector<std::string>& titles, int active);

// The item at the positions (bar position, then positions in the popups).
MenuItem* MenuAt(std::initializer_list<size_t> positions);
// The first item with the id, searching the bar depth first; null if none.
MenuItem* FindMenuItem(int id);
// Every item with the id (an id may stand in several popups).
void ForEachMenuItem(int id, const std::function<void(MenuItem&)>& action);

// By command id: every item of that id.
void CheckMenuItem(int id, bool checked);
void EnableMenuItem(int id, bool enabled);
void SetMenuItemText(int id, std::string_view text);
bool MenuItemChecked(int id);
bool MenuItemGreyed(int id);
std::string MenuItemText(int id);
// By position: the item (or popup) itself.
void EnableMenuPosition(MenuItem* item, bool enabled);
void SetMenuText(MenuItem* item, std::string_view text);
// Appends an item to a popup, or removes the items of an id from it.
void AppendMenuItem(MenuItem* popup, std::string_view text, int id);
void RemoveMenuItems(MenuItem* popup, int id);

// The popup menus the views show, loaded at start-up in this order.
std::span<const char* const> PopupMenuNames();
void LoadPopupMenus();
void DestroyPopupMenus();
// The loaded popup of that name (its first submenu), or null.
MenuItem* PopupMenu(std::string_view name);

// Every command id of the main menu, in menu order, each once.
std::vector<int> MainMenuCommandIds();

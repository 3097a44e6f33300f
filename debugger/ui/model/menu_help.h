// The one-line descriptions of the menu items and popups that the left
// part of the status bar shows while a menu item is highlighted.
#pragma once

#include <span>
#include <string>
#include <vector>

struct MenuHelpRow {
    int number;  // command, or the number of a popup (19901 ...)
    const char* text;
};
constexpr const char* MENU_HELP_DEFAULT = " Command ";

// Popup numbers.
constexpr int POPUP_FILE = 19901, POPUP_EVENTS = 19902, POPUP_BROWSE = 19903, POPUP_BROWSE_VARIABLES = 19905,
              POPUP_BROWSE_FORMAT = 19906, POPUP_DEBUG = 19911, POPUP_SETUP = 19916, POPUP_LOAD_OPTION = 19921,
              POPUP_COLORS = 19917, POPUP_FONTS = 19920, POPUP_EVENT_COLORS = 19918, POPUP_SHOW = 19928,
              POPUP_TARGET = 19953;

std::span<const MenuHelpRow> MenuHelpRows();
// The text of a number: the first row's, or " Command " when the number
// is not in the table or its text is empty.
const char* MenuHelpText(int number);

// The target layer's own help: true when it showed a text for the number.
void SetTargetMenuHelp(bool (*shows)(int number));
// Shows the number's text in the left status part; nothing while the
// target runs, nor when the target layer showed its own.
void ShowMenuStatusText(int number);

// A highlighted menu item: its number (a command, or a popup's number),
// or the menu closing.
struct MenuSelection {
    bool closed = false;
    int number = 0;
};
void MenuSelectStatus(const MenuSelection& selection);

struct MenuItem;
// The help number of a popup of the main menu (File 19901 ... Target
// 19953), 0 for a popup the table does not name.
int PopupHelpNumber(const MenuItem& popup);
// The same for a popup's path of texts from the bar down ('&' left out).
int PopupHelpNumberOfPath(const std::vector<std::string>& path);

// The number of the item or popup highlighted last in an open menu (0 when
// none is, or for a popup without a number): F1 in a menu asks for its help.
// `MenuSelectStatus` keeps it; a popup without a number notes 0.
void NoteMenuHighlight(int number);
int HighlightedMenuNumber();

// A test extension written against the Qt objects that kivdebug's handles
// are: at its start it puts a menu of its own into the menu bar where
// GetMenuInsertPos says, an item at the end of the File menu and one where
// GetExtensionsMenuInsertPos says, and an item into the function and
// variable popups that reads the source window's selection. Its command
// "qx" opens windows, moves and sizes its source browser, and reports
// what the API gives. Its calls and what
// they gave are logged into a text that the tests read (testext_log), and
// into the file VT_QT_EXT_LOG names, a line each, when it is set.
#include <QAbstractScrollArea>
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "debugger/ext/kivext.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string log_text;
QMainWindow* main_window = nullptr;

KivHandle browser = nullptr;

void note(const std::string& text)
{
    log_text += text + ";";
    if (const char* file = std::getenv("VT_QT_EXT_LOG")) {
        if (FILE* out = std::fopen(file, "a")) {
            std::fprintf(out, "%s\n", text.c_str());
            std::fclose(out);
        }
    }
}

// The place and size of the MDI window that holds the browser.
void note_place(const char* what)
{
    QWidget* frame = static_cast<QWidget*>(browser);
    while (frame != nullptr && qobject_cast<QMdiSubWindow*>(frame) == nullptr)
        frame = frame->parentWidget();
    if (frame != nullptr)
        note(std::string(what) + " " + std::to_string(frame->x()) + " " + std::to_string(frame->y()) + " " +
             std::to_string(frame->width()) + " " + std::to_string(frame->height()));
}

std::string made(KivHandle handle) { return handle != nullptr ? "window" : "null"; }

QMenu* menu_at(int position)
{
    QAction* item = main_window->menuBar()->actions().value(position);
    return item != nullptr ? item->menu() : nullptr;
}

void note_selection(const char* from)
{
    const char* file = nullptr;
    const char* text = nullptr;
    if (GetSourceSelection(0, &file, &text) != 0)
        note(std::string(from) + " " + file + " " + text);
    else
        note(std::string(from) + " none");
}

// An item that notes the selection when chosen, added to the menu (a
// popup's part or a menu of the bar).
void add_selection_item(QMenu* menu, const char* text, const char* from)
{
    if (menu == nullptr)
        return;
    std::string name = from;
    QAction* item = menu->addAction(text);
    QObject::connect(item, &QAction::triggered, [name] { note_selection(name.c_str()); });
}

}  // namespace

EXPORT const char* testext_log(void) { return log_text.c_str(); }
EXPORT void testext_clear_log(void) { log_text.clear(); }

EXPORT int32_t InitExtension(KivHandle mainWindow, KivHandle, KivHandle)
{
    main_window = static_cast<QMainWindow*>(mainWindow);
    if (main_window == nullptr)
        return 0;
    auto* own = new QMenu("Ext Te&st", main_window);
    add_selection_item(own, "&Selection", "menu");
    const int position = GetMenuInsertPos();
    main_window->menuBar()->insertMenu(main_window->menuBar()->actions().value(position), own);
    add_selection_item(menu_at(GetFileMenuPosition()), "Ext &File Item", "file");
    if (QMenu* extensions = menu_at(GetExtensionsMenuPosition())) {
        const int at = GetExtensionsMenuInsertPos();
        QAction* item = new QAction("Ext &Tool", extensions);
        QObject::connect(item, &QAction::triggered, [] { note("tool"); });
        extensions->insertAction(extensions->actions().value(at), item);
    }
    add_selection_item(static_cast<QMenu*>(GetFunctionPopupMenu()), "Ext &Lookup", "function popup");
    add_selection_item(static_cast<QMenu*>(GetVariablePopupMenu()), "Ext &Lookup", "variable popup");
    note("init at " + std::to_string(position));
    return 1;
}

EXPORT int32_t CheckExtension(const char*, int32_t) { return 1; }
EXPORT const char* GetExtensionDescription(void) { return "Qt test extension"; }
EXPORT const char* GetExtensionHelp(void) { return "Menus, popups and windows of a test extension"; }
EXPORT int32_t GetExtensionLoadType(void) { return KIV_LOAD_AT_STARTUP; }
EXPORT const char* GetCommandName(void) { return "qx"; }

EXPORT int32_t CallExtension(const char* text)
{
    const std::string command = text != nullptr ? text : "";
    if (command == "qx positions") {
        note("help " + std::to_string(GetMenuPosition("&Help")) + " own " +
             std::to_string(GetMenuPosition("Ext Te&st")) + " extensions items " +
             std::to_string(GetExtensionsMenuInsertPos()));
    } else if (command == "qx font") {
        const auto* font = static_cast<const QFont*>(GetKivFontObject());
        note("font " + (font != nullptr ? font->family().toStdString() + " " + std::to_string(font->pixelSize())
                                        : std::string("none")));
    } else if (command == "qx selection") {
        note_selection("command");
    } else if (command == "qx stack again") {
        // Closed as the window system closes a window, then asked for.
        SetStackWindow(KIV_SC_CLOSE);
        StackDisplay(1);
    } else if (command.rfind("qx browse again ", 0) == 0) {
        const std::string file = command.substr(16);
        DeleteSourceBrowser(CreateSourceBrowser(file.c_str()));
        note("browser " + made(CreateSourceBrowser(file.c_str())));
    } else if (command == "qx windows") {
        note("code " + made(CreateMemoryCodeBrowser("Ext Code", 0x1000)));
        note("data " + made(CreateMemoryDataBrowser("Ext Data", 0x1000, 8, 1, 4, 1)));
        note("functions " + made(CreateFunctionBrowser()));
    } else if (command.rfind("qx browse ", 0) == 0) {
        browser = CreateSourceBrowser(command.substr(10).c_str());
        note("browse " + made(browser));
    } else if ((command == "qx move" || command == "qx size") && browser != nullptr) {
        // The browser's window follows the arrow keys until Return.
        note_place("from");
        note(command.substr(3) + " " +
             std::to_string(SetKivSubWindow(browser, command == "qx move" ? KIV_SC_MOVE : KIV_SC_SIZE)));
    } else if (command == "qx place" && browser != nullptr) {
        note_place("place");
    } else if (command.rfind("qx where ", 0) == 0 && browser != nullptr) {
        // The middle of a column and line of the browser opened last (its
        // first line at the top), on the screen: cells of the width of an
        // "M" and the height of a line.
        int column = 0, line = 0;
        if (std::sscanf(command.c_str() + 9, "%d %d", &column, &line) == 2) {
            QWidget* view = static_cast<QAbstractScrollArea*>(browser)->viewport();
            const QFontMetrics metrics(view->font());
            const QPoint at = view->mapToGlobal(QPoint(column * metrics.horizontalAdvance(QLatin1Char('M')) + 2,
                                                       (line - 1) * metrics.height() + metrics.height() / 2));
            note("where " + std::to_string(at.x()) + " " + std::to_string(at.y()));
        }
    }
    return 1;
}

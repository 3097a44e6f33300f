/*
 * Provides the Qt side of the extension interface. An ExtensionFrameUi registers itself as the
 * extension windows when constructed and withdraws when destroyed; in between it opens browsers,
 * hands out windows and menus as untyped handles, adds tool-bar buttons and runs the modal
 * dialogs. A window handle coming back is compared with the main window or searched for by
 * MdiFrameOf before it is acted on. In the dialogs a control passes its number or row to the
 * model, and the widgets then take their state from the model's fields, so the decisions stay in
 * the model.
 */
#include "debugger/ext/qt/extension_windows_qt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include "debugger/ext/ext_dialogs.h"
#include "debugger/ui/model/project_browser.h"
#include "debugger/ext/extension_loader.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/list_browsers.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/popup_menus.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/file_function_dialogs_qt.h"
#include "debugger/ui/qt/popup_menus_qt.h"
#include "debugger/ui/qt/source_views_qt.h"

namespace {

// The system commands of kivext.h (which this file cannot include beside
// the frame's own declarations of some exported names).
constexpr int SC_SIZE = 0xF000;
constexpr int SC_MOVE = 0xF010;
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_MAXIMIZE = 0xF030;
constexpr int SC_CLOSE = 0xF060;
constexpr int SC_RESTORE = 0xF120;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A dialog whose buttons carry the model's control numbers.
class ModelDialog : public QDialog {
public:
    ModelDialog(QWidget* parent, const char* caption) : QDialog(parent)
    {
        setWindowTitle(caption);
        grid = new QGridLayout(this);
    }
    // The number serves twice: as the object name, by which the button can be found, and as the
    // argument of press, so that one handler can serve several buttons. Handlers that capture
    // locals by reference need those locals to outlive the dialog's exec.
    QPushButton* button(const char* text, int id, int row, int column, std::function<void(int)> press)
    {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        QObject::connect(b, &QPushButton::clicked, this, [press, id] { press(id); });
        grid->addWidget(b, row, column);
        return b;
    }
    QGridLayout* grid;
};

QPlainTextEdit* read_only_box(QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setMaximumHeight(80);
    return box;
}

// The list of a list dialog with its Icons/List tabs.
QListWidget* extension_list(ModelDialog& dialog, ExtensionListView& view, const std::vector<const ExtensionInfo*>& items)
{
    auto* tabs = new QTabBar(&dialog);
    tabs->setObjectName("208");
    tabs->addTab("Icons");
    tabs->addTab("List");
    auto* list = new QListWidget(&dialog);
    list->setObjectName("200");
    list->setViewMode(QListView::IconMode);
    // Rows must keep the order of items, because the dialogs pass a row number straight to the
    // model as its index.
    for (const ExtensionInfo* info : items) {
        QIcon icon;
        if (info->icon) {
            QPixmap picture;
            // loadFromData works out the image format from the bytes. Data it cannot read leaves
            // the icon null, and the application's own icon is then used, just as for an extension
            // without an icon.
            if (picture.loadFromData(info->icon->data(), static_cast<uint>(info->icon->size())))
                icon = QIcon(picture);
        }
        if (icon.isNull())
            icon = QApplication::windowIcon();
        list->addItem(new QListWidgetItem(icon, qs(info->description)));
    }
    // Connected only after both tabs exist, because adding the first tab to an empty bar already
    // emits currentChanged and would overwrite view.tab. The view is held by reference and has to
    // outlive the dialog.
    QObject::connect(tabs, &QTabBar::currentChanged, &dialog, [list, &view](int tab) {
        view.tab = tab;
        list->setViewMode(tab == 1 ? QListView::ListMode : QListView::IconMode);
    });
    dialog.grid->addWidget(tabs, 0, 0, 1, 2);
    dialog.grid->addWidget(list, 1, 0, 1, 2);
    return list;
}

}  // namespace

ExtensionFrameUi::ExtensionFrameUi() { SetExtensionWindows(this); }

ExtensionFrameUi::~ExtensionFrameUi()
{
    // Each popup is told to drop its part before the menu is deleted, or it would keep a dangling
    // pointer. The menus were created without a parent, so nothing in Qt deletes them.
    for (auto& [name, part] : popupParts_) {
        SetPopupMenuPart(name, nullptr);
        delete part;
    }
    SetExtensionWindows(nullptr);
}

// The leading :: selects the free function; without it the name would find this member again and
// the call would recurse. The same goes for the forwarding members below.
void ExtensionFrameUi::InitExtensionInterface()
{
    ::InitExtensionInterface();
    ::InitExtensionApiModules();
    // The project browser asks whether an extension offers cross references.
    SetExtensionCommandQuery(&IsExtensionCommand);
}

void ExtensionFrameUi::SearchExtensionDir(std::string_view name)
{
    // Set before each search, so that the extension layer holds the frame's current program
    // directory when the search runs.
    SetExtensionProgramDir(TheFrame().programDir);
    ::SearchExtensionDir(std::string(name));
}

void ExtensionFrameUi::SearchExtensionPath() { ::SearchExtensionPath(); }
void ExtensionFrameUi::CloseExtensions() { ::CloseExtensions(); }
std::optional<std::string> ExtensionFrameUi::ExtensionPath() { return ExtensionPathSetting(); }
void ExtensionFrameUi::ShowAvailableExtensions() { ::ShowAvailableExtensions(); }
void ExtensionFrameUi::ShowLoadedExtensions() { ::ShowLoadedExtensions(); }
void ExtensionFrameUi::EditExtensionPath() { ::EditExtensionPath(); }

void* ExtensionFrameUi::MainWindow() { return mainWindow(); }
// Null as long as there is no main window; the tool bar below follows the same rule.
void* ExtensionFrameUi::MdiClient() { return mainWindow() != nullptr ? mainWindow()->mdi() : nullptr; }
void* ExtensionFrameUi::ToolBarWindow() { return mainWindow() != nullptr ? mainWindow()->toolBar() : nullptr; }

// The font the source browsers and the lists are drawn in: its face, size,
// weight and style.
void* ExtensionFrameUi::BrowserFont()
{
    // The handle is the address of a member: it stays the same from call to call, its contents are
    // refreshed on each one, and it is valid only as long as this object. The caller must not free
    // it.
    browserFont_ = FontFromRecord(TheDisplaySettings().fonts[FONT_BROWSER].record);
    return &browserFont_;
}

namespace {

// Closes an MDI child as the window system closes one: the frame forgets
// the window before the call returns (a view closed so is shown again by
// the next call that asks for it).
void close_child(QWidget* child)
{
    // For a widget that is deleted on close, Qt's close() uses deleteLater, so the pointer can
    // still be cast on the next line. Only a HostWindow has the extra step that finishes the close
    // at once.
    child->close();
    if (auto* host = dynamic_cast<HostWindow*>(child))
        host->finishClose();
}

// Moving or sizing an MDI child from the keyboard: until Return (the new
// place kept), Escape (the old place back) or a mouse button, every arrow
// key moves the child, or its bottom right corner, by a step, whichever
// window has the keyboard; other keys do nothing meanwhile.
class KeyboardPlacing : public QObject {
public:
    // The sub-window is the parent, so closing and deleting it in the middle of a placing also
    // deletes this object and its filter. The filter sits on the application, which is how keys
    // sent to other windows are seen.
    KeyboardPlacing(QMdiSubWindow* child, bool moving)
        : QObject(child), child_(child), moving_(moving), old_(child->geometry())
    {
        setObjectName(NAME);
        qApp->installEventFilter(this);
    }
    ~KeyboardPlacing() override { qApp->removeEventFilter(this); }

    static constexpr const char* NAME = "keyboard placing";

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A mouse press ends the placing but returns false, so the click still reaches the widget
        // it was meant for.
        if (event->type() == QEvent::MouseButtonPress) {
            end();
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // no shortcut takes a key while placing
            return true;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        QPoint step;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left: step = {-STEP, 0}; break;
        case Qt::Key_Right: step = {STEP, 0}; break;
        case Qt::Key_Up: step = {0, -STEP}; break;
        case Qt::Key_Down: step = {0, STEP}; break;
        // The arrow steps were applied to the window as they came, so cancelling has to put back
        // the geometry saved at the start.
        case Qt::Key_Escape: child_->setGeometry(old_); end(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: end(); return true;
        default: return true;
        }
        // With STEP 8, Right moves a child from x 100 to 108. When sizing, it widens 300 to 308
        // and the top left corner stays. Left narrows 300 to 292, but if the minimum size hint is
        // 296 wide, expandedTo stops it at 296.
        QRect place = child_->geometry();
        if (moving_)
            place.translate(step);
        else
            place.setSize(
                place.size().grownBy(QMargins(0, 0, step.x(), step.y())).expandedTo(child_->minimumSizeHint()));
        child_->setGeometry(place);
        return true;
    }

private:
    // Placing ends at once; the object goes once the event is handled.
    void end()
    {
        // This runs inside the object's own eventFilter, so it cannot delete itself here. The
        // filter is taken off now because further keys could arrive before the deferred deletion.
        qApp->removeEventFilter(this);
        deleteLater();
    }

    static constexpr int STEP = 8;
    QMdiSubWindow* child_;
    bool moving_;
    QRect old_;
};

void place_from_keyboard(QMdiSubWindow* child, bool moving)
{
    // A placing still under way on this child is dropped first, with the child left where it had
    // got to. Otherwise the older filter would go on catching keys after the newer one had ended.
    // Deleting a null result does nothing.
    delete child->findChild<QObject*>(KeyboardPlacing::NAME, Qt::FindDirectChildrenOnly);
    new KeyboardPlacing(child, moving);
}

}  // namespace

int ExtensionFrameUi::SendSystemCommand(void* window, int command)
{
    auto* widget = static_cast<QWidget*>(window);
    // Only the main window or an MDI sub-window itself is accepted. A pane inside a sub-window is
    // refused, because MdiFrameOf answers with its host, which is a different pointer.
    if (widget == nullptr || (widget != mainWindow() && widget != MdiFrameOf(widget)))
        return 0;
    switch (command) {
    case SC_MINIMIZE: widget->showMinimized(); break;
    case SC_MAXIMIZE: widget->showMaximized(); break;
    case SC_RESTORE: widget->showNormal(); break;
    case SC_MOVE:
    case SC_SIZE:
        // This test also protects the cast below: past it, the widget is known to be a
        // QMdiSubWindow.
        if (widget == mainWindow())
            return 0;
        place_from_keyboard(static_cast<QMdiSubWindow*>(widget), command == SC_MOVE);
        break;
    case SC_CLOSE:
        if (widget == mainWindow())
            widget->close();
        else
            close_child(widget);
        break;
    default: return 0;
    }
    // 1 means that the command was taken, not that it is finished: for a move or size the key
    // filter has only been installed and the user has yet to press a key.
    return 1;
}

void* ExtensionFrameUi::ViewFrame(View view)
{
    ViewKind kind = view == View::Disassembly ? ViewKind::Disassembly
                    : view == View::Registers ? ViewKind::Registers
                                              : ViewKind::Stack;
    // The cast settles which address becomes the void pointer. MdiFrameOf compares handles with
    // QMdiSubWindow pointers, and a class with several bases could otherwise yield a different
    // address.
    return static_cast<QMdiSubWindow*>(host(kind));
}

// Only windows of this MDI area are known: a stale or foreign handle is
// not followed. A view's pane lies inside its host.
void* ExtensionFrameUi::MdiFrameOf(void* window)
{
    if (window == nullptr || mainWindow() == nullptr)
        return nullptr;
    // findChildren searches recursively, so a pane at any depth leads to its sub-window, and a
    // sub-window leads to itself. Only addresses are compared; the handle is not dereferenced.
    for (QMdiSubWindow* sub : mainWindow()->mdi()->subWindowList()) {
        if (sub == window)
            return sub;
        for (QWidget* w : sub->findChildren<QWidget*>())
            if (w == window)
                return sub;
    }
    return nullptr;
}

namespace {

// The pane of the window the frame opened last (the active one).
void* active_pane(::MainWindow* main)
{
    // The two list browsers report only whether they opened, so the window is taken from the MDI
    // area. With no active sub-window, or one that is not a HostWindow, the cast gives null and so
    // does the result.
    auto* host = main != nullptr ? dynamic_cast<HostWindow*>(main->mdi()->activeSubWindow()) : nullptr;
    return host != nullptr ? host->pane(0) : nullptr;
}

}  // namespace

void* ExtensionFrameUi::OpenFileListBrowser()
{
    return ::OpenFileBrowser() ? active_pane(mainWindow()) : nullptr;
}

void* ExtensionFrameUi::OpenFunctionListBrowser()
{
    return ::OpenFunctionBrowser({}, true) ? active_pane(mainWindow()) : nullptr;
}

void* ExtensionFrameUi::OpenSourceBrowser(const std::string& file, int line)
{
    SourceView* view = ::OpenSourceBrowser(file, line);
    return view != nullptr ? QtSourceViews::widget(*view) : nullptr;
}

void ExtensionFrameUi::OpenSourceBrowserAtFunction(const std::string& function, const std::string* file, int line)
{
    ::OpenSourceBrowserAtFunction(function, file, line);
}

void* ExtensionFrameUi::OpenMemoryWindow(int kind, int bytesPerLine, int ascii, int unitSize, int format,
                                         uint32_t address, const std::string& title)
{
    MemoryWindowState* w = ::OpenMemoryWindow(kind, bytesPerLine, ascii, unitSize, format, address, title, 0);
    return w != nullptr ? QtMemoryWindows::widget(*w) : nullptr;
}

std::vector<std::string> ExtensionFrameUi::MenuBarTexts()
{
    if (mainWindow() == nullptr)
        return ExtensionWindows::MenuBarTexts();
    std::vector<std::string> texts;
    // An index in this list is the position that MenuItemCount takes. An ampersand marking a
    // mnemonic stays in the text, so a caller comparing names must allow for it.
    for (const QAction* menu : mainWindow()->menuBar()->actions())
        texts.push_back(menu->text().toStdString());
    return texts;
}

int ExtensionFrameUi::MenuItemCount(int position)
{
    if (mainWindow() == nullptr)
        return ExtensionWindows::MenuItemCount(position);
    // value() returns null for a position outside the list, negative ones included, so a bad
    // position counts as 0 items, like an entry without a submenu.
    const QAction* item = mainWindow()->menuBar()->actions().value(position);
    return item != nullptr && item->menu() != nullptr ? static_cast<int>(item->menu()->actions().size()) : 0;
}

// A menu of its own per popup, never shown itself: the popup shows its
// items after its own each time it is tracked.
void* ExtensionFrameUi::PopupMenuHandle(const char* name)
{
    if (name == nullptr || PopupMenu(name) == nullptr)
        return nullptr;
    // A reference into the map: the first request for a name stores its new menu there, and later
    // requests return the same menu, so items an extension has added are kept.
    QMenu*& part = popupParts_[name];
    if (part == nullptr) {
        part = new QMenu(QString::fromUtf8(PopupMenuTitle(name)));
        SetPopupMenuPart(name, part);
    }
    return part;
}

std::optional<std::string> ExtensionFrameUi::ChooseSourceFile()
{
    // Accepting the dialog with nothing selected counts as no choice, the same as cancelling.
    // ChooseFunction does likewise.
    if (!RunFileSelectionDialog(mainWindow()) || BrowserSelection().empty())
        return std::nullopt;
    return BrowserSelection();
}

std::optional<std::string> ExtensionFrameUi::ChooseFunction()
{
    if (!RunFunctionSelectionDialog(mainWindow(), false) || BrowserSelection().empty())
        return std::nullopt;
    return BrowserSelection();
}

void ExtensionFrameUi::DestroyView(void* window)
{
    // Takes either the sub-window or a pane inside it. An unknown or null handle gives null here
    // and is ignored.
    if (auto* sub = static_cast<QMdiSubWindow*>(MdiFrameOf(window)))
        close_child(sub);
}

void ExtensionFrameUi::PostToGuiThread(std::function<void()> work)
{
    // A zero timer runs the work when control is next in an event loop, not inside this call. That
    // may be the nested loop of a modal dialog, so the work must not assume that its caller has
    // returned to the main loop.
    QTimer::singleShot(0, qApp, [work = std::move(work)] { work(); });
}

void ExtensionFrameUi::RunAvailableExtensionsDialog(AvailableExtensionsDialog& model)
{
    ModelDialog dialog(mainWindow(), "Extensions");
    std::vector<const ExtensionInfo*> items(model.items.begin(), model.items.end());
    QListWidget* list = extension_list(dialog, model.view, items);
    auto* version = new QLineEdit(&dialog);
    version->setReadOnly(true);
    QPlainTextEdit* description = read_only_box(&dialog);
    dialog.grid->addWidget(new QLabel("Version ", &dialog), 2, 0);
    dialog.grid->addWidget(version, 2, 1);
    dialog.grid->addWidget(description, 3, 0, 1, 2);
    // Serves all three buttons. The model alone decides whether a command ends the dialog, so a
    // load that leaves ended unset keeps the list open.
    auto press = [&](int id) {
        model.Command(id);
        if (model.view.ended)
            dialog.accept();
    };
    dialog.button("&Load", IDC_LOAD, 4, 0, press);
    dialog.button("&Load and Done", IDC_LOAD_AND_DONE, 4, 1, press);
    dialog.button("&Done", IDC_DONE, 5, 1, press);
    // Row -1 means that no row is current; it must not reach Select, where the cast to size_t
    // would turn it into a huge index.
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
        if (row < 0)
            return;
        model.Select(static_cast<size_t>(row));
        version->setText(qs(model.version));
        description->setPlainText(qs(model.description));
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem* item) {
        model.DoubleClick(static_cast<size_t>(list->row(item)));
        if (model.view.ended)
            dialog.accept();
    });
    dialog.exec();
}

void ExtensionFrameUi::RunLoadedExtensionsDialog(LoadedExtensionsDialog& model)
{
    ModelDialog dialog(mainWindow(), "Loaded Extensions");
    std::vector<const ExtensionInfo*> items;
    for (const LoadedExtension* e : model.items)
        items.push_back(e->info);
    QListWidget* list = extension_list(dialog, model.view, items);
    auto* version = new QLineEdit(&dialog);
    auto* command = new QLineEdit(&dialog);
    auto* options = read_only_box(&dialog);
    auto* description = read_only_box(&dialog);
    auto* autoLoad = new QCheckBox("AutoLoad", &dialog);
    version->setReadOnly(true);
    command->setReadOnly(true);
    autoLoad->setEnabled(false);
    dialog.grid->addWidget(new QLabel("Version: ", &dialog), 2, 0);
    dialog.grid->addWidget(version, 2, 1);
    dialog.grid->addWidget(autoLoad, 3, 0);
    dialog.grid->addWidget(new QLabel("Command Line: ", &dialog), 4, 0);
    dialog.grid->addWidget(command, 4, 1);
    dialog.grid->addWidget(new QLabel("Options: ", &dialog), 5, 0);
    dialog.grid->addWidget(options, 5, 1);
    dialog.grid->addWidget(description, 6, 0, 1, 2);
    // Declared before they are created because sync captures them by reference, while creating
    // them needs press, which in turn needs sync. sync must therefore not run until both buttons
    // exist.
    QPushButton* showCalls = nullptr;
    QPushButton* close = nullptr;
    auto sync = [&] {
        version->setText(qs(model.version));
        command->setText(qs(model.commandLine));
        options->setPlainText(qs(model.options));
        description->setPlainText(qs(model.description));
        autoLoad->setChecked(model.autoLoad);
        showCalls->setVisible(model.showCallsVisible);
        close->setVisible(model.closeVisible);
    };
    auto press = [&](int id) {
        // The model drops its selection when the extension is really closed, so the row is noted
        // beforehand. If row 1 was selected and no selection is left after the command, list row 1
        // goes; if the selection is still there, the close did not happen and the row stays.
        std::optional<size_t> before = model.view.selection;
        model.Command(id);
        if (id == IDC_CLOSE_EXTENSION && before && !model.view.selection) {
            // The row goes and nothing is selected: the list must not
            // select its neighbour by a row the model no longer has.
            const QSignalBlocker quiet(list);
            // takeItem removes the item from the list and hands over its ownership, so it has to
            // be deleted here.
            delete list->takeItem(static_cast<int>(*before));
            list->setCurrentRow(-1);
            list->clearSelection();
        }
        sync();
        if (model.view.ended)
            dialog.done(model.result);
    };
    showCalls = dialog.button("Show Calls", IDC_SHOW_CALLS, 7, 0, press);
    close = dialog.button("Close Extension", IDC_CLOSE_EXTENSION, 7, 1, press);
    dialog.button("&Done", IDC_DONE, 8, 1, press);
    // Run once before anything is selected, so that the fields and the visibility of the two
    // buttons match the model from the start.
    sync();
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
        if (row < 0)
            return;
        model.Select(static_cast<size_t>(row));
        sync();
    });
    dialog.exec();
}

void ExtensionFrameUi::RunExtensionCallsDialog(ExtensionCallsDialog& model)
{
    ModelDialog dialog(mainWindow(), "Calls");
    auto* list = new QListWidget(&dialog);
    for (const std::string& line : model.lines)
        list->addItem(qs(line));
    dialog.grid->addWidget(list, 0, 0);
    dialog.button("&Done", IDC_DONE, 1, 0, [&](int id) {
        // The model hears of the press first; the dialog then closes without asking for an ended
        // flag, since Done is its only button.
        model.Command(id);
        dialog.accept();
    });
    dialog.exec();
}

void ExtensionFrameUi::RunPathEditor(PathEditorDialog& model)
{
    ModelDialog dialog(mainWindow(), "Path Editor");
    auto* list = new QListWidget(&dialog);
    auto* directory = new QLineEdit(&dialog);
    list->setObjectName(QString::number(PE_LIST));
    directory->setObjectName(QString::number(PE_DIRECTORY));
    directory->setMaxLength(260);
    auto* pathLabel = new QLabel("&Path", &dialog);
    auto* directoryLabel = new QLabel("&Directory:", &dialog);
    // The buddies make the labels' mnemonics work: Alt+P goes to the list and Alt+D to the
    // directory field.
    pathLabel->setBuddy(list);
    directoryLabel->setBuddy(directory);
    dialog.grid->addWidget(pathLabel, 0, 0);
    dialog.grid->addWidget(list, 1, 0, 1, 4);
    dialog.grid->addWidget(directoryLabel, 2, 0);
    dialog.grid->addWidget(directory, 2, 1, 1, 2);
    std::map<int, QPushButton*> buttons;
    // True while sync writes to the widgets. Their change signals fire for those writes too, and
    // without the flag they would report the model's own values back as user input and run sync
    // inside itself.
    bool syncing = false;
    auto sync = [&] {
        syncing = true;
        // The list is rebuilt only when its entries changed (never under a
        // selection the user is making).
        bool same = list->count() == static_cast<int>(model.entries.size());
        for (int i = 0; same && i < list->count(); ++i)
            same = list->item(i)->text() == qs(model.entries[static_cast<size_t>(i)]);
        if (!same) {
            list->clear();
            for (const std::string& entry : model.entries)
                list->addItem(qs(entry));
        }
        const int row = model.selection ? static_cast<int>(*model.selection) : -1;
        // Rebuilding the list above loses the current row, so the row is restored from the model's
        // selection, with -1 standing for none.
        if (list->currentRow() != row)
            list->setCurrentRow(row);
        buttons[PE_APPEND]->setEnabled(model.appendEnabled);
        buttons[PE_ADD_BEFORE]->setEnabled(model.beforeEnabled);
        buttons[PE_ADD_AFTER]->setEnabled(model.afterEnabled);
        // Written only when it differs, because setText moves the cursor to the end: a user typing
        // in the middle of the path would lose the place after every character.
        if (directory->text() != qs(model.directory))
            directory->setText(qs(model.directory));
        syncing = false;
    };
    auto press = [&](int id) {
        model.Command(id);
        // Once the model has ended there is nothing left to show, so the handler closes the dialog
        // and skips sync. OK gives result 1 and Cancel 0.
        if (model.ended) {
            dialog.done(model.ok ? 1 : 0);
            return;
        }
        sync();
    };
    buttons[PE_APPEND] = dialog.button("&Append", PE_APPEND, 3, 0, press);
    buttons[PE_ADD_BEFORE] = dialog.button("Add &Before", PE_ADD_BEFORE, 3, 1, press);
    buttons[PE_ADD_AFTER] = dialog.button("Add A&fter", PE_ADD_AFTER, 3, 2, press);
    buttons[PE_REMOVE] = dialog.button("&Remove", PE_REMOVE, 3, 3, press);
    buttons[PE_SELECT] = dialog.button("&Select", PE_SELECT, 2, 3, press);
    buttons[PE_OK] = dialog.button("&OK", PE_OK, 4, 2, press);
    buttons[PE_CANCEL] = dialog.button("&Cancel", PE_CANCEL, 4, 3, press);
    // Return in the directory field then presses Append.
    buttons[PE_APPEND]->setDefault(true);
    QObject::connect(directory, &QLineEdit::textChanged, &dialog, [&](const QString& text) {
        if (syncing)
            return;
        model.SetDirectory(text.toStdString());
        sync();
    });
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
        if (syncing)
            return;
        // Row -1 becomes an empty selection, so the model sees either no entry or a real index.
        model.SelectEntry(row < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(row)));
        sync();
    });
    // The first sync looks buttons up with operator[], which would insert a null pointer for a
    // missing number, so it has to follow the creation of the buttons.
    sync();
    dialog.exec();
}

std::optional<std::string> ExtensionFrameUi::BrowseForFolder()
{
    QString dir = QFileDialog::getExistingDirectory(mainWindow());
    // An empty name means that the user cancelled.
    if (dir.isEmpty())
        return std::nullopt;
    return dir.toStdString();
}

void ExtensionFrameUi::ShowMessageBox(std::string_view caption, std::string_view text)
{
    QtFrameUi::ShowMessageBox(BoxIcon::Warning, caption, text);
}

void ExtensionFrameUi::Beep() { QtFrameUi::Beep(); }

int ExtensionFrameUi::AddToolBarButton(int id, std::span<const unsigned char> image)
{
    QToolBar* bar = mainWindow() != nullptr ? mainWindow()->toolBar() : nullptr;
    if (bar == nullptr)
        return 0;
    // Decoded before anything is added, so an unreadable image returns 0 and leaves the bar and
    // buttons_ untouched.
    QPixmap picture;
    if (!picture.loadFromData(image.data(), static_cast<uint>(image.size())))
        return 0;
    QAction* action = bar->addAction(QIcon(picture), QString());
    action->setCheckable(true);
    // The bar is the connection's context, so the connection ends with the bar. The id is captured
    // by value because it is needed long after this call.
    QObject::connect(action, &QAction::triggered, bar, [id] { FrameCommand(static_cast<uint32_t>(id)); });
    buttons_.append(action);
    return 1;
}

void ExtensionFrameUi::RemoveToolBarButton(int index)
{
    if (index < 0 || index >= buttons_.size() || buttons_[index] == nullptr)
        return;
    // Deleting the action also takes it off the tool bar. Its slot is set to null, not erased, so
    // later indexes stay valid: after removing 1 of 0, 1 and 2, the last button is still 2, and
    // removing 1 again does nothing.
    delete buttons_[index];
    buttons_[index] = nullptr;
}

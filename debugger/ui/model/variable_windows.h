// The Locals and Globals windows as trees of variables with their values.
// Locals shows the arguments and locals of the function the target stands
// in (only the arguments until its entry code has run); Globals the static
// and external variables of every source file, one item per file.
// Structures, unions and arrays unfold into members and elements on
// demand. After every stop Locals keeps its tree and re-reads the values
// while the target stays in the same function, and rebuilds it otherwise;
// Globals re-reads its values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "debugger/ui/model/item_texts.h"
#include "debugger/ui/model/menu_model.h"

struct FunctionFrame;

enum class VariableWindowKind { Locals = 630, Globals = 632 };

// One item of a tree: a variable (with data), a function or file item, or
// the placeholder child "Dummy" of an aggregate that was never unfolded.
struct VariableTreeNode {
    std::string text;
    std::unique_ptr<VariableTreeItem> data;
    bool placeholder = false;
    bool expanded = false;
    VariableTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<VariableTreeNode>> children;
};

// The longest function name a pane remembers.
constexpr size_t FUNCTION_NAME_LIMIT = 259;

struct VariablePaneState {
    uint8_t core = 0;
    ItemTextBuffer buffer;
    bool showValues = true;
    bool showLocations = true;
    bool frameSnapshot = false;
    const FunctionFrame* position = nullptr;
    std::string functionName;
    VariableTreeNode root;
    VariableTreeNode* rootItem = &root;
    // When set, the items' texts are built by this instead of the
    // windows' own line (the variables browsers' formats).
    std::function<void(ItemTextBuffer&, VariableTreeItem&, uint32_t)> itemText;
};

struct VariableWindowState {
    bool open = false;
    std::unique_ptr<VariablePaneState> panes[2];
    int paneCount() const { return panes[1] ? 2 : panes[0] ? 1 : 0; }
};
VariableWindowState& VariableWindow(VariableWindowKind kind);

// What shows the windows.
class VariableWindowsUi {
public:
    virtual ~VariableWindowsUi() = default;
    // The window was opened (false: it could not be made).
    virtual bool CreateVariableWindow(VariableWindowKind, int /*panes*/) { return true; }
    virtual void DestroyVariableWindow(VariableWindowKind) {}
    // The pane's tree changed: show it again.
    virtual void VariableTreeChanged(VariableWindowKind, int /*pane*/) {}
};
void SetVariableWindowsUi(VariableWindowsUi* ui);

// Open when closed, close when open (menu commands 335 and 336).
void ToggleLocalsWindow();
void ToggleGlobalsWindow();
// Opening fills the panes (two when the two-core flag word asks for them);
// closing frees them. The window layer calls these for its own windows.
bool OpenVariableWindow(VariableWindowKind kind);
void CloseVariableWindow(VariableWindowKind kind);
// 0 when the window is closed, else refreshed and 1.
int RefreshLocalsWindow();
int RefreshGlobalsWindow();
// After a load: Globals rebuilt from the new program (when `build`).
int RebuildVariableWindows(int build);
// Before a load: every tree emptied (the windows stay open), so that no
// item keeps a record of the program about to be freed.
void ForgetVariableItems();
void ResetVariableWindows();

// The current-position frame of a core (the selected frame, else the
// innermost one), or null.
FunctionFrame* PositionFrame(int core);

void FillVariablePane(VariablePaneState& pane, VariableWindowKind kind, bool showValues, bool showLocations);
void BuildLocals(VariablePaneState& pane);
void BuildGlobals(VariablePaneState& pane);
bool IsSamePosition(const VariablePaneState& pane);

// Unfolding and folding an item (items without data are left alone).
void ExpandVariableItem(VariablePaneState& pane, VariableTreeNode& node);
void CollapseVariableItem(VariablePaneState& pane, VariableTreeNode& node);

// The item's pattern (and its descendants'), its line made again.
void SetVariableItemPattern(VariablePaneState& pane, VariableTreeNode& node, const std::string& pattern);
// The popup of an item: whether it is offered at all (not for structures
// and unions), and its Update and String entries.
bool VariablePopupOffered(const VariableTreeNode& node);
bool VariableUpdateEnabled(const VariableTreeNode& node);
bool VariableStringEnabled(const VariableTreeNode& node);
// Writes the value of the typed expression into the item; a text that is
// not a whole valid expression writes nothing (false, after the error).
bool UpdateVariableItem(VariablePaneState& pane, VariableTreeNode& node, const std::string& text);
// The Info text of the item.
std::string VariableInfoText(const VariableTreeNode& node);

// The window's commands: the formats, String, Update, Info and Save.
enum VariableWindowCommand {
    VAR_FORMAT_CHARACTER = 344, VAR_FORMAT_OCTAL = 345, VAR_FORMAT_DECIMAL = 346, VAR_FORMAT_UNSIGNED = 347,
    VAR_FORMAT_HEXADECIMAL = 348, VAR_FORMAT_STRING = 349, VARWIN_UPDATE = 350, VAR_FORMAT_BINARY = 352,
    VARWIN_INFO = 701, VAR_SAVE = 118,
};
// The pattern of a Format command, or null.
const char* VariableFormatPattern(int command);
// The popup "Data": its rows with the greying for the item.
std::vector<MenuRow> VariablePopupRows(const VariableTreeNode& node);

// The tree as text: one line per item, one tab per level, placeholders
// left out; the ".var" file holds it.
std::string VariableTreeText(const VariablePaneState& pane);
bool SaveVariables(const VariablePaneState& pane, const std::string& file);

// For trees built by other windows over the same items: an item for the
// record at the address (with its placeholder when it unfolds), a group
// item without data under the root, the values of every item read again,
// and the tree emptied.
void InsertVariableItem(VariablePaneState& pane, VariableTreeNode& parent, const VariableRecord& record,
                        uint32_t address);
VariableTreeNode& AddVariableGroup(VariablePaneState& pane, const std::string& text);
void RefreshVariableValues(VariablePaneState& pane);
void ClearVariableTree(VariablePaneState& pane);

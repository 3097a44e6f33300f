// The project browser as display-free trees: Files (each source file with
// a "Functions" and a "Variables" book), Functions (every C function) and
// Variables (every global with structure members and array dimensions),
// per core folders in a two-core program, the pictures of opened and
// closed items, the qualified name of a clicked variable, and the popups'
// items and command texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FunctionRecord;
struct SourceFileRecord;
struct VariableRecord;

// The tree pictures, in the order of the image list.
enum TreeImage {
    IMG_CLOSED_FOLDER, IMG_OPEN_FOLDER, IMG_CLOSED_FILE, IMG_OPEN_FILE, IMG_FUNCTION, IMG_OPEN_FUNCTIONS,
    IMG_FUNCTIONS_BOOK, IMG_OPEN_FUNCTIONS_BOOK, IMG_VARIABLES_BOOK, IMG_OPEN_VARIABLES_BOOK, IMG_VARIABLE,
    IMG_STRUCTURE, IMG_COUNT
};

// What an item stands for: the books and folders (parameters 1 to 4) or a
// record of the kernel's tables.
enum class TreeItemKind { FunctionsBook = 1, VariablesBook = 2, FilesFolder = 3, FunctionsFolder = 4,
                          File, Function, Variable };

struct ProjectTreeItem {
    TreeItemKind kind = TreeItemKind::File;
    std::string text;
    int image = IMG_CLOSED_FILE;
    const SourceFileRecord* file = nullptr;
    const FunctionRecord* function = nullptr;
    const VariableRecord* variable = nullptr;
    bool expanded = false;
    ProjectTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<ProjectTreeItem>> children;
};

struct ProjectTrees {
    std::vector<std::unique_ptr<ProjectTreeItem>> files, functions, variables;
    bool empty() const { return files.empty() && functions.empty() && variables.empty(); }
};

// The trees of the loaded program (none when no source file is known).
ProjectTrees BuildProjectTreeModel();
std::string FunctionItemText(const FunctionRecord& f);
// The item of a variable, with its members (structures and unions) or its
// dimensions ("[n]" per array level).
std::unique_ptr<ProjectTreeItem> ProjectVariableItem(const VariableRecord& v);
// The picture of an item about to expand (open) or collapse.
int ExpandedImage(const ProjectTreeItem& item, bool open);

// "v.a.b": the item's name after the names of its variable ancestors;
// bounded to the command buffer (383 characters).
constexpr size_t TREE_COMMAND_CAPACITY = 383;
std::string QualifiedName(const ProjectTreeItem& item);

// The cross-reference question: whether a loaded extension offers the
// command (none is asked when no question is installed).
using ExtensionCommandQuery = bool (*)(std::string_view);
void SetExtensionCommandQuery(ExtensionCommandQuery query);
bool ExtensionOffersCommand(std::string_view command);

enum TreeCommand {
    TREE_FUNCTION_INFO = 990, TREE_SHOW_DEFINITION = 991, TREE_FUNCTION_XREF = 992, TREE_BREAK_ON_ENTRY = 993,
    TREE_GOTO_ENTRY = 994, TREE_VARIABLE_INFO = 995, TREE_VARIABLE_XREF = 996, TREE_EVALUATE = 997,
    TREE_MONITOR = 998, TREE_UPDATE = 999, TREE_REAL_TIME = 1003,
};
struct TreePopupItem {
    int command;
    const char* label;
    bool enabled;
};
// The popup of an item: a function's (TFUNCPOPUP) or a variable's
// (TVARPOPUP); none for files, books and folders.
std::vector<TreePopupItem> TreePopupItems(const ProjectTreeItem& item);
// The command text a popup command runs on the item (empty for Info,
// Show Definition, Update and the items the command does not fit).
std::string TreeCommandText(int command, const ProjectTreeItem& item);
// Carries a popup command out; gives the command text it ran.
std::string TreePopupCommand(int command, const ProjectTreeItem& item);
// The Info texts.
std::string FunctionInfoText(const FunctionRecord& f);
std::string VariableInfoText(const VariableRecord& v);
// What a double click does in the tree (0 Files, 1 Functions, 2
// Variables): true when it was consumed (folders and books of the Files
// tree expand instead).
bool TreeDoubleClick(int tree, const ProjectTreeItem& item);

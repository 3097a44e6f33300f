/*
 * Builds the project browser's trees of files, functions and variables from the debugger's tables,
 * and runs what the user picks in them. Tree items point at the table records they were made from,
 * so the trees must be rebuilt when those tables are replaced. A popup choice goes through
 * TreePopupCommand, which shows information, opens a source browser, or has TreeCommandText
 * compose a debugger command and passes it to docmd. Parent links matter as much as children,
 * because a structure member's full name is found by climbing them.
 */
#include "debugger/ui/model/project_browser.h"

#include <cstdio>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/source_panes.h"

namespace {

// Null until SetExtensionCommandQuery is called; until then no extension command counts as offered
// and Cross References stays grey.
ExtensionCommandQuery extension_query = nullptr;

constexpr uint32_t TWO_CORE_TREES = 0x08;
constexpr const char* core_labels[2] = {"Core 0", "Core 1"};

struct ImagePair {
    TreeItemKind kind;
    int closed, open;
};
// Kinds missing from this table look the same open and closed; ExpandedImage then returns the
// item's own image.
constexpr ImagePair image_pairs[] = {
    {TreeItemKind::FunctionsBook, IMG_FUNCTIONS_BOOK, IMG_OPEN_FUNCTIONS_BOOK},
    {TreeItemKind::VariablesBook, IMG_VARIABLES_BOOK, IMG_OPEN_VARIABLES_BOOK},
    {TreeItemKind::FilesFolder, IMG_CLOSED_FOLDER, IMG_OPEN_FOLDER},
    {TreeItemKind::FunctionsFolder, IMG_FUNCTION, IMG_OPEN_FUNCTIONS},
    {TreeItemKind::File, IMG_CLOSED_FILE, IMG_OPEN_FILE},
};

bool listed_file(const SourceFileRecord& f) { return (f.flags & FILE_DUPLICATE) == 0; }
// Functions without a name or with a name starting with '.' are kept out of both the file's book
// and the functions tree.
bool listed_function(const FunctionRecord& f) { return !f.name.empty() && f.name[0] != '.'; }

// The last record in a file's function chain is the one whose variables are taken as the file's
// own. Null for a file with no function records.
const FunctionRecord* file_scope(const SourceFileRecord& f)
{
    const FunctionRecord* last = nullptr;
    for (const FunctionRecord* fn = f.functions; fn != nullptr; fn = fn->next)
        last = fn;
    return last;
}

bool listed_variable(const VariableRecord& v)
{
    return !v.name.empty() && v.storageClass != SC_TTYPE && v.storageClass != SC_TLABEL &&
           v.storageClass != SC_TGLABEL;
}

using Items = std::vector<std::unique_ptr<ProjectTreeItem>>;

// Gives a plain pointer to the stored item. It stays valid while the vector grows, because the
// vector moves only the owning pointers and not the items, so callers may hold on to folders and
// books while adding to them.
ProjectTreeItem* add(Items& to, ProjectTreeItem* parent, std::unique_ptr<ProjectTreeItem> item)
{
    item->parent = parent;
    to.push_back(std::move(item));
    return to.back().get();
}

std::unique_ptr<ProjectTreeItem> make(TreeItemKind kind, std::string text, int image)
{
    auto item = std::make_unique<ProjectTreeItem>();
    item->kind = kind;
    item->text = std::move(text);
    item->image = image;
    return item;
}

std::unique_ptr<ProjectTreeItem> function_item(const FunctionRecord& f)
{
    auto item = make(TreeItemKind::Function, FunctionItemText(f), IMG_FUNCTION);
    item->function = &f;
    return item;
}

// The file with its books, created on their first item.
std::unique_ptr<ProjectTreeItem> file_item(const SourceFileRecord& f)
{
    auto item = make(TreeItemKind::File, f.name, IMG_CLOSED_FILE);
    item->file = &f;
    ProjectTreeItem* functions = nullptr;
    // The chain can hold records that name another file; these are skipped, so a function appears
    // only under the file it refers to.
    for (const FunctionRecord* fn = f.functions; fn != nullptr; fn = fn->next) {
        if (fn->file != &f || !listed_function(*fn))
            continue;
        if (functions == nullptr)
            functions = add(item->children, item.get(), make(TreeItemKind::FunctionsBook, "Functions", IMG_FUNCTIONS_BOOK));
        add(functions->children, functions, function_item(*fn));
    }
    ProjectTreeItem* variables = nullptr;
    if (const FunctionRecord* scope = file_scope(f))
        for (const VariableRecord& v : scope->variableSpan()) {
            if (!listed_variable(v))
                continue;
            if (variables == nullptr)
                variables =
                    add(item->children, item.get(), make(TreeItemKind::VariablesBook, "Variables", IMG_VARIABLES_BOOK));
            add(variables->children, variables, ProjectVariableItem(v));
        }
    return item;
}

// Sets the links of everything below the item, at any depth, but leaves the item's own parent as
// add set it.
void set_parents(ProjectTreeItem& item)
{
    for (auto& child : item.children) {
        child->parent = &item;
        set_parents(*child);
    }
}

// The command runs; its text is what ran.
std::string run(const std::string& text)
{
    docmd(text.c_str(), 1);
    return text;
}

// Tells which variables have Update greyed in the popup: arrays, structures, unions and floating
// types. For derived types only the outermost level is examined.
bool not_updatable(uint32_t type)
{
    return DerivationLevel(type, 0) == LEVEL_ARRAY || type == TYPE_STRUCT || type == TYPE_UNION ||
           IsFloatingType(type);
}

// Compares record addresses, not names, so variables of the same name in different files are told
// apart. Only file-scope records are searched: a structure member gives null.
const SourceFileRecord* file_of_variable(const VariableRecord& v)
{
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        if (const FunctionRecord* scope = file_scope(*f))
            for (const VariableRecord& r : scope->variableSpan())
                if (&r == &v)
                    return f;
    return nullptr;
}

// Cuts silently at the capacity. Commands are bounded after their prefix is added, so a qualified
// name that just fits can still lose its end behind "eval ".
std::string bounded(std::string text)
{
    if (text.size() > TREE_COMMAND_CAPACITY)
        text.resize(TREE_COMMAND_CAPACITY);
    return text;
}

}  // namespace

std::string FunctionItemText(const FunctionRecord& f)
{
    return f.name + "(" + (f.argumentText != nullptr ? *f.argumentText : std::string()) + ")";
}

// A structure or union gets its members as children, built by the same function, so nested
// structures unfold fully. An array shows only its dimensions and gets no children, even when its
// elements are structures. A structure without a tag record keeps the structure image but stays
// empty.
std::unique_ptr<ProjectTreeItem> ProjectVariableItem(const VariableRecord& v)
{
    auto item = make(TreeItemKind::Variable, v.name, IMG_VARIABLE);
    item->variable = &v;
    if (v.type == TYPE_STRUCT || v.type == TYPE_UNION) {
        item->image = IMG_STRUCTURE;
        if (v.descriptor.tag != nullptr)
            for (const VariableRecord& m : v.descriptor.tag->members) {
                // An empty name ends the member list; entries after it are not shown.
                if (m.name.empty())
                    break;
                add(item->children, item.get(), ProjectVariableItem(m));
            }
    } else if (DerivationLevel(v.type, 0) == LEVEL_ARRAY) {
        item->image = IMG_STRUCTURE;
        // Dimensions lie in consecutive descriptor words starting at this index, outermost first:
        // words 3 and 4 for a variable named a give "a[3][4]". A missing word shows as [0], and
        // the loop stops at the first level that is not an array.
        size_t word = LevelWordIndex(v.type);
        for (int i = 0; i < MAX_DERIVATION_LEVELS && DerivationLevel(v.type, i) == LEVEL_ARRAY; ++i, ++word) {
            const uint32_t n = word < v.descriptor.words.size() ? v.descriptor.words[word] : 0;
            item->text += "[" + std::to_string(n) + "]";
        }
    }
    return item;
}

// Makes one pass over the files and fills all three trees. Functions get separate items in the
// files and functions trees, since each item has a single owner and parent. Without file records
// the trees are empty, with no core folders either.
ProjectTrees BuildProjectTreeModel()
{
    ProjectTrees t;
    if (Tables().files == nullptr)
        return t;
    const bool twoCores = (TwoCoreFlags() & TWO_CORE_TREES) != 0;
    // These stay null unless the two-core flag is set, and a null folder sends items to the top
    // level of their tree.
    ProjectTreeItem* fileFolders[2] = {nullptr, nullptr};
    ProjectTreeItem* functionFolders[2] = {nullptr, nullptr};
    if (twoCores)
        for (int core : {0, 1}) {
            fileFolders[core] = add(t.files, nullptr,
                                    make(TreeItemKind::FilesFolder, std::string(core_labels[core]) + " Source Files",
                                         IMG_CLOSED_FOLDER));
            fileFolders[core]->expanded = true;
            functionFolders[core] = add(t.functions, nullptr,
                                        make(TreeItemKind::FunctionsFolder,
                                             std::string(core_labels[core]) + " Functions", IMG_CLOSED_FOLDER));
            functionFolders[core]->expanded = true;
        }
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next) {
        if (!listed_file(*f))
            continue;
        // Any core number other than 1 is filed under core 0, which keeps the index within the
        // two-element arrays.
        const int core = f->core == 1 ? 1 : 0;
        ProjectTreeItem* folder = fileFolders[core];
        ProjectTreeItem* item = add(folder != nullptr ? folder->children : t.files, folder, file_item(*f));
        set_parents(*item);
        for (const FunctionRecord* fn = f->functions; fn != nullptr; fn = fn->next)
            if (fn->file == f && listed_function(*fn)) {
                ProjectTreeItem* ff = functionFolders[core];
                add(ff != nullptr ? ff->children : t.functions, ff, function_item(*fn));
            }
        // Only named SC_FIXEXT variables reach the variables tree. It has no core folders, so
        // variables of both cores share its top level.
        if (const FunctionRecord* scope = file_scope(*f))
            for (const VariableRecord& v : scope->variableSpan())
                if (v.storageClass == SC_FIXEXT && !v.name.empty())
                    set_parents(*add(t.variables, nullptr, ProjectVariableItem(v)));
    }
    return t;
}

int ExpandedImage(const ProjectTreeItem& item, bool open)
{
    for (const ImagePair& p : image_pairs)
        if (p.kind == item.kind)
            return open ? p.open : p.closed;
    return item.image;
}

// Climbs while the parent is itself a variable and stops at a book or the top of the tree: member
// y of member x of s gives "s.x.y".
std::string QualifiedName(const ProjectTreeItem& item)
{
    std::string name = item.text;
    // An array item's text carries its dimensions: the name is the record's.
    if (item.variable != nullptr)
        name = item.variable->name;
    for (const ProjectTreeItem* p = item.parent; p != nullptr && p->variable != nullptr; p = p->parent)
        name = p->variable->name + "." + name;
    return bounded(name);
}

void SetExtensionCommandQuery(ExtensionCommandQuery query) { extension_query = query; }

bool ExtensionOffersCommand(std::string_view command) { return extension_query != nullptr && extension_query(command); }

// The extension is asked each time the list is made, so Cross References follows what it offers at
// that moment. Items that are neither function nor variable, such as folders, books and files, get
// an empty list.
std::vector<TreePopupItem> TreePopupItems(const ProjectTreeItem& item)
{
    const bool xref = ExtensionOffersCommand("xref");
    if (item.function != nullptr)
        return {{TREE_FUNCTION_INFO, "&Info", true},
                {TREE_SHOW_DEFINITION, "&Show Definiton", true},
                {TREE_FUNCTION_XREF, "&Cross References", xref},
                {TREE_GOTO_ENTRY, "&Goto Function Entry", true},
                {TREE_BREAK_ON_ENTRY, "&Set Breakpoint On Entry", true}};
    if (item.variable != nullptr)
        return {{TREE_VARIABLE_INFO, "&Info", true},
                {TREE_VARIABLE_XREF, "&Cross References", xref},
                {TREE_EVALUATE, "&Evaluate", true},
                {TREE_MONITOR, "&Monitor", true},
                {TREE_UPDATE, "&Update", !not_updatable(item.variable->type)},
                {TREE_REAL_TIME, "Real &Time Monitor", true}};
    return {};
}

// Only composes the text and runs nothing. Commands that have no text form, such as the Info ones,
// give an empty string, as does a function command on a variable or the reverse.
std::string TreeCommandText(int command, const ProjectTreeItem& item)
{
    if (const FunctionRecord* f = item.function) {
        switch (command) {
        case TREE_FUNCTION_XREF: return bounded("xref " + f->name + "()");
        case TREE_BREAK_ON_ENTRY: return bounded("break /e " + f->name + "()");
        case TREE_GOTO_ENTRY:
            return bounded("go " + f->name + "():" +
                           std::to_string(f->startNode != nullptr ? f->startNode->line : f->firstLine));
        default: return {};
        }
    }
    // Cross references use the record's bare name, while the other three commands use the
    // qualified one, so for member x of s the texts are "xref x" and "eval s.x".
    if (const VariableRecord* v = item.variable) {
        switch (command) {
        case TREE_VARIABLE_XREF: return bounded("xref " + v->name);
        case TREE_EVALUATE: return bounded("eval " + QualifiedName(item));
        case TREE_MONITOR: return bounded("monit " + QualifiedName(item));
        case TREE_REAL_TIME: return bounded("rmonit " + QualifiedName(item));
        default: return {};
        }
    }
    return {};
}

// Reads like "int main(void) at 0x8000 in (main.c)". Missing return type, arguments or file leave
// their place empty, and a function without a start node shows address 0.
std::string FunctionInfoText(const FunctionRecord& f)
{
    char address[16];
    std::snprintf(address, sizeof address, "%x", static_cast<unsigned>(f.startNode != nullptr ? f.startNode->address : 0));
    return (f.returnText != nullptr ? *f.returnText : std::string()) + " " + f.name + "(" +
           (f.argumentText != nullptr ? *f.argumentText : std::string()) + ") at 0x" + address + " in (" +
           (f.file != nullptr ? f.file->name : std::string()) + ")";
}

std::string VariableInfoText(const VariableRecord& v)
{
    char address[16];
    std::snprintf(address, sizeof address, "%x", static_cast<unsigned>(v.value));
    std::string text = "at 0x" + std::string(address) + " " + DescribeVariable(v);
    // The file is named only for file-scope variables, since the search covers no others; for a
    // structure member the text ends with the description.
    if (const SourceFileRecord* f = file_of_variable(v))
        text += " (in " + f->name + ")";
    return text;
}

// Gives the command text that ran, or an empty string when nothing ran. The information and
// definition commands act directly and therefore return empty, and each checks that the item has
// the kind of record it needs.
std::string TreePopupCommand(int command, const ProjectTreeItem& item)
{
    if (item.function == nullptr && item.variable == nullptr)
        return {};
    switch (command) {
    case TREE_FUNCTION_INFO:
        if (item.function != nullptr)
            Frame().ShowInformation("Info", FunctionInfoText(*item.function));
        return {};
    case TREE_VARIABLE_INFO:
        if (item.variable != nullptr)
            Frame().ShowInformation("Info", VariableInfoText(*item.variable));
        return {};
    case TREE_SHOW_DEFINITION:
        if (item.function != nullptr)
            OpenSourceBrowserAtFunction(item.function->name, nullptr, 0);
        return {};
    case TREE_EVALUATE: {
        const std::string text = TreeCommandText(command, item);
        // Leaving here, before output capture begins, keeps WinitFakeIo and WinStopFakeIo paired.
        if (text.empty())
            return {};
        const char* area = WinitFakeIo();
        docmd(text.c_str(), 1);
        // The captured output is copied before WinStopFakeIo ends the capture, so the text shown
        // afterwards does not depend on the capture area.
        const std::string out = area != nullptr ? std::string(area) : std::string();
        WinStopFakeIo();
        if (!out.empty())
            Frame().ShowInformation("Evaluate", out);
        return text;
    }
    // All other commands run if TreeCommandText has a text for them; an unknown command runs
    // nothing and gives an empty string.
    default: {
        const std::string text = TreeCommandText(command, item);
        return text.empty() ? text : run(text);
    }
    }
}

bool TreeDoubleClick(int tree, const ProjectTreeItem& item)
{
    if (tree == 1 || (tree == 0 && item.function != nullptr)) {
        if (item.function != nullptr)
            OpenSourceBrowserAtFunction(item.function->name, nullptr, 0);
        return true;
    }
    if (tree == 2)
        return true;
    if (item.kind == TreeItemKind::File && item.file != nullptr) {
        OpenSourceBrowser(item.file->name, 0);
        return true;
    }
    return item.variable != nullptr;
}

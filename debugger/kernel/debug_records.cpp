/*
 * Turns the debug records of a loaded program into linked nodes and puts them in the order the
 * debugger searches them. ReadDebugRecords makes a node per record, adds the memory page to its
 * address, parses its text and sorts it into one of several lists held in Tables(). Options and
 * strings are inserted at once; location records and main nodes are collected first and linked
 * after the last record. BuildMainList must run before TidyDebugList, which relies on address
 * order to match starts, lines and ends of functions.
 */
#include "debugger/kernel/debug_records.h"

#include <algorithm>
#include <optional>
#include <string>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/services.h"

namespace {

// Upper limits for the characters offered to the number parsers; NumberCursor lowers them further
// to what is left of the text.
constexpr size_t SHORT_DIGITS = 7;
constexpr size_t LONG_DIGITS = 12;

// The last node inserted into the main list: records arrive nearly in
// address order, so the search for the next place starts there.
DebugNode* last_inserted = nullptr;
// The same starting point for the string list.
DebugNode* last_string = nullptr;

// Whether the new node goes in front of `n`: a node of a greater address;
// for an end of function also a start of its address whose text differs.
bool goes_before(const DebugNode& node, const DebugNode& n)
{
    // Strictly greater, so that nodes of equal address keep their reading order.
    if (n.address > node.address)
        return true;
    // With a start at 0x120, an end at 0x120 goes in front of it if the texts differ and stays
    // behind it if they are the same.
    return node.kind == DK_ENDFN && n.address == node.address && n.kind == DK_START && n.text != node.text;
}

// A cursor over the numbers of a record text.
struct NumberCursor {
    // Only a reference, so the string must outlive the cursor. Copies of a cursor advance
    // independently.
    const std::string& text;
    size_t at;

    bool take(char c)
    {
        // Consumes the character only if it matches, which lets the readers below test for
        // optional parts one after the other.
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    uint16_t short_number()
    {
        int16_t v = 0;
        at += ParseShortNumber(text.c_str() + at, std::min(SHORT_DIGITS, text.size() - at), v, 10);
        return static_cast<uint16_t>(v);
    }
    uint16_t column_number()
    {
        int32_t v = 0;
        at += ParseLongNumber(text.c_str() + at, std::min(LONG_DIGITS, text.size() - at), v, 10);
        // Parsed as a 32-bit number and then cut to 16 bits: 65537 becomes 1.
        return static_cast<uint16_t>(v);
    }
    uint32_t unsigned_number()
    {
        uint32_t v = 0;
        at += ParseUnsignedNumber(text.c_str() + at, std::min(LONG_DIGITS, text.size() - at), v, 10);
        return v;
    }
};

// [+]line[.column][-endline[.endcolumn]]
void read_position(DebugNode& node, NumberCursor c)
{
    if (c.take('+'))
        node.flags |= NODE_PLUS_FLAG;
    node.line = c.short_number();
    if (c.take('.'))
        node.column = c.short_number();
    node.endLine = c.take('-') ? c.short_number() : node.line;
    node.endColumn = c.take('.') ? c.short_number() : node.column;
}

// [-]line[.[+]endline][.value][.column]
void read_entry(DebugNode& node, NumberCursor c)
{
    // A leading minus is skipped and has no effect on the node.
    c.take('-');
    if (c.at >= c.text.size())
        return;
    node.line = c.short_number();
    if (c.take('.')) {
        if (c.take('+'))
            node.entryFlags |= 1;
        node.endLine = c.short_number();
    } else {
        node.endLine = node.line;
    }
    if (c.take('.'))
        node.entryValue = c.unsigned_number();
    if (c.take('.'))
        node.column = c.column_number();
}

const char* kind_word(uint8_t kind)
{
    switch (kind) {
    case DK_ENTRY: return " DENTRY ";
    case DK_TABLE: return " DTABLE ";
    case DK_QUIT: return " DQUIT ";
    case DK_LINE: return " DLINE ";
    case DK_ENDFN: return " DENDFN ";
    case DK_START: return " DSTART ";
    case DK_FILE: return " DFILE ";
    case DK_STRING: return " DSTRING ";
    case DK_OPT: return " DOPTION ";
    default: return " ";
    }
}

void trace_list(const char* heading)
{
    Frame().WriteTraceLog(heading, true);
    unsigned serial = 0;
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        std::string line = "SYMBOLE: " + FormatToString("%hl ", {++serial}) + n->text + " ";
        if (!n->functionName.empty())
            line += n->functionName + "() ";
        line += std::to_string(n->line) + "-" + std::to_string(n->endLine) + kind_word(n->kind) + "(" +
                std::to_string(n->kind) + ") " + FormatHexValue(n->address);
        Frame().WriteTraceLog(line, true);
    }
}

// Unlinks the node after `before` (the head when before is null).
void remove_after(DebugNode* before)
{
    // A reference to the link itself, so the head and the inner nodes are handled alike. The node
    // is unlinked but not freed.
    DebugNode*& link = before != nullptr ? before->next : Tables().mainList;
    if (link != nullptr)
        link = link->next;
}

}  // namespace

// Splits the text by the node's kind, which must be set before the call. False comes back only for
// a line, start or option record without a colon, and ReadDebugRecords then gives up.
bool ParseDebugRecordText(DebugNode& node, const std::string& text)
{
    switch (node.kind) {
    case DK_STRING:
    case DK_FILE:
        node.text = text;
        return true;
    case DK_LINE:
    case DK_START:
    case DK_OPT: {
        std::string rest = text;
        // Only a start is split at the tilde; in line and option records it stays part of the
        // text.
        size_t tilde = node.kind == DK_START ? text.find('~') : std::string::npos;
        if (tilde != std::string::npos) {
            node.text = text.substr(0, tilde);
            rest = text.substr(tilde + 1);
        }
        size_t colon = rest.rfind(':');
        if (colon == std::string::npos)
            return false;
        if (tilde != std::string::npos)
            node.functionName = rest.substr(0, colon);
        else
            node.text = rest.substr(0, colon);
        read_position(node, NumberCursor{rest, colon + 1});
        return true;
    }
    default: {
        size_t tilde = text.find('~');
        if (tilde == std::string::npos) {
            // Without a tilde the node keeps the complete text, including the numbers that
            // read_entry takes from it.
            node.text = text;
            if (node.kind == DK_ENTRY)
                if (size_t colon = text.find(':'); colon != std::string::npos)
                    read_entry(node, NumberCursor{text, colon + 1});
            return true;
        }
        node.text = text.substr(0, tilde);
        size_t colon = text.find(':', tilde + 1);
        // The name lies between the tilde and the colon or the end: in "m~f:5" they stand at 1 and
        // 3, so one character from position 2 is taken.
        node.functionName = text.substr(tilde + 1, (colon == std::string::npos ? text.size() : colon) - tilde - 1);
        if (node.kind == DK_ENTRY && colon != std::string::npos)
            read_entry(node, NumberCursor{text, colon + 1});
        return true;
    }
    }
}

void InsertDebugNode(DebugNode* node)
{
    DebugTables& t = Tables();
    if (node->kind == DK_OPT) {
        // Options are put at the front, so their list runs against the reading order.
        node->next = t.optionList;
        t.optionList = node;
        return;
    }
    // Strings and main nodes: before the first node of a greater address.
    // The search starts at the node inserted last when that lies below.
    DebugNode*& head = node->kind == DK_STRING ? t.stringList : t.mainList;
    DebugNode*& hint = node->kind == DK_STRING ? last_string : last_inserted;
    if (head == nullptr)
        hint = nullptr;  // a hint of an earlier list
    // The hint must lie strictly below the new address. At an equal address the node may belong in
    // front of the hint, as an end before a start, so the search begins at the head.
    DebugNode** at = hint != nullptr && hint->address < node->address ? &hint->next : &head;
    while (*at != nullptr && !goes_before(*node, **at))
        at = &(*at)->next;
    node->next = *at;
    *at = node;
    // Set on every insertion, so that a run of rising addresses finds its place without walking
    // the list again.
    hint = node;
}

// Links the nodes in one pass and replaces the main list. Only nodes of one address are compared
// with each other, so of the rule in goes_before just the part for ends and starts can apply.
void BuildMainList(std::vector<DebugNode*>& nodes)
{
    // Sorted by address, equal addresses in reading order; within a group
    // of one address the nodes are inserted by the rule, one after the
    // other, as they were read.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const DebugNode* a, const DebugNode* b) { return a->address < b->address; });
    DebugNode** tail = &Tables().mainList;
    for (size_t i = 0; i < nodes.size();) {
        size_t end = i;
        DebugNode* group = nullptr;
        for (; end < nodes.size() && nodes[end]->address == nodes[i]->address; ++end) {
            DebugNode** at = &group;
            while (*at != nullptr && !goes_before(*nodes[end], **at))
                at = &(*at)->next;
            nodes[end]->next = *at;
            *at = nodes[end];
        }
        *tail = group;
        // Moves to the open link at the end of the group, where the next group is attached.
        while (*tail != nullptr)
            tail = &(*tail)->next;
        i = end;
    }
    *tail = nullptr;
}

// Works in two passes over the sorted main list: the first settles the texts of unnamed starts,
// the second checks the nesting, removes superfluous nodes and gives the lines their function
// names. False means a line or an end had no start, and ExitDebugger has been called.
bool TidyDebugList()
{
    DebugTables& t = Tables();
    // Assembly starts take the text of the line that follows them at their
    // address, and so does the end of that function.
    for (DebugNode* n = t.mainList; n != nullptr; n = n->next) {
        if (n->kind != DK_START || !n->functionName.empty())
            continue;
        DebugNode* line = n->next;
        // The line must stand directly behind the start and at its address; otherwise the start
        // keeps its own text.
        if (line == nullptr || line->kind != DK_LINE || line->address != n->address || line->text == n->text)
            continue;
        n->text = line->text;
        DebugNode* after = line;
        while (after->next != nullptr && after->next->kind == DK_LINE)
            after = after->next;
        if (after->next != nullptr && after->next->kind == DK_ENDFN)
            after->next->text = line->text;
        // Goes on from the last line of the run, whose successor is the first node not yet looked
        // at.
        n = after;
    }

    // Has three states: none, an empty name after an unnamed start, and the name of a function.
    std::optional<std::string> current;  // none: outside every function
    DebugNode* named_start = nullptr;
    for (DebugNode* n = t.mainList; n != nullptr; n = n->next) {
        if (n->kind == DK_START) {
            current = n->functionName;
            if (!current->empty()) {
                named_start = n;
            } else if (n->next != nullptr && n->next->kind == DK_LINE) {
                // An unnamed start takes its position from the line behind it.
                n->line = n->next->line;
                n->column = n->next->column;
                n->endLine = n->next->endLine;
                n->endColumn = n->next->endColumn;
            }
        } else if (n->kind == DK_ENDFN) {
            if (!current) {
                PrintError({"MISSING START INFO FOR: ", n->text, " at: ", FormatHexValue(n->address), "\n"});
                Frame().ExitDebugger(40);
                return false;
            }
            // Only the end of a named function closes the state. After an unnamed one, further
            // lines and ends are still accepted.
            if (!current->empty())
                current.reset();
            if (named_start != nullptr) {
                // What lies at the end address inside the function goes.
                DebugNode* before = named_start;
                while (before->next != nullptr && before->next != n) {
                    DebugNode* m = before->next;
                    // With a function from 0x100 to 0x120, a line at 0x120 is removed and one at
                    // 0x110 stays. The cursor moves only past nodes that are kept, since a removal
                    // already brings up the next one.
                    if (m->address == n->address && m->kind != DK_FILE && m->kind != DK_TABLE)
                        remove_after(before);
                    else
                        before = m;
                }
                named_start = nullptr;
            }
        } else if (n->kind == DK_LINE) {
            if (!current) {
                PrintError({"Missing function for Line: ", n->text, " ", FormatDecimal(n->line), "\n"});
                Frame().ExitDebugger(1);
                return false;
            }
            // Of neighbouring lines the first survives. In named functions they are duplicates if
            // they share an address, in unnamed code if they share a line number, even at
            // different addresses.
            while (n->next != nullptr && n->next->kind == DK_LINE &&
                   (current->empty() ? n->next->line == n->line : n->next->address == n->address))
                remove_after(n);
            n->functionName = *current;
        }
    }
    Frame().ClearSegmentProgress();
    if (Frame().settings.debugTrace) {
        trace_list(" APRES REFILL AVANT PATCH DSTORE");
        trace_list(" APRES REFILL ");
    }
    return true;
}

// Fills the tables from the records; sectionPhysical gives the physical address of each section.
// When it fails inside the record loop, the nodes and counts made so far remain and the main list
// has not been rebuilt.
bool ReadDebugRecords(const std::vector<DebugRecord>& records, std::span<const uint32_t> sectionPhysical)
{
    DebugTables& t = Tables();
    // The hints may still point into lists of an earlier reading.
    last_inserted = last_string = nullptr;
    std::vector<DebugNode*> main_nodes, store_nodes;
    main_nodes.reserve(records.size());
    if (!records.empty()) {
        Frame().SetSegmentProgress("DEBUG SYMBOLS", 0, static_cast<uint32_t>(records.size()));
        t.debugInfoPresent = true;
    }
    for (const DebugRecord& r : records) {
        if (LoadAbortRequested()) {
            Frame().ClearSegmentProgress();
            return false;
        }
        Frame().AdvanceLoadProgress(1);
        DebugNode* node = NewDebugNode();
        node->address = r.address;
        node->kind = r.kind;
        // An end of function is paged by its last byte, so that an end just
        // past the page window still takes the page.
        uint32_t paged_by = r.kind == DK_ENDFN ? r.address - 1 : r.address;
        // Only addresses in the window from 0x8000 to 0xBFFF get a page, and section 0 gets none.
        // An end at 0xC000 is judged by 0xBFFF and is paged; an end at 0x8000 is judged by 0x7FFF
        // and is not.
        if (paged_by >= 0x8000 && paged_by <= 0xBFFF && r.section != 0) {
            if (r.section > sectionPhysical.size()) {
                PrintError({GetMessageText(8), " debug symbol\n"});
                return false;
            }
            // Section numbers start at 1, hence the subtraction. The page must be in the address
            // before the node is inserted or sorted, as both compare the complete value.
            node->address |= PageOfPhysical(sectionPhysical[r.section - 1]);
        }
        // Counted per record, so lines that TidyDebugList unlinks later are still included.
        if (r.kind == DK_ENTRY || r.kind == DK_QUIT || r.kind == DK_LINE || r.kind == DK_START)
            ++t.entryQuitLineStartNodes;
        if (r.kind == DK_START)
            ++t.startNodes;
        if (r.kind == DK_FILE)
            ++t.fileNodes;
        if (r.kind == DK_STRING)
            t.stringRecordsPresent = true;
        if (!ParseDebugRecordText(*node, r.text)) {
            PrintError({GetMessageText(8), " debug symbol: ", r.text, "\n"});
            return false;
        }
        if (node->kind == DK_OPT || node->kind == DK_STRING)
            InsertDebugNode(node);
        else if (node->kind == DK_STORE)
            store_nodes.push_back(node);
        else
            main_nodes.push_back(node);
    }
    last_inserted = last_string = nullptr;
    // Location records describe places, not positions of the program: they
    // stay out of the main list, in address order.
    std::stable_sort(store_nodes.begin(), store_nodes.end(),
                     [](const DebugNode* a, const DebugNode* b) { return a->address < b->address; });
    // Going backwards while adding at the front leaves the list ascending: 0x20 is put in first,
    // then 0x10 before it.
    for (auto n = store_nodes.rbegin(); n != store_nodes.rend(); ++n) {
        (*n)->next = t.storeList;
        t.storeList = *n;
    }
    BuildMainList(main_nodes);
    return TidyDebugList();
}

// The debug record reader: each debug record of the object file becomes a
// DebugNode with its text parsed; the nodes are sorted by address into the
// main list (option and string nodes into their own lists), then the main
// list is tidied so that every line belongs to a function.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/asm/object_format.h"

struct DebugNode;

// Reads the records; `sectionPhysical` gives the page of addresses in the
// program page window. False after a read error or a broken debug list
// (reported; the load is then abandoned) or a cancelled load.
bool ReadDebugRecords(const std::vector<DebugRecord>& records, std::span<const uint32_t> sectionPhysical);

// Parses a record's text into the node (kind and address already set);
// false for a text without the ":" its kind needs.
bool ParseDebugRecordText(DebugNode& node, const std::string& text);
// Inserts a node into the list its kind belongs to: an option node in front
// of the option list, a string or main node before the first node of a
// greater address (an end of function also before a start node of its
// address whose text differs from its own).
void InsertDebugNode(DebugNode* node);
// The main list of the nodes read, as inserting them one after the other
// in reading order would make it (the list is empty before).
void BuildMainList(std::vector<DebugNode*>& nodes);
// The tidying passes over the main list; false (reported) when a line or
// an end of function lies outside every function.
bool TidyDebugList();

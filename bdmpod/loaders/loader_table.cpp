/*
 * Keeps one table of loader entry points for each of the two stores and joins the loaders' own
 * filter texts into one filter for an open-file dialog. InitLoaderTables builds both tables; the
 * lookups use the table that GetStoreContext selects at that moment, so a change of context
 * changes their answers. ResetLoaders closes the loaders, wipes the shared state and builds the
 * tables anew.
 */
#include "bdmpod/loaders/loader_table.h"

#include <array>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/elf_loader.h"
#include "bdmpod/loaders/ieee695.h"
#include "bdmpod/loaders/imagecraft.h"
#include "bdmpod/loaders/intel_hex.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/srecord_map.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

namespace {

// The five loaders, in slot order.
constexpr LoaderSlot kLoaders[kLoaderSlotCount] = {
    {Guarded<SRecordSetFormatName>, Guarded<SRecordMakeErrorText>, Guarded<SRecordReadNextRecord>,
     Guarded<SRecordOpen>, Guarded<SRecordClose>, Guarded<MapLoadDebugInfo>, SRecordGetNameAndFilter},
    {Guarded<Ieee695SetFormatName>, Guarded<Ieee695MakeErrorText>, Guarded<Ieee695LoadNext>, Guarded<Ieee695Open>,
     Guarded<Ieee695Close>, Guarded<Ieee695LoadDebug>, Ieee695GetNameAndFilter},
    {Guarded<ElfSetFormatName>, Guarded<ElfMakeErrorText>, Guarded<ElfReadNextRecord>, Guarded<ElfOpen>,
     Guarded<ElfClose>, Guarded<ElfLoadDebugInfo>, ElfGetNameAndFilter},
    {Guarded<ImageCraftSetFormatName>, Guarded<ImageCraftMakeErrorText>, Guarded<ImageCraftReadNextRecord>,
     Guarded<ImageCraftOpen>, Guarded<ImageCraftClose>, Guarded<ImageCraftLoadDebugInfo>,
     ImageCraftGetNameAndFilter},
    {Guarded<IntelHexSetName>, Guarded<IntelHexErrorText>, Guarded<IntelHexRead>, Guarded<IntelHexOpen>,
     Guarded<IntelHexClose>, Guarded<IntelHexLoadDebug>, IntelHexFilter},
};

struct LoaderTable {
    uint8_t slot_count = 0;
    std::array<LoaderSlot, kLoaderSlotCount> slots{};
    std::string filter;
    bool built = false;
};

LoaderTable tables[2];

LoaderTable& current_table() { return tables[GetStoreContext() == 2 ? 1 : 0]; }

void fill_loader_slots(LoaderTable& t)
{
    t.slot_count = kLoaderSlotCount;
    for (size_t i = 0; i < kLoaderSlotCount; ++i)
        t.slots[i] = kLoaders[i];
}

void init_loader_table(LoaderTable& t)
{
    fill_loader_slots(t);
    std::string filter, patterns;
    for (uint8_t s = 1; s <= t.slot_count; ++s) {
        const LoaderSlot& slot = t.slots[s - 1];
        slot.name();
        std::string pair;
        slot.filter(pair);
        // A pair already in the filter is skipped together with its separators, so loaders with
        // the same text share one entry.
        if (filter.find(pair) != std::string::npos)
            continue;
        // Slot 1 is the first to add text, so only later slots put separators ahead of theirs.
        if (s != 1) {
            filter += "|";
            patterns += ";";
        }
        filter += pair;
        size_t bar = pair.find('|');
        patterns += TrimText(bar == std::string::npos ? std::string() : pair.substr(bar + 1));
    }
    t.filter = "All Debug/Object Files | " + patterns + "|" + filter + "|All Files (*.*)|*.*";
    t.built = true;
}

}  // namespace

void InitLoaderTables()
{
    for (LoaderTable& t : tables)
        init_loader_table(t);
}

bool LoaderTableBuilt() { return current_table().built; }
uint8_t LoaderSlotCount() { return current_table().slot_count; }

const LoaderSlot* GetLoaderSlot(int slot)
{
    LoaderTable& t = current_table();
    // Slots count from 1. A table not yet built has a count of 0, so any number gives null then.
    if (slot < 1 || slot > t.slot_count)
        return nullptr;
    return &t.slots[static_cast<size_t>(slot - 1)];
}

const std::string& LoaderFilter() { return current_table().filter; }

void ResetLoaders()
{
    for (LoaderTable& t : tables) {
        // The slots are closed before the table is cleared, as clearing drops the pointers needed
        // to close them.
        if (t.built)
            for (uint8_t s = 1; s <= t.slot_count; ++s)
                t.slots[s - 1].close();
        t = LoaderTable();
    }
    ResetLoaderTrace();
    ResetStores();
    ResetIeee695State();
    // The tables come last: building them calls the slots' name functions, and the S-record one
    // sets the store's format name, which ResetStores would wipe again.
    InitLoaderTables();
}

}  // namespace bdmpod::loaders

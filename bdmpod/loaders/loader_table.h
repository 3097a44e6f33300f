// The loader table: five slots of loader entry points per store, filled
// when the library loads, and the composite filter of an open-file dialog.
// A host drives one load through a slot: it sets the file name
// (SetLoadFileName), calls `open`, then `read` until the record length is 0
// or the load error is not 0, then `debug`, then `close`; after a load error
// it calls `error_text` and reads GetErrorText.
#pragma once

#include <cstdint>
#include <string>

namespace bdmpod::loaders {

struct LoaderSlot {
    void (*name)();                      // SetFormatName with the format name
    void (*error_text)();                // the load error's text into SetErrorText
    void (*read)();                      // the next record into the loader state
    void (*open)();                      // opens GetLoadFileName and checks its form
    void (*close)();                     // closes the file, frees the loader's buffers
    void (*debug)();                     // the debug information into the debug store
    void (*filter)(std::string& text);   // "description | patterns"
};

constexpr uint8_t kLoaderSlotCount = 5;

// Builds both stores' tables and filters (the library's load does this).
void InitLoaderTables();
bool LoaderTableBuilt();
uint8_t LoaderSlotCount();
// Slot 1 to LoaderSlotCount(); null for any other number.
const LoaderSlot* GetLoaderSlot(int slot);
// The current store's composite filter.
const std::string& LoaderFilter();

// The loaders' state and the stores as at load, the tables rebuilt.
void ResetLoaders();

}  // namespace bdmpod::loaders

// What the loader tests share: a fresh library state with the host's debug
// output kept, a scratch directory, a load driven through a slot as a host
// drives it, and walks over the current debug store.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bdmpod/loaders/loader_table.h"
#include "bdmpod/loaders/stores.h"
#include "tests/support/scratch_dir.h"

namespace loader_test {

using namespace bdmpod::loaders;

constexpr int kSRecordSlot = 1;
constexpr int kIeee695Slot = 2;
constexpr int kElfSlot = 3;
constexpr int kImageCraftSlot = 4;
constexpr int kIntelHexSlot = 5;

struct Record {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Record&) const = default;
};

struct Load {
    uint8_t open_error = 0;   // the open's load error
    uint8_t error = 0;        // the load error at the end
    std::string error_text;   // after a load error
    std::vector<Record> records;
};

// Host output lines (without the "U" and the line feed).
std::vector<std::string>& HostLines();

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens `file` through the slot, reads every record (at most
    // `max_records`), then the debug information unless `debug` is false,
    // and closes.
    Load LoadFile(int slot, const std::string& file, bool debug = true, size_t max_records = 100000);

    test_support::ScratchDir dir{"vt-loaders"};
};

// The current store's contents.
std::vector<const DebugLine*> Lines();
std::vector<const DebugSymbol*> SymbolsByName();  // each chain after its head
std::vector<const DebugAddress*> AddressIndex();
std::vector<const DebugType*> Types();
const DebugSymbol* FindSymbol(const std::string& name);
const DebugType* FindType(int32_t number);

std::string Bytes(std::initializer_list<int> bytes);

// Runs a shell command (one of the independent tools) that must succeed;
// gives its standard output, kept in `dir` (its errors are dropped).
std::string RunTool(const test_support::ScratchDir& dir, const std::string& command);

}  // namespace loader_test

// The pod library's two stores, A and B. Each holds object records (blocks
// of target bytes read back in address order), a debug-information store
// (source files, lines, symbols, an address index and types), the loader
// table and the loader state through which a loader and its host talk.
// Every operation here acts on the current store: store B when the store
// context is 2, else store A. The context is 1 when the library loads and
// nothing in the library changes it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bdmpod::loaders {

uint8_t GetStoreContext();
// Test seam: select store B (2) or store A (any other value).
void SetStoreContextForTest(uint8_t context);

// ---------------------------------------------------------------- objects

struct ObjectRecord {
    int32_t address = 0;
    uint16_t length = 0;
    ObjectRecord* next = nullptr;
    std::vector<uint8_t> data;
};

// False when memory ran out or the block is longer than 65535 bytes; the
// store is then unchanged.
bool PutObjectRecord(int32_t address, std::span<const uint8_t> data);
void RewindObjectRecords();
// The record under the read cursor: its address and length, and its bytes
// copied into `buffer` (as many as fit). False at the end, outputs untouched.
bool NextObjectRecord(int32_t& address, uint16_t& length, std::span<uint8_t> buffer);
void ClearObjectRecords();
int32_t GetObjectRecordCount();
void SetObjectRecordCount(int32_t count);
int32_t GetObjectByteCount();
void SetObjectByteCount(int32_t count);

// ------------------------------------------------------- debug information

constexpr size_t kMoreBytesMax = 4096;

// Extended information of a type, also handed to the store with a symbol.
struct DebugMoreRecord {
    uint16_t length = 0;  // bytes.size()
    uint8_t reserved = 0;
    uint32_t referenced_type = 0;
    std::vector<uint32_t> enum_values;
    std::vector<std::string> names;
    uint32_t element_type = 0;
    uint32_t byte_size = 0;
    uint32_t total_size = 0;
    std::vector<uint32_t> member_types;
    std::vector<bool> dimension_flags;
    std::vector<std::vector<uint32_t>> member_data;
    uint32_t procedure_value = 0;
    std::vector<uint8_t> bytes;  // at most kMoreBytesMax
};

struct DebugType {
    int32_t number = 0;
    int32_t type_code = 0;
    DebugType* next = nullptr;
    std::unique_ptr<DebugMoreRecord> more;
    std::string name;
};

// An item of a symbol's chain of extra information.
struct ExtraInfoItem {
    uint16_t kind = 0;
    std::unique_ptr<ExtraInfoItem> next;
    std::vector<uint8_t> bytes;  // its Length is bytes.size()
};

// One location range of a symbol.
struct LocationRange {
    uint32_t low = 0;
    uint32_t high = 0;  // inclusive
    int32_t value = 0;
    int32_t kind = 0;
    int32_t address_size = 0;
    int32_t register_number = 0;
    std::vector<uint8_t> expression;
    std::vector<uint8_t> frame_base;
};

struct DebugSymbol {
    uint8_t attribute = 0;
    uint8_t class_byte = 0;
    int32_t type_number = 0;
    std::unique_ptr<DebugMoreRecord> more;
    int32_t scope_start = 0;
    int32_t scope_end = 0;
    int32_t address = 0;
    std::unique_ptr<ExtraInfoItem> extra_info;
    DebugSymbol* prev_by_name = nullptr;
    DebugSymbol* same_name_next = nullptr;
    DebugSymbol* next_by_name = nullptr;
    std::vector<LocationRange> locations;
    std::string name;
};

struct DebugLine {
    int32_t file_number = 0;
    int32_t line_number = 0;
    DebugLine* prev = nullptr;
    DebugLine* next = nullptr;
    uint32_t address = 0;
};

struct DebugAddress {
    int32_t address = 0;
    DebugAddress* prev = nullptr;
    DebugAddress* next = nullptr;
    DebugSymbol* symbol = nullptr;
};

constexpr uint32_t kMaxSourceFiles = 40000;
constexpr uint32_t kMaxLines = 500000000;
constexpr uint32_t kMaxSymbols = 500000000;

// One store's debug information, read by its host. Lines run in unsigned
// address order, symbols in name order (each heading the chain of its
// same-name symbols, smallest scope first), the address index in signed
// address order, types in order of arrival.
struct DebugStore {
    std::vector<std::string> files;  // file number n is files[n - 1]
    DebugLine* first_line = nullptr;
    DebugLine* last_line = nullptr;
    DebugLine* line_finger = nullptr;
    uint32_t line_count = 0;
    DebugSymbol* first_symbol = nullptr;
    DebugSymbol* last_symbol = nullptr;
    DebugSymbol* symbol_finger = nullptr;
    uint32_t symbol_count = 0;
    DebugAddress* first_address = nullptr;
    DebugAddress* last_address = nullptr;
    DebugAddress* address_finger = nullptr;
    DebugType* first_type = nullptr;
    DebugType* last_type = nullptr;
    DebugSymbol* last_symbol_put = nullptr;
    uint8_t line_limit_reached = 0;
    uint8_t debug_format_kind = 1;
    uint8_t compiler_kind = 0;
    uint8_t small_pointer_size = 2;
    uint8_t large_pointer_size = 4;
    uint8_t elf_loader_option = 0;
    // The records; the lists above link them.
    std::deque<DebugLine> line_pool;
    std::deque<DebugSymbol> symbol_pool;
    std::deque<DebugAddress> address_pool;
    std::deque<DebugType> type_pool;
};

const DebugStore& CurrentDebugStore();

bool PutDebugType(const std::string& name, int32_t number, int32_t type_code, std::span<const uint8_t> bytes);

// The lists a loader gathers for PutDebugTypeEx; the code says which of
// them the store keeps.
struct DebugTypeParts {
    int32_t referenced_type = 0;
    std::vector<uint32_t> enum_values;
    std::vector<std::string> names;
    int32_t element_type = 0;
    int32_t byte_size = 0;
    int32_t total_size = 0;
    std::vector<uint32_t> member_types;
    std::vector<bool> dimension_flags;
    int32_t procedure_value = 0;
    std::vector<std::vector<uint32_t>> member_data;
};

bool PutDebugTypeEx(const std::string& name, int32_t number, int32_t type_code, std::span<const uint8_t> bytes,
                    const DebugTypeParts& parts);
bool PutDebugFile(const std::string& name);
bool PutDebugLine(uint32_t address, int32_t file_number, int32_t line_number);
bool PutDebugSymbol(uint8_t attribute, uint8_t class_byte, int32_t type_number, std::unique_ptr<DebugMoreRecord> more,
                    int32_t scope_start, int32_t scope_end, int32_t address, const std::vector<LocationRange>& locations,
                    const std::string& name, std::unique_ptr<ExtraInfoItem> extra_info);
bool PutDebugAddress(int32_t address, DebugSymbol* symbol);

DebugSymbol* GetLastSymbol();
int32_t GetSourceFileCount();
uint8_t GetLineLimitReached();
uint8_t GetDebugFormatKind();
uint8_t GetCompilerKind();
void SetCompilerKind(uint8_t kind);
uint8_t GetSmallPointerSize();
uint8_t GetLargePointerSize();
uint8_t GetElfLoaderOption();
// Load segments of mixed kinds are mapped through paged addresses.
bool ConfirmSegmentPaging();

bool LessUnsigned(uint32_t a, uint32_t b);
bool GreaterUnsigned(uint32_t a, uint32_t b);

// Test seams: after `after` more allocations, the next `count` allocations of
// the stores fail as when memory runs out; smaller limits of files, lines and
// symbols; the debug format kind.
void FailStoreAllocationsForTest(int count, int after = 0);
void SetStoreLimitsForTest(uint32_t files, uint32_t lines, uint32_t symbols);
void SetDebugFormatKindForTest(uint8_t kind);

// ------------------------------------------------------------ loader state

constexpr size_t kRecordDataSize = 256;
using RecordData = std::array<uint8_t, kRecordDataSize>;

uint16_t GetRecordLength();
void SetRecordLength(uint16_t length);
uint32_t GetRecordAddress();
void SetRecordAddress(uint32_t address);
void GetRecordData(RecordData& data);
void SetRecordData(const RecordData& data);
void SetFormatName(const std::string& name);
std::string GetFormatName();
std::string GetErrorText();
void SetErrorText(const std::string& text);
std::string GetLoadFileName();
void SetLoadFileName(const std::string& name);
uint8_t GetLoadError();
void SetLoadError(uint8_t code);
uint8_t GetSkipSRecordChecksum();
void SetSkipSRecordChecksum(uint8_t skip);
uint8_t GetSkipIntelHexChecksum();
void SetSkipIntelHexChecksum(uint8_t skip);

// Both stores empty, every setting at its start value, context 1.
void ResetStores();

}  // namespace bdmpod::loaders

// The IEEE-695 byte reader and record readers shared by the open, the data
// part and the debug and external walks. Every reader starts with `current`
// holding the first byte of its record and, unless said otherwise, ends on
// the first byte after it. A read at the end of the file delivers nothing
// and leaves `current` as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bdmpod/loaders/loader_file.h"

namespace bdmpod::loaders::ieee695 {

enum : uint8_t {
    kNoFile = 1,
    kBadString = 2,
    kBadNumber = 3,
    kNoModuleBegin = 4,
    kNoAddressDescriptor = 5,
    kNoPartPointer = 6,
    kNullPart = 7,
    kBadExpansionPart = 8,
    kNotAbsolute = 9,
    kBadSectionAddress = 10,
    kBadDebugBlock = 11,
    kNoRoomForDebug = 12,
    kNoMemory = 13,
    kNumberTooLarge = 14,
};

constexpr size_t kTypeBytesMax = 4096;
constexpr size_t kAtnValuesMax = 50;

struct Reader {
    LoaderFile file;
    std::string file_name;
    uint8_t current = 0;
    int32_t read_count = 0;
    int32_t last_number = 0;
    std::string last_name;
    int32_t block_type = 0;
    int32_t block_length = 0;
    std::string block_name;
    std::array<int32_t, 8> wvar{};
    int32_t symbol_value = 0;
    uint16_t atn_index = 0, atn_type = 0, atn_attribute = 0;
    std::array<int32_t, kAtnValuesMax> atn_values{};
    uint16_t atn_value_count = 0;
    uint16_t misc_count = 0;
    uint16_t ati_index = 0, ati_type = 0, ati_attribute = 0;
    uint16_t ty_index = 0, ty_code = 0;
    std::vector<uint8_t> type_bytes;  // kTypeBytesMax while a file is open
    uint16_t type_byte_count = 0;
    uint16_t attribute_number = 0;
    int32_t next_address = 0;
    int32_t repeat_count = 0;
    bool load_continue = false;
    bool first_load = false;
    bool keep_going = false;
    bool last_result = false;
    bool file_open = false;
};

extern Reader reader;

// The text of a load error of this loader.
std::string ErrorTextOf(uint8_t code);
// Sets the load error and traces it ("Error! " and its text); false.
bool Fail(uint8_t code);

// The next byte into `current`; false at the end of the file.
bool ReadOn();
// All bytes of the file have been read.
bool AtFileEnd();
void SeekTo(int64_t position);

bool GetHexNumber();
bool GetStr();
void SkipNumbers();
bool GetMb();
bool GetAd();
bool GetAs();
bool GetAsi();
bool GetAsn(bool check);
bool GetNn();
bool GetNi();
bool GetTy();
bool GetAtn(bool check);
bool GetAti(bool check);
bool GetAt();
bool SkipMiscellaneous(uint16_t count);
bool GetBb();
bool GetBe();
bool GetSb();
bool GetRe();
bool SendLoad();
bool GetLd();

// The walks of the debug part and the external part.
bool ReadDebugSection();
bool ReadExternalsSection();

}  // namespace bdmpod::loaders::ieee695

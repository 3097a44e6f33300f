// The FX pods' logic device, programmed after their firmware: the pod runs
// lists of JTAG operations the library sends (7, base + 31, the count, the
// operations, 1 as the last byte) and answers one word per operation. The
// groups of a list are separated by the byte 1, which is no operation.
#include <array>
#include <vector>

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/image_reader.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_reset.h"

namespace bdmpod {

namespace {

constexpr size_t kMainWords = 288 * 24;
constexpr size_t kSecondaryWords = 64 * 8;
static_assert((kMainWords + kSecondaryWords) * 2 == kLogicImageSize);

// One list: its operations counted, its groups joined by the byte 1.
struct JtagList {
    std::vector<uint8_t> bytes;
    uint16_t count = 0;
    void group(std::initializer_list<uint8_t> ops, uint16_t operations)
    {
        if (!bytes.empty())
            bytes.push_back(1);
        bytes.insert(bytes.end(), ops);
        count = static_cast<uint16_t>(count + operations);
    }
    // P(a, i): the address shifted in, then the instruction.
    void address_then(uint16_t a, uint16_t instruction)
    {
        group({5, 0, 0, 0, 6, 10, 0x02, 0x03, 0x02, 0x00, 4, 0, 0, 0}, 3);
        group({4, 0, 0, 0, 2, 14, hi(a), lo(a), 0x20, 0x00, 4, 0, 0, 0}, 3);
        group({5, 0, 0, 0, 6, 10, hi(instruction), lo(instruction), 0x02, 0x00, 4, 0, 0, 0}, 3);
    }
    // W(w): one data word shifted through.
    void data(uint16_t w) { group({4, 0, 0, 0, 2, 16, hi(w), lo(w), 0x80, 0x00, 4, 0, 0, 0}, 3); }
};

// Sends a list and reads its answers; false when the pod timed out.
bool send(const JtagList& list, std::vector<uint16_t>* answers = nullptr)
{
    std::vector<uint8_t> bytes = {0x07, static_cast<uint8_t>(PodCommandBase + 31), hi(list.count), lo(list.count)};
    bytes.insert(bytes.end(), list.bytes.begin(), list.bytes.end());
    bytes.push_back(1);
    UpdateCommand(bytes, kLong);
    for (uint16_t i = 0; i < list.count; ++i) {
        ReadAnswerWord();
        if (answers)
            answers->push_back(LastPodWord());
    }
    return !PodTimedOut();
}

uint16_t image_word(size_t n) { return static_cast<uint16_t>(LogicImage[2 * n] << 8 | LogicImage[2 * n + 1]); }

bool program(uint16_t array, size_t first, size_t lists, size_t per_list)
{
    JtagList start;
    start.address_then(array, 0x2F4);
    if (!send(start))
        return false;
    for (size_t l = 0; l < lists; ++l) {
        JtagList list;
        for (size_t k = 0; k < per_list; ++k)
            list.data(image_word(first + l * per_list + k));
        if (!send(list))
            return false;
        SetUpdateStep("", static_cast<int32_t>(l + 1), static_cast<int32_t>(lists));
    }
    return true;
}

// Reads an array back; `same` false when a word differs. False on a time-out.
bool verify(uint16_t array, size_t first, size_t lists, size_t per_list, bool& same)
{
    JtagList start;
    start.address_then(array, 0x205);
    if (!send(start))
        return false;
    for (size_t l = 0; l < lists; ++l) {
        JtagList list;
        for (size_t k = 0; k < per_list; ++k)
            list.data(0xFFFF);
        std::vector<uint16_t> answers;
        if (!send(list, &answers))
            return false;
        for (size_t k = 0; k < per_list; ++k)
            if (answers[3 * k + 1] != image_word(first + l * per_list + k))
                same = false;
        SetUpdateStep("", static_cast<int32_t>(l + 1), static_cast<int32_t>(lists));
    }
    return true;
}

}  // namespace

bool UpdateHubcatFxLogic()
{
    SetUpdateStatus("Updating Hubcat FX Logic, please wait ...");
    RewindImageRecords();
    int32_t address = 0;
    uint16_t length = 0;
    std::array<uint8_t, 4096> data{};
    while (NextImageRecord(address, length, data)) {
        uint32_t start = static_cast<uint32_t>(address);
        if (start < kLogicImageBase || start - kLogicImageBase >= kLogicImageSize)
            continue;
        size_t at = start - kLogicImageBase;
        size_t n = std::min<size_t>(length, kLogicImageSize - at);
        std::copy_n(data.begin(), n, LogicImage + at);
    }
    auto timed_out = [] {
        SetUpdateStatus("Error. Check LPT/USB port, POWER, Connections.");
        return false;
    };

    JtagList enable;
    enable.group({9, 0, 0, 0, 0xFF, 5, 0, 0, 0, 6, 10, 0x02, 0xCC, 0x02, 0x00, 4, 0, 0, 0}, 4);
    if (!send(enable))
        return timed_out();

    SetUpdateStatus("Erasing Logic ...");
    for (uint16_t a : {0x0021, 0x0001, 0x0000}) {
        JtagList erase;
        erase.address_then(a, 0x2F2);
        if (!send(erase))
            return timed_out();
        DelayMs(500);
    }

    SetUpdateStatus("Programming Logic Main Array ...");
    if (!program(0, 0, 288, 24))
        return timed_out();
    SetUpdateStatus("Programming Logic Secondary Array ...");
    if (!program(1, kMainWords, 64, 8))
        return timed_out();

    for (uint16_t array : {0, 1}) {
        SetUpdateStatus("Verifying Logic Arrays ...");
        bool same = true;
        bool answered = array == 0 ? verify(0, 0, 288, 24, same) : verify(1, kMainWords, 64, 8, same);
        if (!answered)
            return timed_out();
        if (!same) {
            SetUpdateStatus("Failed on verification of Logic Arrays");
            return false;
        }
    }

    JtagList finish;
    finish.address_then(0x0000, 0x2F4);
    for (uint16_t w : {0x6BFF, 0xFFFF, 0xBFFC, 0xF9E7})
        finish.data(w);
    JtagList disable;
    disable.group({5, 0, 0, 0, 6, 10, 0x02, 0x01, 0x02, 0x00, 4, 0, 0, 0}, 3);
    disable.group({5, 0, 0, 0, 6, 10, 0x03, 0xFF, 0x02, 0x00, 4, 0, 0, 0}, 3);
    if (!send(finish) || !send(disable))
        return timed_out();
    SetUpdateStatus("Success.");
    return true;
}

}  // namespace bdmpod

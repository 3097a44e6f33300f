// The update of parallel-port cables and USB pods through the bootloader of
// their firmware: the update block is erased, programmed row by row from
// the image, verified, and sealed with the key byte 0x88 and the CRC-8 of
// the block; the original firmware at 0xC000 stays untouched, so a pod
// whose update failed still starts.
#include <array>
#include <vector>

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/checksums.h"
#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/image_reader.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_kind.h"
#include "bdmpod/core/strings.h"

namespace bdmpod {

namespace {

constexpr uint32_t kCableBase = 0x8000;        // cable image: 0x8000-0xBFFF
constexpr uint32_t kUsbImageBase = 0xF8000;    // USB image: 0xF8000-0xFBFFF
// Takes an image address to where the pod reads the same byte: 0xF8000 - 0xF4000 = 0x4000.
constexpr uint32_t kUsbPodOffset = 0xF4000;    // image address - pod address
constexpr uint32_t kBlockSize = 0x4000;

// Shared by both updates: copy_records fills it, and the row loops then program from it.
std::array<uint8_t, kBlockSize> image;

// Read anew for each command, since the command bytes below are offsets from the current base.
uint8_t base() { return static_cast<uint8_t>(PodCommandBase); }

// Publishes the line and gives false, so a step can report and leave in one return.
bool fail(const std::string& line)
{
    SetUpdateStatus(line);
    return false;
}

// "Cant find Update file." or "Success." after loading the newest image.
bool load_newest()
{
    SetUpdateStatus("");
    SetUpdateStatus("Loading new Firmware data ...");
    if (!LoadScrambledImage(Update.newest_file))
        return fail("Cant find Update file.");
    SetUpdateStatus("Success.");
    return true;
}

// Takes the address of the updated block's version, which differs by pod: 0x8058 for a cable,
// 0x4058 for a USB pod. The original one is at 0xC058 for both.
std::string rom_versions(uint16_t updated)
{
    return "Hubcat Cable Rom Versions - " + ReadRomVersion(updated) + "(Updated)/" + ReadRomVersion(0xC058) +
           "(Original)";
}

// The bytes of the image's records that lie in [first, first + size): each
// record must lie inside whole, or the image is refused; with `skip`
// records outside are left out instead.
bool copy_records(uint32_t first, bool skip)
{
    // Bytes that no record covers are programmed as 0xFF, and nothing of an earlier update stays
    // in the buffer.
    image.fill(0xFF);
    RewindImageRecords();
    int32_t address = 0;
    uint16_t length = 0;
    std::array<uint8_t, 4096> data{};
    while (NextImageRecord(address, length, data)) {
        uint32_t start = static_cast<uint32_t>(address);
        // The record's end is checked too: a record that starts inside
        // and runs past the block would write past the image.
        bool inside = start >= first && length <= kBlockSize && start - first <= kBlockSize - length;
        if (!inside) {
            if (skip)
                continue;
            return fail("The Update File contains invalid data.");
        }
        std::copy_n(data.begin(), length, image.begin() + (start - first));
    }
    return true;
}

// Runs over every record that lies inside the block.
template <class Visit>
bool each_record(uint32_t first, Visit visit)
{
    // The filter is the same test copy_records makes, so the records compared are exactly those
    // that were copied; records that were skipped there are passed over here too.
    return EachImageRecord(
        [first](uint32_t start, uint16_t length) {
            return start >= first && length <= kBlockSize && start - first <= kBlockSize - length;
        },
        visit);
}

// Flash commands of the USB pods run inside 7, 133 and 7, 134.
void begin_flash() { UpdateCommand({0x07, 133}, kLong); }
// Failure paths between the two commands call this before they return, so the pod is not left
// inside the flash sequence.
void end_flash() { UpdateCommand({0x07, 134}, kLong); }

}  // namespace

// Runs the steps strictly in order and returns false at the first that fails, with the reason as
// the last status line. The key and the CRC come only after the verification, because they mark
// the block as complete.
bool UpdateParallelCable()
{
    SetUpdateStatus("Booting Hubcat to original firmware (please wait) ... ");
    SetPodWaitLimits(0xFFFF, 160);
    ResetPodForUpdate(0);
    if (PodTimedOut())
        return fail("Error. Check Port, Power, and Connections.");
    int32_t version = ReadBootloaderVersion();
    SetUpdateStatus("Success. Version is " + std::to_string(version) + ".");
    SetUpdateStatus(rom_versions(0x8058));
    // Loaded before the erase, so a missing file ends the update with the old block still in
    // place.
    if (!load_newest())
        return false;

    SetUpdateStatus("Erasing MCU Firmware \"update\" block ... ");
    uint16_t answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 11)}, kLong, 1);
    // An answer of 0 means success for the erase and program commands; a time-out is tested as
    // well, since the answer alone does not show it.
    if (PodTimedOut() || answer != 0)
        return fail("Flash Erase Failed. Result = $" + Hex4(answer));
    SetUpdateStatus("Success.");
    SetUpdateStatus("Success.");
    SetPodWaitLimits(0xFFFF, 32);

    // A cable image may hold nothing outside 0x8000-0xBFFF; one such record refuses the file
    // before the first row is programmed.
    if (!copy_records(kCableBase, false))
        return false;
    // 256 rows of 64 bytes make up the 0x4000 bytes of the block. Row 255 starts at 0xBFC0 and so
    // also covers 0xBFFE and 0xBFFF, where the key and the CRC go later.
    for (uint32_t r = 0; r < 256; ++r) {
        uint32_t a = kCableBase + 64 * r;
        // After the command come the address, high byte first, and the count 0x0040; the 64 data
        // bytes follow.
        std::vector<uint8_t> bytes = {0x07, static_cast<uint8_t>(base() + 10), hi(a), lo(a), 0x00, 0x40};
        bytes.insert(bytes.end(), image.begin() + (a - kCableBase), image.begin() + (a - kCableBase + 64));
        answer = UpdateCommand(bytes, kLong, 1);
        std::string line = "Programming MCU flash bytes at Address $" + Hex4(a);
        if (PodTimedOut() || answer != 0)
            return fail(line + " : ERROR!!!");
        SetUpdateStep(line + " : Success.", static_cast<int32_t>(r + 1), 256);
    }
    SetUpdateStatus("Programming MCU Flash ... Success.");
    SetUpdateStatus("");

    bool same = each_record(kCableBase, [](uint32_t start, std::span<const uint8_t> data, int32_t n, int32_t count) {
        const uint32_t length = static_cast<uint32_t>(data.size());
        SetUpdateStep("Verifying " + std::to_string(length) + " MCU flash bytes at address $" + Hex4(start) + " ... ",
                      n, count);
        // The pod is read in words, the high byte being the one at the lower address. For a record
        // of 5 bytes the words at offsets 0, 2 and 4 are read, and of the last only the high byte
        // is compared, as data[5] would lie past the record.
        for (uint32_t i = 0; i < length; i += 2) {
            uint16_t w = ReadPodWord(static_cast<uint16_t>(start + i));
            if (hi(w) != data[i] || PodTimedOut())
                return fail("ERROR! at " + Hex4(start + i));
            if (i + 1 < length && lo(w) != data[i + 1])
                return fail("ERROR! at " + Hex4(start + i + 1));
        }
        return true;
    });
    if (!same)
        return false;
    SetUpdateStatus("Verifying MCU Flash ... ");
    SetUpdateStatus("Success.");

    SetUpdateStatus("Programming MCU key in flash ... ");
    // One byte, 0x88, at 0xBFFE. An update that failed earlier has returned by now and does not
    // get this key.
    answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 10), 0xBF, 0xFE, 0x00, 0x01, 0x88}, kLong, 1);
    if (PodTimedOut() || answer != 0)
        return fail("Failure.");
    SetUpdateStatus("Success.");

    SetUpdateStatus("Calculating MCU checksum ...");
    // The cable's bytes read back word by word, summed from 0xBFFE down.
    std::array<uint8_t, kBlockSize> block{};
    // Read back after the key was programmed, so that the CRC is taken over what the flash holds,
    // the key included.
    for (uint32_t a = kCableBase; a < kCableBase + kBlockSize; a += 2) {
        uint16_t w = ReadPodWord(static_cast<uint16_t>(a));
        block[a - kCableBase] = hi(w);
        block[a - kCableBase + 1] = lo(w);
    }
    uint8_t crc = 0;
    // Each byte is fed with the CRC so far. The key at 0xBFFE goes in first and the byte at 0x8000
    // last, 0x3FFF bytes in all; 0xBFFF is left out because the CRC itself is stored there.
    for (int32_t a = 0xBFFE; a >= 0x8000; --a)
        crc = Crc8(std::span(&block[static_cast<size_t>(a - 0x8000)], 1), crc);
    if (PodTimedOut())
        return fail("Error. Check LPT/USB port, POWER, Connections.");
    SetUpdateStatus(" ($" + Hex2(crc) + ") ... Success. ");
    SetUpdateStatus("Programming MCU checksum to flash ... ");
    answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 10), 0xBF, 0xFF, 0x00, 0x01, crc}, kLong, 1);
    if (PodTimedOut() || answer != 0)
        return fail("Failure.");
    SetUpdateStatus("Success.");
    SetUpdateStatus("Verifying MCU checksum in flash ... ");
    // The word at 0xBFFE holds the key in its high byte and the CRC in its low byte.
    if (lo(ReadPodWord(0xBFFE)) != crc || PodTimedOut())
        return fail("Failure.");
    SetUpdateStatus("Success.");

    // Programmed only when it does not hold 0x80 yet, so a cable that was protected before skips
    // this step.
    if (hi(ReadPodWord(0xFF7E)) != 0x80) {
        SetUpdateStatus("Programming MCU block protect register ... ");
        answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 10), 0xFF, 0x7E, 0x00, 0x01, 0x80}, kLong, 1);
        if (PodTimedOut() || answer != 0)
            return fail("Failure.");
        SetUpdateStatus("Success.");
        SetUpdateStatus("Verifying MCU block protect register ... ");
        if (hi(ReadPodWord(0xFF7E)) != 0x80 || PodTimedOut())
            return fail("Failure.");
        SetUpdateStatus("Success.");
    }

    SetUpdateStatus(" ");
    SetUpdateStatus("Resetting Hubcat to updated firmware ... ");
    // 170 selects the updated firmware, where the 0 at the start of the update selected the
    // original one.
    ResetPodForUpdate(170);
    if (PodTimedOut())
        return fail("Error. Check LPT/USB port, POWER, Connections.");
    SetUpdateStatus("Success.");
    SetUpdateStatus(rom_versions(0x8058));
    SetUpdateStatus("Success.");
    SetUpdateStatus(" ");
    return true;
}

// Returns true when it has run the recovery and reset the cable, false when the pod does not need
// it; false is therefore no error, and the caller goes on with the ordinary command.
bool RecoverOldUsbPod()
{
    if (!UsbKitPod())
        return false;
    std::string rom = ReadRomVersion(0xC058);
    // The digits are taken from places 0, 2 and 3 of the text: "5.32" gives 5 and 32 and is still
    // accepted, "5.33" is not.
    int major = rom[0] - '0', minor = (rom[2] - '0') * 10 + (rom[3] - '0');
    if (major != 5 || minor < 0 || minor > 32)
        return false;
    int32_t boot = ReadBootloaderVersion();
    // Both conditions must hold for the pod to be left alone; a version of 530, for example, meets
    // the second, as 530 % 100 is 30.
    if (lo(ReadPodWord(0x1CB2)) == 0 && boot % 100 == 30)
        return false;
    // Writes two zero bytes at 0xFBFFE, which the pod reads at 0x7FFE: the places of the key and
    // the CRC. The block no longer carries its key when the routine below is started.
    UpdateCommand({0x07, static_cast<uint8_t>(base() + 10), 0x00, 0x00, 0x02, 0x0F, 0xBF, 0xFE, 0x00, 0x00}, kLong, 1);
    ReadPodWord(0x7FFE);
    static const uint16_t kRoutine[][2] = {
        {0x1B30, 0x180B}, {0x1B32, 0x4003}, {0x1B34, 0x0018}, {0x1B36, 0x0B20}, {0x1B38, 0x0301},
        {0x1B3A, 0xCD00}, {0x1B3C, 0x6604}, {0x1B3E, 0x35FD}, {0x1B40, 0x0436}, {0x1B42, 0xFA18},
        {0x1B44, 0x0301}, {0x1B46, 0x0000}, {0x1B48, 0x3C20}, {0x1B4A, 0xFE00},
    };
    // Each pair is an address and the word for it. All of them must be in place before the command
    // below, which names the first address, 0x1B30.
    for (const auto& w : kRoutine)
        WritePodWordChecked(w[0], w[1]);
    UsbArrivalDelayMs = 2000;
    UpdateCommand({0x03, 0x1B, 0x30}, 100);
    // Four rounds of four 500 ms sleeps, 8 seconds in all. In the first round the arrival delay
    // counts down with the sleeps, 2000, 1500, 1000, 500, and is 0 at its end; messages are
    // processed once after every round.
    for (int round = 0; round < 4; ++round) {
        for (int sleep = 0; sleep < 4; ++sleep) {
            DelayMs(500);
            if (round == 0 && sleep < 3)
                UsbArrivalDelayMs = 1500 - 500 * sleep;
        }
        UsbArrivalDelayMs = 0;
        ProcessFormMessages();
    }
    ResetCable();
    return true;
}

// Gives true on both paths, so a caller learns of a failure from PodTimedOut. After a recovery the
// ordinary command is not sent.
bool EnterUsbBootloader()
{
    if (RecoverOldUsbPod())
        return true;
    UpdateCommand({0x07, static_cast<uint8_t>(base() + 15)}, kLong);
    DelayMs(UsbKitPod() ? 2000 : 50);
    return true;
}

void StartUpdatedFirmware()
{
    UpdateCommand({0x07, static_cast<uint8_t>(base() + 16)}, kLong);
    DelayMs(UsbKitPod() ? 2000 : 50);
}

// Follows the order of the cable's update, but erases page by page, addresses the flash by image
// address while reading it by pod address, and reads the block back in one transfer. An FX pod's
// logic device is programmed at the end.
bool UpdateUsbPod()
{
    SetUpdateStatus("Booting Hubcat to original firmware (please wait) ... ");
    SetPodWaitLimits(0xFFFF, 160);
    ResetCable();
    EnterUsbBootloader();
    if (PodTimedOut())
        return fail("Error. Check Port, Power, and Connections.");
    int32_t version = ReadBootloaderVersion();
    SetUpdateStatus("Success. Version is " + std::to_string(version) + ".");
    SetUpdateStatus(rom_versions(0x4058));
    if (!load_newest())
        return false;

    SetUpdateStatus("Erasing MCU Firmware \"update\" block ... ");
    begin_flash();
    uint16_t answer = 0;
    // 32 pages, each tried up to three times with a cable reset after a failed try. The answer of
    // the last try is the one shown when a page stays unerased.
    for (uint16_t page = 0x40; page <= 0x5F; ++page) {
        bool erased = false;
        for (int attempt = 0; attempt < 3 && !erased; ++attempt) {
            answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 11), hi(page), lo(page)}, 2000, 1);
            erased = !PodTimedOut() && answer == 0;
            if (!erased) {
                SetPodWaitLimits(0xFFFF, 160);
                ResetCable();
            }
        }
        if (!erased) {
            end_flash();
            return fail("Flash Erase Failed. Result = $" + Hex4(answer));
        }
    }
    end_flash();
    SetUpdateStatus("Success.");
    // The last four bytes are 0x000F8000, the start of the block. A nonzero answer here fails the
    // erase even though every page reported success.
    answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 12), 0x00, 0x40, 0x00, 0x0F, 0x80, 0x00}, kLong, 1);
    if (PodTimedOut() || answer != 0)
        return fail("Flash Erase Failed.");
    SetUpdateStatus("Flash Erase Success.");
    SetPodWaitLimits(0xFFFF, 32);

    // An FX pod's image also holds its logic records (at 0x1000000 up):
    // only other USB kit pods refuse records outside the block.
    bool skip = !(UsbKitPod() && UsbPodVariant != 2);
    if (!copy_records(kUsbImageBase, skip))
        return false;
    begin_flash();
    for (uint32_t r = 0; r < 256; ++r) {
        uint32_t a = kUsbImageBase + 64 * r;
        // Unlike the cable's command this one puts the count, 0x0040, before the address, which
        // takes three bytes: row 1 at 0xF8040 is sent as 0x0F, 0x80, 0x40.
        std::vector<uint8_t> bytes = {0x07,
                                      static_cast<uint8_t>(base() + 10),
                                      0x00,
                                      0x00,
                                      0x40,
                                      static_cast<uint8_t>(a >> 16),
                                      hi(a),
                                      lo(a)};
        bytes.insert(bytes.end(), image.begin() + (a - kUsbImageBase), image.begin() + (a - kUsbImageBase + 64));
        answer = UpdateCommand(bytes, kLong, 1);
        std::string line = "Programming MCU flash bytes at Address $" + Hex8(a);
        if (PodTimedOut() || answer != 0) {
            end_flash();
            return fail(line + " : ERROR!!!");
        }
        SetUpdateStep(line + " : Success.", static_cast<int32_t>(r + 1), 256);
    }
    end_flash();
    SetUpdateStatus("Programming MCU Flash ... Success.");
    SetUpdateStatus("");

    SetUpdateStatus("Verifying MCU Flash ... ");
    std::array<uint8_t, kBlockSize> block{};
    // The whole block is fetched once, from pod address 0x4000. The comparison below then works on
    // this copy, so it needs no time-out test of its own.
    ReadPodBytes(static_cast<uint16_t>(kUsbImageBase - kUsbPodOffset), kBlockSize, block.data());
    if (PodTimedOut())
        return fail("Error. Check LPT/USB port, POWER, Connections.");
    bool same = each_record(kUsbImageBase, [&](uint32_t start, std::span<const uint8_t> data, int32_t n, int32_t count) {
        SetUpdateStep("Verifying " + std::to_string(data.size()) + " MCU flash bytes at address $" + Hex8(start) +
                          " ... ",
                      n, count);
        for (uint32_t i = 0; i < data.size(); ++i)
            if (block[start - kUsbImageBase + i] != data[i])
                return fail("ERROR! at " + Hex8(start + i));
        return true;
    });
    if (!same)
        return false;
    SetUpdateStatus("Verifying MCU Flash ... ");
    SetUpdateStatus("Success.");

    SetUpdateStatus("Programming MCU key in flash ... ");
    begin_flash();
    // Two bytes are written at 0xFBFFE, the key and 0xFF in the place of the CRC, which is not
    // known until the key can be read back with the block.
    answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 10), 0x00, 0x00, 0x02, 0x0F, 0xBF, 0xFE, 0x88, 0xFF},
                           kLong, 1);
    end_flash();
    if (PodTimedOut() || answer != 0)
        return fail("Failure.");
    SetUpdateStatus("Success.");

    SetUpdateStatus("Calculating MCU checksum ...");
    // Fetched again because the copy used for the verification was read before the key was
    // programmed, and the CRC includes the key.
    ReadPodBytes(0x4000, kBlockSize, block.data());
    uint8_t crc = 0;
    // Same order as for the cable: from the key at 0x7FFE down to 0x4000, without the CRC's own
    // byte at 0x7FFF.
    for (int32_t a = 0x7FFE; a >= 0x4000; --a)
        crc = Crc8(std::span(&block[static_cast<size_t>(a - 0x4000)], 1), crc);
    SetUpdateStatus(" ($" + Hex2(crc) + ") ... Success. ");
    SetUpdateStatus("Programming MCU checksum to flash ... ");
    begin_flash();
    // The same two-byte write as for the key, repeated with the CRC in place of the 0xFF.
    answer = UpdateCommand({0x07, static_cast<uint8_t>(base() + 10), 0x00, 0x00, 0x02, 0x0F, 0xBF, 0xFE, 0x88, crc},
                           kLong, 1);
    end_flash();
    if (PodTimedOut() || answer != 0)
        return fail("Failure.");
    SetUpdateStatus("Success.");
    SetUpdateStatus("Verifying MCU checksum in flash ... ");
    if (lo(ReadPodWord(0x7FFE)) != crc || PodTimedOut())
        return fail("Failure.");
    SetUpdateStatus("Success.");

    SetUpdateStatus(" ");
    SetUpdateStatus("Resetting Hubcat to updated firmware ... ");
    ResetCable();
    StartUpdatedFirmware();
    // The version is not used; the read is an exchange with the restarted pod, ahead of the
    // time-out test.
    ReadBootloaderVersion();
    if (PodTimedOut())
        return fail("Error. Check LPT/USB port, POWER, Connections.");
    SetUpdateStatus("Success.");
    SetUpdateStatus(rom_versions(0x4058));
    SetUpdateStatus("Success.");
    SetUpdateStatus(" ");
    // Comes last, when the firmware is already sealed and started: a failure here makes the update
    // return false but does not undo the firmware.
    if (FxKitPod() && !UpdateHubcatFxLogic())
        return false;
    return true;
}

}  // namespace bdmpod

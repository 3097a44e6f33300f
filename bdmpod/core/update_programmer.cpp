// The update of programmer pods: their firmware into the secondary region,
// or, from the upgrade pattern's image, the kernels and the two-region
// upgrade image, and then the FPGA design. Every block carries its length
// and CRC-32, which the pod checks over its own flash.
//
// The pod's queries that the common command set does not name, with their
// command bytes (address byte first): 1, 33 the hardware type; 1, 34 the
// running region; 1, 35 the pod's FPGA version; 2, 37 whether an FPGA
// update is pending, then the file's FPGA version; 2, 38 forget the
// pending update. Blocks are unlocked with 48 (address 1) and sectors
// erased with 5 (address 2).
#include <array>
#include <vector>

#include "bdmpod/core/checksums.h"
#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/image_reader.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/strings.h"

namespace bdmpod {

namespace {

constexpr int32_t kResetWaitMs = 5500;

bool fail(const std::string& line)
{
    SetUpdateStatus(line);
    return false;
}

// Sends a one-byte command and returns the trimmed answer from byte `skip` on. A failed query and
// an answer shorter than `skip` both give an empty text, so callers cannot tell them from an empty
// answer.
std::string text_of(uint8_t address, uint8_t command, size_t skip = 0)
{
    const uint8_t bytes[] = {command};
    if (!PodTransact(bytes, address) || PodAnswer.size() < skip)
        return "";
    return TrimText(std::string(PodAnswer.begin() + static_cast<long>(skip), PodAnswer.end()));
}

// A failed or empty answer gives 0, for which update_kernels keeps its 8.15 and 8.16 defaults.
uint8_t hardware_type()
{
    const uint8_t bytes[] = {33};
    return PodTransact(bytes, 1) && !PodAnswer.empty() ? PodAnswer[0] : 0;
}

// Upper case makes the comparisons with INTERMEDIATE and PRIMARY independent of the pod's
// spelling.
std::string running_region() { return UpperCaseText(text_of(1, 34)); }
std::string pod_fpga_version() { return text_of(1, 35); }

// The first answer byte is the pending flag and the rest is the version text. The text is filled
// in even when nothing is pending, because update_fpga then compares it with the pod's version; a
// failed query clears it.
bool fpga_pending(std::string& file_version)
{
    const uint8_t bytes[] = {37};
    if (!PodTransact(bytes, 2) || PodAnswer.empty()) {
        file_version.clear();
        return false;
    }
    file_version = TrimText(std::string(PodAnswer.begin() + 1, PodAnswer.end()));
    return PodAnswer[0] != 0;
}

void clear_fpga_pending()
{
    const uint8_t bytes[] = {38};
    PodTransact(bytes, 2);
}

bool unlock(uint8_t block) { return PodCommandByte(48, block) != 0; }
bool erase(uint8_t sector) { return PodCommandByte(5, sector) != 0; }

// The counter is an int because a uint8_t could never pass a `last` of 255. The first sector that
// fails ends the run, with the later ones untouched.
bool erase_sectors(uint8_t first, uint8_t last)
{
    for (int s = first; s <= last; ++s)
        if (!erase(static_cast<uint8_t>(s)))
            return false;
    return true;
}

// Appends the most significant byte first: 0x12345678 becomes 12 34 56 78.
void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The eight bytes are the length followed by the CRC, both big-endian. Written at 0xF010FFF8 they
// fill the last bytes before 0xF0110000.
bool write_length_and_crc(uint32_t address, uint32_t length, uint32_t crc)
{
    std::vector<uint8_t> bytes;
    put_be32(bytes, length);
    put_be32(bytes, crc);
    return WritePodBlock(static_cast<int32_t>(address), 8, bytes) != 0;
}

// Callers use this after a step that needs a restart; the pod has to identify itself again before
// they go on.
bool identity_after_reset()
{
    ResetPod(kResetWaitMs);
    return CheckPodIdentity() || fail("Failure after resetting device.");
}

// Runs over the loaded image's records in order.
template <class Visit>
bool each_record(Visit visit)
{
    return EachImageRecord([](uint32_t, uint16_t) { return true; }, visit);
}

// The third pattern is the base name shared by both kernels. With fewer patterns the name is just
// the extension.
std::string kernel_name(const char* extension)
{
    std::string base = Update.patterns.size() > 2 ? Update.patterns[2] : std::string();
    return base + extension;
}

bool load_kernel(const char* extension)
{
    std::string name = kernel_name(extension);
    SetUpdateStatus("Looking for kernel file: " + JustFileName(name));
    if (!LoadScrambledImage(name))
        return fail("Error: Required Kernel image does not exist");
    SetUpdateStatus("Successful");
    return true;
}

// Programs the loaded kernel at `target` + record address; its length and CRC.
bool program_kernel(uint32_t target, uint32_t shown, uint32_t& length, uint32_t& crc)
{
    SetUpdateStatus("Programming firmware...  ");
    // The length is the sum of the record sizes, and the CRC runs over the data in record order.
    // The callers later compare it with one unbroken range of pod flash that begins 0x400 above
    // the target, so the records have to follow one another without gaps from address 0x400.
    // `shown` affects the status text and not the write.
    length = crc = 0;
    bool ok = each_record([&](uint32_t address, std::span<const uint8_t> data, int32_t n, int32_t count) {
        crc = Crc32Update(crc, data);
        length += static_cast<uint32_t>(data.size());
        SetUpdateStep("Programming $" + Hex8(shown + address), n, count);
        if (WritePodBlock(static_cast<int32_t>(target + address), static_cast<uint16_t>(data.size()), data) == 0)
            return fail("Error occured during programming firmware.");
        return true;
    });
    if (ok)
        SetUpdateStatus("Done.");
    return ok;
}

// The outcome goes to the status line and not to the caller.
void transferred(uint32_t address, uint32_t length, uint32_t crc)
{
    SetUpdateStatus(write_length_and_crc(address, length, crc) ? "Transferred " + std::to_string(length) + " bytes"
                                                                 : "Failed!");
}

// The FPGA design after the firmware.
bool update_fpga()
{
    // Shared ending for an update that did not start or did not lead to the expected version: the
    // pod is reset and the whole update reports failure.
    auto failed = [] {
        SetUpdateStatus("Failed Updating FPGA design, resetting device.  Please try again.");
        ResetPod(kResetWaitMs);
        return false;
    };
    std::string file;
    // A pending update is forgotten before it is started, and it runs without comparing versions
    // first. Success is judged afterwards, by the restarted pod reporting exactly the file's
    // version.
    if (fpga_pending(file)) {
        clear_fpga_pending();
        SetUpdateStatus("Updating FPGA to " + file + ", please wait up to 60 seconds...");
        if (!StartPodUpdate())
            return failed();
        SetUpdateStatus("Resetting device, please wait ...");
        ResetPod(kResetWaitMs);
        ResetCable();
        if (pod_fpga_version() != file)
            return failed();
        SetUpdateStatus("Successfully upgraded the FPGA design.");
        return true;
    }
    SetUpdateStatus("Checking FPGA Version ... ");
    std::string pod = pod_fpga_version();
    SetUpdateStatus("FPGA Version is " + pod);
    // The versions compare as text, so a file at "1.05" and a pod at "1.10" end here with nothing
    // to do. An empty file version, as fpga_pending leaves after a failed query, sorts before
    // everything and ends here too.
    if (file <= pod)
        return true;
    SetUpdateStatus("Updating FPGA version from " + pod + " to " + file + ", please wait up to 60 seconds...");
    if (!StartPodUpdate())
        return failed();
    SetUpdateStatus("Resetting device, please wait ...");
    if (!identity_after_reset())
        return false;
    if (pod_fpga_version() != file)
        return failed();
    SetUpdateStatus("Successfully upgraded the FPGA design.");
    return true;
}

// The kernels are replaced only on the firmware lines that need it.
bool update_kernels()
{
    if (FamilySelector == 1)
        return true;
    std::string version;
    PodVersionQuery(version);
    // Four characters are enough for the comparisons: a version that starts with "8.16" matches
    // whatever follows it.
    std::string head = version.substr(0, 4);
    uint8_t type = hardware_type();
    // The hardware type selects which firmware line the limits belong to: 1 takes 7.51 and 7.52, 2
    // and above take 1.15 and 1.16, and 0 keeps these values.
    const char* exact[2] = {"8.15", "8.16"};
    const char* limit = "8.16";
    if (type == 1) {
        exact[0] = "7.51";
        exact[1] = "7.52";
        limit = "7.52";
    } else if (type >= 2) {
        exact[0] = "1.15";
        exact[1] = "1.16";
        limit = "1.16";
    }
    // The two exact versions need block 3 unlocked before the secondary region can be erased;
    // older ones go without that. For type 0, "8.15" takes this path, "8.12" the next one, and
    // "8.17" keeps its kernels. The primary kernel follows only when the secondary one has
    // succeeded.
    if (head == exact[0] || head == exact[1])
        return ProgramKernelSecondary(true) && ProgramKernelPrimary();
    if (head <= limit)
        return ProgramKernelSecondary(false) && ProgramKernelPrimary();
    return true;
}

}  // namespace

// Puts the .002 kernel into the secondary region, writes its length and CRC, restarts the pod and
// then compares the CRC the pod computes over its flash. ProgramKernelPrimary relies on the pod
// running from this kernel afterwards.
bool ProgramKernelSecondary(bool unlock_block)
{
    if (!load_kernel(".002"))
        return false;
    SetUpdateStatus("Erasing SECONDARY firmware block...  ");
    if (unlock_block && !unlock(3))
        return fail("Unable to unlock Intermediate Kernel firmware block.");
    if (!erase_sectors(16, 23))
        return fail("Failed Erasing Secondary Firmware.");
    SetUpdateStatus("Done.");
    uint32_t length = 0, crc = 0;
    if (!program_kernel(0xF0090000, 0x90000, length, crc))
        return false;
    transferred(0xF010FFF8, length, crc);
    if (!identity_after_reset())
        return false;
    // The range starts at 0x400 above the region's base, where the image's first record has to lie
    // for the two CRCs to agree.
    if (static_cast<uint32_t>(PodRangeValue(static_cast<int32_t>(0xF0090400), static_cast<int32_t>(length))) != crc)
        return fail("Failed on verifying the CRC of firmware");
    return true;
}

bool ProgramKernelPrimary()
{
    // The primary region is about to be erased, so the pod must already be running the
    // intermediate kernel from the other region. A pod that reports anything else, or does not
    // answer, is left unchanged.
    if (running_region() != "INTERMEDIATE")
        return fail("Failed to program into secondary region, try again.");
    if (!load_kernel(".001"))
        return false;
    SetUpdateStatus("Erasing PRIMARY firmware block...  ");
    if (!unlock(2))
        return fail("Unable to unlock Primary Plus Kernel firmware block.");
    if (!erase_sectors(8, 15))
        return fail("Failed Erasing Primary Plus Kernel.");
    SetUpdateStatus("Done.");
    uint32_t length = 0, crc = 0;
    if (!program_kernel(0xF0010000, 0x10000, length, crc))
        return false;
    transferred(0xF003FFF8, length, crc);
    // This check comes before sector 23 is touched. On a mismatch the secondary region's length
    // and CRC stay in place, so they are not replaced while the primary image is wrong.
    if (static_cast<uint32_t>(PodRangeValue(static_cast<int32_t>(0xF0010400), static_cast<int32_t>(length))) != crc)
        return fail("Failed on verifying the CRC of the primary image");
    if (!unlock(4))
        return fail("Unable to unlock firmware block.");
    if (!erase(23))
        return fail("Unable to erase firmware block.");
    // These bytes take the place of the secondary region's length and CRC, in the same layout,
    // with the value 1 for both. After the reset the pod has to report PRIMARY. A failed write is
    // only shown here, and the region check below decides the result.
    const uint8_t start_primary[8] = {0, 0, 0, 1, 0, 0, 0, 1};
    if (WritePodBlock(static_cast<int32_t>(0xF010FFF8), 8, start_primary) == 0)
        SetUpdateStatus("Failed!");
    if (!identity_after_reset())
        return false;
    if (running_region() != "PRIMARY")
        return fail("Failed to program into primary region, try again.");
    return true;
}

bool ProgramUpgradeImage()
{
    SetUpdateStatus("Looking for update files... ");
    if (!LoadScrambledImage(Update.newest_file))
        return fail("Unable to locate upgrade firmware files or upgrade firmware files support different format.");
    SetUpdateStatus("Success.");
    // Sizes are checked before anything is erased, so an oversized image leaves the pod as it was.
    // The two regions together hold 0x7FF00 + 0x50000 = 0xCFF00 bytes; the exact fit of each
    // record is tested during programming.
    bool too_big = false;
    each_record([&](uint32_t address, std::span<const uint8_t>, int32_t, int32_t) {
        too_big = too_big || address > 0xCFDFF;
        return true;
    });
    if (too_big)
        return fail("Firmware is too big for current updating mechanism.");
    SetUpdateStatus("Erasing upgrade firmware block ... ");
    if (!unlock(4))
        return fail("Can't unlock firmware block.");
    if (!erase_sectors(11, 23))
        return fail("Cant Erase Secondary Image firmware block.");
    SetUpdateStatus("Transmitting firmware to target ... ");

    // `end` is exclusive. `image_start` is the image address that lands on `base`, and `next` is
    // the base of the following region, or 0 in the last one. Length and CRC cover only the
    // region's own records.
    struct Region {
        uint32_t base, end, image_start = 0, next = 0, length = 0, crc = 0;
    };
    Region regions[2] = {{0xF0090000, 0xF010FF00}, {0xF0040000, 0xF0090000}};
    size_t used = 1;
    uint32_t total = 0;
    bool ok = each_record([&](uint32_t address, std::span<const uint8_t> data, int32_t n, int32_t count) {
        Region* r = &regions[used - 1];
        uint64_t target = uint64_t{r->base} + address - r->image_start;
        // A record is never split across regions. One of 256 bytes at image address 0x7FE00 ends
        // exactly at 0xF010FF00 and still fits; the next, at 0x7FF00, would pass the end and is
        // written to 0xF0040000 instead. The 256 bytes above 0xF010FF00 stay free for the table.
        if (target + data.size() > r->end) {
            // The record opens the next region, with its own address as
            // the region's image start.
            if (used == 2 || address < r->image_start)
                return fail("Firmware is too big for current updating mechanism.");
            regions[1].image_start = address;
            r->next = regions[1].base;
            used = 2;
            r = &regions[1];
            target = r->base;
            if (target + data.size() > r->end)
                return fail("Firmware is too big for current updating mechanism.");
        }
        r->crc = Crc32Update(r->crc, data);
        r->length += static_cast<uint32_t>(data.size());
        total += static_cast<uint32_t>(data.size());
        // The shown address follows the image, even after the writes have moved to the second
        // region.
        SetUpdateStep("Programming $" + Hex8(0x90000 + address), n, count);
        if (WritePodBlock(static_cast<int32_t>(target), static_cast<uint16_t>(data.size()), data) == 0)
            return fail("Error occured during programming firmware.");
        return true;
    });
    if (!ok)
        return false;
    SetUpdateStatus("Done.");
    std::vector<uint8_t> table;
    // The entries go out last region first, so the first region's entry always ends at 0xF0110000.
    // Its length and CRC thus land at 0xF010FFF8, as for a single-region image. One region gives
    // 16 bytes at 0xF010FFF0, two give 32 at 0xF010FFE0.
    for (size_t i = used; i-- > 0;) {
        put_be32(table, 0);
        put_be32(table, regions[i].next);
        put_be32(table, regions[i].length);
        put_be32(table, regions[i].crc);
    }
    auto pod_crc = [](uint32_t a, uint32_t n) {
        return static_cast<uint32_t>(PodRangeValue(static_cast<int32_t>(a), static_cast<int32_t>(n)));
    };
    // Both regions are checked before the table is written, so a table never describes data that
    // failed its CRC. The first range starts 0x400 into its region, the second at its base,
    // because image_start maps the opening record there.
    if (pod_crc(0xF0090400, regions[0].length) != regions[0].crc)
        return false;
    // With one region in use, address, length and expected CRC are all 0.
    uint32_t second_base = used == 2 ? regions[1].base : 0;
    if (pod_crc(second_base, regions[1].length) != regions[1].crc)
        return false;
    if (WritePodBlock(static_cast<int32_t>(0xF0110000 - table.size()), static_cast<uint16_t>(table.size()), table) == 0)
        return fail("Failed writing CRC!");
    SetUpdateStatus("Transferred " + std::to_string(total) + " bytes");
    return identity_after_reset();
}

// Takes one of two ways to new firmware and ends both with the FPGA step. The upgrade pattern's
// image needs the kernels in place first; the ordinary image goes straight into the secondary
// region.
bool UpdateProgrammerPod()
{
    if (!CheckPodIdentity())
        return fail("Error. Check Port, Power, and Connections.");
    SetUpdateStatus("");
    SetUpdateStatus("Loading new Firmware data ...");
    if (Update.from_second) {
        if (!update_kernels())
            return false;
        int32_t crc = 0, length = 0;
        PodValuePair(crc, length);
        // The primary image must match the CRC and length the pod reports before
        // ProgramUpgradeImage erases anything.
        if (PodRangeValue(static_cast<int32_t>(0xF0010400), length) != crc)
            return fail("Corrupted manufacturing image, please contact Orlen");
        if (!ProgramUpgradeImage())
            return false;
        if (!CheckPodIdentity())
            return fail("Failure after resetting device.");
        ResetCable();
    } else {
        if (!LoadScrambledImage(Update.newest_file))
            return fail("Cant find Update file.");
        SetUpdateStatus("Success.");
        bool too_big = false;
        each_record([&](uint32_t address, std::span<const uint8_t>, int32_t, int32_t) {
            // The highest start address allowed maps to 0xF0090000 + 0x7FFFF = 0xF010FFFF; one
            // more would reach 0xF0110000, beyond the length and CRC.
            too_big = too_big || address > 0x7FFFF;
            return true;
        });
        if (too_big)
            return fail("Firmware is too big for current updating mechanism.");
        SetUpdateStatus("Erasing MCU Firmware \"update\" block ... ");
        if (!erase_sectors(16, 23))
            return fail("Could not erase upgrade blocks.");
        uint32_t length = 0, crc = 0;
        bool ok = each_record([&](uint32_t address, std::span<const uint8_t> data, int32_t n, int32_t count) {
            crc = Crc32Update(crc, data);
            length += static_cast<uint32_t>(data.size());
            uint32_t target = 0xF0090000 + address;
            SetUpdateStep("Programming MCU flash bytes at Address $" + Hex8(target) + ".", n, count);
            if (WritePodBlock(static_cast<int32_t>(target), static_cast<uint16_t>(data.size()), data) == 0)
                return fail("Error during programming at address $" + Hex8(target) + ".");
            return true;
        });
        if (!ok)
            return false;
        for (const char* line : {"Programming MCU Flash ... Success.", "", "Verifying MCU Flash ... ", "Success.",
                                 "Programming MCU key in flash ... ", "Calculating MCU checksum ...",
                                 "Verifying MCU checksum in flash ... ", "Programming Checksum/Length ... "})
            SetUpdateStatus(line);
        // Length and CRC are written last, once each record has been programmed, so an interrupted
        // run does not get as far as describing its partial image.
        if (!write_length_and_crc(0xF010FFF8, length, crc))
            return fail("Error. Check LPT/USB port, POWER, Connections.");
        SetUpdateStatus("Success. Length = " + std::to_string(length) + " bytes, CRC = $" + Hex8(crc));
        SetUpdateStatus("Resetting Device ... ");
        if (!identity_after_reset())
            return false;
        ResetCable();
    }
    SetUpdateStatus("Success.");
    SetUpdateStatus(" ");
    // This comes after the restart, because the file's FPGA version is asked from the pod itself.
    return update_fpga();
}

}  // namespace bdmpod

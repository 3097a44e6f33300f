// The update of embedded OSBDM/OSJTAG debug hardware through its
// bootloader: the user puts the board into bootloader mode (a jumper), the
// flash from 0x10B0 to 0xFBFF is erased, programmed and verified, and the
// user takes the jumper off again. Every question goes through the message
// box, whose answer without a window is not OK, so no loop waits forever.
#include <array>

#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/image_reader.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/osbdm_transport.h"

namespace bdmpod {

namespace {

constexpr uint32_t kFirst = 0x10B0, kLast = 0xFBFF;

const char* const kToBootloader =
    "Old OSJTAG/OSBDM firmware has been detected. The embedded firmware needs to be in bootloader mode to update. "
    "Please unplug the USB cable, insert a jumper on the 2-pin bootloader header (connecting JM60 IRQ to ground), "
    "and reconnect the USB cable.";
const char* const kToRunMode =
    "The embedded OSJTAG/OSBDM needs to enter run mode to start the debug/programming session. Please unplug the "
    "USB cable, remove the jumper from the 2-pin bootloader header, and reconnect the USB cable.";

// Shows the line and returns false, so a failing step can report and leave in a single return.
bool fail(const std::string& line)
{
    SetUpdateStatus(line);
    return false;
}

// Asks until `attempt` succeeds; any answer but OK closes the device and
// makes the pod time out.
template <class Attempt>
void ask_until(const char* text, Attempt attempt)
{
    // The attempt runs before the first question, so a board that is already in the right mode
    // brings up no dialog.
    while (!attempt()) {
        if (ShowMessageDialog(text, kDialogConfirmation, kButtonOk, 0) != kAnswerOk) {
            CloseOsbdm();
            LinkStatus = 0;
            return;
        }
    }
}

// The length test comes first so that length - 1u cannot wrap, and the end is compared as a
// distance from start, which cannot overflow. At 0xFBF0 a record of 16 bytes fits (15 <= 15), one
// of 17 does not.
bool inside(uint32_t start, uint16_t length)
{
    return length > 0 && start >= kFirst && start <= kLast && length - 1u <= kLast - start;
}

// The visitor refuses the first record that passes the filter, so false from EachImageRecord means
// that a usable one exists.
bool has_usable_record()
{
    return !EachImageRecord(inside, [](uint32_t, std::span<const uint8_t>, int32_t, int32_t) { return false; });
}

bool load(bool plain)
{
    if (!(plain ? LoadPlainImage(Update.newest_file) : LoadScrambledImage(Update.newest_file)))
        return fail("Cant find Update file.");
    SetUpdateStatus("Success.");
    return true;
}

// An image without a record in range would pass with nothing done, so `any` turns that case into
// an error. When a step fails, its own message stands and no second one follows.
template <class Step>
bool each_usable(Step step)
{
    bool any = false;
    bool ok = EachImageRecord(inside, [&](uint32_t start, std::span<const uint8_t> data, int32_t n, int32_t count) {
        any = true;
        return step(start, data, n, count);
    });
    return ok && (any || fail("ERROR - No data to program!"));
}

}  // namespace

bool UpdateOsbdmFirmware()
{
    try {
        ask_until(kToBootloader, [] { return OsbdmOpenBootloader(); });
        if (PodTimedOut())
            return fail("Error. Check Port, Power, and Connections.");
        ShowUpdateForm();
        SetUpdateStatus("Do not disconnect the board or its power until the update has finished.");
        SetUpdateStatus(" ");
        SetUpdateStatus("Booting OSBDM to bootloader (please wait) ... ");
        SetUpdateStatus("");
        SetUpdateStatus("Loading new Firmware data ...");
        if (!load(false))
            return false;
        // A file can load as scrambled and still give no record in range. It is then read again as
        // plain, and LinkStatus is cleared when that gives nothing either.
        if (!has_usable_record()) {
            if (!load(true))
                return false;
            if (!has_usable_record()) {
                LinkStatus = 0;
                return fail("ERROR - No data to program!");
            }
        }

        SetUpdateStatus("Erasing MCU Firmware \"update\" block ... ");
        // This short piece brings the erase to a 512-byte boundary and leaves the flash below
        // 0x10B0 alone. The loop goes on at 18 * 256 = 0x1200 and ends at 250 * 256 + 511 =
        // 0xFBFF, the last address that inside() accepts.
        if (!OsbdmEraseBlock(0x10B0, 0x11FF))
            return fail("Flash Erase Failed.");
        for (int32_t i = 18; i <= 250; i += 2) {
            // i counts 256-byte units in twos: 18 gives step 1 and 250 gives step 117 of 117.
            SetUpdateStep("Erasing Address $" + Hex8(static_cast<uint32_t>(i * 256)), (i - 16) / 2, 117);
            if (!OsbdmEraseBlock(i * 256, i * 256 + 511))
                return fail("Flash Erase Failed.");
        }
        SetUpdateStatus("Flash Erase Success.");

        bool programmed = each_usable([](uint32_t start, std::span<const uint8_t> data, int32_t n, int32_t count) {
            std::string line = "Programming MCU flash bytes at Address $" + Hex8(start);
            // The end address is inclusive: 16 bytes at 0x1200 end at 0x120F.
            if (!OsbdmProgramBlock(static_cast<int32_t>(start), static_cast<int32_t>(start + data.size() - 1),
                                   data.data()))
                return fail(line + " : ERROR!!!!");
            SetUpdateStep(line + " : Success.", n, count);
            return true;
        });
        if (!programmed)
            return false;
        SetUpdateStatus("Programming MCU Flash ... Success.");
        SetUpdateStatus("");
        // Verifying is a second pass over the same records, begun after the whole image has been
        // programmed.
        bool verified = each_usable([](uint32_t start, std::span<const uint8_t> data, int32_t n, int32_t count) {
            std::string line = "Verifying MCU flash bytes at Address $" + Hex8(start);
            if (!OsbdmVerifyBlock(static_cast<int32_t>(start), static_cast<int32_t>(start + data.size() - 1),
                                  data.data()))
                return fail(line + " : ERROR!!!!");
            SetUpdateStep(line + " : Success.", n, count);
            return true;
        });
        if (!verified)
            return false;
        SetUpdateStatus("Verifying MCU Flash ... ");
        SetUpdateStatus("Success.");
        if (PodTimedOut())
            return fail("Error. Check Port, Power, and Connections.");
        SetUpdateStatus(" ");
        SetUpdateStatus("All steps completed successfully.");
        ReportUpdateSuccess();
        // The flash is finished by now, so refusing this dialog still returns true, with the
        // device closed and LinkStatus 0.
        ask_until(kToRunMode, [] { return OsbdmReopenDebug(); });
        return true;
    } catch (...) {
        return fail("Error.");
    }
}

}  // namespace bdmpod

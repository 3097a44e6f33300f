/*
 * Carries out opening, erasing and programming for the flash dialogs, working on a
 * FlashDialogState and on the chip family that the current options select. Opening fills a state
 * with the family's defaults; erasing and programming check such a state, turn it into
 * FlashFileChoices and hand it to the family's functions. The paged choice of each family is the
 * only state kept here between calls: programming stores it, opening reads it back and a reset
 * clears it.
 */
#include "debugger/target/flash_dialog.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/target/flash_family_hcs12.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"
#include "platform/profile.h"

namespace {

// The address kind each family's dialog keeps while the program runs.
bool paged_choice[FLASH_FAMILY_COUNT] = {};

// Looked up afresh on each call, so a changed chip model takes effect at once.
FlashFamilyId family_id() { return FlashDispatchOf(Options().chipModel).programFlash; }

bool kd128_dialog() { return family_id() == FlashFamilyId::KD128; }

// The choices the file programming and the erase take from the controls.
FlashFileChoices choices_of(const FlashDialogState& s)
{
    // The address range is not filled in here; FlashDialogProgram adds it when a range is
    // selected.
    FlashFileChoices c;
    c.paged = s.paged;
    c.select = s.select;
    c.erase = s.erase;
    c.protectBlocks = s.protect;
    c.protectBoot = s.protect[0];
    for (size_t b = 0; b < 4; ++b)
        c.protection[b] = Hcs12ProtectionByte(s.high[b], s.low[b]);
    return c;
}

bool any_erase(const FlashDialogState& s, const FlashFileFamily& f)
{
    // Only the boxes the family has are looked at, so a tick beyond eraseBoxes does not count as
    // something to erase.
    for (int i = 0; i < f.eraseBoxes; ++i)
        if (s.erase[static_cast<size_t>(i)])
            return true;
    return false;
}

bool boot_block_refused(const FlashDialogState& s)
{
    if (kd128_dialog() && s.erase[0] && s.protect[0]) {
        ReportTargetError({"Can't Erase Block Zero with Boot Protect "});
        return true;
    }
    return false;
}

}  // namespace

void ResetFlashDialogs()
{
    for (bool& p : paged_choice)
        p = false;
}

FlashDialogState OpenFlashDialog()
{
    FlashDialogState s;
    const FlashFamilyId id = family_id();
    s.paged = paged_choice[static_cast<int>(id)];
    switch (id) {
    case FlashFamilyId::TK144:
    case FlashFamilyId::TK144A:
    case FlashFamilyId::KD128:
        s.protect[0] = s.erase[0] = true;
        break;
    case FlashFamilyId::A4:
        s.erase[0] = true;
        break;
    default:
        break;
    }
    const bool wide = id == FlashFamilyId::TK144 || id == FlashFamilyId::TK144A || id == FlashFamilyId::KD128;
    // The A4 dialog starts from the programmer's settings file "FPROG.INI";
    // every dialog stores its choice in the debugger's.
    s.file = id == FlashFamilyId::A4 ? get_profile_string("FLASH", "FILE", "", "FPROG.INI")
                                     : Host().ReadSetting("FLASH", "FILE", "");
    // A longer stored name is cut to the family's limit: one of 300 characters stays whole for
    // KD128 but is cut to 257 for A4.
    if (s.file.size() > (wide ? 509u : 257u))
        s.file.resize(wide ? 509u : 257u);
    return s;
}

bool FlashDialogErase(const FlashDialogState& state)
{
    const FlashFileFamily* f = CurrentFlashFileFamily();
    if (f == nullptr)
        return false;
    if (!any_erase(state, *f)) {
        ReportTargetError({"Nothing to Erase !! "});
        return false;
    }
    if (boot_block_refused(state))
        return false;
    // Reached only after the checks above; true means that they passed and eraseBlocks was called.
    f->eraseBlocks(choices_of(state));
    return true;
}

// The checks come before the erase, so a missing address, file name or file ends the call while
// the flash still has its contents.
bool FlashDialogProgram(const FlashDialogState& state, const std::function<void(std::string_view)>& status,
                        const FlashFileProgress& progress)
{
    const FlashFileFamily* f = CurrentFlashFileFamily();
    if (f == nullptr || boot_block_refused(state))
        return false;
    FlashFileChoices choices = choices_of(state);
    if (state.select) {
        if (state.from.empty() || state.to.empty()) {
            ReportTargetError({"Missing From/to Addresses"});
            return false;
        }
        choices.from = ParseSettingUnsigned(state.from);
        choices.to = ParseSettingUnsigned(state.to);
    }
    if (state.file.empty()) {
        ReportTargetError({"Missing File Name"});
        return false;
    }
    // Stored before the file is tried, so the name is remembered even if it cannot be opened.
    Host().WriteSetting("FLASH", "FILE", state.file);
    bool refused = false;
    // Opened only to learn whether the file can be read, then closed again; programming receives
    // the name. When `refused` is set, no second message is given.
    std::FILE* probe = OpenUserInput(state.file, true, &refused);
    if (probe == nullptr) {
        if (!refused)
            ReportTargetError({"Can't Locate: ", state.file});
        return false;
    }
    std::fclose(probe);
    paged_choice[static_cast<int>(family_id())] = state.paged;
    // With no box ticked the file is programmed without an erase. The status callback may be
    // empty, hence the tests.
    if (any_erase(state, *f)) {
        if (status)
            status("Erasing Flash ...");
        f->eraseBlocks(choices);
        if (status)
            status("Erasing Flash ... DONE");
    }
    ProgramSRecordFile(state.file, choices, progress);
    return true;
}

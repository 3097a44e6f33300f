// The logic of the flash dialogs ("Program the Flash"): what a dialog opens
// with for the chip model's family, and its Erase and Program commands.
// The windows themselves come with the frame; these take the controls'
// state and say whether the dialog ends.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "debugger/target/flash_file.h"

struct FlashDialogState {
    std::string file;                    // edit 110
    bool select = false;                 // "&Select" (else "&All")
    std::string from, to;                // edits 108 and 106
    bool paged = false;                  // "Pa&ged" (else "Ph&ysical")
    std::array<bool, 4> erase{};         // boxes 119-122
    std::array<bool, 4> protect{};       // boxes 115-118
    std::array<int, 4> high{}, low{};    // HCS12 lists 155+n and 150+n (index, 0 "None")
};

// Every dialog back to physical addresses (as at start).
void ResetFlashDialogs();
// The state a dialog opens with: the family's checked boxes, the remembered
// address kind, the last file ([FLASH] FILE).
FlashDialogState OpenFlashDialog();
// "&Erase": false when the dialog stays open (its message shown).
bool FlashDialogErase(const FlashDialogState& state);
// "&Program": erases the checked blocks first, then programs the file;
// false when the dialog stays open. `status` receives the texts of the
// status field, `progress` the file's characters and bytes programmed.
bool FlashDialogProgram(const FlashDialogState& state, const std::function<void(std::string_view)>& status = {},
                        const FlashFileProgress& progress = {});

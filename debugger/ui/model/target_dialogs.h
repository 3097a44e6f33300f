// The target layer's dialogs as the frame shows them: the window layer's
// runners behind the host's dialog calls, and what each flash dialog
// holds (its erase and protect boxes, its protection lists).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "debugger/target/target_host.h"

struct TargetDialogRunners {
    std::function<bool()> setup, ramAddress, verify, timer;
    std::function<bool(std::string_view resource)> flash, hardwareBreak;
    std::function<std::optional<std::string>(std::string_view shown)> speed;
    std::function<std::optional<std::pair<std::string, MemoryViewConfig>>(std::string_view, const MemoryViewConfig&)>
        realTimeConfig;
};
// Set by the window layer; an empty runner answers Cancel.
TargetDialogRunners& TargetDialogs();

// Control numbers of the flash dialogs ("Program the Flash").
constexpr int FLASH_CANCEL = 100, FLASH_PROGRAM = 101, FLASH_ALL = 103, FLASH_SELECT = 104, FLASH_TO = 106,
              FLASH_FROM = 108, FLASH_FILE = 110, FLASH_BROWSE = 111, FLASH_STATUS = 112, FLASH_ERASE = 114,
              FLASH_PHYSICAL = 123, FLASH_PAGED = 124, FLASH_BYTES = 125;
constexpr int FLASH_PROTECT_BOX = 115;  // 115-118
constexpr int FLASH_ERASE_BOX = 119;    // 119-122: box 119 + n erases block n
constexpr int FLASH_LOW_LIST = 150;     // 150 + block
constexpr int FLASH_HIGH_LIST = 155;    // 155 + block

struct FlashDialogLayout {
    const char* resource;
    const char* eraseGroup;
    const char* erase[4];    // boxes 119-122 (null: absent)
    const char* protect[4];  // boxes 115-118
    int protectionBlocks;    // HCS12 protection list pairs
};
// The layout of a flash dialog resource; none for an unknown name.
const FlashDialogLayout* FindFlashDialogLayout(std::string_view resource);

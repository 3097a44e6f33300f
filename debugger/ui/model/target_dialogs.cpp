// The target dialogs' runners and the flash dialogs' boxes.
#include "debugger/ui/model/target_dialogs.h"

namespace {

// The one set of runners, handed out by reference, so a runner assigned through TargetDialogs() is
// the one later callers get.
TargetDialogRunners runners;

// Labels left out of a row become null pointers, which mark the box as absent: DT128FLASH has four
// erase boxes but only protect[0]. The last number counts protection list pairs; rows where it is
// not 0 have no protect boxes.
constexpr FlashDialogLayout flash_layouts[] = {
    {"TK144FLASH",
     "Erase Block",
     {"Erase Block 0", "Erase Block 1", "Erase Block 2", "Erase Block 3"},
     {"Protect Block 0", "Protect Block 1", "Protect Block 2", "Protect Block 3"},
     0},
    {"DT128FLASH",
     "Erase Block",
     {"Erase Block 0 (Pages 6,7)", "Erase Block 1 (Pages 4,5)", "Erase Block 2 (Pages 2,3)",
      "Erase Block 3 (Pages 0,1)"},
     {"Protect Boot Block"},
     0},
    {"KD128FLASH",
     "Erase Block",
     {"Erase Block 0 (Pages 6,7)", "Erase Block 1 (Pages 4,5)", "Erase Block 2 (Pages 2,3)",
      "Erase Block 3 (Pages 0,1)"},
     {"Protect Boot Block"},
     0},
    {"DB128FLASH", "Erase Block", {"0 (Pages 3c,3d,3e,3f)", "1 (Pages 38,39,3a,3b)"}, {}, 2},
    {"WQ384FLASH",
     "Erase Block",
     {"0 (Pages 3c,3d,3e,3f)", "1 (Pages 38,39,3a,3b)", "2 (Pages 34,35,36,37)", "3 (Pages 30,31,32,33)"},
     {},
     4},
    {"XX512FLASH",
     "Erase Block",
     {"0 (Pages 38 to 3f)", "1 (Pages 30 to 37)", "2 (Pages 28 to 2f)", "3 (Pages 20 to 27)"},
     {},
     4},
    {"DJ64FLASH", "Erase Flash", {"(Pages 3c,3d,3e,3f)"}, {}, 1},
    {"E256FLASH", "Erase Block", {"0 (Pages 38,39,3a,3b, 3c,3d,3e,3f)", "1 (Pages 30,31,32,33,34,35,36,37)"}, {}, 2},
    {"AMD29FFLASH", "Erase Flash", {"Erase Flash"}, {}, 0},
};

}  // namespace

TargetDialogRunners& TargetDialogs() { return runners; }

// The whole name must match, including case. The result points into the constant table and stays
// valid for the program's life, so a FlashModel can keep a reference to it.
const FlashDialogLayout* FindFlashDialogLayout(std::string_view resource)
{
    for (const FlashDialogLayout& layout : flash_layouts)
        if (resource == layout.resource)
            return &layout;
    return nullptr;
}

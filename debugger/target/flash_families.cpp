/*
 * Fills the family slots of the dispatch after resetting the PLL and dialog state.
 */
#include "debugger/target/flash_families.h"

#include "debugger/target/flash_dialog.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/flash_family_hc12.h"
#include "debugger/target/flash_family_hcs12.h"

void InstallFlashFamilies()
{
    ResetPllState();
    ResetFlashDialogs();
    SetFlashFamily(FlashFamilyId::TK144, &Tk144Family());
    SetFlashFamily(FlashFamilyId::TK144A, &Tk144aFamily());
    SetFlashFamily(FlashFamilyId::KD128, &Kd128Family());
    SetFlashFamily(FlashFamilyId::A4, &A4Family());
    // These families take their layout from the chip model, so the DP256 object serves both model
    // 7 and model 12.
    for (FlashFamilyId id : {FlashFamilyId::DB128, FlashFamilyId::DJ64, FlashFamilyId::DP256, FlashFamilyId::E256})
        SetFlashFamily(id, &Hcs12Family(id));
}

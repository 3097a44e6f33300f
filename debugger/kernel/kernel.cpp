#include "debugger/kernel/kernel.h"

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"

void ResetKernel()
{
    ResetDispatcher();
    ResetCommandFiles();
    TheRegisterCache() = RegisterCache{};
    InitTargetMemory();
    ClearStop();
}

uint32_t KernelTargetServices::get_register(int code)
{
    return code >= REG_A && code <= REG_PPC && code % 16 == 0 ? GetCachedRegister(code) : 0;
}

void KernelTargetServices::set_register(int code, uint32_t value) { SetCachedRegister(code, value); }
uint8_t KernelTargetServices::read_byte(uint32_t address) { return ReadTargetByte(address); }
void KernelTargetServices::write_byte(uint32_t address, uint8_t value) { WriteTargetByte(address, value); }
uint32_t KernelTargetServices::map_to_global(uint16_t address) { return MapToGlobalAddress(address); }
std::string KernelTargetServices::message_text(int number) { return GetMessageText(number); }

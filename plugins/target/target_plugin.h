/* The target plug-ins libwq384.so and libtk144.so as a debugger host sees
 * them: exports with C linkage, native 64-bit types (handles are
 * pointer-sized, target addresses 32-bit).
 *
 * Both plug-ins export TargetNames, TargetInit and TargetClose; libwq384.so
 * also TargetHardBreaks and TargetFlashProgram. */
#ifndef TARGET_PLUGIN_H
#define TARGET_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The devices the plug-in serves: names each ended by a zero byte, the list
 * ended by an empty name. Static; owned by the plug-in. */
const char* TargetNames(void);

/* `host_module`: the host's module handle (a dlopen handle) through which
 * libwq384.so binds the host's exported API by name; `instance`: the
 * plug-in's own handle; `parent_window`: the owner of its dialogs; `value`:
 * kept. libwq384.so returns 1, libtk144.so its second argument. */
intptr_t TargetInit(void* host_module, void* instance, void* parent_window, intptr_t value);

/* libwq384.so releases the pod library it loaded; libtk144.so does nothing. */
void TargetClose(void);

/* The breakpoint module dialog: `allocated` is 1 when the module belongs to
 * the user, 0 when the debugger has it; returns that state as the dialog
 * left it. */
int32_t TargetHardBreaks(int32_t allocated, uint32_t register_base);

/* The flash programming dialog; 1 after programming or erasing, 0 after
 * Cancel. */
int32_t TargetFlashProgram(uint32_t register_base, uint32_t ram_start);

#ifdef __cplusplus
}
#endif

#endif

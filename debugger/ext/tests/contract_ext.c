/* The smallest extension library the contract allows: the five required
   entry points and nothing else. It accepts the paged HCS12 debugger, asks
   to be loaded from the Extensions dialog, and uses none of the debugger's
   API, so it opens in any program. */
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT int InitExtension(void* main_window, void* program_instance, void* module)
{
    (void)main_window;
    (void)program_instance;
    (void)module;
    return 1;
}

EXPORT int CheckExtension(const char* processor, int execution_type)
{
    return processor != NULL && strcmp(processor, "68HCS12(Paged)") == 0 && execution_type == 2;
}

EXPORT const char* GetExtensionDescription(void) { return "Contract extension"; }

EXPORT int GetExtensionLoadType(void) { return 0; }

EXPORT const char* GetExtensionHelp(void) { return "The required entry points only."; }

/* The keyword list libmnemlist.so: the assembler's directives and
 * mnemonics for an editor host, with the C calling convention.
 *
 * The texts are constant and owned by the library. The look-ups return the
 * length of the keyword when the word is one (exact, case-sensitive), else
 * 0; with a non-zero help flag they open the keyword's help page. */
#ifndef MNEMLIST_H
#define MNEMLIST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

const char* getDirectives(void);
const char* getMnemonics(void);
int32_t isADirective(const char* word, void* owner, int32_t help, const char* popup_directory);
int32_t isMnemonic(const char* word, void* owner, int32_t help);

#ifdef __cplusplus
}
#endif

#endif

// The four exports of the keyword list. Nothing they do can fail.
#include "plugins/keywords/mnemlist.h"

#include "plugins/keywords/keyword_lookup.h"
#include "plugins/keywords/keyword_tables.h"

extern "C" {

const char* getDirectives(void) { return mnemlist::kDirectiveText; }

const char* getMnemonics(void) { return mnemlist::kMnemonicText; }

int32_t isADirective(const char* word, void* owner, int32_t help, const char* popup_directory)
{
    return mnemlist::FindDirective(word, owner, help != 0, popup_directory);
}

int32_t isMnemonic(const char* word, void* owner, int32_t help)
{
    return mnemlist::FindMnemonic(word, owner, help != 0);
}

}  // extern "C"

// The keyword tables of the assembler as the editor host's keyword list
// holds them.
//
// The two texts are what the host colours with. They are not the tables'
// names joined: the mnemonic text lacks "abx" and "aby" (which the look-up
// knows), holds "lbsr" (which the look-up does not know) and has an empty
// word between "tstb" and "wai". Hosts rely on both as they stand.
#pragma once

#include <cstdint>

namespace mnemlist {

struct DirectiveEntry {
    const char* name;            // null in the end row
    uint32_t help_context;       // in "ASMHELP.HLP"; 0 = none
    uint32_t popup_context;      // in "ASMPOPUP.HLP"; 0 = none
    const char* description;     // one line; nothing reads it
};

struct MnemonicEntry {
    uint32_t help_context;       // in "CPU12.HLP"
    const char* name;            // null in the end row
};

inline constexpr int kDirectiveCount = 90;
inline constexpr int kMnemonicCount = 190;

// kDirectiveCount rows and the end row.
extern const DirectiveEntry kDirectives[kDirectiveCount + 1];
// kMnemonicCount rows and the end row.
extern const MnemonicEntry kMnemonics[kMnemonicCount + 1];

// The names separated by one blank, no blank at the end.
extern const char kDirectiveText[];
extern const char kMnemonicText[];

}  // namespace mnemlist

// The keyword list's look-ups: a word recognised as a directive or a
// mnemonic, with the matching help page on request.
#pragma once

#include <cstdint>

namespace mnemlist {

// The length of the directive's name when `word` is a directive (exact,
// case-sensitive), else 0. With `help`: Ctrl down shows the directive's
// "ASMHELP.HLP" page, Ctrl up its "ASMPOPUP.HLP" pop-up with `directory` as
// the current directory for the call (restored afterwards); a context of 0
// shows nothing.
int32_t FindDirective(const char* word, void* owner, bool help, const char* directory);

// The length of the mnemonic when `word` is one (exact, case-sensitive),
// else 0. With `help`: its "CPU12.HLP" page.
int32_t FindMnemonic(const char* word, void* owner, bool help);

}  // namespace mnemlist

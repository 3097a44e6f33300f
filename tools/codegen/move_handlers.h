// Shared by the move handlers and the far pointer code.
#pragma once
#include <string>

// The text that loads GPAGE with the page of the global constants (attribute
// with 0x100) or of the global data. With `flags`, nothing when GPAGE already
// holds that page; otherwise *flags gains 1 (GPAGE changed).
std::string gpage_load_text(unsigned attr, int* flags);

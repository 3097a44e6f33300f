// Default memory spaces of declarations, set by the -m option and by
// "#pragma space".
#pragma once

#include <cstdint>

// Class passed to apply_default_space for the objects pointers point to.
constexpr unsigned STORAGE_POINTER_TARGET = 99;

// Default space words per declaration class: 0 file level and extern,
// 1 static, 2 locals and parameters, 3 objects pointed to.
struct SpaceDefaults {
    uint16_t words[4] = {0, 0, 0, 0};
};
extern SpaceDefaults code_space_defaults;
extern SpaceDefaults data_space_defaults;
// Points at the code table at start; "#pragma space" may change it.
extern SpaceDefaults* const_space_defaults;

// Gives `space` the default space of a declaration of class `storage` (or
// STORAGE_POINTER_TARGET) and type kind `kind`.
void apply_default_space(uint16_t& space, unsigned storage, unsigned kind);
// The -m option's number: low byte for functions, high byte for data.
void apply_model_option(long m);

// Body of "#pragma space" (after its keyword).
void parse_pragma_space();

void reset_space_defaults();

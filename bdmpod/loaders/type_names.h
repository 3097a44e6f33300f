// Names of debug type codes and symbol attribute codes for the trace.
#pragma once

#include <cstdint>
#include <string>

namespace bdmpod::loaders {

std::string TypeCodeName(uint16_t code);
// The attribute's name in the vocabulary of the current store's debug
// format kind; a code that vocabulary does not know leaves `name` as it was
// (kinds 3 and 4) or gives the unsupported-attribute warning (others).
void AttributeName(uint16_t code, std::string& name);

}  // namespace bdmpod::loaders

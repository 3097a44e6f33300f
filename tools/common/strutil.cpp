#include "tools/common/strutil.h"

size_t join_strings(std::string& dest, std::initializer_list<std::string_view> pieces) {
    for (auto p : pieces) dest.append(p);
    return dest.size();
}

size_t index_of_char(std::string_view text, char c) {
    size_t i = text.find(c);
    return i == std::string_view::npos ? text.size() : i;
}

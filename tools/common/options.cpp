// Placeholder: the option parser is being written.
#include "tools/common/options.h"

std::string program_name;
std::string tool_version;
std::string tool_build_date;

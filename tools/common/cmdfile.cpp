// Placeholder: command files and path lists are being written.
#include "tools/common/cmdfile.h"

#include "debugger/kernel/frames.h"

bool HasCurrentFrame() { return false; }

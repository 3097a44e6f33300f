// The reply of a command whose handler is not in this build of the kernel
// yet: "<word>: command not available in this version" as an error.
#pragma once

const char* CommandNotAvailable(const char* word);

// The class of operating system the library runs on: 0 to 8 as the
// transports test it; this system reports 8 (the newest class), so every
// transport that needs a newer system than the oldest ones runs.
#pragma once

namespace bdmpod {

inline int OsClass() { return 8; }

}  // namespace bdmpod

// The shared library's attach and detach. Nothing runs when the loader maps
// the library: the units' objects are constructed in an order the loader
// chooses, so the attach waits for the first export call, when all of them
// exist. The detach, registered after the attach, runs when the library is
// unloaded or the process ends, before the objects the attach made are gone.
#include <cstdlib>
#include <mutex>

#include "bdmpod/core/library.h"

namespace bdmpod {

void AttachOnFirstUse()
{
    static std::once_flag attached;
    std::call_once(attached, [] {
        LibraryAttach(true);
        std::atexit([] { LibraryDetach(); });
    });
}

}  // namespace bdmpod

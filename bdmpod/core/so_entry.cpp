// The shared library's attach, run by the loader, and its detach, run when
// the library is unloaded or the process ends: registered after the attach,
// it runs before the objects the attach made are gone.
#include <cstdlib>

#include "bdmpod/core/library.h"

namespace {

__attribute__((constructor)) void library_attach()
{
    bdmpod::LibraryAttach(true);
    std::atexit([] { bdmpod::LibraryDetach(); });
}

}  // namespace

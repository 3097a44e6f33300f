// The shared library's attach and detach, run by the loader.
#include "bdmpod/core/library.h"

namespace {

__attribute__((constructor)) void library_attach() { bdmpod::LibraryAttach(true); }
__attribute__((destructor)) void library_detach() { bdmpod::LibraryDetach(); }

}  // namespace

/*
 * Loads the pod library on request and offers its functions through a table of pointers.
 * BindPodLibrary() loads the module, resolves the listed names into a scratch copy and publishes
 * that copy once none is missing; before that, and after FreePodLibrary(), the table holds stubs
 * that return zero. Loaded and bound are separate states: PodLibraryCommand() needs just the
 * first, the table needs both.
 */
#include "debugger/target/pod_library.h"

#include <type_traits>

#include "platform/dynlib.h"

namespace {

constexpr std::string_view names[] = {
#define POD_LIBRARY_NAME(name) #name,
    POD_LIBRARY_ENTRIES(POD_LIBRARY_NAME)
#undef POD_LIBRARY_NAME
};
static_assert(std::size(names) == POD_LIBRARY_ENTRY_COUNT);

// Stand-ins of the unbound table: nothing happens, every result is 0.
template <class F>
struct Unbound;
// Takes the function pointer type apart, so that each stub has the same return and parameter types
// as the slot it fills.
template <class R, class... A>
struct Unbound<R (*)(A...)> {
    static R call(A...)
    {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

constexpr PodLibraryTable unbound_table = {
#define POD_LIBRARY_STUB(name) &Unbound<decltype(&::name)>::call,
    POD_LIBRARY_ENTRIES(POD_LIBRARY_STUB)
#undef POD_LIBRARY_STUB
};

// The library file.
class FileModule : public PodLibraryModule {
public:
    bool Load() override
    {
        if (handle_ == nullptr)
            handle_ = load_library("BDMPOD.DLL");
        return handle_ != nullptr;
    }
    void* Symbol(const char* name) override { return library_symbol(handle_, name); }
    void Free() override
    {
        free_library(handle_);
        handle_ = nullptr;
    }

private:
    LibraryHandle handle_ = nullptr;
};

FileModule file_module;
PodLibraryModule* module = &file_module;
PodLibraryTable table = unbound_table;
bool loaded = false;
bool bound = false;

}  // namespace

std::span<const std::string_view> PodLibraryNames() { return names; }

void SetPodLibraryModule(PodLibraryModule* replacement)
{
    module = replacement != nullptr ? replacement : &file_module;
    table = unbound_table;
    loaded = false;
    bound = false;
}

const PodLibraryTable& Pod() { return table; }

int BindPodLibrary()
{
    if (loaded && bound)
        return 1;
    if (!module->Load())
        return 0;
    loaded = true;
    // Filled apart from the live table because a missing name returns at once: the table then
    // keeps its stubs, while loaded stays true.
    PodLibraryTable found = unbound_table;
#define POD_LIBRARY_BIND(name)                                                  \
    if (void* address = module->Symbol(#name))                                  \
        found.name = reinterpret_cast<decltype(&::name)>(address);              \
    else                                                                        \
        return 0;
    POD_LIBRARY_ENTRIES(POD_LIBRARY_BIND)
#undef POD_LIBRARY_BIND
    table = found;
    bound = true;
    return 1;
}

bool PodLibraryBound() { return bound; }

int32_t PodLibraryCommand(const char* command)
{
    if (!loaded)
        return -1;
    // Looked up by name on each call and not through the table, so a command can still run when
    // binding failed over another entry.
    auto execute = reinterpret_cast<decltype(&::execute_command)>(module->Symbol("execute_command"));
    return execute != nullptr ? execute(command) : -1;
}
bool PodLibraryLoaded() { return loaded; }

void FreePodLibrary()
{
    if (loaded)
        module->Free();
    loaded = false;
    table = unbound_table;
    bound = false;
}

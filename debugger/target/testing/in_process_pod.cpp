/*
 * Hands out the pod library's functions, linked into the program, as if they were looked up in a
 * loaded module. A lookup passes through the hidden names, then the replacements, then one of two
 * tables built from the same entry list: plain addresses or logging wrappers. The wrappers write
 * to one call log shared by all module objects. Since the choice is made at lookup, logCalls must
 * be set before the entries are bound.
 */
#include "debugger/target/testing/in_process_pod.h"

#include <type_traits>

namespace {

std::vector<std::string> call_log;

template <class T>
std::string argument_text(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return "*";
    else
        return std::to_string(static_cast<long long>(value));
}

template <class F, F f, const char* Name>
struct Logged;
// Matching on the pointer type recovers the result and argument types, so call has the same
// parameter list as the function it stands for.
template <class R, class... A, R (*f)(A...), const char* Name>
struct Logged<R (*)(A...), f, Name> {
    static R call(A... args)
    {
        std::string text = std::string(Name) + "(";
        bool first = true;
        ((text += (first ? "" : ",") + argument_text(args), first = false), ...);
        // Logged before the call, so entries that f itself logs come after this one.
        call_log.push_back(text + ")");
        return f(args...);
    }
};

// A string literal cannot be a template argument, so each name gets its own array.
#define POD_LIBRARY_NAME_TEXT(name) constexpr char name##_name[] = #name;
POD_LIBRARY_ENTRIES(POD_LIBRARY_NAME_TEXT)
#undef POD_LIBRARY_NAME_TEXT

const std::map<std::string, void*>& logged_entries()
{
    static const std::map<std::string, void*> entries = {
#define POD_LIBRARY_LOGGED(name) \
    {#name, reinterpret_cast<void*>(&Logged<decltype(&::name), &::name, name##_name>::call)},
        POD_LIBRARY_ENTRIES(POD_LIBRARY_LOGGED)
#undef POD_LIBRARY_LOGGED
    };
    return entries;
}

const std::map<std::string, void*>& library_entries()
{
    static const std::map<std::string, void*> entries = {
#define POD_LIBRARY_ADDRESS(name) {#name, reinterpret_cast<void*>(&::name)},
        POD_LIBRARY_ENTRIES(POD_LIBRARY_ADDRESS)
#undef POD_LIBRARY_ADDRESS
    };
    return entries;
}

}  // namespace

bool InProcessPodModule::Load()
{
    ++loads;
    return !missing;
}

void* InProcessPodModule::Symbol(const char* name)
{
    // Counted first, so lookups of hidden or unknown names are included.
    ++lookups[name];
    if (hidden.count(name))
        return nullptr;
    // A replacement is returned as it is, so its calls are not logged even with logCalls on.
    if (auto it = replaced.find(name); it != replaced.end())
        return it->second;
    const auto& entries = logCalls ? logged_entries() : library_entries();
    auto it = entries.find(name);
    return it != entries.end() ? it->second : nullptr;
}

std::vector<std::string>& PodCallLog() { return call_log; }

std::vector<std::string> PodCalls(const std::string& name)
{
    std::vector<std::string> calls;
    // The added parenthesis keeps a name from matching longer names that begin with it.
    for (const std::string& c : call_log)
        if (c.compare(0, name.size() + 1, name + "(") == 0)
            calls.push_back(c);
    return calls;
}

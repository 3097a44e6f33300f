// What the WQ384 plug-in binds by name: three groups of its host's exported
// entry points and the pod library it loads itself, each group in its list
// order, stopping at the first missing name. An entry point left unbound is
// null; every caller tests it before the call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace wq384 {

inline constexpr size_t kKernelNameCount = 115;
inline constexpr size_t kInternalNameCount = 29;
inline constexpr size_t kExtraNameCount = 2;
inline constexpr size_t kPodNameCount = 32;

extern const std::array<const char*, kKernelNameCount> kHostKernelNames;
extern const std::array<const char*, kInternalNameCount> kHostInternalNames;
extern const std::array<const char*, kExtraNameCount> kHostExtraNames;
extern const std::array<const char*, kPodNameCount> kPodNames;

// A group's slots, one per name of its list.
template <size_t N>
struct EntryGroup {
    std::array<void*, N> slots{};
    void* find(std::span<const char* const> names, const char* name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (std::string_view(names[i]) == name)
                return slots[i];
        return nullptr;
    }
};

// The entry points the plug-in calls, typed. The host's:
using GetTextFn = const char* (*)();      // GetINIFileName, GetKivDir
using CursorFn = void (*)();              // CursorWait, CursorStd
using IntFn = int32_t (*)();              // CheckForStop, GetStopFlag, GetCommSpeed, IsFastCable
using SetStopFlagFn = int32_t (*)(int32_t);
using NotifyFn = void (*)();              // NotifyBkptChanged
// The pod library's:
using CpuValuesFn = void (*)(int32_t*, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint8_t*, uint8_t*);
using GetBlockFn = void (*)(int32_t, int32_t, uint8_t*);
using PutBlockFn = void (*)(int32_t, int32_t, const uint8_t*);
using ReadByteFn = uint8_t (*)(int32_t);
using WriteByteFn = void (*)(int32_t, int16_t);
using VoidFn = void (*)();
using StateFn = uint8_t (*)();

struct HostEntries {
    GetTextFn GetINIFileName = nullptr;
    GetTextFn GetKivDir = nullptr;
    CursorFn CursorWait = nullptr;
    CursorFn CursorStd = nullptr;
    IntFn CheckForStop = nullptr;
    IntFn GetStopFlag = nullptr;
    SetStopFlagFn SetStopFlag = nullptr;
    NotifyFn NotifyBkptChanged = nullptr;
    IntFn GetCommSpeed = nullptr;
    IntFn IsFastCable = nullptr;
};

struct PodEntries {
    CpuValuesFn get_cpu_values = nullptr;
    CpuValuesFn put_cpu_values = nullptr;
    GetBlockFn get_data_byte_block = nullptr;
    PutBlockFn put_data_byte_block = nullptr;
    ReadByteFn read_data_byte = nullptr;
    WriteByteFn write_data_byte = nullptr;
    VoidFn single_step = nullptr;
    VoidFn resume = nullptr;
    StateFn go_to_background = nullptr;
    StateFn test_for_freeze = nullptr;
    // Every one of the above is bound.
    bool complete() const;
};

// How names are found. The host's: in the module whose handle TargetInit
// received (dlsym by default). The pod library's: a library opened by path.
struct SymbolSource {
    std::function<void*(void* module, const char* name)> host_symbol;
    std::function<void*(const std::string& path)> load;
    std::function<void*(void* library, const char* name)> symbol;
    std::function<void(void* library)> free;
};
// The source in use; tests replace it (nullopt restores the system's).
void SetSymbolSource(std::optional<SymbolSource> source);

// Binds each host group in the module; false for a group at whose first
// missing name the binding stopped.
bool BindHostKernel(void* module);
bool BindHostInternal(void* module);
bool BindHostExtra(void* module);

// Loads the pod library from `directory` + "QD37DLLS/" (once: a library
// already loaded and bound is kept) and binds its 32 names.
bool BindPodLibrary(const std::string& directory);
// Releases a loaded pod library and forgets its binding.
void ReleasePodLibrary();
bool PodLibraryLoaded();
bool PodLibraryBound();

// The typed entry points as bound now (null where unbound).
const HostEntries& Host();
const PodEntries& Pod();

}  // namespace wq384

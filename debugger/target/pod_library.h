// The pod interface library as the debugger binds it: the 36 exports it
// takes, by name and in a fixed order, into PodLibraryTable. The library
// is loaded at the first connection ("BDMPOD.DLL", our libbdmpod.so) and
// stays loaded until the debugger shuts down.
//
// Until the table is bound every entry is a stand-in that does nothing and
// reports failure (0, or no text), so no caller ever jumps through a null.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "bdmpod/core/bdmpod.h"

// The 36 exports, in binding order.
#define POD_LIBRARY_ENTRIES(X)                                                                                   \
    X(version) X(check_cable_error) X(data_from_cpu_value) X(put_cpu_values) X(get_cpu_values) X(load_bin_file) \
    X(load_srec_file) X(reset_cable) X(force_background_mode) X(test_for_freeze) X(go_to_background) X(resume)  \
    X(single_step) X(read_data_long) X(read_data_word) X(read_data_byte) X(write_data_long) X(write_data_word)   \
    X(write_data_byte) X(preset_communication_speed) X(read_communication_speed) X(find_speed) X(set_speed)      \
    X(set_speed_no_reset) X(check_revB_cable_or_later) X(read_status) X(write_control) X(put_data_byte_block)    \
    X(get_data_byte_block) X(get_cable_version) X(get_dll_version) X(get_enumerated_number_of_ports)            \
    X(open_port) X(close_port) X(get_port_descriptor) X(get_port_descriptor_short)

struct PodLibraryTable {
#define POD_LIBRARY_MEMBER(name) decltype(&::name) name;
    POD_LIBRARY_ENTRIES(POD_LIBRARY_MEMBER)
#undef POD_LIBRARY_MEMBER
};

constexpr int POD_LIBRARY_ENTRY_COUNT = 36;

// The export names in binding order.
std::span<const std::string_view> PodLibraryNames();

// Where the exports come from: the library file by default; tests put the
// pod library linked into their own program here, or one that lacks a name.
class PodLibraryModule {
public:
    virtual ~PodLibraryModule() = default;
    // Loads the module; false when there is none.
    virtual bool Load() = 0;
    // The export of that name; null when the module has none.
    virtual void* Symbol(const char* name) = 0;
    // Unloads the module.
    virtual void Free() = 0;
};
// The module used from now on (null: the library file "BDMPOD.DLL"). The
// binding is dropped (the old module is not freed).
void SetPodLibraryModule(PodLibraryModule* module);

// The table in use.
const PodLibraryTable& Pod();

// 1 when the table is bound: loads the module when it is not bound yet and
// takes the 36 exports in order; the first missing name leaves the table
// unbound (the module stays loaded and a later call tries again).
int BindPodLibrary();
bool PodLibraryBound();
// True while a module is loaded (bound or not).
bool PodLibraryLoaded();
// A command of the library's own command interface (execute_command, which
// is no part of the table): its answer, -1 when the library has none.
int32_t PodLibraryCommand(const char* command);
// Frees the module at shutdown; the table goes back to its stand-ins, so a
// late call does nothing.
void FreePodLibrary();

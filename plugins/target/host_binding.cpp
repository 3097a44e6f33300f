/*
 * Finds the functions of the host program and of the pod library by name at run time and offers
 * them as typed function pointers through Host() and Pod(). Each binding walks a name list in
 * order through a replaceable SymbolSource, stores the addresses in that list's group, and then
 * Refresh copies the ones in use into the two entry tables. A binding that stops at a missing name
 * still leaves the earlier entries usable. The pod library is also loaded and freed here, while
 * the host modules are passed in by the caller.
 */
#include "plugins/target/host_binding.h"

#include <algorithm>
#include <dlfcn.h>

#include "platform/dynlib.h"

namespace wq384 {

// The order matters, because binding stops at the first name not found. If "GetMenuPosition" were
// missing, GetINIFileName would be bound but GetKivDir, further down, would not. The number of
// names must equal kKernelNameCount: a shorter list still compiles and hands null names to the
// lookup.
const std::array<const char*, kKernelNameCount> kHostKernelNames = {
    "AppendToPath", "AssemblerDisplay", "ApplicationTreeDisplay", "BrowseFile", "BrowseFunction",
    "CreateMemoryCodeBrowser", "DeleteMemoryBrowser", "CreateMemoryDataBrowser", "CreateFunctionBrowser",
    "CreateSourceBrowser", "DeleteFileBrowser", "DeleteFunctionBrowser", "DeleteSourceBrowser", "EditKivPath",
    "Expression", "ExecTargetCode", "ExecKivCommand", "GetExecutionType", "GetFileList", "GetFileLineRange",
    "GetFileVariables", "GetFunctionStartAddress", "GetFunctionAddressRange", "GetFunctionLineRange",
    "GetFunctionList", "GetINIFileName", "GetEventsMenuPosition", "GetBrowseMenuPosition",
    "GetDebugMenuPosition", "GetSetupMenuPosition", "GetTargetMenuPosition", "GetSourceSelection",
    "GetShowMenuPosition", "GetFunctionPopupMenu", "GetVariablePopupMenu", "GetWindowsMenuPosition",
    "GetHelpMenuPosition", "GetFileMenuPosition", "GetMenuPosition", "GetLabelAddress", "GetLineAddress",
    "GetMenuInsertPos", "AllocateMenuIDs", "AllocateMessageIDs", "GetKivDir", "GetKivPath", "GetRegisterCode",
    "GetSectionCount", "GetSectionInfo", "GetTargetProcessor", "GetTargetAddressSize", "GetTargetFileName",
    "GetVarList", "GetVarAddress", "GetKivMDIWindow", "GetKivWindowsStyle", "GetKivFontObject",
    "GetKivTextColor", "GetKivTabWidth", "IsTargetRunning", "LoadTargetFile", "PrependToPath",
    "RaiseInterrupt", "LeftStatus", "MiddleStatus", "RightStatus", "MDIUpdate", "ReadByte", "ReadWord",
    "ReadLong", "ReadNamedRegister", "ReadPC", "ReadSavedRegister", "ReadSavedNamedRegister", "ReadSavedPC",
    "ReadRegister", "RegisterCBFunction", "RegisterLoadFunction", "RegisterMemHook", "RegisterResetFunction",
    "RegisterStatusFunction", "RegisterUpdateFunction", "RegistersDisplay", "SelectSourceFile",
    "SelectSourceFunction", "SetAssemblerWindow", "SetKivPath", "SetRegistersWindow", "SetStackWindow",
    "SetKivWindow", "SetKivWindowsStyle", "SetKivSubWindow", "StackDisplay", "AnimateTargetCode",
    "StartTargetCode", "StepCode", "StepTargetCode", "StopExecution", "UnRegisterCBFunction",
    "UnRegisterLoadFunction", "UnRegisterMemHook", "UnRegisterResetFunction", "UnRegisterStatusFunction",
    "UnRegisterUpdateFunction", "UpdateCodeMemoryWindows", "UpdateDataMemoryWindows", "WriteByte",
    "WriteWord", "WriteLong", "WriteNamedRegister", "WritePC", "WriteRegister", "GetRegistersSize",
    "SaveRegisters", "RestoreRegisters",
};

// "CheckForStop" comes last, so its entry is filled only when the whole group was found.
const std::array<const char*, kInternalNameCount> kHostInternalNames = {
    "AnalyzeString", "GetCycleCount", "GetDebugList", "GetDebugSymbol", "GetCurrentStack", "GetFileChain",
    "GetFileInfo", "GetFunctionInfo", "GetGlobalVariable", "GetVariableDescription", "GetVariableSize",
    "GetXrefsFlag", "GetKivColor", "CursorStd", "CursorWait", "FunctionKey", "KivPrintFile", "GetSrcLine",
    "GetLineMatch", "MyMultMessShow", "BrowserListFiles", "BrowserListFuncs", "BrowserListVars",
    "LoadInterrupts", "ShowInterrupts", "NotifyBkptChanged", "GetStopFlag", "SetStopFlag", "CheckForStop",
};

// GetCommSpeed can be bound without IsFastCable, but not the other way round.
const std::array<const char*, kExtraNameCount> kHostExtraNames = {
    "GetCommSpeed", "IsFastCable",
};

const std::array<const char*, kPodNameCount> kPodNames = {
    "version", "init_port", "check_cable_error", "data_from_cpu_value", "put_cpu_values", "get_cpu_values",
    "load_bin_file", "load_srec_file", "reset_cable", "force_background_mode", "test_for_freeze",
    "go_to_background", "resume", "single_step", "read_data_long", "read_data_word", "read_data_byte",
    "write_data_long", "write_data_word", "write_data_byte", "preset_communication_speed",
    "read_communication_speed", "find_speed", "set_speed", "set_speed_no_reset", "check_revB_cable_or_later",
    "read_status", "write_control", "put_data_byte_block", "get_data_byte_block", "get_cable_version",
    "get_dll_version",
};

namespace {

SymbolSource SystemSource()
{
    SymbolSource s;
    // On Linux with glibc a null handle is RTLD_DEFAULT and would search the symbols of the whole
    // process, so a null module is answered with "not found" instead.
    s.host_symbol = [](void* module, const char* name) -> void* { return module ? ::dlsym(module, name) : nullptr; };
    s.load = [](const std::string& path) -> void* { return load_library(path); };
    s.symbol = [](void* library, const char* name) { return library_symbol(library, name); };
    s.free = [](void* library) { free_library(library); };
    return s;
}

// Built on first use, so it is ready even for a call made during static initialisation.
SymbolSource& Source()
{
    static SymbolSource source = SystemSource();
    return source;
}

EntryGroup<kKernelNameCount> kernel;
EntryGroup<kInternalNameCount> internal;
EntryGroup<kExtraNameCount> extra;
EntryGroup<kPodNameCount> pod;
// `pod_library` can be set while `pod_bound` is false: the library was loaded but a name was
// missing. The handle is kept until the next binding attempt or a release.
void* pod_library = nullptr;
bool pod_bound = false;

// Typed copies of the slots above. Refresh is what fills them, so any change to a group's slots
// has to be followed by a call to it.
HostEntries host_entries;
PodEntries pod_entries;

// The target type comes from the slot, and the cast checks nothing: the type declared for an entry
// must match the function exported under that name. A null address gives an empty entry.
template <class F>
void Take(F& slot, void* address)
{
    slot = reinterpret_cast<F>(address);
}

// Rewrites the entries of all groups, whichever of them changed. Addresses are found by name, not
// by position, so a new entry needs its name in the matching list and a line here.
void Refresh()
{
    Take(host_entries.GetINIFileName, kernel.find(kHostKernelNames, "GetINIFileName"));
    Take(host_entries.GetKivDir, kernel.find(kHostKernelNames, "GetKivDir"));
    Take(host_entries.CursorWait, internal.find(kHostInternalNames, "CursorWait"));
    Take(host_entries.CursorStd, internal.find(kHostInternalNames, "CursorStd"));
    Take(host_entries.CheckForStop, internal.find(kHostInternalNames, "CheckForStop"));
    Take(host_entries.GetStopFlag, internal.find(kHostInternalNames, "GetStopFlag"));
    Take(host_entries.SetStopFlag, internal.find(kHostInternalNames, "SetStopFlag"));
    Take(host_entries.NotifyBkptChanged, internal.find(kHostInternalNames, "NotifyBkptChanged"));
    Take(host_entries.GetCommSpeed, extra.find(kHostExtraNames, "GetCommSpeed"));
    Take(host_entries.IsFastCable, extra.find(kHostExtraNames, "IsFastCable"));

    Take(pod_entries.get_cpu_values, pod.find(kPodNames, "get_cpu_values"));
    Take(pod_entries.put_cpu_values, pod.find(kPodNames, "put_cpu_values"));
    Take(pod_entries.get_data_byte_block, pod.find(kPodNames, "get_data_byte_block"));
    Take(pod_entries.put_data_byte_block, pod.find(kPodNames, "put_data_byte_block"));
    Take(pod_entries.read_data_byte, pod.find(kPodNames, "read_data_byte"));
    Take(pod_entries.write_data_byte, pod.find(kPodNames, "write_data_byte"));
    Take(pod_entries.single_step, pod.find(kPodNames, "single_step"));
    Take(pod_entries.resume, pod.find(kPodNames, "resume"));
    Take(pod_entries.go_to_background, pod.find(kPodNames, "go_to_background"));
    Take(pod_entries.test_for_freeze, pod.find(kPodNames, "test_for_freeze"));
}

// Looks the names up in list order; the slots from the first missing name
// on stay empty.
template <size_t N, class Lookup>
bool BindGroup(EntryGroup<N>& group, const std::array<const char*, N>& names, Lookup lookup)
{
    // Cleared first, so that a second binding which stops early keeps no addresses from the one
    // before.
    group.slots.fill(nullptr);
    bool complete = true;
    for (size_t i = 0; i < N; ++i) {
        void* address = lookup(names[i]);
        if (!address) {
            complete = false;
            break;
        }
        group.slots[i] = address;
    }
    // Needed after a failure too: it publishes the entries found before the gap and empties those
    // after it.
    Refresh();
    return complete;
}

template <size_t N>
bool BindHostGroup(EntryGroup<N>& group, const std::array<const char*, N>& names, void* module)
{
    return BindGroup(group, names, [&](const char* name) { return Source().host_symbol(module, name); });
}

}  // namespace

// Tests just the ten entries that Refresh fills, not the whole list. It can be true although
// BindPodLibrary returned false, for instance when only "get_dll_version", the last name, is
// missing.
bool PodEntries::complete() const
{
    return get_cpu_values && put_cpu_values && get_data_byte_block && put_data_byte_block && read_data_byte &&
           write_data_byte && single_step && resume && go_to_background && test_for_freeze;
}

// An empty optional brings the system's source back. Entries already bound are not looked up
// again, and a loaded pod library will be freed through the source set at that time, so release it
// before changing the source.
void SetSymbolSource(std::optional<SymbolSource> source) { Source() = source ? *source : SystemSource(); }

bool BindHostKernel(void* module) { return BindHostGroup(kernel, kHostKernelNames, module); }
bool BindHostInternal(void* module) { return BindHostGroup(internal, kHostInternalNames, module); }
bool BindHostExtra(void* module) { return BindHostGroup(extra, kHostExtraNames, module); }

bool BindPodLibrary(const std::string& directory)
{
    // Once fully bound, the directory is not looked at; binding from another one needs
    // ReleasePodLibrary first.
    if (pod_library && pod_bound)
        return true;
    // A library kept from a binding that failed is let go before the next
    // attempt, so that it is not loaded twice over.
    ReleasePodLibrary();
    std::string path = directory;
    std::replace(path.begin(), path.end(), '\\', '/');
    // An empty directory gets no slash, which would make the path start at the root; the library
    // is then sought relative to "QD37DLLS/". A directory "C:\kiv" becomes "C:/kiv/".
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "QD37DLLS/" + shared_library_name("BDMPOD.DLL");
    // Stored before the names are looked up, because the lookup below reads the handle from this
    // variable.
    pod_library = Source().load(path);
    if (!pod_library)
        return false;
    pod_bound = BindGroup(pod, kPodNames, [&](const char* name) { return Source().symbol(pod_library, name); });
    return pod_bound;
}

// Empties the slots and the typed entries along with the handle, so that Pod() offers no pointers
// into a library that has been freed. With nothing loaded it only clears.
void ReleasePodLibrary()
{
    if (pod_library)
        Source().free(pod_library);
    pod_library = nullptr;
    pod_bound = false;
    pod.slots.fill(nullptr);
    Refresh();
}

bool PodLibraryLoaded() { return pod_library != nullptr; }
bool PodLibraryBound() { return pod_bound; }

// Both return references to the live tables: a later binding or release shows through them,
// whereas a pointer copied out of an entry does not follow it.
const HostEntries& Host() { return host_entries; }
const PodEntries& Pod() { return pod_entries; }

}  // namespace wq384

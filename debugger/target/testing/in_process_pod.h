// The pod library linked into a test program as the module the target
// layer binds: its 36 exports by name, with names that can be hidden (a
// library without them) and entries that can be replaced (a pod that
// behaves otherwise).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "debugger/target/pod_library.h"

class InProcessPodModule : public PodLibraryModule {
public:
    bool Load() override;
    void* Symbol(const char* name) override;
    void Free() override { ++frees; }

    // No module at all (the library file is missing).
    bool missing = false;
    // Names the module does not export.
    std::set<std::string> hidden;
    // Entries in place of the library's own.
    std::map<std::string, void*> replaced;
    // Bound entries that log their calls in PodCallLog (name and integer
    // arguments: "write_data_byte(48,60)"; pointers as "*").
    bool logCalls = false;

    int loads = 0;
    int frees = 0;
    std::map<std::string, int> lookups;
};

// The calls of the logged entries, in order.
std::vector<std::string>& PodCallLog();
// The logged calls whose text starts with the name.
std::vector<std::string> PodCalls(const std::string& name);

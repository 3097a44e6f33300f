// The loader fuzz targets' common step: the input as a file (or a pair of
// files), loaded through its slot as a host loads it, with a bounded number
// of reads. Nothing may crash, hang or read past what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bdmpod/core/host.h"
#include "bdmpod/loaders/loader_table.h"
#include "bdmpod/loaders/stores.h"
#include "tests/support/scratch_dir.h"

namespace loader_fuzz {

inline std::string ScratchFile(const std::string& name)
{
    return test_support::process_scratch_directory("vt-loader-fuzz") + "/" + name;
}

// Loads `file` through `slot`: open, at most 4096 reads, the debug
// information, close, and the error text after a failure.
inline void LoadThroughSlot(int slot, const std::string& file, bool check_sums)
{
    using namespace bdmpod::loaders;
    ResetLoaders();
    SetSkipSRecordChecksum(check_sums ? 0 : 1);
    SetSkipIntelHexChecksum(check_sums ? 0 : 1);
    const LoaderSlot* s = GetLoaderSlot(slot);
    SetLoadFileName(file);
    s->open();
    if (GetLoadError() == 0) {
        for (int n = 0; n < 4096 && GetLoadError() == 0; ++n) {
            s->read();
            if (GetRecordLength() == 0)
                break;
            RecordData data;
            GetRecordData(data);
        }
        s->debug();
        s->close();
    }
    s->error_text();
}

}  // namespace loader_fuzz

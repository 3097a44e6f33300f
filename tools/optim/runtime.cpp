// Run-time routines whose register use is known, sorted by name.
#include <string_view>

#include "tools/optim/asmline.h"
#include "tools/optim/mnemonics.h"

namespace {

// Maps the name of a run-time routine to two register masks, what it reads and then what it
// changes, and finds a row by binary search. The rows must stay in ascending byte order of their
// names, with a shorter name before a longer one that begins with it, as c_lursh before c_lursha;
// a row out of place can make itself or others unfindable. The table is constant, so lookups share
// no changing state. Only the switch jumps c_jltab, c_jptab and c_jtab carry kPC and kExit,
// because control does not come back after them.
const RuntimeRoutine kRoutines[] = {
    {"c_bfget", kA | kB | kX, kA | kB | kX | kSP},
    {"c_bfgput", kA | kB | kX | kY | kGPage, kA | kB | kX | kSP},
    {"c_bfput", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_check", kY, 0},
    {"c_dadd", kX | kY, 0},
    {"c_dcmp", kX | kY, 0},
    {"c_ddiv", kX | kY, 0},
    {"c_dgtod", kX | kY, 0},
    {"c_dgtos", kY, kA | kB | kX | kSP},
    {"c_divl", kY, kA | kB | kX},
    {"c_dmul", kX | kY, 0},
    {"c_dneg", kY, 0},
    {"c_dsmov", kA | kB | kX | kY, kY | kSP | kDPage},
    {"c_dsub", kX | kY, 0},
    {"c_dtod", kX | kY, 0},
    {"c_dtodg", kX | kY, 0},
    {"c_dtof", kY, kA | kB | kX},
    {"c_dtoi", kY, kA | kB},
    {"c_dtol", kY, kA | kB | kX},
    {"c_dtos", kY, kX | kSP},
    {"c_dzmp", kY, 0},
    {"c_eewbfb", kB | kY | kEPage, kB | kSP},
    {"c_eewbfd", kA | kB | kY | kEPage, kB | kSP},
    {"c_eewbfx", kA | kB | kX | kY | kEPage, kA | kB | kX | kSP},
    {"c_eewrc", kB | kY | kEPage, kSP},
    {"c_eewrd", kX | kY | kEPage, kY | kSP},
    {"c_eewrl", kA | kB | kX | kY | kEPage, kSP},
    {"c_eewrw", kA | kB | kY | kEPage, kSP},
    {"c_eewstx", kA | kB | kX | kY | kEPage, kA | kB | kY | kSP},
    {"c_eewsty", kA | kB | kX | kY | kEPage, kA | kB | kX | kSP},
    {"c_emuld", kA | kB | kY, kA | kB | kY},
    {"c_emuly", kA | kB | kY, kA | kB | kY},
    {"c_esmov", kA | kB | kX | kY, kY | kSP | kEPage},
    {"c_fadd", kA | kB | kX | kY, kA | kB | kX},
    {"c_fcmp", kA | kB | kX | kY, 0},
    {"c_fdiv", kA | kB | kX | kY, kA | kB | kX},
    {"c_fdtog", kA | kB | kX, kA | kB | kX},
    {"c_fetog", kA | kB | kX, kA | kB | kX},
    {"c_fgadd", kA | kB | kX | kY, kSP},
    {"c_fgdiv", kA | kB | kX | kY, kSP},
    {"c_fgmul", kA | kB | kX | kY, kSP},
    {"c_fgsub", kA | kB | kX | kY, kSP},
    {"c_fmul", kA | kB | kX | kY, kA | kB | kX},
    {"c_fptog", kA | kB | kX, kA | kB | kX},
    {"c_fsub", kA | kB | kX | kY, kA | kB | kX},
    {"c_ftod", kA | kB | kX | kY, kA | kB | kX},
    {"c_ftoi", kA | kB | kX, kA | kB | kX},
    {"c_ftol", kA | kB | kX, kA | kB | kX},
    {"c_fzmp", kY, 0},
    {"c_gsmov", kA | kB | kX | kY, kY | kSP | kGPage},
    {"c_itod", kA | kB | kY, kA | kB | kSP},
    {"c_itof", kA | kB, kA | kB | kX},
    {"c_jltab", kA | kB | kX | kY, kA | kB | kX | kY | kPC | kExit},
    {"c_jptab", kA | kB, kA | kB | kX | kY | kPC | kExit},
    {"c_jtab", kA | kB | kY, kA | kB | kX | kY | kPC | kExit},
    {"c_ladd", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_land", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lcmp", kA | kB | kX | kY, kSP},
    {"c_ldiv", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lgadd", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lgand", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lgdiv", kA | kB | kX | kY, kSP},
    {"c_lglsh", kA | kB | kY, kA | kB | kSP},
    {"c_lgmod", kA | kB | kX | kY, kSP},
    {"c_lgmul", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lgor", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lgrsh", kA | kB | kY, kA | kB | kSP},
    {"c_lgsub", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lgudv", kA | kB | kX | kY, kSP},
    {"c_lgumd", kA | kB | kX | kY, kSP},
    {"c_lgursh", kA | kB | kY, kA | kB | kSP},
    {"c_lgxor", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_llsh", kA | kB | kX | kY, kA | kB | kX | kY},
    {"c_lmlsw", kA | kB | kX | kY, kA | kB | kX},
    {"c_lmluw", kA | kB | kX | kY, kA | kB | kX},
    {"c_lmod", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lmul", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lneg", kA | kB | kX, kA | kB | kX},
    {"c_lor", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lrsh", kA | kB | kX | kY, kA | kB | kX | kY},
    {"c_lrzmp", kA | kB | kX, 0},
    {"c_lsub", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_ltod", kA | kB | kX | kY, kA | kB | kSP},
    {"c_ltof", kA | kB | kX, kA | kB | kX},
    {"c_ludv", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lumd", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lursh", kA | kB | kX | kY, kA | kB | kX | kY},
    {"c_lursha", kA | kB | kX, kA | kB | kX},
    {"c_lxor", kA | kB | kX | kY, kA | kB | kX | kSP},
    {"c_lzmp", kY, 0},
    {"c_pcmp", kA | kB | kX | kY, kSP},
    {"c_stofg", kA | kB, kA | kB | kX},
    {"c_uitod", kA | kB | kY, kA | kB | kSP},
    {"c_uitof", kA | kB, kA | kB | kX},
    {"c_ultod", kA | kB | kX | kY, kA | kB | kSP},
    {"c_ultof", kA | kB | kX, kA | kB | kX},
};
// The search takes its upper bound from the constant, not from the array. Adding or removing a row
// therefore needs the constant changed too, or the search would miss the last rows or read past
// the end.
static_assert(std::size(kRoutines) == kRuntimeRoutineCount);

}  // namespace

std::span<const RuntimeRoutine> runtime_routine_table() { return kRoutines; }

// Halves the range until the name matches, in at most seven probes for 96 rows. For "c_jtab", row
// 54, it probes rows 47, 71, 59, 53, 56 and 54.
const RuntimeRoutine* find_runtime_routine(std::string_view name) {
    // Both bounds are inclusive and signed: for a name that sorts before the first row, hi ends at
    // -1, which an unsigned type would wrap to a huge index.
    int lo = 0, hi = int(kRuntimeRoutineCount) - 1;
    // Equality must stay in the test, since a range of one row still has to be probed.
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        // One three-way comparison decides between a match, the lower half and the upper half. It
        // compares bytes, with case, which is the order the rows are sorted in.
        int c = name.compare(kRoutines[mid].name);
        if (c == 0) return &kRoutines[mid];
        // Leaving mid itself out of the new range makes it shrink on every pass, so the loop ends
        // even when the name is absent.
        if (c < 0) hi = mid - 1; else lo = mid + 1;
    }
    // An unlisted name has no masks here, so a caller must test for null before using the row.
    return nullptr;
}

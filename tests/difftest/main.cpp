// vtdifftest: runs the random-program differential test.
//
//   vtdifftest [-n N] [-s SEED] [-j JOBS] [-r] [options]
//   vtdifftest --file PROGRAM.c [--want SIGNATURE] [-r]
//
// Programs are made from the seeds SEED, SEED+1, ... (a fresh seed when -s
// and VT_DIFFTEST_SEED are not given; the seeds are printed, so that a run
// can be repeated). Each failure is printed with its signature and the
// directory that keeps the program and its builds. Failures whose signature
// starts as a line of the known-faults list are reported but do not fail
// the run. The exit status is 0 when no other failure was found.
//
// With --file the given program is judged instead (the program of a failure,
// or a reducer's candidate): it prints the verdict, and with --want its exit
// status is 0 exactly when the signature starts with SIGNATURE.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "tests/difftest/difftest.h"

namespace {

using namespace difftest;

// Fills one Config from built-in defaults and the command line, then takes one of two paths. A
// program named with --file goes through run_file once, and its verdict becomes the exit status.
// Otherwise a pool of threads draws indexes from a shared counter, passes each seed to run_program
// and adds the verdict to one Totals under a mutex. The options, the known faults and the first
// seed are settled before the threads start, and the workers only read them. The summary is
// printed after the threads are joined. Bad usage exits with 2, which keeps it apart from the 1 of
// a failure.
const char* const kUsage =
    "usage: vtdifftest [options]\n"
    "  -n N            number of programs (default 30)\n"
    "  -s SEED         first seed (default: VT_DIFFTEST_SEED, or a fresh one)\n"
    "  -j JOBS         programs built at once (default 2)\n"
    "  -r              also build each program with avr-gcc and run it in simavr\n"
    "  --file F        judge the program F instead of generated ones\n"
    "  --want SIG      with --file: exit status 0 when the signature starts with SIG\n"
    "  --work DIR      directory of the programs (default: build/difftest/work)\n"
    "  --known FILE    known faults (default: tests/difftest/known_faults.txt; - for none)\n"
    "  --cycles N      cycle limit of a run (default 50000000)\n"
    "  --csmith OPTS   csmith size options instead of the default ones\n"
    "  --wide          wider programs: bit-fields, packed structures, larger\n"
    "                  functions and deeper pointers (csmith options after it)\n"
    "  --kit DIR       the tools of DIR/bin and the libraries of DIR/lib (a copy\n"
    "                  of a build tree's, so that a long run outlives rebuilds)\n"
    "  --keep          keep the directories of clean programs\n"
    "  --no-triage     do not look for the cause of a failure\n";

// Each finished program adds to exactly one of clean, skipped, known and failed, and with -r to
// one of the ref_ counters as well. The failures map is wider than the failed counter: it also
// takes known faults, and reference differences under a "[reference] " prefix. Its seeds stand in
// the order the programs finished, not in numeric order.
struct Totals {
    int clean = 0, skipped = 0, known = 0, failed = 0;
    int ref_clean = 0, ref_skipped = 0, ref_failed = 0;
    std::map<std::string, int> skip_reasons;
    std::map<std::string, std::vector<uint32_t>> failures;  // signature -> seeds
};

const char* kind_word(Verdict::Kind k) {
    return k == Verdict::Clean ? "clean" : k == Verdict::Skipped ? "skipped" : "FAILED";
}

std::string describe(const Verdict& v) {
    std::string text = kind_word(v.kind);
    if (!v.signature.empty()) text += " (" + v.signature + ")";
    if (v.kind == Verdict::Failed && !v.detail.empty()) text += "\n    " + v.detail;
    return text;
}

// Base 0 lets a seed be written as 0x10 (16) or 010 (8). errno is cleared first because strtoull
// sets it on overflow but does not reset it on success. The end pointer rejects text without
// digits and trailing characters such as "30x". The value is overwritten even when the result is
// false.
bool parse_number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 0);
    return errno == 0 && end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    config.kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    config.include_dir = std::string(VT_SOURCE_DIR) + "/tests/difftest/include";
    config.avr_platform = std::string(VT_SOURCE_DIR) + "/tests/difftest/avr_platform.c";
    config.work_dir = std::string(VT_BUILD_DIR) + "/difftest/work";
    config.csmith_options = default_csmith_options();
    std::string known_file = std::string(VT_SOURCE_DIR) + "/tests/difftest/known_faults.txt";
    unsigned long long count = 30, jobs = 2, first_seed = 0;
    // A flag of its own, because 0 is a valid seed and can't stand for "not given".
    bool seed_given = false;
    std::string file, want;
    // Kept apart from the text because an empty SIGNATURE is a prefix of every signature, so it
    // accepts any failure.
    bool want_given = false;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves the loop's own index on, so that the value is not read again as an option. A value
        // starting with "-" is taken as it stands, which is what makes "--known -" work.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "vtdifftest: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](unsigned long long& out) {
            const char* v = value();
            if (!parse_number(v, out)) {
                std::cerr << "vtdifftest: " << a << ": not a number: " << v << "\n";
                std::exit(2);
            }
        };
        if (a == "-n") number(count);
        else if (a == "-s") { number(first_seed); seed_given = true; }
        else if (a == "-j") number(jobs);
        else if (a == "-r") config.reference = true;
        else if (a == "--file") file = value();
        else if (a == "--want") { want = value(); want_given = true; }
        else if (a == "--work") config.work_dir = value();
        else if (a == "--known") known_file = value();
        else if (a == "--cycles") { unsigned long long c; number(c); config.cycle_limit = long(c); }
        else if (a == "--csmith") {
            std::istringstream words(value());
            config.csmith_options.clear();
            for (std::string w; words >> w;) config.csmith_options.push_back(w);
        }
        else if (a == "--wide") {
            // Replaces the whole list, so a --csmith given earlier is lost, while one given later
            // replaces the sizes and keeps the wide set of fixed options.
            config.wide = true;
            config.csmith_options = wide_csmith_options();
        }
        else if (a == "--kit") {
            std::string dir = value();
            config.kit.bin = dir + "/bin";
            config.kit.lib = dir + "/lib";
        }
        else if (a == "--keep") config.keep = true;
        else if (a == "--no-triage") config.triage = false;
        else if (a == "-h" || a == "--help") { std::cout << kUsage; return 0; }
        else { std::cerr << "vtdifftest: unknown option " << a << "\n" << kUsage; return 2; }
    }
    // With 0 jobs no thread would start, and the run would end with nothing tested and status 0.
    jobs = std::clamp(jobs, 1ull, 64ull);

    std::vector<KnownFault> known;
    if (known_file != "-") {
        if (!std::filesystem::exists(known_file)) {
            std::cerr << "vtdifftest: can't open " << known_file << "\n";
            return 2;
        }
        known = parse_known_faults(e2e::read_file(known_file));
    }

    if (!file.empty()) {
        // The directory is the same for every --file run, and is emptied first so that no files of
        // the last one remain. Runs at the same time each need their own --work.
        std::string dir = config.work_dir + "/file";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ProgramResult r = run_file(config, std::filesystem::absolute(file).string(), dir);
        std::cout << "kit: " << describe(r.verdict) << "\n";
        if (config.reference) std::cout << "reference: " << describe(r.reference) << "\n";
        // Without --want only the kit's verdict counts: a skipped program or a reference
        // difference still gives 0.
        if (!want_given) return r.verdict.kind == Verdict::Failed ? 1 : 0;
        // The reference is consulted only when the kit did not fail. Its signature is compared
        // without the "[reference] " prefix that the summary prints.
        const Verdict& v = config.reference && r.verdict.kind != Verdict::Failed ? r.reference : r.verdict;
        return v.kind == Verdict::Failed && v.signature.rfind(want, 0) == 0 ? 0 : 1;
    }

    if (!seed_given) {
        // A variable that is set but empty counts as not given.
        if (auto env = std::getenv("VT_DIFFTEST_SEED"); env && *env) {
            if (!parse_number(env, first_seed)) {
                std::cerr << "vtdifftest: VT_DIFFTEST_SEED is not a number: " << env << "\n";
                return 2;
            }
        } else {
            // Stays below 4000000000, which leaves room for over 294 million programs before the
            // 32-bit limit checked next.
            first_seed = std::random_device{}() % 4000000000u;
        }
    }
    // The worker narrows each seed to uint32_t. Starting at 4294967290, 30 programs would run past
    // that range, so the run is refused.
    if (first_seed + count > 0xFFFFFFFFull) {
        std::cerr << "vtdifftest: seeds are 32-bit numbers\n";
        return 2;
    }
    std::cout << "difftest: " << count << " programs from seed " << first_seed << " (repeat with -s " << first_seed
              << " or VT_DIFFTEST_SEED=" << first_seed << "), " << jobs << " at once"
              << (config.reference ? ", with the avr reference" : "") << std::endl;

    auto start = std::chrono::steady_clock::now();
    std::atomic<unsigned long long> next{0};
    std::mutex lock;
    Totals totals;
    auto worker = [&]() {
        for (;;) {
            // The atomic increment gives each index to one thread only. Each thread ends by
            // drawing one index past the last.
            unsigned long long k = next++;
            if (k >= count) return;
            uint32_t seed = uint32_t(first_seed + k);
            // Runs outside the lock, so that programs are built in parallel; the lock below covers
            // the counting and keeps each report in one piece.
            ProgramResult r = run_program(config, seed);
            std::lock_guard<std::mutex> guard(lock);
            std::string line = "seed " + std::to_string(seed) + ": ";
            const KnownFault* fault =
                r.verdict.kind == Verdict::Failed ? find_known_fault(known, r.verdict.signature) : nullptr;
            switch (r.verdict.kind) {
            case Verdict::Clean: ++totals.clean; break;
            case Verdict::Skipped: ++totals.skipped; ++totals.skip_reasons[r.verdict.signature]; break;
            case Verdict::Failed:
                (fault ? totals.known : totals.failed)++;
                totals.failures[r.verdict.signature].push_back(seed);
                break;
            }
            if (fault) line += "known fault (" + fault->reason + "): " + r.verdict.signature;
            else line += describe(r.verdict);
            if (r.verdict.kind == Verdict::Failed) line += "\n    in " + r.dir;
            if (config.reference) {
                switch (r.reference.kind) {
                case Verdict::Clean: ++totals.ref_clean; break;
                case Verdict::Skipped: ++totals.ref_skipped; break;
                case Verdict::Failed:
                    // Leaves totals.failed alone, so a reference difference does not change the
                    // exit status.
                    ++totals.ref_failed;
                    totals.failures["[reference] " + r.reference.signature].push_back(seed);
                    break;
                }
                line += "\n    reference: " + describe(r.reference);
                // The kit's own failure has already printed the directory.
                if (r.reference.kind == Verdict::Failed && r.verdict.kind != Verdict::Failed)
                    line += "\n    in " + r.dir;
            }
            std::cout << line << std::endl;
        }
    };
    std::vector<std::thread> threads;
    for (unsigned long long t = 0; t < jobs; ++t) threads.emplace_back(worker);
    // After the joins no thread touches totals, so the summary reads it without the lock.
    for (std::thread& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::cout << "\ndifftest: " << count << " programs in " << int(seconds) << " s: " << totals.clean << " clean, "
              << totals.skipped << " skipped, " << totals.known << " known faults, " << totals.failed << " failed\n";
    for (const auto& [reason, n] : totals.skip_reasons) std::cout << "  skipped " << n << ": " << reason << "\n";
    for (const auto& [signature, seeds] : totals.failures) {
        std::cout << "  " << seeds.size() << " x " << signature << ": seeds";
        for (size_t i = 0; i < seeds.size() && i < 12; ++i) std::cout << " " << seeds[i];
        if (seeds.size() > 12) std::cout << " ...";
        std::cout << "\n";
    }
    if (config.reference)
        std::cout << "  reference: " << totals.ref_clean << " agree, " << totals.ref_failed << " differ, "
                  << totals.ref_skipped << " skipped (leads, not verdicts)\n";
    // Known faults count as skipped here: 25 clean, 2 skipped, 2 known and 1 failed give "25
    // passed, 1 failed, 4 skipped".
    std::cout << "difftest: " << totals.clean << " passed, " << totals.failed << " failed, "
              << totals.skipped + totals.known << " skipped" << std::endl;
    return totals.failed == 0 ? 0 : 1;
}

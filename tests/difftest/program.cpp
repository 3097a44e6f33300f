// One program from start to end: generated, built six ways, judged, the
// cause of a failure looked for, and compared with the reference.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "tests/difftest/difftest.h"

namespace difftest {

namespace {

std::string build_dir_name(const BuildSpec& build) {
    std::string name = build.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Only the arithmetic wrappers the program calls are compiled: the others
// would take 2 KB of the chip's 16 KB of code.
bool select_wrappers(const std::string& path) {
    std::string text = e2e::read_file(path);
    static const std::regex wrapper(R"(\bsafe_\w+_func_\w+)");
    std::set<std::string> used;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), wrapper); it != std::sregex_iterator(); ++it)
        used.insert(it->str());
    std::string defines = "#define DT_ONLY_USED\n";
    for (const std::string& name : used) defines += "#define DT_USE_" + name + "\n";
    size_t at = text.find("#include \"csmith.h\"");
    if (at == std::string::npos) return false;
    text.insert(at, defines);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

std::string value_text(const std::string& checksum, int status) {
    return status == 0 ? checksum : checksum + " status " + std::to_string(status);
}

// The reference against the kit's builds.
Verdict compare_with_reference(const Config& config, const std::string& source, const std::string& dir,
                               const std::array<BuildOutcome, kBuildCount>& outcomes, Verdict& kit) {
    if (kit.kind == Verdict::Skipped) return {Verdict::Skipped, kit.signature, ""};
    bool ran = std::any_of(outcomes.begin(), outcomes.end(),
                           [](const BuildOutcome& o) { return o.kind == BuildOutcome::Ran; });
    if (!ran) return {Verdict::Skipped, "no build of the kit ran", ""};
    ReferenceOutcome ref = run_reference(config, source, dir + "/avr");
    if (ref.kind == ReferenceOutcome::Skipped) return {Verdict::Skipped, ref.message, ""};
    if (ref.kind == ReferenceOutcome::Failed) return {Verdict::Failed, "reference: " + ref.message, ""};
    if (kit.kind == Verdict::Failed) {
        kit.detail += "; avr: " + ref.checksum;  // which side the reference takes
        return {Verdict::Skipped, "the kit's builds differ", ""};
    }
    if (kit.kind != Verdict::Clean) return {Verdict::Skipped, kit.signature, ""};
    // The checksums only: the reference's exit status is not seen.
    const BuildOutcome& first = outcomes[0];
    if (first.checksum == ref.checksum) return {Verdict::Clean, "", ""};
    Verdict v{Verdict::Failed, "reference differs", "kit: " + value_text(first.checksum, first.status) +
                                                         "; avr -O1: " + ref.checksum};
    if (!config.triage) return v;
    // An optimiser of the reference that takes an overflow the generator did
    // not foresee for 16 bits as undefined gives another result at -O0.
    ReferenceOutcome plain = run_reference(config, source, dir + "/avr_O0", "-O0");
    if (plain.kind == ReferenceOutcome::Ran && plain.checksum != ref.checksum) {
        v.signature += ": avr -O0 and -O1 differ";
        v.detail += "; avr -O0: " + plain.checksum;
        return v;
    }
    // The kit's parser passes, one at a time.
    for (const char* option : {"-cp", "-nc", "-ns"}) {
        BuildOutcome o = run_build(config, source, dir + "/triage", kBuilds[0], {std::string("-p") + option});
        if (o.kind == BuildOutcome::Ran && o.checksum == ref.checksum) {
            v.signature += std::string(": kit agrees with -p") + option;
            return v;
        }
    }
    return v;
}

}  // namespace

ProgramResult run_file(const Config& config, const std::string& source, const std::string& dir,
                       const std::string& twin) {
    ProgramResult result;
    result.dir = dir;
    std::array<BuildOutcome, kBuildCount> outcomes;
    for (size_t i = 0; i < kBuildCount; ++i)
        outcomes[i] = run_build(config, source, dir + "/" + build_dir_name(kBuilds[i]), kBuilds[i]);

    // A build that reaches the cycle limit where another ends gets a limit ten
    // times the other's count (a build without optimiser is slower).
    long most = 0;
    for (const BuildOutcome& o : outcomes)
        if (o.kind == BuildOutcome::Ran) most = std::max(most, o.cycles);
    long retry_limit = std::min(most * 10, config.cycle_limit * 20);
    for (size_t i = 0; i < kBuildCount; ++i)
        if (outcomes[i].kind == BuildOutcome::Timeout && most > 0 && retry_limit > config.cycle_limit)
            outcomes[i] = run_build(config, source, dir + "/" + build_dir_name(kBuilds[i]), kBuilds[i], {}, retry_limit);

    result.verdict = judge(outcomes);
    if (config.triage) triage(config, source, dir, outcomes, result.verdict);
    if (!twin.empty() && result.verdict.kind == Verdict::Clean) {
        const BuildOutcome prototyped = run_build(config, twin, dir + "/prototyped", kBuilds[0]);
        const BuildOutcome& first = outcomes[0];
        if (prototyped.kind == BuildOutcome::Ran &&
            (prototyped.checksum != first.checksum || prototyped.status != first.status))
            result.verdict = {Verdict::Failed, "old-style definitions differ",
                              "old-style: " + value_text(first.checksum, first.status) +
                                  "; prototyped: " + value_text(prototyped.checksum, prototyped.status)};
    }
    if (config.reference) result.reference = compare_with_reference(config, source, dir, outcomes, result.verdict);
    return result;
}

ProgramResult run_program(const Config& config, uint32_t seed) {
    std::string dir = config.work_dir + "/" + std::to_string(seed);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::string source = dir + "/p" + std::to_string(seed) + ".c";
    ProgramResult result;
    Generated generated = generate_program(config, seed, source);
    if (generated.ok && (!select_wrappers(source) || (!generated.twin.empty() && !select_wrappers(generated.twin))))
        generated = {false, "no #include \"csmith.h\"", ""};
    if (!generated.ok) {
        result.verdict = {Verdict::Skipped, "generator: " + generated.reason, ""};
        result.reference = {Verdict::Skipped, "not made", ""};
    } else {
        result = run_file(config, source, dir, generated.twin);
    }
    result.seed = seed;
    result.dir = dir;
    bool clean = result.verdict.kind != Verdict::Failed &&
                 (!config.reference || result.reference.kind != Verdict::Failed);
    if (clean && !config.keep) std::filesystem::remove_all(dir, ec);
    return result;
}

}  // namespace difftest

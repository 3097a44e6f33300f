// The six builds of the kit, what each one's result says, and the verdict
// on a program from the six.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "tests/difftest/difftest.h"

namespace difftest {

// Turns the builds of one random program into a single verdict. run_build makes and runs a source
// for one row of this table, and classify sorts the result by the stage that failed, using the log
// and the printed checksum. judge takes the outcomes in the order of the table, since it names
// outcome i after row i. Its signature leaves out build names, which go into the detail, so
// find_known_fault can match it against the prefixes that parse_known_faults read.
const std::array<BuildSpec, kBuildCount> kBuilds = {{
    {"hcs12 on", 2, true, false},
    {"hcs12 off", 2, false, false},
    {"hcs12 np", 2, true, true},
    {"hcs12x on", 3, true, false},
    {"hcs12x off", 3, false, false},
    {"hcs12x np", 3, true, true},
}};

// The parser's optional passes off: no flow analysis of locals, no constant
// propagation or const replacement, locals in declaration order.
const std::vector<std::string> kPassesOffOptions = {"-ns", "-nc", "-s"};

// The checksum must fill a whole line, in upper-case hex digits; the first such line counts.
// "checksum = 1A2B\r\n" gives "1A2B".
std::string checksum_of(std::string_view output) {
    static const std::regex line(R"((?:^|\n)checksum = ([0-9A-F]+)\r?(?:\n|$))");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_search(output.begin(), output.end(), m, line)) return "";
    return m[1].str();
}

std::string first_error(std::string_view log) {
    // "#error vpm12 FILE:LINE(COL) text" or "#error vgm12 FILE:LINE<tab>text";
    // the other programs write "program: text".
    static const std::regex error(R"(^#error (\S+) \S*?:\d+(?:\([^)]*\))?\s*(.*?)\s*$)");
    static const std::regex plain(R"(^(v[a-z]+12|vbind|vsim): (.*?)\s*$)");
    std::istringstream in{std::string(log)};
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, error) || std::regex_match(line, m, plain)) {
            // The code generator names the node and function: ">164<@func_30() PANIC! ARG".
            static const std::regex where(R"(^>\d+<\S*\(\)\s*)");
            // Without this prefix the same fault in another function gives the same text:
            // ">164<@func_30() PANIC! ARG" from vgm12 becomes "vgm12: PANIC! ARG". judge compares
            // these messages between builds.
            return m[1].str() + ": " + std::regex_replace(m[2].str(), where, "");
        }
    }
    return "";
}

BuildOutcome classify(const e2e::RunResult& r) {
    BuildOutcome o;
    o.cycles = r.cycles;
    o.status = r.status;
    if (r.failed_stage == "compile") {
        o.kind = BuildOutcome::CompileError;
        o.message = first_error(r.log);
        // This line has no colon after the program name, so first_error passes over it; it is
        // tested first and replaces whatever message was found.
        if (r.log.rfind("vtm12 status 124", 0) == 0) o.message = "vtm12: time limit (a pass hangs)";
        else if (o.message.empty()) o.message = "vtm12: a pass stopped without a message";
        return o;
    }
    if (r.failed_stage == "link") {
        o.message = first_error(r.log);
        // An overflow is a limit of the chip and not a fault of the kit: judge skips TooBig but
        // fails a LinkError.
        bool overflow = r.log.find("overflow") != std::string::npos;
        o.kind = overflow ? BuildOutcome::TooBig : BuildOutcome::LinkError;
        if (o.message.empty()) o.message = "vbind: failed without a message";
        return o;
    }
    o.checksum = checksum_of(r.out);
    if (r.status == 124 || r.log.find("cycle limit reached") != std::string::npos) {
        o.kind = BuildOutcome::Timeout;
        return o;
    }
    // The simulator's own message is added when there is one, as in "run: no checksum, status 1
    // (vsim: wai with no interrupt source)".
    if (o.checksum.empty()) {
        o.kind = BuildOutcome::RunError;
        o.message = "run: no checksum, status " + std::to_string(r.status);
        std::string m = first_error(r.log);
        if (!m.empty()) o.message += " (" + m + ")";
        return o;
    }
    // A nonzero exit status with a checksum still counts as Ran; value_of makes the status part of
    // what is compared.
    o.kind = BuildOutcome::Ran;
    return o;
}

BuildOutcome run_build(const Config& config, const std::string& source, const std::string& dir,
                       const BuildSpec& build, const std::vector<std::string>& driver_options, long cycle_limit) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    e2e::BuildOptions options;
    options.type = build.type;
    options.optimise = build.optimise;
    if (build.passes_off) options.parser_options = kPassesOffOptions;
    options.driver_options = {"-i" + config.include_dir};
    options.driver_options.insert(options.driver_options.end(), driver_options.begin(), driver_options.end());
    // Zero or less takes the limit of the config; a caller can pass another to repeat a build that
    // timed out.
    options.cycle_limit = cycle_limit > 0 ? cycle_limit : config.cycle_limit;
    options.time_limit = config.time_limit;
    return classify(e2e::compile_link_run(config.kit, source, dir, options));
}

namespace {

std::string value_of(const BuildOutcome& o) {
    std::string v = o.checksum;
    if (o.status != 0) v += " status " + std::to_string(o.status);
    return v;
}

}  // namespace

Verdict judge(const std::array<BuildOutcome, kBuildCount>& outcomes) {
    // An error of the kit is a failure whatever the other builds did.
    auto is_error = [](const BuildOutcome& o) {
        return o.kind == BuildOutcome::CompileError || o.kind == BuildOutcome::LinkError ||
               o.kind == BuildOutcome::RunError;
    };
    // The first failing build sets the signature; builds with the same message are named beside
    // it, as in "hcs12 on, hcs12 np: vgm12: PANIC! ARG". Other messages are not reported.
    for (const BuildOutcome& o : outcomes) {
        if (!is_error(o)) continue;
        std::string names;
        for (size_t i = 0; i < kBuildCount; ++i)
            if (is_error(outcomes[i]) && outcomes[i].message == o.message)
                names += (names.empty() ? "" : ", ") + std::string(kBuilds[i].name);
        return {Verdict::Failed, o.message, names + ": " + o.message};
    }
    // One build that does not fit skips the whole program, but only after errors have been ruled
    // out. From here on each outcome is Ran or Timeout.
    for (const BuildOutcome& o : outcomes)
        if (o.kind == BuildOutcome::TooBig) return {Verdict::Skipped, "too big for the chip", ""};
    std::vector<std::string> hung, finished;
    for (size_t i = 0; i < kBuildCount; ++i)
        (outcomes[i].kind == BuildOutcome::Timeout ? hung : finished).push_back(kBuilds[i].name);
    if (finished.empty()) return {Verdict::Skipped, "cycle limit", ""};

    // Builds grouped by what they printed.
    std::map<std::string, std::vector<std::string>> groups;
    // A checksum holds only digits and upper-case letters, so the key "cycle limit" cannot meet a
    // real value. Hung and finished builds thus never share a group, and a single group means that
    // all ran and agreed.
    for (size_t i = 0; i < kBuildCount; ++i)
        groups[outcomes[i].kind == BuildOutcome::Timeout ? "cycle limit" : value_of(outcomes[i])].push_back(
            kBuilds[i].name);
    if (groups.size() == 1) return {Verdict::Clean, "", ""};
    std::string detail;
    for (const auto& [value, names] : groups) {
        if (!detail.empty()) detail += "; ";
        for (size_t k = 0; k < names.size(); ++k) detail += (k ? ", " : "") + names[k];
        detail += ": " + value;
    }
    // A hang takes precedence over checksums that differ among the finished builds.
    if (!hung.empty()) return {Verdict::Failed, "hangs where other builds end", detail};
    return {Verdict::Failed, "checksums differ", detail};
}

std::vector<KnownFault> parse_known_faults(std::string_view text) {
    std::vector<KnownFault> known;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Without a tab the whole line is the signature and the reason stays empty.
        size_t tab = line.find('\t');
        KnownFault k;
        k.signature = line.substr(0, tab);
        if (tab != std::string::npos) k.reason = line.substr(line.find_first_not_of("\t ", tab) == std::string::npos
                                                                 ? line.size()
                                                                 : line.find_first_not_of("\t ", tab));
        while (!k.signature.empty() && k.signature.back() == ' ') k.signature.pop_back();
        // An empty signature would be a prefix of every failure and excuse them all, so a line
        // that starts with a tab is dropped.
        if (!k.signature.empty()) known.push_back(k);
    }
    return known;
}

// The first matching entry wins, so a longer prefix must stand before a shorter one to be found.
// The pointer leads into `known` and lasts only while that vector is unchanged.
const KnownFault* find_known_fault(const std::vector<KnownFault>& known, std::string_view signature) {
    for (const KnownFault& k : known)
        if (signature.substr(0, k.signature.size()) == k.signature) return &k;
    return nullptr;
}

}  // namespace difftest

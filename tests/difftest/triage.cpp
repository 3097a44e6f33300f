// Looking for the cause of a checksum disagreement: the builds are made
// again with parts of the kit switched off until the odd build prints what
// the others print. The causes become the failure's signature, so that
// failures of one fault group together.
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "tests/difftest/difftest.h"
#include "tools/optim/rules.h"

namespace difftest {

namespace {

// What a build printed, or that it ran into the cycle limit; "" for an error.
std::string triage_value_of(const BuildOutcome& o) {
    if (o.kind == BuildOutcome::Timeout) return "cycle limit";
    return o.kind == BuildOutcome::Ran ? o.checksum + "/" + std::to_string(o.status) : "";
}

std::string join(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += id;
    return text;
}

// The optimiser's rules that -d can switch off: the rows of its rule index
// that have a function (Z0 has none: it is a variant that -d switches on).
// All of them in one -d fit the 255 characters of the .info text the
// optimiser writes its options into.
}  // namespace

std::vector<std::string> optimiser_rule_ids() {
    std::vector<std::string> ids;
    for (const RuleEntry& rule : rule_index())
        if (rule.fn) ids.push_back(rule.id);
    return ids;
}

namespace {

struct Rebuilder {
    const Config& config;
    const std::string& source;
    std::string dir;

    BuildOutcome outcome(const BuildSpec& build, const std::vector<std::string>& driver_options) {
        return run_build(config, source, dir + "/triage", build, driver_options);
    }
    std::string value(const BuildSpec& build, const std::vector<std::string>& driver_options) {
        return triage_value_of(outcome(build, driver_options));
    }
};

// What the search for a rule answers when the build, made again as it
// was, no longer shows what it showed: the first outcome did not come from
// the program (a tool that could not be started on a loaded machine, a
// tool whose output varies), and no rule is to blame.
constexpr const char* kNotReproduced = "not reproduced on a rebuild";

// The optimiser rule whose switching off makes `good` true of the build:
// "rule L7", "several rules together", kNotReproduced when the build made
// again as it was is good already, or "" when switching them all off does
// not make it so.
std::string find_rule(Rebuilder& r, const BuildSpec& build, const std::function<bool(const BuildOutcome&)>& good) {
    if (good(r.outcome(build, {}))) return kNotReproduced;
    auto fixes = [&](const std::vector<std::string>& ids) { return good(r.outcome(build, {"-o-d" + join(ids)})); };
    std::vector<std::string> candidates = optimiser_rule_ids();
    if (!fixes(candidates)) return "";
    while (candidates.size() > 1) {
        std::vector<std::string> low(candidates.begin(), candidates.begin() + long(candidates.size() / 2));
        std::vector<std::string> high(candidates.begin() + long(candidates.size() / 2), candidates.end());
        if (fixes(low)) candidates = low;
        else if (fixes(high)) candidates = high;
        else return "several rules together";
    }
    return "rule " + candidates.front();
}

std::string find_rule(Rebuilder& r, const BuildSpec& build, const std::string& target) {
    return find_rule(r, build, [&](const BuildOutcome& o) { return triage_value_of(o) == target; });
}

std::string find_pass(Rebuilder& r, const BuildSpec& build, const std::string& target) {
    BuildSpec passes_on = build;
    passes_on.passes_off = false;
    for (const std::string& option : kPassesOffOptions)
        if (r.value(passes_on, {"-p" + option}) == target) return option;
    return "";
}

// The assembly text of `build` (its .s beside a copy of the source).
std::string assembly_of(const Config& config, const std::string& source, const std::string& dir,
                        const BuildSpec& build) {
    std::string copy = dir + "/triage/asm.c";
    std::error_code ec;
    std::filesystem::create_directories(dir + "/triage", ec);
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ec);
    e2e::BuildOptions options;
    options.type = build.type;
    options.optimise = build.optimise;
    if (build.passes_off) options.parser_options = kPassesOffOptions;
    options.driver_options = {"-i" + config.include_dir, "-s"};
    options.time_limit = config.time_limit;
    std::string log;
    if (e2e::compile_only(config.kit, copy, dir + "/triage", options, &log) != 0) return "";
    return e2e::read_file(dir + "/triage/asm.s");
}

bool global_on_stack(const Config& config, const std::string& source, const std::string& dir) {
    // An operand "_name,s" takes the address of a global as an offset from
    // the stack pointer.
    static const std::regex operand(R"(\s_\w+(?:[+-]\d+)?,s\b)");
    return std::regex_search(assembly_of(config, source, dir, kBuilds[0]), operand);
}

bool is_error(const BuildOutcome& o) {
    return o.kind == BuildOutcome::CompileError || o.kind == BuildOutcome::LinkError ||
           o.kind == BuildOutcome::RunError;
}

// An error that only optimised builds give: which rule makes it? An
// assembler error on text with a branch spliced into another line is named
// for that.
void triage_error(Rebuilder& r, const std::array<BuildOutcome, kBuildCount>& outcomes, Verdict& verdict) {
    const std::string message = verdict.signature;
    const BuildSpec* first = nullptr;
    bool optimised_only = true;
    for (size_t i = 0; i < kBuildCount; ++i) {
        bool failed = is_error(outcomes[i]) && outcomes[i].message == message;
        if (failed && !kBuilds[i].optimise) optimised_only = false;
        if (failed && !first) first = &kBuilds[i];
    }
    if (!first) return;
    if (message.rfind("vam12:", 0) == 0 &&
        has_spliced_branch(assembly_of(r.config, r.source, r.dir, *first))) {
        verdict.signature = "garbled branch text (" + message + ")";
        return;
    }
    if (!optimised_only) return;
    std::string rule =
        find_rule(r, *first, [&](const BuildOutcome& o) { return !(is_error(o) && o.message == message); });
    if (rule == kNotReproduced) verdict.signature += " (" + rule + ")";
    else if (!rule.empty()) verdict.signature += ": optimiser " + rule;
}

}  // namespace

bool has_spliced_branch(std::string_view assembly) {
    static const std::regex branch(R"(b(?:ne|eq|cc|cs|ge|gt|hi|hs|le|lo|ls|lt|mi|pl|vc|vs|ra|rn))");
    static const std::regex mnemonic(R"([ltid]?b(?:ne|eq|cc|cs|ge|gt|hi|hs|le|lo|ls|lt|mi|pl|vc|vs|ra|rn))");
    std::istringstream in{std::string(assembly)};
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';' || line[0] == '*') continue;
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        size_t op = std::isspace(static_cast<unsigned char>(line[0])) ? 0 : 1;  // after a label
        for (size_t k = op; k < tokens.size(); ++k) {
            if (tokens[k][0] == ';') break;  // a comment
            if (k == op && std::regex_match(tokens[k], mnemonic)) continue;
            if (std::regex_search(tokens[k], branch)) return true;
        }
    }
    return false;
}

void triage(const Config& config, const std::string& source, const std::string& dir,
            const std::array<BuildOutcome, kBuildCount>& outcomes, Verdict& verdict) {
    if (verdict.kind != Verdict::Failed) return;
    Rebuilder r{config, source, dir};
    if (verdict.signature != "checksums differ" && verdict.signature != "hangs where other builds end") {
        triage_error(r, outcomes, verdict);
        return;
    }

    // A stack that runs into the data makes the builds differ by their frame
    // sizes: with the stack check on, such a program ends with status 139.
    for (const BuildSpec& build : kBuilds) {
        if (r.outcome(build, {"-gck"}).status == 139) {
            verdict = {Verdict::Skipped, "stack overflow", verdict.detail};
            return;
        }
    }

    std::set<std::string> causes;
    std::string per_chip[2];
    for (int chip = 0; chip < 2; ++chip) {
        const BuildSpec& on = kBuilds[size_t(chip) * 3];
        const BuildSpec& np = kBuilds[size_t(chip) * 3 + 2];
        std::string v_on = triage_value_of(outcomes[size_t(chip) * 3]), v_off = triage_value_of(outcomes[size_t(chip) * 3 + 1]),
                    v_np = triage_value_of(outcomes[size_t(chip) * 3 + 2]);
        per_chip[chip] = v_on == v_off && v_on == v_np ? v_on : "";
        if (v_on.empty() || v_off.empty() || v_np.empty()) continue;
        if (v_on == v_off && v_off == v_np) continue;
        if (v_on != v_off) {
            // The optimiser: which rule turns "on" into "off"?
            std::string rule = find_rule(r, on, v_off);
            if (rule == kNotReproduced) causes.insert(rule);
            else if (!rule.empty()) causes.insert("optimiser " + rule);
            else if (v_np == v_off) causes.insert("optimiser on differs");
            else if (v_np == v_on) causes.insert("optimiser off differs");
            else causes.insert("all three differ");
        } else {
            std::string rule = find_rule(r, np, v_on);
            if (rule == kNotReproduced) {
                causes.insert(rule);
            } else if (!rule.empty()) {
                causes.insert("optimiser " + rule + " with passes off");
            } else {
                std::string pass = find_pass(r, np, v_np);
                causes.insert(pass.empty() ? "parser passes off differ" : "parser pass " + pass + " differs");
            }
        }
    }
    if (!per_chip[0].empty() && !per_chip[1].empty() && per_chip[0] != per_chip[1]) {
        causes.insert(global_on_stack(config, source, dir) ? "hcs12 vs hcs12x: a global as a stack offset"
                                                           : "hcs12 vs hcs12x");
    }
    std::string text;
    for (const std::string& c : causes) text += (text.empty() ? "" : "; ") + c;
    if (!text.empty()) verdict.signature += ": " + text;
}

}  // namespace difftest

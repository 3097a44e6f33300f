// The independent reference: avr-gcc (int of 16 bits, plain char signed,
// long of 32 bits, as in this kit) and the ATmega1284P (16 KB of RAM) in
// simavr. Its disagreements are leads to reduce, not verdicts: it stores
// bytes low first, and its optimiser may take a 16-bit overflow the
// generator did not foresee as undefined (-fwrapv keeps that away).
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/difftest/difftest.h"

namespace difftest {

namespace {

const char* const kMcu = "atmega1284p";

}  // namespace

std::string reference_output(std::string_view messages) {
    static const std::regex line(R"(^(?:\x1b\[[0-9;]*m)*(.*)\.(?:\x1b\[[0-9;]*m)*$)");
    std::string out;
    std::istringstream in{std::string(messages)};
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (text.find("\x1b[32m") == std::string::npos) continue;
        if (std::regex_match(text, m, line)) out += m[1].str() + "\n";
    }
    return out;
}

ReferenceOutcome run_reference(const Config& config, const std::string& source, const std::string& dir,
                               const char* optimisation) {
    ReferenceOutcome r;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string elf = dir + "/p.elf", log = dir + "/avr.log";
    std::string compile = "timeout " + std::to_string(config.time_limit) + " avr-gcc -mmcu=" + kMcu + " " +
                          optimisation +
                          " -fwrapv -fno-strict-aliasing -w -DDT_PLATFORM_BEGIN=dt_avr_begin "
                          "-DDT_PLATFORM_END=dt_avr_end -I" +
                          e2e::quote(config.include_dir) + " -o " + e2e::quote(elf) + " " + e2e::quote(source) + " " +
                          e2e::quote(config.avr_platform) + " > " + e2e::quote(log) + " 2>&1";
    if (e2e::shell(compile) != 0) {
        std::string text = e2e::read_file(log);
        r.message = "avr-gcc: " + text.substr(0, text.find('\n'));
        // A program too big for the chip's memory is no lead.
        r.kind = text.find("overflowed") != std::string::npos ? ReferenceOutcome::Skipped : ReferenceOutcome::Failed;
        if (r.kind == ReferenceOutcome::Skipped) r.message = "too big for the reference";
        return r;
    }
    std::string out = dir + "/avr.out";
    int status = e2e::shell("timeout " + std::to_string(config.reference_time_limit) + " simavr -m " + kMcu + " -f 16000000 " +
                            e2e::quote(elf) + " > /dev/null 2> " + e2e::quote(out));
    r.checksum = checksum_of(reference_output(e2e::read_file(out)));
    if (status == 124) {
        r.kind = ReferenceOutcome::Skipped;
        r.message = "time limit of the reference";
    } else if (r.checksum.empty()) {
        r.kind = ReferenceOutcome::Failed;
        r.message = "simavr: no checksum, status " + std::to_string(status);
    } else {
        r.kind = ReferenceOutcome::Ran;
    }
    return r;
}

}  // namespace difftest

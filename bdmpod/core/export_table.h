// The exported functions as data: each export's name and the rule by which
// it catches failures, in the order of the export list; and the guard that
// every export runs its work in. The rules:
//   A   command failures: link failed, result 0 (other failures the same)
//   AF  as A, and file-input errors: result 0 with the link untouched
//   B   every failure: link failed, result 0
//   C   every failure: result 0, link untouched
//   D   command failures: result 0, link untouched (other failures the same)
//   W   every failure: two warning lines to the host with the tag, failure value
//   S   every failure swallowed
//   N   no handler of its own: a command failure leaves the link failed, any
//       failure gives result 0 (nothing may leave an export)
//   Dlg the connection dialog export, which handles its own failures
#pragma once

#include <cstdint>
#include <string_view>

#include "bdmpod/core/errors.h"
#include "bdmpod/core/library.h"

namespace bdmpod {

enum class Rule : uint8_t { A, AF, B, C, D, W, S, N, Dlg };

struct ExportRow {
    const char* name;
    Rule rule;
    const char* tag;  // warning tag of rule W
};

constexpr int kExportCount = 70;
extern const ExportRow kExports[kExportCount];

// The row of an export by name; nullptr when there is none.
const ExportRow* FindExport(std::string_view name);

// A failure of the chosen kind raised at the start of the named export's
// work, once: the error model's test seam.
enum class InjectedFailure : uint8_t { None, Command, File, Other };
void InjectExportFailure(std::string_view name, InjectedFailure kind);

// Applies the row's rule to a caught failure; `command` and `file` tell
// the failure's class, `message` its text.
void ExportFailed(const ExportRow& row, bool command, bool file, std::string_view message);
void RaiseInjectedFailure(const ExportRow& row);

template <class Result, class Body>
Result RunExport(const char* name, Result failure, Body&& body)
{
    static const ExportRow* const row = FindExport(name);
    try {
        AttachOnFirstUse();
        RaiseInjectedFailure(*row);
        return body();
    } catch (const CommandException&) {
        ExportFailed(*row, true, false, "");
    } catch (const FileInputError& e) {
        ExportFailed(*row, false, true, e.what());
    } catch (const std::exception& e) {
        ExportFailed(*row, false, false, e.what());
    } catch (...) {
        ExportFailed(*row, false, false, "unknown failure");
    }
    return failure;
}

template <class Body>
void RunVoidExport(const char* name, Body&& body)
{
    RunExport<int>(name, 0, [&] {
        body();
        return 0;
    });
}

}  // namespace bdmpod

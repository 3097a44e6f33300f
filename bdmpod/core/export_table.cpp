/*
 * Holds the table that gives each export its failure rule, and applies that rule when the export's
 * work throws. RunExport looks up its row through FindExport, runs the body, and passes whatever
 * it catches to ExportFailed, which may mark the link failed by setting LinkStatus to 0 or send a
 * warning to the host. The caller's result does not come from here: RunExport returns the failure
 * value it was given. A single armed test failure is kept in two file-level variables, and
 * RaiseInjectedFailure throws it just before the body of the matching export runs.
 */
#include "bdmpod/core/export_table.h"

#include <string>

#include "bdmpod/core/host.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/trace.h"

namespace bdmpod {

// The number of rows has to equal kExportCount. Extra rows do not compile, but missing ones would
// leave rows with a null name, which FindExport compares as text. Rows of rule W carry a tag
// because ExportFailed passes it to the host warning; the other rules do not read the field.
const ExportRow kExports[kExportCount] = {
    // Host binding
    {"init_interface", Rule::C, nullptr},
    {"close_interface", Rule::S, nullptr},
    {"special_features", Rule::W, "QZ.438"},
    {"set_protocol_parameter", Rule::A, nullptr},
    {"execute_command", Rule::W, "QZ.35"},
    {"version", Rule::N, nullptr},
    {"get_dll_version", Rule::N, nullptr},
    {"get_cable_version", Rule::N, nullptr},
    // Ports
    {"get_enumerated_number_of_ports", Rule::B, nullptr},
    {"get_port_descriptor", Rule::C, nullptr},
    {"get_port_descriptor_short", Rule::C, nullptr},
    {"open_port", Rule::B, nullptr},
    {"close_port", Rule::N, nullptr},
    {"reenumerate_all_port_types", Rule::C, nullptr},
    {"query_number_of_parallel_ports", Rule::B, nullptr},
    {"query_number_of_usb_devices", Rule::B, nullptr},
    {"init_port", Rule::A, nullptr},
    {"init_port_usb", Rule::A, nullptr},
    {"init_port_address", Rule::N, nullptr},
    {"get_usb_port_device_serial_number", Rule::N, nullptr},
    // Connection and target state
    {"show_communication_dialog", Rule::Dlg, nullptr},
    {"pre_hardware_connect", Rule::C, nullptr},
    {"hardware_connect", Rule::C, nullptr},
    {"reset_cable", Rule::B, nullptr},
    {"clear_first_time_reset_of_cable", Rule::N, nullptr},
    {"check_revB_cable_or_later", Rule::N, nullptr},
    {"check_cable_error", Rule::N, nullptr},
    {"force_background_mode", Rule::A, nullptr},
    {"force_reset_only", Rule::N, nullptr},
    {"target_reset", Rule::C, nullptr},
    {"attempt_to_resync_to_device_no_reset", Rule::D, nullptr},
    {"get_target_state", Rule::W, "QZ.34"},
    // Speed
    {"preset_communication_speed", Rule::N, nullptr},
    {"read_communication_speed", Rule::N, nullptr},
    {"find_speed", Rule::A, nullptr},
    {"set_speed", Rule::A, nullptr},
    {"set_speed_no_reset", Rule::A, nullptr},
    // Run control and BDM registers
    {"test_for_freeze", Rule::A, nullptr},
    {"go_to_background", Rule::A, nullptr},
    {"resume", Rule::A, nullptr},
    {"single_step", Rule::A, nullptr},
    {"read_status", Rule::A, nullptr},
    {"write_control", Rule::A, nullptr},
    {"read_bd_byte", Rule::A, nullptr},
    {"write_bd_byte", Rule::A, nullptr},
    // Memory
    {"read_data_byte", Rule::A, nullptr},
    {"read_data_word", Rule::A, nullptr},
    {"read_data_long", Rule::A, nullptr},
    {"write_data_byte", Rule::A, nullptr},
    {"write_data_word", Rule::A, nullptr},
    {"write_data_long", Rule::A, nullptr},
    {"get_data_byte_block", Rule::A, nullptr},
    {"put_data_byte_block", Rule::A, nullptr},
    // Registers
    {"get_cpu_values", Rule::A, nullptr},
    {"put_cpu_values", Rule::A, nullptr},
    {"get_register", Rule::W, "QZ.12"},
    {"set_register", Rule::W, "QZ.13"},
    {"data_from_cpu_value", Rule::N, nullptr},
    // Loading
    {"load_bin_file", Rule::AF, nullptr},
    {"load_srec_file", Rule::AF, nullptr},
    // Host output and settings
    {"write_to_debug_ngs", Rule::S, nullptr},
    {"writeln_to_debug_ngs", Rule::S, nullptr},
    {"write_to_debug_ngs_error_color", Rule::S, nullptr},
    {"writeln_to_debug_ngs_error_color", Rule::S, nullptr},
    {"get_ini_string_ngs", Rule::S, nullptr},
    {"put_ini_string_ngs", Rule::S, nullptr},
    {"get_ini_integer_ngs", Rule::S, nullptr},
    {"put_ini_integer_ngs", Rule::S, nullptr},
    {"get_ini_boolean_ngs", Rule::S, nullptr},
    {"put_ini_boolean_ngs", Rule::S, nullptr},
};

namespace {
const ExportRow* injected_row = nullptr;
InjectedFailure injected_kind = InjectedFailure::None;
}  // namespace

// Compares names exactly, letter case included, and returns a pointer into kExports itself.
// RunExport keeps that pointer in a static and dereferences it without a test, so the name an
// export passes must have a row here.
const ExportRow* FindExport(std::string_view name)
{
    for (const ExportRow& row : kExports)
        if (name == row.name)
            return &row;
    return nullptr;
}

// There is one slot, so arming a second export replaces the first. A name without a row disarms
// whatever was set before.
void InjectExportFailure(std::string_view name, InjectedFailure kind)
{
    injected_row = FindExport(name);
    injected_kind = injected_row ? kind : InjectedFailure::None;
}

void RaiseInjectedFailure(const ExportRow& row)
{
    // Comparing addresses is enough, because both pointers come from FindExport and so point into
    // the same table.
    if (injected_row != &row || injected_kind == InjectedFailure::None)
        return;
    // The slot is emptied before the throw, so the failure is raised once and the next call of the
    // same export runs normally.
    InjectedFailure kind = injected_kind;
    injected_kind = InjectedFailure::None;
    injected_row = nullptr;
    switch (kind) {
    case InjectedFailure::Command: throw CommandException();
    case InjectedFailure::File: throw FileInputError("injected file error");
    case InjectedFailure::Other: throw std::runtime_error("injected failure");
    case InjectedFailure::None: break;
    }
}

// Runs inside the catch blocks of RunExport. The rules without an action here still stop the
// failure, since RunExport then returns its failure value.
void ExportFailed(const ExportRow& row, bool command, bool file, std::string_view message)
{
    switch (row.rule) {
    case Rule::A:
    case Rule::B: LinkStatus = 0; break;
    case Rule::AF:
        // A file that cannot be used says nothing about the pod, so only failures of another class
        // mark the link failed.
        if (!file)
            LinkStatus = 0;
        break;
    case Rule::N:
        if (command)
            LinkStatus = 0;
        break;
    case Rule::W:
        // The name is tested because rule W is shared by several exports and the trace line
        // belongs to this one alone.
        if (std::string_view(row.name) == "execute_command" && TraceOn())
            TraceLine("EXCEPTION OCCURED!!!!!");
        WriteExceptionWarning(row.tag, message);
        break;
    case Rule::C:
    case Rule::D:
    case Rule::S:
    case Rule::Dlg: break;
    }
}

}  // namespace bdmpod

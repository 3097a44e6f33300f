// The exports: the table of names and rules, the error model of every
// export under a failed command and another failure, and the edge cases of
// the host binding, the ports and the connection paths.
#include <functional>
#include <set>

#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/export_table.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

using namespace bdmpod;

// The counts of the nine rules add up to the 70 names, so a changed rule or an added export makes
// at least one of these numbers fail.
TEST(ExportTable, SeventyExportsWithTheirRules)
{
    std::map<Rule, int> counts;
    std::set<std::string> names;
    for (const ExportRow& row : kExports) {
        ++counts[row.rule];
        // insert gives false for a name that is already there, so a doubled row is reported by its
        // name.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        // A rule W export answers a failure with a warning line that carries its tag, so the tag
        // is required there and must be absent elsewhere.
        EXPECT_EQ(row.rule == Rule::W, row.tag != nullptr) << row.name;
    }
    EXPECT_EQ(names.size(), 70u);
    EXPECT_EQ(counts[Rule::A], 25);
    EXPECT_EQ(counts[Rule::AF], 2);
    EXPECT_EQ(counts[Rule::B], 5);
    EXPECT_EQ(counts[Rule::C], 7);
    EXPECT_EQ(counts[Rule::D], 1);
    EXPECT_EQ(counts[Rule::W], 5);
    EXPECT_EQ(counts[Rule::S], 11);
    EXPECT_EQ(counts[Rule::N], 13);
    EXPECT_EQ(counts[Rule::Dlg], 1);
    EXPECT_STREQ(FindExport("special_features")->tag, "QZ.438");
    EXPECT_STREQ(FindExport("execute_command")->tag, "QZ.35");
    EXPECT_STREQ(FindExport("get_target_state")->tag, "QZ.34");
    EXPECT_STREQ(FindExport("get_register")->tag, "QZ.12");
    EXPECT_STREQ(FindExport("set_register")->tag, "QZ.13");
}

// One row per export: how to call it, what it returns on failure, and how
// it treats a failed command and another failure (from the export list):
// 'L' link failed, 'K' link kept, 'W' warning lines (link kept).
struct Row {
    // Must be spelled as in the export table: both FindExport and the failure injection are given
    // this name.
    const char* name;
    // One return type serves all exports: those without a result are wrapped to return 0, and some
    // text results are reduced to their first character, so that 0 stands for an empty text.
    std::function<int64_t()> call;
    // Mostly 0, but execute_command gives -1, version still gives a text, and the integer and
    // boolean settings give back the caller's default, here 3 and 1.
    int64_t failure;
    char command;
    char other;
};

// Storage for the pointer arguments of the calls below. It sits at namespace scope because those
// calls capture nothing and are kept in a static table.
uint8_t g_byte = 1;
uint16_t g_word = 1;
int32_t g_long = 0;
int32_t g_pc = 0;
uint16_t g_sp, g_x, g_y, g_ccr;
uint8_t g_a, g_b, g_block[8];
// A length byte comes before the characters, so this is the one-letter text "a", with no closing
// zero.
const unsigned char g_pstr[] = {1, 'a'};
// Room for the length byte and the 255 characters it can count.
unsigned char g_result[256];

const std::vector<Row>& rows()
{
    // After the call come the failure result, the outcome of a failed command and the outcome of
    // another failure. The last two can differ: close_port, for example, fails the link when a
    // command fails but keeps it after another failure.
    static const std::vector<Row> table = {
        {"init_interface", [] { return init_interface(nullptr, 0); }, 0, 'K', 'K'},
        {"close_interface", [] { close_interface(); return 0; }, 0, 'K', 'K'},
        {"special_features", [] { return special_features(1, 1, nullptr); }, 0, 'W', 'W'},
        {"set_protocol_parameter", [] { return set_protocol_parameter(0, &g_word); }, 0, 'L', 'L'},
        {"execute_command", [] { return execute_command("help"); }, -1, 'W', 'W'},
        {"version", [] { return version() == nullptr ? 0 : 1; }, 1, 'L', 'K'},
        {"get_dll_version", [] { return get_dll_version(); }, 0, 'L', 'K'},
        {"get_cable_version", [] { return get_cable_version(); }, 0, 'L', 'K'},
        {"get_enumerated_number_of_ports", [] { return get_enumerated_number_of_ports(3); }, 0, 'L', 'L'},
        {"get_port_descriptor", [] { return int64_t{get_port_descriptor(3, 1)[0]}; }, 0, 'K', 'K'},
        {"get_port_descriptor_short", [] { return int64_t{get_port_descriptor_short(3, 1)[0]}; }, 0, 'K', 'K'},
        {"open_port", [] { return open_port(3, 1); }, 0, 'L', 'L'},
        {"close_port", [] { close_port(); return 0; }, 0, 'L', 'K'},
        {"reenumerate_all_port_types", [] { return reenumerate_all_port_types(); }, 0, 'K', 'K'},
        {"query_number_of_parallel_ports", [] { return query_number_of_parallel_ports(); }, 0, 'L', 'L'},
        {"query_number_of_usb_devices", [] { return query_number_of_usb_devices(); }, 0, 'L', 'L'},
        {"init_port", [] { init_port(21); return 0; }, 0, 'L', 'L'},
        {"init_port_usb", [] { return init_port_usb(1); }, 0, 'L', 'L'},
        {"init_port_address", [] { init_port_address(0x378); return 0; }, 0, 'L', 'K'},
        {"get_usb_port_device_serial_number", [] { return int64_t{get_usb_port_device_serial_number(1)[0]}; }, 0,
         'L', 'K'},
        {"show_communication_dialog", [] { return show_communication_dialog(0, 0, &g_long); }, 0, 'K', 'K'},
        {"pre_hardware_connect", [] { return pre_hardware_connect(0, &g_byte); }, 0, 'K', 'K'},
        {"hardware_connect", [] { return hardware_connect(3, 1, &g_long); }, 0, 'K', 'K'},
        {"reset_cable", [] { reset_cable(); return 0; }, 0, 'L', 'L'},
        {"clear_first_time_reset_of_cable", [] { clear_first_time_reset_of_cable(); return 0; }, 0, 'L', 'K'},
        {"check_revB_cable_or_later", [] { check_revB_cable_or_later(); return 0; }, 0, 'L', 'K'},
        {"check_cable_error", [] { return check_cable_error(); }, 0, 'L', 'K'},
        {"force_background_mode", [] { return force_background_mode(); }, 0, 'L', 'L'},
        {"force_reset_only", [] { force_reset_only(); return 0; }, 0, 'L', 'K'},
        {"target_reset", [] { return target_reset(); }, 0, 'K', 'K'},
        {"attempt_to_resync_to_device_no_reset", [] { return attempt_to_resync_to_device_no_reset(); }, 0, 'K', 'K'},
        {"get_target_state", [] { return get_target_state(&g_long); }, 0, 'W', 'W'},
        {"preset_communication_speed", [] { return preset_communication_speed(5); }, 0, 'L', 'K'},
        {"read_communication_speed", [] { return read_communication_speed(); }, 0, 'L', 'K'},
        {"find_speed", [] { return find_speed(0, 20, 0); }, 0, 'L', 'L'},
        {"set_speed", [] { return set_speed(); }, 0, 'L', 'L'},
        {"set_speed_no_reset", [] { return set_speed_no_reset(); }, 0, 'L', 'L'},
        {"test_for_freeze", [] { return test_for_freeze(); }, 0, 'L', 'L'},
        {"go_to_background", [] { return go_to_background(); }, 0, 'L', 'L'},
        {"resume", [] { resume(); return 0; }, 0, 'L', 'L'},
        {"single_step", [] { single_step(); return 0; }, 0, 'L', 'L'},
        {"read_status", [] { return read_status(); }, 0, 'L', 'L'},
        {"write_control", [] { write_control(0x80); return 0; }, 0, 'L', 'L'},
        {"read_bd_byte", [] { return read_bd_byte(0xFF01); }, 0, 'L', 'L'},
        {"write_bd_byte", [] { write_bd_byte(0xFF06, 1); return 0; }, 0, 'L', 'L'},
        {"read_data_byte", [] { return read_data_byte(0x1000); }, 0, 'L', 'L'},
        {"read_data_word", [] { return read_data_word(0x1000); }, 0, 'L', 'L'},
        {"read_data_long", [] { return read_data_long(0x1000); }, 0, 'L', 'L'},
        {"write_data_byte", [] { write_data_byte(0x1000, 1); return 0; }, 0, 'L', 'L'},
        {"write_data_word", [] { write_data_word(0x1000, 1); return 0; }, 0, 'L', 'L'},
        {"write_data_long", [] { write_data_long(0x1000, 1); return 0; }, 0, 'L', 'L'},
        {"get_data_byte_block", [] { get_data_byte_block(0x1000, 8, g_block); return 0; }, 0, 'L', 'L'},
        {"put_data_byte_block", [] { put_data_byte_block(0x1000, 8, g_block); return 0; }, 0, 'L', 'L'},
        {"get_cpu_values", [] { get_cpu_values(&g_pc, &g_sp, &g_x, &g_y, &g_ccr, &g_a, &g_b); return 0; }, 0, 'L',
         'L'},
        {"put_cpu_values", [] { put_cpu_values(&g_pc, &g_sp, &g_x, &g_y, &g_ccr, &g_a, &g_b); return 0; }, 0, 'L',
         'L'},
        {"get_register", [] { return get_register(0, &g_long); }, 0, 'W', 'W'},
        {"set_register", [] { return set_register(0, 0); }, 0, 'W', 'W'},
        {"data_from_cpu_value", [] { return data_from_cpu_value(); }, 0, 'L', 'K'},
        {"load_bin_file", [] { return load_bin_file("/nonexistent", 0); }, 0, 'L', 'L'},
        {"load_srec_file", [] { return load_srec_file("/nonexistent", 0); }, 0, 'L', 'L'},
        {"write_to_debug_ngs", [] { write_to_debug_ngs(g_pstr); return 0; }, 0, 'K', 'K'},
        {"writeln_to_debug_ngs", [] { writeln_to_debug_ngs(g_pstr); return 0; }, 0, 'K', 'K'},
        {"write_to_debug_ngs_error_color", [] { write_to_debug_ngs_error_color(g_pstr); return 0; }, 0, 'K', 'K'},
        {"writeln_to_debug_ngs_error_color", [] { writeln_to_debug_ngs_error_color(g_pstr); return 0; }, 0, 'K',
         'K'},
        {"get_ini_string_ngs", [] { get_ini_string_ngs(g_result, g_pstr, g_pstr, g_pstr, g_pstr); return 0; }, 0, 'K',
         'K'},
        {"put_ini_string_ngs", [] { put_ini_string_ngs(g_pstr, g_pstr, g_pstr, g_pstr); return 0; }, 0, 'K', 'K'},
        {"get_ini_integer_ngs", [] { return get_ini_integer_ngs(g_pstr, g_pstr, g_pstr, 3); }, 3, 'K', 'K'},
        {"put_ini_integer_ngs", [] { put_ini_integer_ngs(g_pstr, g_pstr, g_pstr, 3); return 0; }, 0, 'K', 'K'},
        {"get_ini_boolean_ngs", [] { return get_ini_boolean_ngs(g_pstr, g_pstr, g_pstr, 1); }, 1, 'K', 'K'},
        {"put_ini_boolean_ngs", [] { put_ini_boolean_ngs(g_pstr, g_pstr, g_pstr, 1); return 0; }, 0, 'K', 'K'},
    };
    return table;
}

class ExportsTest : public PodTest {};

TEST_F(ExportsTest, EveryExportCatchesItsFailures)
{
    // Keeps the rows in step with the export table: a new export needs a row here as well. Each
    // row then runs twice, once for each kind of failure.
    ASSERT_EQ(rows().size(), 70u);
    install_host();
    for (const Row& row : rows()) {
        ASSERT_NE(FindExport(row.name), nullptr) << row.name;
        for (InjectedFailure kind : {InjectedFailure::Command, InjectedFailure::Other}) {
            char expected = kind == InjectedFailure::Command ? row.command : row.other;
            SCOPED_TRACE(std::string(row.name) + (kind == InjectedFailure::Command ? " command" : " other"));
            // Clears what the previous call left behind, so that the link state and the output
            // checked below belong to this call alone.
            ResetLink();
            current_host().output.clear();
            InjectExportFailure(row.name, kind);
            int64_t result = row.call();
            // The injection is switched off before the check, because check_cable_error is itself
            // an export and would fail again in its own row.
            InjectExportFailure(row.name, InjectedFailure::None);
            EXPECT_EQ(result, row.failure);
            // 1 means that the link has failed. 'K' and 'W' rows both keep the link and differ
            // only in the output.
            EXPECT_EQ(check_cable_error(), expected == 'L' ? 1 : 0);
            if (expected == 'W') {
                ASSERT_EQ(current_host().output.size(), 2u);
                // The tag in the brackets tells which export failed, for example QZ.438 for
                // special_features. The leading U is part of the entry as the host records it.
                EXPECT_EQ(current_host().output[0],
                          std::string("UWarning - Exception Occured. (") + FindExport(row.name)->tag + ")\n");
                // Only the start is compared, since the rest is the text of the failure itself.
                EXPECT_EQ(current_host().output[1].rfind("UException Message : ", 0), 0u);
            } else {
                // 'L' rows are silent as well: a caller learns of the failed link by asking
                // check_cable_error, not from the output.
                EXPECT_TRUE(current_host().output.empty());
            }
        }
    }
    // The loaders keep the link on a file-input error.
    for (const char* name : {"load_bin_file", "load_srec_file"}) {
        ResetLink();
        InjectExportFailure(name, InjectedFailure::File);
        // The table marks both loaders 'L' for the other two kinds of failure. A file that cannot
        // be read says nothing about the pod, so here the link must stay good.
        EXPECT_EQ(std::string_view(name) == "load_bin_file" ? load_bin_file("x", 0) : load_srec_file("x", 0), 0);
        EXPECT_EQ(check_cable_error(), 0) << name;
    }
}

TEST_F(ExportsTest, HostBindingEdgeCases)
{
    EXPECT_EQ(check_cable_error(), 0);  // right after loading
    install_host();
    // Blanks around the word are ignored, and a known word gives 0. An empty text, a longer word
    // that only begins like a known one, and a null pointer give -1.
    EXPECT_EQ(execute_command("  help  "), 0);
    EXPECT_EQ(current_host().output, std::vector<std::string>{"UNo Orlen commands are available\n"});
    EXPECT_EQ(execute_command(""), -1);
    EXPECT_EQ(execute_command("HELPME now"), -1);
    EXPECT_EQ(execute_command(nullptr), -1);
    // Only the part up to the opening bracket is compared; what follows it is left open.
    EXPECT_EQ(std::string(version()).rfind("68HC12 Interface Libraries Version 2.78.00.00 (", 0), 0u);
    // Version 2.78 as one whole number: 2 * 100 + 78.
    EXPECT_EQ(get_dll_version(), 278);
    uint8_t one = 1;
    // With 0 as the second argument a known feature gives 0; with 1 and a byte to read it gives 1.
    EXPECT_EQ(special_features(1, 0, &one), 0);
    EXPECT_EQ(special_features(1, 1, &one), 1);
    EXPECT_EQ(special_features(2, 0, &one), 0);
    // Emptied so that the single warning counted below can only come from the call with the null
    // pointer.
    current_host().output.clear();
    EXPECT_EQ(special_features(2, 1, nullptr), 0);  // no byte to take
    EXPECT_EQ(current_host().count("Warning - Exception Occured. (QZ.438)"), 1);
    uint16_t delay = 9;
    // Feature 0 takes a 16-bit value through the pointer, hence the uint16_t here in place of the
    // byte used above.
    EXPECT_EQ(special_features(0, 1, &delay), 1);  // through set_protocol_parameter
    EXPECT_EQ(ResetDelay, 9);
    EXPECT_EQ(set_protocol_parameter(3, &delay), 0);
    // Options 0 to 6 exist and 7 is the first one refused. A four-byte zero serves for all of
    // them, and a null pointer is refused for each.
    for (uint32_t option = 0; option <= 6; ++option) {
        int32_t value = 0;
        EXPECT_EQ(pre_hardware_connect(option, &value), 1) << option;
        EXPECT_EQ(pre_hardware_connect(option, nullptr), 0) << option;
    }
    EXPECT_EQ(pre_hardware_connect(7, &one), 0);
    // The calls refused above were mistakes of the caller, so the link must still count as good.
    EXPECT_EQ(check_cable_error(), 0);
}

TEST_F(ExportsTest, ResetOnlyModeResetsWithoutEnteringBackgroundMode)
{
    SimPodRack::Unit& unit = connect_usb_flat();
    uint8_t mode = 1;
    // Feature 2 with the byte 1 turns the reset-only mode on before the reset under test.
    ASSERT_EQ(special_features(2, 1, &mode), 1);
    // The log is emptied and switched on only after the connection, so it holds just the traffic
    // of target_reset.
    unit.core.log.clear();
    unit.core.keep_log = true;
    EXPECT_EQ(target_reset(), 1);
    // The single command 00 is the whole exchange; a step into background mode would add further
    // entries.
    EXPECT_EQ(hex(unit.core.log), std::vector<std::string>{"00"});
}

TEST_F(ExportsTest, PortKindAndIndexAreCheckedBeforeTheyBecomeAPortNumber)
{
    // A transport that offers every serial port: the count stops at the 19
    // numbers of the kind, and no index reaches another kind's port.
    struct EveryCom : ScriptedProgrammerBase {
        // Saying yes to any number leaves the limit of the kind as the only thing that ends the
        // count.
        bool SerialPortPresent(int32_t) override { return true; }
    } programmer;
    // Declared after the transport it refers to, so it is destroyed first, while that transport
    // still exists.
    Install<ProgrammerTransport> installed(InstalledProgrammer, &programmer);
    add_usb_pod();
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_SERIAL), 19);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_SERIAL, 19), "COM19 : Serial Port 19");
    // The kinds share one run of numbers. Serial index 25 would be 40 + 25 = 65, past the serial
    // range that ends at 40 + 19 = 59, so the text calls it invalid and does not describe whatever
    // owns that number.
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_SERIAL, 25), "Port65 is Invalid.");
    EXPECT_STREQ(get_port_descriptor_short(BDMPOD_KIND_SERIAL, 25), "");
    // 120 + 200 = 320 does not fit in one byte. Cut to a byte it would turn into 64, so the text
    // must show the full sum.
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_ETHERNET_B, 200), "Port320 is Invalid.");
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_BDM, 0), "Port20 is Invalid.");
    EXPECT_STREQ(get_port_descriptor(9, 1), "");
    EXPECT_EQ(open_port(BDMPOD_KIND_SERIAL, 25), 0);
    // Parallel index 11 would be number 11, which is the first PCI card, and USB index -5 would be
    // number 15. Both have to be refused, not opened as a port of another kind.
    EXPECT_EQ(open_port(BDMPOD_KIND_PARALLEL, 11), 0);
    EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, -5), 0);
    EXPECT_EQ(open_port(9, 1), 0);
    // 20 + 20 = 40 lies outside the USB numbers, and 20 - 19 = 1 would be LPT1.
    EXPECT_EQ(init_port_usb(20), 0);
    EXPECT_EQ(init_port_usb(-19), 0);
    EXPECT_FALSE(PortIsOpen);
    EXPECT_EQ(hardware_connect(7, 1, nullptr), 0);
    EXPECT_EQ(hardware_connect(8, 1, nullptr), 0);
    // 70000 does not fit in 16 bits, so it has to be refused before it is narrowed to a port
    // number.
    EXPECT_EQ(hardware_connect(3, 70000, nullptr), 0);
    EXPECT_FALSE(PortIsOpen);
    // The refused calls leave nothing behind: a valid index still opens its port, number 20 + 1.
    EXPECT_EQ(init_port_usb(1), 1);
    EXPECT_EQ(OpenPortNum, 21);
}

TEST_F(ExportsTest, PortsAndTheirTexts)
{
    // Added first but listed second, because its serial SIM00001 sorts after ABC. The transfer
    // count near the end of the test therefore belongs to index 2.
    SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 10, "USB-HB-12 (FS) REV B"));
    PodPersonality second = usb_personality(5, 10, "USB-HB-12 DEMO");
    second.serial = "ABC";
    add_usb_pod(second);
    // The rack holds only USB pods, which are kind 3. The other kinds count 0, and so does the
    // unknown kind 9.
    for (uint32_t kind : {1u, 2u, 4u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_EQ(get_enumerated_number_of_ports(kind), 0) << kind;
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 2);
    // Sorted by serial; the descriptor's model texts are rewritten.
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_BDM, 1), "USB1 : USB-HB-12 DEMO (ABC) *");
    // "USB-HB-12 (FS)" is shown as "Hubcat Universal" and the rest, "REV B", is kept, while the
    // DEMO text above passes unchanged.
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_BDM, 2), "USB2 : Hubcat Universal REV B (SIM00001)");
    EXPECT_STREQ(get_port_descriptor_short(BDMPOD_KIND_USB_BDM, 2), "SIM00001");
    // Index 3 is a valid USB number, 23, with no pod behind it, so it is "Not Detected"; "Invalid"
    // is kept for numbers outside the range of the kind.
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_BDM, 3), "USB3 : Not Detected.");
    EXPECT_STREQ(get_usb_port_device_serial_number(2), "SIM00001");
    // A missing pod and index 0 both give an empty text, not a null pointer.
    EXPECT_STREQ(get_usb_port_device_serial_number(3), "");
    EXPECT_STREQ(get_usb_port_device_serial_number(0), "");
    struct Text {
        // The port number in the run shared by all kinds, as open_port would reach it.
        uint8_t number;
        // The address for the LPT and PCI rows; 0 stands for a port that was not found.
        int32_t value;
        const char* long_text;
        const char* short_text;
    };
    // LPT addresses have four hex digits and PCI addresses eight. The numbers 0, 10, 60, 100, 160
    // and 180 lie on the borders between the kinds and belong to none, so their short text is
    // empty.
    const Text texts[] = {
        {1, 0x378, "LPT1 : Parallel Port 1 (Address $0378)", "$0378"},
        {2, 0, "LPT2 : Parallel Port 2 (Not Detected)", ""},
        {11, 0x100, "PCI1 : BDM Quorel Card 1 (Address $00000100)", "$00000100"},
        {43, 0, "COM3 : Serial Port 3 (Not Detected)", ""},
        {61, 0x100, "Ethernet Device : Not Detected.", ""},
        {101, 0, "USB1 : Not Detected.", ""},
        {0, 0, "Port0 is Invalid.", ""},
        {10, 0, "Port10 is Invalid.", ""},
        {60, 0, "Port60 is Invalid.", ""},
        {100, 0, "Port100 is Invalid.", ""},
        {160, 0, "Port160 is Invalid.", ""},
        {180, 0, "Port180 is Invalid.", ""},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(GetPortDescriptorText(t.number, t.value), t.long_text);
        EXPECT_EQ(GetPortShortText(t.number, t.value), t.short_text);
    }
    // Opening the open port again keeps it.
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 2), 1);
    // An equal count after the second call shows that opening the same port again sent nothing to
    // the pod.
    uint64_t transfers = unit.usb->transfers;
    EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, 2), 1);
    EXPECT_EQ(unit.usb->transfers, transfers);
    // Another index does replace the open port: USB1 is number 21.
    EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    EXPECT_EQ(OpenPortNum, 21);
}

TEST_F(ExportsTest, HardwareConnectByKindAndFrequency)
{
    PodPersonality p = usb_personality();
    SimPodRack::Unit& unit = add_usb_pod(p, ChipVariant::HCS12);
    // Passed in and out: 0 gives no frequency to start from, and the call puts the bus frequency
    // it found in its place.
    int32_t frequency = 0;
    EXPECT_EQ(hardware_connect(3, 1, &frequency), 1);
    EXPECT_EQ(frequency, 8'000'000);
    EXPECT_EQ(test_for_freeze(), 1);
    // A frequency above the pod's clock gives code 0, not a division by zero;
    // the frequency measurement then finds the real code.
    frequency = 2'000'000'000;
    EXPECT_EQ(hardware_connect(3, 1, &frequency), 1);
    EXPECT_EQ(frequency, 8'000'000);
    // Connecting without a reset leaves a running target running.
    unit.target.bus_hz = 100'000;
    // The two bytes 20 FE branch by -2 from the next instruction at 0xC002, back to 0xC000. The
    // target thus runs on with its pc unchanged, which is what the last pc check relies on.
    unit.target.chip().load_logical(0xC000, 0x20);  // bra *
    unit.target.chip().load_logical(0xC001, 0xFE);
    // Register 0 is the program counter, so resume starts the target in the loop just loaded.
    ASSERT_EQ(set_register(0, 0xC000), 1);
    resume();
    ASSERT_EQ(test_for_freeze(), 0);
    // Option 1 set to 1 makes the next connections leave out the reset. It stays in force until it
    // is switched off again below.
    uint8_t on = 1;
    pre_hardware_connect(1, &on);
    // The variable still holds the 8 MHz found before, while the bus now runs at 100 kHz, so the
    // old figure is cleared before the call can use it.
    frequency = 0;
    EXPECT_EQ(hardware_connect(3, 1, &frequency), 1);
    EXPECT_EQ(test_for_freeze(), 0);
    EXPECT_EQ(unit.target.cpu().r.pc, 0xC000);
    // A secured chip: the register test fails, the plain connection too.
    uint8_t off = 0;
    // The option is put back first, so that the secured chip meets the plain connection.
    pre_hardware_connect(1, &off);
    unit.target.secured = true;
    EXPECT_EQ(hardware_connect(3, 1, &frequency), 0);
}

TEST_F(ExportsTest, TheSilentConnectionReportsItsResult)
{
    install_host();
    // Refers to the host's own map: what is set here reaches the next call, and what the call
    // writes can be read back.
    auto& s = current_host().settings;
    SimPodRack::Unit& unit = add_usb_pod();
    struct Case {
        const char* port;
        bool secured;
        // 1 is a full connection, 4 an open port whose target did not pass the register test, and
        // 0 a port that could not be opened. The result is 1 for the first two.
        int32_t code;
        uint8_t result;
    };
    // The port from the settings; a target that does not pass the register
    // test still gives 1 with code 4.
    const Case cases[] = {{"21", false, 1, 1}, {"21", true, 4, 1}, {"22", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        s["STARTUP/PORT"] = c.port;
        // Set again in each round, because the call writes the settings back. Together with the 0
        // passed as the first argument it keeps the dialog away.
        s["STARTUP/SHOWDIALOG"] = "0";
        unit.target.secured = c.secured;
        current_host().output.clear();
        int32_t code = -1;
        EXPECT_EQ(show_communication_dialog(0, 0, &code), c.result);
        EXPECT_EQ(code, c.code);
        // The message belongs to the port alone. Port 22 is the second USB port and there is one
        // pod, so it appears there; the secured target is reported by its code only.
        EXPECT_EQ(current_host().count("Unable to open specified port."), c.code == 0 ? 1 : 0);
        // The settings are written whatever happened.
        EXPECT_EQ(s["STARTUP/PORT"], c.port);
        // The first two cases use the same port, and opening an open port again keeps it. Closing
        // it makes each case open its port from the start.
        close_port();
    }
    // Without a display the dialog does not exist: nothing connects.
    int32_t code = -1;
    s["STARTUP/SHOWDIALOG"] = "1";
    init_interface(nullptr, 42);
    EXPECT_EQ(show_communication_dialog(1, 0, &code), 0);
    EXPECT_EQ(code, 0);
    // The code pointer may be null; the result is still returned.
    EXPECT_EQ(show_communication_dialog(0, 0, nullptr), 0);
}

// An OSBDM pod behind its driver's calls, with a memory of its own.
class FakeOsbdm : public OsbdmDriver {
public:
    // Covers the 64 KB that the 0xFFFF mask below can address, so an access past the top wraps to
    // 0 and stays inside the vector.
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
    // Sizes of the target memory accesses in both directions. Register accesses are left out, so a
    // test can compare the whole list with the chunks it expects.
    std::vector<uint32_t> chunks;
    uint16_t d = 0;
    int32_t PodCount() override { return 1; }
    bool Open(int32_t) override { return true; }
    void Close() override {}
    void Purge() override {}
    uint8_t LastStatus() override { return 0; }
    // The type selects target memory, a BDM register or a CPU register. A CPU register other than
    // D leaves the buffer as the caller passed it.
    void ReadBlock(uint8_t type, uint8_t, uint32_t address, std::span<uint8_t> data) override
    {
        if (type == OSBDM_TARGET) {
            chunks.push_back(static_cast<uint32_t>(data.size()));
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = memory[(address + i) & 0xFFFF];
        } else if (type == OSBDM_BDM_REGISTER) {
            // A fixed answer for 0xFF01 and 0 for the other registers: the fake does not follow
            // whether the target runs or is stopped, yet force_background_mode has to succeed
            // against it.
            data[0] = address == 0xFF01 ? 0xC0 : 0;
        } else if (address == OSBDM_D && data.size() == 2) {
            // Low byte first, matching the way WriteBlock puts D together: 0x1234 is answered as
            // 34 12.
            data[0] = static_cast<uint8_t>(d);
            data[1] = static_cast<uint8_t>(d >> 8);
        }
    }
    void WriteBlock(uint8_t type, uint8_t, uint32_t address, std::span<const uint8_t> data) override
    {
        // Only target memory and D are kept; a write to a BDM register is accepted and dropped.
        if (type == OSBDM_TARGET) {
            chunks.push_back(static_cast<uint32_t>(data.size()));
            for (size_t i = 0; i < data.size(); ++i)
                memory[(address + i) & 0xFFFF] = data[i];
        } else if (type == OSBDM_CPU_REGISTER && address == OSBDM_D && data.size() == 2) {
            d = static_cast<uint16_t>(data[0] | data[1] << 8);
        }
    }
    void TargetGo() override {}
    void TargetStep() override {}
    void TargetHalt() override {}
    void TargetReset(int32_t) override {}
    uint32_t GetSpeed() override { return 8'000'000; }
    bool SetSpeed(uint32_t) override { return true; }
    void FirmwareVersion(uint8_t& major, uint8_t& minor) override
    {
        major = 4;
        minor = 10;
    }
    bool Transact(std::span<const uint8_t>, std::vector<uint8_t>& answer, int32_t) override
    {
        // Replaces whatever the caller had in the vector with the same single byte, no matter what
        // was asked, and reports success.
        answer = {0xEE};
        return true;
    }
    std::string SerialText(int32_t) override { return "OS0001"; }
    std::string DescriptionText(int32_t) override { return "Embedded OSBDM"; }
};

TEST_F(ExportsTest, OsbdmBlocksAreChunkedAndPaced)
{
    FakeOsbdm osbdm;
    Install<OsbdmDriver> installed(InstalledOsbdm, &osbdm);
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    ASSERT_EQ(force_background_mode(), 1);
    std::vector<uint8_t> data(4800);
    // The byte pattern repeats after 256, so a chunk of 48 read from the wrong place shows unless
    // it is off by a multiple of 256.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    // Emptied after the connection, so that the list begins with the first chunk of this block.
    osbdm.chunks.clear();
    int64_t start = clock.peek();
    put_data_byte_block(0x1000, 4800, data.data());
    // 100 chunks of 48 bytes, 4 ms apart, then paced to 4608 bytes a second.
    EXPECT_EQ(osbdm.chunks, std::vector<uint32_t>(100, 48));
    // 4800 bytes at 4608 a second take 1,041,666 microseconds, more than the 400 ms of gaps
    // between the chunks, so the rest is waited out at the end. The product 4,800,000,000 needs
    // the int64_t, as it does not fit in 32 bits.
    EXPECT_NEAR(clock.peek() - start, int64_t{4800} * 1'000'000 / 4608, 200);
    osbdm.chunks.clear();
    std::vector<uint8_t> back(100);
    get_data_byte_block(0x1000, 100, back.data());
    // 48 + 48 + 4 = 100: the last chunk is just the remainder and is not filled up to 48.
    EXPECT_EQ(osbdm.chunks, (std::vector<uint32_t>{48, 48, 4}));
    // Compares the 100 bytes read back with the start of the 4800 written, which shows that the
    // chunks join without a gap or an overlap.
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    EXPECT_EQ(check_cable_error(), 0);
}

}  // namespace
}  // namespace pod_test

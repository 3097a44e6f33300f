/*
 * Makes, renews and ends the debugger's link to the chip through the pod library. A connection
 * binds the library, opens a port, settles the communication speed, tests the CPU registers and
 * only then counts as connected; after that come the optional reset, the stop of the target, the
 * init file and the register block. ConnectTarget takes the link settings from the stored options,
 * while ReconnectTarget works from the texts already in the shared connection state. Reset, abort
 * and resynchronisation work on the open link, and ShutdownTarget takes it down again.
 */
#include "debugger/target/connection.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/chip_models.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/realtime_views.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"
#include "platform/clock.h"

namespace {

// The single record of the link. Connection() hands it out by reference, so code elsewhere can
// change it between two calls here.
TargetConnectionState state;

constexpr const char* MISSING_LIBRARY = "BDMPOD.DLL Missing or Obsolete";
constexpr const char* SECURED_QUESTION =
    "Can't Communicate with Chip.\n"
    "    PROBABLY SECURED   !!!!!!.\n\n"
    "Do You Want To Continue ? ";

// A value longer than the capacity is cut, not refused: with capacity 4, "parallel" comes back as
// "para".
std::string setting(std::string_view section, std::string_view key, std::string_view fallback, size_t capacity)
{
    std::string value = Host().ReadSetting(section, key, fallback);
    if (value.size() > capacity)
        value.resize(capacity);
    return value;
}

// `lower` must be a small letter, from which the capital is computed: 'u' accepts "usb" and "USB".
// An empty text never matches.
bool first_is(const std::string& text, char lower)
{
    return !text.empty() && (text.front() == lower || text.front() == lower - 'a' + 'A');
}

int port_number()
{
    // Only the first character counts: "3" gives 3. A character that is no digit gives a number
    // outside 0-9, so the result must be checked against the port count, as open_chosen_port does.
    return state.portText.empty() ? 0 : state.portText.front() - '0';
}

void status(std::string_view text) { Frame().LeftStatus(text); }

std::string descriptor(uint32_t kind, int port)
{
    const char* text = Pod().get_port_descriptor(kind, static_cast<uint8_t>(port));
    // A std::string cannot be built from a null pointer, so a missing descriptor becomes an empty
    // text, in which no revision is found.
    return text != nullptr ? text : "";
}

// The revision of a USB pod from its descriptor: B, C and D are the newer
// pods (a higher pod clock), on the first connection and on every later one.
void note_usb_revision(int port, bool reconnection)
{
    const std::string text = descriptor(PORT_KIND_USB, port);
    for (const char* revision : {"Rev B", "Rev C", "Rev D"}) {
        if (text.find(revision) == std::string::npos)
            continue;
        // This flag is only ever set here, never cleared, so both connect functions clear it
        // before they open a port. RecoverySpeedCode later picks its clock by it.
        state.newerUsb = true;
        if (reconnection && revision[4] == 'B')
            Frame().RightStatus("Connected to to USB Rev B Cable");
        else
            Frame().RightStatus(std::string("Connected to a USB ") + revision + " Cable");
    }
}

// Opens the port the link and port texts name (port 1 when the number is
// beyond the enumerated count); false, reported, when the pod library
// could not open it.
bool open_chosen_port(bool first, bool reconnection)
{
    int port = port_number();
    // On the first connection a USB setting falls back to the parallel port when no USB port was
    // enumerated. A reconnection stays with USB even then and tries port 1.
    bool usb = first_is(state.linkText, 'u') && (!first || state.usbCount != 0);
    if (usb) {
        if (port < 1 || state.usbCount < port) {
            ReportTargetError({"USB port number too big, defaulting to 1"});
            // Only the first connection writes the default back into the text; a reconnection uses
            // port 1 and leaves the text as it was.
            if (first)
                state.portText = "1";
            port = 1;
        }
        note_usb_revision(port, reconnection);
    } else {
        if (port < 1 || state.parallelCount < port) {
            ReportTargetError({"LPT port number too big, defaulting to 1"});
            if (first)
                state.portText = "1";
            port = 1;
        }
        // Records the fallback from USB, so that a later reconnection takes the parallel branch
        // too unless the text has been changed.
        if (first)
            state.linkText = "LPT";
    }
    const uint8_t opened = Pod().open_port(usb ? PORT_KIND_USB : PORT_KIND_PARALLEL, static_cast<int16_t>(port));
    if (opened == 0) {
        ReportTargetError({"Cannot Connect on Port: ", state.portText, " Check Cable and Power Connections "});
        return false;
    }
    // Tells ReconnectTarget and ShutdownTarget that there is a port to close.
    state.portOpen = true;
    // A USB link overrides the FASTCABLE setting that ConnectTarget read earlier.
    if (usb && first)
        state.fastCable = true;
    return true;
}

// The speed search; false (reported) when no speed is found or the chip
// does not enter background mode at it.
bool search_speed()
{
    status(" Trying to Calculate Target Speed ");
    // The second search, with the larger middle argument, runs only when the first finds nothing.
    if (!Pod().find_speed(0, 20, 0) && !Pod().find_speed(0, 300, 0)) {
        ReportTargetError({"Can't Find Target Speed "});
        Frame().CursorStd();
        status(" Command ");
        return false;
    }
    status(" Connecting ");
    Pod().preset_communication_speed(Pod().read_communication_speed());
    if (!Pod().force_background_mode()) {
        ReportTargetError({"Can't Connect With Target "});
        Frame().CursorStd();
        return false;
    }
    return true;
}

// The stored speed, when there is one, and background mode: true when the
// chip entered it. Without a stored speed the first connection goes
// straight to the search; a reconnection tries the speed in use.
bool stored_speed_works(bool reconnection)
{
    const std::string stored = setting("TARGET", "BGNDSPEED", "", 11);
    if (stored.empty() && !reconnection)
        return false;
    if (!stored.empty()) {
        // A stored speed that fails does no lasting harm: once the search succeeds, keep_speed
        // overwrites both this code and the setting.
        state.bdmSpeedCode = static_cast<uint16_t>(ParseSettingNumber(stored));
        Pod().preset_communication_speed(static_cast<int16_t>(state.bdmSpeedCode));
    }
    return Pod().force_background_mode() != 0;
}

void enumerate_ports()
{
    state.usbCount = Pod().get_enumerated_number_of_ports(PORT_KIND_USB);
    state.parallelCount = Pod().get_enumerated_number_of_ports(PORT_KIND_PARALLEL);
    state.enumerated = true;
}

void keep_speed()
{
    // Reads the speed back from the library, so the same code serves whether the stored speed or
    // the search led to the connection. The next connection tries the saved value first.
    state.bdmSpeedCode = static_cast<uint16_t>(Pod().read_communication_speed());
    Host().WriteSetting("TARGET", "BGNDSPEED", std::to_string(state.bdmSpeedCode));
}

// The register test; false when the user declines to go on (the process
// is then ended with `exit_code`).
bool secured_chip_accepted(int exit_code)
{
    // 0 means that the test passed. A false result from this function makes the caller return 0
    // with `connected` still false.
    if (TestRegisterLoopback() == 0)
        return true;
    if (Host().AskYesNo(SECURED_QUESTION))
        return true;
    Frame().ExitDebugger(exit_code);
    return false;
}

void read_a4_eeprom_range()
{
    TargetOptions& o = Options();
    if (o.chipModel != CHIP_A4)
        return;
    // The high four bits of this register choose a 4 KB block: 0x11 gives 1, hence 0x1000 to
    // 0x1FFF. When the read fails, the range in the options stays as it was.
    uint8_t initee = 0;
    if (!ReadTargetMemory({&initee, 1}, o.regBase + 0x12))
        return;
    o.eepromStart = static_cast<uint32_t>(initee >> 4) << 12;
    o.eepromEnd = o.eepromStart + 0xFFF;
}

void repaint_registers()
{
    if (Frame().windows.registerWindowShown)
        RefreshRegisterWindow();
}

void run_named_file(const std::string& name, const char* title, const char* rule)
{
    Host().OpenCommandWindow();
    PrintText({title, name, rule});
    RunCommandFile(name.c_str());
}

}  // namespace

TargetConnectionState& Connection() { return state; }
// Resets only the record; it does not close an open port or free the library.
void ResetConnectionState() { state = TargetConnectionState{}; }

void SleepMilliseconds(int64_t ms)
{
    // Zero and negative times return at once.
    if (ms > 0)
        clock_now().wait_micros(ms * 1000);
}

// Turns a speed in kHz into the pod's speed code by whole-number division: 2000 kHz gives 100000 /
// 2000 - 1 = 49, or 59 with a newer USB pod. Zero or less gives -1, which avoids a division by
// zero and which CheckTargetSync takes as "no code".
int RecoverySpeedCode(int speedKHz, bool newerUsb)
{
    if (speedKHz <= 0)
        return -1;
    return (newerUsb ? 120000 : 100000) / speedKHz - 1;
}

int ConnectTarget()
{
    // Cleared first, so that each early return below leaves the state unconnected.
    state.connected = false;
    Frame().CursorWait();
    status(" Loading DLL(s) .... ");
    if (!BindPodLibrary()) {
        ReportTargetError({MISSING_LIBRARY});
        status(" Command ");
        Frame().CursorStd();
        return 0;
    }
    // Must come before the steps that use the options: the chip model offered to the pods, the
    // reset choice, the init file and the register base.
    ReadTargetOptions();
    ForgetChipBreakModule();
    status(" Connecting ");
    OfferChipToSimulatedPods();

    state.fastCable = first_is(setting("Options", "FASTCABLE", "", 4), 'y');
    state.busClock = first_is(setting("Options", "BDMSPEED", "", 4), 'b');
    state.resetSpeedKHz = ParseSettingNumber(setting("OPTIONS", "BDMRSPEED", "2000", 11));
    state.altSpeedKHz = ParseSettingNumber(setting("OPTIONS", "BDMASPEED", "2000", 11));
    state.linkText = setting("Options", "KIVLINK", "USB", 4);
    state.portText = setting("Options", "KIVPORT", "1", 4);
    // Must precede the resize, which would pad an empty text with a zero character. A longer text
    // keeps its first character: "12" becomes "1".
    if (state.portText.empty())
        state.portText = "1";
    state.portText.resize(1);

    enumerate_ports();
    state.newerUsb = false;
    if (!open_chosen_port(true, false)) {
        status(" Command ");
        Frame().CursorStd();
        return 0;
    }

    // The search runs only when the stored speed is missing or does not bring the chip into
    // background mode.
    if (!stored_speed_works(false) && !search_speed())
        return 0;
    keep_speed();
    if (!secured_chip_accepted(EXIT_SECURED_FIRST_CONNECTION))
        return 0;
    state.connected = true;
    UpdateTargetMenu();
    // Views are refreshed but the register block is not relocated, because that follows below,
    // after the init file has run.
    if (Options().resetOnConnect)
        ResetTarget(1, 0);
    AbortTarget();
    Host().RestoreTargetViews();
    if (!Options().inits.empty())
        RunInitCommandFile();
    RelocateRegisterBlock();
    Host().RegisterRtMonWinClasses();
    ReadRealTimeOptions();
    ApplyBdmClockSource();
    status(" Command ");
    read_a4_eeprom_range();
    Frame().CursorStd();
    return 1;
}

int OfferChipToSimulatedPods()
{
    const ChipModelRow* row = FindChipModel(Options().chipModel);
    if (row == nullptr)
        return 0;
    // The DP256 sends "SIMCHIP HCS12", a model without an override its own name. A model outside
    // the table sends nothing and returns 0.
    return PodLibraryCommand(("SIMCHIP " + std::string(SimulatedChipName(*row))).c_str());
}

int ReconnectTarget()
{
    status(" Connecting ");
    if (!BindPodLibrary()) {
        ReportTargetError({MISSING_LIBRARY});
        status(" Command ");
        return 0;
    }
    // The old port is closed before another is opened, and the flag is cleared so that a failure
    // below cannot lead to a second close.
    if (state.portOpen) {
        Pod().close_port();
        state.portOpen = false;
    }
    state.connected = false;
    state.newerUsb = false;
    OfferChipToSimulatedPods();
    // Counts never read (the first connection found no library) are read now.
    if (!state.enumerated)
        enumerate_ports();
    if (!open_chosen_port(false, true)) {
        UpdateTargetMenu();
        return 0;
    }
    Pod().reset_cable();
    if (Pod().check_cable_error() != 0) {
        ReportTargetError({"Cannot Connect on Port: ", state.portText, " Check Cable and Power Connections "});
        UpdateTargetMenu();
        return 0;
    }
    // Passing true makes the speed in use worth a try even when none is stored, before the slower
    // path of a search.
    if (!stored_speed_works(true) && !search_speed())
        return 0;
    keep_speed();
    if (!secured_chip_accepted(EXIT_SECURED_RECONNECTION))
        return 0;
    state.connected = true;
    if (Options().resetOnConnect)
        ResetTarget(1, 0);
    AbortTarget();
    UpdateTargetMenu();
    Host().RestoreTargetViews();
    if (!Options().inits.empty())
        RunInitCommandFile();
    RelocateRegisterBlock();
    status(" Command ");
    Frame().CursorStd();
    return 1;
}

int ConnectDialogLoop()
{
    for (;;) {
        const bool ok = Host().RunSetupDialog();
        // Runs before the answer is looked at, so the options are saved on a cancel too. The
        // dialog returns until a reconnection succeeds or the user cancels.
        SaveTargetOptions();
        if (!ok)
            return 0;
        if (ReconnectTarget())
            return 1;
    }
}

// Writes two patterns to X, Y, A and B and reads them back: 0 when both return intact, 1 on a
// cable error or any difference. It overwrites live registers, so the target must not be running.
int TestRegisterLoopback()
{
    int32_t pc = 0;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
    Pod().get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    const uint16_t kept_x = x, kept_y = y;
    const uint8_t kept_a = a, kept_b = b;
    int result = 0;
    // The second pattern differs from the first in each register, so a register that merely
    // happened to hold the first value is still caught.
    const struct {
        uint16_t x, y;
        uint8_t a, b;
    } patterns[] = {{0x3333, 0x4444, 0x11, 0x22}, {0x4CCC, 0x3BBB, 0x6E, 0x5D}};
    for (const auto& p : patterns) {
        // The call takes addresses, so copies are passed and the pattern stays intact for the
        // comparison. PC, SP and CCR go back with the values read at the start.
        uint16_t wx = p.x, wy = p.y;
        uint8_t wa = p.a, wb = p.b;
        Pod().put_cpu_values(&pc, &sp, &wx, &wy, &ccr, &wa, &wb);
        int32_t rpc = 0;
        uint16_t rsp = 0, rx = 0, ry = 0, rccr = 0;
        uint8_t ra = 0, rb = 0;
        Pod().get_cpu_values(&rpc, &rsp, &rx, &ry, &rccr, &ra, &rb);
        if (Pod().check_cable_error() != 0 || rx != p.x || ry != p.y || ra != p.a || rb != p.b) {
            result = 1;
            break;
        }
    }
    // The registers the test wrote go back, whatever the outcome.
    uint16_t wx = kept_x, wy = kept_y;
    uint8_t wa = kept_a, wb = kept_b;
    Pod().put_cpu_values(&pc, &sp, &wx, &wy, &ccr, &wa, &wb);
    return result;
}

int CheckTargetSync()
{
    auto good = [] {
        const uint8_t s = Pod().read_status();
        // In sync means bit 7 set and bit 0 clear: 0x80 passes, 0x81 and 0x00 do not.
        return (s & 0x80) != 0 && (s & 0x01) == 0;
    };
    if (good())
        return 1;
    // The first try uses the alternate speed, the second the reset speed. Without the bus clock
    // option each try is just a 100 ms wait and another look at the status.
    for (int recovery = 0; recovery < 2; ++recovery) {
        SleepMilliseconds(100);
        if (state.busClock) {
            const int code = RecoverySpeedCode(recovery == 0 ? state.altSpeedKHz : state.resetSpeedKHz, state.newerUsb);
            if (code >= 0) {
                Pod().preset_communication_speed(static_cast<int16_t>(code));
                Pod().set_speed_no_reset();
                state.bdmSpeedCode = static_cast<uint16_t>(code);
            }
        }
        if (good())
            return 1;
    }
    Host().ShowWarningBox("Target Synchronisation lost..Reconnect or Exit .... ");
    return 0;
}

void ApplyBdmClockSource()
{
    if (!PodLibraryBound())
        return;
    const uint8_t s = Pod().read_status();
    // Changes bit 2 alone and writes the other status bits back: 0x80 becomes 0x84 with the bus
    // clock, and 0x84 becomes 0x80 without it.
    Pod().write_control(state.busClock ? static_cast<uint8_t>(s | 0x04) : static_cast<uint8_t>(s & 0xFB));
}

void AbortTarget()
{
    // The result is not used: the stop is attempted even when synchronisation was not regained.
    CheckTargetSync();
    if (!Pod().go_to_background())
        ReportTargetError({"Can't Abort Target "});
}

void AbortRunningTarget()
{
    // On failure it returns before any refresh, so the register and source views keep what they
    // showed.
    if (!Pod().go_to_background()) {
        ReportTargetError({"Can't Abort Target "});
        return;
    }
    RefreshRegisters();
    repaint_registers();
    Frame().UpdateSourceViews();
}

void ResetTarget(int refreshViews, int relocateRegisters)
{
    Frame().CursorWait();
    Pod().set_speed();
    // The chip gets the configured delay before its status is first read; a delay of 0 skips the
    // wait.
    SleepMilliseconds(Options().resetDelayMs);
    CheckTargetSync();
    ApplyBdmClockSource();
    if (!Options().resetInits.empty())
        RunResetCommandFile();
    // Comes after the reset file, so with this option on, the vector decides the PC even if the
    // file set another one.
    if (Options().resetPcFromVector) {
        uint8_t vector[2] = {0, 0};
        if (ReadTargetMemory(vector, 0xFFFE))
            SetProgramCounter(static_cast<uint32_t>(vector[0]) << 8 | vector[1]);
    }
    Frame().CursorStd();
    status(" Command ");
    if (relocateRegisters)
        RelocateRegisterBlock();
    RefreshRegisters();
    repaint_registers();
    if (refreshViews)
        Frame().UpdateSourceViews();
    SetHardwareBreaksAllocatedToUser(false);
    ForgetChipBreakModule();
    read_a4_eeprom_range();
}

void RelocateRegisterBlock()
{
    const uint32_t base = Options().regBase;
    // A base below 0x800 has none of these bits set, and nothing is written.
    if ((base & 0xF800) == 0)
        return;
    // Keeps the top five bits of the 16-bit base, its 2 KB step: 0x1000 gives 0x10.
    const uint8_t initrg = static_cast<uint8_t>((base >> 8) & 0xF8);
    WriteTargetMemory({&initrg, 1}, base + 0x11);
}

void RunInitCommandFile() { run_named_file(Options().inits, "\n Init. File: ", "\n ===========\n\n"); }

void RunResetCommandFile() { run_named_file(Options().resetInits, "\n Reset File: ", "\n ============\n\n"); }

void ShutdownTarget()
{
    // Comes first, while the port is still open and the library loaded.
    RemoveTargetBreakpoints();
    CloseRealTimeMonitorWindow();
    Host().UnregisterRtMonWinClass();
    if (PodLibraryLoaded()) {
        if (state.portOpen)
            Pod().close_port();
        // Cleared along with the close, and before the library is freed, so that no later call
        // tries to close the port again.
        state.portOpen = false;
        FreePodLibrary();
    }
    state.connected = false;
}

void ShowVersionsBox()
{
    const int cable = Pod().get_cable_version();
    const int dll = Pod().get_dll_version();
    char text[96];
    // Versions come as one number in hundredths: 470 is shown as 4.70.
    std::snprintf(text, sizeof text, "Cable Version: %i.%2i  DLL Version: %i.%2i", cable / 100, cable % 100,
                  dll / 100, dll % 100);
    Host().ShowInfoBox(text);
}

void TargetPreConnectHook(int, int) {}
void TargetConnectedHook() {}

/*
 * Brings the library up and takes it down. LibraryAttach puts the state of the units back to its
 * start, installs the transports and, when asked, builds the simulated pods from VT_SIMPOD;
 * SelectSimulatedChip can then swap their chip. LibraryDetach closes ports, unloads drivers and
 * drops the pods last. The rack of simulated pods is shared by these three, and without it a chip
 * selection answers 0.
 */
#include "bdmpod/core/library.h"

#include <cstdio>
#include <memory>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/connect_dialog.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/ethernet.h"
#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/ftdi_transport.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/image_load.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/osbdm_transport.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/port_driver.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/programmer_pod.h"
#include "bdmpod/core/serial_port.h"
#include "bdmpod/core/registers.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_kit.h"
#include "bdmpod/core/usb_port.h"
#include "bdmpod/loaders/loader_table.h"
#include "platform/clock.h"
#include "platform/environ.h"
#include "sim/pod/pod_config.h"
#include "sim/sim_models.h"

namespace bdmpod {

namespace {

uint8_t reset_only_mode = 0;
bool rev_b_cable = false;
bool serial_counted = false;
int32_t serial_count = 0;
std::unique_ptr<SimPodRack> default_rack;
bool chip_from_environment = false;

}  // namespace

uint8_t ResetOnlyMode() { return reset_only_mode; }
void SetResetOnlyMode(uint8_t mode) { reset_only_mode = mode; }
void SetRevBCable() { rev_b_cable = true; }
bool RevBCable() { return rev_b_cable; }

int32_t SerialCount()
{
    // The flag is tested rather than the number, so a count of 0 is remembered too and the ports
    // are not counted again until the flag is cleared.
    if (!serial_counted) {
        serial_count = CountSerialPorts();
        serial_counted = true;
    }
    return serial_count;
}

void ResetSerialCount() { serial_counted = false; }

void ResetLibraryState()
{
    ResetHost();
    ResetTrace();
    ResetConnectionSettings();
    ResetPortsState();
    ResetUsbPortState();
    ResetUsbKitState();
    ResetLinkState();
    ResetSpeedState();
    ResetPodState();
    ResetUpdateState();
    ResetConnectionDialog();
    ResetRegisters();
    ByteWriterReset();
    ResetProgrammerLinkState();
    ResetProgrammerPodState();
    ResetSerialPortState();
    ResetPortDriverState();
    ResetOsbdmState();
    // The stores empty and both loader tables built.
    loaders::ResetLoaders();
    reset_only_mode = 0;
    rev_b_cable = false;
    serial_counted = false;
    serial_count = 0;
}

void LibraryAttach(bool default_pods)
{
    clock_now();  // made now, so it outlives the detach
    ResetLibraryState();
    // The rack of an earlier attach goes here, so an attach without pods leaves none behind.
    default_rack.reset();
    // The transports: the library's own port access and links, the FTDI
    // and OSBDM drivers, the network socket.
    InstallPortAccess();
    InstallProgrammerLinks();
    InstallFtdiTransport();
    InstallOsbdmTransport();
    LoadFtdiDriver();
    EthernetAttach();
    if (!default_pods)
        return;
    default_rack = std::make_unique<SimPodRack>();
    std::string error;
    const std::string text = get_environment("VT_SIMPOD").value_or("");
    chip_from_environment = SimPodsNameChip(text);
    // A description that does not configure is only reported; the attach still completes.
    if (!configure_sim_pods(*default_rack, text, error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

int SelectSimulatedChip(std::string_view model)
{
    const SimChipModel* chip = find_chip_model(model);
    if (!default_rack || chip_from_environment || chip == nullptr || default_rack->units().empty())
        return 0;
    int result = 1;
    // Models are compared by address. One unit with another model is enough for a result of 2, and
    // units already of this model keep their chip as it is.
    for (const auto& unit : default_rack->units())
        if (&unit->target.chip().model() != chip) {
            unit->target.become(*chip);
            result = 2;
        }
    return result;
}

// Weak, so a definition linked from elsewhere takes its place.
__attribute__((weak)) void AttachOnFirstUse() {}

void LibraryDetach()
{
    // The port closes before the unloads, because CloseOsbdm does nothing once UnloadOsbdmLibrary
    // has run. An exception ends the sequence at that step and goes no further, so the rack is
    // still dropped.
    try {
        close_port();
        if (SerialPortIsOpen())
            CloseSerialPort();
        UNLOAD_PORT_DRIVER();
        UnloadUsbKit();
        UnloadFtdiDriver();
        UnloadOsbdmLibrary();
        EthernetDetach();
        if (TraceOn())
            TraceLine("Done.");
    } catch (...) {
    }
    default_rack.reset();
}

}  // namespace bdmpod

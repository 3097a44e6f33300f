// A set of simulated pods with their chips, each on its link: USB kit pods
// (BDM, programmer or trace pods), parallel pods at a port address, PCI
// cards, programmer and trace pods on a serial port or on the rack's
// simulated network, FTDI-chip pods and OSBDM boards. While the rack lives
// it offers its pods to the platform's stand-ins (USB kit, port access,
// port driver, serial ports, FTDI and OSBDM driver calls); its network
// serves the pod library's sockets only while installed (udp_set_network).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ftdi.h"
#include "platform/osbdm.h"
#include "platform/portio.h"
#include "platform/serial.h"
#include "platform/usbkit.h"
#include "sim/pod/ftdi_pod.h"
#include "sim/pod/network_pod.h"
#include "sim/pod/osbdm_pod.h"
#include "sim/pod/parallel_pod.h"
#include "sim/pod/pci_pod.h"
#include "sim/pod/programmer_pod.h"
#include "sim/pod/serial_pod.h"
#include "sim/pod/usb_pod.h"

class SimPodRack : public UsbKitDeviceSource,
                   public SerialDeviceSource,
                   public FtdiDeviceSource,
                   public OsbdmDeviceSource {
public:
    struct Unit {
        Unit(std::unique_ptr<SimBdmTarget> made, const PodPersonality& personality)
            : owned(std::move(made)), target(*owned), core(target, personality)
        {
        }
        std::unique_ptr<SimBdmTarget> owned;
        SimBdmTarget& target;
        SimPodCore core;
        bool attached = true;  // offered to the platform's stand-ins
        std::shared_ptr<SimUsbPod> usb;
        std::unique_ptr<SimParallelPod> parallel;
        std::unique_ptr<PortIoDevice> port;  // the parallel pod's registers
        std::unique_ptr<SimPciCard> pci;
        std::unique_ptr<SimProgrammerPod> programmer;
        int com = 0;     // serial port of a programmer pod
        std::string ip;  // network address of a programmer pod
        std::shared_ptr<SimSerialPort> serial;  // the port as last opened
        std::shared_ptr<SimFtdiPod> ftdi;
        std::shared_ptr<SimOsbdmDevice> osbdm;
    };

    // Network pods go on `network` (when given, it must outlive the rack's
    // pods on it) or on the rack's own network.
    explicit SimPodRack(SimNetwork* network = nullptr);
    ~SimPodRack() override;
    SimPodRack(const SimPodRack&) = delete;
    SimPodRack& operator=(const SimPodRack&) = delete;

    // Targets: an HCS12 or HCS12X chip, or 64 KB of plain RAM.
    static std::unique_ptr<SimBdmTarget> chip(ChipVariant variant = ChipVariant::HCS12);
    static std::unique_ptr<SimBdmTarget> chip(const SimChipModel& model);
    static std::unique_ptr<SimBdmTarget> flat();

    Unit& add_usb_pod(const PodPersonality& personality = {}, ChipVariant variant = ChipVariant::HCS12,
                      uint16_t product = 1);
    Unit& add_usb_pod(const PodPersonality& personality, const SimChipModel& model, uint16_t product = 1);
    Unit& add_usb_pod(const PodPersonality& personality, FlatMemory, uint16_t product = 1);
    // A programmer (type 0) or trace (type 2) pod on the USB kit.
    Unit& add_usb_programmer_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                                 int type = 0);
    Unit& add_parallel_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                           uint32_t base = 0x378);
    Unit& add_pci_card(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target, int card = 1);
    Unit& add_serial_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target, int com,
                         int type = 0);
    Unit& add_network_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                          const std::string& ip, int type = 0);
    Unit& add_ftdi_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                       const std::string& serial, const std::string& description = "Orlen USB BDM");
    Unit& add_osbdm_board(std::unique_ptr<SimBdmTarget> target);

    std::vector<std::unique_ptr<Unit>>& units() { return units_; }
    SimNetwork& network() { return *network_; }

    void list_devices(uint16_t vendor, std::vector<std::shared_ptr<UsbKitDevice>>& out) override;
    bool offers(int com) override;
    std::shared_ptr<SerialDevice> open(int com) override;
    void list_devices(std::vector<std::shared_ptr<FtdiDevice>>& out) override;
    void list_devices(std::vector<std::shared_ptr<OsbdmDevice>>& out) override;

private:
    Unit& add(std::unique_ptr<SimBdmTarget> target, const PodPersonality& personality);

    std::vector<std::unique_ptr<Unit>> units_;
    SimNetwork own_network_;
    SimNetwork* network_;
};

/*
 * Owns the simulated pods and puts them where the host's device layers look. Each add function
 * builds a Unit, a target with a pod core, and gives it the front-end of its link. The rack
 * registers itself as a source for USB kit, serial, FTDI and OSBDM devices, which then ask it
 * through list_devices, offers and open; parallel ports and network pods are instead registered
 * one by one as they are added. The destructor undoes both kinds of registration before the units
 * go.
 */
#include "sim/pod/pod_rack.h"

namespace {

// A parallel pod's three registers at its base address.
class ParallelPort : public PortIoDevice {
public:
    // The base must be the one the pod was built with, since in and out turn the port offset back
    // into a full address for it.
    ParallelPort(SimParallelPod& pod, uint32_t base) : pod_(pod), base_(base) {}
    uint32_t base() const override { return base_; }
    uint8_t in(uint32_t offset) override { return pod_.in(base_ + offset); }
    void out(uint32_t offset, uint8_t value) override { pod_.out(base_ + offset, value); }

private:
    // Owned by the same Unit as this port, which must not be used after the pod is gone.
    SimParallelPod& pod_;
    uint32_t base_;
};

// Works on a copy, so the caller's personality keeps its link. The link has to be set before the
// Unit is built, because the core's constructor already places the version text by it.
PodPersonality with_link(PodPersonality p, PodLink link)
{
    p.link = link;
    return p;
}

}  // namespace

// A null network selects the rack's own. The sources are registered by address, so the rack has to
// stay in place until its destructor removes them.
SimPodRack::SimPodRack(SimNetwork* network) : network_(network ? network : &own_network_)
{
    usbkit_add_source(this);
    serial_add_source(this);
    ftdi_add_source(this);
    osbdm_add_source(this);
}

// The sources go first, so that no lookup reaches a rack being taken apart. Ports and programmers
// were handed out as raw pointers and must be withdrawn while units_ still owns them; the units
// themselves are freed after this body.
SimPodRack::~SimPodRack()
{
    usbkit_remove_source(this);
    serial_remove_source(this);
    ftdi_remove_source(this);
    osbdm_remove_source(this);
    for (auto& unit : units_) {
        if (unit->port)
            portio_remove_device(unit->port.get());
        if (unit->programmer)
            network_->detach(unit->programmer.get());
    }
}

std::unique_ptr<SimBdmTarget> SimPodRack::chip(ChipVariant variant) { return std::make_unique<SimBdmTarget>(variant); }

std::unique_ptr<SimBdmTarget> SimPodRack::chip(const SimChipModel& model)
{
    return std::make_unique<SimBdmTarget>(model);
}

std::unique_ptr<SimBdmTarget> SimPodRack::flat() { return std::make_unique<SimBdmTarget>(FlatMemory{}); }

// A null target is replaced by a default chip. Units are held by pointer, so the returned
// reference stays valid when units_ grows.
SimPodRack::Unit& SimPodRack::add(std::unique_ptr<SimBdmTarget> target, const PodPersonality& personality)
{
    units_.push_back(std::make_unique<Unit>(target ? std::move(target) : chip(), personality));
    return *units_.back();
}

// Unlike most add functions, the three add_usb_pod forms keep the link in the personality, so the
// caller must leave it at UsbKit for a kit pod.
SimPodRack::Unit& SimPodRack::add_usb_pod(const PodPersonality& personality, ChipVariant variant, uint16_t product)
{
    Unit& unit = add(chip(variant), personality);
    unit.usb = std::make_shared<SimUsbPod>(unit.core, product);
    return unit;
}

SimPodRack::Unit& SimPodRack::add_usb_pod(const PodPersonality& personality, const SimChipModel& model,
                                          uint16_t product)
{
    Unit& unit = add(chip(model), personality);
    unit.usb = std::make_shared<SimUsbPod>(unit.core, product);
    return unit;
}

SimPodRack::Unit& SimPodRack::add_usb_pod(const PodPersonality& personality, FlatMemory, uint16_t product)
{
    Unit& unit = add(flat(), personality);
    unit.usb = std::make_shared<SimUsbPod>(unit.core, product);
    return unit;
}

// One core gets two front-ends: the USB device carries the bytes and refers to the programmer.
// That pointer does not own anything, so the USB device may use it just as long as the unit
// exists.
SimPodRack::Unit& SimPodRack::add_usb_programmer_pod(const PodPersonality& personality,
                                                     std::unique_ptr<SimBdmTarget> target, int type)
{
    Unit& unit = add(std::move(target), with_link(personality, PodLink::Programmer));
    unit.programmer = std::make_unique<SimProgrammerPod>(unit.core, type);
    unit.usb = std::make_shared<SimUsbPod>(unit.core, 1);
    unit.usb->programmer = unit.programmer.get();
    return unit;
}

// The port adapter is built on the finished pod and then registered by raw pointer; the destructor
// takes it out again.
SimPodRack::Unit& SimPodRack::add_parallel_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                                               uint32_t base)
{
    Unit& unit = add(std::move(target), with_link(personality, PodLink::Parallel));
    unit.parallel = std::make_unique<SimParallelPod>(unit.core, base);
    unit.port = std::make_unique<ParallelPort>(*unit.parallel, base);
    portio_add_device(unit.port.get());
    return unit;
}

SimPodRack::Unit& SimPodRack::add_pci_card(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                                           int card)
{
    // The card uses the Parallel link, so its core has the 100 MHz clock, the version text at
    // 0x8058 and the two-step block write.
    Unit& unit = add(std::move(target), with_link(personality, PodLink::Parallel));
    unit.pci = std::make_unique<SimPciCard>(unit.core, card);
    return unit;
}

// Creates the programmer but no port yet; open builds that when the host asks for this com number.
SimPodRack::Unit& SimPodRack::add_serial_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                                             int com, int type)
{
    Unit& unit = add(std::move(target), with_link(personality, PodLink::Programmer));
    unit.programmer = std::make_unique<SimProgrammerPod>(unit.core, type);
    unit.com = com;
    return unit;
}

SimPodRack::Unit& SimPodRack::add_network_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                                              const std::string& ip, int type)
{
    Unit& unit = add(std::move(target), with_link(personality, PodLink::Programmer));
    unit.programmer = std::make_unique<SimProgrammerPod>(unit.core, type);
    unit.ip = ip;
    // The network gets a raw pointer, which the destructor detaches.
    network_->attach(ip, unit.programmer.get());
    return unit;
}

SimPodRack::Unit& SimPodRack::add_ftdi_pod(const PodPersonality& personality, std::unique_ptr<SimBdmTarget> target,
                                           const std::string& serial, const std::string& description)
{
    Unit& unit = add(std::move(target), with_link(personality, PodLink::Ftdi));
    unit.ftdi = std::make_shared<SimFtdiPod>(unit.core, serial, description);
    return unit;
}

SimPodRack::Unit& SimPodRack::add_osbdm_board(std::unique_ptr<SimBdmTarget> target)
{
    // The board talks to the target directly and does not go through the pod core, so a default
    // personality is enough.
    Unit& unit = add(std::move(target), PodPersonality{});
    unit.osbdm = std::make_shared<SimOsbdmDevice>(unit.target);
    return unit;
}

void SimPodRack::list_devices(uint16_t vendor, std::vector<std::shared_ptr<UsbKitDevice>>& out)
{
    // Vendor 0 asks for any vendor. A unit with attached cleared is left out as if unplugged, yet
    // keeps its state. Devices are appended, so entries already in the list stay.
    for (auto& unit : units_)
        if (unit->usb && unit->attached && (vendor == 0 || vendor == POD_USB_VENDOR))
            out.push_back(unit->usb);
}

bool SimPodRack::offers(int com)
{
    for (auto& unit : units_)
        if (unit->com == com && unit->attached)
            return true;
    return false;
}

// Each call makes a new port on the same programmer, and the unit keeps the latest one. Reading
// unit->programmer relies on add_serial_pod, which sets it together with com; anything else that
// sets com must do the same. Null means that no attached unit has this number.
std::shared_ptr<SerialDevice> SimPodRack::open(int com)
{
    for (auto& unit : units_)
        if (unit->com == com && unit->attached) {
            unit->serial = std::make_shared<SimSerialPort>(*unit->programmer);
            return unit->serial;
        }
    return nullptr;
}

// The type of the list selects the overload: this one serves the FTDI layer, the next the OSBDM
// layer.
void SimPodRack::list_devices(std::vector<std::shared_ptr<FtdiDevice>>& out)
{
    for (auto& unit : units_)
        if (unit->ftdi && unit->attached)
            out.push_back(unit->ftdi);
}

void SimPodRack::list_devices(std::vector<std::shared_ptr<OsbdmDevice>>& out)
{
    for (auto& unit : units_)
        if (unit->osbdm && unit->attached)
            out.push_back(unit->osbdm);
}

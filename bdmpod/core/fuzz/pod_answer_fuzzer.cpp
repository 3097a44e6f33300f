// Random pod answers into the link framing and the command layers: a USB
// kit pod, a parallel pod, a programmer pod behind the protocol, a
// programmer pod on a serial port (length bytes and answers), pods on the
// network (acknowledgements, refusals, data answers, block numbers, foreign
// senders and discovery answers), an FTDI pod and an OSBDM board, each
// answer coming from the input, driven through the exports in virtual
// time. Nothing may crash, hang or read past what was received.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/port_io.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_link.h"
#include "platform/clock.h"
#include "platform/ftdi.h"
#include "platform/osbdm.h"
#include "platform/portio.h"
#include "platform/serial.h"
#include "platform/udp.h"
#include "platform/usbkit.h"
#include "sim/pod/network_pod.h"

namespace {

// The input, read from the front; zeros once it is used up.
struct Input {
    std::span<const uint8_t> data;
    size_t at = 0;
    bool empty() const { return at >= data.size(); }
    uint8_t byte() { return at < data.size() ? data[at++] : 0; }
};

Input input;

// A USB kit pod: a fixed identity, then each packet's answer shaped by the
// input: a framed answer of input bytes, a raw frame, silence, a long
// answer, or a lost device.
class FuzzUsbPod : public UsbKitDevice {
public:
    uint16_t vendor_id() const override { return 0x1357; }
    uint16_t product_id() const override { return product_; }
    uint32_t set_interface(int, int) override { return USBKIT_OK; }
    uint32_t reset_pipe(uint8_t) override { return USBKIT_OK; }
    uint32_t transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& moved, uint32_t timeout_ms) override
    {
        moved = 0;
        if (pipe == 0x02) {
            moved = static_cast<uint32_t>(data.size());
            if (data.size() >= 6 && data[0] == 0xAA && data[3] == 2 && data[4] == 0x01 && data[5] == 0x0B) {
                frame({'O', 'r', 'l', 'e', 'n', ',', 'U', 'S', 'B', '-', 'H', 'B', '-', '1', '2', ',', 'F', '1'});
                return USBKIT_OK;
            }
            answer();
            return USBKIT_OK;
        }
        if (lost_) {
            lost_ = false;
            usbkit_device_gone(this);
            return USBKIT_DEVICE_GONE;
        }
        if (in_.empty()) {
            clock_now().wait_micros(int64_t{timeout_ms} * 1000);
            return USBKIT_TIMEOUT;
        }
        size_t n = std::min(data.size(), in_.size());
        std::copy_n(in_.begin(), n, data.begin());
        in_.erase(in_.begin(), in_.begin() + static_cast<long>(n));
        moved = static_cast<uint32_t>(n);
        return USBKIT_OK;
    }
    uint16_t product_ = 1;

private:
    void frame(const std::vector<uint8_t>& payload, bool long_form = false)
    {
        std::vector<uint8_t> f(long_form ? 1280 : 256, 0);
        f[0] = long_form ? 0x88 : 0x99;
        f[1] = long_form ? 0xA5 : 0x66;
        f[2] = static_cast<uint8_t>(payload.size() >> 8);
        f[3] = static_cast<uint8_t>(payload.size());
        std::copy_n(payload.begin(), std::min(payload.size(), f.size() - 4), f.begin() + 4);
        in_.assign(f.begin(), f.end());
    }
    void answer()
    {
        if (input.empty())
            return;  // silence
        uint8_t control = input.byte();
        switch (control & 7) {
        case 0:
        case 1:
        case 2: {  // an acknowledge and answer words from the input
            size_t n = static_cast<size_t>(input.byte()) % 16 * 2;
            std::vector<uint8_t> payload(1, (control & 0x08) ? input.byte() : 0xEE);
            for (size_t i = 0; i < n; ++i)
                payload.push_back(input.byte());
            frame(payload);
            break;
        }
        case 3: {  // a raw frame: header, length and all from the input
            in_.assign(256, 0);
            for (uint8_t& b : in_)
                b = input.byte();
            break;
        }
        case 4: break;  // silence
        case 5: {       // a long answer of input bytes
            size_t n = 253 + input.byte() * 4u;
            std::vector<uint8_t> payload(n);
            payload[0] = 0xEE;
            for (size_t i = 1; i < n; ++i)
                payload[i] = input.byte();
            frame(payload, true);
            break;
        }
        case 6: lost_ = true; break;
        default: {  // a length field beyond the frame
            std::vector<uint8_t> payload = {0xEE, input.byte(), input.byte()};
            frame(payload);
            in_[2] = input.byte();
            in_[3] = input.byte();
            break;
        }
        }
    }
    std::vector<uint8_t> in_;
    bool lost_ = false;
};

struct FuzzSource : UsbKitDeviceSource {
    std::shared_ptr<FuzzUsbPod> pod = std::make_shared<FuzzUsbPod>();
    void list_devices(uint16_t, std::vector<std::shared_ptr<UsbKitDevice>>& out) override { out.push_back(pod); }
};

// A parallel port whose status register reads come from the input.
struct FuzzPort : bdmpod::PortIo {
    uint8_t In(uint32_t port) override
    {
        clock_now().elapse(1);
        return port == 0x379 ? input.byte() : control;
    }
    void Out(uint32_t port, uint8_t value) override
    {
        if (port == 0x37A)
            control = value;
    }
    uint8_t control = 7;
};

// A programmer pod whose answers come from the input.
struct FuzzProgrammer : bdmpod::ProgrammerTransport {
    bool SerialPortPresent(int32_t) override { return false; }
    int32_t OpenSerial(int32_t) override { return 16; }
    int32_t OpenUsb(int32_t, int32_t) override { return 17; }
    int32_t OpenEthernet(const std::string&) override { return 11; }
    void Close() override {}
    bool Send(std::span<const uint8_t>, uint8_t, std::vector<uint8_t>&) override { return input.byte() & 1; }
    bool Transact(std::span<const uint8_t>, uint8_t, std::vector<uint8_t>& answer, int32_t) override
    {
        size_t n = input.byte() % 24;
        answer.clear();
        for (size_t i = 0; i < n; ++i)
            answer.push_back(input.byte());
        return (n & 1) == 0;
    }
    bool CheckIdentity() override { return input.byte() & 1; }
    void ResetPod(int32_t) override {}
    bool VersionText(std::string& text) override
    {
        text.clear();
        for (size_t i = input.byte() % 6; i > 0; --i)
            text.push_back(static_cast<char>(input.byte()));
        return true;
    }
    int32_t Link() override { return input.byte() % 3; }
};

void exercise_target();

// A programmer pod on COM1: every byte it answers comes from the input;
// silence once the input is used up.
struct FuzzSerial : SerialDevice, SerialDeviceSource {
    bool configure(const SerialSettings&) override { return true; }
    bool write(std::span<const uint8_t>) override { return true; }
    std::optional<uint8_t> read(int64_t timeout_micros) override
    {
        if (input.empty()) {
            clock_now().wait_micros(timeout_micros);
            return std::nullopt;
        }
        return input.byte();
    }
    size_t waiting() override { return input.empty() ? 0 : input.byte() % 3; }
    void flush_input() override {}
    void flush_output() override {}
    bool drain(int64_t) override { return true; }
    bool set_rts(bool) override { return true; }
    bool set_dtr(bool) override { return true; }
    bool offers(int com) override { return com == 1; }
    std::shared_ptr<SerialDevice> open(int) override
    {
        return std::shared_ptr<SerialDevice>(this, [](SerialDevice*) {});
    }
};

// The network: every receive of a socket brings what the input says, shaped
// after the packet sent last (its block number and destination).
class FuzzSocket : public UdpSocket {
public:
    bool bind(const std::string& ip, uint16_t first, uint16_t, std::string&) override
    {
        ip_ = ip.empty() ? "10.1.1.1" : ip;
        port_ = first;
        bound_ = true;
        return true;
    }
    void close() override { bound_ = false; }
    bool bound() const override { return bound_; }
    std::string local_ip() const override { return ip_; }
    uint16_t local_port() const override { return port_; }
    bool send_to(const std::string& ip, uint16_t, std::span<const uint8_t> bytes, bool, std::string&) override
    {
        to_ = ip;
        sent_.assign(bytes.begin(), bytes.end());
        return true;
    }
    std::optional<Datagram> receive(int32_t timeout_ms, size_t max_size) override
    {
        uint8_t control = input.byte();
        if (input.empty() || (control & 7) == 0) {
            clock_now().wait_micros(int64_t{timeout_ms} * 1000);
            return std::nullopt;
        }
        Datagram d;
        d.ip = to_ == "255.255.255.255" || (control & 0x80) ? "10.1.1." + std::to_string(input.byte() % 4 + 2) : to_;
        d.port = 8738;
        uint8_t b2 = sent_.size() > 3 ? sent_[2] : 0, b3 = sent_.size() > 3 ? sent_[3] : 0;
        if (control & 0x40) {  // another block number
            b2 = input.byte();
            b3 = input.byte();
        }
        auto header = [&](uint8_t kind) {
            d.bytes = {0, kind, b2, b3, sent_.size() > 4 ? sent_[4] : uint8_t{1}, sent_.size() > 5 ? sent_[5] : uint8_t{0}};
        };
        switch (control & 7) {
        case 1: header(4); break;
        case 2: header(6); break;
        case 3:
        case 4: {  // data: input bytes, or a discovery answer of input fields
            header(3);
            if ((control & 7) == 4) {
                std::string text = "Orlen," + std::to_string(input.byte() % 3) + ",";
                d.bytes.insert(d.bytes.end(), text.begin(), text.end());
            }
            for (size_t n = input.byte(); n > 0; --n)
                d.bytes.push_back(input.byte() % 2 ? ',' : input.byte());
            break;
        }
        case 5:  // the library's own request coming back
            d.bytes = sent_;
            break;
        default:  // any bytes
            for (size_t n = input.byte() % 16; n > 0; --n)
                d.bytes.push_back(input.byte());
            break;
        }
        if (d.bytes.size() > max_size)
            d.bytes.resize(max_size);
        clock_now().elapse(100);
        return d;
    }

private:
    std::string ip_, to_;
    uint16_t port_ = 0;
    bool bound_ = false;
    std::vector<uint8_t> sent_;
};

struct FuzzNetwork : UdpNetwork {
    std::unique_ptr<UdpSocket> open_socket() override { return std::make_unique<FuzzSocket>(); }
};

// An FTDI pod: its queue count and its bytes come from the input (the count
// may promise bytes a read does not give).
struct FuzzFtdi : FtdiDevice, FtdiDeviceSource {
    std::string serial() const override { return "QZ3FUZZ1"; }
    std::string description() const override { return "Orlen USB BDM"; }
    bool open() override { return true; }
    void close() override {}
    uint32_t write(std::span<const uint8_t> bytes) override { return static_cast<uint32_t>(bytes.size()); }
    uint32_t read(std::span<uint8_t> bytes, uint32_t timeout_ms) override
    {
        size_t n = std::min<size_t>(bytes.size(), input.byte());
        if (n == 0)
            clock_now().wait_micros(int64_t{timeout_ms} * 1000);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = input.byte();
        return static_cast<uint32_t>(n);
    }
    uint32_t queue() override { return input.byte() % 8; }
    void purge(bool, bool) override {}
    void reset() override {}
    void list_devices(std::vector<std::shared_ptr<FtdiDevice>>& out) override
    {
        out.push_back(std::shared_ptr<FtdiDevice>(this, [](FtdiDevice*) {}));
    }
};

// An OSBDM board whose reads, results and special answers come from the input.
struct FuzzOsbdm : OsbdmDevice, OsbdmDeviceSource {
    bool bootloader_mode() const override { return false; }
    bool open() override { return true; }
    void close() override {}
    bool init_hardware() override { return input.byte() & 1; }
    void version(uint8_t out[8]) override
    {
        for (int i = 0; i < 8; ++i)
            out[i] = input.byte();
    }
    bool set_speed(uint32_t) override { return input.byte() & 1; }
    uint32_t speed_khz() override { return input.byte() * 100u; }
    bool read_block(uint8_t, uint8_t, uint32_t, std::span<uint8_t> data) override
    {
        for (uint8_t& b : data)
            b = input.byte();
        return (input.byte() & 7) != 0;
    }
    bool write_block(uint8_t, uint8_t, uint32_t, std::span<const uint8_t>) override { return (input.byte() & 7) != 0; }
    bool reset(uint8_t) override { return input.byte() & 1; }
    bool halt() override { return input.byte() & 1; }
    bool go() override { return input.byte() & 1; }
    bool step() override { return input.byte() & 1; }
    bool special(uint8_t, std::span<const uint8_t>, std::vector<uint8_t>& answer) override
    {
        answer.clear();
        for (size_t n = input.byte() % 64; n > 0; --n)
            answer.push_back(input.byte());
        return input.byte() & 1;
    }
    bool bootloader_erase(uint32_t, uint32_t) override { return false; }
    bool bootloader_program(uint32_t, uint32_t, const uint8_t*) override { return false; }
    bool bootloader_verify(uint32_t, uint32_t, const uint8_t*) override { return false; }
    void list_devices(std::vector<std::shared_ptr<OsbdmDevice>>& out) override
    {
        out.push_back(std::shared_ptr<OsbdmDevice>(this, [](OsbdmDevice*) {}));
    }
};

// Opens a port and drives the target through it.
void open_and_exercise(uint32_t kind, int16_t index)
{
    if (open_port(kind, index)) {
        reset_cable();
        force_background_mode();
        exercise_target();
    }
    close_port();
}

void exercise_target()
{
    uint8_t block[700] = {};
    uint8_t op_count = input.byte() % 12;
    for (uint8_t i = 0; i < op_count && !input.empty(); ++i) {
        uint16_t address = static_cast<uint16_t>(input.byte() << 8 | input.byte());
        uint32_t n = input.byte() * 3u % sizeof block;
        int32_t value = 0;
        switch (input.byte() % 14) {
        case 0: read_data_word(address); break;
        case 1: write_data_byte(address, 0x5A); break;
        case 2: get_data_byte_block(address, static_cast<int32_t>(n), block); break;
        case 3: put_data_byte_block(address, static_cast<int32_t>(n), block); break;
        case 4: get_register(input.byte() % 6, &value); break;
        case 5: set_register(input.byte() % 6, address); break;
        case 6: find_speed(0, input.byte(), 1); break;
        case 7: attempt_to_resync_to_device_no_reset(); break;
        case 8: read_status(); break;
        case 9: go_to_background(); break;
        case 10: resume(); break;
        case 11: set_speed(); break;
        case 12: reset_cable(); break;
        default: read_data_long(address); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VirtualClock clock(0, 1);
    static SimNetwork network;  // no datagram leaves the process
    static FuzzNetwork fuzz_network;
    set_clock(&clock);
    usbkit_use_host_usb(false);
    portio_use_host_ports(false);
    serial_use_host_ports(false);
    ftdi_use_host_usb(false);
    udp_set_network(&network);
    bdmpod::LibraryAttach(false);
    bdmpod::SetLibraryFileName("/nonexistent/libbdmpod.so");
    input = Input{std::span(data, size)};
    uint8_t choice = input.byte() % 7;
    if (choice == 4) {
        // The socket is made at load: the library again, on the fuzzed network.
        bdmpod::LibraryDetach();
        udp_set_network(&fuzz_network);
        bdmpod::LibraryAttach(false);
        bdmpod::SetLibraryFileName("/nonexistent/libbdmpod.so");
    }
    switch (choice) {
    case 0: {
        FuzzSource source;
        source.pod->product_ = input.byte() & 1;
        usbkit_add_source(&source);
        if (open_port(3, 1)) {
            reset_cable();
            force_background_mode();
            exercise_target();
        }
        close_port();
        usbkit_remove_source(&source);
        break;
    }
    case 1: {
        FuzzPort port;
        bdmpod::ParallelPortIo = &port;
        init_port_address(0x378);
        reset_cable();
        exercise_target();
        bdmpod::ParallelPortIo = nullptr;
        break;
    }
    case 3: {
        FuzzSerial serial;
        serial_add_source(&serial);
        open_and_exercise(BDMPOD_KIND_SERIAL, 1);
        serial_remove_source(&serial);
        break;
    }
    case 4: {
        reenumerate_all_port_types();
        uint32_t kind = input.byte() & 1 ? BDMPOD_KIND_ETHERNET_B : BDMPOD_KIND_ETHERNET_A;
        for (int32_t i = 1; i <= get_enumerated_number_of_ports(kind); ++i)
            get_port_descriptor(kind, static_cast<uint8_t>(i));
        open_and_exercise(kind, static_cast<int16_t>(input.byte() % 3 + 1));
        break;
    }
    case 5: {
        FuzzFtdi ftdi;
        ftdi_add_source(&ftdi);
        reenumerate_all_port_types();
        open_and_exercise(BDMPOD_KIND_USB_BDM, 1);
        ftdi_remove_source(&ftdi);
        break;
    }
    case 6: {
        FuzzOsbdm osbdm;
        osbdm_add_source(&osbdm);
        reenumerate_all_port_types();
        open_and_exercise(BDMPOD_KIND_USB_BDM, 1);
        osbdm_remove_source(&osbdm);
        break;
    }
    default: {
        FuzzProgrammer programmer;
        bdmpod::InstalledProgrammer = &programmer;
        bdmpod::LinkProtocol = bdmpod::LINK_PROGRAMMER;
        bdmpod::PortKind = bdmpod::PORT_SERIAL;
        reset_cable();
        exercise_target();
        bdmpod::InstalledProgrammer = nullptr;
        break;
    }
    }
    bdmpod::LibraryDetach();
    udp_set_network(&network);
    set_clock(nullptr);
    return 0;
}

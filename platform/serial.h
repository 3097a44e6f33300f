// Stand-in for the serial ports COM1 to COM19 the programmer pods hang on.
// COMn is the device the environment variable VT_COMn names, else
// /dev/ttyS(n-1), opened through termios (raw, no flow control); RTS and DTR
// go through the modem-line calls, which a pseudo-terminal refuses (the
// refusal is reported, the port stays usable). Simulated ports are offered
// by registered sources ahead of the host's devices.
//
// Every wait of a host port blocks on its descriptor in host time and then
// tells the clock in use how long it took (platform/clock.h), so under the
// virtual clock the library's own sleeps cost nothing while the bytes of a
// real line still have the time they need.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct SerialSettings {
    uint32_t baud = 9600;
    char parity = 'N';  // N, E, O, M or S
    int data_bits = 8;
    int stop_bits = 1;
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    // False when the line cannot take the settings.
    virtual bool configure(const SerialSettings& settings) = 0;
    // Hands the bytes to the line; false when they could not all be sent.
    virtual bool write(std::span<const uint8_t> bytes) = 0;
    // The next byte, waiting at most `timeout_micros` for it.
    virtual std::optional<uint8_t> read(int64_t timeout_micros) = 0;
    // Bytes received and not yet read.
    virtual size_t waiting() = 0;
    virtual void flush_input() = 0;
    virtual void flush_output() = 0;
    // Waits until every byte written has left (at most `timeout_micros`).
    virtual bool drain(int64_t timeout_micros) = 0;
    // Drives a modem line; false when the line refuses it.
    virtual bool set_rts(bool on) = 0;
    virtual bool set_dtr(bool on) = 0;
};

class SerialDeviceSource {
public:
    virtual ~SerialDeviceSource() = default;
    virtual bool offers(int com) = 0;
    virtual std::shared_ptr<SerialDevice> open(int com) = 0;
};

void serial_add_source(SerialDeviceSource* source);
void serial_remove_source(SerialDeviceSource* source);

// The host device that stands for COMn.
std::string serial_port_path(int com);
// A source offers it, or its host device exists as a character device.
bool serial_port_present(int com);
// Opens COMn; nullptr with a message in `error` when it cannot.
std::shared_ptr<SerialDevice> serial_open(int com, std::string& error);
// Leaves the host's devices out (tests that must see only the simulated
// ports) or takes them in again (the default).
void serial_use_host_ports(bool use);

/*
 * Holds the single open serial device and does its opening, paced output, timed input and line
 * control. OpenSerialPort reports nothing directly: callers ask SerialPortIsOpen afterwards, or
 * read the shared status, which the receive functions also set. Most other calls quietly do
 * nothing while no port is open.
 */
#include "bdmpod/core/serial_port.h"

#include <memory>
#include <string>

#include "bdmpod/core/host.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "platform/serial.h"

namespace bdmpod {

int32_t SerialCharacterDelay = 1, SerialLineDelay = 1, SerialTickMultiplier = 1;

namespace {

std::shared_ptr<SerialDevice> port;
int16_t status = kSerialGood;
bool rts = false, dtr = false;  // the lines as set, also before an open

// The component's settings.
struct Settings {
    int32_t com = 1;
    SerialSettings line;
} settings;

void close_port()
{
    try {
        port.reset();
    } catch (...) {
    }
}

}  // namespace

int32_t SerialDivisor(int32_t baud)
{
    if (baud < 1)
        return 0;
    if (baud > 115200)
        baud = 115200;
    // Examples: 70000 gives 1 remainder 45200, more than half, so 2. 46080 is exactly 2.5 and
    // stays at the even 2, while 76800 is exactly 1.5 and goes up to 2.
    int32_t quotient = 115200 / baud, remainder = 115200 % baud;
    // Nearest, a half going to the even neighbour.
    if (2 * int64_t{remainder} > baud || (2 * int64_t{remainder} == baud && (quotient & 1)))
        ++quotient;
    return quotient;
}

void OpenSerialPort(int32_t com, int32_t baud, char parity, uint8_t set_lines, int32_t, int32_t, int32_t stop_bits,
                    int32_t data_bits)
{
    // Each attempt starts from a closed port. The device is first configured at 9600, then the
    // lines are raised if asked, and only then is the requested rate set. Both configurations must
    // succeed. The two buffer sizes are not used.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SerialDelay(20);
        close_port();
        settings.com = com;
        settings.line.baud = 9600;
        switch (UpperCaseChar(parity)) {
        case 'E': settings.line.parity = 'E'; break;
        case 'O': settings.line.parity = 'O'; break;
        case 'M': settings.line.parity = 'M'; break;
        case 'S': settings.line.parity = 'S'; break;
        // A letter other than E, O, M or S means no parity.
        default: settings.line.parity = 'N'; break;
        }
        settings.line.data_bits = data_bits;
        settings.line.stop_bits = stop_bits;
        std::string error;
        // Stored in `port` before the lines are raised, because SerialSetRts and SerialSetDtr act
        // on that variable.
        port = serial_open(com, error);
        bool ok = port && port->configure(settings.line);
        if (ok && set_lines != 0) {
            SerialSetRts(1);
            SerialSetDtr(1);
        }
        int32_t divisor = SerialDivisor(baud);
        if (ok) {
            // The rate set is the one the divisor yields, not the one asked for: 70000 becomes
            // 115200 / 2 = 57600. A rate below 1 has divisor 0, which fails the attempt.
            settings.line.baud = divisor > 0 ? static_cast<uint32_t>(115200 / divisor) : 0;
            ok = divisor > 0 && port->configure(settings.line);
        }
        if (ok) {
            status = kSerialGood;
            return;
        }
        if (TraceOn() && !error.empty())
            TraceLine("COM" + std::to_string(com) + ": " + error);
        close_port();
        status = kSerialNotOpened;
        WaitMillis(100);
    }
}

void CloseSerialPort() { close_port(); }

// Also false once the host is terminating, although the device is still held; this is what ends
// SerialGetCharWait then.
bool SerialPortIsOpen() { return port != nullptr && !HostTerminating(); }

void SerialPutChar(uint8_t c)
{
    if (!port)
        return;
    port->write(std::span(&c, 1));
    WaitMillis(SerialCharacterDelay - 1);
    // A carriage return is followed by the line delay on top of the character delay. At the
    // default of 1 both waits are 0 ms.
    if (c == 13)
        WaitMillis(SerialLineDelay - 1);
}

void SerialPutBytes(std::span<const uint8_t> bytes)
{
    if (!port)
        return;
    if (SerialCharacterDelay > 1 || SerialLineDelay > 1) {
        for (uint8_t c : bytes)
            SerialPutChar(c);
        return;
    }
    port->write(bytes);
}

bool SerialGetChar(uint8_t& c, int16_t ticks)
{
    status = kSerialGood;
    if (port) {
        // The wait is in microseconds: 55 ticks with multiplier 1 give 3,025,000, about 3 seconds.
        // On a time-out `c` is left as it was.
        int64_t wait = int64_t{SerialTickMultiplier} * ticks * 55 * 1000;
        auto byte = port->read(wait);
        if (!byte)
            byte = port->read(0);  // one more chance
        if (byte) {
            c = *byte;
            return true;
        }
    }
    status = kSerialTimeout;
    return false;
}

bool SerialGetCharWait(uint8_t& c)
{
    while (SerialPortIsOpen()) {
        // Waits in slices of one second, so that a closed port or a terminating host is noticed
        // between them.
        if (auto byte = port->read(1'000'000)) {
            c = *byte;
            status = kSerialGood;
            return true;
        }
    }
    status = kSerialTimeout;
    return false;
}

bool SerialCharReady() { return port && port->waiting() > 0; }

// True without a port, as there is nothing left to send.
bool SerialSendEmpty() { return !port || port->drain(1'000'000); }

void SerialDrainInput()
{
    if (!port)
        return;
    // Also stops when a read yields nothing, so a device that keeps reporting waiting bytes cannot
    // hold the loop.
    while (port->waiting() > 0 && port->read(0)) {
    }
    port->flush_input();
}

void SerialFlushOutput()
{
    if (port)
        port->flush_output();
}

// A line a pseudo-terminal cannot drive is left as it is: the port stays
// usable.
void SerialSetRts(uint8_t on)
{
    rts = on != 0;
    if (port && !port->set_rts(rts) && TraceOn())
        TraceLine("RTS not driven on this port");
}

void SerialSetDtr(uint8_t on)
{
    dtr = on != 0;
    if (port && !port->set_dtr(dtr) && TraceOn())
        TraceLine("DTR not driven on this port");
}

void SerialDelay(int32_t ms) { WaitMillis(ms); }

int16_t SerialStatus() { return status; }

void ResetSerialPortState()
{
    close_port();
    status = kSerialGood;
    rts = dtr = false;
    SerialCharacterDelay = SerialLineDelay = SerialTickMultiplier = 1;
    settings = Settings{};
}

}  // namespace bdmpod

// The serial transport: one serial port component for the library's life,
// opened by the programmer-pod protocol at 115200 baud, with the few
// operations the protocol needs: open with settings (two attempts), close,
// one character out with pacing, one character in with a time-out, the
// buffers emptied, RTS and DTR driven. The port itself is platform/serial.h
// (COMn is a host device or a simulated pod).
#pragma once

#include <cstdint>
#include <span>

namespace bdmpod {

// Status: 0 good, 100 the port did not open, 1234 a receive time-out.
constexpr int16_t kSerialGood = 0;
constexpr int16_t kSerialNotOpened = 100;
constexpr int16_t kSerialTimeout = 1234;

// Pacing (1 at load): character and line delays in milliseconds, each used
// minus one, and the receive time-out's tick multiplier.
extern int32_t SerialCharacterDelay, SerialLineDelay, SerialTickMultiplier;

void OpenSerialPort(int32_t com, int32_t baud, char parity, uint8_t set_lines, int32_t out_size, int32_t in_size,
                    int32_t stop_bits, int32_t data_bits);
void CloseSerialPort();
bool SerialPortIsOpen();
void SerialPutChar(uint8_t c);
// Writes the bytes of one frame. Without pacing they go in one write, so
// that no gap of the host's scheduling falls between them; with pacing
// they go one by one as SerialPutChar sends them.
void SerialPutBytes(std::span<const uint8_t> bytes);
// A character within `ticks` ticks of 55 ms (times the multiplier).
bool SerialGetChar(uint8_t& c, int16_t ticks);
// A character, however long it takes (false when the port fails or closes).
bool SerialGetCharWait(uint8_t& c);
bool SerialCharReady();
bool SerialSendEmpty();
void SerialDrainInput();
void SerialFlushOutput();
void SerialSetRts(uint8_t on);
void SerialSetDtr(uint8_t on);
void SerialDelay(int32_t ms);
int16_t SerialStatus();
// The divisor of 115200 for a rate (rounded to the nearest, a half to the
// even neighbour; rates above 115200 count as 115200); 0 for no rate.
int32_t SerialDivisor(int32_t baud);

void ResetSerialPortState();

}  // namespace bdmpod

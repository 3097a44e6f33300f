// SCI0, the serial port at 0xC8-0xCF. The transmitter is always empty and
// idle (TDRE and TC set): each byte written to SCI0DRL goes to the chip's
// output sink at once. The receiver takes its bytes from the input source:
// while it is on (RE in SCI0CR2), a read of SCI0SR1 with no byte waiting
// takes the next byte (a program that polls RDRF finds one at once). When
// the source is exhausted the receiver sees a break, as at the end of a
// line: RDRF with the framing error flag and a zero byte, at every read
// from then on. A read of SCI0DRL takes the byte and clears both flags.
// The other registers read back what was written.
#include "sim/sim_chip.h"

namespace {

constexpr uint8_t SR1_TDRE = 0x80, SR1_TC = 0x40, SR1_RDRF = 0x20, SR1_FE = 0x02;
constexpr uint8_t CR2_RE = 0x04;

class Sci : public SimModule {
public:
    explicit Sci(SimChip& chip) : chip_(chip) { chip.claim_registers(chipreg::SCI0BDH, chipreg::SCI0DRL, this); }

    void reset() override
    {
        received_ = false;
        framing_error_ = false;
        data_ = 0;
        for (uint16_t offset = chipreg::SCI0BDH; offset <= chipreg::SCI0DRL; ++offset)
            chip_.registers()[offset] = 0;
    }

    uint8_t read(uint16_t offset) override
    {
        if (offset == chipreg::SCI0SR1) {
            if (!received_ && (chip_.registers()[chipreg::SCI0CR2] & CR2_RE) != 0 && chip_.sci_input)
                receive(chip_.sci_input());
            return static_cast<uint8_t>(SR1_TDRE | SR1_TC | (received_ ? SR1_RDRF : 0) |
                                        (framing_error_ ? SR1_FE : 0));
        }
        if (offset == chipreg::SCI0DRL) {
            received_ = false;
            framing_error_ = false;
            return data_;
        }
        return chip_.registers()[offset];
    }

    void write(uint16_t offset, uint8_t value) override
    {
        if (offset == chipreg::SCI0DRL) {
            if (chip_.sci_output)
                chip_.sci_output(value);
            return;
        }
        if (offset != chipreg::SCI0SR1)  // status flags are read only
            chip_.registers()[offset] = value;
    }

private:
    // A byte from the source, or a break when it has ended (negative).
    void receive(int byte)
    {
        received_ = true;
        framing_error_ = byte < 0;
        data_ = byte < 0 ? 0 : static_cast<uint8_t>(byte);
    }

    SimChip& chip_;
    bool received_ = false;
    bool framing_error_ = false;
    uint8_t data_ = 0;
};

}  // namespace

std::unique_ptr<SimModule> make_sci(SimChip& chip) { return std::make_unique<Sci>(chip); }

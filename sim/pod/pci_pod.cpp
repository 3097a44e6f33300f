/*
 * Maps 32-bit accesses in the card's window onto the registers of an embedded parallel pod. The
 * host asks request() for the region addresses, then works through read32() and write32(). Both
 * share last_word_, the last word written, which reads return in their low half and writes compare
 * against to find what changed.
 */
#include "sim/pod/pci_pod.h"

#include "platform/portio.h"

namespace {

constexpr uint32_t kBase = 0x1000;  // the parallel pod's registers inside the card

// Bits 2 to 13 hold the function: 0x222044 gives 0x811, with 0x22 left in the upper half for
// request() to test.
uint32_t function_of(uint32_t control_code) { return (control_code >> 2) & 0xFFF; }

void put_word(std::span<uint8_t> out, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4 && at + i < out.size(); ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

SimPciCard::SimPciCard(SimPodCore& core, int card) : card_(card), pod_(core, kBase)
{
    // Registered in the body, when pod_ is already built and can take accesses.
    portdrv_add_device("QZDRV" + std::to_string(card), this);
}

SimPciCard::~SimPciCard() { portdrv_remove_device(this); }

bool SimPciCard::request(uint32_t control_code, std::span<const uint8_t>, std::span<uint8_t> out, uint32_t& returned)
{
    if ((control_code >> 16) != 0x22)
        return false;
    uint32_t window = portdrv_window(this);
    switch (function_of(control_code)) {
    case 0x811: returned = static_cast<uint32_t>(out.size()); return true;
    case 0x824:
        // Twenty bytes hold the card number and four region addresses, four bytes each.
        if (!answers_regions || out.size() < 20)
            return false;
        put_word(out, 0, static_cast<uint32_t>(card_));
        for (size_t i = 0; i < 4; ++i)
            put_word(out, 4 + 4 * i, window + kRegionOffset[i]);
        returned = static_cast<uint32_t>(out.size());
        return true;
    case 0x828: returned = 0; return true;
    case 0x827:
        if (out.size() < 4)
            return false;
        put_word(out, 0, window + kLowMemoryOffset);
        returned = 4;
        return true;
    default: return false;
    }
}

uint32_t SimPciCard::read32(uint32_t offset)
{
    if (offset == kRegionOffset[0])
        return 0x00010001u;  // the card's identity word
    if (offset == kRegionOffset[2])
        return region3;
    if (offset == kRegionOffset[3]) {
        uint8_t status = pod_.in(kBase + 1);
        // Status 0x9F becomes 0x1F after the flip, giving 0x1000 for the nibble and 0x20 for the
        // acknowledge line; with last_word_ 0x0C00 the result is 0x10200C00.
        uint32_t high = uint32_t{static_cast<uint8_t>(status ^ 0x80)} >> 4 << 12 | ((status >> 3) & 1u) << 5;
        return high << 16 | last_word_;
    }
    if (offset >= kLowMemoryOffset + 0x408 && offset < kLowMemoryOffset + 0x410) {
        // The BIOS data area: LPT1 to LPT3 at 0x408, 0x40A, 0x40C.
        std::vector<uint32_t> ports = portio_parallel_ports();
        auto port = [&](size_t i) { return i < ports.size() ? ports[i] & 0xFFFF : 0u; };
        uint32_t at = offset - kLowMemoryOffset;
        // Two 16-bit ports share a word: 0x378 and 0x278 read as 0x02780378. A port that does not
        // exist reads as 0.
        return at == 0x408 ? port(0) | port(1) << 16 : port(2);
    }
    return 0;
}

void SimPciCard::write32(uint32_t offset, uint32_t value)
{
    if (offset == kRegionOffset[2]) {
        region3 = value;
        return;
    }
    if (offset != kRegionOffset[3])
        return;
    if (keep_writes)
        region4_writes.push_back(value);
    uint16_t word = static_cast<uint16_t>(value);
    uint8_t data = static_cast<uint8_t>(word), control = static_cast<uint8_t>((word >> 8) ^ 0x0B);
    // Data must go out before control, since a strobe edge in the same word takes the data
    // register as its byte. An unchanged half is skipped and costs no access time, which relies on
    // last_word_ starting out equal to the pod's resting registers.
    if (data != static_cast<uint8_t>(last_word_))
        pod_.out(kBase, data);
    if (control != static_cast<uint8_t>((last_word_ >> 8) ^ 0x0B))
        pod_.out(kBase + 2, control);
    last_word_ = word;
}

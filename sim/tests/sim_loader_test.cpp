#include <gtest/gtest.h>

#include <string>

#include "sim/sim_loader.h"
#include "tools/asm/testing/object_builder.h"

namespace {

std::vector<uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(SimLoader, LinkedFileByPhysicalAndLogicalAddresses)
{
    std::vector<uint8_t> bytes = make_object_bytes(R"(
linked
section .text code at 0xC000 data 86 01 00
section .bank1 code at 0xC4010 logical 0x8010 data 11 22
section .data at 0x1000 data 33 44
section .bss bss at 0x1100 reserve 16
section .vectors at 0xFFFE data C0 00
section .debug data 55 55 55
)");
    SimChip chip;
    ASSERT_FALSE(load_program_bytes(chip, bytes).has_value());
    EXPECT_EQ(chip.read16(0xFFFE), 0xC000);
    EXPECT_EQ(chip.read8(0xC000), 0x86);
    EXPECT_EQ(chip.read16(0x1000), 0x3344);
    EXPECT_EQ(chip.read_paged(0x318010), 0x11);  // page 0xC4010 >> 14 = 0x31
    EXPECT_EQ(chip.read_paged(0x318011), 0x22);
    EXPECT_EQ(chip.read8(0x1100), 0x00);

    // Defined symbols come back sorted, those of paged sections with their page.
    std::vector<uint8_t> with_symbols = make_object_bytes(R"(
linked
section .text code at 0xC000 data 00
section .bank1 code at 0xC4010 logical 0x8010 data 00
symbol far 0x8011 section 2 defined public
symbol main 0xC000 section 1 defined public
symbol missing 0 referenced
)");
    std::vector<TargetSymbol> symbols;
    SimChip other;
    ASSERT_FALSE(load_program_bytes(other, with_symbols, std::nullopt, &symbols).has_value());
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].name, "main");
    EXPECT_EQ(symbols[0].value, 0xC000u);
    EXPECT_EQ(symbols[1].name, "far");
    EXPECT_EQ(symbols[1].value, 0x318011u);

    // A section outside the chip's memory is refused with its name.
    std::vector<uint8_t> bad = make_object_bytes("linked\nsection .far code at 0x4000 logical 0x8000 data 01\n");
    auto error = load_program_bytes(chip, bad);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(".far"), std::string::npos);
    // A relocatable object, a damaged file and an empty one are refused.
    EXPECT_EQ(load_program_bytes(chip, make_object_bytes("object\nsection .text data 01\n")), "not a linked file");
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 20);
    EXPECT_EQ(load_program_bytes(chip, cut), "bad linked file");
    EXPECT_EQ(load_program_bytes(chip, std::vector<uint8_t>{}), "empty file");
}

// A program file that is no file (vpod -i, the simulated pod's image) is
// refused by its kind, never read without end.
TEST(SimLoader, ProgramFilesThatAreNoFilesAreRefusedByKind)
{
    SimChip chip;
    EXPECT_EQ(load_program_file(chip, "/dev/zero"), "/dev/zero is a device, not a file to read");
    EXPECT_EQ(load_program_file(chip, "/"), "/ is a directory, not a file to read");
}

TEST(SimLoader, GlobalRamAndEepromSectionsOfTheHcs12x)
{
    // EPAGE 0xFC (global 0x13F000) behind the window at 0x800, and page 0xFF
    // (global 0x13FC00), which is also fixed at 0xC00.
    std::vector<uint8_t> bytes = make_object_bytes(R"(
linked
section .feeprom at 0x13F000 logical 0x800 data 12 34
section .feeprom2 at 0x13FC02 logical 0x802 data 56
section .data at 0xFE000 logical 0x2000 data 77
symbol table 0x801 section 1 defined public
symbol count 0x2000 section 3 defined public
)");
    SimChip chip(ChipVariant::HCS12X);
    std::vector<TargetSymbol> symbols;
    ASSERT_FALSE(load_program_bytes(chip, bytes, std::nullopt, &symbols).has_value());
    // Their symbols keep the CPU address: only the flash window is paged.
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].value, 0x801u);
    EXPECT_EQ(symbols[1].value, 0x2000u);
    EXPECT_EQ(chip.read_global(0x13F000), 0x12);
    EXPECT_EQ(chip.read_global(0x13F001), 0x34);
    EXPECT_EQ(chip.read8(0xC02), 0x56);
    chip.write8(chipreg::EPAGE, 0xFC);
    EXPECT_EQ(chip.read16(0x800), 0x1234);
    EXPECT_EQ(chip.read8(0x2000), 0x77);  // RAM page 0xFE
    // The HCS12 has no such addresses.
    SimChip hcs12;
    auto error = load_program_bytes(hcs12, bytes);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(".feeprom"), std::string::npos);
}

TEST(SimLoader, SRecordsAndBinaries)
{
    // S1 at 0xC000 and S2 into page 0x31 (physical 0xC4000), CRLF line ends.
    std::string records =
        "S00600004844521B\r\n"
        "S1060000C0008695\r\n"  // placeholder replaced below
        "S9030000FC\r\n";
    // Build the data records with their checksums.
    auto record = [](const std::string& type, std::vector<uint8_t> body) {
        std::vector<uint8_t> all;
        all.push_back(static_cast<uint8_t>(body.size() + 1));
        all.insert(all.end(), body.begin(), body.end());
        unsigned sum = 0;
        for (uint8_t b : all) sum += b;
        all.push_back(static_cast<uint8_t>(~sum));
        std::string text = type;
        char hex[3];
        for (uint8_t b : all) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            text += hex;
        }
        return text + "\r\n";
    };
    records = "S00600004844521B\r\n" + record("S1", {0xC0, 0x00, 0x86, 0x09, 0x00}) +
              record("S1", {0xFF, 0xFE, 0xC0, 0x00}) + record("S2", {0x0C, 0x40, 0x00, 0xAB}) + "S9030000FC\r\n";
    SimChip chip;
    ASSERT_FALSE(load_program_bytes(chip, text_bytes(records)).has_value());
    EXPECT_EQ(chip.read8(0xC001), 0x09);
    EXPECT_EQ(chip.read16(0xFFFE), 0xC000);
    EXPECT_EQ(chip.read_paged(0x318000), 0xAB);

    std::string bad_sum = record("S1", {0xC0, 0x00, 0x86});
    bad_sum[bad_sum.size() - 3] ^= 1;
    EXPECT_EQ(load_program_bytes(chip, text_bytes(bad_sum)), "bad checksum in S-record line 1");
    EXPECT_EQ(load_program_bytes(chip, text_bytes("S1XX\n")), "bad S-record line 1");

    // A raw binary ends at 0xffff unless an address is given.
    SimChip binary_chip;
    ASSERT_FALSE(load_program_bytes(binary_chip, std::vector<uint8_t>{0x01, 0x02, 0xC0, 0x00}).has_value());
    EXPECT_EQ(binary_chip.read16(0xFFFE), 0xC000);
    EXPECT_EQ(binary_chip.read8(0xFFFC), 0x01);
    ASSERT_FALSE(load_program_bytes(binary_chip, std::vector<uint8_t>{0x07}, 0xC010).has_value());
    EXPECT_EQ(binary_chip.read8(0xC010), 0x07);
    EXPECT_TRUE(load_program_bytes(binary_chip, std::vector<uint8_t>(0x10001, 0)).has_value());
}

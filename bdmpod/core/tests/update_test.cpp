// The pod firmware update against the simulated pods' bootloaders: the
// image reader, the search for the newest image, and each kind of pod's
// update with its recorded status lines and the pod's flash afterwards.
#include <cstring>
#include <fstream>
#include <sstream>

#include "bdmpod/core/checksums.h"
#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/image_reader.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "bdmpod/loaders/stores.h"

namespace pod_test {
namespace {

using namespace bdmpod;
namespace fs = std::filesystem;

// One run of image bytes starting at its address. srecords cuts it into lines, so a single Record
// can become many S-record lines.
struct Record {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// S-records of `type` (1, 2 or 3), `per_line` data bytes a line.
std::string srecords(int type, const std::vector<Record>& records, size_t per_line = 32)
{
    // The header line obeys the same checksum rule as the data lines: 03 + 00 + 00 = 03, whose
    // complement is FC.
    std::string text = "S0030000FC\n";
    char hex[3];
    // Appends one byte as two hex digits and adds it to the sum passed in. The buffer has room for
    // just those two digits and the terminator.
    auto put = [&](uint8_t b, uint32_t& sum) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
        sum += b;
    };
    for (const Record& r : records)
        for (size_t at = 0; at < r.bytes.size(); at += per_line) {
            size_t n = std::min(per_line, r.bytes.size() - at);
            uint32_t a = r.address + static_cast<uint32_t>(at), sum = 0;
            text += "S" + std::to_string(type);
            // The count covers the address (type + 1 bytes), the data and the checksum byte: 32
            // data bytes in S1 give 35, or 0x23. It has to fit in one byte, so an S3 line can
            // carry at most 250 data bytes; a larger per_line would wrap without notice.
            put(static_cast<uint8_t>(n + type + 2), sum);
            // The address goes out high byte first: S1 starts at shift 8 for two bytes, S2 at 16
            // for three, S3 at 24 for four. Bits above that width are dropped, so the caller must
            // choose a type wide enough for the address.
            for (int shift = 8 * type; shift >= 0; shift -= 8)
                put(static_cast<uint8_t>(a >> shift), sum);
            for (size_t i = 0; i < n; ++i)
                put(r.bytes[at + i], sum);
            // The checksum must not enter its own sum, so put gets a throwaway total for it.
            uint32_t unused = 0;
            // The checksum is the ones' complement of the low byte of the sum. For S1050010ABCD72
            // the bytes 05, 00, 10, AB and CD add up to 0x18D, and the complement of 8D is 72.
            put(static_cast<uint8_t>(~sum), unused);
            text += "\n";
        }
    text += "S9030000FC\n";
    return text;
}

// Repeatable test data that differs by seed. The i >> 8 term keeps 256-byte pages from being
// equal, since i * 7 alone repeats every 256 bytes: with seed 1, byte 0 is 0x0C and byte 256 is
// 0x0F. A page written to the wrong place therefore shows up in a comparison.
std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13 + (i >> 8)) ^ seed);
    return bytes;
}

// The CRCs written out bit by bit, as the pods' documents give them.
uint8_t crc8_bitwise(const std::vector<uint8_t>& bytes)
{
    // Polynomial 0x07, high bit first, starting from 0 with no final inversion. The shift binds
    // tighter than the XOR, so the bit step reads (crc << 1) ^ 0x07. This is independent of the
    // library's Crc8, so the flash checks do not test that routine against itself.
    uint8_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint8_t>(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
    }
    return crc;
}

uint32_t crc32_bitwise(const std::vector<uint8_t>& bytes)
{
    // The low bit goes first with the reversed polynomial, but unlike the common zip CRC-32 it
    // starts from 0 and is not inverted at the end. Leading zero bytes thus leave it at 0, so the
    // tests compare the length along with it.
    uint32_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = crc & 1 ? 0xEDB88320u ^ crc >> 1 : crc >> 1;
    }
    return crc;
}

// strlen stops before the terminator, so the closing zero byte is not part of the result and does
// not enter a checksum.
std::vector<uint8_t> text_bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// Gives each test a scratch folder that serves as the library's own, with an empty "host" folder
// inside as the second place to look for images. A typical test writes an image, attaches a
// simulated pod of an older version and resets the cable, which runs the update; it then compares
// the recorded status lines and the pod's memory.
class UpdateTest : public PodTest {
protected:
    void write(const std::string& name, const std::string& text, const fs::path& folder = {})
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the library opens the file. An existing file of that name is replaced, which
        // tests use to swap a bad image for a good one.
        std::ofstream(folder.empty() ? dir.path() / name : folder / name) << text;
    }
    const std::vector<std::string>& lines() { return UpdateStatusLines(); }
    bool has_line(const std::string& line)
    {
        // The whole line must match, including trailing blanks such as the one after "... ".
        return std::find(lines().begin(), lines().end(), line) != lines().end();
    }
    // The lines from the first that equals `first`, `n` of them.
    std::vector<std::string> lines_from(const std::string& first, size_t n)
    {
        // Gives an empty list when `first` was never reported, and fewer than `n` lines when the
        // record ends early, so a comparison fails instead of reading past the end.
        auto it = std::find(lines().begin(), lines().end(), first);
        std::vector<std::string> out;
        for (; it != lines().end() && out.size() < n; ++it)
            out.push_back(*it);
        return out;
    }
    void SetUp() override
    {
        PodTest::SetUp();
        // Must come after the base SetUp and before any reset, since a search that finds nothing
        // beside the library goes on to this folder.
        SetHostProgramFolder((dir.path() / "host").string());
        fs::create_directories(dir.path() / "host");
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook is dropped before the rest is torn down.
        SetPromptHook(nullptr);
        PodTest::TearDown();
    }
};

TEST(UpdateChecksums, VariantsOfTheCheckString)
{
    auto check = text_bytes("123456789");
    // This value belongs to a start of 0 and no final inversion; the usual CRC-32 gives another
    // result for the same nine digits.
    EXPECT_EQ(Crc32Update(0, check), 0x2DFD2D88u);
    // Feeding 4 and then 5 bytes must equal feeding all 9 at once: the returned value is the whole
    // running state, so an image can be summed piece by piece.
    EXPECT_EQ(Crc32Update(Crc32Update(0, std::span(check).first(4)), std::span(check).subspan(4)), 0x2DFD2D88u);
    EXPECT_EQ(Crc8(check), 0xF4);
}

TEST_F(UpdateTest, ImageReaderRecordsAndRefusals)
{
    // `records` lists the address and length of each block the reader should hand back. It is
    // empty for refused files, which must leave no partial records behind.
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        std::vector<std::pair<int32_t, uint16_t>> records;
    };
    // Written 20 bytes a line, the 600 bytes come back as blocks of 256, 256 and 88. As 256 is not
    // a multiple of 20, a block boundary falls inside a line, so the reader has to split lines as
    // well as join them.
    std::vector<uint8_t> bytes600 = pattern_bytes(600, 1);
    // Adjoining lines merge into one block and a gap starts a new one. The S2 case puts its second
    // byte at 0x1000000, beyond a three-byte address, while the same bytes in S3 are accepted. A
    // count of 3 is just address and checksum: such a line is valid but yields no record.
    const Case cases[] = {
        {"600 contiguous bytes", srecords(1, {{0x8000, bytes600}}, 20), true,
         {{0x8000, 256}, {0x8100, 256}, {0x8200, 88}}},
        {"a gap after one byte", srecords(1, {{0x8000, {0x11}}, {0x8002, {0x22, 0x33}}}), true,
         {{0x8000, 1}, {0x8002, 2}}},
        {"S5 and S9 lines are skipped", "S5030001FB\n" + srecords(2, {{0xF8000, {1, 2, 3, 4}}}), true,
         {{0xF8000, 4}}},
        {"lower-case digits", "S1050010abcd72\n", true, {{0x10, 2}}},
        {"a count that is no number", "S1G50010ABCD72\n", false, {}},
        {"an S2 record past 0xFFFFFF", srecords(2, {{0xFFFFFF, {1, 2}}}), false, {}},
        {"the same address in S3", srecords(3, {{0xFFFFFF, {1, 2}}}), true, {{0xFFFFFF, 2}}},
        {"S3 at 0x1000000", srecords(3, {{0x1000000, {9}}}), true, {{0x1000000, 1}}},
        // A line that ends before its count says, and counts below the
        // address and checksum bytes, are refused rather than read past.
        {"a line shorter than its count", "S1090010ABCD\n", false, {}},
        {"a count below the address", "S1020010ED\n", false, {}},
        {"a count without data", "S1030010EC\n", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("image.s19", c.text);
        EXPECT_EQ(LoadScrambledImage((dir.path() / "image.s19").string()), c.loads);
        std::vector<std::pair<int32_t, uint16_t>> got;
        int32_t address = 0;
        uint16_t length = 0;
        std::vector<uint8_t> data(4096);
        // The walk through the records keeps its place between calls, so it is set to the first
        // record before counting.
        RewindImageRecords();
        while (NextImageRecord(address, length, data))
            got.emplace_back(address, length);
        // Compared for refused files too: got must then be empty, so nothing of the file loaded in
        // the case before may remain.
        EXPECT_EQ(got, c.records);
        EXPECT_EQ(loaders::GetObjectRecordCount(), static_cast<int32_t>(c.records.size()));
    }
    // The bytes come back as written, and a wildcard name reads nothing.
    write("image.s19", srecords(1, {{0x8000, bytes600}}));
    // No rewind follows this load. The comparison below needs all 600 bytes, so it relies on a
    // load leaving the walk at the first record, although the loop above ran to the end.
    ASSERT_TRUE(LoadPlainImage((dir.path() / "image.s19").string()));
    std::vector<uint8_t> back, data(4096);
    int32_t address = 0;
    uint16_t length = 0;
    while (NextImageRecord(address, length, data))
        back.insert(back.end(), data.begin(), data.begin() + length);
    EXPECT_EQ(back, bytes600);
    // The pattern would match image.s19, which exists, yet it is not expanded. The failed load
    // also drops the records held from the load before, hence the count of 0.
    EXPECT_FALSE(LoadScrambledImage((dir.path() / "image.s1?").string()));
    EXPECT_EQ(loaders::GetObjectRecordCount(), 0);
}

TEST_F(UpdateTest, NewestImageByVersionInBothFolders)
{
    fs::path host = dir.path() / "host";
    // The files are empty, which is enough here because the search goes by names. The version is
    // the three-character extension: 120 beats 119, and the entry in capitals with a letter in its
    // extension must not disturb the choice.
    write("lptpodfw.120", "");
    write("LPTPODFW.09x", "");
    write("lptpodfw.119", "");
    Update.update_class = 0;
    Update.patterns = {(dir.path() / "lptpodfw.???").string()};
    ASSERT_TRUE(FindNewestFirmwareImage());
    EXPECT_EQ(Update.newest, 120);
    EXPECT_EQ(Update.newest_file, (dir.path() / "lptpodfw.120").string());

    // Programmer pods: the upgrade pattern wins even with a lower version.
    write("progpodfw.130", "");
    write("progpodfw2.125", "");
    // In this class the second pattern takes precedence over the first, whatever the numbers say.
    // The third names the kernel files and does not take part in the version result.
    Update.update_class = 2;
    Update.patterns = {(dir.path() / "progpodfw.???").string(), (dir.path() / "progpodfw2.???").string(),
                       (dir.path() / "progkernel").string()};
    ASSERT_TRUE(FindNewestFirmwareImage());
    // 125 comes from progpodfw2 although progpodfw has 130. The passed-over 130 is still kept in
    // first_best.
    EXPECT_EQ(Update.newest, 125);
    EXPECT_TRUE(Update.from_second);
    EXPECT_EQ(Update.first_best, 130);

    // Nothing beside the library: the host program's folder is searched.
    Update.update_class = 0;
    Update.patterns = {(dir.path() / "usbkitpodfw.???").string()};
    // The pattern matches nothing yet in either folder, so the search must say so rather than keep
    // the 125 found before.
    EXPECT_FALSE(FindNewestFirmwareImage());
    write("usbkitpodfw.510", "", host);
    // The pod's present version is passed both as text, 5.20, and as the number 520 that is
    // compared with the file's extension.
    FirmwareCheck check{{(dir.path() / "usbkitpodfw.???").string()}, "5.20", 520, 1};
    CheckPodFirmware(check);  // 510 is not newer than 5.20: nothing runs
    // The newest version is recorded even when it is too old to use. The value shows that the host
    // folder was searched, and the empty status record shows that no update was started.
    EXPECT_EQ(Update.newest, 510);
    EXPECT_EQ(Update.newest_file, (host / "usbkitpodfw.510").string());
    EXPECT_TRUE(lines().empty());
}

// A cable image: the block with the version text 4.20, all but the key and
// checksum bytes, in S1 lines of 32 bytes.
std::vector<uint8_t> cable_image()
{
    // The block is 0x4000 bytes long, and the image stops two short: the update itself writes the
    // key at 0xBFFE and the checksum at 0xBFFF. The version text lands at 0x8058.
    std::vector<uint8_t> image = pattern_bytes(0x3FFE, 3);
    std::memcpy(image.data() + 0x58, "4.20", 4);
    return image;
}

TEST_F(UpdateTest, ParallelCableIsProgrammedSealedAndBootedIntoItsUpdate)
{
    std::vector<uint8_t> image = cable_image();
    write("lptpodfw.420", srecords(1, {{0x8000, image}}));
    // Connecting is what starts the update here: the pod reports 4.10 and the file's extension
    // says 420. All later checks look at the result of this one call.
    ParallelRig& rig = connect_parallel(parallel_personality(4, 10));
    ASSERT_EQ(check_cable_error(), 0);

    // The end is exclusive, so this covers 0x8000 to 0xBFFD, exactly the bytes that came from the
    // file.
    std::vector<uint8_t> flash(rig.core.memory.begin() + 0x8000, rig.core.memory.begin() + 0xBFFE);
    EXPECT_EQ(flash, image);
    EXPECT_EQ(rig.core.memory[0xBFFE], 0x88);
    // The checksum takes in the key at 0xBFFE as well as the image, so the key has to be in flash
    // before the sum is made. Only the checksum's own byte is left out.
    std::vector<uint8_t> summed(rig.core.memory.begin() + 0x8000, rig.core.memory.begin() + 0xBFFF);
    // The pod's checksum runs from the highest address down. A CRC depends on order, so the bytes
    // are reversed before the plain routine is used.
    std::reverse(summed.begin(), summed.end());
    uint8_t crc = crc8_bitwise(summed);
    EXPECT_EQ(rig.core.memory[0xBFFF], crc);
    EXPECT_EQ(rig.core.memory[0xFF7E], 0x80);
    // The updated firmware was chosen for the next start; after a failed update the tests expect 0
    // here, the original firmware.
    EXPECT_EQ(rig.pod.boot_byte, 170);
    EXPECT_EQ(get_cable_version(), 420);
    EXPECT_EQ(UpdateForm().colour, 1);
    EXPECT_FALSE(UpdateForm().visible);

    // The complete dialogue in order, so any step that is added, dropped or moved in the update
    // shows up here. Two steps print "Success." one after the other, and the blank entries are
    // part of the record.
    std::vector<std::string> expected = {
        "Booting Hubcat to original firmware (please wait) ... ",
        "Success. Version is 105.",
        "Hubcat Cable Rom Versions - 4.10(Updated)/4.10(Original)",
        "",
        "Loading new Firmware data ...",
        "Success.",
        "Erasing MCU Firmware \"update\" block ... ",
        "Success.",
        "Success.",
    };
    // The whole 16 KB block is programmed in rows of 64 bytes: 16384 / 64 = 256 rows, the last at
    // 0x8000 + 64 * 255 = 0xBFC0.
    for (uint32_t r = 0; r < 256; ++r)
        expected.push_back("Programming MCU flash bytes at Address $" + Hex4(0x8000 + 64 * r) + " : Success.");
    // Verification goes by the records of the image, not by rows. 0x3FFE bytes make 63 records of
    // 256 and a last one of 254 at 0xBF00, since key and checksum are not in the file.
    expected.insert(expected.end(), {"Programming MCU Flash ... Success.", ""});
    // Records of at most 256 bytes.
    for (uint32_t a = 0x8000; a < 0xBFFE; a += 256)
        expected.push_back("Verifying " + std::to_string(std::min<uint32_t>(256, 0xBFFE - a)) +
                           " MCU flash bytes at address $" + Hex4(a) + " ... ");
    expected.insert(expected.end(),
                    {"Verifying MCU Flash ... ", "Success.", "Programming MCU key in flash ... ", "Success.",
                     "Calculating MCU checksum ...", " ($" + Hex2(crc) + ") ... Success. ",
                     "Programming MCU checksum to flash ... ", "Success.", "Verifying MCU checksum in flash ... ",
                     "Success.", "Programming MCU block protect register ... ", "Success.",
                     "Verifying MCU block protect register ... ", "Success.", " ",
                     "Resetting Hubcat to updated firmware ... ", "Success.",
                     "Hubcat Cable Rom Versions - 4.20(Updated)/4.10(Original)", "Success.", " ", " ",
                     "All steps completed successfully."});
    // The first two lines are left out of the comparison; the size is asserted first so that
    // begin() + 2 stays within the list.
    ASSERT_GE(lines().size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines().begin() + 2, lines().end()), expected);
}

TEST_F(UpdateTest, CableRecordRunningPastTheBlockIsRefusedAndNoEndsTheOffers)
{
    // The record starts inside the block and ends past 0xBFFF.
    std::vector<uint8_t> image = cable_image();
    write("lptpodfw.420", srecords(1, {{0x8000, image}, {0xBFF0, pattern_bytes(32, 9)}}, 32));
    int asked = 0;
    std::string question;
    // Answers Yes once and No from then on. Without the count a constant Yes would repeat the
    // failing update for ever, as the file stays the same.
    SetPromptHook([&](std::string_view text, int32_t, int32_t) {
        question = std::string(text);
        return ++asked == 1 ? kAnswerYes : kAnswerNo;
    });
    ParallelRig& rig = connect_parallel(parallel_personality(4, 10));
    EXPECT_EQ(asked, 2);  // one retry, then No
    EXPECT_EQ(question, "The Update File contains invalid data. Firmware update failed. Retry?");
    // This flag outlives the reset that set it, and it is what keeps the offer from coming back
    // further down.
    EXPECT_TRUE(Update.declined);
    // The erase ran; nothing was programmed and the cable boots its original firmware.
    EXPECT_EQ(rig.core.boot.erases, 2);
    // Both attempts erased the block, but the bad record was found before the first row was
    // written, so not even the valid part of the image reached the flash.
    EXPECT_EQ(rig.core.boot.programs, 0);
    EXPECT_TRUE(std::all_of(rig.core.memory.begin() + 0x8000, rig.core.memory.begin() + 0xC000,
                            [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(rig.pod.boot_byte, 0);
    EXPECT_EQ(UpdateForm().colour, 2);
    EXPECT_EQ(check_cable_error(), 0);  // the pod still answers from its original firmware

    // No more offers while the library stays loaded.
    size_t seen = lines().size();
    // Makes the next reset act as the first one again, the point at which an update is offered.
    // The silence that follows is thus due to the refusal and not to the reset having been
    // skipped.
    clear_first_time_reset_of_cable();
    reset_cable();
    EXPECT_EQ(lines().size(), seen);
    EXPECT_EQ(asked, 2);
}

// No prompt hook is set here, so the retry question has nobody to answer it and must count as No:
// one erase, not a loop.
TEST_F(UpdateTest, HeadlessFailureIsNotRetried)
{
    write("lptpodfw.420", srecords(1, {{0x8000, cable_image()}}));
    ParallelRig rig(parallel_personality(4, 10));
    rig.core.boot.fail_erase = true;
    // The rig has to be in place before the port address is set and the cable is reset, because
    // both may go through this pointer to reach the pod.
    ParallelPortIo = &rig;
    init_port_address(0x378);
    reset_cable();
    EXPECT_EQ(rig.core.boot.erases, 1);
    EXPECT_EQ(Update.last_status, "Flash Erase Failed. Result = $00E1");
    EXPECT_TRUE(Update.declined);
    EXPECT_EQ(check_cable_error(), 0);
    // The rig is a local, so the pointer must be cleared before it goes out of scope. The checks
    // above are EXPECTs for that reason: an ASSERT would leave early and skip this line.
    ParallelPortIo = nullptr;
}

// The cable's update stops at the first fault with its own status line;
// the pod then boots its original firmware and stays usable.
TEST_F(UpdateTest, CableFaultsEndTheUpdateWithTheirLine)
{
    // -1 in `stuck` or `program_errors_after` means that this fault is not simulated. `programs`
    // is the number of row writes the pod should have seen by the time the update stops.
    struct Case {
        const char* what;
        std::vector<Record> records;
        int32_t stuck = -1;
        int program_errors_after = -1;
        std::string last;
        int programs;
    };
    const std::vector<uint8_t> image = cable_image();
    // A stuck byte is noticed only on verification, after all 256 rows were written; 0x8100 and
    // 0x8101 show that both halves of a word are told apart. With five rows accepted, the sixth,
    // at 0x8000 + 5 * 64 = 0x8140, is refused, so six writes are counted. The record at 0xC000 is
    // the first address past the block and stops the update before any write.
    const Case cases[] = {
        {"a record at 0xC000", {{0x8000, image}, {0xC000, {1, 2}}}, -1, -1, "The Update File contains invalid data.",
         0},
        // A byte that does not take its value, told by its own address.
        {"the first byte of a word", {{0x8000, image}}, 0x8100, -1, "ERROR! at 8100", 256},
        {"the second byte of a word", {{0x8000, image}}, 0x8101, -1, "ERROR! at 8101", 256},
        {"a row the pod refuses", {{0x8000, image}}, -1, 5, "Programming MCU flash bytes at Address $8140 : ERROR!!!",
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("lptpodfw.420", srecords(1, c.records, 32));
        ParallelRig rig(parallel_personality(4, 10));
        rig.core.boot.stuck_address = c.stuck;
        rig.core.boot.program_errors_after = c.program_errors_after;
        ParallelPortIo = &rig;
        // The case before ended in a refusal, which would suppress the offer in this one. Both
        // this flag and the first-reset state have to be cleared for each case.
        Update.declined = false;
        clear_first_time_reset_of_cable();
        init_port_address(0x378);
        reset_cable();
        EXPECT_EQ(Update.last_status, c.last);
        // With no hook set, each failure is final, so one erase is expected even though the update
        // did not succeed.
        EXPECT_EQ(rig.core.boot.erases, 1);
        EXPECT_EQ(rig.core.boot.programs, c.programs);
        EXPECT_EQ(rig.pod.boot_byte, 0);
        EXPECT_EQ(UpdateForm().colour, 2);
        EXPECT_EQ(check_cable_error(), 0);
        ParallelPortIo = nullptr;
    }
}

TEST_F(UpdateTest, UsbPodIsProgrammedWithKeyAndChecksum)
{
    std::vector<uint8_t> image = pattern_bytes(0x3FFE, 5);
    std::memcpy(image.data() + 0x58, "5.60", 4);
    // Image address 0xF8000 is address 0x4000 in the pod's memory, so the file needs S2 records
    // while the checks below use 0x4000 to 0x7FFF.
    write("usbkitpodfw.560", srecords(2, {{0xF8000, image}}));
    SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 40));
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    // Opening the port does not start the update; the first reset after it does.
    reset_cable();
    ASSERT_EQ(check_cable_error(), 0);

    const std::vector<uint8_t>& m = unit.core.memory;
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 0x4000, m.begin() + 0x7FFE), image);
    EXPECT_EQ(m[0x7FFE], 0x88);
    // As with the cable, the sum covers the image and the key and runs from the top address down.
    std::vector<uint8_t> summed(m.begin() + 0x4000, m.begin() + 0x7FFF);
    std::reverse(summed.begin(), summed.end());
    EXPECT_EQ(m[0x7FFF], crc8_bitwise(summed));
    // Flash access was closed again, and the updated firmware was started exactly once.
    EXPECT_FALSE(unit.core.boot.flash_access);
    EXPECT_EQ(unit.core.boot.updated_starts, 1);
    EXPECT_EQ(get_cable_version(), 560);
    EXPECT_EQ(lines_from("Erasing MCU Firmware \"update\" block ... ", 3),
              (std::vector<std::string>{"Erasing MCU Firmware \"update\" block ... ", "Success.",
                                        "Flash Erase Success."}));
    // The last row: 0xF8000 + 255 * 64 = 0xFBFC0. Status lines use the image's addresses, not
    // those of the pod's memory.
    EXPECT_TRUE(has_line("Programming MCU flash bytes at Address $000FBFC0 : Success."));
    EXPECT_TRUE(has_line("Verifying 256 MCU flash bytes at address $000F8000 ... "));
    EXPECT_EQ(lines().back(), "All steps completed successfully.");
}

// Without a window for the progress form (a console host such as kivcli),
// the update says on the error output that it runs, each step, how far the
// rows of the image are, and how it ended; the question after a failure is
// a line answered No, so nothing waits for an answer nobody can give.
TEST_F(UpdateTest, WithoutWindowsTheUpdateReportsItsStepsAndHowFarOnTheErrorOutput)
{
    std::vector<uint8_t> image = pattern_bytes(0x3FFE, 4);
    std::memcpy(image.data() + 0x58, "5.60", 4);
    write("usbkitpodfw.560", srecords(2, {{0xF8000, image}}));
    add_usb_pod(usb_personality(5, 40));
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    // Capturing starts only after the port is open, so that the first line caught is the first
    // line of the update itself.
    testing::internal::CaptureStderr();
    reset_cable();
    std::vector<std::string> said;
    std::istringstream err(testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(err, line);)
        said.push_back(line);
    // front() and back() need at least one line, hence an ASSERT.
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "[Firmware update] Updating firmware of Orlen Interface... Current Firmware: 5.40, "
                            "Update Firmware: 5.60, Original Firmware: 5.40");
    EXPECT_EQ(said.back(), "[Firmware update] Firmware update successful. Current Firmware: 5.60");
    // The 256 rows as their share done, each tenth once, in order.
    std::vector<std::string> rows;
    // Keeps just the part before the percent sign. The list must hold eleven entries for 256 rows,
    // so a report for every row or a repeated tenth would both fail.
    for (const std::string& line : said)
        if (line.find("% Programming MCU flash bytes at Address $") != std::string::npos)
            rows.push_back(line.substr(0, line.find('%')));
    EXPECT_EQ(rows, (std::vector<std::string>{"[Firmware update] 0", "[Firmware update] 10", "[Firmware update] 20",
                                              "[Firmware update] 30", "[Firmware update] 40", "[Firmware update] 50",
                                              "[Firmware update] 60", "[Firmware update] 70", "[Firmware update] 80",
                                              "[Firmware update] 90", "[Firmware update] 100"}));
    EXPECT_NE(std::find(said.begin(), said.end(), "[Firmware update] Flash Erase Success."), said.end());
    EXPECT_EQ(get_cable_version(), 560);

    // A failed update: its last line, the question and its answer.
    write("usbkitpodfw.570", srecords(1, {{0x8000, pattern_bytes(0x40, 3)}}));
    // The 5.70 file is newer by name but holds a record at 0x8000, outside the USB pod's block at
    // 0xF8000. Clearing the first-reset state lets the second update be offered in the same test.
    clear_first_time_reset_of_cable();
    testing::internal::CaptureStderr();
    reset_cable();
    const std::string failed = testing::internal::GetCapturedStderr();
    EXPECT_NE(failed.find("[Firmware update] The Update File contains invalid data.\n"
                          "[Firmware update] Firmware update failed. Current Firmware: 5.60\n"
                          "[Confirmation] The Update File contains invalid data. Firmware update failed. Retry? [No]\n"),
              std::string::npos)
        << failed;
    EXPECT_TRUE(Update.declined);
}

// An update that fails once the update block is erased leaves the pod on
// its original firmware, which reports its own version; the next update
// (the library loaded again, a good image) is offered and brings it up.
TEST_F(UpdateTest, UsbPodFailedAfterTheEraseReadsAsItsOriginalAndIsUpdatedNextTime)
{
    // A parallel cable's image under the USB pod's name.
    write("usbkitpodfw.560", srecords(1, {{0x8000, pattern_bytes(0x200, 3)}}));
    SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 40));
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    reset_cable();
    EXPECT_EQ(Update.last_status, "The Update File contains invalid data.");
    // 0x4058 is where the version text of the update block sits. Being erased, it cannot supply a
    // version, and the pod has to report that of its original firmware.
    EXPECT_EQ(unit.core.memory[0x4058], 0xFF);  // the update block is erased
    EXPECT_EQ(get_cable_version(), 540);

    std::vector<uint8_t> image = pattern_bytes(0x3FFE, 9);
    std::memcpy(image.data() + 0x58, "5.60", 4);
    write("usbkitpodfw.560", srecords(2, {{0xF8000, image}}));
    // Stands for loading the library again. Without it the refusal left by the failed run would
    // hold back the second offer. The host folder is then set once more, as in SetUp.
    ResetUpdateState();
    SetHostProgramFolder((dir.path() / "host").string());
    clear_first_time_reset_of_cable();
    reset_cable();
    EXPECT_EQ(lines().back(), "All steps completed successfully.");
    EXPECT_EQ(get_cable_version(), 560);
}

TEST_F(UpdateTest, FxPodProgramsItsLogicAfterItsFirmware)
{
    std::vector<uint8_t> firmware = pattern_bytes(0x3FFE, 6);
    std::memcpy(firmware.data() + 0x58, "5.60", 4);
    std::vector<uint8_t> main = pattern_bytes(0x300, 7), secondary = pattern_bytes(0x40, 8);
    // Two complete S-record texts are joined, so an S9 line and a second header lie in the middle.
    // Reading must go on past them, or the logic data would never be found. The logic parts need
    // S3 because their addresses start at 0x1000000.
    write("usbfxpodfw.560", srecords(2, {{0xF8000, firmware}}) +
                                srecords(3, {{0x1000000, main}, {0x1003600, secondary}}));
    SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 40, "USB-HB-12 FX"));
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    // The command lists are kept only when asked for, so this has to be set before the reset that
    // runs the update.
    unit.core.keep_log = true;
    reset_cable();
    ASSERT_EQ(check_cable_error(), 0);
    ASSERT_FALSE(lines().empty());
    ASSERT_EQ(lines().back(), "All steps completed successfully.");

    const SimLogicDevice& logic = unit.core.boot.logic;
    // Words the image leaves out are the logic image's zeros.
    for (size_t k = 0; k < SimLogicDevice::kMainWords; ++k) {
        // Words are stored high byte first. The file supplies 0x300 bytes, which is 384 words;
        // from word 384 on, zero is expected.
        uint16_t want = k < main.size() / 2 ? static_cast<uint16_t>(main[2 * k] << 8 | main[2 * k + 1]) : 0;
        ASSERT_EQ(logic.main[k], want) << "main word " << k;
    }
    for (size_t k = 0; k < SimLogicDevice::kSecondaryWords; ++k) {
        // Here the file covers 0x40 bytes, so words 0 to 31 are compared with the data and the
        // rest with zero.
        uint16_t want =
            k < secondary.size() / 2 ? static_cast<uint16_t>(secondary[2 * k] << 8 | secondary[2 * k + 1]) : 0;
        ASSERT_EQ(logic.secondary[k], want) << "secondary word " << k;
    }
    EXPECT_EQ(logic.feature, (std::vector<uint16_t>{0x6BFF, 0xFFFF, 0xBFFC, 0xF9E7}));
    EXPECT_FALSE(logic.enabled);
    EXPECT_EQ(logic.erases, 3);
    const auto& lists = unit.core.boot.lists;
    // The sum comes to 714 lists. It is an ASSERT because the lines below index lists 0, 1 and 5.
    ASSERT_EQ(lists.size(), 1u + 3 + 289 + 65 + 289 + 65 + 2);
    EXPECT_EQ(hex(lists[0]), "07 9F 00 04 09 00 00 00 FF 05 00 00 00 06 0A 02 CC 02 00 04 00 00 00 01");
    // P(0x0021, 0x2F2): nine operations in three groups.
    EXPECT_EQ(hex(lists[1]),
              "07 9F 00 09 05 00 00 00 06 0A 02 03 02 00 04 00 00 00 01 04 00 00 00 02 0E 00 21 20 00 04 00 00 00 "
              "01 05 00 00 00 06 0A 02 F2 02 00 04 00 00 00 01");
    // Four leading bytes and 24 groups of 15 give 364 bytes.
    EXPECT_EQ(lists[5].size(), 4u + 24 * 15);  // 24 W groups, each closed by 1
    EXPECT_TRUE(has_line("Updating Hubcat FX Logic, please wait ..."));
}

TEST_F(UpdateTest, FxLogicThatDoesNotVerifyFailsTheUpdate)
{
    std::vector<uint8_t> firmware = pattern_bytes(0x3FFE, 6);
    std::memcpy(firmware.data() + 0x58, "5.60", 4);
    write("usbfxpodfw.560", srecords(2, {{0xF8000, firmware}}) + srecords(3, {{0x1000000, pattern_bytes(0x40, 7)}}));
    SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 40, "USB-HB-12 FX"));
    // Word 9 lies within the 32 words that the file supplies. The firmware part itself is good, so
    // the failure must come from reading the logic back, and the update as a whole has to count as
    // failed.
    unit.core.boot.logic.stuck_word = 9;
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    reset_cable();
    EXPECT_EQ(Update.last_status, "Failed on verification of Logic Arrays");
    EXPECT_FALSE(has_line("All steps completed successfully."));
    EXPECT_EQ(UpdateForm().colour, 2);
    EXPECT_TRUE(Update.declined);
}

TEST_F(UpdateTest, OsbdmBoardThroughItsBootloaderAndHeadless)
{
    std::vector<uint8_t> image = pattern_bytes(0x200, 11);
    // One record on each side of the limit: 16 bytes at 0x1000 that must be passed over and 0x200
    // bytes at 0x2000 that must be programmed.
    write("osbdmens_s12.500", srecords(1, {{0x1000, pattern_bytes(16, 1)}, {0x2000, image}}));
    SimPodRack::Unit& board = rack->add_osbdm_board(SimPodRack::flat());
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    std::vector<std::string> asked;
    SetPromptHook([&](std::string_view text, int32_t, int32_t) {
        asked.emplace_back(text);
        // Plays the person who moves the jumper: a question that mentions bootloader mode puts the
        // board into it, and any other takes it out again. The update can only go on if the board
        // is in the state just asked for.
        board.osbdm->in_bootloader = text.find("bootloader mode") != std::string_view::npos;
        // The first four questions get OK and the fifth another answer, so an update that keeps
        // asking ends instead of hanging the test.
        return asked.size() < 5 ? kAnswerOk : 2;
    });
    reset_cable();
    ASSERT_FALSE(lines().empty());
    ASSERT_EQ(lines().back(), "All steps completed successfully.") << Update.last_status;
    // One question to enter the bootloader and one to leave it.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(board.osbdm->in_bootloader);
    EXPECT_EQ(std::vector<uint8_t>(board.osbdm->flash.begin() + 0x2000, board.osbdm->flash.begin() + 0x2200), image);
    // The record below 0x10B0 is skipped.
    EXPECT_EQ(board.osbdm->flash[0x1000], 0xFF);
    EXPECT_TRUE(has_line("Erasing Address $0000FA00"));
    EXPECT_TRUE(has_line("Programming MCU flash bytes at Address $00002000 : Success."));
    EXPECT_FALSE(has_line("Programming MCU flash bytes at Address $00001000 : Success."));
}

TEST_F(UpdateTest, OsbdmImageWithNothingToProgram)
{
    // Only records below the bootloader's end: nothing the board may take.
    write("osbdmens_s12.500", srecords(1, {{0x1000, pattern_bytes(16, 1)}}));
    SimPodRack::Unit& board = rack->add_osbdm_board(SimPodRack::flat());
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    SetPromptHook([&](std::string_view text, int32_t, int32_t) {
        board.osbdm->in_bootloader = text.find("bootloader mode") != std::string_view::npos;
        return kAnswerOk;
    });
    reset_cable();
    // A file that loads but leaves nothing after the low record is skipped is an error of its own,
    // not an empty success. The check below confirms that the flash was not even partly written.
    EXPECT_EQ(Update.last_status, "ERROR - No data to program!");
    EXPECT_TRUE(std::all_of(board.osbdm->flash.begin(), board.osbdm->flash.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(UpdateTest, OsbdmWithoutAnswersEndsWithoutWaiting)
{
    write("osbdmens_s12.500", srecords(1, {{0x2000, pattern_bytes(0x20, 1)}}));
    SimPodRack::Unit& board = rack->add_osbdm_board(SimPodRack::flat());
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    reset_cable();  // the jumper box cannot be shown: not OK
    // The whole record is this one line: the update gave up at the first question, before any
    // erase or programming step was reported.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Error. Check Port, Power, and Connections."}));
    EXPECT_TRUE(Update.declined);
    EXPECT_EQ(board.osbdm->flash[0x2000], 0xFF);
}

// A programmer pod of the given version whose model field is just its type character.
PodPersonality programmer(uint8_t major, uint8_t minor)
{
    PodPersonality p;
    p.link = PodLink::Programmer;
    p.major = major;
    p.minor = minor;
    p.model = "0";
    return p;
}

// Adds a programmer pod on the USB kit at version 6.10, plus views of its flash by absolute
// address. Tests prepare the flash after connect() and then call reset_cable(), which runs the
// update.
class ProgrammerUpdateTest : public UpdateTest {
protected:
    // Uses EXPECT because ASSERT needs a function returning void. The reference points into the
    // unit held by the rack, so it stays usable for the test, also for arranging the flash before
    // the reset.
    SimProgrammerFlash& connect()
    {
        SimPodRack::Unit& unit = rack->add_usb_programmer_pod(programmer(6, 10), SimPodRack::flat());
        EXPECT_EQ(reenumerate_all_port_types(), 1);
        EXPECT_EQ(open_port(BDMPOD_KIND_USB_PROGRAMMER, 1), 1);
        return unit.programmer->flash;
    }
    static uint32_t word(const SimProgrammerFlash& f, uint32_t a) { return f.word(a); }
    static std::vector<uint8_t> bytes(const SimProgrammerFlash& f, uint32_t a, size_t n)
    {
        // The simulated flash array starts at kBase, so addresses are turned into offsets. Nothing
        // checks the range: `a` must not lie below kBase, nor `a` + `n` beyond the end of the
        // array.
        auto at = f.bytes.begin() + (a - SimProgrammerFlash::kBase);
        return std::vector<uint8_t>(at, at + static_cast<long>(n));
    }
};

TEST_F(ProgrammerUpdateTest, FirmwareWithLengthCrcAndFpga)
{
    // 0x300 bytes at 0x400 end exactly where the 0x41 bytes at 0x700 begin, so together they form
    // one stretch of 768 + 65 = 833 bytes, a length that is not a multiple of four.
    std::vector<uint8_t> a = pattern_bytes(0x300, 21), b = pattern_bytes(0x41, 22);
    write("progpodfw.630", srecords(2, {{0x400, a}, {0x700, b}}));
    SimPodRack::Unit& unit = rack->add_usb_programmer_pod(programmer(6, 10), SimPodRack::flat());
    // A version other than the pod's present 1.00 makes the update go on to the FPGA step after
    // the firmware.
    unit.programmer->flash.file_fpga_version = "1.10";
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_PROGRAMMER, 1), 1);
    reset_cable();
    const SimProgrammerFlash& f = unit.programmer->flash;
    std::vector<uint8_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    uint32_t crc = crc32_bitwise(all);
    EXPECT_EQ(bytes(f, 0xF0090400, all.size()), all);
    // Length and CRC take the last eight bytes of the region, which ends at 0xF0110000. Image
    // address 0x400 went to 0xF0090400, so the region starts at 0xF0090000. The length counts only
    // the file's bytes, 833, without padding.
    EXPECT_EQ(word(f, 0xF010FFF8), all.size());
    EXPECT_EQ(word(f, 0xF010FFFC), crc);
    EXPECT_EQ(f.erased, (std::vector<int>{16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(f.fpga_version, "1.10");
    EXPECT_TRUE(has_line("Success. Length = 833 bytes, CRC = $" + Hex8(crc)));
    EXPECT_EQ(lines_from("Checking FPGA Version ... ", 5),
              (std::vector<std::string>{"Checking FPGA Version ... ", "FPGA Version is 1.00",
                                        "Updating FPGA version from 1.00 to 1.10, please wait up to 60 seconds...",
                                        "Resetting device, please wait ...",
                                        "Successfully upgraded the FPGA design."}));
    EXPECT_EQ(lines().back(), "All steps completed successfully.");
}

TEST_F(ProgrammerUpdateTest, ImageTooBigIsRefusedBeforeAnyErase)
{
    // Offset 0x80000 is the first one past the region, as 0xF0090000 + 0x80000 = 0xF0110000. Four
    // bytes of data are thus too much because of where they lie, not how many they are.
    write("progpodfw.630", srecords(3, {{0x400, {1, 2}}, {0x80000, {3, 4}}}));
    SimProgrammerFlash& f = connect();
    reset_cable();
    EXPECT_EQ(Update.last_status, "Firmware is too big for current updating mechanism.");
    // The size is judged before the flash is touched, so the pod keeps its working firmware.
    EXPECT_TRUE(f.erased.empty());
    EXPECT_TRUE(Update.declined);
}

TEST_F(ProgrammerUpdateTest, UpgradeReplacesTheKernelsAndSplitsTheImageInTwoRegions)
{
    std::vector<uint8_t> secondary = pattern_bytes(0x180, 31), primary = pattern_bytes(0x1C0, 32);
    std::vector<uint8_t> first = pattern_bytes(0x100, 33), second = pattern_bytes(0x100, 34);
    write("progkernel.002", srecords(2, {{0x400, secondary}}));
    write("progkernel.001", srecords(2, {{0x400, primary}}));
    // The second record starts at 0x7FF80 and would end at 0x80080, past the 0x80000 bytes of
    // region 1. It is moved as a whole to region 2, not cut at the boundary.
    write("progpodfw2.630", srecords(2, {{0x400, first}, {0x7FF80, second}}));
    // A decoy with a higher version: the progpodfw2 file must still be taken, and with it the way
    // through the kernels.
    write("progpodfw.700", srecords(2, {{0x400, {1}}}));
    SimProgrammerFlash& f = connect();
    // The same length as the primary kernel written above, 448 bytes.
    f.manufacturing_length = 0x1C0;
    reset_cable();
    ASSERT_FALSE(lines().empty());
    ASSERT_EQ(lines().back(), "All steps completed successfully.") << Update.last_status;
    // The kernels went in through the intermediate region and the pod came
    // back on its primary kernel (checked by the update itself).
    EXPECT_TRUE(has_line("Transferred 384 bytes"));
    EXPECT_TRUE(has_line("Transferred 448 bytes"));
    EXPECT_EQ(bytes(f, 0xF0010400, primary.size()), primary);
    // The kernel has the same closing pair as the firmware, length and then CRC, in the last eight
    // bytes before 0xF0040000, where region 2 begins.
    EXPECT_EQ(word(f, 0xF003FFF8), primary.size());
    EXPECT_EQ(word(f, 0xF003FFFC), crc32_bitwise(primary));
    // Region 1 from 0xF0090000, region 2 from 0xF0040000 with the record
    // that would have run past region 1's end.
    EXPECT_EQ(bytes(f, 0xF0090400, first.size()), first);
    // The record lands at the very start of region 2; its image address 0x7FF80 is not carried
    // over as an offset.
    EXPECT_EQ(bytes(f, 0xF0040000, second.size()), second);
    std::vector<uint32_t> table;
    // Reads the last 32 bytes below 0xF0110000 as eight words. Region 1's length and CRC stay in
    // the final two, where a one-region image has them; before them stand region 2's length and
    // CRC and its start address.
    for (uint32_t a = 0xF0110000 - 32; a < 0xF0110000; a += 4)
        table.push_back(word(f, a));
    EXPECT_EQ(table, (std::vector<uint32_t>{0, 0, 0x100, crc32_bitwise(second), 0, 0xF0040000, 0x100,
                                            crc32_bitwise(first)}));
    EXPECT_EQ(f.unlocked, (std::vector<int>{2, 4, 4}));
    EXPECT_TRUE(has_line("Looking for kernel file: progkernel.002"));
    // Both regions are counted together: 0x100 + 0x100 = 512 bytes.
    EXPECT_TRUE(has_line("Transferred 512 bytes"));
}

}  // namespace
}  // namespace pod_test

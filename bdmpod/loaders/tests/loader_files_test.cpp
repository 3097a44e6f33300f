// What every loader says of a name that is no file to load: an empty file,
// a directory, a FIFO (which would keep a read waiting for a writer) or a
// device, instead of saying that it does not exist.
#include <sys/stat.h>

#include <filesystem>

#include "bdmpod/loaders/tests/loader_fixture.h"

namespace loader_test {
namespace {

using LoaderFilesTest = LoaderTest;

TEST_F(LoaderFilesTest, EachLoaderSaysWhatIsWrongWithTheFile)
{
    const struct {
        int slot;
        const char* extension;
    } slots[] = {{kSRecordSlot, ".s19"}, {kIeee695Slot, ".695"}, {kElfSlot, ".elf"},
                 {kImageCraftSlot, ".dbg"}, {kIntelHexSlot, ".hex"}};
    for (const auto& s : slots) {
        SCOPED_TRACE(s.extension);
        const std::string empty = dir.file(std::string("empty") + s.extension);
        const std::string folder = dir.file(std::string("folder") + s.extension);
        const std::string fifo = dir.file(std::string("fifo") + s.extension);
        dir.write(std::string("empty") + s.extension, "");
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const struct {
            std::string name;
            uint8_t error;
            std::string text;
        } cases[] = {
            {empty, 253, "ERROR - File " + empty + " is empty."},
            {folder, 254, "ERROR - " + folder + " is a directory, not a file to load."},
            {fifo, 254, "ERROR - " + fifo + " is a FIFO, not a file to load."},
            {"/dev/null", 254, "ERROR - /dev/null is a device, not a file to load."},
        };
        for (const auto& c : cases) {
            Load load = LoadFile(s.slot, c.name);
            EXPECT_EQ(load.error, c.error) << c.name;
            EXPECT_EQ(load.error_text, c.text);
            EXPECT_TRUE(load.records.empty());
        }
    }
}

}  // namespace
}  // namespace loader_test

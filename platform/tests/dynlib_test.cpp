// Dynamic libraries by the name a program knows them by.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dynlib.h"
#include <sys/stat.h>

#include "tests/support/damaged_library.h"
#include "tests/support/scratch_dir.h"

namespace {

// The directory and a .dll ending in either case are dropped and the rest is lower-cased and
// wrapped as lib*.so. A name already in that form loses only its directory and keeps its case, as
// libFoo.so shows.
TEST(DynamicLibrary, LibraryNamesMapToSharedLibraryFiles)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"BDMPOD.DLL", "libbdmpod.so"},
        {"bdmpod.dll", "libbdmpod.so"},
        {"C:\\Program Files\\Kit\\BdmPod.Dll", "libbdmpod.so"},
        {"QZUSBMGR", "libqzusbmgr.so"},
        {"libbdmpod.so", "libbdmpod.so"},
        {"/opt/kit/libFoo.so", "libFoo.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shared_library_name(c.name), c.file) << c.name;
}

class DynamicLibraryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has the name FIXTURE.DLL maps to, so the tests reach it through the mapping and
        // not by its own name.
        std::filesystem::copy_file(DYNLIB_FIXTURE, dir.path() / "libfixture.so");
    }
    // The library directory is a setting of the whole process; left in place, it would send a
    // later test to this one's directory.
    void TearDown() override { set_library_directory(std::nullopt); }
    test_support::ScratchDir dir{"vt-dynlib"};
};

TEST_F(DynamicLibraryFiles, ABareNameIsFoundInTheNamedDirectoryAndExportsByName)
{
    std::string error;
    // No library directory is set yet, so the bare name is not found although the file already
    // lies in the scratch directory.
    EXPECT_EQ(load_library("FIXTURE.DLL", &error), nullptr);
    EXPECT_FALSE(error.empty());

    set_library_directory(dir.path().string());
    LibraryHandle handle = load_library("FIXTURE.DLL");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(library_file(handle), (dir.path() / "libfixture.so").string());
    auto twice = reinterpret_cast<int (*)(int)>(library_symbol(handle, "dynlib_fixture_twice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    // An exported variable comes back as its address too, so the value is read through the
    // pointer.
    EXPECT_EQ(*static_cast<int*>(library_symbol(handle, "dynlib_fixture_value")), 1234);
    EXPECT_EQ(library_symbol(handle, "no_such_export"), nullptr);
    // A null handle must be accepted by the lookup, which finds nothing, and by the free below.
    EXPECT_EQ(library_symbol(nullptr, "dynlib_fixture_twice"), nullptr);
    free_library(handle);
    free_library(nullptr);
}

TEST_F(DynamicLibraryFiles, ANameWithADirectoryIsOpenedThere)
{
    // Only the file part of the path is mapped: FIXTURE.DLL opens libfixture.so in the directory
    // given, with no library directory set.
    LibraryHandle handle = load_library((dir.path() / "FIXTURE.DLL").string());
    ASSERT_NE(handle, nullptr);
    free_library(handle);
    EXPECT_EQ(load_library((dir.path() / "sub" / "FIXTURE.DLL").string()), nullptr);
}

// A file named with its directory is checked before the loader maps it:
// one cut short or with headers past its end or against its sections is
// refused with a reason, as are files that are no regular files (a FIFO
// would keep the open waiting for a writer).
TEST_F(DynamicLibraryFiles, DamagedOrIrregularFilesAreRefusedWithTheirReason)
{
    const std::string good = test_support::read_file(DYNLIB_FIXTURE);
    for (const auto& damaged : test_support::damaged_libraries()) {
        // Each damage starts from a fresh copy of the good image, so the cases do not add up.
        std::string image = good;
        damaged.damage(image);
        const std::string path = (dir.path() / "libdamaged.so").string();
        ASSERT_TRUE(test_support::write_file(path, image));
        std::string error;
        EXPECT_EQ(load_library(path, &error), nullptr) << damaged.name;
        // rfind from position 0 finds the text only at the very start, so this checks that the
        // message begins with the path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << damaged.name << ": " << error;
    }
    const std::string fifo = (dir.path() / "libfifo.so").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "libfolder.so");
    for (const std::string& path : {fifo, (dir.path() / "libfolder.so").string()}) {
        std::string error;
        EXPECT_EQ(load_library(path, &error), nullptr);
        EXPECT_EQ(error, path + ": not a regular file");
    }
    // The intact file still loads, which shows that the refusals above come from the damage or the
    // kind of file.
    LibraryHandle handle = load_library((dir.path() / "libfixture.so").string());
    EXPECT_NE(handle, nullptr);
    free_library(handle);
}

}  // namespace

// Dynamic libraries by the name a program knows them by.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dynlib.h"
#include "tests/support/scratch_dir.h"

namespace {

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
        std::filesystem::copy_file(DYNLIB_FIXTURE, dir.path() / "libfixture.so");
    }
    void TearDown() override { set_library_directory(std::nullopt); }
    test_support::ScratchDir dir{"vt-dynlib"};
};

TEST_F(DynamicLibraryFiles, ABareNameIsFoundInTheNamedDirectoryAndExportsByName)
{
    std::string error;
    EXPECT_EQ(load_library("FIXTURE.DLL", &error), nullptr);
    EXPECT_FALSE(error.empty());

    set_library_directory(dir.path().string());
    LibraryHandle handle = load_library("FIXTURE.DLL");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(library_file(handle), (dir.path() / "libfixture.so").string());
    auto twice = reinterpret_cast<int (*)(int)>(library_symbol(handle, "dynlib_fixture_twice"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(*static_cast<int*>(library_symbol(handle, "dynlib_fixture_value")), 1234);
    EXPECT_EQ(library_symbol(handle, "no_such_export"), nullptr);
    EXPECT_EQ(library_symbol(nullptr, "dynlib_fixture_twice"), nullptr);
    free_library(handle);
    free_library(nullptr);
}

TEST_F(DynamicLibraryFiles, ANameWithADirectoryIsOpenedThere)
{
    LibraryHandle handle = load_library((dir.path() / "FIXTURE.DLL").string());
    ASSERT_NE(handle, nullptr);
    free_library(handle);
    EXPECT_EQ(load_library((dir.path() / "sub" / "FIXTURE.DLL").string()), nullptr);
}

}  // namespace

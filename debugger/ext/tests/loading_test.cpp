// Searching, probing and loading the test extensions, their commands ahead
// of the built-in ones, and the notifications they receive.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "debugger/ext/tests/ext_fixture.h"
#include "tests/support/damaged_library.h"

namespace {

std::vector<std::string> descriptions(const std::list<ExtensionInfo*>& list)
{
    std::vector<std::string> out;
    for (const ExtensionInfo* info : list)
        out.push_back(std::filesystem::path(info->path).filename().string() + "=" + info->description);
    return out;
}

std::vector<std::string> loaded_files()
{
    std::vector<std::string> out;
    for (const auto& e : LoadedExtensions())
        out.push_back(std::filesystem::path(e->info->path).filename().string());
    return out;
}

using Loading = ExtTest;

TEST_F(Loading, TheSearchKeepsWhatAcceptsAndSkipsEverythingElse)
{
    const std::string full = place("full", "AUTOLOAD");
    place("manual", "EXTENSIONS");
    place("nohelp", "EXTENSIONS");
    place("refuse_check", "PANELS");
    place("refuse_init", "KERNELS");
    place("nulldesc", "IOREGS");
    place("missing_api", "GRAPHICS");
    place("manual", "68HCS12(Paged)-EXTENSIONS", "processor.so");
    place("manual", "EXTENSIONS", ".hidden.so");
    place("manual", "EXTENSIONS", "upper.SO");
    std::filesystem::create_directories(program.path() / "EXTENSIONS" / "folder.so");
    program.write("IOREGS/notes.so", "not a library");
    program.write("IOREGS/readme.txt", "text");
    // A path directory named twice: its manual extension is listed once, its
    // auto-load extension is loaded twice.
    const std::string extra = home.path().string() + "/extra";
    place("manual", extra, "pathmanual.so");
    const std::string pathfull = place("full", extra, "pathfull.so");
    SetExtensionPathSetting(extra + "|" + extra + "/");
    SearchAllExtensionDirs();

    EXPECT_EQ(descriptions(AvailableExtensions()),
              (std::vector<std::string>{"pathmanual.so=Manual test extension", "processor.so=Manual test extension",
                                        "testext_manual.so=Manual test extension", "testext_nulldesc.so="}));
    EXPECT_EQ(loaded_files(), (std::vector<std::string>{"pathfull.so", "pathfull.so", "testext_full.so"}));
    EXPECT_EQ(AvailableExtensions().back()->help, "");  // a null help text reads as empty
    EXPECT_TRUE(AvailableExtensions().front()->foundThroughPath);
    EXPECT_FALSE(AvailableExtensions().back()->foundThroughPath);

    // Each auto-loaded library checked this debugger and was initialised
    // with the program's and its own module handle (the path copy twice).
    EXPECT_EQ(log(full), "check 68HCS12(Paged) 2;init 1;");
    EXPECT_EQ(log(pathfull), "check 68HCS12(Paged) 2;init 1;check 68HCS12(Paged) 2;init 1;");
    const LoadedExtension& first = *LoadedExtensions().back();
    EXPECT_TRUE(first.autoLoaded);
    EXPECT_EQ(first.info->version, "1.2");
    EXPECT_EQ(first.info->commandName, "tx");
    EXPECT_EQ(first.info->commandOptions, "-v verbose");
    ASSERT_TRUE(first.info->icon.has_value());
    EXPECT_EQ(first.info->icon->size(), sizeof("not an image, only bytes to copy"));

    // The extension whose InitExtension refused took back its button and
    // its functions: a notification reaches only the live ones (a call into
    // the released library would crash here).
    EXPECT_EQ(windows.events, (std::vector<std::string>{"button+ 1000", "button- 0"}));
    clear_log(full);
    NotifyUpdateFunctions(1);
    NotifyStatusFunctions(0);
    EXPECT_EQ(log(full), "update 1;status 0;");
    EXPECT_EQ(NotifierCount(NotifierList::Update), 3);
}

// A library cut short, or whose headers point past its end or contradict
// its sections, would end the debugger when mapped: it is skipped like any
// library that does not load, in the program's directories and on the path.
TEST_F(Loading, DamagedLibrariesAreSkippedWithoutBeingMapped)
{
    const std::string good = test_support::read_file(CONTRACT_EXT);
    ASSERT_GT(good.size(), 5000u);
    program.write("EXTENSIONS/good.so", good);
    const std::string path_dir = home.path().string() + "/path";
    int n = 0;
    for (const auto& damaged : test_support::damaged_libraries()) {
        std::string image = good;
        damaged.damage(image);
        const std::string name = "damaged" + std::to_string(n++) + ".so";
        program.write("EXTENSIONS/" + name, image);
        ASSERT_TRUE(test_support::write_file(path_dir + "/" + name, image)) << damaged.name;
    }
    SetExtensionPathSetting(path_dir);
    SearchAllExtensionDirs();
    EXPECT_EQ(descriptions(AvailableExtensions()), std::vector<std::string>{"good.so=Contract extension"});
    EXPECT_TRUE(LoadedExtensions().empty());
}

TEST_F(Loading, WithoutExtenPathOnlyTheProgramDirectoriesAreSearched)
{
    place("manual", "EXTENSIONS");
    place("manual", home.path().string() + "/elsewhere");
    SetExtensionPathSetting(std::nullopt);
    SearchAllExtensionDirs();
    EXPECT_EQ(AvailableExtensions().size(), 1u);
}

TEST_F(Loading, ExtensionCommandsRunBeforeTheBuiltInOnes)
{
    const std::string full = place("full", "AUTOLOAD");
    const std::string go = place("go", "EXTENSIONS");
    SearchAllExtensionDirs();
    target.put(0x1000, {0x12, 0x34});
    target.registers.pc = 0x4000;

    run("txyz 1");
    run("go");
    run("gone");
    EXPECT_EQ(log(go), "check 68HCS12(Paged) 2;init 1;call go 0;call gone 0;");
    // No run started: the built-in go never saw the command.
    EXPECT_EQ(log(full), "check 68HCS12(Paged) 2;init 1;call txyz 1 0;");
    EXPECT_TRUE(IsExtensionCommand("txt"));
    EXPECT_FALSE(IsExtensionCommand("t"));
    EXPECT_EQ(LoadedExtensions().back()->calls, (std::vector<std::string>{"txyz 1"}));

    // An extension's command uses the API: captured command output, memory
    // and the program's files (none loaded).
    clear_log(full);
    run("tx api");
    const std::string text = log(full);
    EXPECT_NE(text.find("regs "), std::string::npos) << text;
    EXPECT_NE(text.find(" 1;memory  4660;files (none) 0;"), std::string::npos) << text;
}

TEST_F(Loading, NotificationsArriveOnLoadRunsUpdatesAndSessions)
{
    const std::string full = place("full", "AUTOLOAD");
    SearchAllExtensionDirs();
    clear_log(full);
    const std::string srec = home.file("p.s19");
    home.write("p.s19", "S1051000AABB95\nS9030000FC\n");
    run("load " + srec);
    EXPECT_EQ(log(full), "load " + srec + " 0;load " + srec + " 1;");

    clear_log(full);
    target.registers.pc = 0x1000;
    run("go");
    EXPECT_EQ(log(full), "status 1;status 0;update 4;");

    clear_log(full);
    run("fill 0x1000 0x1003 0x55");
    EXPECT_EQ(log(full), "update 2;");
}

// A frame that keeps sessions, so that the session command reaches it.
class SessionFrame : public KivFrameServices {
public:
    bool KeepsSessionFiles() override { return true; }
};

TEST_F(Loading, SessionFunctionsHearOfSessionsButNotOfLayouts)
{
    const std::string full = place("full", "AUTOLOAD");
    SearchAllExtensionDirs();
    SessionFrame frame;
    KivDataViews views;
    SetKernelServices({&target, &frame, &views, &TheKivExtensions()});
    clear_log(full);
    const std::string session = home.file("s.ssn");
    run("session /S " + session);
    run("session /L " + session);
    run("layout /S " + home.file("l.lyt"));
    run("layout /L " + home.file("l.lyt"));
    EXPECT_EQ(log(full), "session " + session + " 0;session " + session + " 1;");
}

TEST_F(Loading, AFunctionThatUnregistersAndChangesDataAgainRunsSafely)
{
    const std::string path = place("reentrant", "AUTOLOAD");
    SearchAllExtensionDirs();
    run("fill 0x1000 0x1003 0x11");
    // The newest function ran once; the inner notification and the rest of
    // the outer walk found every entry removed.
    EXPECT_EQ(log(path), "check 68HCS12(Paged) 2;init 1;reentrant 2;") << log(path);
    EXPECT_EQ(target.byte(0x1003), 0x55);
    EXPECT_EQ(NotifierCount(NotifierList::Update), 0);
}

TEST_F(Loading, CloseExtensionsCallsTheLoadedOnesNewestFirst)
{
    const std::string manual = place("manual", "EXTENSIONS");
    SearchAllExtensionDirs();
    ExtensionInfo& info = *AvailableExtensions().front();
    ASSERT_EQ(LoadExtension(info, info.path, false), 1);
    ASSERT_EQ(LoadExtension(info, info.path, false), 1);
    clear_log(manual);
    CloseExtensions();
    EXPECT_EQ(log(manual), "close 0;close 0;");
    EXPECT_EQ(LoadedExtensions().size(), 2u);
}

}  // namespace

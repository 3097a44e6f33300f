// The readers of the debugger's own files given files that are not files:
// a session or layout file and the settings file "KIVDEBUG.INI" are each a
// regular file holding the text, a FIFO with no writer, a link to /dev/zero
// or /dev/null, a directory, or a sparse file beyond the settings bound
// that starts with the text. The settings are read as at start-up (display
// settings, window places, the layout), the session is read as a session
// and as a layout and written back (unless the session loaded itself as the
// program: the program loaded is not written over). Nothing may wait for a writer, read a
// device without end or hold more than the bound; a file that is no file
// stays what it was.
//
// Input: byte 0 the session file's kind, byte 1 the settings file's kind,
// then the text. The commands a session replays reach only files in the
// scratch directory and write none.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_file.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/sessions.h"
#include "platform/profile.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

enum FileKind : uint8_t { REGULAR, FIFO, ZERO, NUL_DEVICE, DIRECTORY, HUGE_FILE, KIND_COUNT };

// The frame as kivdebug's, but the files the replayed commands name are
// only those of the scratch directory, read only.
class FuzzFrame : public KivFrameServices {
public:
    std::FILE* OpenFile(const std::string& path, const char* mode, std::string* refused = nullptr) override
    {
        if (mode[0] != 'r' || std::string(mode).find('+') != std::string::npos || !inside(path))
            return nullptr;
        return KivFrameServices::OpenFile(path, mode, refused);
    }
    bool RemoveFile(const std::string&) override { return false; }
    bool WriteSessionFile(const std::string& path, int session) override
    {
        return inside(path) && KivFrameServices::WriteSessionFile(path, session);
    }
    bool MayWriteFile(const std::string&) override { return false; }
    void ExitDebugger(int) override {}
    void RunShellCommand(std::string_view) override {}

private:
    static bool inside(const std::string& path)
    {
        return !path.empty() && path[0] != '/' && path.find("..") == std::string::npos;
    }
};

// Makes `path` a file of the kind, holding the text where it holds any.
void make(const std::string& path, FileKind kind, std::string_view text)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    switch (kind) {
    case REGULAR: test_support::write_file(path, text); break;
    case FIFO: ::mkfifo(path.c_str(), 0600); break;
    case ZERO: ::symlink("/dev/zero", path.c_str()); break;
    case NUL_DEVICE: ::symlink("/dev/null", path.c_str()); break;
    case DIRECTORY: fs::create_directory(path, ec); break;
    default:
        test_support::write_file(path, text);
        if (::truncate(path.c_str(), static_cast<off_t>(PROFILE_FILE_LIMIT + 1 + text.size())) != 0)
            __builtin_trap();
        break;
    }
}

// The file is still of its kind (a regular file may have been rewritten).
void check(const std::string& path, FileKind kind)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        __builtin_trap();
    const bool same = kind == FIFO        ? S_ISFIFO(st.st_mode)
                      : kind == ZERO || kind == NUL_DEVICE ? S_ISLNK(st.st_mode)
                      : kind == DIRECTORY ? S_ISDIR(st.st_mode)
                                          : S_ISREG(st.st_mode);
    if (!same || (kind == HUGE_FILE && static_cast<size_t>(st.st_size) <= PROFILE_FILE_LIMIT))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string& dir = test_support::process_scratch_directory("vt-session-fuzz");
    static FuzzFrame frame;
    static bool ready = [] {
        ::setenv("KIVDEBUG_HOME", dir.c_str(), 1);
        if (::chdir(dir.c_str()) != 0)
            __builtin_trap();
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    const FileKind session_kind = static_cast<FileKind>(data[0] % KIND_COUNT);
    const FileKind settings_kind = static_cast<FileKind>(data[1] % KIND_COUNT);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string settings = dir + "/KIVDEBUG.INI", session = "fuzz.ssn";
    make(settings, settings_kind, text);
    make(dir + "/" + session, session_kind, text);

    InstallFrameServices(nullptr);
    SetKernelServices({nullptr, &frame, nullptr, nullptr});
    ResetKernel();
    ResetFrameState();
    ResetDisplaySettings();
    ResetKeyBindings();
    LoadMainMenu();
    const ScreenMetrics metrics;
    if (profile_file_problem("KIVDEBUG.INI").empty() != (settings_kind == REGULAR && text.size() <= PROFILE_FILE_LIMIT))
        __builtin_trap();
    ReadDisplaySettings(metrics);
    const Rect main = PlaceMainWindow(TheDisplaySettings().positions[POS_MAIN], metrics).rect;
    ReadWindowPositions(main);
    ReadKeyBindings();
    RestoreLayout();

    ReadSessionFile(session, SESSION_KIND);
    ReadSessionFile(session, LAYOUT_KIND);
    // Any file loads as a program (a raw image at worst), the session file
    // itself too when it names itself.
    std::error_code ec;
    const bool over_program =
        !ProgramFileName().empty() && fs::equivalent(HostPath(ProgramFileName()), dir + "/" + session, ec);
    const bool written = WriteSessionFile(session, SESSION_KIND);
    if (written != ((session_kind == REGULAR || session_kind == HUGE_FILE) && !over_program))
        __builtin_trap();
    check(dir + "/" + session, session_kind == HUGE_FILE && written ? REGULAR : session_kind);
    check(settings, settings_kind);
    return 0;
}

// The exported entry points that fit extensions into the user interface:
// command and message numbers, menu positions, tool-bar buttons, the
// debugger's windows and views, and the fixed facts of the target.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "debugger/ext/ext_windows.h"
#include "debugger/ext/extension_loader.h"
#include "debugger/ext/kivext.h"
#include "debugger/kernel/services.h"
#include "debugger/target/disassembler.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/menu_model.h"

void ShowCommandWindowState(int show);

namespace {

constexpr int32_t FIRST_MENU_ID = 30000;
constexpr int32_t FIRST_MESSAGE_ID = 1124;
constexpr int32_t FIRST_INSERT_POSITION = 9;

int32_t next_menu_id = FIRST_MENU_ID;
int32_t next_message_id = FIRST_MESSAGE_ID;
int32_t next_insert_position = FIRST_INSERT_POSITION;
int32_t chronology = 0;
int extension_buttons = 0;
std::string selected_name;

constexpr int EXTENSION_BUTTON_COMMAND = 1000;

// The API's arrangement numbers and the Windows-menu commands.
constexpr int arrangement_commands[] = {ARRANGE_FREE, ARRANGE_CASCADE, ARRANGE_HORIZONTAL, ARRANGE_VERTICAL};

void set_view(bool wanted, bool shown, int command)
{
    if (wanted != shown)
        FrameCommand(static_cast<uint32_t>(command));
}

int send_to_view(bool shown, ExtensionWindows::View view, int command)
{
    void* frame = shown ? ExtWindows().ViewFrame(view) : nullptr;
    return frame == nullptr ? 0 : ExtWindows().SendSystemCommand(frame, command);
}

void delete_view(KivHandle window)
{
    if (window == nullptr)
        return;
    ExtWindows().DestroyView(window);
    MDIUpdate();
}

}  // namespace

void ResetFrameApiState()
{
    next_menu_id = FIRST_MENU_ID;
    next_message_id = FIRST_MESSAGE_ID;
    next_insert_position = FIRST_INSERT_POSITION;
    chronology = 0;
    extension_buttons = 0;
    selected_name.clear();
}

extern "C" {

int32_t AllocateMenuIDs(int32_t count)
{
    int32_t first = next_menu_id;
    next_menu_id += count;
    return first;
}

int32_t AllocateMessageIDs(int32_t count)
{
    int32_t first = next_message_id;
    next_message_id += count;
    return first;
}

int32_t GetFileMenuPosition(void) { return MENU_FILE; }
int32_t GetEventsMenuPosition(void) { return MENU_EVENTS; }
int32_t GetBrowseMenuPosition(void) { return MENU_BROWSE; }
int32_t GetDebugMenuPosition(void) { return MENU_DEBUG; }
int32_t GetSetupMenuPosition(void) { return MENU_SETUP; }
int32_t GetTargetMenuPosition(void) { return MENU_TARGET; }
int32_t GetShowMenuPosition(void) { return MENU_SHOW; }
int32_t GetWindowsMenuPosition(void) { return MENU_WINDOWS; }
int32_t GetExtensionsMenuPosition(void) { return MENU_EXTENSIONS; }
int32_t GetHelpMenuPosition(void) { return MENU_HELP; }

// The menu bar as shown, with the menus extensions put in.
int32_t GetMenuPosition(const char* menuText)
{
    if (menuText == nullptr)
        return -1;
    const std::vector<std::string> texts = ExtWindows().MenuBarTexts();
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].substr(0, 127) == menuText)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t GetMenuInsertPos(void) { return next_insert_position++; }

int32_t GetExtensionsMenuInsertPos(void) { return ExtWindows().MenuItemCount(MENU_EXTENSIONS); }

KivHandle GetFunctionPopupMenu(void) { return ExtWindows().PopupMenuHandle("FUNCPOPUP"); }
KivHandle GetVariablePopupMenu(void) { return ExtWindows().PopupMenuHandle("VARPOPUP"); }

// Every button an extension adds carries command 1000.
int32_t AddButtonToBar(KivHandle module, const char* imageName)
{
    if (module == nullptr || imageName == nullptr)
        return 0;
    const auto* image = static_cast<const KivImageData*>(::dlsym(module, imageName));
    if (image == nullptr || image->bytes == nullptr || image->size == 0)
        return 0;
    int answer = ExtWindows().AddToolBarButton(EXTENSION_BUTTON_COMMAND,
                                               std::span<const unsigned char>(image->bytes, image->size));
    if (answer == 0)
        return 0;
    int index = extension_buttons++;
    if (LoadedExtension* extension = ExtensionBeingInitialised())
        extension->buttons.push_back(index);
    return answer;
}

const char* GetTargetProcessor(void) { return "68HCS12(Paged)"; }
int32_t GetTargetAddressSize(void) { return 6; }
int32_t GetTargetIntSize(void) { return 2; }
const char* GetINIFileName(void) { return "KIVDEBUG.INI"; }
const char* GetKivDir(void) { return ExtensionProgramDir().c_str(); }

const char* GetKivInstallDir(void)
{
    static std::string dir;
    dir = ExtensionProgramDir();
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir.c_str();
}

KivHandle GetKivFontObject(void) { return ExtWindows().BrowserFont(); }
uint32_t GetKivTextColor(void) { return TheDisplaySettings().fonts[FONT_SOURCE].textColour; }
int32_t GetKivTabWidth(void) { return 4; }

int32_t SetChronology(int32_t value)
{
    chronology = value;
    return value;
}

KivHandle GetKivMainWindow(void) { return ExtWindows().MainWindow(); }
KivHandle GetKivMDIWindow(void) { return ExtWindows().MdiClient(); }
KivHandle GetKivBtnBarWindow(void) { return ExtWindows().ToolBarWindow(); }

int32_t SetKivWindow(int32_t systemCommand)
{
    return ExtWindows().SendSystemCommand(ExtWindows().MainWindow(), systemCommand);
}

int32_t SetKivSubWindow(KivHandle childWindow, int32_t systemCommand)
{
    if (childWindow == nullptr)
        return 0;
    return ExtWindows().SendSystemCommand(ExtWindows().MdiFrameOf(childWindow), systemCommand);
}

int32_t GetKivWindowsStyle(void)
{
    for (int i = 0; i < 4; ++i)
        if (arrangement_commands[i] == TheFrame().arrangement)
            return i + 1;
    return 2;
}

void SetKivWindowsStyle(int32_t style)
{
    if (style < 1 || style > 4)
        return;
    FrameCommand(static_cast<uint32_t>(arrangement_commands[style - 1]));
}

void AssemblerDisplay(int32_t show)
{
    set_view(show != 0, Frame().windows.disassemblyWindowShown, MENU_DISASSEMBLY);
}

void SetAssemblerWindow(int32_t systemCommand)
{
    send_to_view(Frame().windows.disassemblyWindowShown, ExtensionWindows::View::Disassembly, systemCommand);
}

void RegistersDisplay(int32_t show) { set_view(show != 0, Frame().windows.registerWindowShown, MENU_REGISTERS); }

void SetRegistersWindow(int32_t systemCommand)
{
    send_to_view(Frame().windows.registerWindowShown, ExtensionWindows::View::Registers, systemCommand);
}

void StackDisplay(int32_t show) { set_view(show != 0, Frame().windows.stackWindowShown, MENU_STACK); }

void SetStackWindow(int32_t systemCommand)
{
    send_to_view(Frame().windows.stackWindowShown, ExtensionWindows::View::Stack, systemCommand);
}

void CommandDisplay(int32_t show) { ShowCommandWindowState(show); }

void ApplicationTreeDisplay(int32_t show)
{
    if ((show != 0) == !TheFrame().projectBrowserHidden)
        return;
    Ui().ToggleProjectBrowser();
}

void BrowseFile(const char* fileName, int32_t line)
{
    if (fileName != nullptr)
        ExtWindows().OpenSourceBrowser(fileName, line);
}

KivHandle CreateSourceBrowser(const char* fileName)
{
    return fileName == nullptr ? nullptr : ExtWindows().OpenSourceBrowser(fileName, 0);
}

void BrowseFunction(const char* functionName, const char* fileName, int32_t line)
{
    if (functionName == nullptr)
        return;
    const std::string file = fileName != nullptr ? fileName : "";
    ExtWindows().OpenSourceBrowserAtFunction(functionName, fileName != nullptr ? &file : nullptr, line);
}

KivHandle CreateFileBrowser(void) { return ExtWindows().OpenFileListBrowser(); }
KivHandle CreateFunctionBrowser(void) { return ExtWindows().OpenFunctionListBrowser(); }

KivHandle CreateMemoryCodeBrowser(const char* title, uint32_t address)
{
    return ExtWindows().OpenMemoryWindow(717, 0, 0, 0, 0, address, title != nullptr ? title : "");
}

KivHandle CreateMemoryDataBrowser(const char* title, uint32_t address, int32_t bytesPerLine, int32_t unitSize,
                                  int32_t format, int32_t ascii)
{
    return ExtWindows().OpenMemoryWindow(729, bytesPerLine, ascii, unitSize, format, address,
                                         title != nullptr ? title : "");
}

void DeleteFileBrowser(KivHandle window) { delete_view(window); }
void DeleteFunctionBrowser(KivHandle window) { delete_view(window); }
void DeleteMemoryBrowser(KivHandle window) { delete_view(window); }
void DeleteSourceBrowser(KivHandle window) { delete_view(window); }

void UpdateCodeMemoryWindows(void) { Views().KivCodeMemUpdate(1); }
void UpdateDataMemoryWindows(void) { Views().KivDataMemUpdate(1); }

const char* SelectSourceFile(void)
{
    selected_name.clear();
    std::optional<std::string> name = ExtWindows().ChooseSourceFile();
    if (!name || name->empty())
        return nullptr;
    selected_name = *name;
    return selected_name.c_str();
}

const char* SelectSourceFunction(void)
{
    selected_name.clear();
    std::optional<std::string> name = ExtWindows().ChooseFunction();
    if (!name || name->empty())
        return nullptr;
    selected_name = *name;
    return selected_name.c_str();
}

int32_t Disassemble(uint32_t address, char* buffer)
{
    std::string text;
    int length = DisassembleInstruction(address, 1, text);
    if (buffer != nullptr) {
        size_t n = std::min<size_t>(text.size(), KIV_DISASSEMBLY_TEXT - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int16_t>(length);
}

}  // extern "C"

/*
 * kivext.h: the interface between kivdebug and its extension libraries.
 *
 * An extension is a shared library ("*.so") that kivdebug finds at start-up
 * in the sub-directories IOREGS, INTERRUPTS, ANALYZER, AUTOLOAD, EXTENSIONS,
 * GRAPHICS, KERNELS, PANELS and "68HCS12(Paged)-EXTENSIONS" of its program
 * directory and in the directories of the [Options] ExtenPath setting. It
 * exports the entry points of the extension contract below, and calls the
 * debugger's API, which the kivdebug executable exports by name with C
 * linkage (dlsym on the program handle that InitExtension receives, or
 * plain references resolved when the library is opened).
 *
 * Conventions of the API:
 * - Target addresses are paged addresses (page << 16 | address in the
 *   0x8000-0xBFFF window) and, like values, 32 bits wide; handles and
 *   pointers are pointer-sized.
 * - Names are compared exactly (case-sensitive); a file argument that is
 *   NULL means every file.
 * - Name lists are blocks of names, each ended by a zero byte, the list
 *   ended by an empty name; they and every text marked "heap" come from
 *   the C heap (malloc) and are the caller's, to be released with free().
 * - The records of the debugger's tables (files, functions, variables,
 *   debug nodes, call frames, value blocks, debugger symbols) are handed
 *   out as opaque handles: they stay valid until the next program load.
 * - Every call is made on the debugger's GUI thread (the thread that runs
 *   InitExtension and CallExtension), and so is every notification.
 *
 * Extensions should be built with -fvisibility=hidden and export only the
 * contract's names, so that their own helpers are never bound to the
 * debugger's symbols of the same name.
 */
#ifndef KIVEXT_H
#define KIVEXT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------ handles */
typedef void* KivHandle; /* windows, menus, fonts, module handles */
typedef struct KivNotifier KivNotifier;   /* a notification registration */
typedef struct KivSourceFile KivSourceFile;
typedef struct KivFunction KivFunction;
typedef struct KivVariable KivVariable;
typedef struct KivDebugNode KivDebugNode;
typedef struct KivCallFrame KivCallFrame;
typedef struct KivValue KivValue;         /* an evaluated expression */
typedef struct KivSymbol KivSymbol;       /* a debugger symbol */

/* ------------------------------------------------- the extension contract
 * Required: InitExtension, CheckExtension, GetExtensionDescription,
 * GetExtensionLoadType, GetExtensionHelp. Optional: GetCommandOptions,
 * GetCommandName, GetExtensionVersion, CallExtension, CloseExtension and
 * the icon data ICONDEF. Texts are copied by the debugger at once. */
typedef int32_t (*KivInitExtensionFunction)(KivHandle mainWindow, KivHandle programInstance,
                                            KivHandle extensionModule);
typedef int32_t (*KivCheckExtensionFunction)(const char* processor, int32_t executionType);
typedef const char* (*KivExtensionTextFunction)(void);
typedef int32_t (*KivExtensionLoadTypeFunction)(void);
typedef int32_t (*KivCallExtensionFunction)(const char* commandText);
typedef void (*KivCloseExtensionFunction)(void);

/* GetExtensionLoadType: this bit asks for loading at start-up. */
#define KIV_LOAD_AT_STARTUP 4

/* Icons and tool-bar pictures: image file bytes (PNG, BMP, XPM ...) that an
 * extension exports as a data symbol (ICONDEF for its icon, any name for
 * AddButtonToBar). */
typedef struct KivImageData {
    const unsigned char* bytes;
    uint32_t size;
} KivImageData;

/* ------------------------------------------------------- layouts */
/* GetSectionInfo: 28 bytes. */
typedef struct KivSectionInfo {
    uint8_t flags;       /* 1: attribute bit 7 set; 2: physical != logical */
    uint8_t unused[3];
    uint32_t physical;   /* little-endian */
    uint32_t size;
    char name[16];       /* 14 characters zero-padded, then two zero bytes */
} KivSectionInfo;

/* The saved register block: 16 bytes; X, Y and SP in the target's order
 * (high byte first), the PC little-endian. */
typedef struct KivSavedRegisters {
    uint8_t a, b, ccr, unused3;
    uint8_t x[2], y[2], sp[2], pc[2];
    uint8_t ppage, dpage, epage, unused15;
} KivSavedRegisters;

/* GetVarInformation: three 32-bit values. */
typedef struct KivVarInformation {
    uint32_t size;
    uint32_t type;       /* the debug type code */
    uint32_t address;
} KivVarInformation;

/* AnalyzeString: a location (file, line or line range, function, address,
 * name) as the command language writes it. Texts point into static
 * storage valid until the next call. */
typedef struct KivLocation {
    int32_t present;      /* a location was read */
    int32_t addressGiven; /* the "@" form */
    int32_t fileForm;     /* a separating ":" */
    uint32_t line;
    int32_t column;       /* -1: none */
    uint32_t endLine;     /* 0: no range */
    int32_t endColumn;
    uint32_t address;
    const char* fileName;     /* NULL when absent */
    const char* functionName;
    const char* name;
} KivLocation;

/* Register codes. */
enum {
    KIV_REG_A = 16, KIV_REG_B = 32, KIV_REG_CCR = 48, KIV_REG_D = 64, KIV_REG_X = 80, KIV_REG_Y = 96,
    KIV_REG_SP = 112, KIV_REG_PC = 128, KIV_REG_PPAGE = 144, KIV_REG_DPAGE = 160, KIV_REG_EPAGE = 176,
    KIV_REG_WINDEF = 192, KIV_REG_PPC = 208
};

/* Notifications (what the functions of each list receive). */
typedef void (*KivEventFunction)(int32_t eventNumber);
typedef void (*KivLoadFunction)(const char* fileName, int32_t phase);   /* 0 before, 1 after a load */
typedef void (*KivResetFunction)(int32_t zero);
typedef void (*KivStatusFunction)(int32_t running);
typedef void (*KivSessionFunction)(const char* fileName, int32_t phase); /* 1 read, 0 written */
typedef void (*KivUpdateFunction)(int32_t whatChanged); /* 1 registers, 2 memory windows, 4 data views */
typedef void (*KivMemHookFunction)(uint32_t address, int32_t size, int32_t access, uint32_t userData);
typedef void (*KivCallbackFunction)(uint32_t time);
typedef void (*KivCallbackParamFunction)(uint32_t time, uint32_t parameter);

/* ------------------------------------------------------ notifier lists */
KivNotifier* RegisterEventFunction(KivEventFunction function);
KivNotifier* RegisterLoadFunction(KivLoadFunction function);
KivNotifier* RegisterResetFunction(KivResetFunction function);
KivNotifier* RegisterStatusFunction(KivStatusFunction function);
KivNotifier* RegisterSessionFunction(KivSessionFunction function);
KivNotifier* RegisterUpdateFunction(KivUpdateFunction function);
/* Each stops every function of its list, whoever registered it. */
void UnRegisterEventFunction(void);
void UnRegisterLoadFunction(void);
void UnRegisterResetFunction(void);
void UnRegisterStatusFunction(void);
void UnRegisterSessionFunction(void);
void UnRegisterUpdateFunction(void);
/* Memory hooks and timed callbacks are not kept: these return NULL. */
KivHandle RegisterMemHook(uint32_t start, uint32_t end, uint32_t userData, int32_t access,
                          KivMemHookFunction function);
KivHandle RegisterCBFunction(KivCallbackFunction function);
KivHandle RegisterCBParamFunction(KivCallbackParamFunction function, uint32_t parameter);
void UnRegisterMemHook(KivHandle hook);
void UnRegisterCBFunction(KivHandle callback);

/* ------------------------------------------------ debug information */
const char* AnalyzeString(const char* text, KivLocation* location);
const KivDebugNode* CheckDebugSymbol(uint32_t address);
const KivDebugNode* GetDebugSymbol(uint32_t address);
const KivDebugNode* GetLineDebugSymbol(const KivDebugNode* node);
const KivDebugNode* GetStartDebugSymbol(const KivDebugNode* node);
const KivDebugNode* GetDebugList(void);
const KivSourceFile* GetFileChain(void);
const KivSourceFile* GetFileInfo(const char* fileName);
const KivFunction* GetFunctionInfo(const char* functionName, const char* fileName);
const KivCallFrame* GetCurrentStack(void);
/* The variable's C declaration; static text valid until the next call. */
const char* GetVariableDescription(const KivVariable* variable);
int32_t GetVariableSize(const KivVariable* variable);
int32_t GetXrefsFlag(void);
int32_t CheckEvent(void);
int32_t GetCycleCount(void);
const char* GetTargetFileName(void);
int32_t GetSourceSelection(int32_t unused, const char** fileName, const char** selectedText);
uint32_t GetKivColor(int32_t index);
/* The number of the event the command made; 0 when it made none. */
int32_t AddEventByCommand(const char* commandText);
char* GetFileList(void);                                                   /* heap list */
int32_t GetFileLineRange(const char* fileName, int32_t* firstLine, int32_t* lastLine);
char* GetFunctionList(const char* fileName);                               /* heap list */
char* GetFunctionArgs(const char* fileName, const char* functionName);     /* heap text */
char* GetFunctionDescription(const char* fileName, const char* functionName); /* heap text */
int32_t GetFunctionStartAddress(const char* functionName, const char* fileName, uint32_t* address);
int32_t GetFunctionAddressRange(const char* functionName, const char* fileName, uint32_t* start, uint32_t* end);
int32_t GetFunctionLineRange(const char* functionName, const char* fileName, int32_t* firstLine,
                             int32_t* lastLine);
int32_t GetLabelAddress(const char* functionName, const char* fileName, const char* labelName,
                        uint32_t* address);
int32_t GetLineAddress(const char* fileName, int32_t line, uint32_t* address);
const KivVariable* GetGlobalVariable(const char* variableName, const char* fileName);
int32_t GetVarAddress(const char* variableName, const char* fileName, uint32_t* address);
int32_t GetVarInformation(const char* variableName, const char* fileName, KivVarInformation* information);
char* GetVarList(const char* fileName);                                    /* heap list */
char* GetSizedVarList(const char* fileName, int32_t size);                 /* heap list */
char* GetFileVariables(const char* fileName);                              /* heap list */
/* The enumerator name of the variable's value into the buffer of
 * bufferSize bytes (cut to fit, always ended by a zero byte). */
int32_t GetEnumValue(const char* variableName, const char* fileName, char* buffer, int32_t bufferSize);
int32_t GetSectionCount(void);
int32_t GetSectionInfo(KivSectionInfo* sections, int32_t count);

/* ------------------------------------------ execution and commands */
/* Runs a command line; with a buffer, its output (or its error message)
 * goes there, cut to bufferSize - 1 characters. 0 when it failed. */
int32_t ExecKivCommand(const char* commandText, char* buffer, int32_t bufferSize);
int32_t ExecTargetCode(void);
/* Starts "go" from the GUI thread's event loop and returns at once; a
 * second call before that run ended does nothing. */
void StartTargetCode(void);
int32_t AnimateTargetCode(void);
int32_t StepCode(int32_t count);
int32_t StepTargetCode(int32_t count);
int32_t IsTargetRunning(void);
int32_t GetExecutionType(void);
void LoadTargetFile(const char* fileName);
int32_t CheckForStop(void);
int32_t GetStopFlag(void);
int32_t SetStopFlag(int32_t value);
void StopExecution(void);
void NotifyBkptChanged(void);
void RaiseInterrupt(uint32_t vectorAddress);

/* The source path: '|'-separated directories. */
void EditKivPath(void);
char* GetKivPath(void);                                                    /* heap text or NULL */
void SetKivPath(const char* path);
void AddPath(const char* directory);
void AppendToPath(const char* directory);
void PrependToPath(const char* directory);
const char* GetKIVENV(void);

/* Target memory, big-endian values. Blocks are limited to 32767 bytes: a
 * longer one is refused (result 0). */
uint32_t ReadByte(uint32_t address);
void WriteByte(uint32_t address, uint32_t value);
uint32_t ReadWord(uint32_t address);
void WriteWord(uint32_t address, uint32_t value);
uint32_t ReadLong(uint32_t address);
void WriteLong(uint32_t address, uint32_t value);
int32_t ReadMemory(void* buffer, uint32_t address, int32_t length);
int32_t WriteMemory(const void* buffer, uint32_t address, int32_t length);
#define KIV_MAX_BLOCK 32767

/* Registers. */
char* GetRegisterList(void);                                               /* heap list */
int32_t GetRegisterCode(const char* name);
int32_t GetNamedRegisterSize(const char* name);
int32_t GetRegisterSize(int32_t code);
uint32_t ReadRegister(int32_t code);
uint32_t ReadNamedRegister(const char* name);
uint32_t ReadPC(void);
int32_t WriteRegister(int32_t code, uint32_t value);
void WriteNamedRegister(const char* name, uint32_t value);
void WritePC(uint32_t pagedPC);
int32_t GetRegistersBlockSize(void);
void SaveRegisters(KivSavedRegisters* block);
void RestoreRegisters(void);
uint32_t ReadSavedRegister(const KivSavedRegisters* block, int32_t code);
uint32_t ReadSavedNamedRegister(const KivSavedRegisters* block, const char* name);
uint32_t ReadSavedPC(const KivSavedRegisters* block);

/* ------------------------------------------ menus, windows and facts */
int32_t AllocateMenuIDs(int32_t count);
int32_t AllocateMessageIDs(int32_t count);
int32_t GetFileMenuPosition(void);
int32_t GetEventsMenuPosition(void);
int32_t GetBrowseMenuPosition(void);
int32_t GetDebugMenuPosition(void);
int32_t GetSetupMenuPosition(void);
int32_t GetTargetMenuPosition(void);
int32_t GetShowMenuPosition(void);
int32_t GetWindowsMenuPosition(void);
int32_t GetExtensionsMenuPosition(void);
int32_t GetHelpMenuPosition(void);
int32_t GetMenuPosition(const char* menuText);
int32_t GetMenuInsertPos(void);
int32_t GetExtensionsMenuInsertPos(void);
KivHandle GetFunctionPopupMenu(void);
KivHandle GetVariablePopupMenu(void);
/* Adds a check-style button (command 1000) showing the image that the
 * module exports under that name. */
int32_t AddButtonToBar(KivHandle module, const char* imageName);
const char* GetTargetProcessor(void);
int32_t GetTargetAddressSize(void);
int32_t GetTargetIntSize(void);
const char* GetINIFileName(void);
const char* GetKivDir(void);         /* with a trailing '/' */
const char* GetKivInstallDir(void);  /* without it */
KivHandle GetKivFontObject(void);
uint32_t GetKivTextColor(void);
int32_t GetKivTabWidth(void);
int32_t SetChronology(int32_t value);
KivHandle GetKivMainWindow(void);
KivHandle GetKivMDIWindow(void);
KivHandle GetKivBtnBarWindow(void);
/* System commands of windows. */
#define KIV_SC_SIZE 0xF000
#define KIV_SC_MOVE 0xF010
#define KIV_SC_MINIMIZE 0xF020
#define KIV_SC_MAXIMIZE 0xF030
#define KIV_SC_CLOSE 0xF060
#define KIV_SC_RESTORE 0xF120
int32_t SetKivWindow(int32_t systemCommand);
int32_t SetKivSubWindow(KivHandle childWindow, int32_t systemCommand);
/* Arrangements: 1 free, 2 cascade, 3 horizontal tile, 4 vertical tile. */
int32_t GetKivWindowsStyle(void);
void SetKivWindowsStyle(int32_t style);
void AssemblerDisplay(int32_t show);
void SetAssemblerWindow(int32_t systemCommand);
void RegistersDisplay(int32_t show);
void SetRegistersWindow(int32_t systemCommand);
void StackDisplay(int32_t show);
void SetStackWindow(int32_t systemCommand);
void CommandDisplay(int32_t show);
void ApplicationTreeDisplay(int32_t show);
void BrowseFile(const char* fileName, int32_t line);
KivHandle CreateSourceBrowser(const char* fileName);
void BrowseFunction(const char* functionName, const char* fileName, int32_t line);
KivHandle CreateFileBrowser(void);
KivHandle CreateFunctionBrowser(void);
KivHandle CreateMemoryCodeBrowser(const char* title, uint32_t address);
KivHandle CreateMemoryDataBrowser(const char* title, uint32_t address, int32_t bytesPerLine, int32_t unitSize,
                                  int32_t format, int32_t ascii);
void DeleteFileBrowser(KivHandle window);
void DeleteFunctionBrowser(KivHandle window);
void DeleteMemoryBrowser(KivHandle window);
void DeleteSourceBrowser(KivHandle window);
void UpdateCodeMemoryWindows(void);
void UpdateDataMemoryWindows(void);
const char* SelectSourceFile(void);
const char* SelectSourceFunction(void);
/* One instruction's text into a buffer of KIV_DISASSEMBLY_TEXT bytes; its
 * length in bytes, -1 for an unknown opcode. */
#define KIV_DISASSEMBLY_TEXT 80
int32_t Disassemble(uint32_t address, char* buffer);

/* ------------------------------------ the kernel's and the frame's own */
const char* docmd(const char* commandText, int32_t userFlag);
KivValue* xexpr(const char** cursor, int32_t* error, int32_t reading);
int32_t xfree(KivValue* value);
void putresult(KivValue* value, int32_t formatLetter);
int32_t rmevent(int32_t eventNumber, int32_t complain);
const KivSymbol* rensym(const char* name);
int32_t getsymbolvalue(const char* name, uint32_t* value);
int32_t Expression(int32_t reading, const char* text, int32_t* isFloat, int32_t* integer, double* real);
int32_t GetLastBkptNum(void);
const KivDebugNode* GetLineMatch(const KivSourceFile* file, uint32_t line);
/* Fill the combo box of control number `id` in a dialog of the debugger
 * with the program's source files (duplicates left out; "*.*" after them
 * with `all`, else the current file selected), the functions of a file,
 * or its file-level variables (a NULL file or "*.*": every file). The
 * number of names added; 0 for a dialog or control that is not there. */
int32_t BrowserListFiles(KivHandle dialog, int32_t id, int32_t all);
int32_t BrowserListFuncs(KivHandle dialog, int32_t id, const char* fileName);
int32_t BrowserListVars(KivHandle dialog, int32_t id, const char* fileName);
void CursorStd(void);
void CursorWait(void);
int32_t FunctionKey(int32_t code);
const char* GetExecName(void);
/* The source line of the file (through the source path) into the buffer. */
int32_t GetSrcLine(const char* fileName, int32_t line, char* buffer, int32_t bufferSize);
int32_t LastStatus(const char* text);
int32_t LeftStatus(const char* text);
int32_t MiddleStatus(const char* text);
int32_t RightStatus(const char* text);
/* Interrupt vector names: a file of lines "number description" (the number
 * in C notation; lines starting with ";" and empty lines skipped), at most
 * 128. The list is the debugger's, valid until the next load; its last
 * entry has no description. NULL when the file cannot be read or holds
 * too many vectors (the previous list stays). */
typedef struct KivInterrupt {
    const struct KivInterrupt* next;
    const char* description;
    int32_t vector;
} KivInterrupt;
const KivInterrupt* LoadInterrupts(const char* path);
/* The "Interrupt Vectors" dialog: 1 after Close, 0 after Escape. */
int32_t ShowInterrupts(void);
int32_t MDIUpdate(void);
/* The texts after the title, up to a NULL, are joined. */
int32_t MyMultMessShow(KivHandle owner, int32_t option1, int32_t option2, const char* title, ...);
const char* WinitFakeIo(void);
void WinSetFakeIo(void);
void WinStopFakeIo(void);
int32_t WinStatGauge(int32_t on, uint32_t total);
void WinStatGaugeAdd(uint32_t amount);
/* Prints the lines the source hands out (the first call with `first` 1,
 * then 0; NULL ends) on a printer the user chooses; 0 when the print
 * dialog was cancelled, else 1. */
typedef const char* (*KivPrintLineSource)(int32_t first);
int32_t KivPrintFile(const char* title, KivPrintLineSource lines, int32_t unused1, int32_t unused2);
void KivCodeMemUpdate(int32_t markChanges);
void KivDataMemUpdate(int32_t markChanges);
intptr_t MemHookProc(KivHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

#ifdef __cplusplus
}
#endif

#endif

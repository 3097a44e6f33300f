/* A test extension, built in several variants (one per TESTEXT_ definition)
 * that the tests place in the search directories. Each variant logs its
 * calls into its own text, read by the tests through testext_log(). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "debugger/ext/kivext.h"

/* Plays the debugger's side partner in the extension tests: the exported functions answer a host's
   queries, and most of the calls leave an entry in one shared text buffer. InitExtension decides
   which callbacks are registered, so the variant chosen at build time settles what reaches the log
   afterwards. The callbacks and entry points funnel through note(), which appends in call order,
   so a test can check sequence as well as content. Clearing the log between steps isolates the
   calls of one step. */
#define EXPORT __attribute__((visibility("default")))

static char log_text[16384];

/* Each format must take a string first and a long second, even when there is no text: such callers
   pass "" for a bare %s. So on_event(3) adds "event 3;" and on_load("a.h12", 1) adds "load a.h12
   1;". */
static void note(const char* format, const char* text, long value)
{
    size_t used = strlen(log_text);
    /* Entries are dropped silently once 200 bytes or fewer remain: with 16384 bytes, the last
       entry accepted starts at offset 16183. */
    if (used + 200 >= sizeof log_text)
        return;
    snprintf(log_text + used, sizeof log_text - used, format, text != NULL ? text : "(null)", value);
    strcat(log_text, ";");
}

EXPORT const char* testext_log(void) { return log_text; }
/* Ending the text at its first byte is enough, since note() finds the place to append with strlen. */
EXPORT void testext_clear_log(void) { log_text[0] = '\0'; }

#if defined(TESTEXT_FULL)
#define COMMAND_NAME "tx"
#define LOAD_TYPE KIV_LOAD_AT_STARTUP
#elif defined(TESTEXT_GO)
#define COMMAND_NAME "go"
#define LOAD_TYPE KIV_LOAD_AT_STARTUP
#elif defined(TESTEXT_MANUAL)
#define COMMAND_NAME "tm"
#define LOAD_TYPE 0
#elif defined(TESTEXT_REENTRANT) || defined(TESTEXT_REFUSE_INIT)
/* No COMMAND_NAME here, so GetCommandName and CallExtension are not built into these variants. */
#define LOAD_TYPE KIV_LOAD_AT_STARTUP
#else
#define LOAD_TYPE 0
#endif

static const unsigned char picture[] = "not an image, only bytes to copy";
/* The size counts the string's closing zero: 32 characters give 33 bytes. */
EXPORT const KivImageData ICONDEF = {picture, sizeof picture};
EXPORT const KivImageData BUTTON = {picture, sizeof picture};

/* The callbacks are compiled into every variant but registered in only some, hence the unused
   attribute. */
__attribute__((unused)) static void on_load(const char* file, int32_t phase) { note("load %s %ld", file, phase); }
__attribute__((unused)) static void on_event(int32_t number) { note("event%s %ld", "", number); }
__attribute__((unused)) static void on_status(int32_t running) { note("status%s %ld", "", running); }
__attribute__((unused)) static void on_session(const char* file, int32_t phase) { note("session %s %ld", file, phase); }
__attribute__((unused)) static void on_update(int32_t what) { note("update%s %ld", "", what); }

#if defined(TESTEXT_REENTRANT)
/* Stops every update function, then changes target data, which notifies
 * the update functions again while this walk stands on its entry. */
static void on_update_reentrant(int32_t what)
{
    note("reentrant%s %ld", "", what);
    /* Has to come before the fill: if still registered, this function would be called again by the
       fill's own notification and recurse. */
    UnRegisterUpdateFunction();
    char buffer[64];
    ExecKivCommand("fill 0x1000 0x1003 0x55", buffer, sizeof buffer);
}
#endif

EXPORT int32_t InitExtension(KivHandle mainWindow, KivHandle program, KivHandle module)
{
    (void)mainWindow;
    note("init%s %ld", "", program != NULL && module != NULL);
#if defined(TESTEXT_FULL)
    RegisterLoadFunction(on_load);
    RegisterEventFunction(on_event);
    RegisterStatusFunction(on_status);
    RegisterSessionFunction(on_session);
    RegisterUpdateFunction(on_update);
#elif defined(TESTEXT_REENTRANT)
    RegisterUpdateFunction(on_update);
    RegisterUpdateFunction(on_update_reentrant);
#elif defined(TESTEXT_REFUSE_INIT)
    RegisterUpdateFunction(on_update);
    /* The registrations and the button are already in place when the host receives the refusal
       below. */
    RegisterStatusFunction(on_status);
    AddButtonToBar(module, "BUTTON");
    return 0;
#endif
    return 1;
}

EXPORT int32_t CheckExtension(const char* processor, int32_t executionType)
{
    note("check %s %ld", processor, executionType);
#if defined(TESTEXT_REFUSE_CHECK)
    return 0;
#else
    return 1;
#endif
}

EXPORT const char* GetExtensionDescription(void)
{
#if defined(TESTEXT_NULLDESC)
    return NULL;
#elif defined(TESTEXT_FULL)
    return "Full test extension";
#elif defined(TESTEXT_MANUAL)
    return "Manual test extension";
#else
    return "Test extension";
#endif
}

EXPORT int32_t GetExtensionLoadType(void) { return LOAD_TYPE; }

#if !defined(TESTEXT_NOHELP)
EXPORT const char* GetExtensionHelp(void)
{
#if defined(TESTEXT_NULLDESC)
    return NULL;
#else
    return "Help of the test extension";
#endif
}
#endif

#if defined(TESTEXT_FULL) || defined(TESTEXT_MANUAL)
EXPORT const char* GetExtensionVersion(void) { return "1.2"; }
EXPORT const char* GetCommandOptions(void) { return "-v verbose"; }
#endif

#if defined(COMMAND_NAME)
EXPORT const char* GetCommandName(void) { return COMMAND_NAME; }

EXPORT int32_t CallExtension(const char* text)
{
    note("call %s %ld", text, 0);
#if defined(TESTEXT_FULL)
    if (strcmp(text, "tx api") == 0) {
        char buffer[100];
        int32_t ok = ExecKivCommand("regs", buffer, sizeof buffer);
        note("regs %s %ld", buffer, ok);
        unsigned char bytes[4] = {0};
        ok = ReadMemory(bytes, 0x1000, 4);
        /* Joins the first two of the four bytes with the high byte first, so 0x12 0x34 is logged
           as 4660; a failed read logs -1. */
        note("memory %s %ld", "", (long)(ok ? (bytes[0] << 8 | bytes[1]) : -1));
        char* files = GetFileList();
        note("files %s %ld", files != NULL ? files : "(none)", 0);
        /* The caller owns the list; free accepts the NULL that was logged as "(none)". */
        free(files);
    }
#endif
    return 1;
}
#endif

#if defined(TESTEXT_MANUAL)
EXPORT void CloseExtension(void) { note("close%s %ld", "", 0); }
#endif

#if defined(TESTEXT_MISSING_API)
/* A name the debugger does not export: the library cannot be opened. */
extern int32_t GetRegistersSize(void);
/* The call makes the library really refer to the symbol; the declaration alone would not. */
EXPORT int32_t testext_missing(void) { return GetRegistersSize(); }
#endif

// The exported registration entry points of the notification lists.
#include "debugger/ext/extension_loader.h"
#include "debugger/ext/kivext.h"
#include "debugger/ext/notifiers.h"

namespace {

template <typename Function>
KivNotifier* add(NotifierList list, Function function)
{
    if (function == nullptr)
        return nullptr;
    NotifierEntry* entry = RegisterNotifier(list, reinterpret_cast<void (*)()>(function));
    // An extension whose InitExtension refuses takes its registrations back.
    if (LoadedExtension* extension = ExtensionBeingInitialised())
        extension->notifiers.push_back(entry);
    return reinterpret_cast<KivNotifier*>(entry);
}

}  // namespace

extern "C" {

KivNotifier* RegisterEventFunction(KivEventFunction f) { return add(NotifierList::Event, f); }
KivNotifier* RegisterLoadFunction(KivLoadFunction f) { return add(NotifierList::Load, f); }
KivNotifier* RegisterResetFunction(KivResetFunction f) { return add(NotifierList::Reset, f); }
KivNotifier* RegisterStatusFunction(KivStatusFunction f) { return add(NotifierList::Status, f); }
KivNotifier* RegisterSessionFunction(KivSessionFunction f) { return add(NotifierList::Session, f); }
KivNotifier* RegisterUpdateFunction(KivUpdateFunction f) { return add(NotifierList::Update, f); }

void UnRegisterEventFunction(void) { UnregisterNotifiers(NotifierList::Event); }
void UnRegisterLoadFunction(void) { UnregisterNotifiers(NotifierList::Load); }
void UnRegisterResetFunction(void) { UnregisterNotifiers(NotifierList::Reset); }
void UnRegisterStatusFunction(void) { UnregisterNotifiers(NotifierList::Status); }
void UnRegisterSessionFunction(void) { UnregisterNotifiers(NotifierList::Session); }
void UnRegisterUpdateFunction(void) { UnregisterNotifiers(NotifierList::Update); }

KivHandle RegisterMemHook(uint32_t, uint32_t, uint32_t, int32_t, KivMemHookFunction) { return nullptr; }
KivHandle RegisterCBFunction(KivCallbackFunction) { return nullptr; }
KivHandle RegisterCBParamFunction(KivCallbackParamFunction, uint32_t) { return nullptr; }
void UnRegisterMemHook(KivHandle) {}
void UnRegisterCBFunction(KivHandle) {}

}  // extern "C"

// The Target menu's way to the target layer.
#include "debugger/ui/model/target_menu_link.h"

namespace {
int (*target_menu_handler)(int) = nullptr;
}

void SetTargetMenuHandler(int (*handler)(int)) { target_menu_handler = handler; }

int ForwardTargetMenuCommand(int id) { return target_menu_handler != nullptr ? target_menu_handler(id) : 0; }

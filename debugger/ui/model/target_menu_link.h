// The frame's Target menu (ids 20000-20214) goes to the target layer that
// kivdebug runs with; the frame itself knows no target layer.
#pragma once

// The target layer's dispatcher of the menu; 1 when the id is its own.
void SetTargetMenuHandler(int (*handler)(int id));
// 0 when no target layer takes the menu (or the id is none of its own).
int ForwardTargetMenuCommand(int id);

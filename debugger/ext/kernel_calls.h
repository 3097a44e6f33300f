// Kernel and frame entry points whose names the extension API exports with
// C linkage itself: the API's modules reach them through these (the
// exported names and the kernel's own cannot meet in one translation unit).
#pragma once

#include <cstdint>
#include <string>

const char* RunDebuggerCommand(const char* text, int userFlag);
int LastEventNumber();
int EvaluateExpression(int reading, const char* text, int* isFloat, int* integer, double* real);
const char* StartGeneralCapture();
void StopGeneralCapture();
int ShowLeftStatus(const std::string& text);
void ShowBusyCursor();
void ShowStandardCursor();

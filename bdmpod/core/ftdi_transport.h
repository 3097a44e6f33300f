// The FTDI transport: the older USB BDM pods behind the FTDI driver library
// ("QZUSBV1.dll", platform/ftdi.h): loading it and binding its 24 calls, the
// maker's pods among the FTDI devices (serial beginning "QZ3", description
// beginning "Orlen", at most 19), opening one by its serial number, and
// reading, writing, purging and the queue count for the USB pod port.
// Installed as the USB pod port's FTDI driver at load.
#pragma once

#include <cstdint>
#include <string>

namespace bdmpod {

// The status every call answers while the library or the call is missing.
constexpr int32_t kFtdiNotLoaded = 7;

void LoadFtdiDriver();
void UnloadFtdiDriver();
bool FtdiDriverLoaded();
void ListFtdiPods();
int32_t FtdiStatus();

void InstallFtdiTransport();

}  // namespace bdmpod

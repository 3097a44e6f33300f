// The connection paths behind the exports: a port opened and the target
// contacted by kind and index (hardware_connect), through the connection
// dialog or silently with the stored settings (show_communication_dialog),
// with or without a reset of the target.
#pragma once

#include <cstdint>

namespace bdmpod {

// Connect result codes.
enum ConnectCode : int32_t {
    CONNECT_NO_PORT = 0,
    CONNECT_RESET = 1,
    CONNECT_HOTSYNC = 2,
    CONNECT_ABORTED = 3,
    CONNECT_NO_ANSWER = 4,
};

uint8_t HardwareConnect(uint32_t kind, int32_t index, int32_t* frequency);
bool HotsyncConnect();
bool PlainConnect();
int32_t ConnectAttempt(bool& done);
int32_t DialogLoop();
uint8_t ShowCommunicationDialog(uint8_t force, int32_t* code);

}  // namespace bdmpod

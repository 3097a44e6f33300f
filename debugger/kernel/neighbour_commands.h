// Command rows whose handlers belong to the neighbours: the real-time
// memory toggle of the target layer, the real-time monitors of the data
// windows and `pause` of the frame.
#pragma once

const char* HandleRtmemCommand(const char* rest, int userFlag);
const char* HandleRmonitCommand(const char* rest, int userFlag);
const char* HandlePauseCommand(const char* rest, int userFlag);

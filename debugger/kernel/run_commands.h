// The run and step commands (go, tgo, tigo, step, istep, mstep, ostep, finish).
#pragma once

const char* HandleGoCommand(const char* rest, int userFlag);
const char* HandleTgoCommand(const char* rest, int userFlag);
const char* HandleTigoCommand(const char* rest, int userFlag);
const char* HandleStepCommand(const char* rest, int userFlag);
const char* HandleIstepCommand(const char* rest, int userFlag);
const char* HandleMstepCommand(const char* rest, int userFlag);
const char* HandleOstepCommand(const char* rest, int userFlag);
const char* HandleFinishCommand(const char* rest, int userFlag);

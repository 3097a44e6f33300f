// The connection of the debugger to a target board through the pod
// library: the first connection and the reconnection, the port and speed
// choices, the register test that tells a secured chip, the check that the
// BDM link is still in step, the BDM clock source, reset, abort, the
// register block, the init command files and the shutdown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Exit statuses of a refused secured chip.
constexpr int EXIT_SECURED_FIRST_CONNECTION = 400;
constexpr int EXIT_SECURED_RECONNECTION = 500;

// Port kinds of the pod library that the debugger opens.
constexpr uint32_t PORT_KIND_PARALLEL = 1;
constexpr uint32_t PORT_KIND_USB = 3;

struct TargetConnectionState {
    bool portOpen = false;
    bool connected = false;
    std::string linkText = "USB";  // "USB" or "LPT" (at most 4 characters)
    std::string portText = "1";    // one digit
    bool enumerated = false;  // the port counts below were read
    int usbCount = 0;
    int parallelCount = 0;
    bool fastCable = false;
    bool newerUsb = false;  // a USB pod of revision B, C or D
    bool busClock = false;  // the BDM clock is the bus clock
    uint16_t bdmSpeedCode = 0;
    int resetSpeedKHz = 2000;
    int altSpeedKHz = 2000;
};
TargetConnectionState& Connection();
// Back to the state before any connection (the table stays as it is).
void ResetConnectionState();

int ConnectTarget();
int ReconnectTarget();
// The chip model's chip behind the simulated pods (the pod library's
// SIMCHIP command; a real pod is not concerned): 2 when a fresh chip of it
// was put there, which must be connected to again.
int OfferChipToSimulatedPods();
int ConnectDialogLoop();
// 0 when both register patterns come back, else 1; the registers the test
// wrote are put back either way.
int TestRegisterLoopback();
// 1 while the BDM link answers, else 0 after two recoveries.
int CheckTargetSync();
void ApplyBdmClockSource();
void AbortTarget();
void AbortRunningTarget();
void ResetTarget(int refreshViews, int relocateRegisters);
void RelocateRegisterBlock();
void RunInitCommandFile();
void RunResetCommandFile();
void ShutdownTarget();
void ShowVersionsBox();
void TargetPreConnectHook(int, int);
void TargetConnectedHook();

// The speed code of a bus-clock recovery at `speedKHz`: N / speed - 1 with
// N 120000 for a newer USB pod, else 100000; none for a speed of 0 or less.
int RecoverySpeedCode(int speedKHz, bool newerUsb);
// Sleeps of the connection code go through the clock.
void SleepMilliseconds(int64_t ms);

// Communication speed: the speed code (BDM clock = pod clock / (code + 1)),
// codes from measured frequencies, the searches for a working code, the
// speed commands, re-synchronisation when the target's clock changes, and
// bringing the target into background mode at connect time.
#pragma once

#include <cstdint>

namespace bdmpod {

extern uint16_t SpeedCode;  // IO_DELAY_CNT
extern uint8_t SpeedKnown;  // IO_DELAY_SET
extern int32_t PodDelayCode;
extern int32_t BdmClockKhz;
extern int32_t MeasuredFrequency;
extern uint8_t FrequencyValid;
extern uint8_t SpeedFromFrequency;
extern uint8_t FrequencyChanged;
extern int32_t OldSpeedCode;
extern uint8_t BdmSynced;

// 120 MHz on USB kit pods, else 100 MHz.
int32_t PodClock();
void ComputeSpeedParams();
// The code nearest to f (Hz) and the pod's delay code and kHz value for it.
// f = 0 or less gives code 2; a code is never below 0 nor above 65535.
int32_t SpeedCodeFromFrequency(int32_t f, int32_t* delay = nullptr, int32_t* khz = nullptr);
int32_t FrequencyFromCode(int32_t code);
void MeasureFrequency(int32_t n);
int32_t DetermineFrequency(int32_t n);
int32_t DetermineFrequencyTwice(int32_t n);
bool SetSpeed();
// A fresh measurement (count n); when it is valid the code follows it and
// goes to the pod. The speed of a code derived from the frequency.
void FollowMeasuredFrequency(int32_t n);
bool SyncAtSpeed();
bool SyncByFrequency();
bool TrySync();
// Ranges of 16,000 codes or more are refused (false).
bool FindSpeed(uint16_t low, uint16_t high, uint8_t progress);
bool SearchSpeed();
bool ForceBackground();
void Resync();
uint8_t ReadStatusChecked();
// set_speed_no_reset: the code from a fresh measurement, then SetSpeed.
bool SetSpeedNoReset();

// FollowMeasuredFrequency (1) unless the last was done within 100 ms.
void FollowMeasuredFrequencyIfDue();

void ResetSpeedState();

}  // namespace bdmpod

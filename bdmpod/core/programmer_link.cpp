/*
 * Forwards each programmer-pod call to the one installed ProgrammerTransport and returns a fixed
 * value when none is installed, such as false from the queries or 16 from the opens. PodTransact
 * leaves the answer in PodAnswer, which the next transaction empties, and hands the transport the
 * current time-out, which the save, set and restore functions manage.
 */
#include "bdmpod/core/programmer_link.h"

namespace bdmpod {

ProgrammerTransport* InstalledProgrammer = nullptr;
std::vector<uint8_t> PodAnswer;

namespace {
int32_t timeout_ms = 3000;
int32_t saved_timeout_ms = 3000;
}  // namespace

bool SerialPortPresent(int32_t n) { return InstalledProgrammer && InstalledProgrammer->SerialPortPresent(n); }
int32_t OpenSerialPod(int32_t n) { return InstalledProgrammer ? InstalledProgrammer->OpenSerial(n) : 16; }
int32_t OpenUsbProgrammerPod(int32_t n, int32_t family)
{
    return InstalledProgrammer ? InstalledProgrammer->OpenUsb(n, family) : 16;
}
void CloseProgrammerPod()
{
    if (InstalledProgrammer)
        InstalledProgrammer->Close();
}

bool PodTransact(std::span<const uint8_t> stream, uint8_t address)
{
    PodAnswer.clear();
    if (!InstalledProgrammer)
        return false;
    return InstalledProgrammer->Transact(stream, address, PodAnswer, timeout_ms);
}

// There is one saved value and no stack: a second save before the restore overwrites the first.
void SavePodTimeouts() { saved_timeout_ms = timeout_ms; }
void SetPodTimeouts(int32_t ms) { timeout_ms = ms; }
void RestorePodTimeouts() { timeout_ms = saved_timeout_ms; }
int32_t PodLink() { return InstalledProgrammer ? InstalledProgrammer->Link() : 2; }
bool CheckPodIdentity() { return InstalledProgrammer && InstalledProgrammer->CheckIdentity(); }
void ResetPod(int32_t wait_ms)
{
    if (InstalledProgrammer)
        InstalledProgrammer->ResetPod(wait_ms);
}
bool PodVersionQuery(std::string& text) { return InstalledProgrammer && InstalledProgrammer->VersionText(text); }

void ResetProgrammerLinkState()
{
    PodAnswer.clear();
    timeout_ms = saved_timeout_ms = 3000;
}

}  // namespace bdmpod

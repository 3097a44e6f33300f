#include "bdmpod/core/programmer_link.h"

#include <cstdio>

#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"

namespace bdmpod {

ProgrammerTransport* InstalledProgrammer = nullptr;
std::vector<uint8_t> PodAnswer;

namespace {

// Indexed by PodLinkValue: Ethernet, USB, serial.
int32_t timeouts[3] = {3000, 3000, 3000};
int32_t saved_timeouts[3] = {3000, 3000, 3000};

std::string answer_text()
{
    size_t n = PodAnswer.size() < kShortStringMax ? PodAnswer.size() : kShortStringMax;
    std::string text(PodAnswer.begin(), PodAnswer.begin() + static_cast<long>(n));
    size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
}

uint32_t answer_long(size_t at)
{
    if (PodAnswer.size() < at + 4)
        return 0;
    return uint32_t{PodAnswer[at]} << 24 | uint32_t{PodAnswer[at + 1]} << 16 | uint32_t{PodAnswer[at + 2]} << 8 |
           PodAnswer[at + 3];
}

void put_long(std::vector<uint8_t>& bytes, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(v >> shift));
}

std::string two_digits(uint32_t v)
{
    char text[12];
    std::snprintf(text, sizeof text, "%02u", v);
    return text;
}

}  // namespace

bool SerialPortPresent(int32_t n) { return InstalledProgrammer && InstalledProgrammer->SerialPortPresent(n); }

int32_t OpenSerialPod(int32_t n)
{
    return InstalledProgrammer ? InstalledProgrammer->OpenSerial(n) : kPodOpenSerialFailed;
}

int32_t OpenUsbProgrammerPod(int32_t n, int32_t family)
{
    return InstalledProgrammer ? InstalledProgrammer->OpenUsb(n, family) : kPodOpenUsbFailed;
}

int32_t OpenEthernetPod(const std::string& ip)
{
    return InstalledProgrammer ? InstalledProgrammer->OpenEthernet(ip) : kPodOpenEthernetFailed;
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
    try {
        bool ok = InstalledProgrammer->Transact(stream, address, PodAnswer, PodTimeout(PodLink()));
        if (PodAnswer.size() > kPodAnswerCapacity)
            PodAnswer.resize(kPodAnswerCapacity);
        return ok;
    } catch (...) {
        return false;
    }
}

bool PodSend(std::span<const uint8_t> stream, uint8_t address)
{
    PodAnswer.clear();
    if (!InstalledProgrammer)
        return false;
    try {
        return InstalledProgrammer->Send(stream, address, PodAnswer);
    } catch (...) {
        return false;
    }
}

int32_t PodLink() { return InstalledProgrammer ? InstalledProgrammer->Link() : POD_NONE; }

int32_t PodTimeout(uint8_t link) { return link <= POD_SERIAL ? timeouts[link] : timeouts[POD_SERIAL]; }

void SavePodTimeouts()
{
    for (int i = 0; i < 3; ++i)
        saved_timeouts[i] = timeouts[i];
}

void SetPodTimeouts(int32_t ms)
{
    for (int32_t& t : timeouts)
        t = ms;
}

void RestorePodTimeouts()
{
    for (int i = 0; i < 3; ++i)
        timeouts[i] = saved_timeouts[i];
}

bool CheckPodIdentity() { return InstalledProgrammer && InstalledProgrammer->CheckIdentity(); }

void ResetPod(int32_t wait_ms)
{
    if (InstalledProgrammer)
        InstalledProgrammer->ResetPod(wait_ms);
}

bool PodVersionQuery(std::string& text) { return InstalledProgrammer && InstalledProgrammer->VersionText(text); }

int32_t GetPodText(uint8_t command, std::string& text)
{
    const uint8_t bytes[] = {command};
    if (PodTransact(bytes, 1)) {
        text = answer_text();
        return 0;
    }
    text = command == 30 ? "none" : "";
    return 10;
}

int32_t GetPodDuration(uint8_t command, std::string& text)
{
    const uint8_t bytes[] = {command};
    if (PodTransact(bytes, 1) && PodAnswer.size() >= 4) {
        text = FormatDuration(answer_long(0));
        return 0;
    }
    text = command == 17 ? "--h:--m" : "--h--m";
    return 10;
}

std::string FormatDuration(uint32_t seconds)
{
    uint32_t d = seconds / 86400, h = seconds % 86400 / 3600, m = seconds % 3600 / 60;
    if (d >= 8)
        return two_digits(d / 7) + "w" + two_digits(d % 7) + "d";
    if (d >= 1)
        return two_digits(d) + "d" + two_digits(h) + "h";
    return two_digits(h) + "h" + two_digits(m) + "m";
}

uint8_t WritePodBlock(int32_t address, uint16_t length, std::span<const uint8_t> data)
{
    uint8_t status = 0;
    size_t total = length < data.size() ? length : data.size();
    for (size_t offset = 0; offset < total;) {
        size_t chunk = total - offset < 228 ? total - offset : 228;
        std::vector<uint8_t> bytes = {7};
        put_long(bytes, static_cast<uint32_t>(address) + static_cast<uint32_t>(offset));
        bytes.push_back(static_cast<uint8_t>(chunk >> 8));
        bytes.push_back(static_cast<uint8_t>(chunk));
        bytes.insert(bytes.end(), data.begin() + static_cast<long>(offset),
                     data.begin() + static_cast<long>(offset + chunk));
        status = PodTransact(bytes, 2) && !PodAnswer.empty() ? PodAnswer[0] : 0;
        if (status == 0)
            break;
        offset += chunk;
    }
    return status;
}

uint8_t PodCommandByte(uint8_t command, uint8_t value)
{
    const uint8_t bytes[] = {command, value};
    return PodTransact(bytes, command == 48 ? 1 : 2) && !PodAnswer.empty() ? PodAnswer[0] : 0;
}

namespace {

// Command 32 at address 2: the long operation ended well.
bool update_done()
{
    const uint8_t bytes[] = {32};
    return PodTransact(bytes, 2) && TrimText(answer_text()).find("SUCCESSFULLY") != std::string::npos;
}

}  // namespace

bool CheckPodUpdateDone()
{
    SavePodTimeouts();
    SetPodTimeouts(5000);
    bool done = update_done();
    RestorePodTimeouts();
    return done;
}

// The check runs inside the saved time-outs, so they come back as they were.
bool StartPodUpdate()
{
    SavePodTimeouts();
    SetPodTimeouts(5000);
    const uint8_t bytes[] = {31};
    PodTransact(bytes, 2);
    WaitMillis(30000);
    bool done = update_done();
    RestorePodTimeouts();
    return done;
}

int32_t PodRangeValue(int32_t a, int32_t b)
{
    std::vector<uint8_t> bytes = {40};
    put_long(bytes, static_cast<uint32_t>(a));
    put_long(bytes, static_cast<uint32_t>(b));
    PodTransact(bytes, 2);
    return static_cast<int32_t>(answer_long(0));
}

void PodValuePair(int32_t& first, int32_t& second)
{
    const uint8_t bytes[] = {41};
    PodTransact(bytes, 2);
    first = static_cast<int32_t>(answer_long(0));
    second = static_cast<int32_t>(answer_long(4));
}

std::string PodHardwareAddress()
{
    const uint8_t bytes[] = {10};
    if (!PodTransact(bytes, 1) || PodAnswer.size() < 10)
        return "";
    std::string text;
    for (size_t i = 4; i < 10; ++i)
        text += (i > 4 ? ":" : "") + ByteToHex(PodAnswer[i]);
    return text;
}

void ResetProgrammerLinkState()
{
    PodAnswer.clear();
    SetPodTimeouts(3000);
    SavePodTimeouts();
}

}  // namespace bdmpod

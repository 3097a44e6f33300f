/*
 * Reaches USB pods through the FTDI library, whose functions are looked up by name at run time.
 * Loading fills a table of calls, listing collects the devices whose serial and description both
 * carry the expected prefixes, and the transport object then opens one of them by its number in
 * that list, counted from 1. One pod at most is open at a time, and its handle, the list and the
 * last status are shared by all the functions here. Library calls pass through one helper that
 * refuses them until the whole table is bound.
 */
#include "bdmpod/core/ftdi_transport.h"

#include <vector>

#include "bdmpod/core/host.h"
#include "bdmpod/core/os_class.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/usb_drivers.h"
#include "platform/ftdi.h"

namespace bdmpod {

namespace {

using namespace ftdi;

constexpr size_t kMaxPods = 19;
const char* const kSerialPrefix = "QZ3";
const char* const kDescriptionPrefix = "Orlen";

// The bound calls.
struct Calls {
    FT_Open_t Open = nullptr;
    FT_OpenEx_t OpenEx = nullptr;
    FT_Close_t Close = nullptr;
    FT_Read_t Read = nullptr;
    FT_Write_t Write = nullptr;
    FT_SetBaudRate_t SetBaudRate = nullptr;
    FT_SetDataCharacteristics_t SetDataCharacteristics = nullptr;
    FT_SetFlowControl_t SetFlowControl = nullptr;
    FT_Handle_t ResetDevice = nullptr;
    FT_Handle_t SetDtr = nullptr;
    FT_Handle_t ClrDtr = nullptr;
    FT_Handle_t SetRts = nullptr;
    FT_Handle_t ClrRts = nullptr;
    FT_GetModemStatus_t GetModemStatus = nullptr;
    FT_SetChars_t SetChars = nullptr;
    FT_Purge_t Purge = nullptr;
    FT_SetTimeouts_t SetTimeouts = nullptr;
    FT_GetQueueStatus_t GetQueueStatus = nullptr;
    FT_ListDevices_t ListDevices = nullptr;
    FT_EE_UARead_t EE_UARead = nullptr;
    FT_EE_UAWrite_t EE_UAWrite = nullptr;
    FT_EE_Data_t EE_Program = nullptr;
    FT_EE_Data_t EE_Read = nullptr;
    FT_SetLatencyTimer_t SetLatencyTimer = nullptr;
};

// Usable only while loaded is true, which needs every entry bound: a single missing function turns
// all calls away.
Calls calls;
bool loaded = false;
// Tells a list not yet made from one that came out empty, so a search that found no pods is not
// repeated at each count.
bool listed = false;
struct Pod {
    std::string serial, description;
};
std::vector<Pod> pods;
FT_HANDLE handle = nullptr;
// True only while handle belongs to an opened pod; both change together.
bool open = false;
int32_t last_status = kFtdiNotLoaded;

// Only ever clears all, so the caller starts it at true and one miss survives the later successes.
template <class F>
void bind(F& slot, const char* name, bool& all)
{
    slot = reinterpret_cast<F>(ftdi_library_function(name));
    if (slot == nullptr) {
        WriteLineToHost(std::string(name) + " not found in Orlen USB-FTDI DLL.");
        all = false;
    }
}

// A call through the table: the status it answers, 7 while the library or
// the call is missing; every call's status is the last status.
template <class F, class... A>
FT_STATUS call(F f, A... args)
{
    last_status = loaded && f != nullptr ? static_cast<int32_t>(f(args...)) : kFtdiNotLoaded;
    return static_cast<FT_STATUS>(last_status);
}

// Cuts text to the prefix's length and compares both trimmed. With "QZ3", a serial "QZ3A17" is cut
// to "QZ3" and matches, while the shorter "QZ" does not.
bool starts_with_trimmed(const std::string& text, const std::string& prefix)
{
    std::string p = TrimText(prefix);
    return TrimText(text.substr(0, prefix.size())) == p;
}

// Does nothing to the device or the last status when no pod is open, so it can be called
// repeatedly.
void close_pod()
{
    if (open)
        call(calls.Close, handle);
    open = false;
    handle = nullptr;
}

class Transport : public FtdiDriver {
public:
    void List() override { ListFtdiPods(); }
    int32_t PodCount() override
    {
        if (!listed)
            ListFtdiPods();
        return static_cast<int32_t>(pods.size());
    }
    bool Open(int32_t n) override
    {
        // A bad number returns before the close below. The count may itself make the list first,
        // and listing closes an open pod.
        if (n <= 0 || n > PodCount())
            return false;
        close_pod();
        // A copy of at most 49 characters, which also gives the library the writable pointer it
        // takes.
        std::string serial = pods[static_cast<size_t>(n - 1)].serial.substr(0, 49);
        FT_HANDLE h = nullptr;
        if (call(calls.OpenEx, static_cast<void*>(serial.data()), FT_OPEN_BY_SERIAL_NUMBER, &h) != FT_OK)
            return false;
        handle = h;
        // Read and write time out after 3000 ms, and the latency timer of 1 ms makes the chip pass
        // on short answers quickly instead of holding them for a fuller packet.
        call(calls.SetTimeouts, handle, 3000u, 3000u);
        call(calls.SetLatencyTimer, handle, uint8_t{1});
        open = true;
        // The results of the two settings above do not count: the pod is open and the status reads
        // as success even if one was refused.
        last_status = FT_OK;
        return true;
    }
    void Close() override { close_pod(); }
    void ResetAndPurge() override
    {
        if (!open)
            return;
        call(calls.ResetDevice, handle);
        call(calls.Purge, handle, FT_PURGE_RX);
        call(calls.Purge, handle, FT_PURGE_TX);
        // The byte read from the user area is dropped, but this call's status is the one left as
        // the last status.
        uint8_t byte = 0;
        uint32_t read = 0;
        call(calls.EE_UARead, handle, &byte, 1u, &read);
    }
    int32_t QueueCount() override
    {
        uint32_t count = 0;
        // An empty queue and a failed call both give 0; the last status tells them apart.
        if (call(calls.GetQueueStatus, handle, &count) != FT_OK)
            return 0;
        return static_cast<int32_t>(count);
    }
    int32_t Read(uint8_t* data, int32_t n) override
    {
        uint32_t read = 0;
        // After a timeout the count can be smaller than n. With n of 0 or less nothing is called
        // and the last status stays as it was.
        if (n <= 0 || call(calls.Read, handle, static_cast<void*>(data), static_cast<uint32_t>(n), &read) != FT_OK)
            return 0;
        return static_cast<int32_t>(read);
    }
    bool Write(const uint8_t* data, int32_t n) override
    {
        uint32_t written = 0;
        // Copied because the library takes a non-const pointer; a negative n gives an empty copy.
        std::vector<uint8_t> bytes(data, data + (n > 0 ? n : 0));
        // A partial write counts as failure even when the call itself reports success.
        return n > 0 && call(calls.Write, handle, static_cast<void*>(bytes.data()), static_cast<uint32_t>(n), &written) == FT_OK &&
               written == static_cast<uint32_t>(n);
    }
    int32_t LastStatus() override { return last_status; }
    std::string SerialText(int32_t n) override
    {
        // Does not make the list, so before the first listing every number gives an empty text.
        return n >= 1 && n <= static_cast<int32_t>(pods.size()) ? pods[static_cast<size_t>(n - 1)].serial : "";
    }
    std::string DescriptionText(int32_t n) override
    {
        return n >= 1 && n <= static_cast<int32_t>(pods.size()) ? pods[static_cast<size_t>(n - 1)].description : "";
    }
};

Transport transport;

}  // namespace

void LoadFtdiDriver()
{
    pods.clear();
    listed = false;
    loaded = false;
    last_status = kFtdiNotLoaded;
    calls = Calls{};
    int os = OsClass();
    // Classes 0, 1 and 4 stop here without trying the library; 2, 3 and 5, for example, go on.
    if (!(os > 1 && os != 4) || !ftdi_library_load())
        return;
    // Binding continues after a miss, so the host gets a line for each missing function.
    bool all = true;
    bind(calls.Open, "FT_Open", all);
    bind(calls.OpenEx, "FT_OpenEx", all);
    bind(calls.Close, "FT_Close", all);
    bind(calls.Read, "FT_Read", all);
    bind(calls.Write, "FT_Write", all);
    bind(calls.SetBaudRate, "FT_SetBaudRate", all);
    bind(calls.SetDataCharacteristics, "FT_SetDataCharacteristics", all);
    bind(calls.SetFlowControl, "FT_SetFlowControl", all);
    bind(calls.ResetDevice, "FT_ResetDevice", all);
    bind(calls.SetDtr, "FT_SetDtr", all);
    bind(calls.ClrDtr, "FT_ClrDtr", all);
    bind(calls.SetRts, "FT_SetRts", all);
    bind(calls.ClrRts, "FT_ClrRts", all);
    bind(calls.GetModemStatus, "FT_GetModemStatus", all);
    bind(calls.SetChars, "FT_SetChars", all);
    bind(calls.Purge, "FT_Purge", all);
    bind(calls.SetTimeouts, "FT_SetTimeouts", all);
    bind(calls.GetQueueStatus, "FT_GetQueueStatus", all);
    bind(calls.ListDevices, "FT_ListDevices", all);
    bind(calls.EE_UARead, "FT_EE_UARead", all);
    bind(calls.EE_UAWrite, "FT_EE_UAWrite", all);
    bind(calls.EE_Program, "FT_EE_Program", all);
    bind(calls.EE_Read, "FT_EE_Read", all);
    bind(calls.SetLatencyTimer, "FT_SetLatencyTimer", all);
    loaded = all;
    last_status = loaded ? FT_OK : kFtdiNotLoaded;
}

void UnloadFtdiDriver()
{
    // Must come before loaded is cleared and the table emptied, since the close call would
    // otherwise be refused and the handle left open in the library.
    close_pod();
    loaded = false;
    calls = Calls{};
    pods.clear();
    listed = false;
}

bool FtdiDriverLoaded() { return loaded; }

void ListFtdiPods()
{
    listed = true;
    // A new list renumbers the pods, so the open one is closed and must be opened again by its new
    // number.
    close_pod();
    pods.clear();
    uint32_t count = 0;
    if (call(calls.ListDevices, static_cast<void*>(&count), static_cast<void*>(nullptr), FT_LIST_NUMBER_ONLY) != FT_OK)
        count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        char serial[64] = {}, description[64] = {};
        // The library takes the index itself in the pointer argument, not the address of a
        // variable.
        void* index = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
        if (call(calls.ListDevices, index, static_cast<void*>(serial), FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) !=
            FT_OK)
            continue;
        // Ends the text even if the library filled the whole buffer, since it is read as a C
        // string next.
        serial[63] = '\0';
        if (!starts_with_trimmed(serial, kSerialPrefix))
            continue;
        if (call(calls.ListDevices, index, static_cast<void*>(description),
                 FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION) != FT_OK)
            continue;
        description[63] = '\0';
        // Matching pods beyond the nineteenth are left out without a message.
        if (starts_with_trimmed(description, kDescriptionPrefix) && pods.size() < kMaxPods)
            pods.push_back({serial, description});
    }
}

int32_t FtdiStatus() { return last_status; }

// Hands out a pointer to a static object, so nobody has to free it.
void InstallFtdiTransport() { InstalledFtdi = &transport; }

}  // namespace bdmpod

/*
 * Finds, opens and talks to USB pods through a driver kit that reports devices by calling the
 * attach and detach handlers. LoadUsbKit has to succeed first; EnumerateUsbKit then starts a
 * session in which attach identifies the devices, and sorts the results into lists by model.
 * OpenUsbKitPodByName starts a new session in which attach keeps the device with the wanted name.
 * From then on UsbKitWrite and UsbKitRead exchange framed packets through transfer, which retries
 * and can re-open a lost pod. Handlers and callers share the flags and the device handle, which
 * reset_kit clears before each start.
 */
#include "bdmpod/core/usb_kit.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "bdmpod/core/os_class.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "platform/usbkit.h"

namespace bdmpod {

// Holds the pods in the order they attached; the three model lists are filled from a copy sorted
// by serial.
std::vector<KitPod> KitRawList;
std::vector<KitPod> KitBdmPods, KitProgrammerPods, KitTracePods;
// Set by each call of transfer and cleared by a successful open. UsbKitWrite takes its result from
// here.
uint32_t KitLastStatus = 0;
int32_t KitAttachDelay = 0;

namespace {

constexpr uint16_t kVendor = 0x1357;  // the pod maker's USB vendor id
constexpr uint8_t kPipeOut = 0x02;
// In a USB endpoint address the top bit marks the direction towards the host, so 0x81 is read and
// 0x02 is written.
constexpr uint8_t kPipeIn = 0x81;
constexpr uint32_t kIdentifyTimeout = 250;

bool loaded = false;
std::string library_name;
UsbKitSession* session = nullptr;
std::vector<KitPod> sorted_list;

// The open device's state, shared with the attach and detach handlers.
std::string wanted_name;
// Tells attach to look for wanted_name and start_kit to keep the raw list; both must be set before
// start_kit runs.
std::atomic<bool> opening{false};
std::atomic<bool> device_attached{false};
// Losing the device sets this and leaves device_attached set, so the two together mean a pod that
// was taken and then lost.
std::atomic<bool> device_detached{false};
// True from a successful open until the next close, so that transfer re-opens only a pod that had
// really been opened.
std::atomic<bool> reopen_allowed{false};
std::atomic<bool> kit_pod_open{false};
std::atomic<bool> handler_running{false};
std::atomic<UsbKitHandle> device_handle{0};
// 0xFFFF means that no device is held. The value 1 selects long packets in large transfers instead
// of 256-byte pieces.
uint16_t product_id = 0xFFFF;
int32_t extra_attach_delay = 0;
std::string remembered_name;
uint32_t write_timeout = 3000;

// Handler data: the interface the handler selects and the device it holds.
struct HandlerData {
    uint32_t interface_number = 0;
    uint32_t alternate = 0;
    // Non-zero once a pod has been taken; attach then turns down further devices.
    UsbKitHandle device = 0;
} handler_data;

void log(const std::string& line)
{
    if (TraceOn())
        TraceLine(line);
}

std::string hex_status(const char* format, uint32_t status)
{
    char text[160];
    std::snprintf(text, sizeof text, format, status);
    return text;
}

// One transfer of the open pod, with the re-open of a lost device and the
// repetitions until success, time-out or the time limit.
uint32_t transfer(uint8_t pipe, bool read, std::span<uint8_t> data, uint32_t& moved, uint32_t timeout_ms)
{
    uint32_t status = usbkit_transfer(device_handle, pipe, read, data, moved, timeout_ms);
    // Success and time-out both end the transfer at once. Other errors lead to a re-open, if the
    // device is gone, and then to the repetitions.
    if (status != USBKIT_OK && status != KIT_TIMEOUT) {
        if (reopen_allowed && status == KIT_DEVICE_GONE && device_attached) {
            log("Attempting to re-open the device...");
            std::vector<uint8_t> saved(data.begin(), data.end());
            std::string name = remembered_name;
            // The open starts with a close, which clears reopen_allowed, and attach identifies
            // devices through raw_write and raw_read, so this cannot call itself again.
            bool ok = OpenUsbKitPodByName(name);
            std::copy(saved.begin(), saved.end(), data.begin());
            log(std::string("Result = ") + (ok ? "TRUE" : "FALSE"));
        }
        // The clock starts after the re-open, whose waits therefore do not use up the time limit.
        int64_t start = MicrosNow();
        int64_t wait = 100;
        do {
            // The pauses grow from 100 to 110, 120 and so on, in microseconds. The transfer is
            // repeated at least once, even with a time-out of 0, and reads device_handle anew
            // because a re-open may have changed it.
            WaitMicros(wait);
            wait += 10;
            status = usbkit_transfer(device_handle, pipe, read, data, moved, timeout_ms);
        } while (status != USBKIT_OK && status != KIT_TIMEOUT && MicrosNow() - start <= int64_t{timeout_ms} * 1000);
    }
    KitLastStatus = status;
    return status;
}

// Gives a detached device up to 15 * 100 ms to come back. The caller goes on either way, and the
// transfer that follows shows the outcome.
void wait_for_reattach()
{
    for (int i = 0; i < 15 && device_detached; ++i)
        WaitMillis(100);
}

// Frames `data` into `frame`: "AA 55 n" in 256 bytes below 253 payload
// bytes, else "BB 66 n" (at most 1276) in 1280.
size_t frame_packet(std::span<const uint8_t> data, std::vector<uint8_t>& frame)
{
    size_t n = data.size();
    // 252 bytes plus the 4-byte header just fill 256. A payload of 300 bytes gets the header BB 66
    // 01 2C in a 1280-byte frame, the rest of which is zero; bytes after the first 1276 are
    // dropped.
    bool small = n < 253;
    if (!small && n > 1276)
        n = 1276;
    frame.assign(small ? 256 : 1280, 0);
    frame[0] = small ? 0xAA : 0xBB;
    frame[1] = small ? 0x55 : 0x66;
    frame[2] = static_cast<uint8_t>(n >> 8);
    frame[3] = static_cast<uint8_t>(n);
    std::copy_n(data.begin(), n, frame.begin() + 4);
    return frame.size();
}

// Checks an answer frame and copies its payload; the length field must lie
// within the bytes received after the 4-byte header.
bool unframe_answer(const std::vector<uint8_t>& frame, size_t received, std::vector<uint8_t>& out)
{
    // Fewer than four bytes would make received - 4 wrap to a huge value and let a wrong count
    // pass. A count of 0 is valid and gives an empty answer.
    if (received < 4)
        return false;
    size_t count = static_cast<size_t>(frame[2] << 8 | frame[3]);
    if (count > received - 4)
        return false;
    out.assign(frame.begin() + 4, frame.begin() + 4 + static_cast<long>(count));
    return true;
}

// Takes the handle as an argument because attach identifies a device before device_handle is set.
// It is meant for payloads below 253 bytes; a longer one returns false.
bool raw_write(UsbKitHandle handle, std::span<const uint8_t> data)
{
    std::vector<uint8_t> frame;
    frame_packet(data, frame);
    uint32_t moved = 0;
    return usbkit_transfer(handle, kPipeOut, false, std::span(frame.data(), 256), moved, kIdentifyTimeout) ==
               USBKIT_OK &&
           frame.size() == 256;
}

bool raw_read(UsbKitHandle handle, std::vector<uint8_t>& out, uint32_t timeout_ms)
{
    std::vector<uint8_t> frame(1280, 0);
    uint32_t moved = 0;
    if (usbkit_transfer(handle, kPipeIn, true, std::span(frame.data(), 256), moved, timeout_ms) != USBKIT_OK ||
        moved != 256)
        return false;
    // 99 66 marks an answer that is complete in 256 bytes; 88 A5 announces 1024 more, making 1280.
    // Other headers are refused.
    if (frame[0] == 0x99 && frame[1] == 0x66)
        return unframe_answer(frame, 256, out);
    if (frame[0] == 0x88 && frame[1] == 0xA5) {
        uint32_t more = 0;
        if (usbkit_transfer(handle, kPipeIn, true, std::span(frame.data() + 256, 1024), more, timeout_ms) !=
                USBKIT_OK ||
            more != 1024)
            return false;
        return unframe_answer(frame, 1280, out);
    }
    return false;
}

// Identifies a newly reported device, lists it and, during an open, takes it if its name is the
// wanted one. The return value tells the kit whether the device is kept.
bool attach(UsbKitHandle device, uint32_t, void* data)
{
    auto* hd = static_cast<HandlerData*>(data);
    if (hd->device != 0)
        return false;
    // start_kit waits until this is false again, so it is cleared only after the list and the
    // device state are complete.
    handler_running = true;
    if (KitAttachDelay != 0)
        WaitMillis(KitAttachDelay);
    if (extra_attach_delay != 0)
        WaitMillis(extra_attach_delay);
    KitPod pod;
    // A device that does not answer stays in the raw list with its handle as serial and name. Its
    // model field, UNKNOWN, matches none of the model tests in EnumerateUsbKit.
    pod.text = "Orlen,UNKNOWN," + LongToHex(device) + ",,,,,";
    pod.serial = pod.name = LongToHex(device);
    if (usbkit_set_interface(device, 0, 0) == USBKIT_OK && usbkit_reset_pipe(device, kPipeOut) == USBKIT_OK &&
        usbkit_reset_pipe(device, kPipeIn) == USBKIT_OK) {
        static const uint8_t kIdentify[] = {0x01, 0x0B};
        std::vector<uint8_t> answer;
        if (raw_write(device, kIdentify) && raw_read(device, answer, kIdentifyTimeout)) {
            pod.text = std::string(answer.begin(), answer.end()).substr(0, 255);
            std::string serial = DeviceTextField(pod.text, 3);
            if (!serial.empty())
                pod.serial = pod.name = serial.substr(0, 50);
            // A maker field with another text becomes the pod's name, while the serial keeps its
            // own field. Opening goes by the name.
            std::string maker = TrimText(DeviceTextField(pod.text, 1));
            if (!maker.empty() && maker != "Orlen")
                pod.name = maker.substr(0, 50);
        }
    }
    if (!(device_attached && device_detached))
        KitRawList.push_back(pod);
    bool keep = false;
    if (opening && pod.name == wanted_name) {
        if (usbkit_set_interface(device, static_cast<int>(hd->interface_number), static_cast<int>(hd->alternate)) ==
            USBKIT_OK) {
            hd->device = device;
            // Handle and product id are stored before device_attached is set, so a thread that
            // sees the flag finds both ready.
            device_handle = device;
            uint16_t product = 0xFFFF;
            usbkit_product_id(device, product);
            product_id = product;
            device_attached = true;
            device_detached = false;
            keep = true;
        }
    }
    handler_running = false;
    return keep;
}

void detach(UsbKitHandle device, void*)
{
    // Only the taken device counts; the handle is kept and the loss is just marked.
    if (device == device_handle)
        device_detached = true;
}

// Ends the session before clearing the state its handlers share. The raw list, the wanted name and
// `opening` are left for the start that follows.
void reset_kit()
{
    if (session != nullptr)
        usbkit_uninit(session);
    session = nullptr;
    device_handle = 0;
    handler_data.device = 0;
    device_attached = false;
    device_detached = false;
    product_id = 0xFFFF;
    WaitMillis(10);
}

void start_kit()
{
    reset_kit();
    extra_attach_delay = 0;
    // An open keeps the enumerated list, because OpenUsbKitPodByName accepts only names found in
    // it.
    if (!opening)
        KitRawList.clear();
    static const UsbKitMatch kMatch[] = {{kVendor, 0}};
    UsbKitEvents events;
    events.attach = attach;
    events.detach = detach;
    events.data = &handler_data;
    events.interface_number = handler_data.interface_number;
    uint32_t status = usbkit_init(&session, kMatch, events);
    if (status != USBKIT_OK) {
        log("Notice - Gyrex Pro/Max USB driver did not initialize. (" + LongToHex(status) + ")");
        log("       - Library=" + library_name);
        return;
    }
    // An open waits 200 ms, and 300 more if the pod has not been taken by then; an enumeration
    // waits the full 500 ms.
    if (opening) {
        WaitMillis(200);
        if (!device_attached)
            WaitMillis(300);
    } else {
        WaitMillis(500);
    }
    // Two looks in a row, 100 ms apart, must find no handler running, so a short gap between two
    // devices is not taken for the end.
    int quiet = 0;
    while (quiet < 2) {
        quiet = handler_running ? 0 : quiet + 1;
        if (quiet < 2)
            WaitMillis(100);
    }
    if (opening && !device_attached && KitLastStatus != USBKIT_OK) {
        if (KitLastStatus == KIT_TIMEOUT) {
            log("Timeout expired for connection with the device.");
            log("Check that the device is connected and try again.");
        } else {
            log(hex_status("main: OsEventWait() failed on event $%x: error $%x (", KitLastStatus) + "\"" +
                usbkit_status_text(KitLastStatus) + "\")");
        }
    } else {
        // Devices that arrive after the start wait a second longer before attach talks to them;
        // the next start sets this back to 0.
        extra_attach_delay = 1000;
    }
}

}  // namespace

// Fields count from 1 and are separated by commas: field 2 of "A,B,C" is "B". A missing field
// gives an empty text, just like an empty one.
std::string DeviceTextField(const std::string& text, int n)
{
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return "";
        start = comma + 1;
    }
    size_t end = text.find(',', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool LoadUsbKit()
{
    if (loaded)
        return true;
    // The kit runs on every class of system but the two oldest.
    int os = OsClass();
    if (!(os > 1 && os != 4))
        return false;
    library_name = "QZUSBMGR.DLL";
    loaded = true;
    return true;
}

void UnloadUsbKit()
{
    if (session != nullptr)
        usbkit_uninit(session);
    session = nullptr;
    loaded = false;
}

void EnumerateUsbKit()
{
    if (!loaded)
        return;
    // This also ends the session of an open pod, which has to be opened again before further
    // transfers.
    reset_kit();
    opening = false;
    start_kit();
    for (size_t i = 0; i < KitRawList.size(); ++i)
        log("Windriver:" + std::to_string(i) + " : " + KitRawList[i].serial + "  ,  " + KitRawList[i].text + "  ,  " +
            KitRawList[i].name);
    log("WinDriver USB Devices Enumerated = " + std::to_string(KitRawList.size()));
    sorted_list = KitRawList;
    // The stable sort leaves pods with equal serials in the order they attached.
    std::stable_sort(sorted_list.begin(), sorted_list.end(),
                     [](const KitPod& a, const KitPod& b) { return a.serial < b.serial; });
    log("INTERNAL_WDUSB_NUMDEVICES = " + std::to_string(sorted_list.size()) + " : ");
    KitBdmPods.clear();
    KitProgrammerPods.clear();
    KitTracePods.clear();
    for (const KitPod& pod : sorted_list) {
        log(pod.serial + " , " + pod.text + " , " + pod.name);
        std::string model = DeviceTextField(pod.text, 2);
        // The first matching test decides, so a model that starts with 0 but contains FX goes to
        // the first list. A model that matches no test stays in the raw list alone.
        if (model.rfind("USB-HB-12", 0) == 0 || model.find("(FS)") != std::string::npos ||
            model.find("FX") != std::string::npos) {
            log(std::string(model.find("(FS)") != std::string::npos ? ":FSHUBCAT:" : ":HUBCAT:") + pod.serial);
            KitBdmPods.push_back(pod);
        } else if (model.rfind("0", 0) == 0) {
            log(":GYREXPROMAX:" + pod.serial);
            KitProgrammerPods.push_back(pod);
        } else if (model.rfind("2", 0) == 0) {
            log(":SKEINPATH:" + pod.serial);
            KitTracePods.push_back(pod);
        }
    }
    size_t total = sorted_list.size();
    log("TOTAL USB Devices Enumerated = " + std::to_string(total));
    log("TOTAL USB Gyrex Pro/Max = " + std::to_string(KitProgrammerPods.size()));
    log("TOTAL USB Skeinpath = " + std::to_string(KitTracePods.size()));
    log("TOTAL USB Hubcat = " + std::to_string(KitBdmPods.size()));
    log("TOTAL UNKNOWN = " + std::to_string(total - KitBdmPods.size() - KitProgrammerPods.size()));
}

bool OpenUsbKitPodByName(const std::string& name)
{
    std::string wanted = name;  // CloseUsbKitPod forgets the remembered name
    // The previous pod is closed even when the new name turns out not to be listed.
    CloseUsbKitPod();
    bool listed = std::any_of(KitRawList.begin(), KitRawList.end(), [&](const KitPod& p) { return p.name == wanted; });
    if (!loaded || !listed)
        return false;
    static const char* const kFailed[] = {"Failed 1st Open.", "Failed 2st Open.", "Failed 3rd Open.",
                                          "Failed 4th Open.", "Failed 5th Open.", "Failed 6th Open."};
    reset_kit();
    wanted_name = wanted;
    opening = true;
    start_kit();
    // The first start above is followed by up to six more; each message reports the failure of the
    // start before it.
    for (int i = 0; i < 6 && !device_attached; ++i) {
        log(kFailed[i]);
        reset_kit();
        start_kit();
    }
    // Cleared whatever the result, so that devices attaching later are not taken as the wanted
    // pod.
    opening = false;
    if (!device_attached)
        return false;
    remembered_name = wanted;
    reopen_allowed = true;
    kit_pod_open = true;
    KitLastStatus = USBKIT_OK;
    return true;
}

void CloseUsbKitPod()
{
    // Cleared before the session ends, so that a failing transfer does not open the pod again.
    reopen_allowed = false;
    reset_kit();
    kit_pod_open = false;
    remembered_name.clear();
}

bool UsbKitPodOpen() { return kit_pod_open; }
uint16_t KitProductId() { return product_id; }
void SetKitWriteTimeout(uint32_t ms) { write_timeout = ms; }
uint32_t KitWriteTimeout() { return write_timeout; }

bool UsbKitWrite(std::span<const uint8_t> data)
{
    if (device_handle == 0 || !device_attached || data.empty())
        return false;
    std::vector<uint8_t> frame;
    frame_packet(data, frame);
    wait_for_reattach();
    uint32_t moved = 0;
    uint32_t status;
    // A short frame, or a long one for product 1, goes out in one transfer. Other products get the
    // 1280 bytes as five pieces of 256, at offsets 0 to 1024, and the first piece that fails ends
    // the sending.
    if (frame.size() == 256 || product_id == 1) {
        status = transfer(kPipeOut, false, frame, moved, write_timeout);
    } else {
        status = transfer(kPipeOut, false, std::span(frame.data(), 256), moved, write_timeout);
        for (int i = 1; i < 5 && status == USBKIT_OK; ++i) {
            status = transfer(kPipeOut, false, std::span(frame.data() + 256 * i, 256), moved, write_timeout);
            if (status == KIT_TIMEOUT)
                break;
        }
    }
    if (status != USBKIT_OK) {
        log(hex_status("Write : ReadWritePipesMenu: WDU_Transfer() failed: error $%x", status));
        log("Write : (\"" + usbkit_status_text(status) + "\")");
    }
    return KitLastStatus == USBKIT_OK;
}

bool UsbKitRead(std::vector<uint8_t>& data, int32_t timeout_ms)
{
    // Emptied first, so a failed read leaves no bytes of an earlier answer behind.
    data.clear();
    if (device_handle == 0)
        return false;
    wait_for_reattach();
    std::vector<uint8_t> frame(1280, 0);
    uint32_t moved = 0;
    // A negative time-out counts as 0. The value applies to each transfer, so a long answer read
    // in pieces may take several times as long.
    uint32_t timeout = static_cast<uint32_t>(timeout_ms < 0 ? 0 : timeout_ms);
    uint32_t status = transfer(kPipeIn, true, std::span(frame.data(), 256), moved, timeout);
    bool ok = false;
    if (status == USBKIT_OK && moved == 256) {
        if (frame[0] == 0x99 && frame[1] == 0x66) {
            ok = unframe_answer(frame, 256, data);
        } else if (frame[0] == 0x88 && frame[1] == 0xA5) {
            uint32_t more = 0;
            if (product_id == 1) {
                status = transfer(kPipeIn, true, std::span(frame.data() + 256, 1024), more, timeout);
            } else {
                for (int i = 0; i < 4 && status == USBKIT_OK; ++i) {
                    uint32_t part = 0;
                    status = transfer(kPipeIn, true, std::span(frame.data() + 256 + 256 * i, 256), part, timeout);
                    more += part;
                }
            }
            // The four parts must add up to exactly 1024 bytes before the length field is looked
            // at, so the payload never includes bytes that did not arrive.
            ok = status == USBKIT_OK && more == 1024 && unframe_answer(frame, 1280, data);
        }
    }
    if (status != USBKIT_OK) {
        log(hex_status("Read : ReadWritePipesMenu: WDU_Transfer() failed: error $%x", status));
        log("Read : (\"" + usbkit_status_text(status) + "\")");
    }
    return ok;
}

void ResetUsbKitState()
{
    // The session ends first, so the lists and flags go back to their start values without a
    // running kit behind them.
    UnloadUsbKit();
    KitRawList.clear();
    sorted_list.clear();
    KitBdmPods.clear();
    KitProgrammerPods.clear();
    KitTracePods.clear();
    KitLastStatus = 0;
    KitAttachDelay = 0;
    wanted_name.clear();
    opening = false;
    device_attached = false;
    device_detached = false;
    reopen_allowed = false;
    kit_pod_open = false;
    handler_running = false;
    device_handle = 0;
    handler_data = HandlerData{};
    product_id = 0xFFFF;
    extra_attach_delay = 0;
    remembered_name.clear();
    write_timeout = 3000;
}

}  // namespace bdmpod

/*
 * Answers D2XX calls by routing them from an opaque handle to an FtdiDevice object. A caller looks
 * a call up by name in the export table, and the calls share one Registry that holds the sources,
 * the last listing and the open handles. Opening lists the devices afresh, opens one and returns
 * the address of a new Opened as its handle. The calls that take a handle look it up in the
 * registry before they touch the device. Nothing is locked, which relies on calls coming from one
 * thread at a time.
 */
#include "platform/ftdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using namespace ftdi;

// The host FTDI source (ftdi_libftdi.cpp), or nullptr when the kit was
// built without libftdi1.
FtdiDeviceSource* ftdi_host_source();

namespace {

// What a handle points to. The shared pointer keeps the device alive after a later listing drops
// it from the registry. The read timeout belongs to the handle and is 0 until FT_SetTimeouts() is
// called.
struct Opened {
    std::shared_ptr<FtdiDevice> device;
    uint32_t read_timeout = 0;
};

// The sets use std::less<> so that a string_view can be looked up without building a string.
struct Registry {
    std::vector<FtdiDeviceSource*> sources;
    std::vector<std::shared_ptr<FtdiDevice>> listed;  // the last listing
    // Owns the handles given out: open_device() inserts them, and FT_Close() erases and deletes
    // them.
    std::set<Opened*> open;
    std::set<std::string, std::less<>> hidden;
    bool present = true;
    bool use_host = true;
};

// Allocated once and not deleted, so sources that are removed while the program's static objects
// are destroyed still find it.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Rebuilds the listing that device numbers index. Registered sources come first, in the order they
// were added, and the host's chips last, so plugging in a real chip does not shift the numbers of
// simulated pods.
void list_all()
{
    Registry& r = registry();
    r.listed.clear();
    for (FtdiDeviceSource* s : r.sources)
        s->list_devices(r.listed);
    if (r.use_host)
        if (FtdiDeviceSource* host = ftdi_host_source())
            host->list_devices(r.listed);
}

// Compares the pointer with the known handles before anything reads through it, so a null or
// foreign handle gives nullptr instead of a bad access.
Opened* opened(FT_HANDLE handle)
{
    auto* o = static_cast<Opened*>(handle);
    return registry().open.count(o) ? o : nullptr;
}

void copy_text(const std::string& text, void* buffer)
{
    // The caller's buffer holds 64 characters.
    std::string cut = text.substr(0, 63);
    // The extra byte is the terminating zero: a text of 70 characters is cut to 63, and 64 bytes
    // are written.
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

// Counting makes a new listing, while asking by index reads the one already there. The indexes
// therefore keep their meaning between a count and the queries that follow, and before a first
// listing every index gives FT_DEVICE_NOT_FOUND.
FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags)
{
    if (flags & FT_LIST_NUMBER_ONLY) {
        if (!arg1)
            return FT_INVALID_PARAMETER;
        list_all();
        *static_cast<uint32_t*>(arg1) = static_cast<uint32_t>(registry().listed.size());
        return FT_OK;
    }
    if (flags & FT_LIST_BY_INDEX) {
        // Here arg1 is the index itself carried in a pointer, so 0 is a valid value and must not
        // be refused as null.
        auto index = static_cast<size_t>(reinterpret_cast<uintptr_t>(arg1));
        auto& listed = registry().listed;
        if (!arg2)
            return FT_INVALID_PARAMETER;
        if (index >= listed.size())
            return FT_DEVICE_NOT_FOUND;
        if (flags & FT_OPEN_BY_SERIAL_NUMBER)
            copy_text(listed[index]->serial(), arg2);
        else if (flags & FT_OPEN_BY_DESCRIPTION)
            copy_text(listed[index]->description(), arg2);
        else
            return FT_INVALID_PARAMETER;
        return FT_OK;
    }
    return FT_INVALID_PARAMETER;
}

// Creates the handle after the device has opened, so a failure leaves no entry in the registry and
// *handle unchanged.
FT_STATUS open_device(const std::shared_ptr<FtdiDevice>& device, FT_HANDLE* handle)
{
    if (!device->open())
        return FT_DEVICE_NOT_OPENED;
    auto* o = new Opened{device};
    registry().open.insert(o);
    *handle = o;
    return FT_OK;
}

FT_STATUS FT_Open(int number, FT_HANDLE* handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    // The number counts in this fresh listing, which may differ from the one a caller last saw if
    // devices came or went.
    list_all();
    auto& listed = registry().listed;
    if (number < 0 || static_cast<size_t>(number) >= listed.size())
        return FT_DEVICE_NOT_FOUND;
    return open_device(listed[static_cast<size_t>(number)], handle);
}

// Opens the first device whose text equals the wanted one exactly. The serial number wins when
// both flags are set, and with neither flag nothing matches. If the matching device fails to open,
// that status is returned and later matches are not tried.
FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle)
{
    if (!arg || !handle)
        return FT_INVALID_PARAMETER;
    std::string wanted(static_cast<const char*>(arg));
    list_all();
    for (auto& device : registry().listed) {
        bool match = (flags & FT_OPEN_BY_SERIAL_NUMBER) ? device->serial() == wanted
                     : (flags & FT_OPEN_BY_DESCRIPTION) ? device->description() == wanted
                                                        : false;
        if (match)
            return open_device(device, handle);
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS FT_Close(FT_HANDLE handle)
{
    Opened* o = opened(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    o->device->close();
    // The handle leaves the set before it is deleted, so the set does not keep a dangling pointer
    // that opened() would accept.
    registry().open.erase(o);
    delete o;
    return FT_OK;
}

// A timeout is not an error: fewer bytes than asked for still give FT_OK, and the caller must look
// at *returned.
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* returned)
{
    Opened* o = opened(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    if (!buffer || !returned)
        return FT_INVALID_PARAMETER;
    *returned = o->device->read(std::span(static_cast<uint8_t*>(buffer), count), o->read_timeout);
    return FT_OK;
}

// Unlike a read, a short write is a failure. *written is set in either case, so the caller can see
// how far it got.
FT_STATUS FT_Write(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* written)
{
    Opened* o = opened(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    if (!buffer || !written)
        return FT_INVALID_PARAMETER;
    *written = o->device->write(std::span(static_cast<const uint8_t*>(buffer), count));
    return *written == count ? FT_OK : FT_IO_ERROR;
}

// The whole work of the calls whose settings have no effect here: the arguments are ignored and
// just the handle is verified.
FT_STATUS check(FT_HANDLE handle) { return opened(handle) ? FT_OK : FT_INVALID_HANDLE; }

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t) { return check(handle); }
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t, uint8_t, uint8_t) { return check(handle); }
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t, uint8_t, uint8_t) { return check(handle); }
// Serves the four DTR and RTS calls, which share this signature.
FT_STATUS FT_Line(FT_HANDLE handle) { return check(handle); }
FT_STATUS FT_SetChars(FT_HANDLE handle, uint8_t, uint8_t, uint8_t, uint8_t) { return check(handle); }
FT_STATUS FT_EE_UAWrite(FT_HANDLE handle, uint8_t*, uint32_t) { return check(handle); }
FT_STATUS FT_EE_Data(FT_HANDLE handle, void*) { return check(handle); }
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t) { return check(handle); }

FT_STATUS FT_ResetDevice(FT_HANDLE handle)
{
    Opened* o = opened(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    o->device->reset();
    return FT_OK;
}

// No modem lines are modelled: the status reads 0, and it is written even when the handle then
// proves invalid.
FT_STATUS FT_GetModemStatus(FT_HANDLE handle, uint32_t* status)
{
    if (!status)
        return FT_INVALID_PARAMETER;
    *status = 0;
    return check(handle);
}

FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask)
{
    Opened* o = opened(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    // A mask of 3 purges both directions; 0 purges neither and still succeeds.
    o->device->purge((mask & FT_PURGE_RX) != 0, (mask & FT_PURGE_TX) != 0);
    return FT_OK;
}

// The write timeout is dropped, since FtdiDevice::write() takes none.
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t)
{
    Opened* o = opened(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    o->read_timeout = read_ms;
    return FT_OK;
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, uint32_t* count)
{
    Opened* o = opened(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    if (!count)
        return FT_INVALID_PARAMETER;
    *count = o->device->queue();
    return FT_OK;
}

// The user area of the chip's EEPROM: none on these pods, read as empty.
FT_STATUS FT_EE_UARead(FT_HANDLE handle, uint8_t* data, uint32_t size, uint32_t* read)
{
    if (!read || (size > 0 && !data))
        return FT_INVALID_PARAMETER;
    *read = 0;
    return check(handle);
}

// The library's export table.
const std::map<std::string, void*, std::less<>>& exports()
{
    // The pointers lose their type here, so a caller must cast each one back to the matching
    // FT_..._t type; a new entry needs the exact signature declared in the header.
    static const std::map<std::string, void*, std::less<>> table = {
        {"FT_Open", reinterpret_cast<void*>(&FT_Open)},
        {"FT_OpenEx", reinterpret_cast<void*>(&FT_OpenEx)},
        {"FT_Close", reinterpret_cast<void*>(&FT_Close)},
        {"FT_Read", reinterpret_cast<void*>(&FT_Read)},
        {"FT_Write", reinterpret_cast<void*>(&FT_Write)},
        {"FT_SetBaudRate", reinterpret_cast<void*>(&FT_SetBaudRate)},
        {"FT_SetDataCharacteristics", reinterpret_cast<void*>(&FT_SetDataCharacteristics)},
        {"FT_SetFlowControl", reinterpret_cast<void*>(&FT_SetFlowControl)},
        {"FT_ResetDevice", reinterpret_cast<void*>(&FT_ResetDevice)},
        {"FT_SetDtr", reinterpret_cast<void*>(&FT_Line)},
        {"FT_ClrDtr", reinterpret_cast<void*>(&FT_Line)},
        {"FT_SetRts", reinterpret_cast<void*>(&FT_Line)},
        {"FT_ClrRts", reinterpret_cast<void*>(&FT_Line)},
        {"FT_GetModemStatus", reinterpret_cast<void*>(&FT_GetModemStatus)},
        {"FT_SetChars", reinterpret_cast<void*>(&FT_SetChars)},
        {"FT_Purge", reinterpret_cast<void*>(&FT_Purge)},
        {"FT_SetTimeouts", reinterpret_cast<void*>(&FT_SetTimeouts)},
        {"FT_GetQueueStatus", reinterpret_cast<void*>(&FT_GetQueueStatus)},
        {"FT_ListDevices", reinterpret_cast<void*>(&FT_ListDevices)},
        {"FT_EE_UARead", reinterpret_cast<void*>(&FT_EE_UARead)},
        {"FT_EE_UAWrite", reinterpret_cast<void*>(&FT_EE_UAWrite)},
        {"FT_EE_Program", reinterpret_cast<void*>(&FT_EE_Data)},
        {"FT_EE_Read", reinterpret_cast<void*>(&FT_EE_Data)},
        {"FT_SetLatencyTimer", reinterpret_cast<void*>(&FT_SetLatencyTimer)},
    };
    return table;
}

}  // namespace

bool ftdi_library_load() { return registry().present; }

// Hidden names are checked before the table, so a hidden call looks the same as one that does not
// exist.
void* ftdi_library_function(std::string_view name)
{
    Registry& r = registry();
    if (!r.present || r.hidden.count(name))
        return nullptr;
    auto it = exports().find(name);
    return it == exports().end() ? nullptr : it->second;
}

// Making the library present also forgets the hidden calls, so a test must hide a call after this,
// not before.
void ftdi_library_set_present(bool present)
{
    registry().present = present;
    if (present)
        registry().hidden.clear();
}

// Affects later lookups; a pointer already fetched goes on working.
void ftdi_library_hide_function(std::string_view name) { registry().hidden.emplace(name); }

// The source is not owned: it must stay alive until it is removed. Adding it twice lists its
// devices twice.
void ftdi_add_source(FtdiDeviceSource* source)
{
    if (source)
        registry().sources.push_back(source);
}

// Removes every entry of this source. Open handles and the last listing keep their devices through
// their shared pointers.
void ftdi_remove_source(FtdiDeviceSource* source)
{
    auto& list = registry().sources;
    list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

// Takes effect at the next listing; host devices already open stay open.
void ftdi_use_host_usb(bool use) { registry().use_host = use; }

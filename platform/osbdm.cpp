/*
 * Implements the calls of an OSBDM library, found by name, over device objects that registered
 * sources supply. init() sorts the devices into a debug list and a bootloader list, an open call
 * picks one by its index, and the calls that follow act on that single open device, as there are
 * no handles. They answer one status byte and fail when no device is open. A debug device must
 * therefore be listed with init() before open(), while bootloader_open() makes the list itself.
 * The state sits unlocked in one Registry.
 */
#include "platform/osbdm.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

constexpr uint8_t kOk = 0;
constexpr uint8_t kFailed = 1;

struct Registry {
    std::vector<OsbdmDeviceSource*> sources;
    std::vector<std::shared_ptr<OsbdmDevice>> listed;       // in debug mode
    std::vector<std::shared_ptr<OsbdmDevice>> bootloaders;  // in bootloader mode
    // At most one device is open at a time. The shared pointer keeps it usable when init()
    // rebuilds the lists.
    std::shared_ptr<OsbdmDevice> open;  // in debug or bootloader mode
    std::set<std::string, std::less<>> hidden;
    bool runtime_present = true;
    bool library_present = true;
};

// Not deleted at exit, so sources removed during static destruction still find it.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

uint8_t result(bool ok) { return ok ? kOk : kFailed; }

// The open device, or nullptr.
OsbdmDevice* device() { return registry().open.get(); }

uint32_t DLL_VERSION() { return 0x0100; }

// Lists the devices: those in debug mode are counted, those in bootloader
// mode are reached by the bootloader calls.
uint8_t init()
{
    Registry& r = registry();
    std::vector<std::shared_ptr<OsbdmDevice>> all;
    for (OsbdmDeviceSource* s : r.sources)
        s->list_devices(all);
    // The lists are replaced, but the open device is left alone, so listing again does not
    // interrupt a session.
    r.listed.clear();
    r.bootloaders.clear();
    for (auto& d : all)
        (d->bootloader_mode() ? r.bootloaders : r.listed).push_back(d);
    // The count has to fit one byte: 300 devices are reported as 255, where a plain cast would
    // give 44.
    return static_cast<uint8_t>(std::min<size_t>(r.listed.size(), 255));
}

// Closes the current device before trying the new one, so after a failure nothing is open, not
// even the earlier device. The index counts within the chosen list, not over both.
uint8_t open_at(uint8_t index, bool bootloader)
{
    Registry& r = registry();
    if (r.open) {
        r.open->close();
        r.open.reset();
    }
    auto& list = bootloader ? r.bootloaders : r.listed;
    // The range test comes first, so an index past the end is refused before the list is read.
    if (index >= list.size() || !list[index]->open())
        return kFailed;
    r.open = list[index];
    return kOk;
}

uint8_t open(uint8_t index) { return open_at(index, false); }
// A device put into bootloader mode comes back as a new USB device: the
// list is made again first.
uint8_t bootloader_open(uint8_t index)
{
    // The index that follows refers to the bootloader list built here, not to one the caller saw
    // earlier.
    init();
    return open_at(index, true);
}

// Succeeds with nothing open too, so it can be called twice.
uint8_t close()
{
    Registry& r = registry();
    if (r.open)
        r.open->close();
    r.open.reset();
    return kOk;
}

uint8_t init_hardware() { return result(device() && device()->init_hardware()); }

// Sends a command with up to 63 bytes and puts the answer in the same buffer. *length is the count
// sent on entry and the count received on return. As the answer may be longer than what was sent,
// the buffer needs room for 63 bytes whatever *length says.
uint8_t exchange(uint8_t command, uint32_t* length, uint8_t* buffer)
{
    if (!device() || !length || !buffer || *length > 63)
        return kFailed;
    // The answer is gathered apart from the caller's buffer, which the command still reads from;
    // on failure buffer and *length stay as they were.
    std::vector<uint8_t> answer;
    if (!device()->special(command, std::span(buffer, *length), answer))
        return kFailed;
    // A longer answer is cut without an error: of 100 bytes the first 63 are returned.
    answer.resize(std::min<size_t>(answer.size(), 63));
    std::copy(answer.begin(), answer.end(), buffer);
    *length = static_cast<uint32_t>(answer.size());
    return kOk;
}

uint8_t get_version(uint8_t* version)
{
    if (!device() || !version)
        return kFailed;
    device()->version(version);
    return kOk;
}

// Callers use twice the figure the device works with, so it is halved here and doubled in
// get_speed(). An odd value loses its last unit: 4001 reaches the device as 2000, which reads back
// as 4000 if the device keeps it.
uint8_t set_speed(uint32_t speed) { return result(device() && device()->set_speed(speed / 2)); }

uint8_t get_speed(uint32_t* speed)
{
    if (!device() || !speed)
        return kFailed;
    *speed = device()->speed_khz() * 2;
    return kOk;
}

uint8_t target_reset(uint8_t mode) { return result(device() && device()->reset(mode)); }
uint8_t target_halt() { return result(device() && device()->halt()); }
uint8_t target_go() { return result(device() && device()->go()); }
uint8_t target_step() { return result(device() && device()->step()); }

uint8_t bootloader_erase(uint32_t first, uint32_t last)
{
    return result(device() && device()->bootloader_erase(first, last));
}

// The size of data is not passed, so the caller must supply enough bytes for the range from first
// to last.
uint8_t bootloader_program(uint32_t first, uint32_t last, uint8_t* data)
{
    return result(device() && data && device()->bootloader_program(first, last, data));
}

uint8_t bootloader_verify(uint32_t first, uint32_t last, uint8_t* data)
{
    return result(device() && data && device()->bootloader_verify(first, last, data));
}

// A null pointer is accepted when count is 0, so an empty block is left to the device to judge.
uint8_t write_block(uint8_t type, uint8_t width, uint32_t address, uint8_t* data, uint32_t count)
{
    return result(device() && (data || count == 0) &&
                  device()->write_block(type, width, address, std::span<const uint8_t>(data, count)));
}

uint8_t read_block(uint8_t type, uint8_t width, uint32_t address, uint8_t* data, uint32_t count)
{
    return result(device() && (data || count == 0) && device()->read_block(type, width, address, std::span(data, count)));
}

// Fills `count` bytes from `address` with the value in data[0] (8 bits) or
// data[0..1] (16 bits).
uint8_t write_fill(uint8_t type, uint8_t width, uint32_t address, uint8_t* data, uint32_t count)
{
    if (!device() || !data)
        return kFailed;
    // The pattern is expanded in memory and sent as one ordinary block, so a fill needs as much
    // memory as the range it covers.
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = width == 16 ? data[i & 1] : data[0];
    // With width 16 the two bytes alternate: AB CD and a count of 5 give AB CD AB CD AB. Any other
    // width repeats data[0].
    return result(device()->write_block(type, width, address, bytes));
}

const std::map<std::string, void*, std::less<>>& exports()
{
    // The type is lost in the table: a caller must cast a pointer back to the exact signature of
    // the function behind it.
    static const std::map<std::string, void*, std::less<>> table = {
        {"osbdm_DLL_VERSION", reinterpret_cast<void*>(&DLL_VERSION)},
        {"osbdm_open", reinterpret_cast<void*>(&open)},
        {"osbdm_close", reinterpret_cast<void*>(&close)},
        {"osbdm_init", reinterpret_cast<void*>(&init)},
        {"osbdm_init_hardware", reinterpret_cast<void*>(&init_hardware)},
        {"osbdmAPI_exchange_special_feature_command", reinterpret_cast<void*>(&exchange)},
        {"osbdm_get_version", reinterpret_cast<void*>(&get_version)},
        {"osbdm_set_speed", reinterpret_cast<void*>(&set_speed)},
        {"osbdm_get_speed", reinterpret_cast<void*>(&get_speed)},
        {"osbdm_target_reset", reinterpret_cast<void*>(&target_reset)},
        {"osbdm_target_halt", reinterpret_cast<void*>(&target_halt)},
        {"osbdm_target_go", reinterpret_cast<void*>(&target_go)},
        {"osbdm_target_step", reinterpret_cast<void*>(&target_step)},
        {"osbdm_bootloader_open_device", reinterpret_cast<void*>(&bootloader_open)},
        {"osbdm_bootloader_erase_flash_block", reinterpret_cast<void*>(&bootloader_erase)},
        {"osbdm_bootloader_program_flash_block", reinterpret_cast<void*>(&bootloader_program)},
        {"osbdm_bootloader_verify_flash_block", reinterpret_cast<void*>(&bootloader_verify)},
        {"osbdm_write_block", reinterpret_cast<void*>(&write_block)},
        {"osbdm_read_block", reinterpret_cast<void*>(&read_block)},
        {"osbdm_write_fill", reinterpret_cast<void*>(&write_fill)},
    };
    return table;
}

}  // namespace

// This flag and the library's are independent: a missing runtime does not by itself stop
// osbdm_library_function() from finding calls.
bool osbdm_usb_runtime_load() { return registry().runtime_present; }
bool osbdm_library_load() { return registry().library_present; }

// Gives nullptr alike for a missing library, a hidden call and an unknown name.
void* osbdm_library_function(std::string_view name)
{
    Registry& r = registry();
    if (!r.library_present || r.hidden.count(name))
        return nullptr;
    auto it = exports().find(name);
    return it == exports().end() ? nullptr : it->second;
}

void osbdm_set_usb_runtime_present(bool present) { registry().runtime_present = present; }

void osbdm_library_set_present(bool present)
{
    registry().library_present = present;
    // Hidden calls come back with the library, so hide them after this call.
    if (present)
        registry().hidden.clear();
}

void osbdm_library_hide_function(std::string_view name) { registry().hidden.emplace(name); }

// Keeps a plain pointer, so the source must outlive its registration. Its devices appear at the
// next init().
void osbdm_add_source(OsbdmDeviceSource* source)
{
    if (source)
        registry().sources.push_back(source);
}

void osbdm_remove_source(OsbdmDeviceSource* source)
{
    Registry& r = registry();
    r.sources.erase(std::remove(r.sources.begin(), r.sources.end(), source), r.sources.end());
    // A source going away takes its devices with it.
    r.listed.clear();
    r.bootloaders.clear();
    // The registry does not record which source a device came from, so the open one is closed even
    // if it belongs to another source. The lists stay empty until init() runs again.
    if (r.open) {
        r.open->close();
        r.open.reset();
    }
}

/*
 * Loads one absolute IEEE-695 module through the shared reader, which holds the open file, the
 * current byte and the part pointers in wvar. Opening comes first: it checks the header, walks the
 * expansion part and arms first_load. Each read then goes on through the data part and leaves a
 * record address and length, with length 0 at the end of the data or after a failure. The debug
 * step seeks to parts of its own, so it moves the position from which a later read would go on.
 */
#include "bdmpod/loaders/ieee695.h"

#include <iterator>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/ieee695_reader.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_file.h"
#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

using namespace ieee695;

namespace {

// For failures once the file is open: closes it and ends the trace block that Ieee695Open began,
// so the caller must return at once.
void fail_open(uint8_t code)
{
    Fail(code);
    reader.file.Close();
    reader.file_open = false;
    TraceLeave();
}

}  // namespace

namespace ieee695 {

std::string ErrorTextOf(uint8_t code)
{
    // Indexed by error code, so a text's position matters. Codes with a null entry or past the end
    // get the unknown text, and shared codes are answered before the table is looked at.
    static const char* const kTexts[] = {
        nullptr,
        nullptr,
        "ERROR - Invalid string in 695 file.",
        "ERROR - Invalid count/number in 695 file.",
        "ERROR - Invalid 695 header, no Module Beginning.",
        "ERROR - Invalid 695 header, no Address Descriptor.",
        "ERROR - Invalid 695 header, missing File Part Pointer.",
        "ERROR - Invalid 695 header, null Expansion or Data File Part.",
        "ERROR - Invalid 695 header, Invalid Expansion File Part.",
        "ERROR - Not an ABSOLUTE 695 file, can not be loaded.",
        "ERROR - Invalid 695 file Section Address.",
        "ERROR - Invalid 695 file debug block.",
        "ERROR - Insufficient space to load 695 debug info.",
        "ERROR - Not enough memory to allocate data structures.",
        "ERROR - Number too larger in IEEE695 value.",
    };
    if (code == kNoFile)
        return "ERROR - Load file " + reader.file_name + " does not exist.";
    if (std::string shared = SharedErrorText(code, reader.file_name); !shared.empty())
        return shared;
    if (code < std::size(kTexts) && kTexts[code] != nullptr)
        return kTexts[code];
    return "ERROR - Unknown";
}

}  // namespace ieee695

void Ieee695SetFormatName() { SetFormatName("IEEE695"); }

void Ieee695MakeErrorText()
{
    SetErrorText(ErrorTextOf(GetLoadError()));
}

void Ieee695Open()
{
    TraceEnter("DEBUG_DLL_OPEN_695: Opening IEEE695 File and verifying Format.");
    reader.file_open = false;
    SetLoadError(0);
    reader.file_name = GetLoadFileName();
    std::string name = reader.file_name;
    auto refuse = [](uint8_t code) {
        SetLoadError(code);
        if (TraceEnabled())
            TraceLine("Error! " + ErrorTextOf(code));
        TraceLeave();
    };
    if (uint8_t unusable = UnusableFileError(name))
        return refuse(unusable);
    // The name is tried as given, then with the extension 695; the replaced name is stored before
    // the second test so that the error text shows it.
    if (!ExistingFile(name)) {
        name = ForceExtension(reader.file_name, "695");
        reader.file_name = name;
        if (!ExistingFile(name))
            return refuse(kNoFile);
    }
    reader.file_name = name;
    if (TraceEnabled())
        TraceLine("Opening IEEE695 File: " + name);
    if (!reader.file.Open(name))
        return refuse(kLoadReadFailure);
    // Cleared so that a pointer from the previous file can't pass the null test below.
    reader.wvar.fill(0);
    reader.read_count = 0;
    ReadOn();
    if (!GetMb())
        return fail_open(kNoModuleBegin);
    if (!GetAd())
        return fail_open(kNoAddressDescriptor);
    for (int i = 0; i < 8; ++i)
        if (reader.current != 0xE2 || !GetAs())
            return fail_open(kNoPartPointer);
    if (reader.wvar[0] == 0 || reader.wvar[5] == 0)
        return fail_open(kNullPart);
    if (TraceEnabled())
        TraceLine("Seeking to IEEE File byte location $" + TraceHex32(static_cast<uint32_t>(reader.wvar[0])));
    SeekTo(reader.wvar[0]);
    ReadOn();
    reader.keep_going = true;
    // The expansion part up to the object format's attribute (38).
    while (!AtFileEnd() && reader.keep_going) {
        bool good;
        switch (reader.current) {
        case 0xE2:
            good = GetAs();
            break;
        case 0xF0:
            good = GetNn();
            break;
        case 0xF1:
            good = GetAt();
            if (reader.attribute_number == 38)
                reader.keep_going = false;
            break;
        default:
            good = false;
            break;
        }
        if (!good)
            return fail_open(kBadExpansionPart);
    }
    // The number left by the last record read decides: 1 means absolute, and other values refuse
    // the file.
    if (reader.last_number != 1)
        return fail_open(kNotAbsolute);
    reader.type_bytes.assign(kTypeBytesMax, 0);
    reader.load_continue = false;
    reader.first_load = true;
    reader.file_open = true;
    SetLoadError(0);
    TraceLine("Success. File is open and valid.");
    TraceLeave();
}

namespace {

// Tries three sources in order: another copy of a repeated record, the rest of a load record
// already begun, then the next records of the data part up to a load record.
void load_next()
{
    SetLoadError(0);
    if (!reader.file_open) {
        TraceLine("Error - 695 File is not open.");
        SetRecordLength(0);
        return;
    }
    // A pending repeat still needs the previous record's length, which is added to the address
    // below to place the next copy.
    if (reader.repeat_count <= 0)
        SetRecordLength(0);
    SetRecordAddress(static_cast<uint32_t>(reader.next_address));
    if (TraceEnabled())
        TraceLine("Debug_Dll_Load_Address = $" + TraceHex32(static_cast<uint32_t>(reader.next_address)));
    if (reader.first_load) {
        reader.repeat_count = 0;
        reader.first_load = false;
        SetRecordLength(0);
        if (TraceEnabled())
            TraceLine("Seeking to IEEE File byte location $" + TraceHex32(static_cast<uint32_t>(reader.wvar[5])));
        SeekTo(reader.wvar[5]);
        ReadOn();
    }
    if (reader.repeat_count > 0) {
        --reader.repeat_count;
        if (TraceEnabled())
            TraceLine("Repeat Load Decremented($" + TraceHex32(static_cast<uint32_t>(reader.repeat_count)) + ")");
        // With length 0x10 and next_address 0x1000 this copy goes to 0x1000 and the following one
        // to 0x1010. A sum that wraps, such as 0xFFFFFFF0 + 0x20 = 0x10, is smaller than the
        // address and so is caught.
        uint32_t next = GetRecordLength() + GetRecordAddress();
        // Copies that would run past the end of the address space end the data.
        if (next < GetRecordAddress()) {
            reader.repeat_count = 0;
            SetRecordLength(0);
            Fail(kBadSectionAddress);
            return;
        }
        reader.next_address = static_cast<int32_t>(next);
        return;
    }
    // False without an error lets the scan below look for the next load record; false with an
    // error ends this read.
    if (reader.load_continue && SendLoad()) {
        reader.next_address = static_cast<int32_t>(GetRecordLength() + GetRecordAddress());
        TraceLine("Another Successful load (and load_continue=TRUE).");
        return;
    }
    if (GetLoadError() != 0)
        return;
    reader.load_continue = false;
    reader.keep_going = true;
    reader.last_result = true;
    while (!AtFileEnd() && reader.keep_going) {
        switch (reader.current) {
        case 0xE2:
            reader.last_result = GetAs();
            break;
        case 0xE5:
            reader.last_result = GetSb();
            break;
        // Returns before the length is zeroed at the end, as the record's length is here left to
        // GetLd.
        case 0xED:
            GetLd();
            TraceLine("Exiting.");
            return;
        case 0xF7:
            reader.last_result = GetRe();
            break;
        default:
            reader.keep_going = false;
            break;
        }
        if (!reader.last_result) {
            SetRecordLength(0);
            Fail(kBadSectionAddress);
            return;
        }
    }
    SetRecordLength(0);
    TraceLine("Done.");
}

}  // namespace

void Ieee695LoadNext()
{
    TraceEnter("DEBUG_DLL_LOAD_695: Loading binary information...");
    load_next();
    TraceLeave();
}

void Ieee695Close()
{
    TraceEnter("DEBUG_DLL_CLOSE_695: Closing IEEE695 File...");
    // The swap gives the memory back, which clear() alone need not do. With no file open nothing
    // is released, so a reset may call this at any time.
    if (reader.file_open) {
        reader.file.Close();
        std::vector<uint8_t>().swap(reader.type_bytes);
    }
    reader.file_open = false;
    TraceLine("Closed.");
    TraceLeave();
}

void Ieee695LoadDebug()
{
    TraceEnter("Function DEBUG_DLL_DEBUG_695 ...");
    if (!ReadDebugSection())
        TraceLine("Error Reading Debug Section...");
    uint8_t debug_error = GetLoadError();
    if (!ReadExternalsSection())
        TraceLine("Error Reading Externals Section...");
    // The debug part's failure is the one the host hears of.
    if (debug_error != 0)
        SetLoadError(debug_error);
    TraceLeave();
}

void Ieee695GetNameAndFilter(std::string& text) { text = "IEEE-695 Object/Debug | *.695"; }

void ResetIeee695State()
{
    // Closes first, while the reader still knows whether a file is open, then replaces it whole.
    Ieee695Close();
    reader = Reader();
}

}  // namespace bdmpod::loaders

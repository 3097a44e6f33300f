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

void fail_open(uint8_t code)
{
    SetLoadError(code);
    reader.file.Close();
    reader.file_open = false;
}

}  // namespace

void Ieee695SetFormatName() { SetFormatName("IEEE695"); }

void Ieee695MakeErrorText()
{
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
    uint8_t code = GetLoadError();
    if (code == kNoFile)
        SetErrorText("ERROR - Load file " + reader.file_name + " does not exist.");
    else if (SetSharedErrorText(code, reader.file_name))
        return;
    else if (code < std::size(kTexts) && kTexts[code] != nullptr)
        SetErrorText(kTexts[code]);
    else
        SetErrorText("ERROR - Unknown");
}

void Ieee695Open()
{
    reader.file_open = false;
    SetLoadError(0);
    reader.file_name = GetLoadFileName();
    std::string name = reader.file_name;
    if (uint8_t unusable = UnusableFileError(name)) {
        SetLoadError(unusable);
        return;
    }
    if (!ExistingFile(name)) {
        name = ForceExtension(reader.file_name, "695");
        reader.file_name = name;
        if (!ExistingFile(name)) {
            SetLoadError(kNoFile);
            return;
        }
    }
    reader.file_name = name;
    if (!reader.file.Open(name)) {
        SetLoadError(kLoadReadFailure);
        return;
    }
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
    if (reader.last_number != 1)
        return fail_open(kNotAbsolute);
    reader.type_bytes.assign(kTypeBytesMax, 0);
    reader.load_continue = false;
    reader.first_load = true;
    reader.file_open = true;
    SetLoadError(0);
}

void Ieee695LoadNext()
{
    SetLoadError(0);
    if (!reader.file_open) {
        SetRecordLength(0);
        return;
    }
    if (reader.repeat_count <= 0)
        SetRecordLength(0);
    SetRecordAddress(static_cast<uint32_t>(reader.next_address));
    if (reader.first_load) {
        reader.repeat_count = 0;
        reader.first_load = false;
        SetRecordLength(0);
        SeekTo(reader.wvar[5]);
        ReadOn();
    }
    if (reader.repeat_count > 0) {
        --reader.repeat_count;
        uint32_t next = GetRecordLength() + GetRecordAddress();
        // Copies that would run past the end of the address space end the data.
        if (next < GetRecordAddress()) {
            reader.repeat_count = 0;
            SetRecordLength(0);
            SetLoadError(kBadSectionAddress);
            return;
        }
        reader.next_address = static_cast<int32_t>(next);
        return;
    }
    if (reader.load_continue && SendLoad()) {
        reader.next_address = static_cast<int32_t>(GetRecordLength() + GetRecordAddress());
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
        case 0xED:
            GetLd();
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
            SetLoadError(kBadSectionAddress);
            return;
        }
    }
    SetRecordLength(0);
}

void Ieee695Close()
{
    if (reader.file_open) {
        reader.file.Close();
        std::vector<uint8_t>().swap(reader.type_bytes);
    }
    reader.file_open = false;
}

void Ieee695LoadDebug()
{
    if (!ReadDebugSection())
        TraceLine("Error Reading Debug Section...");
    uint8_t debug_error = GetLoadError();
    if (!ReadExternalsSection())
        TraceLine("Error Reading Externals Section...");
    // The debug part's failure is the one the host hears of.
    if (debug_error != 0)
        SetLoadError(debug_error);
}

void Ieee695GetNameAndFilter(std::string& text) { text = "IEEE-695 Object/Debug | *.695"; }

void ResetIeee695State()
{
    Ieee695Close();
    reader = Reader();
}

}  // namespace bdmpod::loaders

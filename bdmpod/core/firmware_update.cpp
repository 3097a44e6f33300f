/*
 * Finds the newest firmware image for the connected pod, compares it with the pod's version and
 * runs the update routine for the pod's class. CheckPodFirmware is the way in: it fills the shared
 * Update state and calls OfferFirmwareUpdate, which searches for an image, runs RunFirmwareUpdate
 * and asks about a retry after a failure. Progress goes to one shared form, or to standard error
 * when there is no form host. The pod helpers in the middle send commands and read answers through
 * the link, where a LinkStatus of 0 means that the pod did not answer.
 */
#include "bdmpod/core/firmware_update.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/errors.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_kind.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "platform/clock.h"
#include "platform/selfpath.h"
#include "platform/wildcard.h"

namespace bdmpod {

UpdateState Update;
int32_t UsbArrivalDelayMs = 0;
uint8_t LogicImage[kLogicImageSize];

namespace {

// Collects each status text, blank ones included, until ClearUpdateStatusLines or ResetUpdateState
// empties it.
std::vector<std::string> status_lines;
std::string host_folder_override;

const char* const kNotice = "Do not disconnect the interface or its power until the update has finished.";

const ControlRow kProgressRows[] = {
    {"interfacedetectedlabel", CONTROL_LABEL},
    {"Label2", CONTROL_LABEL},
    {"currentfirmwarelabel", CONTROL_LABEL},
    {"Label3", CONTROL_LABEL},
    {"updatefirmwarelabel", CONTROL_LABEL},
    {"Label1", CONTROL_LABEL},
    {"Label4", CONTROL_LABEL},
    {"StatusLabel", CONTROL_LABEL},
    {"Image_parallel_cable", CONTROL_PICTURE},
    {"image_usb_cable", CONTROL_PICTURE},
    {"image_fx_hubcat", CONTROL_PICTURE},
    {"image_osbdm_cable", CONTROL_PICTURE},
    {"image_gyrexpro", CONTROL_PICTURE},
    {"Image_GyrexMax", CONTROL_PICTURE},
};
// Checks the number of rows only; it does not notice when their order differs from that of the
// control ids.
static_assert(std::size(kProgressRows) == ProgressForm::kControls);

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The highest decimal extension among the files that match `pattern`
// (letter case as the pod maker's file systems ignore it); false when none.
bool best_version(const std::string& pattern, int32_t& best, std::string& file)
{
    // Either slash ends the folder part, and the folder keeps its separator so that it can be put
    // straight in front of a file name.
    size_t cut = pattern.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    std::string leaf = lower(cut == std::string::npos ? pattern : pattern.substr(cut + 1));
    // A pattern that is empty or names only a folder matches nothing. This happens when
    // CheckPodFirmware puts the program folder in front of an empty pattern.
    if (TrimText(leaf).empty())
        return false;
    bool found = false;
    // All files of the folder are listed and matched here in lower case, because the file system's
    // own matching may tell upper from lower case.
    for (const std::string& name : find_wildcard_matches(folder + "*")) {
        if (!wildcard_match(leaf, lower(name)))
            continue;
        size_t dot = name.find_last_of('.');
        std::string extension = TrimText(dot == std::string::npos ? "" : name.substr(dot + 1));
        // Nine digits are the most that surely fit: 999999999 is below the 32-bit limit, so stoi
        // further down cannot overflow.
        if (extension.empty() || extension.size() > 9)
            continue;
        bool digits = true;
        for (char c : extension)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits)
            continue;
        int32_t v = std::stoi(extension);
        // The extension is the version in hundredths, so "278" stands for 2.78. Only a higher
        // number replaces `best`; callers start at 0, so an extension of 0 does not count, and of
        // two equal versions the first one listed stays.
        if (v > best) {
            best = v;
            file = folder + name;
            found = true;
        }
    }
    return found;
}

std::string pattern(size_t i) { return i < Update.patterns.size() ? Update.patterns[i] : std::string(); }

// Turns hundredths into text, with the fraction padded to two digits: 305 becomes "3.05", not
// "3.5".
std::string version_of(int32_t v) { return std::to_string(v / 100) + "." + PadLeftWith(std::to_string(v % 100), '0', 2); }

// Gives the id of the picture to show, or -1 for none. OSBDM pods are tested first within class 1,
// before the kit test chooses between the other two.
int32_t chosen_picture()
{
    switch (Update.update_class) {
    case 0: return ProgressForm::Image_parallel_cable;
    case 1:
        if (OsbdmPod())
            return ProgressForm::image_osbdm_cable;
        return FxKitPod() ? ProgressForm::image_fx_hubcat : ProgressForm::image_usb_cable;
    case 2: return FamilySelector == 1 ? -1 : ProgressForm::image_gyrexpro;
    default: return -1;
    }
}

}  // namespace

ProgressForm::ProgressForm() : FormModel("Updating firmware of Orlen Interface...", kProgressRows)
{
    FormModel& f = *this;
    f[interfacedetectedlabel].text = "Interface hardware detected with old firmware. Updating...      (Please Wait)";
    f[Label2].text = "Current Firmware:";
    f[Label3].text = "Update Firmware:";
    f[Label1].text = "Original Firmware:";
    // The pictures start hidden; ShowUpdateForm shows the one that fits the pod. The loop relies
    // on the picture ids following one another.
    for (int32_t id = Image_parallel_cable; id <= Image_GyrexMax; ++id)
        f[id].visible = false;
}

ProgressForm& UpdateForm()
{
    // Built on first use and kept, so all steps of an update change the same form.
    static ProgressForm form;
    return form;
}

const std::vector<std::string>& UpdateStatusLines() { return status_lines; }
void ClearUpdateStatusLines() { status_lines.clear(); }

std::string HostProgramFolder()
{
    // The folder set by SetHostProgramFolder goes first; an empty one means the folder of the
    // running program.
    if (!host_folder_override.empty())
        return AddBackslash(host_folder_override);
    return AddBackslash(JustPathName(self_program_path("")));
}

void SetHostProgramFolder(std::string folder) { host_folder_override = std::move(folder); }

// ---------------------------------------------------------------- the form

// Without a window to show the progress form in (a console host, or no
// display), its lines go to the standard error output: the form's texts,
// every step, and the steps repeated over the rows of an image as their
// share done, at each tenth.
namespace {

// The last tenth of a step that was printed. It starts at -1 so that 0% is printed too.
int32_t console_tenth = -1;

void console_line(const std::string& text)
{
    if (!HostTerminating())
        std::fprintf(stderr, "[Firmware update] %s\n", text.c_str());
}

}  // namespace

void ShowUpdateForm()
{
    ProgressForm& f = UpdateForm();
    f[ProgressForm::currentfirmwarelabel].text.clear();
    f[ProgressForm::updatefirmwarelabel].text.clear();
    f.caption = "Updating firmware of Orlen Interface...";
    f[ProgressForm::interfacedetectedlabel].text =
        "Interface hardware detected with old firmware. Updating...      (Please Wait)";
    f.colour = 0;
    // A pod version of 0.0 means there is no version to show, so the field stays blank.
    f[ProgressForm::currentfirmwarelabel].text = PodMajor == 0 && PodMinor == 0 ? "" : Update.current_text;
    f[ProgressForm::updatefirmwarelabel].text = Update.update_text;
    bool kit = UsbKitPod();
    f[ProgressForm::Label1].visible = kit;
    f[ProgressForm::Label4].visible = kit;
    f[ProgressForm::Label4].text = kit ? Update.original_text : "";
    f.picture = chosen_picture();
    // Shows the chosen picture and hides the others. With -1 no id matches, so all of them are
    // hidden.
    for (int32_t id = ProgressForm::Image_parallel_cable; id <= ProgressForm::Image_GyrexMax; ++id)
        f[id].visible = id == f.picture;
    f.visible = true;
    console_tenth = -1;
    // A form host shows the form and the console line is not needed; without one, the same texts
    // are joined into a single line.
    if (FormHost* host = Forms()) {
        host->ShowModeless(f);
        return;
    }
    std::string line = f.caption + " " + f[ProgressForm::Label2].text + " " +
                       f[ProgressForm::currentfirmwarelabel].text + ", " + f[ProgressForm::Label3].text + " " +
                       f[ProgressForm::updatefirmwarelabel].text;
    if (kit)
        line += ", " + f[ProgressForm::Label1].text + " " + f[ProgressForm::Label4].text;
    console_line(line);
}

namespace {

// The status line kept and put on the form; false when no form is shown.
bool show_status(const std::string& text)
{
    // Kept because the percentage lines of SetUpdateStep and the retry question of
    // OfferFirmwareUpdate repeat it.
    Update.last_status = text;
    status_lines.push_back(text);
    if (TraceOn())
        TraceLine("UPDATE: " + text);
    ProgressForm& f = UpdateForm();
    f.visible = true;
    f[ProgressForm::StatusLabel].text = text;
    FormHost* host = Forms();
    if (host == nullptr)
        return false;
    host->ShowModeless(f);
    // Lets the form redraw now, since the update goes on in the same call and would otherwise hold
    // the messages back.
    host->ProcessMessages();
    return true;
}

}  // namespace

void SetUpdateStatus(const std::string& text)
{
    if (show_status(text))
        return;
    // A new status starts a new step, so its percentages are printed from the beginning again.
    // Blank texts, which RunFirmwareUpdate uses as spacers, are kept in the list but not printed.
    console_tenth = -1;
    if (!TrimText(text).empty())
        console_line(text);
}

void SetUpdateStep(const std::string& text, int32_t done, int32_t total)
{
    // An empty text means that only the progress has moved, so no status line is added. With a
    // form host the messages are handled and the work ends here; the percentage below is for the
    // console.
    if (!text.empty() ? show_status(text) : Forms() != nullptr) {
        ProcessFormMessages();
        return;
    }
    if (total <= 0)
        return;
    // The product is formed in 64 bits, so a large image cannot overflow it.
    const int32_t percent = static_cast<int32_t>(int64_t{done} * 100 / total);
    // Prints once in each tenth: 12% is printed, 19% is skipped and 20% is printed again. The last
    // row is printed in any case.
    if (percent / 10 <= console_tenth && done != total)
        return;
    console_tenth = percent / 10;
    console_line(std::to_string(percent) + "% " + Update.last_status);
}

void FinishUpdateForm(const std::string& text, const std::string& version_text)
{
    ProgressForm& f = UpdateForm();
    // The colour is taken from the shared state, so the caller sets result_colour before calling.
    f.colour = Update.result_colour;
    f[ProgressForm::currentfirmwarelabel].text = version_text;
    f[ProgressForm::interfacedetectedlabel].text = text;
    FormHost* host = Forms();
    if (host != nullptr) {
        host->ShowModeless(f);
        host->ProcessMessages();
    } else {
        console_line(text + " " + f[ProgressForm::Label2].text + " " + version_text);
    }
    // Marked hidden only after the result has been shown, and then taken off the screen through
    // the host if there is one.
    f.visible = false;
    if (host != nullptr) {
        host->HideModeless(f);
        host->ProcessMessages();
    }
}

void ReportUpdateSuccess()
{
    Update.result_colour = 1;
    FinishUpdateForm("Firmware update successful.", Update.update_text);
    // The reset comes after the report, and its boot byte differs from the one used after a
    // failure. ResetPodForUpdate uses the byte on a parallel link only.
    ResetPodForUpdate(170);
}

void ReportUpdateFailure()
{
    Update.result_colour = 2;
    FinishUpdateForm("Firmware update failed.", Update.current_text);
    ResetPodForUpdate(0);
}

// ------------------------------------------------------- pod operations

uint16_t UpdateCommand(std::span<const uint8_t> bytes, int32_t timeout, int words)
{
    // The bytes before the last are only queued; the last one sends the command and decides how to
    // wait. kNormal and kLong select a fixed kind of wait, and any other timeout is passed on as a
    // number. With no bytes, nothing is sent and only answers are read.
    if (!bytes.empty()) {
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            QueueByte(bytes[i]);
        if (timeout == kNormal)
            SendLast(bytes.back());
        else if (timeout == kLong)
            SendLastLong(bytes.back());
        else
            SendLastAndAck(bytes.back(), timeout);
    }
    // Each read replaces LastAnswer, so the result is the last of the words. With `words` at 0 it
    // is whatever LastAnswer already held.
    for (int i = 0; i < words; ++i)
        ReadAnswerWord();
    return LastPodWord();
}

uint16_t UpdateCommand(std::initializer_list<uint8_t> bytes, int32_t timeout, int words)
{
    return UpdateCommand(std::span(bytes.begin(), bytes.size()), timeout, words);
}

bool PodTimedOut() { return LinkStatus == 0; }
uint16_t LastPodWord() { return static_cast<uint16_t>(LastAnswer); }

uint16_t ReadPodWord(uint16_t address)
{
    // Cleared first, so that a word left by an earlier command is not taken for this answer if
    // none arrives.
    LastAnswer = 0;
    return UpdateCommand({0x04, hi(address), lo(address), 0x02}, kNormal, 1);
}

void ReadPodBytes(uint16_t address, uint16_t count, uint8_t* buffer)
{
    for (uint16_t done = 0; done < count;) {
        // One command asks for at most 64 bytes, so 100 bytes are read as 64 and then 36.
        uint16_t n = static_cast<uint16_t>(count - done > 64 ? 64 : count - done);
        uint16_t a = static_cast<uint16_t>(address + done);
        const uint8_t bytes[] = {0x04, hi(a), lo(a), static_cast<uint8_t>(n)};
        UpdateCommand(bytes, kNormal);
        // Answers come as words with the high byte first. For an odd count the last word's low
        // byte is dropped, so the buffer needs exactly `count` bytes: 5 bytes take three words.
        for (uint16_t i = 0; i < n; i += 2) {
            ReadAnswerWord();
            buffer[done + i] = hi(LastAnswer);
            if (i + 1 < n)
                buffer[done + i + 1] = lo(LastAnswer);
        }
        done = static_cast<uint16_t>(done + n);
    }
}

int32_t ReadBootloaderVersion()
{
    uint16_t w[2];
    UpdateCommand({0x07, static_cast<uint8_t>(PodCommandBase + 14)}, kNormal, 1);
    w[0] = LastPodWord();
    ReadAnswerWord();
    w[1] = LastPodWord();
    // Tested before the characters are looked at, since the words mean nothing after a timeout.
    // Callers get 0 both for this and for a text that is not a version.
    if (PodTimedOut())
        return 0;
    char c[4] = {static_cast<char>(hi(w[0])), static_cast<char>(lo(w[0])), static_cast<char>(hi(w[1])),
                 static_cast<char>(lo(w[1]))};
    // The second character is the separator and is not checked. "1.05" gives 1 * 100 + 0 * 10 + 5
    // = 105.
    for (int i : {0, 2, 3})
        if (!std::isdigit(static_cast<unsigned char>(c[i])))
            return 0;
    return (c[0] - '0') * 100 + (c[2] - '0') * 10 + (c[3] - '0');
}

std::string ReadRomVersion(uint16_t address)
{
    uint8_t bytes[4] = {};
    ReadPodBytes(address, 4, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}

// True means that the pod answered in time; the word is not read back and compared.
bool WritePodWordChecked(uint16_t address, uint16_t value)
{
    UpdateCommand({0x02, hi(address), lo(address), hi(value), lo(value)}, kNormal);
    return !PodTimedOut();
}

void SetCableBootByte(uint8_t boot_byte) { CableBootByte = boot_byte; }

void ResetPodForUpdate(uint8_t boot_byte)
{
    // The boot byte is set before ResetCable, and only for a parallel link.
    if (ParallelLink())
        SetCableBootByte(boot_byte);
    ResetCable();
}

void SetPodWaitLimits(uint16_t reload, uint16_t count)
{
    // Setting LinkStatus to the reload value also ends a failed state. The value must not be 0,
    // which PodTimedOut would read as a timeout.
    LinkStatus = LinkReload = reload;
    PollDivider = count;
}

void DelayMs(int32_t ms) { WaitMillis(ms); }

std::string Hex2(uint32_t v) { return ByteToHex(static_cast<uint8_t>(v)); }
// Hex2 keeps the low byte only, so the shifted part needs no mask: 0x1234 gives "12" and "34".
std::string Hex4(uint32_t v) { return Hex2(v >> 8) + Hex2(v); }
std::string Hex8(uint32_t v) { return Hex4(v >> 16) + Hex4(v); }

// ------------------------------------------------------------ the check

void CheckPodFirmware(const FirmwareCheck& check)
{
    // A call that arrives while a check is running returns at once and leaves the shared Update
    // state alone.
    if (FirmwareUpdateRunning)
        return;
    FirmwareUpdateRunning = 1;
    Update.done = false;
    Update.update_class = check.link_protocol;
    Update.pod_version = check.version;
    Update.version_text = check.version_text;
    Update.patterns = check.patterns;
    try {
        // The patterns are tried as given first. If that did not update the pod, the same file
        // names are looked for in the host program folder.
        OfferFirmwareUpdate(check.version_text);
        std::string folder = HostProgramFolder();
        for (std::string& p : Update.patterns)
            p = folder + JustFileName(p);
        if (!Update.done)
            OfferFirmwareUpdate(check.version_text);
    } catch (...) {
    }
    // Failures are swallowed above so that this line is reached; a flag left set would block every
    // later check.
    FirmwareUpdateRunning = 0;
}

bool OfferFirmwareUpdate(const std::string& version_text)
{
    // A refused retry is remembered here: the second try of the same check ends at once, and
    // CheckPodFirmware does not clear the flag for later checks. ResetUpdateState puts the state
    // back to its defaults.
    if (Update.declined)
        return false;
    UpdateForm().picture = chosen_picture();
    // The search must run first, as it sets `newest`. A pod with the same or a higher version is
    // left alone.
    if (!FindNewestFirmwareImage() || Update.pod_version >= Update.newest)
        return false;
    Update.original_text.clear();
    if (UsbKitPod()) {
        std::string rom = ReadRomVersion(0xC058);
        int major = rom[0] - '0', minor = (rom[2] - '0') * 10 + (rom[3] - '0');
        Update.original_text = std::to_string(major) + "." + std::to_string(minor);
    }
    Update.current_text = version_text;
    Update.update_text = version_of(Update.newest);
    bool ok = RunFirmwareUpdate();
    // Repeats until an update succeeds or the answer is anything but Yes.
    while (!ok && !Update.declined) {
        std::string question = Update.last_status + " Firmware update failed. Retry?";
        if (ShowMessageDialog(question, kDialogConfirmation, kButtonsYesNo, 0) == kAnswerYes)
            ok = RunFirmwareUpdate();
        else
            Update.declined = true;
    }
    if (ok)
        Update.done = true;
    return ok;
}

bool FindNewestFirmwareImage()
{
    Update.newest = Update.first_best = Update.second_best = 0;
    Update.newest_file.clear();
    Update.first_file.clear();
    Update.second_file.clear();
    Update.from_second = false;
    std::string main = TrimText(pattern(0)), second = TrimText(pattern(1));
    // No patterns at all, or "0.00" in both places, means that there is no image to look for.
    if ((main.empty() && second.empty()) || (main == "0.00" && second == "0.00"))
        return false;
    // This class has two patterns, and a match of the second wins even when its version is lower:
    // with 310 from the first and 205 from the second, `newest` becomes 205. from_second tells
    // which one was used.
    if (Update.update_class == 2) {
        best_version(pattern(0), Update.first_best, Update.first_file);
        best_version(pattern(1), Update.second_best, Update.second_file);
        if (Update.second_best != 0) {
            Update.newest = Update.second_best;
            Update.newest_file = Update.second_file;
            Update.from_second = true;
        } else {
            Update.newest = Update.first_best;
            Update.newest_file = Update.first_file;
        }
    } else {
        best_version(pattern(0), Update.newest, Update.newest_file);
    }
    return Update.newest != 0;
}

bool RunFirmwareUpdate()
{
    if (Update.newest == 0)
        return false;
    bool ok = false;
    try {
        // OSBDM pods take a path of their own, so the form and the success report below are
        // skipped for them; a failure is reported at the end for both paths.
        if (OsbdmPod()) {
            ok = UpdateOsbdmFirmware();
        } else {
            ShowUpdateForm();
            SetUpdateStatus(kNotice);
            SetUpdateStatus("");
            switch (Update.update_class) {
            case 0: ok = UpdateParallelCable(); break;
            case 1: ok = UpdateUsbPod(); break;
            case 2: ok = UpdateProgrammerPod(); break;
            // An unknown class leaves ok false and is reported as a failure.
            default: break;
            }
            if (ok) {
                SetUpdateStatus(" ");
                SetUpdateStatus("All steps completed successfully.");
                ReportUpdateSuccess();
            }
        }
    } catch (...) {
        // An exception counts as a failed update, even one thrown while the success was being
        // reported. The reports below are guarded as well, so the caller gets a plain false and
        // can offer a retry.
        ok = false;
        try {
            SetUpdateStatus("Error.");
        } catch (...) {
        }
    }
    if (!ok) {
        try {
            ReportUpdateFailure();
        } catch (...) {
        }
    }
    return ok;
}

void ResetUpdateState()
{
    // Replaces the whole state, which also forgets a refused update. The form object stays, so its
    // fields are reset one by one.
    Update = UpdateState{};
    status_lines.clear();
    host_folder_override.clear();
    UsbArrivalDelayMs = 0;
    std::memset(LogicImage, 0, sizeof LogicImage);
    ProgressForm& f = UpdateForm();
    f.visible = false;
    f.colour = 0;
    f.picture = -1;
    f[ProgressForm::StatusLabel].text.clear();
}

}  // namespace bdmpod

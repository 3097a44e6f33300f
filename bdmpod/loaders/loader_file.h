// The files the loaders read: a whole file taken into memory when it opens,
// then read byte by byte, in blocks or line by line. Nothing here raises: a
// file that cannot be read whole does not open, and a read at the end
// delivers nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bdmpod::loaders {

class LoaderFile {
public:
    // Opens the file and reads it whole; false when it cannot be read.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return open_; }

    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const { return static_cast<int64_t>(at_); }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    // A position outside the file puts the cursor at its end.
    void Seek(int64_t position);
    // One byte; false at the end (the byte is left as it was).
    bool ReadByte(uint8_t& byte);
    // Up to `count` bytes into `out`; the number delivered.
    size_t Read(uint8_t* out, size_t count);
    // The next line without its line end (LF, CR LF or CR); false at the end.
    bool ReadLine(std::string& line);

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
    bool open_ = false;
};

// The name as it stands when such a file exists; otherwise a file of the
// same directory whose name differs only in letter case (the first in
// sorted order), so names written for case-blind file systems are found;
// otherwise the name as given.
std::string FindFileIgnoringCase(const std::string& name);
// FileExistsNoWildcards after the letter-case search; `name` becomes the
// name found.
bool ExistingFile(std::string& name);

// The shared load error of a name that exists but is no file to load: a
// directory, FIFO or device (kLoadNotRegular) or an empty file
// (kLoadEmptyFile); 0 when it is a file with bytes, or nothing by that name
// exists (the loader then tries its other names).
uint8_t UnusableFileError(const std::string& name);
// The text of a shared load error (kLoadReadFailure, kLoadNotRegular,
// kLoadEmptyFile) naming `name`; empty for the loader's own codes.
std::string SharedErrorText(uint8_t code, const std::string& name);
// That text as the load's error text; false for the loader's own codes.
bool SetSharedErrorText(uint8_t code, const std::string& name);

// Test seam: the next `count` opens fail as a failing read would.
void FailFileReadsForTest(int count);

}  // namespace bdmpod::loaders

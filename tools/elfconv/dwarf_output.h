// The ELF file being built: bytes appended in order, multi-byte fields in the
// target byte order, LEB128 encoders, and patching of fields whose values are
// known only later (lengths, offsets).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class DwarfOutput {
public:
    void set_little_endian(bool little) { little_ = little; }
    bool little_endian() const { return little_; }

    size_t position() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

    void byte(uint32_t v) { bytes_.push_back(uint8_t(v)); }
    void append(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void text(std::string_view s) {  // the text and its terminator
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
    }
    void u16(uint32_t v);
    void u32(uint32_t v);
    void uleb(uint32_t v);
    void sleb(int32_t v);
    void patch_u16(size_t at, uint32_t v);
    void patch_u32(size_t at, uint32_t v);

private:
    std::vector<uint8_t> bytes_;
    bool little_ = false;
};

// LEB128 as DWARF 2 defines it.
size_t uleb128_size(uint32_t v);
size_t sleb128_size(int32_t v);
void append_uleb128(std::vector<uint8_t>& out, uint32_t v);
void append_sleb128(std::vector<uint8_t>& out, int32_t v);

// Values stored in a byte order (EI_DATA 1: least significant byte first).
uint32_t load_target_u32(const uint8_t* p, bool little);
uint16_t load_target_u16(const uint8_t* p, bool little);
void store_target_u32(uint8_t* p, uint32_t v, bool little);
void store_target_u16(uint8_t* p, uint32_t v, bool little);

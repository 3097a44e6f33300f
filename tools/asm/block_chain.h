// A growing byte store made of 1024-byte blocks, in which section data and
// relocation flows wait for the object writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

class BlockChain {
public:
    static constexpr size_t kBlockSize = 1024;

    void append(uint8_t byte) {
        if (left_ == 0) return append_across(&byte, 1);
        (*blocks_.back())[kBlockSize - left_] = byte;
        --left_;
    }
    void append(const uint8_t* bytes, size_t count) {
        if (count <= left_ && count <= 4) {
            // A value's few bytes: no copy call.
            uint8_t* to = blocks_.back()->data() + (kBlockSize - left_);
            for (size_t i = 0; i < count; ++i) to[i] = bytes[i];
            left_ -= count;
            return;
        }
        append_across(bytes, count);
    }
    // Copies `count` bytes, starting new blocks as they fill (out of line: the
    // inline appends above stay small).
    [[gnu::noinline]] void append_across(const uint8_t* bytes, size_t count) {
        while (count > 0) {
            if (left_ == 0) {
                blocks_.push_back(std::make_unique<std::array<uint8_t, kBlockSize>>());
                left_ = kBlockSize;
            }
            size_t n = count < left_ ? count : left_;
            std::memcpy(blocks_.back()->data() + (kBlockSize - left_), bytes, n);
            left_ -= n;
            bytes += n;
            count -= n;
        }
    }
    size_t size() const { return blocks_.empty() ? 0 : blocks_.size() * kBlockSize - left_; }
    void clear() {
        blocks_.clear();
        left_ = 0;
    }
    // The stored bytes in order (copied out for the object writer and tests).
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        out.reserve(size());
        for (size_t i = 0; i < blocks_.size(); ++i) {
            size_t n = (i + 1 == blocks_.size()) ? kBlockSize - left_ : kBlockSize;
            out.insert(out.end(), blocks_[i]->begin(), blocks_[i]->begin() + n);
        }
        return out;
    }
    // Writes every block (the last one's used part); returns the byte count
    // written, which is short of size() when the file failed.
    size_t write_to(std::FILE* file) const {
        size_t written = 0;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            size_t n = (i + 1 == blocks_.size()) ? kBlockSize - left_ : kBlockSize;
            written += std::fwrite(blocks_[i]->data(), 1, n, file);
        }
        return written;
    }

private:
    std::vector<std::unique_ptr<std::array<uint8_t, kBlockSize>>> blocks_;
    size_t left_ = 0;
};

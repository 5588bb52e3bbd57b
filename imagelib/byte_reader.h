// Bounds-checked little-endian reads over bytes that came from outside
// (files, network, blocks handed over by other modules). Reads past the end
// give 0 and Span() gives null, so a parser never touches memory it was not
// given; callers check Has() where a short read must fail rather than read 0.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    size_t Size() const { return size_; }

    // True when [offset, offset + count) lies inside the bytes.
    bool Has(size_t offset, size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    const uint8_t* Span(size_t offset, size_t count) const {
        return Has(offset, count) ? data_ + offset : nullptr;
    }

    uint8_t Byte(size_t offset) const { return Has(offset, 1) ? data_[offset] : 0; }

    uint16_t WordLE(size_t offset) const {
        if (!Has(offset, 2)) return 0;
        return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }

    uint32_t DWordLE(size_t offset) const {
        if (!Has(offset, 4)) return 0;
        return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
               static_cast<uint32_t>(data_[offset + 2]) << 16 | static_cast<uint32_t>(data_[offset + 3]) << 24;
    }

    int32_t IntLE(size_t offset) const { return static_cast<int32_t>(DWordLE(offset)); }

private:
    const uint8_t* data_;
    size_t size_;
};

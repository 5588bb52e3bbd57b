// Helpers for the image library's tests: owned handles and pixel access
// written independently of the library's own pixel code.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/qvdib7.h"

namespace dibtest {

// A DibHandle freed when it goes out of scope.
class Dib {
public:
    Dib() = default;
    explicit Dib(DibHandle h) : h_(h) {}
    ~Dib() { reset(); }
    Dib(Dib&& o) noexcept : h_(o.release()) {}
    Dib& operator=(Dib&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    DibHandle get() const { return h_; }
    DibHandle release() {
        DibHandle h = h_;
        h_ = nullptr;
        return h;
    }
    void reset(DibHandle h = nullptr) {
        if (h_ != nullptr && h_ != h) GlobalFree(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != nullptr; }

private:
    DibHandle h_ = nullptr;
};

// A copy of a block's bytes, read through plain header arithmetic.
struct Snapshot {
    std::vector<uint8_t> bytes;

    explicit Snapshot(DibHandle h) {
        const SIZE_T n = GlobalSize(h);
        const void* p = GlobalLock(h);
        if (p != nullptr) {
            bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            GlobalUnlock(h);
        }
    }
    const BITMAPINFOHEADER& header() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data()); }
    int width() const { return header().biWidth; }
    int height() const { return header().biHeight; }
    int bits() const { return header().biBitCount; }
    uint32_t colors() const {
        if (header().biClrUsed != 0) return header().biClrUsed;
        return bits() <= 8 ? 1u << bits() : 0;
    }
    size_t stride() const { return ((static_cast<size_t>(width()) * bits() + 31) / 32) * 4; }
    size_t tableOffset() const { return 40 + (header().biCompression == BI_BITFIELDS ? 12 : 0); }
    size_t pixelOffset() const { return tableOffset() + colors() * 4; }
    const uint8_t* entry(uint32_t i) const { return bytes.data() + tableOffset() + 4 * i; }
    // Row counted from the top of the picture.
    const uint8_t* rowFromTop(int top) const {
        return bytes.data() + pixelOffset() + stride() * static_cast<size_t>(height() - 1 - top);
    }
    // Colour index, or blue | green << 8 | red << 16 (| alpha << 24) of a pixel.
    uint32_t pixel(int x, int top) const {
        const uint8_t* r = rowFromTop(top);
        switch (bits()) {
        case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
        case 4: return x % 2 == 0 ? r[x / 2] >> 4 : r[x / 2] & 15;
        case 8: return r[x];
        case 16: return r[2 * x] | r[2 * x + 1] << 8;
        case 24: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
        default: return r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16 | static_cast<uint32_t>(r[4 * x + 3]) << 24;
        }
    }
    // The filler bytes at the end of a row, which must stay 0.
    bool fillerIsZero() const {
        const size_t used = (static_cast<size_t>(width()) * bits() + 7) / 8;
        for (int t = 0; t < height(); ++t) {
            const uint8_t* r = rowFromTop(t);
            for (size_t i = used; i < stride(); ++i)
                if (r[i] != 0) return false;
            // Unused low bits of the last byte of a 1- or 4-bit row.
            const int spare = static_cast<int>(used * 8 - static_cast<size_t>(width()) * bits());
            if (spare > 0 && (r[used - 1] & ((1 << spare) - 1)) != 0) return false;
        }
        return true;
    }
};

// Writes a pixel value (as Snapshot::pixel reads it) into a locked image.
inline void SetPixel(DibHandle h, int x, int top, uint32_t v) {
    auto* block = static_cast<uint8_t*>(GlobalLock(h));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(block);
    const int bits = hdr->biBitCount;
    const uint32_t colors = hdr->biClrUsed ? hdr->biClrUsed : (bits <= 8 ? 1u << bits : 0);
    const size_t stride = ((static_cast<size_t>(hdr->biWidth) * bits + 31) / 32) * 4;
    uint8_t* r = block + 40 + colors * 4 + stride * static_cast<size_t>(hdr->biHeight - 1 - top);
    switch (bits) {
    case 1: r[x / 8] = static_cast<uint8_t>((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
    case 4:
        r[x / 2] = static_cast<uint8_t>(x % 2 == 0 ? (r[x / 2] & 0x0F) | (v << 4) : (r[x / 2] & 0xF0) | (v & 15));
        break;
    case 8: r[x] = static_cast<uint8_t>(v); break;
    case 16: std::memcpy(r + 2 * x, &v, 2); break;
    case 24: std::memcpy(r + 3 * x, &v, 3); break;
    default: std::memcpy(r + 4 * x, &v, 4);
    }
    GlobalUnlock(h);
}

inline void SetEntry(DibHandle h, uint32_t i, uint8_t red, uint8_t green, uint8_t blue) {
    auto* block = static_cast<uint8_t*>(GlobalLock(h));
    uint8_t* e = block + 40 + 4 * i;
    e[0] = blue;
    e[1] = green;
    e[2] = red;
    GlobalUnlock(h);
}

// A deterministic pixel value that fits `bits` (distinct neighbours).
inline uint32_t PatternValue(int bits, int x, int top) {
    const uint32_t v = static_cast<uint32_t>(x * 7 + top * 13 + 3) * 2654435761u;
    switch (bits) {
    case 1: return (x + top) % 2;
    case 4: return (v >> 7) & 15;
    case 8: return (v >> 9) & 255;
    case 16: return (v >> 5) & 0xFFFF;
    case 24: return (v >> 3) & 0xFFFFFF;
    default: return v;
    }
}

// A new image filled with PatternValue and, up to 8 bits, a colour table of
// distinct colours.
inline Dib PatternImage(int width, int height, int bits) {
    Dib d(CreateDIB(static_cast<DWORD>(width), height, bits));
    if (!d) return d;
    if (bits <= 8)
        for (uint32_t i = 0; i < (1u << bits); ++i)
            SetEntry(d.get(), i, static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 11 + 5));
    for (int t = 0; t < height; ++t)
        for (int x = 0; x < width; ++x) SetPixel(d.get(), x, t, PatternValue(bits, x, t));
    return d;
}

}  // namespace dibtest

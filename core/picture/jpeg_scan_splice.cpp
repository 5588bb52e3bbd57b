#include "core/picture/jpeg_scan_splice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/picture/jpeg_mask.h"

namespace {

// Natural-order position of each zigzag position.
constexpr uint8_t kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example tables of the JPEG standard (K.3), which a camera's Motion
// JPEG frames use without sending them.
constexpr uint8_t kDcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kAcLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLumaValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr uint8_t kAcChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChromaValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr int kLookBits = 9;
constexpr int kSkipBits = 10;
constexpr uint16_t kSkipEnd = 1 << 10;
constexpr int kMaxComponents = 3;
constexpr int kMaxBlocksInMcu = 10;

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// One Huffman table, for reading the scan and for writing new blocks.
struct HuffTable {
    bool present = false;
    uint8_t bits[16] = {};  // codes of each length 1..16
    uint8_t values[256] = {};
    int count = 0;
    // Reading: the symbol and length of every 9-bit prefix whose code is
    // that short; longer codes by the canonical bounds.
    uint16_t look[1 << kLookBits] = {};  // length << 8 | symbol; 0 = longer
    int32_t maxCode[18] = {};            // largest code of each length, -1 none
    int32_t valueOffset[18] = {};
    // Passing over an AC coefficient: for every 10-bit prefix that holds a
    // whole code and its value bits, the bits to pass (low 5 bits), the
    // coefficients it advances (next 5 bits) and whether it ends the block
    // (bit 10); 0 when the prefix does not hold them.
    uint16_t skip[1 << kSkipBits] = {};
    // Writing: each symbol's code and length (0 = no code).
    uint16_t code[256] = {};
    uint8_t size[256] = {};

    // False for a table that is no prefix code.
    bool Build(const uint8_t* lengths, const uint8_t* symbols, int n, bool dc) {
        *this = HuffTable{};
        std::memcpy(bits, lengths, sizeof bits);
        int total = 0;
        for (int l = 0; l < 16; ++l) total += bits[l];
        if (total != n || n > 256 || n == 0) return false;
        std::memcpy(values, symbols, static_cast<size_t>(n));
        count = n;
        int32_t next = 0;
        int k = 0;
        for (int l = 1; l <= 16; ++l) {
            valueOffset[l] = k - next;
            for (int i = 0; i < bits[l - 1]; ++i, ++k, ++next) {
                const uint8_t symbol = values[k];
                if (dc && symbol > 11) return false;
                if (size[symbol]) return false;  // a symbol with two codes
                code[symbol] = static_cast<uint16_t>(next);
                size[symbol] = static_cast<uint8_t>(l);
                if (l <= kLookBits) {
                    const int shift = kLookBits - l;
                    for (int fill = 0; fill < (1 << shift); ++fill)
                        look[(next << shift) | fill] = static_cast<uint16_t>(l << 8 | symbol);
                }
                const int run = symbol >> 4, bitsOfValue = symbol & 15;
                if (!dc && l + bitsOfValue <= kSkipBits) {
                    uint16_t e = static_cast<uint16_t>(l + bitsOfValue);
                    // Without value bits only sixteen zeros go on; any other
                    // such symbol ends the block.
                    if (bitsOfValue == 0 && run != 15) e |= kSkipEnd;
                    else e |= static_cast<uint16_t>((bitsOfValue ? run + 1 : 16) << 5);
                    const int shift = kSkipBits - l;
                    for (int fill = 0; fill < (1 << shift); ++fill) skip[(next << shift) | fill] = e;
                }
            }
            maxCode[l] = bits[l - 1] ? next - 1 : -1;
            // Codes of one length must fit it, short of the all-ones code
            // (as libjpeg, which decoded the frame for the view, holds).
            if (next >= (1 << l)) return false;
            next <<= 1;
        }
        maxCode[17] = 0x7fffffff;
        present = true;
        return true;
    }

    // Gives codes to the symbols of `wanted` that have none, as long as the
    // code space the table leaves free holds them: 16-bit codes after every
    // existing one, so no existing code changes and the frame's own bits
    // still read the same. (An optimised table has codes only for the
    // symbols its picture used.)
    void AddSymbols(const uint8_t* wanted, int n, bool dc) {
        uint8_t lengths[16];
        uint8_t symbols[256];
        std::memcpy(lengths, bits, sizeof lengths);
        std::memcpy(symbols, values, static_cast<size_t>(count));
        int total = count;
        // The first free 16-bit code.
        uint32_t next = 0;
        for (int l = 0; l < 16; ++l) next = (next + lengths[l]) << (l < 15 ? 1 : 0);
        bool added = false;
        for (int i = 0; i < n && total < 256; ++i) {
            if (size[wanted[i]]) continue;
            bool listed = false;
            for (int k = count; k < total; ++k) listed = listed || symbols[k] == wanted[i];
            // The all-ones code stays unused.
            if (listed || next + 1 >= 0xFFFF || lengths[15] == 255) continue;
            symbols[total++] = wanted[i];
            ++lengths[15];
            ++next;
            added = true;
        }
        if (added) {
            HuffTable grown;
            if (grown.Build(lengths, symbols, total, dc)) *this = grown;
        }
    }
};

// Symbols new blocks may need, the likeliest first.
struct WantedSymbols {
    uint8_t dc[12];
    uint8_t ac[162];
    WantedSymbols() {
        for (int i = 0; i < 12; ++i) dc[i] = static_cast<uint8_t>(i);
        int n = 0;
        ac[n++] = 0x00;  // end of block
        ac[n++] = 0xF0;  // sixteen zeros
        for (int size = 1; size <= 10; ++size)
            for (int run = 0; run <= 15; ++run) ac[n++] = static_cast<uint8_t>(run << 4 | size);
    }
};

// Bits of the scan's data without stuffing, read from the most significant
// bit of each byte; the next bit is the top bit of the buffer. Reading past
// the end gives zeros and is remembered.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t begin, size_t end) : data_(data), pos_(begin), end_(end) {}

    [[gnu::always_inline]] uint32_t Peek(int n) {
        if (count_ < n) [[unlikely]] Fill();
        return static_cast<uint32_t>(buffer_ >> (64 - n));
    }
    [[gnu::always_inline]] void Skip(int n) {
        buffer_ <<= n;
        count_ -= n;
    }
    [[gnu::always_inline]] uint32_t Take(int n) {
        if (n == 0) return 0;
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // Bit position of the next bit, counted from the data's start.
    size_t Position() const { return pos_ * 8 - static_cast<size_t>(count_) + overrunBits_; }
    bool Overrun() const { return Position() > end_ * 8; }

    // The next symbol of a table; -1 when the bits are no code of it.
    [[gnu::always_inline]] int Decode(const HuffTable& t) {
        const uint16_t e = t.look[Peek(kLookBits)];
        if (e) {
            Skip(e >> 8);
            return e & 0xFF;
        }
        int l = kLookBits + 1;
        int32_t c = static_cast<int32_t>(Peek(16) >> (16 - l));
        while (l <= 16 && c > t.maxCode[l]) {
            ++l;
            c = static_cast<int32_t>(Peek(16) >> (16 - l));
        }
        if (l > 16) return -1;
        Skip(l);
        const int index = c + t.valueOffset[l];
        return index >= 0 && index < t.count ? t.values[index] : -1;
    }

private:
    // Inlined like the rest, so that no call takes the reader's address and
    // its state can stay in registers.
    [[gnu::always_inline]] void Fill() {
        if (pos_ + 8 <= end_) [[likely]] {
            // Whole bytes up to the buffer's room; the bits loaded past them
            // are the data's next bits, loaded again next time.
            uint64_t v = 0;
            for (int i = 0; i < 8; ++i) v = v << 8 | data_[pos_ + static_cast<size_t>(i)];
            buffer_ |= v >> count_;
            const int bytes = (63 - count_) >> 3;
            pos_ += static_cast<size_t>(bytes);
            count_ += 8 * bytes;
            return;
        }
        FillAtEnd();
    }
    [[gnu::always_inline]] void FillAtEnd() {
        while (count_ <= 56) {
            uint64_t byte = 0;
            if (pos_ < end_) {
                byte = data_[pos_++];
            } else {
                overrunBits_ += 8;
            }
            buffer_ |= byte << (56 - count_);
            count_ += 8;
        }
    }

    const uint8_t* data_;
    size_t pos_;
    size_t end_;
    uint64_t buffer_ = 0;
    int count_ = 0;
    size_t overrunBits_ = 0;
};

inline int Extend(uint32_t v, int s) {
    return s == 0 ? 0 : (v < (1u << (s - 1)) ? static_cast<int>(v) - (1 << s) + 1 : static_cast<int>(v));
}

inline int Category(int v) {
    unsigned a = static_cast<unsigned>(v < 0 ? -v : v);
    int s = 0;
    while (a) {
        ++s;
        a >>= 1;
    }
    return s;
}

// Output bits with stuffing, gathered into a staging buffer and handed to
// the masker in pieces.
class BitWriter {
public:
    explicit BitWriter(JpegMasker& out) : out_(out) {}
    ~BitWriter() = default;

    void Put(uint32_t bits, int n) {
        if (n == 0) return;
        acc_ = (acc_ << n) | (bits & ((n == 32) ? 0xFFFFFFFFu : ((1u << n) - 1)));
        count_ += n;
        while (count_ >= 8) {
            const uint8_t byte = static_cast<uint8_t>(acc_ >> (count_ - 8));
            count_ -= 8;
            if (staged_ + 2 > sizeof stage_) Drain();
            stage_[staged_++] = byte;
            if (byte == 0xFF) stage_[staged_++] = 0;
        }
    }
    // To a byte's end with one-bits, as before a marker.
    void Pad() {
        if (count_ > 0) Put((1u << (8 - count_)) - 1, 8 - count_);
    }
    void Marker(uint8_t code) {
        Emit(0xFF);
        Emit(code);
    }
    // Blocks written straight out take no alignment room.
    void Slot(int, uint16_t, uint8_t) {}
    // Bits waiting for their byte: the output's position modulo 8.
    int Pending() const { return count_; }
    // Stuffed bytes as they stand, at a byte boundary.
    void Raw(const uint8_t* bytes, size_t n) {
        if (count_ != 0) {
            ok_ = false;  // would tear the bits apart: the frame fails
            return;
        }
        if (staged_ + n > sizeof stage_) {
            ok_ = ok_ && out_.Append(stage_, staged_) && out_.Append(bytes, n);
            staged_ = 0;
            return;
        }
        std::memcpy(stage_ + staged_, bytes, n);
        staged_ += n;
    }
    bool Flush() {
        const bool ok = ok_ && out_.Append(stage_, staged_);
        staged_ = 0;
        return ok;
    }

private:
    void Drain() {
        ok_ = ok_ && out_.Append(stage_, staged_);
        staged_ = 0;
    }
    void Emit(uint8_t byte) {
        if (staged_ == sizeof stage_) Drain();
        stage_[staged_++] = byte;
    }

    JpegMasker& out_;
    uint64_t acc_ = 0;
    int count_ = 0;
    uint8_t stage_[8192];
    size_t staged_ = 0;
    bool ok_ = true;
};

// New MCUs held until their length is known, so that sixteen-zero symbols
// can bring them to the byte alignment of the source's bits that follow
// them: those are then copied as the bytes they are. The bits are kept
// without stuffing, most significant first.
class RunBuffer {
public:
    void Clear() {
        words_.clear();
        slots_.clear();
        acc_ = 0;
        bits_ = 0;
    }
    bool Empty() const { return bits_ == 0; }
    void Put(uint32_t bits, int n) {
        if (n == 0) return;
        const int used = static_cast<int>(bits_ & 63);
        const uint64_t v = static_cast<uint64_t>(bits) & ((uint64_t{1} << n) - 1);
        if (used + n <= 64) {
            acc_ |= v << (64 - used - n);
            if (used + n == 64) {
                words_.push_back(acc_);
                acc_ = 0;
            }
        } else {
            const int first = 64 - used;
            acc_ |= v >> (n - first);
            words_.push_back(acc_);
            acc_ = v << (64 - (n - first));
        }
        bits_ += static_cast<uint64_t>(n);
    }
    void Slot(int most, uint16_t code, uint8_t length) {
        if (most > 0 && slots_.size() < kMaxSlots)
            slots_.push_back(SlotPlace{bits_, static_cast<uint8_t>(most), code, length});
    }

    // Writes the run out with as few added symbols as bring the output to
    // `alignment` (bits modulo 8) after it; false (written without them)
    // when the room does not allow it.
    bool WriteAligned(BitWriter& w, int alignment) {
        const int wanted = ((alignment - w.Pending() - static_cast<int>(bits_ & 7)) % 8 + 8) % 8;
        if (wanted == 0) {
            WriteBits(w, 0, bits_);
            return true;
        }
        // The symbols' lengths differ by table only: how many of each length
        // (at most seven count, modulo 8) give the residue with the fewest.
        int lengths[4] = {}, room[4] = {}, kinds = 0;
        for (const SlotPlace& slot : slots_) {
            int k = 0;
            while (k < kinds && lengths[k] != slot.length) ++k;
            if (k == kinds) {
                if (kinds == 4) continue;
                lengths[kinds++] = slot.length;
            }
            room[k] += slot.most;
        }
        int take[4] = {}, bestTake[4] = {}, bestCount = 1 << 20;
        const auto search = [&](auto& self, int k, int residue, int count) -> void {
            if (count >= bestCount) return;
            if (k == kinds) {
                if (residue == wanted) {
                    bestCount = count;
                    std::memcpy(bestTake, take, sizeof take);
                }
                return;
            }
            for (int c = 0; c < 8 && c <= room[k]; ++c) {
                take[k] = c;
                self(self, k + 1, (residue + c * lengths[k]) % 8, count + c);
            }
            take[k] = 0;
        };
        search(search, 0, 0, 0);
        if (bestCount == 1 << 20) {
            WriteBits(w, 0, bits_);
            return false;
        }
        uint64_t at = 0;
        for (const SlotPlace& slot : slots_) {
            int k = 0;
            while (k < kinds && lengths[k] != slot.length) ++k;
            if (k == kinds || bestTake[k] == 0) continue;
            const int m = bestTake[k] < slot.most ? bestTake[k] : slot.most;
            bestTake[k] -= m;
            WriteBits(w, at, slot.bit);
            for (int i = 0; i < m; ++i) w.Put(slot.code, slot.length);
            at = slot.bit;
        }
        WriteBits(w, at, bits_);
        return true;
    }

private:
    static constexpr size_t kMaxSlots = 256;
    struct SlotPlace {
        uint64_t bit;  // the ZRLs go here (before an end of block)
        uint8_t most;
        uint16_t code;
        uint8_t length;
    };

    uint64_t Word(size_t i) const { return i < words_.size() ? words_[i] : acc_; }

    void WriteBits(BitWriter& w, uint64_t from, uint64_t to) const {
        while (from < to) {
            const int n = static_cast<int>(to - from < 32 ? to - from : 32);
            const size_t word = static_cast<size_t>(from >> 6);
            const int offset = static_cast<int>(from & 63);
            // The 32 bits from `from` (across two words where need be).
            uint64_t window = Word(word) << offset;
            if (offset > 32) window |= Word(word + 1) >> (64 - offset);
            w.Put(static_cast<uint32_t>(window >> (64 - n)), n);
            from += static_cast<uint64_t>(n);
        }
    }

    std::vector<uint64_t> words_;
    uint64_t acc_ = 0;
    uint64_t bits_ = 0;
    std::vector<SlotPlace> slots_;
};

// Copies the bits [from, to) of data without stuffing.
void CopyBits(const uint8_t* data, size_t size, size_t from, size_t to, BitWriter& w) {
    while (from < to) {
        const int n = static_cast<int>(to - from < 24 ? to - from : 24);
        const size_t byte = from >> 3;
        uint32_t window = 0;
        for (int i = 0; i < 4; ++i) window = window << 8 | (byte + i < size ? data[byte + i] : 0);
        const int offset = static_cast<int>(from & 7);
        w.Put((window >> (32 - offset - n)) & ((1u << n) - 1), n);
        from += static_cast<size_t>(n);
    }
}

struct Component {
    int id = 0;
    int h = 1, v = 1;
    int quantTable = 0;
    int dcTable = 0, acTable = 0;
    int kind = 0;
};

struct Frame {
    int width = 0, height = 0;
    int count = 0;
    Component components[kMaxComponents];
    int maxH = 1, maxV = 1;
    uint16_t quant[4][64] = {};  // natural order
    bool quantPresent[4] = {};
    HuffTable dc[4], ac[4];
    int restartInterval = 0;
    int scanOrder[kMaxComponents] = {};  // SOF index of each scan component
    bool sawJfif = false, sawAdobe = false;
    int adobeTransform = -1;
    size_t sosOffset = 0, sosLength = 0;  // the SOS segment
    size_t dataStart = 0;
};

// Reads the segments before the scan; false for anything this way does not
// handle. Keeps where the segments to carry over are.
bool ParseHeader(const uint8_t* d, size_t size, Frame& f, std::vector<std::pair<size_t, size_t>>& keep) {
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    bool sawFrame = false;
    size_t at = 2;
    while (true) {
        if (at + 4 > size || d[at] != 0xFF) return false;
        size_t m = at + 1;
        while (m < size && d[m] == 0xFF) ++m;
        if (m + 2 >= size) return false;
        const uint8_t marker = d[m];
        const size_t length = BigEndian16(d + m + 1);
        if (length < 2 || length > size - (m + 1)) return false;
        const uint8_t* p = d + m + 3;
        const size_t n = length - 2;
        const size_t segment = m - 1, segmentEnd = m + 1 + length;
        switch (marker) {
            case 0xC0:
            case 0xC1: {  // baseline and extended sequential, Huffman
                if (sawFrame || n < 6 || p[0] != 8) return false;
                f.height = BigEndian16(p + 1);
                f.width = BigEndian16(p + 3);
                f.count = p[5];
                if (f.width <= 0 || f.height <= 0 || (f.count != 1 && f.count != 3) ||
                    n != 6 + 3 * static_cast<size_t>(f.count))
                    return false;
                for (int i = 0; i < f.count; ++i) {
                    Component& c = f.components[i];
                    c.id = p[6 + 3 * i];
                    c.h = p[7 + 3 * i] >> 4;
                    c.v = p[7 + 3 * i] & 15;
                    c.quantTable = p[8 + 3 * i];
                    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantTable > 3) return false;
                    if (c.h > f.maxH) f.maxH = c.h;
                    if (c.v > f.maxV) f.maxV = c.v;
                    c.kind = f.count == 1 ? 0 : i;
                }
                sawFrame = true;
                keep.emplace_back(segment, segmentEnd);
                break;
            }
            case 0xDB: {  // quantisation tables
                size_t k = 0;
                while (k < n) {
                    const int precision = p[k] >> 4, table = p[k] & 15;
                    const size_t entries = precision ? 128 : 64;
                    if (precision > 1 || table > 3 || k + 1 + entries > n) return false;
                    for (int i = 0; i < 64; ++i)
                        f.quant[table][kNaturalOrder[i]] =
                            precision ? BigEndian16(p + k + 1 + 2 * i) : static_cast<uint16_t>(p[k + 1 + i]);
                    f.quantPresent[table] = true;
                    k += 1 + entries;
                }
                keep.emplace_back(segment, segmentEnd);
                break;
            }
            case 0xC4: {  // Huffman tables
                size_t k = 0;
                while (k < n) {
                    if (k + 17 > n) return false;
                    const int cls = p[k] >> 4, table = p[k] & 15;
                    if (cls > 1 || table > 3) return false;
                    int total = 0;
                    for (int i = 0; i < 16; ++i) total += p[k + 1 + i];
                    if (k + 17 + static_cast<size_t>(total) > n) return false;
                    HuffTable& t = cls ? f.ac[table] : f.dc[table];
                    if (!t.Build(p + k + 1, p + k + 17, total, cls == 0)) return false;
                    k += 17 + static_cast<size_t>(total);
                }
                // Written anew from the tables (which may gain codes).
                break;
            }
            case 0xDD:  // restart interval
                if (n != 2) return false;
                f.restartInterval = BigEndian16(p);
                keep.emplace_back(segment, segmentEnd);
                break;
            case 0xE0:
                if (n >= 5 && std::memcmp(p, "JFIF", 5) == 0) f.sawJfif = true;
                break;
            case 0xEE:
                if (n >= 12 && std::memcmp(p, "Adobe", 5) == 0) {
                    f.sawAdobe = true;
                    f.adobeTransform = p[11];
                }
                break;
            case 0xDA: {  // the scan
                if (!sawFrame || n < 1) return false;
                const int ns = p[0];
                if (ns != f.count || n != 4 + 2 * static_cast<size_t>(ns)) return false;
                for (int i = 0; i < ns; ++i) {
                    int index = -1;
                    for (int c = 0; c < f.count; ++c)
                        if (f.components[c].id == p[1 + 2 * i]) index = c;
                    if (index < 0) return false;
                    for (int j = 0; j < i; ++j)
                        if (f.scanOrder[j] == index) return false;
                    f.scanOrder[i] = index;
                    f.components[index].dcTable = p[2 + 2 * i] >> 4;
                    f.components[index].acTable = p[2 + 2 * i] & 15;
                    if (f.components[index].dcTable > 3 || f.components[index].acTable > 3) return false;
                }
                const uint8_t* tail = p + 1 + 2 * ns;
                if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return false;
                f.sosOffset = segment;
                f.sosLength = segmentEnd - segment;
                f.dataStart = segmentEnd;
                return true;
            }
            default:
                // Comments and application segments are left behind (they
                // may hold thumbnails); any other marker before the scan is
                // one this way does not know.
                if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) return false;
                break;
        }
        at = segmentEnd;
    }
}

// The tables a frame without Huffman tables uses (as Motion JPEG cameras
// send them), and codes for what new blocks may need.
void CompleteTables(Frame& f) {
    static const WantedSymbols wanted;
    for (int i = 0; i < f.count; ++i) {
        const Component& c = f.components[i];
        HuffTable& dc = f.dc[c.dcTable];
        HuffTable& ac = f.ac[c.acTable];
        if (!dc.present && c.dcTable <= 1) dc.Build(c.dcTable ? kDcChromaBits : kDcLumaBits, kDcValues, 12, true);
        if (!ac.present && c.acTable <= 1)
            ac.Build(c.acTable ? kAcChromaBits : kAcLumaBits, c.acTable ? kAcChromaValues : kAcLumaValues, 162, false);
        if (dc.present) dc.AddSymbols(wanted.dc, 12, true);
        if (ac.present) ac.AddSymbols(wanted.ac, 162, false);
    }
}

// The scan's tables, as one DHT segment.
bool AppendHuffTables(JpegMasker& out, const Frame& f) {
    const HuffTable* tables[8];
    int classes[8], ids[8], n = 0;
    size_t length = 2;
    for (int cls = 0; cls < 2; ++cls)
        for (int id = 0; id < 4; ++id) {
            bool used = false;
            for (int i = 0; i < f.count; ++i)
                used = used || (cls ? f.components[i].acTable : f.components[i].dcTable) == id;
            const HuffTable& t = cls ? f.ac[id] : f.dc[id];
            if (!used || !t.present) continue;
            tables[n] = &t;
            classes[n] = cls;
            ids[n++] = id;
            length += 17 + static_cast<size_t>(t.count);
        }
    const uint8_t head[4] = {0xFF, 0xC4, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    if (length > 0xFFFF || !out.Append(head, sizeof head)) return false;
    for (int i = 0; i < n; ++i) {
        const uint8_t which = static_cast<uint8_t>(classes[i] << 4 | ids[i]);
        if (!out.Append(&which, 1) || !out.Append(tables[i]->bits, 16) ||
            !out.Append(tables[i]->values, static_cast<size_t>(tables[i]->count)))
            return false;
    }
    return true;
}

// A JFIF header without a thumbnail.
constexpr uint8_t kJfifSegment[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                                    0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};

// The DC difference nearest to `wanted` that the table has a code for.
bool NearestDcDifference(const HuffTable& dc, int wanted, int* diff) {
    bool found = false;
    int best = 0;
    for (int s = 0; s <= 11; ++s) {
        if (!dc.size[s]) continue;
        // Category s holds the magnitudes 2^(s-1) .. 2^s - 1 (0 alone for 0).
        int candidate = 0;
        if (s > 0) {
            const int low = 1 << (s - 1), high = (1 << s) - 1;
            const int magnitude = wanted < 0 ? -wanted : wanted;
            const int m = magnitude < low ? low : magnitude > high ? high : magnitude;
            candidate = wanted < 0 ? -m : m;
        }
        const int distance = candidate > wanted ? candidate - wanted : wanted - candidate;
        const int bestDistance = best > wanted ? best - wanted : wanted - best;
        if (!found || distance < bestDistance) {
            best = candidate;
            found = true;
        }
    }
    *diff = best;
    return found;
}

// Whether every AC coefficient of a block has a code in the table.
bool Representable(const int16_t zz[64], int last, const HuffTable& ac) {
    int run = 0;
    for (int k = 1; k <= last; ++k) {
        const int v = zz[k];
        if (v == 0) {
            ++run;
            continue;
        }
        const int size = Category(v);
        if (size > 10 || !ac.size[(run & 15) << 4 | size] || (run > 15 && !ac.size[0xF0])) return false;
        run = 0;
    }
    return last == 63 || ac.size[0x00];
}

// A block's coefficients in zigzag order, coded with the MCU's tables into
// `out` (a BitWriter or a RunBuffer). A value the tables have no code for
// is coded as the nearest one they have (a smaller magnitude, or zero): the
// block is one of the picture the view shows, and coded near it. False when
// the block cannot be coded at all. `last`: no coefficient after it is
// nonzero.
template <typename Sink>
bool EncodeBlock(const int16_t zz[64], int last, int& prediction, const HuffTable& dc, const HuffTable& ac, Sink& out) {
    int diff = zz[0] - prediction;
    int s = Category(diff);
    if (s > 11 || !dc.size[s]) {
        if (!NearestDcDifference(dc, diff, &diff)) return false;
        s = Category(diff);
    }
    prediction += diff;
    out.Put(dc.code[s], dc.size[s]);
    if (s) out.Put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), s);
    int run = 0, coded = 0;
    for (int k = 1; k <= last; ++k) {
        int v = zz[k];
        if (v == 0) {
            ++run;
            continue;
        }
        int size = Category(v);
        if (size > 10) {
            size = 10;
            v = v < 0 ? -1023 : 1023;
        }
        while (size > 0 && !ac.size[(run & 15) << 4 | size]) --size;
        if (size == 0 || (run > 15 && !ac.size[0xF0])) {
            ++run;  // coded as a zero
            continue;
        }
        while (run > 15) {
            out.Put(ac.code[0xF0], ac.size[0xF0]);
            run -= 16;
        }
        const int most = (1 << size) - 1;
        if (v > most) v = most;
        if (v < -most) v = -most;
        const int symbol = run << 4 | size;
        out.Put(ac.code[symbol], ac.size[symbol]);
        out.Put(static_cast<uint32_t>(v < 0 ? v - 1 : v), size);
        run = 0;
        coded = k;
    }
    if (coded < 63) {
        if (!ac.size[0x00]) return false;
        // Sixteen-zero symbols before the end of block change nothing in
        // the block (a reader still meets the end before position 63):
        // room to bring a run of new bits to the source's byte alignment.
        if (ac.size[0xF0]) out.Slot((62 - coded) / 16, ac.code[0xF0], ac.size[0xF0]);
        out.Put(ac.code[0x00], ac.size[0x00]);
    }
    return true;
}

// Reads a block: its DC prediction is kept up, and with `zz` its
// coefficients in zigzag order. False on data that is no block.
// Inlined into the MCU loop, so that the reader's state stays in
// registers: this loop passes over every block of every frame.
[[gnu::always_inline]] inline bool DecodeBlock(BitReader& r, const HuffTable& dc, const HuffTable& ac,
                                               int& prediction, int16_t* zz, int* last = nullptr) {
    const int s = r.Decode(dc);
    if (s < 0 || s > 11) return false;
    prediction += Extend(r.Take(s), s);
    if (!zz) {
        // Passed over: only where the block ends matters.
        int k = 1;
        while (k < 64) {
            const uint16_t e = ac.skip[r.Peek(kSkipBits)];
            if (e) {
                r.Skip(e & 31);
                if (e & kSkipEnd) return true;
                k += (e >> 5) & 31;
                continue;
            }
            const int rs = r.Decode(ac);
            if (rs < 0) return false;
            const int run = rs >> 4, size = rs & 15;
            if (size == 0) {
                if (run != 15) return true;
                k += 16;
                continue;
            }
            k += run + 1;
            r.Take(size);
        }
        // A block's last coefficient at 63 at the latest.
        return k == 64;
    }
    std::memset(zz, 0, 64 * sizeof zz[0]);
    zz[0] = static_cast<int16_t>(prediction);
    int highest = 0;
    for (int k = 1; k < 64; ++k) {
        const int rs = r.Decode(ac);
        if (rs < 0) return false;
        const int run = rs >> 4, size = rs & 15;
        if (size == 0) {
            if (run != 15) break;  // end of block
            k += 15;
            if (k > 63) return false;
            continue;
        }
        k += run;
        if (k > 63) return false;
        zz[k] = static_cast<int16_t>(Extend(r.Take(size), size));
        highest = k;
    }
    if (last) *last = highest;
    return true;
}

}  // namespace

struct ScanSplicer::Scratch {
    RunBuffer run;
};

ScanSplicer::ScanSplicer() = default;
ScanSplicer::~ScanSplicer() = default;

bool ScanSplicer::Splice(const uint8_t* jpeg, size_t size, const PicturePixels& picture, const ZoneCover& cover,
                         const uint8_t* flatColour, const uint8_t* markSegment, JpegMasker& out) {
    out.Clear();
    Frame f;
    std::vector<std::pair<size_t, size_t>> keep;
    if (!jpeg || !ParseHeader(jpeg, size, f, keep)) return false;
    if (f.width != picture.width || f.height != picture.height) return false;
    // Colours: grey, or YCbCr as a JFIF frame (or one with component ids
    // 1, 2, 3) holds them; RGB frames are left to another way.
    if (f.count == 3 && !f.sawJfif) {
        if (f.sawAdobe && f.adobeTransform == 0) return false;
        if (!f.sawAdobe && f.components[0].id == 'R' && f.components[1].id == 'G' && f.components[2].id == 'B')
            return false;
    }
    for (int i = 0; i < f.count; ++i) {
        const Component& c = f.components[i];
        if (f.maxH % c.h || f.maxV % c.v || !f.quantPresent[c.quantTable]) return false;
    }
    CompleteTables(f);
    int blocksInMcu = 0;
    for (int i = 0; i < f.count; ++i) {
        const Component& c = f.components[i];
        if (!f.dc[c.dcTable].present || !f.ac[c.acTable].present) return false;
        blocksInMcu += f.count == 1 ? 1 : c.h * c.v;
    }
    if (blocksInMcu > kMaxBlocksInMcu) return false;
    // As large a picture as the data can hold (a block costs at least a
    // bit), as for any decoding.
    if (static_cast<uint64_t>(f.width) * static_cast<uint64_t>(f.height) / 4096 > size) return false;

    // The scan's data without stuffing, cut at its restart markers; where
    // each interval starts in the file and where its stuffed bytes were,
    // so that runs of untouched bytes are copied as they stand.
    unstuffed_.resize(size - f.dataStart);
    intervals_.clear();
    stuffedAt_.clear();
    size_t n = 0, at = f.dataStart;
    Interval current{0, 0, at, 0};
    bool ended = false;
    while (at < size) {
        const uint8_t* ff = static_cast<const uint8_t*>(std::memchr(jpeg + at, 0xFF, size - at));
        const size_t run = (ff ? static_cast<size_t>(ff - jpeg) : size) - at;
        std::memcpy(unstuffed_.data() + n, jpeg + at, run);
        n += run;
        at += run;
        if (!ff) break;
        size_t m = at + 1;
        while (m < size && jpeg[m] == 0xFF) ++m;  // fill bytes
        if (m >= size) break;
        if (jpeg[m] == 0x00 && m == at + 1) {
            stuffedAt_.push_back(n);
            unstuffed_[n++] = 0xFF;
            at = m + 1;
            continue;
        }
        if (jpeg[m] == 0x00) return false;  // fill bytes before a stuffed byte: damaged
        current.end = n;
        current.fileEnd = at;
        current.stuffedEnd = stuffedAt_.size();
        intervals_.push_back(current);
        if (jpeg[m] == 0xD9) {
            ended = true;
            break;
        }
        if (jpeg[m] < 0xD0 || jpeg[m] > 0xD7) return false;  // another scan, a line count: not for this way
        if (static_cast<int>(jpeg[m] - 0xD0) != static_cast<int>((intervals_.size() - 1) & 7)) return false;
        at = m + 1;
        current = Interval{n, 0, at, 0};
        current.stuffedBegin = stuffedAt_.size();
    }
    if (!ended) return false;

    const bool interleaved = f.count > 1;
    const int mcuWidth = interleaved ? 8 * f.maxH : 8, mcuHeight = interleaved ? 8 * f.maxV : 8;
    const int mcusAcross = (f.width + mcuWidth - 1) / mcuWidth;
    const int mcusDown = (f.height + mcuHeight - 1) / mcuHeight;
    const long long mcuCount = static_cast<long long>(mcusAcross) * mcusDown;
    const long long perInterval = f.restartInterval > 0 ? f.restartInterval : mcuCount;
    if (static_cast<long long>(intervals_.size()) != (mcuCount + perInterval - 1) / perInterval) return false;

    // The blocks of an MCU in scan order.
    struct BlockPlace {
        int component, dx, dy;
    };
    BlockPlace places[kMaxBlocksInMcu];
    int placeCount = 0;
    for (int i = 0; i < f.count; ++i) {
        const int ci = f.scanOrder[i];
        const Component& c = f.components[ci];
        const int h = interleaved ? c.h : 1, v = interleaved ? c.v : 1;
        for (int y = 0; y < v; ++y)
            for (int x = 0; x < h; ++x) places[placeCount++] = BlockPlace{ci, x, y};
    }
    ComponentGeometry geometry[kMaxComponents];
    for (int i = 0; i < f.count; ++i)
        geometry[i] = ComponentGeometry{f.components[i].kind, f.maxH / f.components[i].h, f.maxV / f.components[i].v};
    const BlockCoder coder(picture, cover, flatColour);
    // Which MCUs a zone reaches at all.
    touchedMcu_.assign(static_cast<size_t>(mcuCount), 0);
    for (int my = 0; my < mcusDown; ++my) {
        if (cover.Cover(0, my * mcuHeight, f.width, (my + 1) * mcuHeight) == 0) continue;
        for (int mx = 0; mx < mcusAcross; ++mx)
            touchedMcu_[static_cast<size_t>(my) * mcusAcross + mx] =
                cover.Cover(mx * mcuWidth, my * mcuHeight, (mx + 1) * mcuWidth, (my + 1) * mcuHeight) != 0;
    }

    // Header: SOI, JFIF, the mark, the segments that decode the scan.
    static const uint8_t kSoi[2] = {0xFF, 0xD8};
    if (!out.Reserve(size + 1024) || !out.Append(kSoi, 2) || !out.Append(kJfifSegment, sizeof kJfifSegment) ||
        !out.Append(markSegment, kRecordedMaskSegmentSize))
        return false;
    for (const auto& segment : keep)
        if (!out.Append(jpeg + segment.first, segment.second - segment.first)) return false;
    if (!AppendHuffTables(out, f) || !out.Append(jpeg + f.sosOffset, f.sosLength)) return false;

    BitWriter w(out);
    const uint8_t* data = unstuffed_.data();
    if (!scratch_) scratch_.reset(new (std::nothrow) Scratch());
    if (!scratch_) return false;
    RunBuffer& runBuffer = scratch_->run;
    for (size_t interval = 0; interval < intervals_.size(); ++interval) {
        const Interval& iv = intervals_[interval];
        const long long first = static_cast<long long>(interval) * perInterval;
        const long long last = first + perInterval < mcuCount ? first + perInterval : mcuCount;
        long long lastTouched = -1;
        for (long long m = first; m < last; ++m)
            if (touchedMcu_[static_cast<size_t>(m)]) lastTouched = m;
        // The file's bytes of the unstuffed range [from, to): where they lie.
        const auto fileOffset = [&](size_t u) {
            const auto* begin = stuffedAt_.data() + iv.stuffedBegin;
            const auto* end = stuffedAt_.data() + iv.stuffedEnd;
            const size_t stuffed = static_cast<size_t>(std::lower_bound(begin, end, u) - begin);
            return iv.fileBegin + (u - iv.begin) + stuffed;
        };
        // Bits [from, to) of the interval copied with the output at the same
        // alignment: whole bytes as they stand in the file.
        const auto copyAligned = [&](size_t from, size_t to) {
            if (from >= to) return;
            const size_t firstWhole = (from + 7) / 8, lastWhole = to / 8;
            if (firstWhole >= lastWhole) {
                CopyBits(data, iv.end, from, to, w);
                return;
            }
            CopyBits(data, iv.end, from, firstWhole * 8, w);
            w.Raw(jpeg + fileOffset(firstWhole), fileOffset(lastWhole) - fileOffset(firstWhole));
            CopyBits(data, iv.end, lastWhole * 8, to, w);
        };
        if (lastTouched < 0) {
            // No zone here: the interval as it stands.
            w.Raw(jpeg + iv.fileBegin, iv.fileEnd - iv.fileBegin);
        } else {
            BitReader r(data, iv.begin, iv.end);
            int sourceDc[kMaxComponents] = {}, outputDc[kMaxComponents] = {};
            bool synced = true, aligned = true;
            size_t copyFrom = r.Position();
            runBuffer.Clear();
            long long mcu = first;
            for (; mcu < last; ++mcu) {
                const bool reached = touchedMcu_[static_cast<size_t>(mcu)] != 0;
                // Past the zone's last MCU, with the output in step with the
                // source: the rest is copied without being read.
                if (!reached && synced && mcu > lastTouched && aligned) break;
                const int mx = static_cast<int>(mcu % mcusAcross), my = static_cast<int>(mcu / mcusAcross);
                int touched[kMaxBlocksInMcu] = {};
                bool anyTouched = false;
                if (reached) {
                    for (int b = 0; b < placeCount; ++b) {
                        const Component& c = f.components[places[b].component];
                        const int bx = interleaved ? mx * c.h + places[b].dx : mx;
                        const int by = interleaved ? my * c.v + places[b].dy : my;
                        touched[b] = coder.Cover(geometry[places[b].component], bx, by);
                        anyTouched = anyTouched || touched[b] != 0;
                    }
                }
                const size_t mcuStart = r.Position();
                if (!anyTouched && synced) {
                    // Copied as it is: only its DC values are followed.
                    for (int b = 0; b < placeCount; ++b) {
                        const Component& c = f.components[places[b].component];
                        if (!DecodeBlock(r, f.dc[c.dcTable], f.ac[c.acTable], sourceDc[places[b].component], nullptr))
                            return false;
                    }
                    for (int i = 0; i < f.count; ++i) outputDc[i] = sourceDc[i];
                    continue;
                }
                if (runBuffer.Empty()) {
                    if (aligned) copyAligned(copyFrom, mcuStart);
                    else CopyBits(data, iv.end, copyFrom, mcuStart, w);
                }
                for (int b = 0; b < placeCount; ++b) {
                    const int ci = places[b].component;
                    const Component& c = f.components[ci];
                    const HuffTable& dc = f.dc[c.dcTable];
                    const HuffTable& ac = f.ac[c.acTable];
                    int16_t zz[64];
                    int lastCoefficient = 63;
                    if (!touched[b]) {
                        // Its own coefficients, behind a DC prediction that
                        // may have changed.
                        if (!DecodeBlock(r, dc, ac, sourceDc[ci], zz, &lastCoefficient)) return false;
                    } else {
                        // The zone's block: the old one is only passed over.
                        if (!DecodeBlock(r, dc, ac, sourceDc[ci], nullptr)) return false;
                        const int bx = interleaved ? mx * c.h + places[b].dx : mx;
                        const int by = interleaved ? my * c.v + places[b].dy : my;
                        int16_t natural[64];
                        if (coder.Code(geometry[ci], bx, by, touched[b], f.quant[c.quantTable], natural)) {
                            zz[0] = natural[0];
                            lastCoefficient = 0;
                        } else {
                            lastCoefficient = 0;
                            for (int k = 0; k < 64; ++k) {
                                zz[k] = natural[kNaturalOrder[k]];
                                if (zz[k]) lastCoefficient = k;
                            }
                            // A camera's own (optimised) tables may lack codes
                            // for the zone's edge: at full strength the whole
                            // block takes the zone's colour rather than a
                            // blurred edge.
                            if (flatColour && !Representable(zz, lastCoefficient, ac)) {
                                coder.Code(geometry[ci], bx, by, 2, f.quant[c.quantTable], natural);
                                zz[0] = natural[0];
                                lastCoefficient = 0;
                            }
                        }
                    }
                    if (!EncodeBlock(zz, lastCoefficient, outputDc[ci], dc, ac, runBuffer)) return false;
                }
                synced = true;
                for (int i = 0; i < f.count; ++i) synced = synced && outputDc[i] == sourceDc[i];
                copyFrom = r.Position();
                if (synced) {
                    // The run ends: the source's bits go on from here.
                    aligned = runBuffer.WriteAligned(w, static_cast<int>(copyFrom & 7));
                    runBuffer.Clear();
                }
            }
            if (!runBuffer.Empty()) {
                // The interval ended inside a run: its end is padded anyway.
                runBuffer.WriteAligned(w, 0);
                runBuffer.Clear();
                aligned = false;
            }
            if (mcu < last) {
                // The rest of the interval, with its padding, as it stands.
                copyAligned(copyFrom, iv.end * 8);
            } else {
                if (r.Overrun()) return false;
                if (aligned) copyAligned(copyFrom, r.Position());
                else CopyBits(data, iv.end, copyFrom, r.Position(), w);
                w.Pad();
            }
        }
        if (interval + 1 < intervals_.size()) w.Marker(static_cast<uint8_t>(0xD0 + (interval & 7)));
    }
    w.Marker(0xD9);
    return w.Flush();
}

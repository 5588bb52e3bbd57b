// The cheap way to mask a camera's frame: for a baseline (or extended
// sequential) Huffman-coded JPEG with one scan, the scan is rewritten MCU
// by MCU. The MCUs that hold a block a privacy zone touches are coded anew
// (those blocks from the masked picture, the MCU's other blocks from their
// own coefficients, as is the MCU after them, whose DC prediction changed);
// the bits of every other MCU are copied as they are. No pixel is decoded
// and no untouched block is coded again. No windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/picture/jpeg_block_coder.h"

class JpegMasker;

class ScanSplicer {
public:
    // Writes the masked frame into `out` (cleared first): the header segments
    // needed to decode it, the mark segment (kRecordedMaskSegmentSize bytes)
    // and the rewritten scan. False when the frame is not of the kind this
    // way handles (progressive or arithmetic coding, several scans, colours
    // other than YCbCr or grey, another size than the picture, damaged data,
    // a Huffman table without a code the new blocks need); `out` then holds
    // nothing of use.
    bool Splice(const uint8_t* jpeg, size_t size, const PicturePixels& picture, const ZoneCover& cover,
                const uint8_t* flatColour, const uint8_t* markSegment, JpegMasker& out);

    ScanSplicer();
    ~ScanSplicer();
    ScanSplicer(const ScanSplicer&) = delete;
    ScanSplicer& operator=(const ScanSplicer&) = delete;

private:
    // A restart interval: its bytes without stuffing [begin, end), in the
    // file [fileBegin, fileEnd), and its stuffed bytes' entries in
    // stuffedAt_ [stuffedBegin, stuffedEnd).
    struct Interval {
        size_t begin, end;
        size_t fileBegin, fileEnd;
        size_t stuffedBegin = 0, stuffedEnd = 0;
        Interval(size_t b, size_t e, size_t fb, size_t fe) : begin(b), end(e), fileBegin(fb), fileEnd(fe) {}
    };
    std::vector<uint8_t> unstuffed_;   // the scan's data without stuffing
    std::vector<size_t> stuffedAt_;    // where an FF byte was followed by a stuffed 00
    std::vector<Interval> intervals_;
    std::vector<uint8_t> touchedMcu_;  // MCUs a zone reaches
    struct Scratch;  // the run being coded
    std::unique_ptr<Scratch> scratch_;
};

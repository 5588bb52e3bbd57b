// A camera's JPEG frame with its privacy zones hidden, for the recording
// and the event library: only the 8 x 8 blocks that a masked cell touches
// are coded anew, from the masked picture the view shows; every other block
// keeps its coefficients. Nothing here knows about windows.h or views.
//
// A frame masked here carries a comment segment naming the mask it got (its
// type and cells), so that the player does not shade those cells a second
// time; JPEG readers skip comment segments. Segments that may hold another
// picture of the scene (thumbnails in APPn segments) and comments are not
// carried over into a masked frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The mark's payload in the comment segment, little-endian.
struct RecordedMaskMark {
    char tag[16];        // kRecordedMaskTag, padded with zeros
    int32_t type;        // the mask type the cells got
    uint8_t cells[128];  // the cells, packed as the record's maskCells
};
static_assert(sizeof(RecordedMaskMark) == 148);
static_assert(offsetof(RecordedMaskMark, type) == 16);
static_assert(offsetof(RecordedMaskMark, cells) == 20);

constexpr char kRecordedMaskTag[] = "Halvornik mask";
static_assert(sizeof kRecordedMaskTag <= sizeof RecordedMaskMark::tag);

// The comment segment (marker, length and payload) of a mark.
constexpr size_t kRecordedMaskSegmentSize = 4 + sizeof(RecordedMaskMark);
void MakeRecordedMaskSegment(int32_t type, const uint8_t packedCells[128], uint8_t out[kRecordedMaskSegmentSize]);

// The mark of a recorded frame, looked for among the segments before its
// first scan. False when the frame has none (or is no JPEG).
bool FindRecordedMask(const uint8_t* jpeg, size_t size, RecordedMaskMark* mark);

// The zones of a picture: its grid (column widths and row heights, 32 of
// each, summing to at most the picture's size) and its cells (1024 bytes,
// row by row from the top left, nonzero = masked).
struct PictureZones {
    int width;
    int height;
    const int32_t* columnWidths;
    const int32_t* rowHeights;
    const uint8_t* cells;
};

// The picture the view shows: 24-bit blue-green-red rows.
struct PicturePixels {
    const uint8_t* rows;  // first row in memory
    ptrdiff_t stride;
    bool bottomUp;  // the picture's top row is the last row in memory
    int width;
    int height;
};

class ScanSplicer;

// Makes masked frames, keeping its buffers from frame to frame. One per
// capture thread.
class JpegMasker {
public:
    JpegMasker();
    ~JpegMasker();
    JpegMasker(const JpegMasker&) = delete;
    JpegMasker& operator=(const JpegMasker&) = delete;

    // `jpeg` with the blocks the zones touch taken from `masked` (the same
    // frame, decoded and masked), and the mark (type, packed cells). A frame
    // that cannot be changed block by block (not of the picture's size,
    // colours other than YCbCr or grey) is coded anew from `masked` whole.
    // False only when no frame could be made: the caller must not pass the
    // original on in its place.
    bool Mask(const uint8_t* jpeg, size_t size, const PicturePixels& masked, const PictureZones& zones,
              int32_t type, const uint8_t packedCells[128]);

    // The frame without any mark (see StripRecordedMask). False without
    // memory.
    bool StripMark(const uint8_t* jpeg, size_t size);

    const uint8_t* data() const { return out_; }
    size_t size() const { return outSize_; }

    // The way the last frame was made (for tests and the benchmark): its
    // scan rewritten MCU by MCU, its coefficients read and written again by
    // libjpeg, or the masked picture coded whole.
    enum class Way { none, spliced, coefficients, whole };
    Way way() const { return way_; }

    // Room for the output; false without memory.
    bool Reserve(size_t bytes);
    bool Append(const uint8_t* bytes, size_t n);
    void Clear() { outSize_ = 0; }

private:
    bool MaskBlocks(const uint8_t* jpeg, size_t size, const PicturePixels& masked, const class ZoneCover& cover,
                    const uint8_t* flatColour, const uint8_t* segment);
    bool CodeWhole(const PicturePixels& masked, const uint8_t* segment);

    uint8_t* out_ = nullptr;
    size_t outSize_ = 0;
    size_t outCapacity_ = 0;
    Way way_ = Way::none;
    std::unique_ptr<ScanSplicer> splicer_;
};

// Removes every mark from a frame (a camera's frame that claims one was not
// masked here). Returns the new size, written to `out` (room for `size`
// bytes); 0 when the frame has no mark.
size_t StripRecordedMask(const uint8_t* jpeg, size_t size, uint8_t* out);

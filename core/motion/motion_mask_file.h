// The motion mask file: which 8 x 8 blocks of a camera's picture are left
// out of motion detection. It lives in the Temp folder below the core
// library's folder, named by the camera record's macText as stored (the
// Base64 text of its hardware address), and exists only while at least one
// block is masked. Little-endian:
//
//   0  int32  cameraType of the record it was made for
//   4  int32  frame width, 100..30000
//   8  int32  frame height, 100..30000
//  12  int32  block columns = ((width - 1) >> 3) + 1
//  16  int32  block rows = ((height - 1) >> 3) + 1
//  20  uint8[columns x rows]  one byte per block, the top row of the picture
//      first; nonzero = masked
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/view/camera_record.h"

struct MotionMaskFileHeader {
    int32_t cameraType;
    int32_t width;
    int32_t height;
    int32_t columns;
    int32_t rows;
};
static_assert(sizeof(MotionMaskFileHeader) == 20);
static_assert(offsetof(MotionMaskFileHeader, width) == 4);
static_assert(offsetof(MotionMaskFileHeader, height) == 8);
static_assert(offsetof(MotionMaskFileHeader, columns) == 12);
static_assert(offsetof(MotionMaskFileHeader, rows) == 16);

constexpr size_t kMotionMaskHeaderSize = sizeof(MotionMaskFileHeader);
constexpr int kMotionMaskMinSide = 100;
constexpr int kMotionMaskMaxSide = 30000;

// The header for a mask drawn on a frame of this size.
MotionMaskFileHeader MotionMaskHeaderFor(int32_t cameraType, int width, int height);

// True when the header is one a camera of cameraType can use: the same
// type, both sides in 100..30000 and the block counts those of the sides.
bool MotionMaskHeaderAccepted(const MotionMaskFileHeader& header, int32_t cameraType);

// Reads a whole mask file's bytes: true with the header and the first cell
// (columns x rows of them, inside data) when the header is accepted and
// every cell is there. Bytes after the cells are not looked at.
bool ParseMotionMaskFile(const uint8_t* data, size_t size, int32_t cameraType, MotionMaskFileHeader* header,
                         const uint8_t** cells);

// The bytes of a mask file: header, then columns x rows cells.
std::vector<uint8_t> BuildMotionMaskFile(const MotionMaskFileHeader& header, const uint8_t* cells);

// Largest file an accepted header can describe.
constexpr uint64_t kMotionMaskMaxFileSize =
    kMotionMaskHeaderSize + static_cast<uint64_t>((kMotionMaskMaxSide - 1) / 8 + 1) * ((kMotionMaskMaxSide - 1) / 8 + 1);

// The file name of a record's mask: its macText exactly as stored, but only
// when it has the form the camera store writes there: the 24-character
// Base64 text of a 17-character address ("xx:xx:xx:xx:xx:xx"), which holds
// letters, digits and "+" and ends in one "=". Such a name has no folder,
// drive or dot in it, so the file cannot lie outside the Temp folder.
// False (and no name) for anything else: that camera has no mask file.
bool MotionMaskFileName(const CameraRecord& record, char* out, size_t outSize);

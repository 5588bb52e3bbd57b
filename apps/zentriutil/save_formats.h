// The seven file formats of the Save dialog, in the order of its tabs,
// with the colour depths each may be written in, and the name rules of
// the dialog. No Windows headers.
#pragma once

#include <cstddef>

constexpr int kSaveFormatCount = 7;
constexpr int kSaveDepthCount = 4;
// The depth buttons in dialog order: "2 Colors", "16 Colors", "256 Colors",
// "True Color".
constexpr int kSaveDepthBits[kSaveDepthCount] = {1, 4, 8, 24};
constexpr size_t kSaveNameChars = 300;  // with the terminator

struct SaveFormat {
    bool depths[kSaveDepthCount];  // allowed, in the order of kSaveDepthBits
    char extension[8];
    char filter[28];  // description, pattern, each ended by a zero byte, then an empty string
};
static_assert(sizeof(SaveFormat) == 40, "SaveFormat row");

// JPEG, BMP, PNG, PCX, TIFF, TGA, GIF.
extern const SaveFormat kSaveFormats[kSaveFormatCount];

// Whether the format of that tab can be written with that many bits per
// pixel (false for a bad format or depth).
bool FormatAllowsDepth(int format, int bits);

// The depth the buttons choose: the first of 1, 4, 8 bits whose button is
// both enabled and checked, else 24 (also when "True Color" is checked
// while disabled).
int ChosenDepth(const bool enabled[kSaveDepthCount], const bool checked[kSaveDepthCount]);

// Replaces the extension of the file name in `name` (a buffer of `size`
// bytes) by the format's: a '.' after the last '\' (or anywhere when
// there is no '\') cuts the name there, then "." and the extension follow.
// False, the name unchanged, when the result would not fit or the format
// is bad.
bool FixFileExtension(char* name, size_t size, int format);

// The part of a path after its last '\' (the whole path without one).
const char* FileNamePart(const char* path);

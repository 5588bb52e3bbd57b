// The picture formats of the loader, named by file extension, and the
// depths the save dialog offers for each.
#pragma once

enum class PictureFormat { unknown, jpeg, bmp, png, pcx, tiff, tga, gif };

// By the extension after the last '.' of the file name, case-insensitive.
PictureFormat FormatOfPath(const char* path);

bool DepthOffered(PictureFormat format, int bits);

// Reading and writing pictures through the Windows Imaging Component.
#pragma once

#include <windows.h>

#include "platform/qvload5/raster_image.h"

enum class WicContainer { bmp, png, jpeg, tiff, gif };

// Any picture the component decodes. Indexed pictures keep their indices
// and palette, grey ones become 8-bit images with a grey palette, the rest
// 24-bit images.
bool ReadWithWic(const wchar_t* path, RasterImage* image);

// Writes 1, 4, 8 or 24 bits as the container takes them (GIF stores 8-bit
// indices, JPEG only 24 bits).
bool WriteWithWic(const wchar_t* path, WicContainer container, const RasterImage& image);

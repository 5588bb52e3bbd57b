// Reading and writing pictures through the Windows Imaging Component.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/qvload5/raster_image.h"

enum class WicContainer { bmp, png, jpeg, tiff, gif };

// Any picture the component decodes. Indexed pictures keep their indices
// and palette, grey ones become 8-bit images with a grey palette, the rest
// 24-bit images.
bool ReadWithWic(const wchar_t* path, RasterImage* image);

// The bytes of a file of the container holding the picture, made in
// memory: 1, 4, 8 or 24 bits as the container takes them (GIF stores 8-bit
// indices, JPEG only 24 bits). S_OK, or what the component said.
HRESULT EncodeWithWic(WicContainer container, const RasterImage& image, std::vector<uint8_t>* bytes);

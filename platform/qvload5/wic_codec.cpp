/*
 * Bridges RasterImage and the Windows Imaging Component. ReadWithWic decodes the first frame of a
 * file, keeping indexed and grey pixels as indices with a palette and converting anything else to
 * 24-bit blue-green-red. EncodeWithWic runs the reverse through an encoder writing into a memory
 * stream, then copies that stream's bytes out. Both open COM for the call with ComScope and hold
 * each interface in a ComRef declared after the scope, so every reference is released before COM
 * is shut down.
 */
#include "platform/qvload5/wic_codec.h"

#include <wincodec.h>

#include <cstdint>

namespace {

// One COM reference, released when it goes.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    // Returns the slot itself, so the ref can be passed straight to COM calls that fill an
    // out-pointer, and it then owns the reference they return.
    T** operator&() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM for the calling thread, for the length of one call; a thread that
// already runs COM keeps its own.
class ComScope {
public:
    // RPC_E_CHANGED_MODE means the thread already runs a multithreaded apartment. COM still works
    // there, but this scope did not initialise it. Only a successful call, including S_FALSE for a
    // thread already in an apartment of this kind, is balanced by CoUninitialize.
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

bool MakeFactory(IWICImagingFactory** factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory)));
}

// A null rectangle copies the whole frame. The buffer size is computed in 64 bits because
// CopyPixels takes it as a UINT.
bool CopyRows(IWICBitmapSource* source, RasterImage* image) {
    const uint64_t bytes = static_cast<uint64_t>(image->stride) * static_cast<uint64_t>(image->height);
    if (bytes > UINT_MAX) return false;
    return SUCCEEDED(source->CopyPixels(nullptr, static_cast<UINT>(image->stride), static_cast<UINT>(bytes),
                                        image->rows.data()));
}

// The image must already be allocated, so bitsPerPixel is set and the palette is empty. WICColor
// is 0xAARRGGBB, so the low byte is blue, and alpha is dropped. Entries beyond 2^bits are cut, so
// a 1-bit frame with a 256-entry palette keeps 2.
bool ReadPalette(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, RasterImage* image) {
    ComRef<IWICPalette> palette;
    if (FAILED(factory->CreatePalette(&palette)) || FAILED(frame->CopyPalette(palette.get()))) return false;
    WICColor colors[256];
    UINT count = 0;
    if (FAILED(palette->GetColors(256, colors, &count))) return false;
    const UINT limit = 1u << image->bitsPerPixel;
    for (UINT i = 0; i < count && i < limit; ++i)
        image->palette.push_back(PaletteColor{static_cast<uint8_t>(colors[i]), static_cast<uint8_t>(colors[i] >> 8),
                                              static_cast<uint8_t>(colors[i] >> 16)});
    return true;
}

}  // namespace

bool ReadWithWic(const wchar_t* path, RasterImage* image) {
    ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    if (!com.usable() || !MakeFactory(&factory) ||
        FAILED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)))
        return false;
    UINT width = 0, height = 0;
    WICPixelFormatGUID format;
    if (FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format))) return false;
    // Checked before anything is allocated; the side limit of 32767 also keeps the unsigned sizes
    // within int for the casts below.
    if (!RasterSizeAllowed(width, height)) return false;

    int indexedBits = 0;
    if (format == GUID_WICPixelFormat1bppIndexed) indexedBits = 1;
    else if (format == GUID_WICPixelFormat4bppIndexed) indexedBits = 4;
    else if (format == GUID_WICPixelFormat8bppIndexed) indexedBits = 8;
    // WIC's indexed rows are top-down with the leftmost pixel in the high bits, as the raster
    // stores them, so they are copied unchanged.
    if (indexedBits) {
        return AllocateRaster(image, static_cast<int>(width), static_cast<int>(height), indexedBits) &&
               CopyRows(frame.get(), image) && ReadPalette(factory.get(), frame.get(), image);
    }
    if (format == GUID_WICPixelFormatBlackWhite || format == GUID_WICPixelFormat8bppGray) {
        const int bits = format == GUID_WICPixelFormatBlackWhite ? 1 : 8;
        if (!AllocateRaster(image, static_cast<int>(width), static_cast<int>(height), bits) || !CopyRows(frame.get(), image))
            return false;
        // Builds a ramp spread over 0-255: for 1 bit, 0*255/1 and 1*255/1 give black and white,
        // and for 8 bits index i maps to grey i.
        for (int i = 0; i < (1 << bits); ++i) {
            const auto v = static_cast<uint8_t>(i * 255 / ((1 << bits) - 1));
            image->palette.push_back(PaletteColor{v, v, v});
        }
        return true;
    }
    // Every other format, including those with alpha or wider channels, is converted by WIC to
    // 24-bit BGR.
    ComRef<IWICBitmapSource> converted;
    return SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat24bppBGR, frame.get(), &converted)) &&
           AllocateRaster(image, static_cast<int>(width), static_cast<int>(height), 24) &&
           CopyRows(converted.get(), image);
}

namespace {

// Any value other than the four listed falls through to GIF.
const GUID& ContainerGuid(WicContainer container) {
    switch (container) {
    case WicContainer::bmp: return GUID_ContainerFormatBmp;
    case WicContainer::png: return GUID_ContainerFormatPng;
    case WicContainer::jpeg: return GUID_ContainerFormatJpeg;
    case WicContainer::tiff: return GUID_ContainerFormatTiff;
    case WicContainer::gif: break;
    }
    return GUID_ContainerFormatGif;
}

// Any depth other than 1, 4 or 8 is treated as 24-bit.
const GUID& PixelFormatOf(int bits) {
    switch (bits) {
    case 1: return GUID_WICPixelFormat1bppIndexed;
    case 4: return GUID_WICPixelFormat4bppIndexed;
    case 8: return GUID_WICPixelFormat8bppIndexed;
    default: return GUID_WICPixelFormat24bppBGR;
    }
}

// The same picture with 8-bit indices, for containers that store no fewer.
RasterImage WidenTo8Bits(const RasterImage& image) {
    RasterImage wide;
    AllocateRaster(&wide, image.width, image.height, 8);
    wide.palette = image.palette;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            wide.Row(y)[x] = static_cast<uint8_t>(IndexAt(image.Row(y), x, image.bitsPerPixel));
    return wide;
}

// The bytes written into a stream in memory.
HRESULT StreamBytes(IStream* stream, std::vector<uint8_t>* bytes) {
    STATSTG stat{};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (stat.cbSize.QuadPart > SIZE_MAX) return E_OUTOFMEMORY;
    HGLOBAL memory = nullptr;
    hr = GetHGlobalFromStream(stream, &memory);
    if (FAILED(hr)) return hr;
    const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
    if (!data) return E_OUTOFMEMORY;
    bytes->assign(data, data + static_cast<size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return S_OK;
}

}  // namespace

HRESULT EncodeWithWic(WicContainer container, const RasterImage& image, std::vector<uint8_t>* bytes) {
    if (container == WicContainer::jpeg && image.bitsPerPixel != 24) return E_INVALIDARG;
    if (container == WicContainer::gif && image.bitsPerPixel == 24) return E_INVALIDARG;
    ComScope com;
    if (!com.usable()) return CO_E_NOTINITIALIZED;
    ComRef<IWICImagingFactory> factory;
    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    HRESULT hr = MakeFactory(&factory) ? S_OK : REGDB_E_CLASSNOTREG;
    // A null HGLOBAL with TRUE makes the stream own its memory and free it on release, so the
    // bytes are copied out before the function returns.
    if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(ContainerGuid(container), nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
    if (FAILED(hr)) return hr;

    const RasterImage* pixels = &image;
    RasterImage wide;
    WICPixelFormatGUID format = PixelFormatOf(image.bitsPerPixel);
    // SetPixelFormat is in-out: the encoder may replace the requested format with the nearest one
    // it supports, which the next test detects.
    hr = frame->SetPixelFormat(&format);
    if (FAILED(hr)) return hr;
    if (format != PixelFormatOf(image.bitsPerPixel)) {
        // The container chose 8-bit indices for a 1 or 4-bit picture.
        if (format != GUID_WICPixelFormat8bppIndexed || image.bitsPerPixel > 8) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        wide = WidenTo8Bits(image);
        pixels = &wide;
    }
    // Each colour is packed as 0xAARRGGBB with opaque alpha. At most 256 entries are passed.
    if (pixels->bitsPerPixel <= 8) {
        WICColor colors[256];
        const size_t count = pixels->palette.size() < 256 ? pixels->palette.size() : 256;
        for (size_t i = 0; i < count; ++i)
            colors[i] = 0xFF000000u | static_cast<WICColor>(pixels->palette[i].red) << 16 |
                        static_cast<WICColor>(pixels->palette[i].green) << 8 | pixels->palette[i].blue;
        if (count == 0) return WINCODEC_ERR_PALETTEUNAVAILABLE;
        ComRef<IWICPalette> palette;
        hr = factory->CreatePalette(&palette);
        if (SUCCEEDED(hr)) hr = palette->InitializeCustom(colors, static_cast<UINT>(count));
        if (SUCCEEDED(hr)) hr = frame->SetPalette(palette.get());
        if (FAILED(hr)) return hr;
    }
    // Writes the whole image in one call: height rows, stride bytes apart, with the total as a
    // UINT.
    const uint64_t size = static_cast<uint64_t>(pixels->stride) * static_cast<uint64_t>(pixels->height);
    if (size > UINT_MAX) return E_OUTOFMEMORY;
    hr = frame->WritePixels(static_cast<UINT>(pixels->height), static_cast<UINT>(pixels->stride),
                            static_cast<UINT>(size), const_cast<BYTE*>(pixels->rows.data()));
    // The frame commits before the encoder, which finishes the container; only after that does the
    // stream hold the whole file.
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    return SUCCEEDED(hr) ? StreamBytes(stream.get(), bytes) : hr;
}

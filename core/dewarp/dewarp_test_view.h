// Test-only: a ViewContext with lookup maps, a 24-bit source frame and a
// 32-bit output image made by the image library, as the view window makes
// them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/dewarp/view_dewarp.h"
#include "imagelib/qvdib7.h"

// The byte order is that of a 24-bit DIB pixel. Defaulted equality lets tests compare colours
// directly.
struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};

// Owns a ViewContext together with the vectors its map pointers refer into, so the maps stay valid
// for as long as the view does.
class TestView {
public:
    TestView(int outputWidth, int outputHeight, int frameWidth, int frameHeight)
        : view_(std::make_unique<ViewContext>()) {
        ViewContext* v = view_.get();
        // The maps have (W + 5) * (H + 5) entries with two values each; for 320 x 240 that is
        // 79625 entries, or 159250 coordinates.
        const size_t entries = size_t(outputWidth + 5) * (outputHeight + 5);
        coords_.assign(2 * entries, 0);
        fractions_.assign(2 * entries, 0);
        v->mapCoords = coords_.data();
        v->mapFractions = fractions_.data();
        v->outputWidth = outputWidth;
        v->outputHeight = outputHeight;
        v->layoutWidth = outputWidth;
        v->thirdHeight = outputHeight / 3;
        // Subtracting the third absorbs the remainder: H = 241 gives 80 and 161.
        v->twoThirdsHeight = outputHeight - outputHeight / 3;
        v->thirdWidth = outputWidth / 3;
        v->outputImage = CreateDIB(outputWidth, outputHeight, 32);
        SetFrame(frameWidth, frameHeight);
        CameraRecord& r = v->record;
        // Reference and source both equal the frame size, so the scale from reference to source is
        // one.
        r.referenceWidth = r.sourceWidth = frameWidth;
        r.referenceHeight = r.sourceHeight = frameHeight;
        // Identity colour tables leave the interpolated source bytes unchanged in the output.
        for (auto& t : v->colorTables) {
            for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
        }
    }
    // The engine is freed first, then the images; the mutex is closed only if a test created one.
    ~TestView() {
        FreeDewarpEngine(view_.get());
        if (view_->currentFrame) DestroyDIB(view_->currentFrame);
        DestroyDIB(view_->outputImage);
        if (view_->viewMutex) CloseHandle(view_->viewMutex);
    }
    // A copy would give two owners the same DIBs and mutex handle.
    TestView(const TestView&) = delete;
    TestView& operator=(const TestView&) = delete;

    ViewContext* operator->() { return view_.get(); }
    ViewContext* get() { return view_.get(); }

    // A fisheye of the frame: centre in the middle, the given radius.
    void SetFisheye(int lensType, int radius, double fovHalf) {
        CameraRecord& r = view_->record;
        r.lensType = lensType;
        r.centerX = r.referenceWidth / 2;
        r.centerY = r.referenceHeight / 2;
        r.outerRadius = radius;
        r.innerRadius = radius / 4;
        r.fovHalf = fovHalf;
        // Six 360 presets with zoom 60 and tilt -45, their pans running from -150 to 150 degrees
        // in steps of 60.
        for (int i = 0; i < 6; ++i) r.presets360[i] = PresetSlot{{}, 60.0, -150.0 + 60.0 * i, -45.0};
        for (int i = 0; i < 5; ++i) r.widePresets[i] = PresetSlot{{}, 80.0, 0.0, -30.0};
    }

    // Replaces the current frame by a new one of the given size.
    void SetFrame(int w, int h) {
        // Any previous frame is destroyed first so repeated calls do not leak.
        if (view_->currentFrame) DestroyDIB(view_->currentFrame);
        view_->currentFrame = CreateDIB(w, h, 24);
        view_->frameWidth = w;
        view_->frameHeight = h;
        frameWidth_ = w;
        frameHeight_ = h;
    }

    // Fills the source; fn(x, y) with y counted from the top of the picture.
    void FillSource(const std::function<Bgr(int, int)>& fn) {
        auto* block = static_cast<uint8_t*>(GlobalLock(view_->currentFrame));
        // The pixels follow the header directly; a 24-bit DIB here has no palette.
        uint8_t* bits = block + sizeof(BITMAPINFOHEADER);
        // Rows are padded to four bytes: width 641 needs 1923 bytes and gets a stride of 1924.
        const int stride = ((frameWidth_ * 24 + 31) / 32) * 4;
        for (int y = 0; y < frameHeight_; ++y) {
            // DIB rows run bottom-up, so the top picture row y = 0 is the last row in memory.
            uint8_t* row = bits + size_t(frameHeight_ - 1 - y) * stride;
            for (int x = 0; x < frameWidth_; ++x) {
                const Bgr c = fn(x, y);
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            }
        }
        GlobalUnlock(view_->currentFrame);
    }

    void FillOutput(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
        auto* block = static_cast<uint8_t*>(GlobalLock(view_->outputImage));
        uint8_t* bits = block + sizeof(BITMAPINFOHEADER);
        // A 32-bit row is always a multiple of four bytes, so pixels are indexed contiguously
        // without a stride.
        for (size_t i = 0; i < size_t(view_->outputWidth) * view_->outputHeight; ++i) {
            bits[4 * i] = b;
            bits[4 * i + 1] = g;
            bits[4 * i + 2] = r;
            bits[4 * i + 3] = a;
        }
        GlobalUnlock(view_->outputImage);
    }

    // Output pixel (x, y from the top): blue, green, red, fourth byte.
    std::vector<uint8_t> OutputPixel(int x, int y) {
        auto* block = static_cast<uint8_t*>(GlobalLock(view_->outputImage));
        // The same bottom-up flip as FillSource, with a row stride of outputWidth * 4 bytes.
        const uint8_t* p = block + sizeof(BITMAPINFOHEADER) +
                           (size_t(view_->outputHeight - 1 - y) * view_->outputWidth + x) * 4;
        std::vector<uint8_t> px(p, p + 4);
        GlobalUnlock(view_->outputImage);
        return px;
    }

    // Copy of the whole output, memory rows bottom-up.
    std::vector<uint8_t> Output() {
        auto* block = static_cast<uint8_t*>(GlobalLock(view_->outputImage));
        const uint8_t* p = block + sizeof(BITMAPINFOHEADER);
        std::vector<uint8_t> px(p, p + size_t(view_->outputWidth) * view_->outputHeight * 4);
        GlobalUnlock(view_->outputImage);
        return px;
    }

    // Map entry of output pixel (x, y from the top).
    struct Entry {
        int x, y, fx, fy;
    };
    Entry MapEntry(int x, int y) const {
        // The map uses outputWidth as its row length and the same bottom-up row order as the
        // image, with x and y stored side by side.
        const size_t i = size_t(view_->outputHeight - 1 - y) * view_->outputWidth + x;
        return Entry{coords_[2 * i], coords_[2 * i + 1], fractions_[2 * i], fractions_[2 * i + 1]};
    }
    void FillMap(int16_t x, int16_t y, uint8_t fx, uint8_t fy) {
        // Every entry is set, including the padding beyond W * H.
        for (size_t i = 0; i < coords_.size() / 2; ++i) {
            coords_[2 * i] = x;
            coords_[2 * i + 1] = y;
            fractions_[2 * i] = fx;
            fractions_[2 * i + 1] = fy;
        }
    }
    const std::vector<int16_t>& Coords() const { return coords_; }
    const std::vector<uint8_t>& Fractions() const { return fractions_; }

private:
    // Held by pointer so the context's address, which the engine and the exported calls receive,
    // never moves.
    std::unique_ptr<ViewContext> view_;
    std::vector<int16_t> coords_;
    std::vector<uint8_t> fractions_;
    // The frame size is kept here so that FillSource computes its stride from the frame it
    // actually created.
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

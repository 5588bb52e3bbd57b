// Finding pictures in received bytes. Everything here works on byte spans
// and never looks outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

using ByteSpan = std::span<const uint8_t>;

constexpr size_t kNotFound = static_cast<size_t>(-1);

// A picture needs at least this many bytes from its JPEG start to the end of
// its span; shorter spans are dropped.
constexpr size_t kMinFrameBytes = 500;

// First position at or after from where pattern occurs whole inside data.
size_t FindBytes(ByteSpan data, ByteSpan pattern, size_t from = 0);

// First JPEG start as the server-push stream marks it: FF D8 FF, any byte, 00.
size_t FindJpegStart(ByteSpan data, size_t from = 0);
// First FF D8 FF.
size_t FindJpegMarker(ByteSpan data, size_t from = 0);

enum class JpegStartTest {
    Marker,        // FF D8 FF (server push)
    MarkerAndNul,  // FF D8 FF, any byte, 00 (one picture per request)
};

// The picture in a frame span: from its first JPEG start (which must leave at
// least kMinFrameBytes to the end of the span) to the end of the span, or,
// with trimToEnd, to the span's last end-of-image marker FF D9 when it has
// one, so that the line break and part glue that precede a server-push
// separator are not taken for picture bytes. False: no picture (dropped).
bool LocateFrameJpeg(ByteSpan span, JpegStartTest test, bool trimToEnd, size_t* offset, size_t* length);

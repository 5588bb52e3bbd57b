/*
 * Searches received byte spans for JPEG start markers and cuts a frame span down to its picture.
 * Every search bounds its reads by the span's size before touching any byte.
 */
#include "core/capture/frame_bytes.h"

#include <cstring>

size_t FindBytes(ByteSpan data, ByteSpan pattern, size_t from) {
    // The size test comes first so that data.size() - pattern.size() cannot wrap; a from past the
    // last possible start finds nothing.
    if (pattern.empty() || pattern.size() > data.size() || from > data.size() - pattern.size()) return kNotFound;
    const size_t last = data.size() - pattern.size();
    const uint8_t first = pattern[0];
    for (size_t i = from; i <= last; ++i) {
        // memchr jumps to the next candidate first byte; on a mismatch the loop's ++i resumes the
        // search just after it.
        const void* hit = std::memchr(data.data() + i, first, last - i + 1);
        if (!hit) return kNotFound;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data.data());
        if (std::memcmp(data.data() + i, pattern.data(), pattern.size()) == 0) return i;
    }
    return kNotFound;
}

size_t FindJpegMarker(ByteSpan data, size_t from) {
    static constexpr uint8_t kMarker[] = {0xFF, 0xD8, 0xFF};
    return FindBytes(data, kMarker, from);
}

size_t FindJpegStart(ByteSpan data, size_t from) {
    for (size_t at = FindJpegMarker(data, from); at != kNotFound; at = FindJpegMarker(data, at + 1)) {
        // A marker too near the end to hold its fifth byte ends the search, because any later
        // marker would be nearer still.
        if (at + 5 > data.size()) return kNotFound;
        if (data[at + 4] == 0x00) return at;
    }
    return kNotFound;
}

bool LocateFrameJpeg(ByteSpan span, JpegStartTest test, bool trimToEnd, size_t* offset, size_t* length) {
    // Only the first start counts: a later one leaves even fewer bytes.
    size_t start = FindJpegMarker(span);
    if (test == JpegStartTest::MarkerAndNul) {
        while (start != kNotFound && (start + 5 > span.size() || span[start + 4] != 0x00))
            start = FindJpegMarker(span, start + 1);
    }
    if (start == kNotFound || span.size() - start < kMinFrameBytes) return false;
    size_t end = span.size();
    if (trimToEnd) {
        // Searched from the end. With the marker at 100 in a 1000-byte span and FF D9 at 990, end
        // is 992 and length is 892. With no FF D9, the whole span is kept.
        for (size_t i = span.size(); i >= start + 4; --i) {
            if (span[i - 2] == 0xFF && span[i - 1] == 0xD9) {
                end = i;
                break;
            }
        }
    }
    *offset = start;
    *length = end - start;
    return true;
}

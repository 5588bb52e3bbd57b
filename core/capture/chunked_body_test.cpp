// Chunked bodies: the chunk framing comes off whatever the pieces it arrives
// in, and anything that is not chunk framing is an error, never a read or a
// write outside the bytes given.
#include "core/capture/chunked_body.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string Hex(size_t n, bool upper) {
    char text[32];
    std::snprintf(text, sizeof text, upper ? "%zX" : "%zx", n);
    return text;
}

// A body cut into chunks of the given sizes (the last takes the rest), with
// a final chunk and, optionally, extensions and a trailer.
Bytes Encode(const Bytes& body, const std::vector<size_t>& sizes, bool extensions, bool trailer) {
    Bytes out;
    size_t at = 0, k = 0;
    while (at < body.size()) {
        size_t n = k < sizes.size() ? sizes[k++] : body.size() - at;
        if (n == 0 || n > body.size() - at) n = body.size() - at;
        const std::string line = Hex(n, k % 2 == 0) + (extensions ? " ;name=\"v\"" : "") + "\r\n";
        out.insert(out.end(), line.begin(), line.end());
        out.insert(out.end(), body.begin() + at, body.begin() + at + n);
        out.push_back('\r');
        out.push_back('\n');
        at += n;
    }
    const std::string end = std::string("0\r\n") + (trailer ? "X-Trailer: 1\r\n" : "") + "\r\n";
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

struct Decoded {
    Bytes body;
    ChunkedDecoder::Result last = ChunkedDecoder::Result::More;
    size_t unused = 0;  // input bytes after the end
};

// Decodes in place, piece by piece, each piece written after the body so far
// as a receive would place it.
Decoded DecodeInPieces(const Bytes& encoded, const std::vector<size_t>& cuts) {
    Bytes buffer(encoded.size());
    size_t body = 0, fed = 0;
    ChunkedDecoder decoder;
    Decoded d;
    std::vector<size_t> ends = cuts;
    ends.push_back(encoded.size());
    for (size_t end : ends) {
        if (end <= fed || end > encoded.size()) continue;
        const size_t n = end - fed;
        std::memcpy(buffer.data() + body, encoded.data() + fed, n);
        fed = end;
        size_t produced = 0, consumed = 0;
        d.last = decoder.Decode(buffer.data() + body, n, buffer.data() + body, &produced, &consumed);
        EXPECT_LE(produced, consumed);
        EXPECT_LE(consumed, n);
        body += produced;
        if (d.last != ChunkedDecoder::Result::More) {
            d.unused = n - consumed + (encoded.size() - fed);
            break;
        }
    }
    d.body.assign(buffer.begin(), buffer.begin() + body);
    return d;
}

Bytes Body(size_t size, uint32_t seed) {
    Bytes b(size);
    std::minstd_rand r(seed);
    for (uint8_t& c : b) c = static_cast<uint8_t>(r());
    // Chunk framing inside the data must pass as data.
    if (size > 40) std::memcpy(b.data() + 10, "\r\n0\r\n\r\n1a\r\n", 12);
    return b;
}

TEST(ChunkedBody, DecodesWhateverThePieces) {
    const Bytes body = Body(5000, 7);
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        bool extensions, trailer;
    };
    const Case cases[] = {
        {"one chunk", {}, false, false},
        {"small chunks", {1, 2, 3, 100, 7, 4000}, false, false},
        {"extensions and trailer", {17, 300, 1}, true, true},
        {"one byte each", std::vector<size_t>(5000, 1), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes encoded = Encode(body, c.sizes, c.extensions, c.trailer);
        // Whole, byte by byte, and in random pieces.
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < encoded.size(); ++i) everyByte.push_back(i);
        std::minstd_rand r(42);
        std::vector<size_t> random;
        for (size_t at = 0; at < encoded.size(); at += 1 + r() % 97) random.push_back(at);
        for (const auto& cuts : {std::vector<size_t>{}, everyByte, random}) {
            const Decoded d = DecodeInPieces(encoded, cuts);
            EXPECT_EQ(d.last, ChunkedDecoder::Result::End);
            EXPECT_EQ(d.body, body);
            EXPECT_EQ(d.unused, 0u);
        }
    }
}

TEST(ChunkedBody, BytesAfterTheEndAreLeft) {
    Bytes encoded = Encode(FromText("hello"), {}, false, false);
    const size_t length = encoded.size();
    encoded.insert(encoded.end(), {'H', 'T', 'T', 'P'});
    ChunkedDecoder decoder;
    size_t produced = 0, consumed = 0;
    EXPECT_EQ(decoder.Decode(encoded.data(), encoded.size(), encoded.data(), &produced, &consumed),
              ChunkedDecoder::Result::End);
    EXPECT_EQ(produced, 5u);
    EXPECT_EQ(consumed, length);
    EXPECT_TRUE(decoder.Ended());
}

TEST(ChunkedBody, MalformedFramingIsAnError) {
    const std::string tooLongExtension = "5;" + std::string(kMaxChunkLineBytes + 1, 'x') + "\r\nhello\r\n0\r\n\r\n";
    const std::string tooLongTrailer = "0\r\nX: " + std::string(kMaxChunkLineBytes + 1, 'x') + "\r\n\r\n";
    const char* cases[] = {
        "",            // (an empty input is no error: see below)
        "zz\r\n",      // no hexadecimal size
        "-1\r\n",
        "+5\r\nhello\r\n",
        " 5\r\nhello\r\n",          // blank before the size
        "5\nhello\r\n",             // bare LF
        "5\r\rhello\r\n",
        "5\r\nhello\n0\r\n\r\n",    // bare LF after the data
        "5\r\nhelloX\r\n",          // more data than the size
        "3\r\nhello\r\n",
        "80000000\r\n",             // larger than any chunk taken
        "00000000000000001\r\nx\r\n",  // 17 digits
        "FFFFFFFFFFFFFFFFF\r\n",
        "5 x\r\nhello\r\n",
        "0\r\n\n",                  // bare LF ending the body
        "0\r\nX\n\r\n",
    };
    for (const char* c : cases) {
        if (!*c) continue;
        SCOPED_TRACE(c);
        const Bytes encoded = FromText(c);
        EXPECT_EQ(DecodeInPieces(encoded, {}).last, ChunkedDecoder::Result::Error);
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < encoded.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(DecodeInPieces(encoded, everyByte).last, ChunkedDecoder::Result::Error);
    }
    EXPECT_EQ(DecodeInPieces(FromText(tooLongExtension), {}).last, ChunkedDecoder::Result::Error);
    EXPECT_EQ(DecodeInPieces(FromText(tooLongTrailer), {}).last, ChunkedDecoder::Result::Error);
    // Sixteen digits with leading zeros, and the largest size, are sizes.
    EXPECT_EQ(DecodeInPieces(FromText("0000000000000005\r\nhello\r\n0\r\n\r\n"), {}).body, FromText("hello"));
    ChunkedDecoder big;
    const Bytes line = FromText("7fffffff\r\nab");
    Bytes out(line.size());
    size_t produced = 0, consumed = 0;
    EXPECT_EQ(big.Decode(line.data(), line.size(), out.data(), &produced, &consumed), ChunkedDecoder::Result::More);
    EXPECT_EQ(produced, 2u);
}

TEST(ChunkedBody, AnErrorStays) {
    ChunkedDecoder decoder;
    Bytes bad = FromText("q");
    size_t produced = 9, consumed = 9;
    EXPECT_EQ(decoder.Decode(bad.data(), bad.size(), bad.data(), &produced, &consumed), ChunkedDecoder::Result::Error);
    Bytes good = FromText("5\r\nhello\r\n");
    EXPECT_EQ(decoder.Decode(good.data(), good.size(), good.data(), &produced, &consumed),
              ChunkedDecoder::Result::Error);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(consumed, 0u);
    decoder.Reset();
    EXPECT_EQ(decoder.Decode(good.data(), good.size(), good.data(), &produced, &consumed), ChunkedDecoder::Result::More);
    EXPECT_EQ(produced, 5u);
}

}  // namespace

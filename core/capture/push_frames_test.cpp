// Cutting server-push streams into frames, with the stream split into
// receives at every offset inside its separators.
#include "core/capture/push_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/capture/frame_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A JPEG-shaped picture: SOI, a JFIF segment (so byte 4 is 00), a body
// free of FF and of any separator text, and EOI.
Bytes FakeJpeg(size_t size, uint8_t seed) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    // A seeded linear congruential sequence gives each picture its own digits. Seed 0 starts x at
    // 1.
    uint32_t x = seed * 2654435761u + 1;
    // Stops two bytes short so that the EOI brings b to exactly size. For 1800: 11 header bytes,
    // 1787 digits and 2 end bytes.
    while (b.size() + 2 < size) {
        x = x * 1103515245u + 12345u;
        b.push_back(static_cast<uint8_t>('0' + (x >> 16) % 10));  // digits: no marker, no separator
    }
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

struct Stream {
    Bytes bytes;
    // For a JPEG-led stream, these are the pictures' own starts, after any part headers.
    std::vector<size_t> separatorAt;  // where each separator (or JPEG start) begins
    // 5 for JPEG-led streams, otherwise the size of the separator text.
    size_t separatorLength = 0;
    // The pictures in stream order, which cut frames are compared against.
    std::vector<Bytes> pictures;
};

// A reply header and parts, each led by the separator; with jpegLed the
// separator is the picture's own start.
Stream MakeStream(std::string_view separator, bool jpegLed, bool partHeaders, size_t parts) {
    Stream s;
    // The header lies well inside the first 1501 bytes, and no test scanner parses its boundary;
    // each test passes its separator directly.
    s.bytes = FromText("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=ignored\r\n\r\n");
    s.separatorLength = jpegLed ? 5 : separator.size();
    for (size_t i = 0; i < parts; ++i) {
        // Pictures of 1800, 2500, 3200 and 3900 bytes in turn. Each is over 1500, so every
        // separator after the buffer's leading one ends a frame.
        const Bytes picture = FakeJpeg(1800 + 700 * (i % 4), static_cast<uint8_t>(i));
        if (!jpegLed) {
            s.separatorAt.push_back(s.bytes.size());
            Append(s.bytes, FromText(separator));
        }
        if (partHeaders) Append(s.bytes, FromText("\r\nContent-Type: image/jpeg\r\n\r\n"));
        if (jpegLed) s.separatorAt.push_back(s.bytes.size());
        Append(s.bytes, picture);
        // Each part ends with CRLF. Trimming to the EOI keeps these two bytes out of the frame.
        Append(s.bytes, FromText("\r\n"));
        s.pictures.push_back(picture);
    }
    return s;
}

// Feeds the stream in pieces ending at the given cut positions, the way the
// push loop uses the scanner: scan the buffered rest first, then after
// every receive; cut each found frame off the front.
std::vector<Bytes> CutFrames(const Bytes& stream, const FrameSeparator& separator, std::vector<size_t> cuts) {
    // The stream's end is always the final cut, so every byte is fed.
    cuts.push_back(stream.size());
    std::vector<Bytes> frames;
    PushFrameScanner scanner(separator);
    Bytes buffer;
    size_t fed = 0;
    for (size_t cut : cuts) {
        // A cut that does not advance (a duplicate, or one at 0) adds no bytes.
        if (cut <= fed) continue;
        buffer.insert(buffer.end(), stream.begin() + fed, stream.begin() + cut);
        fed = cut;
        // Scans again after each cut, because one receive can hold several frame ends.
        for (size_t end = scanner.Scan(buffer); end != kNotFound; end = scanner.Scan(buffer)) {
            size_t offset = 0, length = 0;
            // A span with no picture adds no frame. true trims the frame at its last end marker,
            // so the CRLF before the next separator is dropped.
            if (LocateFrameJpeg(ByteSpan(buffer.data(), end), JpegStartTest::Marker, true, &offset, &length))
                frames.emplace_back(buffer.begin() + offset, buffer.begin() + offset + length);
            // The rest moves to the buffer's front, which is what Reset tells the scanner.
            buffer.erase(buffer.begin(), buffer.begin() + end);
            scanner.Reset();
        }
    }
    return frames;
}

FrameSeparator Separator(int type) { return SeparatorForType(type); }

struct KindCase {
    const char* name;
    int type;
    std::string_view written;  // what the camera writes before each part
    // The picture's own start serves as the separator. The written text is then unused, and
    // separatorAt marks each SOI.
    bool jpegLed;
    // Whether a Content-Type block sits between the separator and the picture.
    bool partHeaders;
};

// Type 5 is on no list, so it gets the default "--myboundary". The JPEG-led kinds cover the
// five-byte literal, the login stream and plain JPEG-start mode, with and without part headers.
const KindCase kKinds[] = {
    {"myboundary", 27, "--myboundary", false, true},
    {"default type", 5, "--myboundary", false, true},
    {"mobotix", 22, "--MOBOTIX_Fast_Serverpush", false, true},
    {"image separator", 36, "--ImageSeparator", false, true},
    {"nessy", 250, "---nessy2jpegboundary", false, true},
    {"jpeg start separator", 62, "", true, true},
    {"login stream", 110, "", true, false},
    {"jpeg start mode", 35, "", true, false},
    {"jpeg start mode with part headers", 198, "", true, true},
};

// With six parts, every receive ends k bytes into a separator, for k from 1 to length - 1. Each
// separator therefore straddles two receives and is found only through the scanner's back-up.
TEST(PushFrames, EveryKindSplitAtEveryOffsetInsideItsSeparator) {
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Stream s = MakeStream(kind.written, kind.jpegLed, kind.partHeaders, 6);
        // Guards the table: the written text must match the type's separator length, or 5 for
        // JPEG-start mode. Otherwise the split offsets would not fall inside the separator.
        ASSERT_EQ(s.separatorLength, Separator(kind.type).mode == FrameEndMode::JpegStart
                                         ? 5u
                                         : Separator(kind.type).length);
        for (size_t k = 1; k < s.separatorLength; ++k) {
            SCOPED_TRACE("split at " + std::to_string(k));
            std::vector<size_t> cuts;
            // One cut per separator, each k bytes past that separator's start.
            for (size_t at : s.separatorAt) cuts.push_back(at + k);
            const std::vector<Bytes> frames = CutFrames(s.bytes, Separator(kind.type), cuts);
            // The last part has no separator after it yet.
            ASSERT_EQ(frames.size(), s.pictures.size() - 1);
            for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], s.pictures[i]) << "frame " << i;
        }
    }
}

TEST(PushFrames, ByteByByteAndWholeStreamGiveTheSameFrames) {
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Stream s = MakeStream(kind.written, kind.jpegLed, kind.partHeaders, 5);
        std::vector<size_t> everyByte;
        // Cuts at 1 through size - 1. The final cut that CutFrames adds feeds the last byte.
        for (size_t i = 1; i < s.bytes.size(); ++i) everyByte.push_back(i);
        const std::vector<Bytes> one = CutFrames(s.bytes, Separator(kind.type), everyByte);
        // No cuts: one receive holds all five parts, and Scan's loop cuts four frames from that
        // single buffer.
        const std::vector<Bytes> whole = CutFrames(s.bytes, Separator(kind.type), {});
        ASSERT_EQ(one.size(), s.pictures.size() - 1);
        // The same frames must come out however the bytes arrive.
        EXPECT_EQ(one, whole);
        for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i], s.pictures[i]);
    }
}

TEST(PushFrames, BackToBackPicturesEndAtTheNextStart) {
    Bytes stream;
    std::vector<Bytes> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(FakeJpeg(3000 + 100 * i, static_cast<uint8_t>(i)));
        Append(stream, pictures.back());
    }
    // Type 35 is JPEG-start mode, and these pictures have no separator, so each one ends where the
    // next one's SOI begins. The four total 12600 bytes. The last has nothing after it, which
    // leaves three frames.
    const std::vector<Bytes> frames = CutFrames(stream, Separator(35), {2048, 4096, 6144, 8192, 10240});
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i], pictures[i]);
}

TEST(PushFrames, NoFrameEndsWithinItsFirst1500Bytes) {
    // Parts of 1000 bytes: the separator at 1000 is not an end; the span up
    // to the next one past 1500 carries two pictures, and the first is taken.
    Bytes stream;
    std::vector<Bytes> pictures;
    for (int i = 0; i < 4; ++i) {
        // 16 bytes of delimiter and blank line, plus 984, make each part 1000 bytes. Separators
        // sit at 0, 1000, 2000 and 3000.
        Append(stream, FromText("--myboundary\r\n\r\n"));
        pictures.push_back(FakeJpeg(984, static_cast<uint8_t>(i)));
        Append(stream, pictures.back());
    }
    PushFrameScanner scanner(Separator(27));
    // With only 1500 bytes, the start is raised to 1501, past the data.
    EXPECT_EQ(scanner.Scan(ByteSpan(stream.data(), 1500)), kNotFound);
    scanner.Reset();
    const size_t end = scanner.Scan(stream);
    // The separator at 1000 lies below 1501, so the first end is the one at 2000.
    EXPECT_EQ(end, 2000u);
    size_t offset = 0, length = 0;
    ASSERT_TRUE(LocateFrameJpeg(ByteSpan(stream.data(), end), JpegStartTest::Marker, true, &offset, &length));
    // 16 skips the delimiter and the blank line to the first picture's SOI.
    EXPECT_EQ(offset, 16u);
    // The span holds two pictures, and trimming keeps everything up to the last EOI. So only the
    // first picture's size is compared.
    EXPECT_EQ(Bytes(stream.begin() + offset, stream.begin() + offset + pictures[0].size()), pictures[0]);
}

TEST(PushFrames, SeparatorTable) {
    struct Case {
        int type;
        const char* text;  // null: JPEG-start mode
    };
    // Covers the edge members of each list, the default for the unlisted 1 and 999, and 400, which
    // gets JPEG-start mode until a reply names a boundary.
    const Case cases[] = {
        {22, "--MOBOTIX_Fast_Serverpush"}, {26, "--MOBOTIX_Fast_Serverpush"}, {67, "--MOBOTIX_Fast_Serverpush"},
        {68, "--MOBOTIX_Fast_Serverpush"}, {27, "--myboundary"}, {32, "--myboundary"},
        {36, "--ImageSeparator"}, {41, "--ImageSeparator"}, {250, "---nessy2jpegboundary"},
        {253, "---nessy2jpegboundary"}, {1, "--myboundary"}, {999, "--myboundary"},
        {35, nullptr}, {55, nullptr}, {66, nullptr}, {71, nullptr}, {133, nullptr}, {155, nullptr},
        {199, nullptr}, {223, nullptr}, {280, nullptr}, {301, nullptr}, {371, nullptr}, {400, nullptr},
    };
    for (const Case& c : cases) {
        const FrameSeparator s = SeparatorForType(c.type);
        if (c.text) {
            EXPECT_EQ(s.mode, FrameEndMode::Boundary) << c.type;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes), s.length), c.text) << c.type;
        } else {
            EXPECT_EQ(s.mode, FrameEndMode::JpegStart) << c.type;
        }
    }
    // These three are Boundary mode, with the five JPEG-start bytes as literal text.
    for (int type : {62, 110, 111}) {
        const FrameSeparator s = SeparatorForType(type);
        EXPECT_EQ(s.mode, FrameEndMode::Boundary);
        EXPECT_EQ(Bytes(s.bytes, s.bytes + s.length), (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00}));
    }
    EXPECT_TRUE(SeparatorFromReply(400));
    EXPECT_TRUE(SeparatorFromReply(402));
    EXPECT_FALSE(SeparatorFromReply(27));
}

TEST(PushFrames, BoundaryNamedInReply) {
    struct Case {
        const char* reply;
        const char* separator;  // null: none named
    };
    // Accepted cases: no space, quotes around a blank, a value that already starts with "--",
    // capitals and blanks around '=', and a header with no blank line. Rejected cases: no
    // parameter, an unclosed quote, an empty value, a bare "--", a name ending in "boundary", and
    // a boundary that appears only after the blank line.
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=abc\r\n\r\n", "--abc"},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\"abc def\"\r\n\r\n", "--abc def"},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=--abc\r\n\r\n", "--abc"},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\"--abc\"\r\n\r\n", "--abc"},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; Boundary = abc ; x=1\r\n\r\n", "--abc"},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=abc", "--abc"},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace\r\n\r\n", nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\"abc\r\n\r\n", nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\r\n\r\n", nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=--\r\n\r\n", nullptr},
        {"HTTP/1.0 200 OK\r\nX-Myboundary=abc\r\n\r\n", nullptr},
        {"HTTP/1.0 200 OK\r\n\r\n--x\r\nContent-Type: text/plain; boundary=abc\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        FrameSeparator s;
        const bool found = ParseReplyBoundary(FromText(c.reply), &s);
        ASSERT_EQ(found, c.separator != nullptr);
        if (found) {
            EXPECT_EQ(s.mode, FrameEndMode::Boundary);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes), s.length), c.separator);
        }
    }
    // A 300-byte name is cut so that "--" plus the name fills exactly kMaxSeparatorLength.
    const std::string longName(300, 'b');
    FrameSeparator s;
    ASSERT_TRUE(ParseReplyBoundary(FromText("Content-Type: multipart/x-mixed-replace; boundary=" + longName + "\r\n"), &s));
    EXPECT_EQ(s.length, kMaxSeparatorLength);
}

TEST(PushFrames, ReplyBoundaryCutsFrames) {
    FrameSeparator s;
    // The quoted "--cam400" yields "--cam400", not "----cam400", which matches what the stream
    // writes.
    ASSERT_TRUE(ParseReplyBoundary(FromText("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; "
                                            "boundary=\"--cam400\"\r\n\r\n"),
                                   &s));
    const Stream stream = MakeStream("--cam400", false, true, 4);
    const std::vector<Bytes> frames = CutFrames(stream.bytes, s, {});
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i], stream.pictures[i]);
}

// A type with a fixed separator whose camera names and uses another
// boundary: its frames end at the named one, split at every offset; the
// fixed one still works beside it.
TEST(PushFrames, NamedBoundaryBesideTheFixedSeparator) {
    FrameSeparator named;
    ASSERT_TRUE(ParseReplyBoundary(FromText("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=ffmpeg\r\n\r\n"),
                                   &named));
    // Each stream uses only one of the two separators: the named "--ffmpeg", or type 27's own
    // "--myboundary". Both must cut every frame.
    for (const char* written : {"--ffmpeg", "--myboundary"}) {
        SCOPED_TRACE(written);
        const Stream s = MakeStream(written, false, true, 5);
        for (size_t k = 1; k < s.separatorLength; ++k) {
            std::vector<size_t> cuts;
            for (size_t at : s.separatorAt) cuts.push_back(at + k);
            cuts.push_back(s.bytes.size());
            std::vector<Bytes> frames;
            // Type 27 has a fixed separator that differs from the named one, so the scanner holds
            // both.
            PushFrameScanner scanner = ScannerForReply(27, &named);
            Bytes buffer;
            size_t fed = 0;
            for (size_t cut : cuts) {
                if (cut <= fed) continue;
                buffer.insert(buffer.end(), s.bytes.begin() + fed, s.bytes.begin() + cut);
                fed = cut;
                for (size_t end = scanner.Scan(buffer); end != kNotFound; end = scanner.Scan(buffer)) {
                    size_t offset = 0, length = 0;
                    if (LocateFrameJpeg(ByteSpan(buffer.data(), end), JpegStartTest::Marker, true, &offset, &length))
                        frames.emplace_back(buffer.begin() + offset, buffer.begin() + offset + length);
                    buffer.erase(buffer.begin(), buffer.begin() + end);
                    scanner.Reset();
                }
            }
            // Each split offset must still produce every frame but the last.
            ASSERT_EQ(frames.size(), s.pictures.size() - 1) << "split at " << k;
            for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], s.pictures[i]);
        }
    }
}

TEST(PushFrames, NamedBoundaryCountsOnlyAtALineStart) {
    FrameSeparator named;
    ASSERT_TRUE(ParseReplyBoundary(FromText("Content-Type: multipart/x-mixed-replace;boundary=a\r\n"), &named));
    PushFrameScanner scanner = ScannerForReply(27, &named);
    Bytes data(4000, 'x');
    // The bytes match, but the 'x' before them rules out a line start.
    std::memcpy(data.data() + 2000, "x--a", 4);   // inside a picture: not a delimiter
    std::memcpy(data.data() + 3000, "\n--a", 4);  // after a line break: one
    // 3001 is the first '-' after the line feed at 3000.
    EXPECT_EQ(scanner.Scan(data), 3001u);
}

TEST(PushFrames, ScannerForEachKindOfReply) {
    FrameSeparator named;
    ASSERT_TRUE(ParseReplyBoundary(FromText("Content-Type: multipart/x-mixed-replace;boundary=zz\r\n"), &named));
    // One 3000-byte buffer with three candidate ends, all past 1501: the named delimiter at 2002,
    // "--myboundary" at 2502 and the JPEG start at 2800. Each expected end is the earliest of the
    // separators that the scanner holds.
    Bytes data(3000, 'x');
    std::memcpy(data.data() + 2000, "\r\n--zz", 6);
    std::memcpy(data.data() + 2500, "\r\n--myboundary", 14);
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
    std::memcpy(data.data() + 2800, jpeg, 5);
    struct Case {
        int type;
        bool withNamed;
        size_t end;
    };
    const Case cases[] = {
        {27, true, 2002},        // the named boundary first
        {27, false, 2502},       // the fixed one alone
        {5, true, 2002},         // every other type: "--myboundary" and the named one
        {35, true, 2800},        // JPEG-start types keep theirs
        {62, true, 2002},        // the five-byte separator and the named one
        {110, true, 2800},       // the login stream names nothing
        {400, true, 2002},       // the named one alone
        {400, false, 2800},      // nothing named: JPEG starts
    };
    for (const Case& c : cases) {
        PushFrameScanner scanner = ScannerForReply(c.type, c.withNamed ? &named : nullptr);
        EXPECT_EQ(scanner.Scan(data), c.end) << c.type;
    }
}

// A reply that names no boundary: the body's first delimiter line gives it.
TEST(PushFrames, BoundaryOfTheBodysFirstLine) {
    struct Case {
        const char* name;
        std::string body;
        BodyBoundary result;
        const char* separator;
    };
    // Four marker bytes without the trailing NUL. The "picture first" case shows that
    // FindJpegMarker finds them, which limits the search.
    const std::string jpeg = "\xFF\xD8\xFF\xE0";
    // "dashes alone" fails because "--" has only two characters, and the next line starts at the
    // JPEG marker. "beyond the reach" puts the delimiter line at 1024, where the search has
    // stopped, while 1023 line feeds leave it just inside. 1034 bytes without a break give None.
    const Case cases[] = {
        {"first line", "--ffmpeg\r\nContent-type: image/jpeg\r\n\r\n" + jpeg, BodyBoundary::Found, "--ffmpeg"},
        {"bare line feeds", "--abc\nContent-type: image/jpeg\n\n" + jpeg, BodyBoundary::Found, "--abc"},
        {"after an empty line", "\r\n--abc\r\n" + jpeg, BodyBoundary::Found, "--abc"},
        {"after a preamble", "This is a multipart stream\r\n--a b'c  \r\n" + jpeg, BodyBoundary::Found, "--a b'c"},
        {"line not ended yet", "--ffmp", BodyBoundary::Unknown, nullptr},
        {"nothing yet", "", BodyBoundary::Unknown, nullptr},
        {"preamble not ended yet", "Content-type: image/jpeg\r\n", BodyBoundary::Unknown, nullptr},
        {"picture first", jpeg + "\r\n--abc\r\n", BodyBoundary::None, nullptr},
        {"dashes alone", "--\r\n" + jpeg + "\r\n--abc\r\n", BodyBoundary::None, nullptr},
        {"not printable", "--a\x01" "b\r\n" + jpeg, BodyBoundary::None, nullptr},
        {"line longer than a separator", "--" + std::string(200, 'a') + "\r\n" + jpeg, BodyBoundary::None, nullptr},
        {"beyond the reach", std::string(kBodyBoundaryReach, '\n') + "--abc\r\n", BodyBoundary::None, nullptr},
        {"just within it", std::string(kBodyBoundaryReach - 1, '\n') + "--abc\r\n", BodyBoundary::Found, "--abc"},
        {"no line break in reach", std::string(kBodyBoundaryReach + 10, 'x'), BodyBoundary::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSeparator s;
        EXPECT_EQ(FindBodyBoundary(FromText(c.body), &s), c.result);
        if (c.separator) {
            EXPECT_EQ(s.mode, FrameEndMode::Boundary);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes), s.length), c.separator);
        }
    }
}

// The body as a camera of another make writes it (ffmpeg's multipart
// muxer, its reply naming no boundary): each part led by the delimiter line
// and its own header lines, received in pieces cut at every offset inside
// the delimiters, the first line among them. A type's fixed separator
// still cuts its frames when the body uses it.
TEST(PushFrames, BoundaryTakenFromTheBodyCutsFrames) {
    for (const char* written : {"--ffmpeg", "--myboundary"}) {
        SCOPED_TRACE(written);
        Bytes body;
        std::vector<size_t> delimiterAt;
        std::vector<Bytes> pictures;
        for (int i = 0; i < 5; ++i) {
            pictures.push_back(FakeJpeg(1800 + 900 * (i % 3), static_cast<uint8_t>(i)));
            // Parts after the first are preceded by CRLF, so every later delimiter follows a line
            // feed, as a learned second separator requires.
            if (i > 0) Append(body, FromText("\r\n"));
            delimiterAt.push_back(body.size());
            Append(body, FromText(std::string(written) + "\r\nContent-type: image/jpeg\r\nContent-length: " +
                                  std::to_string(pictures.back().size()) + "\r\n\r\n"));
            Append(body, pictures.back());
        }
        // k runs up to the delimiter's length plus 1, so a cut can fall just after the '\r'. While
        // the first line is unfinished, learning stays Unknown and waits for the next receive.
        for (size_t k = 1; k < std::strlen(written) + 2; ++k) {
            std::vector<size_t> cuts;
            for (size_t at : delimiterAt) cuts.push_back(at + k);
            cuts.push_back(body.size());
            std::vector<Bytes> frames;
            // No boundary is named, so the scanner learns one from the body. With "--myboundary"
            // the learned delimiter equals the fixed one and is dropped.
            PushFrameScanner scanner = ScannerForReply(27, nullptr);
            Bytes buffer;
            size_t fed = 0;
            for (size_t cut : cuts) {
                buffer.insert(buffer.end(), body.begin() + fed, body.begin() + cut);
                fed = cut;
                for (size_t end = scanner.Scan(buffer); end != kNotFound; end = scanner.Scan(buffer)) {
                    size_t offset = 0, length = 0;
                    if (LocateFrameJpeg(ByteSpan(buffer.data(), end), JpegStartTest::Marker, true, &offset, &length))
                        frames.emplace_back(buffer.begin() + offset, buffer.begin() + offset + length);
                    buffer.erase(buffer.begin(), buffer.begin() + end);
                    scanner.Reset();
                }
            }
            ASSERT_EQ(frames.size(), pictures.size() - 1) << "split at " << k;
            for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], pictures[i]) << "split at " << k;
        }
    }
    // Without a delimiter line the fixed separator alone cuts: a line of
    // "--" text inside a picture is no boundary.
    Bytes body = FakeJpeg(3000, 1);
    // The body starts with its SOI, so FindBodyBoundary returns None at once and learning stops.
    // The "--zz" line at 2001 is never taken for a delimiter.
    std::memcpy(body.data() + 2000, "\n--zz\r\n", 7);
    Append(body, FromText("\r\n--myboundary\r\n"));
    PushFrameScanner scanner = ScannerForReply(27, nullptr);
    // 3002 is past the 3000-byte picture and its CRLF, where the fixed separator begins.
    EXPECT_EQ(scanner.Scan(body), 3002u);
}

TEST(FrameBytes, JpegStartNeedsFiveHundredBytesToTheEnd) {
    for (size_t tail : {499u, 500u, 600u}) {
        Bytes span(1000, 'x');
        // Puts the start tail bytes before the end of the 1000-byte span. Untrimmed, the length
        // found is the whole tail.
        const size_t start = span.size() - tail;
        span[start] = 0xFF;
        span[start + 1] = 0xD8;
        span[start + 2] = 0xFF;
        span[start + 3] = 0xE0;
        span[start + 4] = 0x00;
        size_t offset = 0, length = 0;
        const bool found = LocateFrameJpeg(span, JpegStartTest::Marker, false, &offset, &length);
        EXPECT_EQ(found, tail >= 500) << tail;
        if (found) {
            EXPECT_EQ(offset, start);
            EXPECT_EQ(length, tail);
        }
    }
}

TEST(FrameBytes, OnePictureKindsWantANulAfterTheMarker) {
    Bytes span(2000, 'x');
    // The fake has the marker bytes but a fifth byte of 01.
    const uint8_t fake[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x01};
    const uint8_t real[] = {0xFF, 0xD8, 0xFF, 0xDB, 0x00};
    std::memcpy(span.data() + 10, fake, 5);
    std::memcpy(span.data() + 100, real, 5);
    size_t offset = 0, length = 0;
    // MarkerAndNul passes over the fake at 10 and takes the real start at 100.
    ASSERT_TRUE(LocateFrameJpeg(span, JpegStartTest::MarkerAndNul, false, &offset, &length));
    EXPECT_EQ(offset, 100u);
    ASSERT_TRUE(LocateFrameJpeg(span, JpegStartTest::Marker, false, &offset, &length));
    EXPECT_EQ(offset, 10u);
    EXPECT_FALSE(LocateFrameJpeg(Bytes(2000, 'x'), JpegStartTest::Marker, false, &offset, &length));
    // A two-byte span is too short to hold a picture start.
    EXPECT_FALSE(LocateFrameJpeg(Bytes{0xFF, 0xD8}, JpegStartTest::Marker, false, &offset, &length));
}

TEST(FrameBytes, TrimmedToTheLastEndMarkerWhenThereIsOne) {
    Bytes span = FakeJpeg(800, 1);
    const size_t picture = span.size();
    // The lead-in of the next part, after the picture's EOI.
    Append(span, FromText("\r\n--myboundary\r\nContent-Type: image/jpeg\r\n\r\n"));
    size_t offset = 0, length = 0;
    ASSERT_TRUE(LocateFrameJpeg(span, JpegStartTest::Marker, true, &offset, &length));
    EXPECT_EQ(length, picture);
    // With false, nothing is trimmed, and the span's full length comes back.
    ASSERT_TRUE(LocateFrameJpeg(span, JpegStartTest::Marker, false, &offset, &length));
    EXPECT_EQ(length, span.size());
    // Cutting to 700 bytes drops the EOI at 798 and 799, so no end marker remains.
    span.resize(700);  // cut before its end marker: kept whole
    ASSERT_TRUE(LocateFrameJpeg(span, JpegStartTest::Marker, true, &offset, &length));
    EXPECT_EQ(length, 700u);
}

TEST(FrameBytes, SearchesStayInsideTheirSpans) {
    const uint8_t pattern[] = {'a', 'b', 'c'};
    const Bytes data = FromText("xxabcab");
    EXPECT_EQ(FindBytes(data, pattern), 2u);
    // From 3 the rest is "bcab", which holds no "abc".
    EXPECT_EQ(FindBytes(data, pattern, 3), kNotFound);
    EXPECT_EQ(FindBytes(data, pattern, 100), kNotFound);
    // A 4-byte span ends inside the match at 2, so the match is not seen.
    EXPECT_EQ(FindBytes(ByteSpan(data.data(), 4), pattern), kNotFound);
    EXPECT_EQ(FindBytes(Bytes{}, pattern), kNotFound);
    const Bytes start = {0x00, 0xFF, 0xD8, 0xFF, 0xE0};  // no room for the fifth byte
    EXPECT_EQ(FindJpegStart(start), kNotFound);
    // The same bytes give FindJpegMarker a hit at 1, so it needs fewer bytes after the start than
    // FindJpegStart does.
    EXPECT_EQ(FindJpegMarker(start), 1u);
}

}  // namespace

// Cutting a server-push stream into frames: the separator of each camera
// type, the boundary a camera names in its reply, and the scanner that finds
// where a frame ends in the bytes buffered so far.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/capture/frame_bytes.h"

// Longer separator texts are cut to this many bytes.
constexpr size_t kMaxSeparatorLength = 179;

// A frame ends more than 1500 bytes into the buffer: the separator or JPEG
// start that begins the buffer is never taken for the end of its own frame.
constexpr size_t kMinFrameEnd = 1501;

enum class FrameEndMode {
    Boundary,   // at the next separator
    JpegStart,  // at the next JPEG start (FF D8 FF, any byte, 00)
};

struct FrameSeparator {
    FrameEndMode mode = FrameEndMode::Boundary;
    uint8_t bytes[kMaxSeparatorLength] = {};
    size_t length = 0;

    ByteSpan Pattern() const { return ByteSpan(bytes, length); }
};

// The separator of a camera type. Types that take theirs from the camera's
// reply (SeparatorFromReply) get JPEG-start mode here, which stands until a
// reply names a boundary.
FrameSeparator SeparatorForType(int cameraType);
bool SeparatorFromReply(int cameraType);

// The boundary a reply names in its multipart content type ("boundary=" with
// or without quotes), as the delimiter that precedes each part: "--" and the
// boundary, whose own leading "--" (which some cameras include) is not
// doubled. False when the reply names none.
bool ParseReplyBoundary(ByteSpan reply, FrameSeparator* out);

// A reply whose header names no boundary may still use one: its body
// starts with the delimiter line. These many bytes of a body, and none from
// its first JPEG start on, are looked at for that line.
constexpr size_t kBodyBoundaryReach = 1024;

enum class BodyBoundary {
    Found,     // *out holds the delimiter ("--" and the boundary)
    Unknown,   // the bytes so far do not tell yet
    None,      // the body starts without a delimiter line
};

// The delimiter of the first line of body that starts with "--" (up to its
// line break, trailing blanks dropped), when it comes within
// kBodyBoundaryReach bytes and before the first JPEG start. A line of
// anything but printable text, or longer than a separator, is passed over.
// The answer for a body never changes once it is Found or None, however
// many more of its bytes arrive.
BodyBoundary FindBodyBoundary(ByteSpan body, FrameSeparator* out);

// Finds frame ends in a buffer that only grows between Reset calls. Each
// Scan looks at the bytes added since the previous one, starting far enough
// back that a separator split across two receives is still found whole.
//
// A scanner may take a second separator: a camera whose type has a fixed
// separator but whose reply names (and uses) another boundary has its frames
// end at whichever of the two comes first. The second counts only at the
// start of a line.
class PushFrameScanner {
public:
    explicit PushFrameScanner(const FrameSeparator& separator) : separator_(separator) {}
    PushFrameScanner(const FrameSeparator& separator, const FrameSeparator& also)
        : separator_(separator), also_(also), hasAlso_(also.mode == FrameEndMode::Boundary && also.length > 0) {}

    // The second separator is taken from the body's first delimiter line
    // (FindBodyBoundary) once the buffer shows it; from the first buffer
    // of a connection on, before any frame is cut.
    void LearnBoundaryFromBody() { learning_ = !hasAlso_; }

    // The buffer was refilled from its start (new connection, or the rest of
    // the last frame moved to the front).
    void Reset() { scanned_ = 0; }

    // Looks for the first frame end past kMinFrameEnd in data, the whole
    // buffered stream. Returns its position, or kNotFound.
    size_t Scan(ByteSpan data);

private:
    FrameSeparator separator_;
    FrameSeparator also_;
    bool hasAlso_ = false;
    bool learning_ = false;
    size_t scanned_ = 0;  // every frame end starting before this was looked for
};

// The separators of a reply: the type's own and, when the reply names a
// boundary that differs from it, that boundary too; when it names none, the
// boundary of the body's first delimiter line, if it has one. Types that
// take their separator from the reply keep only the named one (or JPEG-start
// mode when the reply names none); JPEG-start types and the login-block
// stream keep theirs alone.
PushFrameScanner ScannerForReply(int cameraType, const FrameSeparator* named);

// The body of an HTTP/1.1 reply sent with "Transfer-Encoding: chunked": each
// chunk is a hexadecimal size line, that many bytes and a line break; a chunk
// of size 0 and the trailer lines end the body. Many cameras' web servers
// (and ffmpeg's) send their streams this way, and the size lines must never
// reach the pictures.
//
// The decoder keeps its state between calls, so a size line or line break
// may be split over any number of receives. It works in place: the body
// bytes are written at or before the bytes they came from. Sizes are read
// strictly (hexadecimal digits, at most kMaxChunkSizeDigits of them and at
// most kMaxChunkSize; extensions after ';' of bounded length; CR LF line
// ends); anything else is an error and the connection is not to be read on.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMaxChunkSizeDigits = 16;
constexpr uint64_t kMaxChunkSize = 0x7FFFFFFF;
// Chunk extensions and trailer lines are read over, up to this many bytes
// each.
constexpr size_t kMaxChunkLineBytes = 4096;

class ChunkedDecoder {
public:
    enum class Result {
        More,   // everything given was used; the body goes on
        End,    // the last chunk and the trailer are complete
        Error,  // not a chunked body
    };

    // Decodes length received bytes at in, writing the body bytes they hold
    // to out (out <= in; the two may overlap). *produced gets the number of
    // body bytes written, *consumed the number of input bytes used (less
    // than length only at the End, where the rest belongs to no body).
    Result Decode(const uint8_t* in, size_t length, uint8_t* out, size_t* produced, size_t* consumed);

    void Reset() { *this = ChunkedDecoder(); }
    bool Ended() const { return state_ == State::Done; }

private:
    enum class State {
        SizeFirst,     // the first digit of a size line
        SizeDigits,    // more digits, blanks, ';' or CR
        SizeBlanks,    // blanks after the digits: ';' or CR
        Extension,     // after ';' up to CR
        SizeLf,        // LF of a size line
        Data,          // chunk bytes
        DataCr,        // CR after the chunk bytes
        DataLf,        // LF after the chunk bytes
        TrailerStart,  // a trailer line or the final CR
        TrailerLine,   // a trailer line up to CR
        TrailerLf,     // LF of a trailer line
        FinalLf,       // LF of the empty line that ends the body
        Done,
        Failed,
    };
    State state_ = State::SizeFirst;
    uint64_t remaining_ = 0;  // size being read, then bytes of the chunk left
    size_t lineBytes_ = 0;    // digits, or bytes of an extension or trailer line
};

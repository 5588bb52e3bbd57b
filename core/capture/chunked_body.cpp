/*
 * Decodes an HTTP chunked body with a state machine kept in state_, remaining_ and lineBytes_, so
 * a Decode call can stop at any byte and the next call resumes at that byte. Framing bytes are
 * checked one at a time through the switch. Chunk data is copied in runs toward the front of the
 * output, which may be the input buffer itself. A failure leaves the decoder in Failed until
 * Reset. Reaching Done stops consumption, so any bytes after the body are left to the caller.
 */
#include "core/capture/chunked_body.h"

#include <cstring>

namespace {

// Returns -1 for any byte that is not hexadecimal; the size states treat that as the end of the
// digits or as an error.
int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

}  // namespace

ChunkedDecoder::Result ChunkedDecoder::Decode(const uint8_t* in, size_t length, uint8_t* out, size_t* produced,
                                              size_t* consumed) {
    size_t i = 0, o = 0;
    // Once failed, every call reports nothing used, so a caller cannot resume on a connection
    // whose framing was already rejected.
    if (state_ == State::Failed) {
        *produced = 0;
        *consumed = 0;
        return Result::Error;
    }
    // Reports the input used up to and including the offending byte, and the body bytes already
    // written, then latches Failed.
    const auto fail = [&] {
        state_ = State::Failed;
        *produced = o;
        *consumed = i;
        return Result::Error;
    };
    // Stopping at Done is what leaves *consumed short of length when other bytes follow the body
    // in the same receive.
    while (i < length && state_ != State::Done) {
        if (state_ == State::Data) {
            // Chunk bytes go across whole: only the framing is read byte by byte.
            const size_t left = length - i;
            const size_t take = remaining_ < left ? static_cast<size_t>(remaining_) : left;
            // memmove, not memcpy: out is at or before in, so source and destination overlap when
            // decoding in place.
            std::memmove(out + o, in + i, take);
            o += take;
            i += take;
            remaining_ -= take;
            if (remaining_ == 0) state_ = State::DataCr;
            continue;
        }
        const uint8_t c = in[i++];
        switch (state_) {
            case State::SizeFirst: {
                const int v = HexValue(c);
                if (v < 0) return fail();
                remaining_ = static_cast<uint64_t>(v);
                lineBytes_ = 1;
                state_ = State::SizeDigits;
                break;
            }
            case State::SizeDigits: {
                const int v = HexValue(c);
                if (v >= 0) {
                    // lineBytes_ counts digits here, so a seventeenth digit fails even when the
                    // earlier ones are leading zeros, as in sixteen zeros followed by 1.
                    if (++lineBytes_ > kMaxChunkSizeDigits) return fail();
                    remaining_ = remaining_ * 16 + static_cast<uint64_t>(v);
                    // Checked after every digit, so remaining_ never exceeds 0x7FFFFFFF*16+15 and
                    // cannot wrap; "80000000" fails at its eighth digit.
                    if (remaining_ > kMaxChunkSize) return fail();
                } else if (IsBlank(c)) {
                    state_ = State::SizeBlanks;
                } else if (c == ';') {
                    lineBytes_ = 0;
                    state_ = State::Extension;
                } else if (c == '\r') {
                    state_ = State::SizeLf;
                } else {
                    return fail();
                }
                break;
            }
            case State::SizeBlanks:
                if (c == ';') {
                    lineBytes_ = 0;
                    state_ = State::Extension;
                } else if (c == '\r') {
                    state_ = State::SizeLf;
                } else if (!IsBlank(c) || ++lineBytes_ > kMaxChunkLineBytes) {
                    return fail();
                }
                break;
            case State::Extension:
                if (c == '\r') {
                    state_ = State::SizeLf;
                } else if (c == '\n' || c == 0 || ++lineBytes_ > kMaxChunkLineBytes) {
                    return fail();
                }
                break;
            case State::SizeLf:
                if (c != '\n') return fail();
                // A size of 0 is the last chunk: it has no data and no data line break, only the
                // trailer.
                state_ = remaining_ == 0 ? State::TrailerStart : State::Data;
                break;
            case State::DataCr:
                if (c != '\r') return fail();
                state_ = State::DataLf;
                break;
            case State::DataLf:
                if (c != '\n') return fail();
                state_ = State::SizeFirst;
                break;
            case State::TrailerStart:
                if (c == '\r') {
                    state_ = State::FinalLf;
                } else if (c == '\n' || c == 0) {
                    return fail();
                } else {
                    lineBytes_ = 1;
                    state_ = State::TrailerLine;
                }
                break;
            case State::TrailerLine:
                if (c == '\r') {
                    state_ = State::TrailerLf;
                } else if (c == '\n' || c == 0 || ++lineBytes_ > kMaxChunkLineBytes) {
                    return fail();
                }
                break;
            case State::TrailerLf:
                if (c != '\n') return fail();
                state_ = State::TrailerStart;
                break;
            case State::FinalLf:
                if (c != '\n') return fail();
                state_ = State::Done;
                break;
            case State::Data:
            case State::Done:
            case State::Failed: break;
        }
    }
    *produced = o;
    *consumed = i;
    return state_ == State::Done ? Result::End : Result::More;
}

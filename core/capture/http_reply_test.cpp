// Content-Length is read strictly: anything but a plain decimal number that
// fits is not a length.
#include "core/capture/http_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps the string's bytes as a ByteSpan. The default limit of 1000000 is what puts the 1000000
// case at Present and 1000001 at Invalid.
ContentLength Parse(const std::string& head, size_t maxValue = 1000000) {
    return ParseContentLength(ByteSpan(reinterpret_cast<const uint8_t*>(head.data()), head.size()), maxValue);
}

TEST(HttpReply, ContentLengthValues) {
    struct Case {
        const char* header;
        LengthField field;
        size_t value;
    };
    const Case cases[] = {
        {"Content-Length: 50000\r\n", LengthField::Present, 50000},
        {"Content-length: 17\r\n", LengthField::Present, 17},
        {"content-length:9\r\n", LengthField::Present, 9},
        {"CONTENT-LENGTH :  77  \r\n", LengthField::Present, 77},
        {"Content-Length: 0\r\n", LengthField::Present, 0},
        {"Content-Length: 1000000\r\n", LengthField::Present, 1000000},
        {"Content-Length: 1000001\r\n", LengthField::Invalid, 0},
        {"Content-Length: 99999999999999999999999999\r\n", LengthField::Invalid, 0},
        {"Content-Length: -5\r\n", LengthField::Invalid, 0},
        {"Content-Length: +5\r\n", LengthField::Invalid, 0},
        {"Content-Length: abc\r\n", LengthField::Invalid, 0},
        {"Content-Length: 12abc\r\n", LengthField::Invalid, 0},
        {"Content-Length: 1 2\r\n", LengthField::Invalid, 0},
        {"Content-Length: 0x20\r\n", LengthField::Invalid, 0},
        {"Content-Length: \r\n", LengthField::Invalid, 0},
        {"Content-Length: 12", LengthField::Invalid, 0},  // the line never ends
        {"X-Content-Length: 5\r\n", LengthField::Missing, 0},
        {"Content-Type: image/jpeg\r\n", LengthField::Missing, 0},
        {"Content-Lengthy: 5\r\n", LengthField::Missing, 0},
    };
    for (const Case& c : cases) {
        // Each header follows a status line and a Content-Type line, so the name must be found at
        // the start of any line. "X-Content-Length" shows that a name in mid-line is not matched,
        // and "Content-Lengthy" shows that the name must end at a colon or blanks.
        const std::string head = std::string("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n") + c.header;
        const ContentLength got = Parse(head);
        // Streaming the header into the message names the failing case.
        EXPECT_EQ(got.field, c.field) << c.header;
        EXPECT_EQ(got.value, c.value) << c.header;
    }
}

TEST(HttpReply, LimitIsTheRoomLeftInTheBuffer) {
    // The limit is inclusive: 600 passes against a bound of 600, and 601 does not.
    EXPECT_EQ(Parse("Content-Length: 600\r\n", 600).field, LengthField::Present);
    EXPECT_EQ(Parse("Content-Length: 601\r\n", 600).field, LengthField::Invalid);
    // Whatever the bound, a number past it never wraps into one below it.
    const size_t most = static_cast<size_t>(-1);
    EXPECT_EQ(Parse("Content-Length: " + std::to_string(most) + "\r\n", most).value, most);
    // An appended digit makes the value roughly ten times the largest size_t. It must come out
    // Invalid, not wrapped into a smaller number that would pass the bound.
    EXPECT_EQ(Parse("Content-Length: " + std::to_string(most) + "0\r\n", most).field, LengthField::Invalid);
    EXPECT_EQ(Parse("Content-Length: 119119091219084732861\r\n", most).field, LengthField::Invalid);
}

TEST(HttpReply, FirstLengthLineCounts) {
    // When two length lines appear, the first one wins. The whole head, with its status line and
    // closing empty line, is also accepted as input.
    const ContentLength got = Parse("HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n");
    EXPECT_EQ(got.field, LengthField::Present);
    EXPECT_EQ(got.value, 10u);
    // With no bytes at all, there is no line to match.
    EXPECT_EQ(Parse("").field, LengthField::Missing);
}

// Lengths count the head up to and including its empty line. In the first case, "HTTP/1.1 200
// OK\r\n" is 17 bytes, the length line is 19 and the empty line is 2, giving 38. The body "hello"
// is not counted. A chunked head leaves the length Missing even when a length line is present. A
// coding list that mixes chunked with anything else sets unknownCoding and not chunked. With bare
// LF breaks, the lengths are 16 + 25 + 1 = 42. "HTT" and "" are still prefixes of "HTTP/", so they
// stay Incomplete rather than NotHttp.
TEST(HttpReply, HeadsOfReplies) {
    struct Case {
        const char* reply;
        HeadState state;
        size_t length;
        int status;
        bool chunked, unknownCoding;
        LengthField lengthField;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", HeadState::Complete, 38, 200, false, false,
         LengthField::Present},
        {"HTTP/1.0 401 Unauthorized\r\nConnection: close\r\n\r\n", HeadState::Complete, 48, 401, false, false,
         LengthField::Missing},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 9\r\n\r\n", HeadState::Complete, 66,
         200, true, false, LengthField::Missing},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding :  Chunked \r\n\r\n", HeadState::Complete, 50, 200, true, false,
         LengthField::Missing},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", HeadState::Complete, 53, 200, false, true,
         LengthField::Missing},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", HeadState::Complete, 53, 200, false, true,
         LengthField::Missing},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n", HeadState::Complete, 48, 200, false, false,
         LengthField::Missing},
        {"HTTP/1.0 200 OK\nContent-Type: image/jpeg\n\n\xFF\xD8", HeadState::Complete, 42, 200, false, false,
         LengthField::Missing},
        {"HTTP/1.1 503\r\n\r\n", HeadState::Complete, 16, 503, false, false, LengthField::Missing},
        {"HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n", HeadState::Incomplete, 0, 0, false, false,
         LengthField::Missing},
        {"HTT", HeadState::Incomplete, 0, 0, false, false, LengthField::Missing},
        {"", HeadState::Incomplete, 0, 0, false, false, LengthField::Missing},
        {"\xFF\xD8\xFF\xE0", HeadState::NotHttp, 0, 0, false, false, LengthField::Missing},
        {"--myboundary\r\n", HeadState::NotHttp, 0, 0, false, false, LengthField::Missing},
        {"HTTP/1.1 2000 OK\r\n\r\n", HeadState::Invalid, 0, 0, false, false, LengthField::Missing},
        {"HTTP/1.1 20 OK\r\n\r\n", HeadState::Invalid, 0, 0, false, false, LengthField::Missing},
        {"HTTP/x 200 OK\r\n\r\n", HeadState::Invalid, 0, 0, false, false, LengthField::Missing},
        {"HTTP/1.1200 OK\r\n\r\n", HeadState::Invalid, 0, 0, false, false, LengthField::Missing},
        {"HTTP/1.1 099 OK\r\n\r\n", HeadState::Invalid, 0, 0, false, false, LengthField::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::string reply = c.reply;
        ReplyHead head;
        // The status starts as -1, so a Complete result that never set it fails the check.
        head.status = -1;
        const HeadState state =
            ParseReplyHead(ByteSpan(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()), 1000, &head);
        ASSERT_EQ(state, c.state);
        // Only a Complete head has its fields compared.
        if (state != HeadState::Complete) continue;
        EXPECT_EQ(head.length, c.length);
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.chunked, c.chunked);
        EXPECT_EQ(head.unknownCoding, c.unknownCoding);
        EXPECT_EQ(head.contentLength.field, c.lengthField);
    }
}

TEST(HttpReply, AHeadHasABoundedLength) {
    // These 20 bytes of head plus kMaxReplyHead filler bytes contain no line end.
    std::string reply = "HTTP/1.1 200 OK\r\nX: ";
    reply += std::string(kMaxReplyHead, 'x');
    ReplyHead head;
    const auto parse = [&](size_t n) {
        return ParseReplyHead(ByteSpan(reinterpret_cast<const uint8_t*>(reply.data()), n), 1000, &head);
    };
    // One byte short of the bound with no end yet, the head is still Incomplete.
    EXPECT_EQ(parse(kMaxReplyHead - 1), HeadState::Incomplete);
    // Reaching kMaxReplyHead bytes without an end makes the head Invalid.
    EXPECT_EQ(parse(kMaxReplyHead), HeadState::Invalid);
    // An end past the bound does not count either.
    reply += "\r\n\r\n";
    // The closing empty line arrives only after the bound, so the head stays Invalid.
    EXPECT_EQ(parse(reply.size()), HeadState::Invalid);
    // Only 401 and 403 count as a refused account. 404 is an ordinary error, and success means 200
    // through 299.
    EXPECT_TRUE(StatusRefusesAccount(401));
    EXPECT_TRUE(StatusRefusesAccount(403));
    EXPECT_FALSE(StatusRefusesAccount(404));
    EXPECT_TRUE(StatusIsSuccess(200));
    EXPECT_FALSE(StatusIsSuccess(302));
}

}  // namespace

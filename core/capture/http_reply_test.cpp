// Content-Length is read strictly: anything but a plain decimal number that
// fits is not a length.
#include "core/capture/http_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        const std::string head = std::string("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n") + c.header;
        const ContentLength got = Parse(head);
        EXPECT_EQ(got.field, c.field) << c.header;
        EXPECT_EQ(got.value, c.value) << c.header;
    }
}

TEST(HttpReply, LimitIsTheRoomLeftInTheBuffer) {
    EXPECT_EQ(Parse("Content-Length: 600\r\n", 600).field, LengthField::Present);
    EXPECT_EQ(Parse("Content-Length: 601\r\n", 600).field, LengthField::Invalid);
}

TEST(HttpReply, FirstLengthLineCounts) {
    const ContentLength got = Parse("HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n");
    EXPECT_EQ(got.field, LengthField::Present);
    EXPECT_EQ(got.value, 10u);
    EXPECT_EQ(Parse("").field, LengthField::Missing);
}

}  // namespace

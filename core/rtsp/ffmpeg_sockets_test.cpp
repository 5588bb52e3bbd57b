// The buffered socket reads given to libavformat, tried on this program's
// own imports of recv, select and closesocket over loopback connections:
// bytes arrive in order whatever the sizes they are read in, select knows
// about buffered bytes, the end of a stream and peeks come through, and a
// closed socket gives its buffer back.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/rtsp/ffmpeg_sockets.h"

namespace {

class BufferedSockets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        ASSERT_TRUE(BufferSocketReads(GetModuleHandleA(nullptr)));
        ASSERT_TRUE(BufferSocketReads(GetModuleHandleA(nullptr))) << "a second time changes nothing";
    }

    // A connected pair on 127.0.0.1: *reader receives what *writer sends.
    static void Connect(SOCKET* reader, SOCKET* writer) {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(listener, INVALID_SOCKET);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        int length = sizeof address;
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        *writer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_EQ(connect(*writer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        *reader = accept(listener, nullptr, nullptr);
        ASSERT_NE(*reader, INVALID_SOCKET);
        closesocket(listener);
    }

    static bool SendAll(SOCKET s, const uint8_t* data, size_t size) {
        while (size > 0) {
            const int n = send(s, reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // As libavformat waits: select for reading, with a bound.
    static int WaitReadable(SOCKET s, long seconds) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait{seconds, 0};
        return select(0, &readable, nullptr, nullptr, &wait);
    }
};

// A stream of 300 kB read in the sizes an RTSP connection is read in (the
// interleave marker, its header, packets) and in larger ones, each after a
// select: the same bytes in the same order.
TEST_F(BufferedSockets, BytesComeInOrderWhateverTheSizesTheyAreReadIn) {
    SOCKET reader, writer;
    Connect(&reader, &writer);
    std::vector<uint8_t> sent(300000);
    uint32_t x = 12345;
    for (uint8_t& b : sent) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    std::thread sender([&] {
        SendAll(writer, sent.data(), sent.size());
        shutdown(writer, SD_SEND);
    });
    const int sizes[] = {1, 3, 1400, 1, 3, 700, 65536, 70000, 7, 2, 40000};
    std::vector<uint8_t> received;
    std::vector<char> piece(70000);
    bool ended = false;
    for (size_t i = 0; !ended && received.size() <= sent.size() && i < 100000; ++i) {
        ASSERT_EQ(WaitReadable(reader, 20), 1);
        const int n = recv(reader, piece.data(), sizes[i % (sizeof sizes / sizeof sizes[0])], 0);
        ASSERT_GE(n, 0);
        ended = n == 0;
        received.insert(received.end(), piece.begin(), piece.begin() + n);
    }
    sender.join();
    EXPECT_TRUE(ended) << "the end of the stream comes through";
    EXPECT_TRUE(received == sent);
    closesocket(reader);
    closesocket(writer);
}

// Bytes already received into the buffer are ready at once, even when the
// socket itself holds none (a select that does not wait says so); a peek
// leaves them there.
TEST_F(BufferedSockets, SelectKnowsBufferedBytesAndPeeksLeaveThem) {
    SOCKET reader, writer;
    Connect(&reader, &writer);
    const uint8_t data[] = {'a', 'b', 'c', 'd', 'e'};
    ASSERT_TRUE(SendAll(writer, data, sizeof data));
    ASSERT_EQ(WaitReadable(reader, 20), 1);
    char c = 0;
    ASSERT_EQ(recv(reader, &c, 1, 0), 1);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(WaitReadable(reader, 0), 1) << "four bytes wait in the buffer";
    char two[2] = {};
    ASSERT_EQ(recv(reader, two, 2, MSG_PEEK), 2);
    EXPECT_EQ(two[0], 'b');
    ASSERT_EQ(recv(reader, two, 2, 0), 2);
    EXPECT_EQ(two[0], 'b');
    EXPECT_EQ(two[1], 'c');
    char rest[8] = {};
    ASSERT_EQ(recv(reader, rest, sizeof rest, 0), 2);
    EXPECT_EQ(rest[0], 'd');
    EXPECT_EQ(rest[1], 'e');
    EXPECT_EQ(WaitReadable(reader, 0), 0) << "nothing left anywhere";
    closesocket(reader);
    closesocket(writer);
}

// Connections opened and closed one after another, far more than there are
// buffers, each closed with bytes still in its buffer: every one is still
// buffered, so closing gives a buffer back.
TEST_F(BufferedSockets, ClosedSocketsGiveTheirBuffersBack) {
    for (int i = 0; i < 3 * kBufferedSockets; ++i) {
        SOCKET reader, writer;
        Connect(&reader, &writer);
        const uint8_t data[] = {1, 2, 3};
        ASSERT_TRUE(SendAll(writer, data, sizeof data));
        ASSERT_EQ(WaitReadable(reader, 20), 1);
        char first = 0;
        ASSERT_EQ(recv(reader, &first, 1, 0), 1);
        ASSERT_EQ(WaitReadable(reader, 0), 1) << "connection " << i << " is buffered";
        closesocket(reader);
        closesocket(writer);
    }
}

// An error of the socket reaches the caller with its own code.
TEST_F(BufferedSockets, ErrorsComeThroughWithTheirCodes) {
    SOCKET reader, writer;
    Connect(&reader, &writer);
    u_long nonBlocking = 1;
    ASSERT_EQ(ioctlsocket(reader, FIONBIO, &nonBlocking), 0);
    char c = 0;
    EXPECT_EQ(recv(reader, &c, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    closesocket(reader);
    closesocket(writer);
}

}  // namespace

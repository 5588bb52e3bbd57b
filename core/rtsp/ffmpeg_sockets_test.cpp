// The buffered socket reads given to libavformat, tried on this program's
// own imports of recv, select, ioctlsocket and closesocket over loopback connections:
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

    // Binds s to a free port of 127.0.0.1 and gives its address.
    static void BindLoopback(SOCKET s, sockaddr_in* address) {
        ASSERT_NE(s, INVALID_SOCKET);
        *address = sockaddr_in{};
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(address), sizeof *address), 0);
        int length = sizeof *address;
        ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(address), &length), 0);
    }

    // A connected pair on 127.0.0.1: *reader receives what *writer sends.
    static void Connect(SOCKET* reader, SOCKET* writer) {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address;
        ASSERT_NO_FATAL_FAILURE(BindLoopback(listener, &address));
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
// select: the same bytes in the same order, from a blocking socket and from
// a non-blocking one (which the library's connections are, and whose
// selects wait on its network event): a select that said readable is never
// followed by a read that would block.
TEST_F(BufferedSockets, BytesComeInOrderWhateverTheSizesTheyAreReadIn) {
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking reader" : "blocking reader");
        SOCKET reader, writer;
        Connect(&reader, &writer);
        u_long mode = nonBlocking ? 1 : 0;
        ASSERT_EQ(ioctlsocket(reader, FIONBIO, &mode), 0);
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
            ASSERT_GE(n, 0) << "error " << WSAGetLastError();
            ended = n == 0;
            received.insert(received.end(), piece.begin(), piece.begin() + n);
        }
        sender.join();
        EXPECT_TRUE(ended) << "the end of the stream comes through";
        EXPECT_TRUE(received == sent);
        closesocket(reader);
        closesocket(writer);
    }
}

// A select on a non-blocking connection waits until bytes come (not for its
// whole bound, and not less when none come); the end of the stream met
// while it waited is what the next reads return.
TEST_F(BufferedSockets, ANonBlockingConnectionsSelectWaitsForBytesOrTheEnd) {
    SOCKET reader, writer;
    Connect(&reader, &writer);
    u_long nonBlocking = 1;
    ASSERT_EQ(ioctlsocket(reader, FIONBIO, &nonBlocking), 0);
    EXPECT_EQ(WaitReadable(reader, 0), 0) << "nothing sent yet";
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(reader, &readable);
    timeval shortWait{0, 150000};
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &shortWait), 0);
    EXPECT_GE(GetTickCount64() - start, 100u) << "a select that finds nothing waits out its bound";
    EXPECT_EQ(readable.fd_count, 0u);
    char c = 0;
    EXPECT_EQ(recv(reader, &c, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK) << "the socket itself stays non-blocking";

    const uint8_t data[] = {'x', 'y'};
    std::thread late([&] {
        Sleep(300);
        SendAll(writer, data, sizeof data);
    });
    start = GetTickCount64();
    EXPECT_EQ(WaitReadable(reader, 60), 1);
    late.join();
    EXPECT_LT(GetTickCount64() - start, 30000u) << "the select ended when the bytes came";
    char two[4] = {};
    ASSERT_EQ(recv(reader, two, sizeof two, 0), 2);
    EXPECT_EQ(two[1], 'y');

    shutdown(writer, SD_SEND);
    ASSERT_EQ(WaitReadable(reader, 20), 1) << "the end of the stream is readable";
    EXPECT_EQ(recv(reader, two, sizeof two, 0), 0);
    EXPECT_EQ(recv(reader, two, sizeof two, 0), 0) << "and stays the end";
    closesocket(reader);
    closesocket(writer);
}

// A socket set back to blocking blocks again, and a datagram socket's
// datagrams stay with it for recvfrom: neither is read by a select.
TEST_F(BufferedSockets, BlockingAndDatagramSocketsAreLeftAsTheyAre) {
    SOCKET reader, writer;
    Connect(&reader, &writer);
    u_long mode = 1;
    ASSERT_EQ(ioctlsocket(reader, FIONBIO, &mode), 0);
    EXPECT_EQ(WaitReadable(reader, 0), 0);
    mode = 0;
    ASSERT_EQ(ioctlsocket(reader, FIONBIO, &mode), 0) << "blocking again, after a select waited on the socket";
    const uint8_t data[] = {7};
    std::thread late([&] {
        Sleep(200);
        SendAll(writer, data, sizeof data);
    });
    char c = 0;
    EXPECT_EQ(recv(reader, &c, 1, 0), 1) << "the read waited for the byte, error " << WSAGetLastError();
    late.join();
    EXPECT_EQ(c, 7);
    closesocket(reader);
    closesocket(writer);

    SOCKET datagrams = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address;
    ASSERT_NO_FATAL_FAILURE(BindLoopback(datagrams, &address));
    mode = 1;
    ASSERT_EQ(ioctlsocket(datagrams, FIONBIO, &mode), 0);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const char datagram[] = "rtp";
    ASSERT_EQ(sendto(sender, datagram, 3, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 3);
    ASSERT_EQ(WaitReadable(datagrams, 20), 1);
    char got[8] = {};
    EXPECT_EQ(recvfrom(datagrams, got, sizeof got, 0, nullptr, nullptr), 3);
    EXPECT_STREQ(got, "rtp");
    closesocket(sender);
    closesocket(datagrams);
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

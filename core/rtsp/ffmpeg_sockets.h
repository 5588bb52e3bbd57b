// The network reads of libavformat, buffered.
//
// Its RTSP client reads the RTP stream interleaved in an RTSP connection in
// pieces of 1, 3 and a packet's length, each after a select: six system
// calls a packet, a hundred and more a picture, and every one of them a
// round trip to the server under Wine (milliseconds a picture at a camera's
// rate). BufferSocketReads points the library's imports of recv, select,
// ioctlsocket and closesocket here: a socket's bytes are received in pieces
// of up to kSocketReadPiece and handed out from that buffer in order, none
// lost or added; select reports a socket that has buffered bytes readable at
// once; closing a socket drops its buffer. Sockets that find no free buffer
// (more than kBufferedSockets at once) are read directly, as before.
//
// A select that waits for one empty non-blocking stream socket (the
// library sets its connections non-blocking through ioctlsocket) waits on
// the socket's network event (WSAEventSelect) and receives what came into
// the buffer before it returns: one wait and one receive, where a select
// and the receive after it are seven round trips to the server under Wine.
// The end of the stream or an error met that way is what the next read
// returns. Blocking sockets and datagram sockets are waited on by the
// system's select as before.
//
// A socket is read by one thread at a time (the library reads a session's
// connection on the thread that runs the session).
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstddef>

constexpr size_t kSocketReadPiece = 65536;
constexpr int kBufferedSockets = 64;

// Patches the imports of a loaded module; true when its reads are buffered
// (also when they were already).
bool BufferSocketReads(HMODULE module);

// The buffered functions themselves, as the module calls them.
int WSAAPI BufferedRecv(SOCKET s, char* buffer, int length, int flags);
int WSAAPI BufferedSelect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
int WSAAPI BufferedCloseSocket(SOCKET s);
int WSAAPI BufferedIoctlSocket(SOCKET s, long command, u_long* argument);

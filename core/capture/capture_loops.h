// The receive loops of the three HTTP capture kinds and the set-up requests,
// runnable on any thread with a ViewContext and a sink, with or without a
// view window.
//
// A loop runs until the view's stopRequest is set and then returns 1, having
// closed its socket. It reads record, pauseState and frameDelay from the
// view, keeps idleSeconds (0 on every connect attempt and every receipt of
// data) and secondCounter (0 at every pass and every complete frame), and
// gives a connection up once idleSeconds, counted up by the view's watchdog,
// passes 63. Everything it finds or reports goes through the sink.
//
// Stopping: set stopRequest, then call WakeCapture from the stopping thread;
// the loop returns within a fraction of a second wherever it waits (name
// resolution, connect, receive, pauses). Only the loop's thread closes the
// sockets.
#pragma once

#include <cstddef>

struct ViewContext;
class CaptureSink;

// The receive buffer starts at the size most cameras' pictures fit in and
// grows, once a frame needs more, by doubling up to room for the largest
// frame taken (a 12-megapixel camera's JPEGs are 2 to 8 MB). It stays at its
// size for the life of the view: frames reuse it, never allocate.
constexpr size_t kReceiveBufferSize = 1024000;
// The largest frame, or one-picture reply, that is taken; a larger one ends
// the connection.
constexpr size_t kMaxFrameBytes = 16 * 1024 * 1024;
// The head of a camera's reply is received in pieces of kReceivePiece; a
// frame's bytes in pieces of up to kFrameReceivePiece, taking whatever the
// socket holds: every receive call costs a round trip to the system (and
// under Wine one to its server, about as much as decoding a few kilobytes),
// so a frame comes in a handful of calls rather than one per 2 KB.
constexpr size_t kReceivePiece = 2048;
constexpr size_t kFrameReceivePiece = 65536;
constexpr size_t kMaxReceiveBufferSize = kMaxFrameBytes + kFrameReceivePiece;
static_assert(2 * kFrameReceivePiece < kReceiveBufferSize);

// The view's receiveBuffer: allocated zeroed (kReceiveBufferSize bytes) when
// it has none, freed with FreeReceiveBuffer. False when it cannot be
// allocated.
bool EnsureReceiveBuffer(ViewContext& view);
void FreeReceiveBuffer(ViewContext& view);
// Bytes the view's receiveBuffer holds; 0 without one.
size_t ReceiveBufferCapacity(const ViewContext& view);
// Makes the receive buffer hold at least bytes, keeping its contents; it
// may move. False (nothing changed) when bytes exceeds
// kMaxReceiveBufferSize or memory is short.
bool ReserveReceiveBuffer(ViewContext& view, size_t bytes);
// The guard bytes after the buffer's end are untouched (for tests: nothing
// wrote past the buffer).
bool ReceiveBufferIntact(const ViewContext& view);

// frameDelay as the loops use it: values above 3000 or below 0 act as 0.
int EffectiveFrameDelay(const ViewContext& view);

// The loops (the receive buffer is allocated when the view has none; 0 when
// that fails).
int RunMjpegPushCapture(ViewContext& view, CaptureSink& sink);
int RunJpegLengthPollCapture(ViewContext& view, CaptureSink& sink);
int RunJpegClosePollCapture(ViewContext& view, CaptureSink& sink);

// Wakes the view's capture thread from any blocking socket call (it shuts
// its sockets down; the capture thread closes them).
void WakeCapture(ViewContext& view);

// Owner only: closes cameraSocket. 1 when there was none or it closed
// cleanly, 0 when closing failed.
int CloseCameraSocket(ViewContext& view);

// Formats the view's rtspUrl for the RTSP types; other types leave it
// unchanged, an unsafe host empties it.
void BuildRtspUrl(ViewContext& view);

// Set-up requests (sent once by each HTTP capture thread before its loop).
// Runs the type's set-up request with its tries, then closes setupSocket.
// A camera that fails every try is streamed anyway.
void ConfigureCameraStream(ViewContext& view, CaptureSink& sink);
// Opens setupSocket to the camera's host at httpPort. 1 connected, 0 failed.
int ConnectCamera(ViewContext& view, CaptureSink& sink);
int CloseSetupSocket(ViewContext& view);
// The senders, 1 done, 0 failed.
int SetupEncoderCgi(ViewContext& view, CaptureSink& sink, int cameraType);
int SetupVbHtmResolution(ViewContext& view, CaptureSink& sink);
int SetupMultimediaCgi(ViewContext& view, CaptureSink& sink);
int SetupAdminImageCgi(ViewContext& view, CaptureSink& sink);
int SetupVbHtmVideoCodec(ViewContext& view, CaptureSink& sink);

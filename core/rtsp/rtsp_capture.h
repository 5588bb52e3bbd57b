// The capture thread of the RTSP camera types: it builds the view's RTSP
// address, makes the view's RtspStream and VideoDecoder, opens the session
// (OPTIONS, DESCRIBE, SETUP), plays it and then receives on the same thread
// until the view stops: H.264 units are decoded and shown at once, JPEG
// pictures take the frame hand-off of the HTTP cameras (motion detection,
// event library), and nothing is recorded.
//
// A stream that ends or whose video stops for a while (audio alone does
// not count) is closed and opened again, like a lost HTTP connection; a camera
// that cannot be opened is tried again every few seconds, with the reason
// on the view's status lines; a stream of a video format the view cannot
// show says so and waits for the watchdog. The thread keeps the view's
// watchdog counters, and only pictures clear them, so a thread that stopped
// answering or showing is reloaded by the watchdog like any other.
//
// Stopping: stopRequest ends every wait within a fraction of a second; the
// thread sends TEARDOWN on its way out.
#pragma once

#include <windows.h>

struct ViewContext;

DWORD WINAPI RtspCameraThreadProc(LPVOID view);

// The camera stop, once the thread has ended: the view's stream (closed
// first when still open) and decoder are freed and their fields cleared.
void CloseRtspStream(ViewContext* view);
void FreeVideoDecoder(ViewContext* view);

// Fixed texts of the status lines.
inline constexpr char kTextRtspOpened[] = "RTSP Stream Opened";
inline constexpr char kTextRtspClientFailed[] = "Create rtsp client failed ";
inline constexpr char kTextRtspOptionsFailed[] = "Send optioncmd failed";
inline constexpr char kTextRtspDescribeFailed[] = "sdpDescription Failed";
inline constexpr char kTextRtspSessionFailed[] = "Create MediaSession failed";
inline constexpr char kTextRtspNoStream[] = "Stream Not Found";
inline constexpr char kTextRtspPlayFailed[] = "PlayMediaSession failed !             ";
inline constexpr char kTextRtspNoLibraries[] = "Video libraries not found";
// Followed by the name of a video format the view cannot show.
inline constexpr char kTextRtspVideoFormat[] = "Video format: ";

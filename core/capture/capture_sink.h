// What a capture loop tells its view: the pictures it finds, the status
// lines it wants drawn, and the pauses it takes. The view's capture thread
// supplies a sink that decodes and shows frames and draws the lines on the
// window; tests supply one that records them.
#pragma once

#include <cstddef>
#include <cstdint>

struct ViewContext;

// Status texts that are strings of the language library, by id.
constexpr int kTextSendFailed = 1000;
constexpr int kTextReceiveError = 1001;
constexpr int kTextConnectFailed = 1002;
constexpr int kTextBadPictureFormat = 1003;
constexpr int kTextConnecting = 1008;
constexpr int kTextCameraNoResponse = 2328;
constexpr int kTextErrorResponse = 2329;
constexpr int kTextAccountRefused = 2338;  // the camera answered 401 or 403

// Status texts that are fixed English texts, drawn as they are.
inline constexpr char kTextBadIp[] = "Bad IP !!!";
inline constexpr char kTextBadSocket[] = "Bad Socket!!!";
inline constexpr char kTextInitConfigure[] = "Init Camera Configure!";
inline constexpr char kTextWinsockNotInitiated[] = "Winsock Not Initiated!   ";
inline constexpr char kTextSendCgi[] = "Send CGI Command!              ";
inline constexpr char kTextCgiNotFound[] = "Camera Model CGI Not Found !";
inline constexpr char kTextNoResponse[] = "No Response !   ";
inline constexpr char kTextReceivingError[] = "Receving Error !      ";

// One status line: drawn on the view window at x 10, y (line + 2) * 16,
// gone at the next paint. Never carries a credential.
struct StatusLine {
    int line = 0;                // -2 to 3
    int textId = 0;              // a language library string, or 0
    const char* text = nullptr;  // a fixed English text when textId is 0
};

enum class HandOffResult {
    Shown,    // the frame was handed on (decoded and shown, or recorded)
    Dropped,  // not a usable picture: counts for the bad-frame rule
};

class CaptureSink {
public:
    virtual ~CaptureSink() = default;

    // One frame found by the loop: the bytes of a JPEG, from its start
    // marker on, inside the view's receiveBuffer (valid during the call
    // only). The loop tests stopRequest right after the call.
    virtual HandOffResult HandOffFrame(ViewContext& view, const uint8_t* jpeg, size_t length) = 0;

    virtual void ShowStatus(ViewContext& view, const StatusLine& status) {}

    // The view is repainted before a failure's status line, so the lines of
    // the previous attempt go.
    virtual void Repaint(ViewContext& view) {}

    // Messages queued for the capture thread; by default they are removed
    // and dispatched.
    virtual void DispatchMessages(ViewContext& view);

    // Every pause of a loop (retry pauses, frameDelay, the paused state).
    // By default a sleep that ends early once stopRequest is set.
    virtual void Pause(ViewContext& view, int milliseconds);
};

// Sleeps for milliseconds in short slices, returning as soon as the view's
// stopRequest is set.
void SleepUnlessStopped(ViewContext& view, int milliseconds);

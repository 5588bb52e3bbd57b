/*
 * Turns a PTZ command code into one HTTP request and sends it to the view's camera from a worker
 * thread. BuildPTZRequest picks the request line from one of two tables by camera type and code,
 * then appends the header lines and the credential block. SendPTZ builds that request on the
 * caller's thread and hands it, with host and port, to PtzThread inside a reference-counted
 * PtzJob. It then waits a bounded time on the job's event. Exchange does the connect, the send and
 * a single receive, and reports a PtzOutcome that SendPTZ maps to a return value and a status
 * line; SendPTZCommand checks the view's mode and type before any of this.
 */
#include "core/capture/ptz_commands.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/capture/camera_credential.h"
#include "core/capture/camera_requests.h"
#include "core/view/status_lines.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"

namespace {

// The "/SetPTZ.cgi" requests carry no other header lines, only the line end that comes before the
// Authorization line.
constexpr char kSetPtzHeader[] = "\r\n";
constexpr char kControlCgiHeader[] = "\r\nUser-Agent: Halvornik\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\n";
constexpr char kCredentialLine[] = "Authorization: Basic ";
constexpr int kStatusLine = 1;
constexpr DWORD kSliceMs = 50;

// The "/SetPTZ.cgi" request lines by code (5..21); "%d" takes the argument.
// The method is spelled "Get", and "FocusNesr", "PatroStart" and
// "PatroStop" are the camera's own words.
constexpr const char* kSetPtzLines[] = {
    "Get /SetPTZ.cgi?Dir=ZoomIn HTTP/1.1",     "Get /SetPTZ.cgi?Dir=ZoomOut HTTP/1.1",
    "Get /SetPTZ.cgi?Dir=Left HTTP/1.1",       "Get /SetPTZ.cgi?Dir=Right HTTP/1.1",
    "Get /SetPTZ.cgi?Dir=Up HTTP/1.1",         "Get /SetPTZ.cgi?Dir=Down HTTP/1.1",
    "Get /SetPTZ.cgi?Dir=Point%d HTTP/1.1",    "Get /SetPTZ.cgi?Dir=Preset%d HTTP/1.1",
    "Get /SetPTZ.cgi?Dir=IRISLarge HTTP/1.1",  "Get /SetPTZ.cgi?Dir=IRISSmall HTTP/1.1",
    "Get /SetPTZ.cgi?Dir=FocusFar HTTP/1.1",   "Get /SetPTZ.cgi?Dir=FocusNesr HTTP/1.1",
    "Get /SetPTZ.cgi?PTZSpeed=%d HTTP/1.1",    "Get /SetPTZ.cgi?Dir=PanStart HTTP/1.1",
    "Get /SetPTZ.cgi?Dir=PanStop HTTP/1.1",    "Get /SetPTZ.cgi?Dir=PatroStart HTTP/1.1",
    "Get /SetPTZ.cgi?Dir=PatroStop HTTP/1.1",
};
// Both tables are indexed by code - kFirstCode, so code 7 (pan left) reads entry 2; the
// static_assert keeps the SetPTZ table at exactly one entry per code 5..21.
constexpr int kFirstCode = kPtzZoomIn;
constexpr int kLastCode = kPtzPatrolStop;
static_assert(sizeof kSetPtzLines / sizeof kSetPtzLines[0] == kLastCode - kFirstCode + 1);

// The "control.cgi" lines of types 198 and 199 for codes 5..10; "%d" takes
// the pan or tilt step.
constexpr const char* kControlCgiLines[] = {
    "GET /-wvhttp-01-/control.cgi?zoom=v+85 HTTP/1.1",  "GET /-wvhttp-01-/control.cgi?zoom=v+115 HTTP/1.1",
    "GET /-wvhttp-01-/control.cgi?pan=d+%d HTTP/1.1",   "GET /-wvhttp-01-/control.cgi?pan=d-%d HTTP/1.1",
    "GET /-wvhttp-01-/control.cgi?tilt=d-%d HTTP/1.1",  "GET /-wvhttp-01-/control.cgi?tilt=d+%d HTTP/1.1",
};

// Only the codes 5..10 of types 198 and 199 are true here; their other codes fall back to the
// "/SetPTZ.cgi" table.
bool ControlCgiCode(int cameraType, int code) {
    return (cameraType == 198 || cameraType == 199) && code >= kPtzZoomIn && code <= kPtzTiltDown;
}

// The step arrives as 64-bit, so the callers' 400 x argument cannot overflow before it is brought
// into 1..largest.
int ClampStep(int64_t step, int largest) {
    if (step < 1) return 1;
    if (step > largest) return largest;
    return static_cast<int>(step);
}

// One command's exchange with the camera, shared by the window's thread and
// the thread that talks to the camera; the last of the two frees it.
enum class PtzOutcome : LONG { Running, NoConnection, SendShort, NoReply, Answered };

struct PtzJob {
    // SendPTZ holds one reference and PtzThread the other; whichever releases second zeroes the
    // request, closes the event and deletes the job, so the thread may outlive a caller that
    // stopped waiting.
    LONG references = 2;
    HANDLE done = nullptr;
    char host[64] = {};
    int port = 0;
    char request[kRequestBufferSize] = {};
    size_t length = 0;
    // Stays Running (0) until the thread stores its result, so SendPTZ reading Running after its
    // wait means the wait ran out.
    volatile LONG outcome = static_cast<LONG>(PtzOutcome::Running);
    // Set to 1 once the connect succeeds, so after a timeout SendPTZ can still choose between the
    // two failure texts.
    volatile LONG connected = 0;
};

void ReleaseJob(PtzJob* job) {
    if (InterlockedDecrement(&job->references) == 0) {
        SecureZeroMemory(job->request, sizeof job->request);
        CloseHandle(job->done);
        delete job;
    }
}

// True only when the socket shows up in the read or write set within the time; a timeout, a select
// error or a failed connect that Windows flags only in the exception set all give false.
bool WaitFor(SOCKET s, bool writing, int milliseconds) {
    fd_set set, failed;
    FD_ZERO(&set);
    FD_ZERO(&failed);
    FD_SET(s, &set);
    FD_SET(s, &failed);
    timeval wait{milliseconds / 1000, static_cast<long>((milliseconds % 1000) * 1000)};
    const int ready = select(0, writing ? nullptr : &set, writing ? &set : nullptr, &failed, &wait);
    return ready > 0 && FD_ISSET(s, &set);
}

// Dotted IPv4 text is taken without a lookup; otherwise the first IPv4 address from getaddrinfo is
// used, and false means the lookup failed or returned no IPv4 entry.
bool Resolve(const char* host, in_addr* out) {
    if (inet_pton(AF_INET, host, out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0) return false;
    bool found = false;
    for (addrinfo* a = list; a && !found; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            *out = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            found = true;
        }
    }
    freeaddrinfo(list);
    return found;
}

PtzOutcome Exchange(PtzJob* job) {
    in_addr address{};
    if (!Resolve(job->host, &address)) return PtzOutcome::NoConnection;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return PtzOutcome::NoConnection;
    u_long nonBlocking = 1;
    // Non-blocking, so connect, send and recv are each bounded by WaitFor rather than by the
    // system's own timeouts.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    to.sin_port = htons(static_cast<u_short>(job->port));
    PtzOutcome outcome = PtzOutcome::NoConnection;
    int error = 0;
    int size = sizeof error;
    // The connect either completes at once or reports WSAEWOULDBLOCK and must finish within
    // kPtzConnectWaitMs; SO_ERROR must then be 0, so a refused connect ends as NoConnection.
    const bool connected =
        (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 ||
         (WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(s, true, kPtzConnectWaitMs))) &&
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
    if (connected) {
        InterlockedExchange(&job->connected, 1);
        size_t sent = 0;
        // Each send first waits up to kPtzConnectWaitMs for room; a failed send or a wait that
        // runs out leaves sent short, and the outcome becomes SendShort.
        while (sent < job->length && WaitFor(s, true, kPtzConnectWaitMs)) {
            const int n = send(s, job->request + sent, static_cast<int>(job->length - sent), 0);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        outcome = PtzOutcome::SendShort;
        if (sent == job->length) {
            // One reply: its content does not matter, and a camera that
            // closes without a word has answered too.
            char reply[kPtzReplyBytes];
            // recv returning 0 (the camera closed) counts as Answered; only an error, or no data
            // within kPtzReplyWaitMs, gives NoReply.
            outcome = WaitFor(s, false, kPtzReplyWaitMs) && recv(s, reply, sizeof reply, 0) >= 0
                          ? PtzOutcome::Answered
                          : PtzOutcome::NoReply;
        }
    }
    shutdown(s, SD_BOTH);
    closesocket(s);
    return outcome;
}

DWORD WINAPI PtzThread(void* parameter) {
    auto* job = static_cast<PtzJob*>(parameter);
    // The library stays loaded while its code runs here.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PtzThread), &self);
    WSADATA data;
    const bool sockets = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    const PtzOutcome outcome = sockets ? Exchange(job) : PtzOutcome::NoConnection;
    if (sockets) WSACleanup();
    // The outcome is stored before the event is set, and the event is set before the release,
    // because after ReleaseJob the job may already be deleted.
    InterlockedExchange(&job->outcome, static_cast<LONG>(outcome));
    SetEvent(job->done);
    ReleaseJob(job);
    // Drops the module reference taken above and ends the thread in one call, so the thread never
    // returns into code that may have been unloaded.
    if (self) FreeLibraryAndExitThread(self, 0);
    return 0;
}

void ShowPtzLine(ViewContext* view, const char* text) {
    if (view->viewWindow) DrawViewTextA(view->viewWindow, text, kStatusLine);
}

// Builds the request on this thread (the credential is never put anywhere
// but the request) and waits a bounded time for the exchange.
int SendPTZ(ViewContext* view, int code, int argument) {
    const std::string_view host = CameraHostText(view->record);
    auto* job = new (std::nothrow) PtzJob;
    if (!job) return 0;
    // Sized for the credential token plus the header's end; it is zeroed right after the build, so
    // the credential lives only in job->request, which ReleaseJob zeroes too.
    char block[kBasicTokenSize + 8] = {};
    BuildAuthorizationHeader(*view, block, sizeof block);
    job->length = BuildPTZRequest(view->record.cameraType, code, argument, block, job->request, sizeof job->request);
    SecureZeroMemory(block, sizeof block);
    if (job->length == 0) {
        delete job;
        return 0;
    }
    // The host must leave at least one byte spare, because job->host starts zero-filled and memcpy
    // copies no terminator.
    bool started = IsSafeCameraHost(host) && host.size() < sizeof job->host;
    if (started) {
        std::memcpy(job->host, host.data(), host.size());
        job->port = view->record.httpPort;
        job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = job->done ? CreateThread(nullptr, 0, PtzThread, job, 0, nullptr) : nullptr;
        if (thread) CloseHandle(thread);
        started = thread != nullptr;
    }
    // The thread never took its reference here, so the job is freed directly rather than through
    // ReleaseJob.
    if (!started) {
        if (job->done) CloseHandle(job->done);
        SecureZeroMemory(job->request, sizeof job->request);
        delete job;
        ShowPtzLine(view, kTextPtzSocketFail);
        return 0;
    }
    // The window's thread goes on handling what other threads send it.
    WaitHandlingSentMessages(job->done, kPtzWaitMs);
    // A compare-exchange of 0 with 0 never changes the value, so it serves as an atomic read of
    // the outcome.
    const auto outcome = static_cast<PtzOutcome>(InterlockedCompareExchange(&job->outcome, 0, 0));
    const bool connected = job->connected != 0;
    ReleaseJob(job);
    switch (outcome) {
        case PtzOutcome::Answered: return 1;
        // A short send returns 0 without a status line.
        case PtzOutcome::SendShort: return 0;
        case PtzOutcome::NoReply: ShowPtzLine(view, kTextPtzSendFail); return 0;
        case PtzOutcome::NoConnection: ShowPtzLine(view, kTextPtzSocketFail); return 0;
        case PtzOutcome::Running: break;
    }
    // The wait ran out while the exchange was still running; connected tells whether the camera
    // was reached.
    ShowPtzLine(view, connected ? kTextPtzSendFail : kTextPtzSocketFail);
    return 0;
}

}  // namespace

bool HasMechanicalPTZ(int cameraType) { return cameraType == 131 || cameraType == 198 || cameraType == 199; }

int PtzPanStep(int argument) {
    if (argument == 0) return 400;
    // Argument 20 gives (8000 - 4000) / 100 = 40; 10 gives 0 and 5 gives -20, both raised to 1;
    // 9010 gives 36000, the cap.
    return ClampStep((400 * static_cast<int64_t>(argument) - 4000) / 100, kPtzLargestPanStep);
}

int PtzTiltStep(int argument) {
    if (argument == 0) return 300;
    // Argument 20 gives (6000 - 3000) / 100 = 30; 6010 gives 18000, the cap, and INT_MIN is raised
    // to 1.
    return ClampStep((300 * static_cast<int64_t>(argument) - 3000) / 100, kPtzLargestTiltStep);
}

size_t BuildPTZRequest(int cameraType, int code, int argument, std::string_view credentialBlock, char* out,
                       size_t outSize) {
    if (!out || outSize == 0) return 0;
    out[0] = '\0';
    // The code range is checked here, before either table is indexed with code - kFirstCode.
    if (!HasMechanicalPTZ(cameraType) || code < kFirstCode || code > kLastCode) return 0;
    char line[128];
    const char* header = kSetPtzHeader;
    if (ControlCgiCode(cameraType, code)) {
        header = kControlCgiHeader;
        const bool pan = code == kPtzPanLeft || code == kPtzPanRight;
        const int step = pan ? PtzPanStep(argument) : PtzTiltStep(argument);
        // The zoom lines have no "%d", so the step passed for them is not used.
        std::snprintf(line, sizeof line, kControlCgiLines[code - kFirstCode], step);
    } else {
        std::snprintf(line, sizeof line, kSetPtzLines[code - kFirstCode], argument);
    }
    // One snprintf writes the whole request; n >= outSize means it was cut short, so out is
    // zeroed, leaving no partial credential, and 0 is returned.
    const int n = std::snprintf(out, outSize, "%s%s%s%.*s", line, header, kCredentialLine,
                                static_cast<int>(credentialBlock.size()), credentialBlock.data());
    if (n <= 0 || static_cast<size_t>(n) >= outSize) {
        SecureZeroMemory(out, outSize);
        return 0;
    }
    return static_cast<size_t>(n);
}

int SendSetPTZCgi(ViewContext* view, int code, int argument) {
    return view && view->record.cameraType == 131 ? SendPTZ(view, code, argument) : 0;
}

int SendControlCgiPTZ(ViewContext* view, int code, int argument) {
    return view && (view->record.cameraType == 198 || view->record.cameraType == 199) ? SendPTZ(view, code, argument)
                                                                                       : 0;
}

int SendPTZCommand(ViewContext* view, int code, int argument) {
    if (!view) return 0;
    // Only ptzMode 1, 3 and 5 go on; any other mode returns 0 before a socket is opened.
    if (view->ptzMode != 1 && view->ptzMode != 3 && view->ptzMode != 5) return 0;
    switch (view->record.cameraType) {
        case 131: return SendSetPTZCgi(view, code, argument);
        case 198:
        case 199: return SendControlCgiPTZ(view, code, argument);
        default: return 0;
    }
}

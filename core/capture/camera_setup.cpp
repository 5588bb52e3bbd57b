// The set-up requests some camera types get once before streaming, on the
// view's setupSocket.
#include <windows.h>

#include <cstring>

#include "core/capture/camera_credential.h"
#include "core/capture/camera_requests.h"
#include "core/capture/camera_socket.h"
#include "core/capture/capture_loop.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/view/view_context.h"

namespace {

// Pause taken through sink.Pause after a failed connect step before returning 0; kTryPauseMs is
// the pause between attempts in ConfigureCameraStream.
constexpr int kConnectFailPauseMs = 200;
constexpr int kTryPauseMs = 100;
// Only the size matters here: the reply bytes are read but never examined.
constexpr size_t kSetupReplyBytes = 2000;

SOCKET SetupSocket(const ViewContext& view) { return view.setupSocket; }

// Sends the type's set-up request and reads one reply. closeAfter: the
// senders that close setupSocket themselves.
int SendSetup(ViewContext& view, CaptureSink& sink, int cameraType, SetupSender sender, bool closeAfter) {
    // Every call opens a fresh connection, because ConnectCamera first closes any socket left in
    // setupSocket.
    ShowStatusText(view, sink, 0, kTextInitConfigure);
    if (!ConnectCamera(view, sink)) {
        ShowStatusText(view, sink, 0, kTextWinsockNotInitiated);
        return 0;
    }
    ShowStatusText(view, sink, 0, kTextSendCgi);

    // The request text is built only when the type's own sender matches the caller's sender;
    // otherwise length stays 0 and the socket is closed. For example, SetupMultimediaCgi on a type
    // whose sender is EncoderCgi shows kTextCgiNotFound and returns 0, while other mismatched
    // senders fail silently.
    const SetupRequest setup = SetupRequestFor(cameraType);
    char block[kBasicTokenSize + 8] = {};
    BuildAuthorizationHeader(view, block, sizeof block);
    char request[kRequestBufferSize] = {};
    const size_t length =
        setup.sender == sender ? BuildSetupRequestText(cameraType, block, request, sizeof request) : 0;
    // The authorization block is wiped as soon as the request holds it, and the request is wiped
    // right after sending, so credentials leave the stack once used.
    WipeCredential(block, sizeof block);
    if (length == 0) {
        if (sender == SetupSender::MultimediaCgi) ShowStatusText(view, sink, -2, kTextCgiNotFound);
        CloseSetupSocket(view);
        return 0;
    }

    bool sent = SendAll(SetupSocket(view), request, length);
    WipeCredential(request, sizeof request);
    // Extras go out in order after the main request, only while every earlier send succeeded;
    // empty extras are skipped.
    for (const std::string_view& extra : setup.extras)
        if (sent && !extra.empty()) sent = SendAll(SetupSocket(view), extra.data(), extra.size());
    if (!sent) {
        ShowStatusId(view, sink, 1, kTextSendFailed);
        CloseSetupSocket(view);
        return 0;
    }

    uint8_t reply[kSetupReplyBytes];
    // One receive decides the result: a non-negative return from ReceiveSome counts as success,
    // and stop, idle, close or error codes give 0.
    const int got = ReceiveSome(view, SetupSocket(view), reply, sizeof reply);
    // Without closeAfter the connection stays in view.setupSocket, and ConfigureCameraStream
    // closes it once set-up ends.
    if (closeAfter) CloseSetupSocket(view);
    return got >= 0 ? 1 : 0;
}

}  // namespace

// Closes any earlier setup socket first, so a retry never leaves the previous connection open. It
// then resolves the host, fills view.cameraAddress with the record's httpPort, opens setupSocket
// and connects. It returns 1 only with a connected socket left in view.setupSocket.
int ConnectCamera(ViewContext& view, CaptureSink& sink) {
    CloseSetupSocket(view);
    in_addr address{};
    const NetResult resolved = ResolveCameraHost(view, CameraHostText(view.record), &address);
    // A stop returns at once, with no status text or pause, so shutdown is not delayed.
    if (resolved == NetResult::Stopped) return 0;
    if (resolved != NetResult::Done) {
        ShowStatusId(view, sink, 0, kTextConnectFailed);
        ShowStatusText(view, sink, -1, kTextBadIp);
        sink.Pause(view, kConnectFailPauseMs);
        return 0;
    }
    FillCameraAddress(view, address, view.record.httpPort);
    if (!OpenViewSocket(view, &ViewContext::setupSocket)) {
        ShowStatusText(view, sink, -1, kTextBadSocket);
        sink.Pause(view, kConnectFailPauseMs);
        return 0;
    }
    const NetResult connected = ConnectWithin(view, SetupSocket(view), view.cameraAddress);
    if (connected != NetResult::Done) {
        // The socket is closed on every connect failure, including a stop, so only success leaves
        // setupSocket set.
        CloseSetupSocket(view);
        if (connected == NetResult::Stopped) return 0;
        ShowStatusId(view, sink, 1, kTextConnectFailed);
        sink.Pause(view, kConnectFailPauseMs);
        return 0;
    }
    return 1;
}

// Returns 1 whatever closesocket reports.
int CloseSetupSocket(ViewContext& view) {
    CloseViewSocket(view, &ViewContext::setupSocket);
    return 1;
}

int SetupEncoderCgi(ViewContext& view, CaptureSink& sink, int cameraType) {
    return SendSetup(view, sink, cameraType, SetupSender::EncoderCgi, false);
}

int SetupVbHtmResolution(ViewContext& view, CaptureSink& sink) {
    return SendSetup(view, sink, view.record.cameraType, SetupSender::VbHtmResolution, false);
}

int SetupMultimediaCgi(ViewContext& view, CaptureSink& sink) {
    return SendSetup(view, sink, view.record.cameraType, SetupSender::MultimediaCgi, true);
}

int SetupAdminImageCgi(ViewContext& view, CaptureSink& sink) {
    return SendSetup(view, sink, view.record.cameraType, SetupSender::AdminImageCgi, true);
}

int SetupVbHtmVideoCodec(ViewContext& view, CaptureSink& sink) {
    return SendSetup(view, sink, view.record.cameraType, SetupSender::VbHtmVideoCodec, true);
}

void ConfigureCameraStream(ViewContext& view, CaptureSink& sink) {
    // Keeps Winsock started for the whole retry loop and cleans it up on return.
    WinsockUse winsock;
    const int type = view.record.cameraType;
    const SetupRequest setup = SetupRequestFor(type);
    // Runs up to setup.tries attempts, ending early on success or stop. For example, with 3 tries
    // where the first two fail, there are two kTextConnectFailed statuses and two 100 ms pauses,
    // and the third attempt succeeds. A type whose sender is None fails every attempt.
    for (int attempt = 0; attempt < setup.tries && !StopRequested(view); ++attempt) {
        int done = 0;
        switch (setup.sender) {
            case SetupSender::EncoderCgi: done = SetupEncoderCgi(view, sink, type); break;
            case SetupSender::VbHtmResolution: done = SetupVbHtmResolution(view, sink); break;
            case SetupSender::MultimediaCgi: done = SetupMultimediaCgi(view, sink); break;
            case SetupSender::AdminImageCgi: done = SetupAdminImageCgi(view, sink); break;
            case SetupSender::VbHtmVideoCodec: done = SetupVbHtmVideoCodec(view, sink); break;
            case SetupSender::None: break;
        }
        if (done || StopRequested(view)) break;
        ShowStatusId(view, sink, 1, kTextConnectFailed);
        sink.Pause(view, kTryPauseMs);
    }
    // Closed unconditionally, so the senders that leave the socket open do not keep it past
    // set-up.
    CloseSetupSocket(view);
}

// The three HTTP capture loops against a scripted camera: replies, heads,
// chunked bodies, separators and pictures in any pieces, over several
// connections. Properties: every frame handed off lies inside the receive
// buffer and is bytes the camera sent on that connection (unchunked
// replies); nothing is written past the buffer; the frames handed off do
// not depend on how the bytes were cut into receives (replies with an HTTP
// head); and every run ends.
#include <cstring>
#include <memory>
#include <strings.h>
#include <string>
#include <vector>

#include "core/capture/camera_requests.h"
#include "core/capture/capture_kind.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/view/view_context.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/scripted_socket.h"

namespace {

constexpr int kMaxPauses = 64;

class CheckingSink : public CaptureSink {
public:
    explicit CheckingSink(const fuzz::CameraScript& script, bool chunked) : script_(script), chunked_(chunked) {}

    HandOffResult HandOffFrame(ViewContext& view, const uint8_t* jpeg, size_t length) override {
        FUZZ_CHECK(jpeg >= view.receiveBuffer && length <= ReceiveBufferCapacity(view) &&
                   jpeg + length <= view.receiveBuffer + ReceiveBufferCapacity(view));
        FUZZ_CHECK(ReceiveBufferIntact(view));
        const int c = fuzz::CurrentConnection();
        FUZZ_CHECK(c >= 0 && c < static_cast<int>(script_.connections.size()));
        const std::string& sent = script_.connections[static_cast<size_t>(c)];
        if (!chunked_) FUZZ_CHECK(memmem(sent.data(), sent.size(), jpeg, length) != nullptr);
        frames.emplace_back(reinterpret_cast<const char*>(jpeg), length);
        // Every other frame counts as undecodable, so the bad-frame path runs.
        return (frames.size() & 1) ? HandOffResult::Shown : HandOffResult::Dropped;
    }
    void ShowStatus(ViewContext&, const StatusLine& status) override {
        if (std::getenv("FUZZ_VERBOSE"))
            std::fprintf(stderr, "  status %d: %d %s\n", status.line, status.textId, status.text ? status.text : "");
    }
    void DispatchMessages(ViewContext&) override {}
    void Pause(ViewContext& view, int) override {
        if (++pauses_ > kMaxPauses) view.stopRequest = 1;
    }

    std::vector<std::string> frames;

private:
    const fuzz::CameraScript& script_;
    bool chunked_;
    int pauses_ = 0;
};

std::vector<std::string> Run(int type, int frameDelay, const fuzz::CameraScript& script, bool chunked) {
    auto view = std::make_unique<ViewContext>();
    std::memset(view.get(), 0, sizeof *view);
    view->record.cameraType = type;
    std::memcpy(view->record.host, "192.168.0.90", 13);
    view->record.httpPort = 80;
    view->record.frameDelay = frameDelay;
    std::memcpy(view->record.user, "YWRtaW4=", 8);  // "admin"
    CheckingSink sink(script, chunked);
    fuzz::PlayScript(script);
    switch (CaptureKindOf(type)) {
    case CaptureKind::MjpegPush: RunMjpegPushCapture(*view, sink); break;
    case CaptureKind::JpegLengthPoll: RunJpegLengthPollCapture(*view, sink); break;
    case CaptureKind::JpegClosePoll: RunJpegClosePollCapture(*view, sink); break;
    case CaptureKind::Rtsp: break;
    }
    FUZZ_CHECK(ReceiveBufferIntact(*view));
    FreeReceiveBuffer(*view);
    return sink.frames;
}

bool ContainsCase(const std::string& s, const char* word) {
    const size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= s.size(); ++i)
        if (strncasecmp(s.data() + i, word, n) == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int type = in.ConsumeIntegralInRange<int>(0, 420);
    if (CaptureKindOf(type) == CaptureKind::Rtsp) return 0;
    const int frameDelay = in.ConsumeIntegralInRange<int>(-1, 2);
    fuzz::CameraScript script;
    const size_t pieceCount = in.ConsumeIntegralInRange<size_t>(1, 6);
    for (size_t i = 0; i < pieceCount; ++i) script.pieces.push_back(in.ConsumeIntegralInRange<size_t>(0, 3000));
    // A picture repeated makes frames of realistic size cheap to reach.
    const size_t repeat = in.ConsumeIntegralInRange<size_t>(0, 4);
    const size_t connections = in.ConsumeIntegralInRange<size_t>(1, 3);
    for (size_t c = 0; c < connections && in.remaining_bytes() > 0; ++c) {
        std::string bytes = in.ConsumeRandomLengthString(in.remaining_bytes());
        std::string grown = bytes;
        for (size_t r = 0; r < repeat; ++r) grown += bytes;
        script.connections.push_back(grown);
    }
    if (script.connections.empty()) return 0;

    bool chunked = false, allHttp = true;
    for (const std::string& c : script.connections) {
        chunked = chunked || ContainsCase(c, "chunked");
        allHttp = allHttp && c.rfind("HTTP/", 0) == 0;
    }
    const std::vector<std::string> cut = Run(type, frameDelay, script, chunked);
    if (std::getenv("FUZZ_VERBOSE"))
        std::fprintf(stderr, "type %d kind %d: %zu connections, %zu frames\n", type, static_cast<int>(CaptureKindOf(type)),
                     script.connections.size(), cut.size());
    // The login-block stream's answer to the login is whatever its first
    // receive holds and is not looked at: its cut is the camera's to make.
    if (allHttp && !UsesLoginBlock(type)) {
        fuzz::CameraScript whole = script;
        whole.pieces = {0};
        const std::vector<std::string> atOnce = Run(type, frameDelay, whole, chunked);
        if (std::getenv("FUZZ_VERBOSE") && atOnce != cut) {
            for (const std::string& f : cut) std::fprintf(stderr, "  cut frame %zu\n", f.size());
            for (const std::string& f : atOnce) std::fprintf(stderr, "  whole frame %zu\n", f.size());
        }
        FUZZ_CHECK(atOnce == cut);
    }
    return 0;
}

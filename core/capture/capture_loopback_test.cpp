// The capture loops against the loopback camera: what arrives, what goes on
// the wire, how failures are reported and paced, and how a loop stops.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/capture/camera_requests.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/view/view_context.h"
#include "tests/loopback_camera/loopback_client.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Loop = int (*)(ViewContext&, CaptureSink&);

// Default limit for WaitFor, Stop and Join; tests that move many megabytes pass 60000 instead.
constexpr DWORD kHangLimitMs = 20000;  // guards against a hang, never a timing check

// One recorded ShowStatus call; text is empty when the loop passed no text, so a test matches on
// textId or on text.
struct Status {
    int line;
    int textId;
    std::string text;
};

// Records everything a loop reports. Pauses are recorded with the length the
// loop asked for and kept short, unless realPauses is set.
class RecordingSink : public CaptureSink {
public:
    // Copies each frame under the lock, since the test thread reads the lists while the loop
    // thread appends to them.
    HandOffResult HandOffFrame(ViewContext& view, const uint8_t* jpeg, size_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.emplace_back(jpeg, jpeg + length);
        // The capacity at each hand-off lets LargeFrame tell a reused buffer from one grown again.
        capacities_.push_back(ReceiveBufferCapacity(view));
        // Once the count reaches stopAfterFrames the loop sees stopRequest at its next check and
        // ends by itself, which is what Join waits for; with 3 the third frame sets it.
        if (frames_.size() >= stopAfterFrames) InterlockedExchange(&view.stopRequest, 1);
        // Tests set Dropped here to make the loop treat every frame as one that could not be
        // shown.
        return handOffResult;
    }
    void ShowStatus(ViewContext&, const StatusLine& s) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // A null text is kept as an empty string, so CountStatusText can compare a std::string
        // with a C string.
        statuses_.push_back({s.line, s.textId, s.text ? s.text : ""});
    }
    // The length is recorded as the loop asked for it, so assertions can count 3000 ms retry waits
    // even though the sleep is capped.
    void Pause(ViewContext& view, int milliseconds) override {
        std::function<void(int)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pauses_.push_back(milliseconds);
            // The hook is copied under the lock and called after it is released; a hook that read
            // the sink back would otherwise block on the mutex, which is not recursive.
            hook = onPause;
        }
        if (hook) hook(milliseconds);
        // Capped at 20 ms unless realPauses, so a test sees many retries quickly;
        // SleepUnlessStopped still lets a stop cut the pause short.
        SleepUnlessStopped(view, realPauses ? milliseconds : std::min(milliseconds, 20));
    }

    // Each accessor returns a copy taken under the lock, so the caller can iterate while the loop
    // keeps recording.
    std::vector<Bytes> Frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    std::vector<Status> Statuses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return statuses_;
    }
    std::vector<int> Pauses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pauses_;
    }
    // The receive buffer's size at each hand-off.
    std::vector<size_t> Capacities() {
        std::lock_guard<std::mutex> lock(mutex_);
        return capacities_;
    }
    // Counts statuses given by id on one line, e.g. CountStatus(1, kTextConnectFailed).
    int CountStatus(int line, int textId) {
        int n = 0;
        for (const Status& s : Statuses()) n += s.line == line && s.textId == textId;
        return n;
    }
    // Compares text contents, not pointers, because Status keeps a std::string copy.
    int CountStatusText(int line, const char* text) {
        int n = 0;
        for (const Status& s : Statuses()) n += s.line == line && s.text == text;
        return n;
    }
    // Counts pauses of exactly this length; 300 and 3000 tell the loops' two retry waits apart.
    int CountPauses(int milliseconds) {
        const std::vector<int> p = Pauses();
        return static_cast<int>(std::count(p.begin(), p.end(), milliseconds));
    }

    // The largest size_t, so by default no frame count stops the loop and the test must call Stop.
    size_t stopAfterFrames = static_cast<size_t>(-1);
    // Atomic because a test switches it while the loop thread reads it in HandOffFrame.
    std::atomic<HandOffResult> handOffResult{HandOffResult::Shown};
    // Set where a test measures pacing or stops a loop in the middle of a real pause.
    bool realPauses = false;
    // Called with each requested length before the sleep; tests use it to reopen a refusing camera
    // after a set number of retries.
    std::function<void(int)> onPause;

private:
    std::mutex mutex_;
    std::vector<Bytes> frames_;
    std::vector<Status> statuses_;
    std::vector<int> pauses_;
    std::vector<size_t> capacities_;
};

// Polls every 20 ms until done() holds; false once limitMs has passed, e.g. about 1000 polls for
// the default 20000 ms.
bool WaitFor(const std::function<bool()>& done, DWORD limitMs = kHangLimitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
    return true;
}

// The record keeps its account as Base64 texts.
constexpr char kRoot64[] = "cm9vdA==";     // "root"
constexpr char kPass64[] = "cGFzcw==";     // "pass"
constexpr char kWrong64[] = "d3Jvbmc=";    // "wrong"
constexpr char kRootPassToken[] = "cm9vdDpwYXNz";  // "root:pass"

// The record holds the account as Base64 text, so tests pass the encoded forms; an empty password
// is passed as "".
void SetAccount(ViewContext& view, const char* user64, const char* password64) {
    std::strcpy(view.record.user, user64);
    std::strcpy(view.record.password, password64);
}

// No status line may carry any form of the account.
void ExpectNoCredentialIn(const std::vector<Status>& statuses) {
    // Checks each status text for the plain names, their Base64 forms and the combined token, so a
    // leak in any encoding fails.
    for (const Status& s : statuses)
        for (const char* secret : {"root", "pass", kRoot64, kPass64, kRootPassToken})
            EXPECT_EQ(s.text.find(secret), std::string::npos) << s.text;
}

// One view's capture loop on a thread of its own, as the view runs it.
class CaptureRun {
public:
    // The view lives on the heap so its address stays fixed for the loop thread; port 0 is the
    // default, and the host is the loopback address.
    explicit CaptureRun(int cameraType, int port = 0) : view_(std::make_unique<ViewContext>()) {
        view_->record.cameraType = cameraType;
        view_->record.httpPort = port;
        std::strcpy(view_->record.host, "127.0.0.1");
    }
    // Stops the thread before freeing the receive buffer, since a running loop may still be
    // writing into it.
    ~CaptureRun() {
        Stop();
        FreeReceiveBuffer(*view_);
    }

    ViewContext& view() { return *view_; }
    RecordingSink sink;

    // The loop and flag are stored before CreateThread so the new thread reads them set; a failed
    // ASSERT returns only from Start.
    void Start(Loop loop, bool configureFirst = false) {
        loop_ = loop;
        configureFirst_ = configureFirst;
        thread_ = CreateThread(nullptr, 0, &CaptureRun::ThreadProc, this, 0, nullptr);
        ASSERT_NE(thread_, nullptr);
    }

    // Stops as the view does: stop request, wake, wait. False: the loop hung.
    bool Stop() {
        // Without a thread there is nothing to stop, which also makes the destructor's call
        // harmless after Join.
        if (!thread_) return true;
        InterlockedExchange(&view_->stopRequest, 1);
        // The wake lets a loop blocked in a wait or pause see the stop request without sitting out
        // its full wait.
        WakeCapture(*view_);
        const bool ended = WaitForSingleObject(thread_, kHangLimitMs) == WAIT_OBJECT_0;
        // On a timeout the handle is kept, so a later Stop or the destructor waits on the same
        // thread again.
        if (ended) {
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        return ended;
    }

    // Waits for the loop to end by itself (a sink that stops it).
    bool Join(DWORD limitMs = kHangLimitMs) {
        // Sends no stop request: only a sink with stopAfterFrames set can end the loop here,
        // otherwise this times out.
        if (!thread_) return true;
        const bool ended = WaitForSingleObject(thread_, limitMs) == WAIT_OBJECT_0;
        if (ended) {
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        return ended;
    }

    // Stays -1 until the loop returns; a loop that ended normally gives 1.
    int result() const { return result_; }

private:
    // With configureFirst the configuration step runs on the same thread and sink before the loop,
    // so its statuses, pauses and requests are recorded too.
    static DWORD WINAPI ThreadProc(void* arg) {
        auto* self = static_cast<CaptureRun*>(arg);
        if (self->configureFirst_) ConfigureCameraStream(*self->view_, self->sink);
        self->result_ = self->loop_(*self->view_, self->sink);
        return 0;
    }

    std::unique_ptr<ViewContext> view_;
    Loop loop_ = nullptr;
    bool configureFirst_ = false;
    HANDLE thread_ = nullptr;
    // Atomic because the loop thread writes it and the test thread reads it.
    std::atomic<int> result_{-1};
};

class LoopbackCamera : public testing::Test {
protected:
    // Pictures 0 to 3 are what a camera serves in turn; each must exceed 2000 bytes, so a reply
    // cut at 1200 bytes falls inside a picture.
    void SetUp() override {
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        for (int i = 0; i < 4; ++i) pictures_.push_back(loopback::Picture(i));
        for (const Bytes& p : pictures_) ASSERT_GT(p.size(), 2000u);
    }

    // An id of 0 means the loopback camera refused the options; EXPECT rather than ASSERT lets the
    // options be reported with the failure.
    loopback::Camera NewCamera(const std::string& options) {
        loopback::Camera camera = loopback::NewCamera(options);
        EXPECT_NE(camera.id, 0) << options;
        return camera;
    }

    // Frames must be the served pictures in turn, byte for byte.
    void ExpectPictures(const std::vector<Bytes>& frames, size_t count, const std::vector<int>& order) {
        ASSERT_GE(frames.size(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(frames[i] == pictures_[order[i % order.size()]]) << "frame " << i << " differs";
    }

    std::vector<Bytes> pictures_;
};

// Every separator kind, with the camera's writes split at every offset inside
// the separator (or inside the JPEG start where frames end at one).
struct SeparatorKind {
    const char* name;
    int cameraType;
    const char* options;
    // Bytes of the separator as sent; the split test tries each offset from 1 to this minus 1,
    // e.g. 12 for "--myboundary" gives 11 runs.
    size_t separatorLength;
};

// In each row, declared names the boundary in the reply header and sep or split_in sets what is
// actually sent; the type 400 row names its boundary quoted (%22) and sends that same text.
const SeparatorKind kSeparatorKinds[] = {
    {"myboundary", 27, "declared=myboundary", 12},
    {"mobotix", 22, "declared=MOBOTIX_Fast_Serverpush", 25},
    {"imageseparator", 36, "declared=ImageSeparator", 16},
    {"nessy", 250, "declared=-nessy2jpegboundary", 21},
    {"jpegstartseparator", 62, "sep=jpeg", 5},
    {"jpegstartmode", 35, "sep=jpeg", 5},
    {"jpegstartmodemultipart", 198, "declared=xyz&split_in=jpeg", 5},
    {"boundaryfromreply", 400, "declared=%22--cam400%22&sep=--cam400&wait_request=0", 8},
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const SeparatorKind& kind, std::ostream* out) { *out << kind.name; }

class SeparatorSplit : public LoopbackCamera, public testing::WithParamInterface<SeparatorKind> {};

TEST_P(SeparatorSplit, FramesArriveWholeWithWritesSplitAtEveryOffset) {
    const SeparatorKind& kind = GetParam();
    // A fresh camera and run for each offset, so every split starts from a new connection.
    for (size_t k = 1; k < kind.separatorLength; ++k) {
        SCOPED_TRACE("split at " + std::to_string(k));
        const std::string options = std::string(kind.options) + "&split=" + std::to_string(k);
        const loopback::Camera camera = NewCamera(options);
        CaptureRun run(kind.cameraType, camera.port);
        run.sink.stopAfterFrames = 3;
        run.Start(RunMjpegPushCapture);
        ASSERT_TRUE(run.Join()) << "no frames";
        EXPECT_EQ(run.result(), 1);
        ExpectPictures(run.sink.Frames(), 3, {0, 1, 2, 3});
        // The loop zeroes cameraSocket when it closes the socket at its end.
        EXPECT_EQ(run.view().cameraSocket, 0u);
    }
}

// The generator reuses the row name, which gtest accepts since it holds only letters.
INSTANTIATE_TEST_SUITE_P(Kinds, SeparatorSplit, testing::ValuesIn(kSeparatorKinds),
                         [](const testing::TestParamInfo<SeparatorKind>& info) { return std::string(info.param.name); });

TEST_F(LoopbackCamera, BackToBackPicturesOfMixedSizes) {
    // Pictures 4, 5 and 0 in turn with no gap between them, so one frame's end and the next one's
    // start arrive in the same receive.
    const loopback::Camera camera = NewCamera("sep=jpeg&frames=4,5,0&interval=0");
    CaptureRun run(35, camera.port);
    run.sink.stopAfterFrames = 5;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    const std::vector<Bytes> frames = run.sink.Frames();
    ASSERT_GE(frames.size(), 5u);
    const std::vector<Bytes> served = {loopback::Picture(4), loopback::Picture(5), loopback::Picture(0)};
    // Five frames against three served pictures: 4, 5, 0, 4, 5.
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(frames[i] == served[i % 3]) << i;
}

TEST_F(LoopbackCamera, FixedSeparatorWinsOverTheNamedBoundary) {
    // Type 27 cuts at "--myboundary" whatever the reply header names.
    const loopback::Camera camera = NewCamera("declared=otherboundary&sep=--myboundary");
    CaptureRun run(27, camera.port);
    run.sink.stopAfterFrames = 3;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    ExpectPictures(run.sink.Frames(), 3, {0, 1, 2, 3});
}

TEST_F(LoopbackCamera, GarbageBeforeTheFirstPartIsSkipped) {
    // 5000 bytes of noise precede the first part, and the loop must find the first separator past
    // them.
    const loopback::Camera camera = NewCamera("garbage=5000");
    CaptureRun run(27, camera.port);
    run.sink.stopAfterFrames = 2;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    ExpectPictures(run.sink.Frames(), 2, {0, 1, 2, 3});
}

TEST_F(LoopbackCamera, StreamRequestOnTheWire) {
    const loopback::Camera camera = NewCamera("declared=MOBOTIX_Fast_Serverpush");
    CaptureRun run(22, camera.port);
    run.sink.stopAfterFrames = 1;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    const loopback::CameraStats stats = loopback::Stats(camera);
    // Exactly one request: the loop stops after one frame and never reconnects.
    ASSERT_EQ(stats.requests.size(), 1u);
    EXPECT_EQ(stats.requests[0],
              "GET /cgi-bin/stream.jpg HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\nHost: 127.0.0.1\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n");
    EXPECT_EQ(run.sink.CountStatus(1, kTextConnecting), 1);
}

TEST_F(LoopbackCamera, OversizedPartEndsTheConnectionAndReconnects) {
    const loopback::Camera camera = NewCamera("oversize=2&fault_once=1&interval=0");
    CaptureRun run(27, camera.port);
    run.sink.stopAfterFrames = 4;
    run.Start(RunMjpegPushCapture);
    // Oversized parts fill the buffer to its limit before the connection is given up, hence the
    // longer wait.
    ASSERT_TRUE(run.Join(60000));  // 16 MB go before the connection is given up
    EXPECT_TRUE(ReceiveBufferIntact(run.view()));
    // The buffer grew to its limit and no further, and ReceiveBufferIntact shows nothing was
    // written past it.
    EXPECT_EQ(ReceiveBufferCapacity(run.view()), kMaxReceiveBufferSize) << "grown as far as a frame may";
    // Frame 0; frame 1 runs on into the too-large part and is lost with the
    // connection; the next connection starts again from picture 0.
    ExpectPictures(run.sink.Frames(), 4, {0, 0, 1, 2});
    // Line -2 carries the text itself; exactly one error because fault_once makes only the first
    // connection faulty.
    EXPECT_EQ(run.sink.CountStatusText(-2, kTextReceivingError), 1);
    // The loop waits 300 ms before reconnecting after a receive error.
    EXPECT_GE(run.sink.CountPauses(300), 1);
    // One faulty connection and one good one.
    EXPECT_EQ(loopback::Stats(camera).connections, 2);
}

TEST_F(LoopbackCamera, MissingSeparatorsEndTheConnectionAndReconnect) {
    // Parts separated by neither the type's separator nor the named boundary.
    const loopback::Camera camera = NewCamera("declared=other&sep=--unnamed&interval=0&pad=1000000");
    CaptureRun run(27, camera.port);
    run.Start(RunMjpegPushCapture);
    // 16 MB go before the connection is given up.
    EXPECT_TRUE(WaitFor([&] { return loopback::Stats(camera).connections >= 2; }, 60000));
    ASSERT_TRUE(run.Stop());
    EXPECT_TRUE(ReceiveBufferIntact(run.view()));
    // No part ends at a separator, so nothing is handed on.
    EXPECT_TRUE(run.sink.Frames().empty());
    EXPECT_GE(run.sink.CountStatusText(-2, kTextReceivingError), 1);
    EXPECT_GE(run.sink.CountPauses(300), 1);
}

TEST_F(LoopbackCamera, ConnectionClosedMidFrameReconnects) {
    const loopback::Camera camera = NewCamera("close_mid=2&fault_once=1");
    CaptureRun run(27, camera.port);
    run.sink.stopAfterFrames = 4;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    // The part cut short is never handed on: 0, then 0, 1, 2 from the next
    // connection (frame 1 of the first one had no separator after it).
    const std::vector<Bytes> frames = run.sink.Frames();
    // Only membership is checked: each handed-on frame must be some whole served picture, never a
    // cut-short one.
    for (const Bytes& f : frames)
        EXPECT_TRUE(std::find(pictures_.begin(), pictures_.end(), f) != pictures_.end());
    EXPECT_EQ(run.sink.CountStatusText(-2, kTextReceivingError), 1);
    EXPECT_EQ(loopback::Stats(camera).connections, 2);
}

TEST_F(LoopbackCamera, SilentCameraIsGivenUpOnceIdleTooLong) {
    const loopback::Camera camera = NewCamera("stall_after=3&fault_once=1");
    CaptureRun run(27, camera.port);
    run.Start(RunMjpegPushCapture);
    // First the stall, then at least two frames, so the idle push below starts on a live
    // connection.
    ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).stalled == 1; }));
    ASSERT_TRUE(WaitFor([&] { return run.sink.Frames().size() >= 2; }));
    // The watchdog counts the idle seconds up; here the test does, as long
    // as the connection lasts (the last bytes before the stall reset it).
    ASSERT_TRUE(WaitFor([&] {
        *static_cast<volatile int*>(&run.view().idleSeconds) = 64;
        return loopback::Stats(camera).connections >= 2;
    }));
    // Frames from the second connection show the loop reconnected after giving up.
    ASSERT_TRUE(WaitFor([&] { return run.sink.Frames().size() >= 4; }));
    ASSERT_TRUE(run.Stop());
    // Giving up for idleness draws no line, unlike a receive error.
    EXPECT_EQ(run.sink.CountStatusText(-2, kTextReceivingError), 0);  // given up without a line
    EXPECT_GE(run.sink.CountPauses(300), 1);
}

TEST_F(LoopbackCamera, RefusedConnectionsAreRetriedAfterThreeSeconds) {
    const loopback::Camera camera = NewCamera("refuse=1");
    CaptureRun run(27, camera.port);
    std::atomic<int> refused{0};
    run.sink.onPause = [&](int ms) {
        // On the third 3000 ms pause the camera opens, so exactly three refused connects precede
        // the one that succeeds.
        if (ms == 3000 && ++refused == 3) loopback::OpenCamera(camera);
    };
    run.sink.stopAfterFrames = 2;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    ExpectPictures(run.sink.Frames(), 2, {0, 1, 2, 3});
    EXPECT_EQ(run.sink.CountPauses(3000), 3);
    EXPECT_EQ(run.sink.CountStatus(1, kTextConnectFailed), 3);
    EXPECT_EQ(loopback::Stats(camera).connections, 1);
}

TEST_F(LoopbackCamera, UnauthorizedIsSaidAndRetriedAfterThreeSeconds) {
    const loopback::Camera camera = NewCamera("auth=root:pass");
    CaptureRun run(27, camera.port);
    run.Start(RunMjpegPushCapture);
    // At least three 401 replies, so at least two retries were paced.
    ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).unauthorized >= 3; }));
    ASSERT_TRUE(run.Stop());
    EXPECT_TRUE(run.sink.Frames().empty());
    EXPECT_GE(run.sink.CountStatus(0, kTextAccountRefused), 2);
    EXPECT_EQ(run.sink.CountStatus(0, kTextReceiveError), 0);
    const std::vector<int> pauses = run.sink.Pauses();
    EXPECT_GE(pauses.size(), 2u);
    // Every wait is the 3000 ms account wait; no 300 ms receive-error pause appears.
    for (int ms : pauses) EXPECT_EQ(ms, 3000);
    // No account: the request went without a credential line.
    const loopback::CameraStats stats = loopback::Stats(camera);
    ASSERT_FALSE(stats.requests.empty());
    // With an empty account the request carries no Authorization line.
    EXPECT_EQ(stats.requests[0].find("Authorization"), std::string::npos);
}

TEST_F(LoopbackCamera, AccountOpensTheStream) {
    const loopback::Camera camera = NewCamera("auth=root:pass");
    CaptureRun run(27, camera.port);
    SetAccount(run.view(), kRoot64, kPass64);
    run.sink.stopAfterFrames = 2;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    ExpectPictures(run.sink.Frames(), 2, {0, 1, 2, 3});
    const loopback::CameraStats stats = loopback::Stats(camera);
    ASSERT_EQ(stats.requests.size(), 1u);
    // The whole request is compared, including the Basic credential built from the account.
    EXPECT_EQ(stats.requests[0],
              "GET /video.mjpg?cam=1&camera=1&size=4&quality=4 HTTP/1.1\r\nUser-Agent: CamClient\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n");
    // The account must never reach a status line, in plain or encoded form.
    ExpectNoCredentialIn(run.sink.Statuses());
}

TEST_F(LoopbackCamera, WrongAccountIsRetriedAfterThreeSeconds) {
    const loopback::Camera camera = NewCamera("auth=root:pass");
    CaptureRun run(27, camera.port);
    SetAccount(run.view(), kRoot64, kWrong64);
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).unauthorized >= 2; }));
    ASSERT_TRUE(run.Stop());
    EXPECT_TRUE(run.sink.Frames().empty());
    EXPECT_GE(run.sink.CountPauses(3000), 1);
    // Even a wrong account is sent, and the camera's refusal leads to a 3000 ms pause.
    EXPECT_NE(loopback::Stats(camera).requests[0].find("Authorization: Basic cm9vdDp3cm9uZw==\r\n"), std::string::npos);
    ExpectNoCredentialIn(run.sink.Statuses());
}

TEST_F(LoopbackCamera, PushSendsTheAccountEvenWithoutPassword) {
    const loopback::Camera camera = NewCamera("auth=root:");
    CaptureRun run(27, camera.port);
    SetAccount(run.view(), kRoot64, "");
    run.sink.stopAfterFrames = 1;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    // The push kind sends Basic credentials built from the user alone when the password is empty.
    EXPECT_NE(loopback::Stats(camera).requests[0].find("Authorization: Basic cm9vdDo=\r\n"), std::string::npos);
}

TEST_F(LoopbackCamera, PollKindsSendTheAccountOnlyWithBoth) {
    // Unlike push, the polling kinds send credentials only when user and password are both set.
    for (Loop loop : {RunJpegLengthPollCapture, RunJpegClosePollCapture}) {
        const bool close = loop == RunJpegClosePollCapture;
        {
            const loopback::Camera camera = NewCamera(close ? "mode=single&closing=1&auth=root:pass" : "mode=single&auth=root:pass");
            CaptureRun run(close ? 340 : 280, camera.port);
            SetAccount(run.view(), kRoot64, kPass64);
            run.sink.stopAfterFrames = 2;
            run.Start(loop);
            ASSERT_TRUE(run.Join());
            // Single mode serves picture 0 each time, so both frames must be picture 0.
            ExpectPictures(run.sink.Frames(), 2, {0});
            // With the full account the camera refuses no request.
            EXPECT_EQ(loopback::Stats(camera).unauthorized, 0);
            ExpectNoCredentialIn(run.sink.Statuses());
        }
        {
            const loopback::Camera camera = NewCamera(close ? "mode=single&closing=1" : "mode=single");
            CaptureRun run(close ? 340 : 280, camera.port);
            SetAccount(run.view(), kRoot64, "");
            run.sink.stopAfterFrames = 1;
            run.Start(loop);
            ASSERT_TRUE(run.Join());
            // User without password: no Authorization line at all.
            EXPECT_EQ(loopback::Stats(camera).requests[0].find("Authorization"), std::string::npos);
        }
    }
}

TEST_F(LoopbackCamera, UnsafeHostIsNeverConnected) {
    const loopback::Camera camera = NewCamera("");
    // The same camera serves all three loops, so a single connection count at the end covers every
    // kind.
    for (Loop loop : {RunMjpegPushCapture, RunJpegLengthPollCapture, RunJpegClosePollCapture}) {
        CaptureRun run(loop == RunMjpegPushCapture ? 27 : loop == RunJpegLengthPollCapture ? 280 : 340, camera.port);
        // A host holding a line break is refused before any connect.
        std::strcpy(run.view().record.host, "127.0.0.1\r\nX: 1");
        run.Start(loop);
        // Three pauses show the loop kept retrying rather than ending.
        ASSERT_TRUE(WaitFor([&] { return run.sink.Pauses().size() >= 3; }));
        ASSERT_TRUE(run.Stop());
        EXPECT_GE(run.sink.CountStatus(0, kTextConnectFailed), 3);
    }
    // None of the three loops ever opened a connection to the camera.
    EXPECT_EQ(loopback::Stats(camera).connections, 0);
}

TEST_F(LoopbackCamera, HostNamesAreResolved) {
    const loopback::Camera camera = NewCamera("");
    CaptureRun run(27, camera.port);
    // A name rather than an address, which the loop must resolve before connecting.
    std::strcpy(run.view().record.host, "localhost");
    run.sink.stopAfterFrames = 1;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(run.Join());
    ExpectPictures(run.sink.Frames(), 1, {0});
}

TEST_F(LoopbackCamera, StopMidFrameEndsTheLoopAndClosesItsSocket) {
    // stall_mid=2 stops sending in the middle of picture 2, so the loop is blocked in a receive
    // when stopped.
    const loopback::Camera camera = NewCamera("stall_mid=2");
    // Warm-up: the first run creates what the process keeps anyway.
    {
        const loopback::Camera first = NewCamera("");
        CaptureRun warm(27, first.port);
        warm.sink.stopAfterFrames = 1;
        warm.Start(RunMjpegPushCapture);
        ASSERT_TRUE(warm.Join());
    }
    DWORD handlesBefore = 0, handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    {
        CaptureRun run(27, camera.port);
        // Real pauses, so a stop that did not interrupt a wait would show up as a hang.
        run.sink.realPauses = true;
        run.Start(RunMjpegPushCapture);
        ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).stalled == 1; }));
        ASSERT_TRUE(WaitFor([&] { return !run.sink.Frames().empty(); }));
        ASSERT_TRUE(run.Stop()) << "the loop did not end";
        EXPECT_EQ(run.result(), 1);
        EXPECT_EQ(run.view().cameraSocket, 0u);
    }
    // The camera sees the close only after the thread has ended, so this waits rather than checks
    // once.
    EXPECT_TRUE(WaitFor([&] { return loopback::Stats(camera).open == 0; })) << "the camera's connection stayed open";
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    // No more handles than before: the loop released its socket and what it opened to wait on.
    EXPECT_LE(handlesAfter, handlesBefore);
}

TEST_F(LoopbackCamera, StopDuringRetryPauseEndsTheLoop) {
    const loopback::Camera camera = NewCamera("refuse=1");
    CaptureRun run(27, camera.port);
    run.sink.realPauses = true;
    run.Start(RunMjpegPushCapture);
    // Stops once the first 3000 ms pause has begun.
    ASSERT_TRUE(WaitFor([&] { return !run.sink.Pauses().empty(); }));
    ASSERT_TRUE(run.Stop());
    // Only one pause was begun, so the stop cut it short instead of letting the loop retry.
    EXPECT_EQ(run.sink.CountPauses(3000), 1);
}

TEST_F(LoopbackCamera, LoginBlockStreamOnItsOwnPort) {
    // The set-up request goes to the HTTP port, the stream to port 6002.
    const loopback::Camera setup = NewCamera("");
    loopback::Camera stream;
    // Port 6002 may still be held by an earlier run, so creating the stream camera is retried
    // until the hang limit.
    ASSERT_TRUE(WaitFor([&] {
        stream = loopback::NewCamera("mode=login&port=6002&auth=root:pass");
        return stream.id != 0;
    })) << "port 6002 is taken";
    CaptureRun run(110, setup.port);
    SetAccount(run.view(), kRoot64, kPass64);
    run.sink.stopAfterFrames = 3;
    // configureFirst runs the set-up that sends the request to the HTTP port before the loop reads
    // the stream.
    run.Start(RunMjpegPushCapture, true);
    const bool joined = run.Join();
    // Closed before the assertion so that a failed join does not leave port 6002 taken for later
    // runs.
    loopback::CloseCamera(stream);
    ASSERT_TRUE(joined);
    // The camera's answer to the login block is dropped together with
    // whatever arrived with it, which may be the start of picture 0: the
    // frames are whole pictures in turn from wherever they began.
    const std::vector<Bytes> frames = run.sink.Frames();
    ASSERT_GE(frames.size(), 3u);
    // Index of frame 0 among the served pictures; e.g. if it is 2, frames 1 and 2 must be pictures
    // 3 and 0.
    const size_t first = std::find(pictures_.begin(), pictures_.end(), frames[0]) - pictures_.begin();
    ASSERT_LT(first, pictures_.size()) << "frame 0 is not a served picture";
    for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(frames[i] == pictures_[(first + i) % 4]) << "frame " << i;
    // The set-up step stores the stream port in the record.
    EXPECT_EQ(run.view().record.videoPort, 6002);
    const loopback::CameraStats streamStats = loopback::Stats(stream);
    ASSERT_EQ(streamStats.requests.size(), 1u);
    // The login block is kLoginBlockSize bytes of zeros with the user in plain text at offset 0
    // and the password at offset 64.
    std::string block(kLoginBlockSize, '\0');
    block.replace(0, 4, "root");
    block.replace(64, 4, "pass");
    EXPECT_EQ(streamStats.requests[0], block);
    EXPECT_EQ(streamStats.unauthorized, 0);
    const loopback::CameraStats setupStats = loopback::Stats(setup);
    ASSERT_EQ(setupStats.requests.size(), 1u);
    // The set-up request carries the account as a Basic credential, while the stream port gets it
    // in the block.
    EXPECT_EQ(setupStats.requests[0],
              "GET /cgi-bin/cmd/encoder?VIDEO_ENCODER=MJPEG&VIDEO_RESOLUTION=N1280x1024 HTTP/1.1\r\n"
              "User-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\n"
              "Authorization: Basic cm9vdDpwYXNz\r\n\r\n");
    ExpectNoCredentialIn(run.sink.Statuses());
}

// One picture per request, the length from Content-Length.

TEST_F(LoopbackCamera, LengthPollFramesAndRequest) {
    // frames=1 makes the camera serve picture 1 on every request.
    const loopback::Camera camera = NewCamera("mode=single&frames=1");
    CaptureRun run(280, camera.port);
    run.sink.stopAfterFrames = 3;
    run.Start(RunJpegLengthPollCapture);
    ASSERT_TRUE(run.Join());
    ExpectPictures(run.sink.Frames(), 3, {1});
    const loopback::CameraStats stats = loopback::Stats(camera);
    ASSERT_GE(stats.requests.size(), 3u);
    // The first request is compared byte for byte, its number included.
    EXPECT_EQ(stats.requests[0],
              "GET /record/current.jpg?rand=727644 HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nHost: LocalHost\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n");
    // The camera learns of the close a moment after the thread has ended.
    EXPECT_TRUE(WaitFor([&] { return loopback::Stats(camera).open == 0; })) << "the camera's connection stayed open";
}

TEST_F(LoopbackCamera, LengthPollRequestCarriesNumberAndHost) {
    const loopback::Camera camera = NewCamera("mode=single");
    // Type 16 sends a numbered request with the record's host.
    CaptureRun run(16, camera.port);
    run.sink.stopAfterFrames = 2;
    run.Start(RunJpegLengthPollCapture);
    ASSERT_TRUE(run.Join());
    for (const std::string& request : loopback::Stats(camera).requests) {
        const std::string head = "GET /cgi-usr/image?ignore=0.";
        // rfind at position 0 checks the request starts with the given head.
        ASSERT_EQ(request.rfind(head, 0), 0u) << request;
        const long number = std::strtol(request.c_str() + head.size(), nullptr, 10);
        EXPECT_GE(number, 100000);
        // The number falls in 100000 to 100000 plus 0xFFFFF.
        EXPECT_LE(number, 100000 + 0xFFFFF);
        EXPECT_NE(request.find(" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n\r\n"), std::string::npos);
    }
}

TEST_F(LoopbackCamera, LengthPollReplyShapes) {
    struct Case {
        const char* options;
        int picture;
    };
    // Each reply shape with the picture the camera serves in it.
    const Case cases[] = {
        {"head_split=1", 0},                   // the header alone in the first piece
        {"piece=2048&frames=2", 2},            // the body in 2048-byte pieces
        {"length_name=content-length", 0},     // the header name in lower case
        {"length_name=CONTENT-LENGTH&frames=1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const loopback::Camera camera = NewCamera(std::string("mode=single&") + c.options);
        CaptureRun run(280, camera.port);
        run.sink.stopAfterFrames = 2;
        run.Start(RunJpegLengthPollCapture);
        ASSERT_TRUE(run.Join());
        ExpectPictures(run.sink.Frames(), 2, {c.picture});
    }
}

TEST_F(LoopbackCamera, LengthPollReplyEndingEarly) {
    // Closed after 1200 bytes of a longer picture: the bytes that came.
    {
        // The camera closes after 1200 body bytes; those bytes are handed on as they are.
        const loopback::Camera camera = NewCamera("mode=single&body=1200");
        CaptureRun run(280, camera.port);
        run.sink.stopAfterFrames = 1;
        run.Start(RunJpegLengthPollCapture);
        ASSERT_TRUE(run.Join());
        const std::vector<Bytes> frames = run.sink.Frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0] == Bytes(pictures_[0].begin(), pictures_[0].begin() + 1200));
    }
    // Closed after 800 bytes (with the header, under 1000): nothing.
    {
        // 800 body bytes plus the header is under 1000: nothing is handed on, and each attempt is
        // followed by a 300 ms pause.
        const loopback::Camera camera = NewCamera("mode=single&body=800");
        CaptureRun run(280, camera.port);
        run.Start(RunJpegLengthPollCapture);
        ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).requests.size() >= 3; }));
        ASSERT_TRUE(run.Stop());
        EXPECT_TRUE(run.sink.Frames().empty());
        EXPECT_GE(run.sink.CountPauses(300), 2);
    }
}

TEST_F(LoopbackCamera, LengthPollBadLengthsAreBadFrames) {
    // Negative, non-numeric, trailing junk, too large and blank values are each a bad frame.
    for (const char* value : {"-5", "abc", "12abc", "99999999", "%20"}) {
        SCOPED_TRACE(value);
        const loopback::Camera camera = NewCamera(std::string("mode=single&length=") + value);
        CaptureRun run(280, camera.port);
        run.Start(RunJpegLengthPollCapture);
        ASSERT_TRUE(WaitFor([&] { return run.sink.CountStatus(0, kTextBadPictureFormat) >= 2; }));
        ASSERT_TRUE(run.Stop());
        EXPECT_TRUE(run.sink.Frames().empty());
        // Reported from the third bad reply in a row on, each paced.
        const size_t requests = loopback::Stats(camera).requests.size();
        EXPECT_GE(requests, 4u);
        // Reported from the third bad reply in a row, so n requests give at most n - 2 reports;
        // e.g. 4 requests allow 2.
        EXPECT_LE(static_cast<size_t>(run.sink.CountStatus(0, kTextBadPictureFormat)), requests - 2);
        // Each bad reply is followed by a 300 ms pause before the next request.
        EXPECT_GE(run.sink.CountPauses(300), 3);
    }
}

TEST_F(LoopbackCamera, LengthPollWithoutLengthReconnectsQuietly) {
    // A reply without Content-Length ends the connection without a bad-picture line.
    const loopback::Camera camera = NewCamera("mode=single&length=none");
    CaptureRun run(280, camera.port);
    run.Start(RunJpegLengthPollCapture);
    ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).requests.size() >= 3; }));
    ASSERT_TRUE(run.Stop());
    EXPECT_TRUE(run.sink.Frames().empty());
    EXPECT_EQ(run.sink.CountStatus(0, kTextBadPictureFormat), 0);
    EXPECT_GE(run.sink.CountPauses(300), 2);
}

TEST_F(LoopbackCamera, LengthPollDroppedFramesAreReportedFromTheThird) {
    const loopback::Camera camera = NewCamera("mode=single");
    CaptureRun run(16, camera.port);
    // Every frame arrives but is not shown.
    run.sink.handOffResult = HandOffResult::Dropped;  // as a wrong picture size would
    run.Start(RunJpegLengthPollCapture);
    ASSERT_TRUE(WaitFor([&] { return run.sink.Frames().size() >= 5; }));
    ASSERT_TRUE(run.Stop());
    const int frames = static_cast<int>(run.sink.Frames().size());
    const int reported = run.sink.CountStatus(0, kTextBadPictureFormat);
    // With 5 frames the reports must number 2 or 3, as reporting starts from the third dropped
    // frame.
    EXPECT_GE(reported, frames - 3);
    EXPECT_LE(reported, frames - 2);
}

TEST_F(LoopbackCamera, PollKindsRetryRefusedConnectionsAfterAPause) {
    for (Loop loop : {RunJpegLengthPollCapture, RunJpegClosePollCapture}) {
        const loopback::Camera camera =
            NewCamera(loop == RunJpegClosePollCapture ? "mode=single&closing=1&refuse=1" : "mode=single&refuse=1");
        CaptureRun run(loop == RunJpegClosePollCapture ? 340 : 280, camera.port);
        std::atomic<int> refused{0};
        run.sink.onPause = [&](int ms) {
            // The polling kinds wait 300 ms after a refused connect, not 3000 ms; the camera opens
            // on the third such pause.
            if (ms == 300 && ++refused == 3) loopback::OpenCamera(camera);
        };
        run.sink.stopAfterFrames = 1;
        run.Start(loop);
        ASSERT_TRUE(run.Join());
        EXPECT_EQ(run.sink.CountStatus(1, kTextConnectFailed), 3);
        EXPECT_EQ(run.sink.CountPauses(300), 3);
        ExpectPictures(run.sink.Frames(), 1, {0});
    }
}

// 401 answered with the connection closed or kept open, and other error
// statuses, on every kind: the status line says so, and the camera is asked
// again only after three seconds.
TEST_F(LoopbackCamera, RefusedAndFailedRepliesAreSaidAndPaced) {
    struct Case {
        const char* options;
        int textId;
    };
    // 401 and 403 are shown as a refused account; 500 and 404 as an error response.
    const Case cases[] = {
        {"auth=root:pass", kTextAccountRefused},
        {"auth=root:pass&keepalive=1", kTextAccountRefused},
        {"status=403", kTextAccountRefused},
        {"status=500", kTextErrorResponse},
        {"status=404&head_piece=9", kTextErrorResponse},
    };
    // Every case runs on every kind with a wrong account set.
    for (Loop loop : {RunMjpegPushCapture, RunJpegLengthPollCapture, RunJpegClosePollCapture}) {
        const bool push = loop == RunMjpegPushCapture;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.options) + (push ? " push" : loop == RunJpegLengthPollCapture ? " length" : " close"));
            // The polling kinds need single mode; the push kind uses the camera's default stream.
            const loopback::Camera camera = NewCamera(std::string(push ? "" : "mode=single&") + c.options);
            CaptureRun run(push ? 27 : loop == RunJpegLengthPollCapture ? 280 : 340, camera.port);
            SetAccount(run.view(), kRoot64, kWrong64);
            run.Start(loop);
            ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).requests.size() >= 3; }));
            ASSERT_TRUE(run.Stop());
            EXPECT_TRUE(run.sink.Frames().empty());
            // The server-push kind tells a failed reply on line 2 (and "Receive
            // error" on line 0), as it tells a camera that does not answer.
            const int line = push && c.textId == kTextErrorResponse ? 2 : 0;
            EXPECT_GE(run.sink.CountStatus(line, c.textId), 2);
            const size_t requests = loopback::Stats(camera).requests.size();
            // The first request needs no pause; each further one must follow a 3000 ms pause, e.g.
            // 3 requests need at least 2.
            EXPECT_LE(requests, static_cast<size_t>(run.sink.CountPauses(3000)) + 1) << "every retry waits 3 s";
            ExpectNoCredentialIn(run.sink.Statuses());
        }
    }
}

// One picture per request, read until the camera closes.

TEST_F(LoopbackCamera, ClosePollFramesAndSerialRequest) {
    const loopback::Camera camera = NewCamera("mode=single&closing=1&frames=3");
    // Type 49 reads each reply until the camera closes; frames=3 serves picture 3 every time.
    CaptureRun run(49, camera.port);
    run.sink.stopAfterFrames = 3;
    run.Start(RunJpegClosePollCapture);
    ASSERT_TRUE(run.Join());
    ExpectPictures(run.sink.Frames(), 3, {3});
    for (const std::string& request : loopback::Stats(camera).requests) {
        const std::string head =
            "GET /image?res=full&x0=0&y0=0&x1=2560&y1=1920&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=";
        ASSERT_EQ(request.rfind(head, 0), 0u) << request;
        const long serial = std::strtol(request.c_str() + head.size(), nullptr, 10);
        EXPECT_GE(serial, 100000);
        // The serial falls in 100000 to 100000 plus 0xFFFFF.
        EXPECT_LE(serial, 100000 + 0xFFFFF);
    }
}

TEST_F(LoopbackCamera, ClosePollShortPicturesAreNeverShown) {
    // Each reply closes after 2500 body bytes, and such short pictures are never handed on.
    const loopback::Camera camera = NewCamera("mode=single&closing=1&body=2500");
    CaptureRun run(340, camera.port);
    run.Start(RunJpegClosePollCapture);
    ASSERT_TRUE(WaitFor([&] { return loopback::Stats(camera).requests.size() >= 3; }));
    ASSERT_TRUE(run.Stop());
    EXPECT_TRUE(run.sink.Frames().empty());
    // Each short reply is followed by a 300 ms pause.
    EXPECT_GE(run.sink.CountPauses(300), 2);
}

TEST_F(LoopbackCamera, ClosePollPictureLargerThanAnyTaken) {
    // A picture too large for the buffer is reported as a bad format without a write past the
    // buffer.
    const loopback::Camera camera = NewCamera("mode=single&closing=1&huge=1");
    CaptureRun run(340, camera.port);
    run.Start(RunJpegClosePollCapture);
    ASSERT_TRUE(WaitFor([&] { return run.sink.CountStatus(0, kTextBadPictureFormat) >= 1; }, 60000));
    ASSERT_TRUE(run.Stop());
    EXPECT_TRUE(ReceiveBufferIntact(run.view()));
    EXPECT_TRUE(run.sink.Frames().empty());
}

TEST_F(LoopbackCamera, SetupRequestWithItsExtraPieces) {
    const loopback::Camera camera = NewCamera("mode=single&closing=1");
    // Type 72 runs set-up first: a POST with a form body, then GET requests for the picture.
    CaptureRun run(72, camera.port);
    run.sink.stopAfterFrames = 1;
    run.Start(RunJpegClosePollCapture, true);
    ASSERT_TRUE(run.Join());
    const loopback::CameraStats stats = loopback::Stats(camera);
    ASSERT_GE(stats.requests.size(), 2u);
    EXPECT_EQ(stats.requests[0],
              "POST /admin.cgi?image HTTP/1.1\r\nHost: LocalHost\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\n"
              "Cache-Control: no-cache\r\nAuthorization: Basic \r\n\r\nresolution=10&quality=80&jpeg_size=0\r\n");
    EXPECT_EQ(stats.requests[1].rfind("GET /jpeg.cgi HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(run.sink.CountStatusText(0, kTextInitConfigure), 1);
    EXPECT_EQ(run.sink.CountStatusText(0, kTextSendCgi), 1);
    // The set-up connection is closed and its socket zeroed once set-up is done.
    EXPECT_EQ(run.view().setupSocket, 0u);
}

TEST_F(LoopbackCamera, SetupTriesPerType) {
    struct Case {
        int type;
        int tries;
    };
    // Type 370 tries set-up once, 110 and 35 five times each.
    for (const Case& c : {Case{370, 1}, Case{110, 5}, Case{35, 5}}) {
        SCOPED_TRACE(c.type);
        const loopback::Camera camera = NewCamera("refuse=1");
        CaptureRun run(c.type, camera.port);
        // Run directly on the test thread against a refusing camera, without a capture loop.
        ConfigureCameraStream(run.view(), run.sink);
        EXPECT_EQ(run.sink.CountStatusText(0, kTextWinsockNotInitiated), c.tries);
        // Each failed connect and each failed try draw text 1002 on line 1.
        EXPECT_EQ(run.sink.CountStatus(1, kTextConnectFailed), 2 * c.tries);
        // Each try waits 100 ms once and 200 ms once.
        EXPECT_EQ(run.sink.CountPauses(100), c.tries);
        EXPECT_EQ(run.sink.CountPauses(200), c.tries);
        EXPECT_EQ(run.view().setupSocket, 0u);
    }
    // Type 27 has no set-up step, so nothing is said even for an unusable port.
    CaptureRun none(27, 1);
    ConfigureCameraStream(none.view(), none.sink);
    EXPECT_TRUE(none.sink.Statuses().empty());
}

// Chunked replies: the chunk framing never reaches a picture, wherever the
// chunks split the stream: in every separator, JPEG start, part header and
// reply head, and in chunks of a few bytes. Pictures arrive byte for byte.
struct ReplyShape {
    std::string name;
    int cameraType;
    Loop loop;
    std::string options;
};

// Builds 99 shapes: 11 + 4 + 54 + 15 push splits, 3 other push shapes, and 6 for each polling
// kind.
std::vector<ReplyShape> ChunkedShapes() {
    std::vector<ReplyShape> shapes;
    const auto add = [&](const std::string& name, int type, Loop loop, const std::string& options) {
        shapes.push_back({name, type, loop, options});
    };
    // Splits at every offset inside the 12-byte "--myboundary".
    for (int k = 1; k < 12; ++k)
        add("push_separator_" + std::to_string(k), 27, RunMjpegPushCapture, "chunked=1&split=" + std::to_string(k));
    for (int k = 1; k < 5; ++k)
        add("push_jpeg_start_" + std::to_string(k), 27, RunMjpegPushCapture,
            "chunked=1&split_in=jpeg&split=" + std::to_string(k));
    // The part header "\r\nContent-Type: image/jpeg\r\nContent-Length: N\r\n\r\n".
    for (int k = 1; k < 55; ++k)
        add("push_part_header_" + std::to_string(k), 27, RunMjpegPushCapture,
            "chunked=1&split_in=head&split=" + std::to_string(k));
    // The reply head is cut into pieces after each listed byte count.
    for (int k : {1, 4, 9, 16, 17, 18, 30, 44, 45, 46, 60, 100, 118, 119, 120})
        add("push_reply_head_" + std::to_string(k), 27, RunMjpegPushCapture, "chunked=1&head_piece=" + std::to_string(k));
    // Chunks of 7 bytes cut through every part of the stream.
    add("push_small_chunks", 27, RunMjpegPushCapture, "chunked=1&chunk=7");
    add("push_jpeg_start_mode", 35, RunMjpegPushCapture, "chunked=1&sep=jpeg&chunk=1000");
    add("push_named_boundary", 27, RunMjpegPushCapture, "chunked=1&declared=zcam&chunk=4096");
    for (Loop loop : {RunJpegLengthPollCapture, RunJpegClosePollCapture}) {
        const bool close = loop == RunJpegClosePollCapture;
        const std::string kind = close ? "close_" : "length_";
        const int type = close ? 340 : 280;
        for (int k = 1; k < 5; ++k)
            add(kind + "jpeg_start_" + std::to_string(k), type, loop, "mode=single&chunked=1&split=" + std::to_string(k));
        add(kind + "small_chunks", type, loop, "mode=single&chunked=1&chunk=5");
        add(kind + "reply_head", type, loop, "mode=single&chunked=1&head_piece=20");
    }
    return shapes;
}

void PrintTo(const ReplyShape& shape, std::ostream* out) { *out << shape.name; }

class ChunkedReply : public LoopbackCamera, public testing::WithParamInterface<ReplyShape> {};

TEST_P(ChunkedReply, PicturesArriveWhole) {
    const ReplyShape& shape = GetParam();
    const loopback::Camera camera = NewCamera(shape.options);
    CaptureRun run(shape.cameraType, camera.port);
    run.sink.stopAfterFrames = 3;
    run.Start(shape.loop);
    ASSERT_TRUE(run.Join()) << "no frames";
    // Push serves pictures 0 to 3 in turn; the polling kinds serve picture 0 on every request.
    ExpectPictures(run.sink.Frames(), 3, shape.loop == RunMjpegPushCapture ? std::vector<int>{0, 1, 2, 3}
                                                                            : std::vector<int>{0});
    // The chunk framing must cause no receive error either.
    EXPECT_EQ(run.sink.CountStatusText(-2, kTextReceivingError), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ChunkedReply, testing::ValuesIn(ChunkedShapes()),
                         [](const testing::TestParamInfo<ReplyShape>& info) { return info.param.name; });

// Frames of a 12-megapixel camera (2 to 8 MB) are taken whole on every
// kind; the buffer grows with the first and is then reused.
struct LargeFrames {
    const char* name;
    Loop loop;
    int type;
    const char* pad;
    const char* options;
};

// Each row pads the pictures to about 2 or 8 MB with the given pad option.
const LargeFrames kLargeFrames[] = {
    {"push_2mb", RunMjpegPushCapture, 27, "pad=2000000", "interval=0"},
    {"push_8mb_chunked", RunMjpegPushCapture, 27, "pad=8000000", "interval=0&chunked=1"},
    {"push_jpeg_start_2mb", RunMjpegPushCapture, 35, "pad=2000000", "interval=0&sep=jpeg"},
    {"length_8mb", RunJpegLengthPollCapture, 280, "pad=8000000", "mode=single"},
    {"length_2mb_chunked", RunJpegLengthPollCapture, 280, "pad=2000000", "mode=single&chunked=1&chunk=100000"},
    {"close_2mb", RunJpegClosePollCapture, 340, "pad=2000000", "mode=single&closing=1"},
};

void PrintTo(const LargeFrames& c, std::ostream* out) { *out << c.name; }

class LargeFrame : public LoopbackCamera, public testing::WithParamInterface<LargeFrames> {};

TEST_P(LargeFrame, IsTakenWholeIntoAReusedBuffer) {
    const LargeFrames& c = GetParam();
    const loopback::Camera camera = NewCamera(std::string(c.pad) + "&" + c.options);
    const bool push = c.loop == RunMjpegPushCapture;
    std::vector<Bytes> served;
    // The served pictures are built with the same pad; push needs two distinct ones, the polling
    // kinds only picture 0.
    for (int i : push ? std::vector<int>{0, 1} : std::vector<int>{0}) served.push_back(loopback::Picture(i, c.pad));
    // Over 1.9 MB shows the pad took effect.
    ASSERT_GT(served[0].size(), 1900000u);
    CaptureRun run(c.type, camera.port);
    run.sink.stopAfterFrames = 2;
    run.Start(c.loop);
    ASSERT_TRUE(run.Join(60000));  // megabytes a frame on a busy machine
    const std::vector<Bytes> frames = run.sink.Frames();
    ASSERT_GE(frames.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(frames[i] == served[i % served.size()]) << "frame " << i;
    const std::vector<size_t> capacities = run.sink.Capacities();
    // The buffer was large enough for the first frame when it was handed off.
    EXPECT_GE(capacities[0], served[0].size());
    // The second frame of a similar size found the buffer already grown.
    EXPECT_EQ(capacities[1], capacities[0]) << "reused, not grown again";
    EXPECT_TRUE(ReceiveBufferIntact(run.view()));
    EXPECT_EQ(run.sink.CountStatusText(-2, kTextReceivingError), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFrame, testing::ValuesIn(kLargeFrames),
                         [](const testing::TestParamInfo<LargeFrames>& info) { return std::string(info.param.name); });

// A frame larger than any taken (17 MB) ends the connection, without a
// write past the buffer.
TEST_F(LoopbackCamera, TooLargeAFrameEndsTheConnection) {
    // frames=0 serves only picture 0, padded to 17 MB, with no gap between pictures.
    const loopback::Camera camera = NewCamera("pad=17000000&frames=0&interval=0");
    CaptureRun run(27, camera.port);
    run.Start(RunMjpegPushCapture);
    // Waits for the receive error that ends the connection.
    ASSERT_TRUE(WaitFor([&] { return run.sink.CountStatusText(-2, kTextReceivingError) >= 1; }, 60000));
    ASSERT_TRUE(run.Stop());
    EXPECT_TRUE(run.sink.Frames().empty());
    EXPECT_TRUE(ReceiveBufferIntact(run.view()));
    // The buffer reached its limit and never went past it.
    EXPECT_EQ(ReceiveBufferCapacity(run.view()), kMaxReceiveBufferSize);
}

// Lengths that cannot hold a picture are bad frames: reported from the
// third, and never asked for again at once (a camera answering
// "Content-Length: 0" was asked hundreds of times a second).
TEST_F(LoopbackCamera, LengthsThatHoldNoPictureArePaced) {
    // Zero, negative, non-numeric and 499 are each too small or unreadable to hold a picture.
    for (const char* value : {"0", "-1", "garbage", "499"}) {
        SCOPED_TRACE(value);
        const loopback::Camera camera = NewCamera(std::string("mode=single&length=") + value);
        CaptureRun run(280, camera.port);
        // Real pauses, because the request rate is what is measured.
        run.sink.realPauses = true;
        const ULONGLONG start = GetTickCount64();
        run.Start(RunJpegLengthPollCapture);
        ASSERT_TRUE(WaitFor([&] { return run.sink.CountStatus(0, kTextBadPictureFormat) >= 1; }));
        // 600 ms leaves room for at least two 300 ms pauses after the first report.
        Sleep(600);
        ASSERT_TRUE(run.Stop());
        const ULONGLONG elapsed = GetTickCount64() - start;
        EXPECT_TRUE(run.sink.Frames().empty());
        const size_t requests = loopback::Stats(camera).requests.size();
        EXPECT_GE(requests, 3u);
        // E.g. 1500 ms elapsed allows at most 7 requests.
        EXPECT_LE(requests, elapsed / 300 + 2) << "at most one request per 300 ms";
    }
}

// Frames that arrive but are all dropped (a stream the decoder cannot read):
// the push kind says so from the third in a row, and stops clearing the
// seconds without data, so the view's watchdog reloads it as it reloads a
// silent camera. A frame shown again clears them.
TEST_F(LoopbackCamera, DroppedFramesAreSaidAndLeaveTheWatchdogCounting) {
    const loopback::Camera camera = NewCamera("interval=20");
    CaptureRun run(27, camera.port);
    run.sink.handOffResult = HandOffResult::Dropped;
    run.Start(RunMjpegPushCapture);
    ASSERT_TRUE(WaitFor([&] { return run.sink.Frames().size() >= 4; }));
    EXPECT_GE(run.sink.CountStatus(0, kTextBadPictureFormat), 1);
    // Reporting starts from the third dropped frame, so reports never exceed frames - 2.
    EXPECT_LE(static_cast<size_t>(run.sink.CountStatus(0, kTextBadPictureFormat)), run.sink.Frames().size() - 2);
    // The test counts as the watchdog would; data keeps arriving.
    *static_cast<volatile int*>(&run.view().idleSeconds) = 20;
    const size_t seen = run.sink.Frames().size();
    ASSERT_TRUE(WaitFor([&] { return run.sink.Frames().size() >= seen + 3; }));
    // Frames still arrive, yet the count stays at 20 because each of them is dropped.
    EXPECT_EQ(*static_cast<volatile int*>(&run.view().idleSeconds), 20) << "data without pictures does not clear it";
    // From now on frames are shown again, and the next one clears the count.
    run.sink.handOffResult = HandOffResult::Shown;
    ASSERT_TRUE(WaitFor([&] { return *static_cast<volatile int*>(&run.view().idleSeconds) == 0; }))
        << "a picture clears it";
    ASSERT_TRUE(run.Stop());
}

// A camera of another make: Debian's ffmpeg serves multipart MJPEG over
// chunked HTTP/1.1 (its chunks of 32 kB cut through the larger pictures),
// with a boundary of its own, named in the reply or not.
TEST_F(LoopbackCamera, FfmpegServerOfAnotherMake) {
    struct Case {
        const char* options;
        int cameraType;
    };
    // Type 27 with a named foreign boundary, its own unnamed, and an unnamed foreign one; type 1
    // with an unnamed and a named one.
    const Case cases[] = {
        {"frames=4,0,4,1&boundary=zcam&announce=1", 27},   // a boundary the type does not know, named
        {"frames=4,0,4,1&boundary=myboundary", 27},        // the type's own, not named
        {"frames=4,0,4,1&boundary=ffmpeg", 27},            // one the type does not know, not named
        {"frames=4,0,4,1&boundary=ffmpeg", 1},
        {"frames=4,0,4,1&boundary=ffmpeg&announce=1", 1},
    };
    // The camera serves 4, 0, 4, 1 in turn, and picture 4 is larger than one of its chunks.
    const std::vector<Bytes> served = {loopback::Picture(4), pictures_[0], loopback::Picture(4), pictures_[1]};
    ASSERT_GT(served[0].size(), 40000u) << "larger than one of ffmpeg's chunks";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Each case runs against a new camera on its own port.
        const int port = loopback::StartFfmpegCamera(c.options);
        ASSERT_NE(port, 0);
        CaptureRun run(c.cameraType, port);
        run.sink.stopAfterFrames = 6;
        run.Start(RunMjpegPushCapture);
        ASSERT_TRUE(run.Join());
        const std::vector<Bytes> frames = run.sink.Frames();
        ASSERT_GE(frames.size(), 6u);
        // Six frames cycle through the four served pictures, byte for byte.
        for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(frames[i] == served[i % 4]) << "frame " << i;
        EXPECT_EQ(run.sink.CountStatusText(-2, kTextReceivingError), 0);
    }
}

}  // namespace

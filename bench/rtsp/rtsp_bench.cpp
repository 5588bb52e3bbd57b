// RTSP cameras at scale: N views receive one loopback RTSP camera's H.264
// stream (1280 x 960 at a fixed rate, the test pattern moving) each over a
// session of their own, through the views' real RTSP capture threads:
// RTP over TCP, decoding, conversion into the view's frame and dewarping
// into its output image. Prints, per stream, the pictures shown against the
// pictures the camera sent over the same stretch of the stream: those whose
// time stamps lie between the last picture shown when the measurement began
// and the last one shown when it ended (the camera sends one every
// 1/fps second of stream time), and the processor time of the stream's
// thread per picture. bench/rtsp/run_rtsp_bench prints a native reference
// beside it: libavcodec and libswscale decoding and converting the same
// clip, nothing else.
//
// Run through bench/rtsp/run_rtsp_bench, which starts the RTSP cameras'
// controller and runs this under Wine:
//   rtsp_bench [streams] [seconds] [fps] [tcp|udp]     (default 8 30 15 tcp)
// "udp" opens a mount that refuses RTP over TCP, so the sessions fall back
// to RTP over UDP as with such a camera.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_view.h"
#include "bench/support/processor_time.h"
#include "core/capture/capture_threads.h"
#include "core/dewarp/view_dewarp.h"
#include "core/rtsp/rtsp_capture.h"
#include "core/rtsp/video_decoder.h"
#include "core/view/record_defaults.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "core/view/view_geometry.h"
#include "tests/rtsp_server/rtsp_server_client.h"

namespace {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 960;
// Each view as one cell of a 3 x 3 grid on a 1920 x 1080 screen.
constexpr int kCellWidth = 640;
constexpr int kCellHeight = 360;
constexpr int kWarmUpMs = 4000;
// The longest wait for every session to show its first picture.
constexpr int kSetUpMs = 60000;

// RTP's clock for video: 90 kHz.
constexpr int64_t kStreamTicksPerSecond = 90000;

struct Stream {
    ViewContext* view = nullptr;
    HANDLE thread = nullptr;
    long shownAtStart = 0;
    int64_t timeAtStart = INT64_MIN;
    long shown = 0;
    long sent = 0;  // pictures of the stream between the two times
    double cpuAtStart = 0;
    double cpu = 0;
};

void ShownSoFar(const ViewContext* view, long* pictures, int64_t* time) {
    *pictures = 0;
    *time = INT64_MIN;
    if (view->videoDecoder) view->videoDecoder->ShownSoFar(pictures, time);
}

// A view as the view window prepares one, without a window: record, output
// buffers, maps and mutex.
ViewContext* NewBenchView(int port, const char* path) {
    ViewContext* view = NewViewContext();
    if (!view) return nullptr;
    DefaultCameraRecord();
    view->record = *CreateConfigure(2, kFrameWidth, kFrameHeight, "Bench");
    view->record.cameraType = 300;  // "rtsp://%s"
    std::snprintf(view->record.host, sizeof view->record.host, "127.0.0.1:%d%s", port, path);
    view->record.autoPanSpeed = 0;
    view->record.viewMode360 = 0;
    view->viewId = -1;
    if (!PrepareBenchView(view, kCellWidth, kCellHeight)) return nullptr;
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 8;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int fps = argc > 3 ? std::atoi(argv[3]) : 15;
    const bool udp = argc > 4 && std::strcmp(argv[4], "udp") == 0;
    const char* path = udp ? "/h264-udp" : "/h264";
    if (count < 1 || count > 32 || seconds < 1 || fps < 1) {
        std::fprintf(stderr, "usage: rtsp_bench [streams 1..32] [seconds] [fps] [tcp|udp]\n");
        return 2;
    }
    if (rtsp_server::ControlPort() == 0) {
        std::fprintf(stderr, "rtsp_bench: the RTSP cameras' controller is not running (run_rtsp_bench starts it)\n");
        return 1;
    }
    // One camera playing a clip encoded beforehand: every view has a session
    // of its own on it.
    const rtsp_server::Camera camera = rtsp_server::NewCamera(
        "size=1280x960&clip=1&bitrate=3000&fps=" + std::to_string(fps) + "&gop=" + std::to_string(fps));
    if (!camera.id) {
        std::fprintf(stderr, "rtsp_bench: the camera could not be made\n");
        return 1;
    }
    std::printf("rtsp bench: %d streams of %d x %d H.264 (a moving test picture at 3000 kbit/s, a key picture a "
                "second) at %d fps over RTP on %s, %d s measured %d s after every stream shows pictures; views %d x %d, fisheye, 360 mode 0; %lu processors\n",
                count, kFrameWidth, kFrameHeight, fps, udp ? "UDP" : "TCP", seconds, kWarmUpMs / 1000, kCellWidth, kCellHeight,
                static_cast<unsigned long>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));

    std::vector<Stream> streams(static_cast<size_t>(count));
    for (Stream& s : streams) {
        s.view = NewBenchView(camera.port, path);
        if (!s.view) {
            std::fprintf(stderr, "rtsp_bench: view could not be made\n");
            return 1;
        }
    }
    for (Stream& s : streams) s.thread = CreateThread(nullptr, 0, RtspCameraThreadProc, s.view, 0, nullptr);
    // A loaded machine may take longer to set a session up than the warm-up:
    // the measurement starts once every stream shows pictures (their time
    // stamps known), and then the warm-up again so none is catching up.
    for (int waited = 0; waited < kSetUpMs; waited += 100) {
        bool all = true;
        for (const Stream& s : streams) {
            long pictures = 0;
            int64_t time = INT64_MIN;
            ShownSoFar(s.view, &pictures, &time);
            all = all && time != INT64_MIN;
        }
        if (all) break;
        Sleep(100);
    }
    Sleep(kWarmUpMs);

    const double processCpu0 = ProcessSeconds();
    const ULONGLONG start = GetTickCount64();
    const long cameraAtStart = rtsp_server::FramesSent(camera, path);
    for (Stream& s : streams) {
        ShownSoFar(s.view, &s.shownAtStart, &s.timeAtStart);
        s.cpuAtStart = ThreadSeconds(s.thread);
    }
    Sleep(static_cast<DWORD>(seconds) * 1000);
    bool timed = true;
    for (Stream& s : streams) {
        int64_t time = INT64_MIN;
        ShownSoFar(s.view, &s.shown, &time);
        s.cpu = ThreadSeconds(s.thread) - s.cpuAtStart;
        s.shown -= s.shownAtStart;
        // One picture every kStreamTicksPerSecond / fps ticks of stream time.
        if (s.timeAtStart == INT64_MIN || time == INT64_MIN) {
            timed = false;
        } else {
            s.sent = static_cast<long>(std::llround(static_cast<double>(time - s.timeAtStart) * fps /
                                                    static_cast<double>(kStreamTicksPerSecond)));
        }
    }
    // The camera's own count, of all sessions, a few times a second.
    const long cameraSent = rtsp_server::FramesSent(camera, path) - cameraAtStart;
    const double wall = static_cast<double>(GetTickCount64() - start) / 1000.0;
    const double processCpu = ProcessSeconds() - processCpu0;

    // Stop: as the view does it.
    for (Stream& s : streams) InterlockedExchange(&s.view->stopRequest, 1);
    for (Stream& s : streams) {
        WaitForSingleObject(s.thread, INFINITE);
        CloseHandle(s.thread);
    }

    long shown = 0, sent = 0;
    double threadCpu = 0;
    std::printf("\n stream   sent  shown  dropped  CPU s  CPU %% of a core  ms per picture\n");
    for (size_t i = 0; i < streams.size(); ++i) {
        const Stream& s = streams[i];
        shown += s.shown;
        sent += s.sent;
        threadCpu += s.cpu;
        std::printf(" %6zu %6ld %6ld %8ld %6.2f %16.1f %15.2f\n", i, s.sent, s.shown, s.sent - s.shown, s.cpu,
                    100.0 * s.cpu / wall, s.shown ? 1000.0 * s.cpu / static_cast<double>(s.shown) : 0.0);
    }
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    if (timed) {
        std::printf("\npictures sent %ld, shown %ld (%.2f%%), dropped %ld, counted over the same pictures (their time "
                    "stamps); %.1f a second per session of %d asked\n",
                    sent, shown, sent > 0 ? 100.0 * static_cast<double>(shown) / static_cast<double>(sent) : 0.0,
                    sent - shown, static_cast<double>(sent) / count / wall, fps);
    } else {
        std::printf("\npictures shown %ld; a stream without time stamps: sent not counted\n", shown);
    }
    std::printf("the camera's own count over the wall-clock time: %ld, %.1f a second per session\n", cameraSent,
                static_cast<double>(cameraSent) / count / wall);
    const double msPerPicture = shown ? 1000.0 * threadCpu / static_cast<double>(shown) : 0.0;
    std::printf("CPU: stream threads %.1f s, process %.1f s over %.1f s wall: %.1f%% of a core per stream, "
                "%.2f ms per picture (receive, decode, convert, dewarp)\n",
                threadCpu, processCpu, wall, 100.0 * threadCpu / wall / count, msPerPicture);
    std::printf("result %d %d %.3f %.2f\n", count, fps, msPerPicture,
                sent > 0 ? 100.0 * static_cast<double>(shown) / static_cast<double>(sent) : 0.0);
    std::printf("peak memory: working set %.1f MiB, committed %.1f MiB\n",
                static_cast<double>(memory.PeakWorkingSetSize) / 1048576.0,
                static_cast<double>(memory.PeakPagefileUsage) / 1048576.0);

    for (Stream& s : streams) {
        FreeCaptureObjects(s.view);
        FreeBenchView(s.view);
    }
    return 0;
}

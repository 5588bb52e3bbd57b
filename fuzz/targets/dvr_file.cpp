// Recordings: the player's reader and the recorder continuing an hour's
// file that is already there (left by a crash, a copy, a damaged disk or
// anyone). Properties: the reader reads any file without reading past what
// it holds; after the recorder has added a frame, every frame the player
// could read before reads the same (or the file was set aside whole, byte
// for byte), and the hour's file opens in the player with the new frame as
// its last. The next frame comes from a fresh recorder, or from the one that
// made the file and lost a frame to a write that failed halfway (it reopens
// the file with what it knew of it).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dvr/dvr_file.h"
#include "core/view/view_context.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/memory_files.h"

namespace {

const char kHourFile[] = "R:\\ZENTRIDVR\\202403071400Gate.Z360";

std::unique_ptr<ViewContext> NewView() {
    auto view = std::make_unique<ViewContext>();
    std::memset(view.get(), 0, sizeof *view);
    std::memcpy(view->record.location, "Gate", 5);
    view->record.cameraType = 27;
    return view;
}

// Every frame the player reads from the file at path; empty when it does
// not open.
std::vector<std::string> PlayerFrames(fuzz::MemoryFiles& fs, const std::string& path, bool* opened) {
    std::vector<std::string> frames;
    auto player = NewView();
    DVRFileObject* o = CreateDVRFileObject(player.get(), &fs, &fs);
    *opened = OpenDVRFileForReading(o, path.c_str(), player.get()) == 1;
    if (*opened) {
        const int32_t count = ReadDVRFrameCount(o);
        FUZZ_CHECK(count == o->frameCount);
        for (int32_t n = 0; n < o->frameCount && n < 2000; ++n) {
            const DVRFrameRead* r = ReadDVRFrameAt(o, n);
            frames.push_back(r ? std::string(reinterpret_cast<const char*>(r->lastFrameData), r->lastFrameSize)
                               : std::string("<unreadable>"));
        }
    }
    ReleaseDVRFileObject(o);
    return frames;
}

std::string Frame(int n, size_t size) {
    std::string f(size, static_cast<char>('a' + n % 26));
    f[0] = static_cast<char>(0xFF);
    f[1] = static_cast<char>(0xD8);
    return f;
}

bool Record(fuzz::MemoryFiles& fs, ViewContext* view, const std::string& frame) {
    return RecordDVRFrame(view, reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int>(frame.size())) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    fuzz::MemoryFiles fs;
    const bool made = in.ConsumeBool();
    std::unique_ptr<ViewContext> keptWriter;
    if (made) {
        // A recording made by the recorder itself, then damaged.
        const int frames = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1, 12) : 1023 + in.ConsumeIntegralInRange<int>(0, 3);
        auto writer = NewView();
        writer->dvrFile = CreateDVRFileObject(writer.get(), &fs, &fs);
        writer->dvrFile->record = &writer->record;
        for (int n = 0; n < frames; ++n) FUZZ_CHECK(Record(fs, writer.get(), Frame(n, 2 + (n * 7) % 40)));
        if (in.ConsumeBool()) {
            // A frame lost: one write of its append fails halfway (the
            // disk filled up); the writer closes the file, keeps what it
            // knew of it, and the next frame reopens it.
            fs.failWriteAt = fs.writes + in.ConsumeIntegralInRange<int>(1, 6);
            Record(fs, writer.get(), Frame(frames, 2 + (frames * 7) % 40));
            fs.failWriteAt = 0;
            keptWriter = std::move(writer);
        } else {
            ReleaseDVRFileObject(writer->dvrFile);
        }
        std::vector<uint8_t>& file = fs.files[kHourFile];
        // A file the kept writer reopens changed only by its failed frame;
        // any other is damaged at will.
        const int damages = keptWriter ? 0 : in.ConsumeIntegralInRange<int>(0, 4);
        for (int d = 0; d < damages; ++d) {
            const int kind = in.ConsumeIntegralInRange<int>(0, 2);
            const size_t at = in.ConsumeIntegralInRange<size_t>(0, file.size() ? file.size() - 1 : 0);
            if (kind == 0 && !file.empty()) {
                file[at] = in.ConsumeIntegral<uint8_t>();
            } else if (kind == 1 && at + 8 <= file.size()) {
                // An index entry or count that points elsewhere.
                const int64_t value = in.ConsumeIntegralInRange<int64_t>(-8, static_cast<int64_t>(file.size()) + 64);
                std::memcpy(file.data() + at, &value, sizeof value);
            } else {
                file.resize(at);
            }
        }
    } else {
        fs.files[kHourFile] = in.ConsumeRemainingBytes<uint8_t>();
    }
    const std::vector<uint8_t> before = fs.files[kHourFile];
    bool openedBefore = false;
    const std::vector<std::string> framesBefore = PlayerFrames(fs, kHourFile, &openedBefore);

    // The recorder's next frame, in the same hour.
    auto view = keptWriter ? std::move(keptWriter) : NewView();
    if (!view->dvrFile) view->dvrFile = CreateDVRFileObject(view.get(), &fs, &fs);
    view->dvrFile->record = &view->record;
    const std::string next = Frame(99, 33);
    const bool recorded = Record(fs, view.get(), next);
    ReleaseDVRFileObject(view->dvrFile);

    // A file set aside keeps every byte.
    bool setAside = false;
    for (const auto& [path, bytes] : fs.files) {
        if (path == kHourFile) continue;
        if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "set aside: %s (%zu bytes)\n", path.c_str(), bytes.size());
        FUZZ_CHECK(path.find("..") != std::string::npos && bytes == before);
        setAside = true;
    }
    if (!recorded) return 0;
    bool openedAfter = false;
    const std::vector<std::string> framesAfter = PlayerFrames(fs, kHourFile, &openedAfter);
    FUZZ_CHECK(openedAfter && !framesAfter.empty() && framesAfter.back() == next);
    if (!setAside && openedBefore) {
        FUZZ_CHECK(framesAfter.size() >= framesBefore.size());
        for (size_t n = 0; n < framesBefore.size(); ++n)
            if (framesBefore[n] != "<unreadable>") {
                if (std::getenv("FUZZ_VERBOSE") && framesAfter[n] != framesBefore[n])
                    std::fprintf(stderr, "frame %zu of %zu changed: %zu bytes, now %zu (%s)\n", n, framesBefore.size(),
                                 framesBefore[n].size(), framesAfter[n].size(), framesAfter[n].substr(0, 12).c_str());
                FUZZ_CHECK(framesAfter[n] == framesBefore[n]);
            }
    }
    return 0;
}

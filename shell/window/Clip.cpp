// The ring of frames and the clip's worker.
#include "shell/window/Clip.h"

#include <omp.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "shell/platform/Gif.h"

ClipRecorder::ClipRecorder(int periodMs, QObject* parent) : QObject(parent), FPeriodMs(periodMs) {}

ClipRecorder::~ClipRecorder() { Wait(); }

// Each frame costs width × height × 4 bytes, at least 1 so an empty size never divides by zero.
// The budget divided by that is held between 1 and kFrames: 640 × 480 is 1,228,800 bytes, giving
// 218 frames, cut to 64; 4096 × 4096 is 67,108,864 bytes, giving 4.
int ClipRecorder::Capacity(int width, int height) {
    const std::size_t bytes = std::max<std::size_t>(1, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return static_cast<int>(std::clamp<std::size_t>(kMemoryBudget / bytes, 1, kFrames));
}

void ClipRecorder::Capture(const TBitmap& frame) {
    if (frame.IsEmpty()) return;
    if (!FRing.empty() && (FRing.back()->Width() != frame.Width() || FRing.back()->Height() != frame.Height()))
        FRing.clear();
    const std::size_t capacity = static_cast<std::size_t>(Capacity(frame.Width(), frame.Height()));
    std::shared_ptr<TBitmap> slot;
    // A loop rather than one pop, since the ring may hold more than the capacity. Only the last
    // frame popped is kept as the slot, so the new copy can reuse its memory.
    while (FRing.size() >= capacity) {
        // The oldest copy is used again unless a clip being written still holds it.
        if (FRing.front().use_count() == 1) slot = std::move(FRing.front());
        FRing.pop_front();
    }
    if (slot) *slot = frame;
    else slot = std::make_shared<TBitmap>(frame);
    FRing.push_back(std::move(slot));
}

std::vector<std::shared_ptr<const TBitmap>> ClipRecorder::Frames() const { return {FRing.begin(), FRing.end()}; }

bool ClipRecorder::Save(const std::filesystem::path& file, std::string* why) {
    const auto fail = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    // These checks come before Open, so a refused save creates no file.
    if (FRing.empty()) return fail("no frame yet (the clock has not run)");
    if (FBusy) return fail("the last clip is still being written");
    auto writer = std::make_unique<GifWriter>(FPeriodMs);
    std::string error;
    if (!writer->Open(file.string(), &error)) return fail(error);
    // FBusy is false here, so any earlier worker has finished; joining it lets FWorker be
    // assigned, since assigning to a joinable std::thread terminates the program.
    if (FWorker.joinable()) FWorker.join();
    FBusy = true;
    // The lambda holds its own shared_ptrs to the frames, so Capture cannot reuse them while the
    // clip is written.
    FWorker = std::thread([this, file, writer = std::move(writer), frames = Frames()]() mutable {
        // One thread for the quantizer too: the other core stays free for the game.
        omp_set_num_threads(1);
        std::string error;
        try {
            if (BeforeWriting) BeforeWriting();
            for (const auto& frame : frames)
                if (!writer->Add(*frame)) break;
            writer->Close(&error);
        } catch (const std::bad_alloc&) {
            error = "out of memory";
        } catch (const std::exception& e) {
            error = e.what();
        }
        writer.reset();
        const int count = static_cast<int>(frames.size());
        // The copies are released before FBusy clears, so the next Capture may reuse them once a
        // new save can start.
        frames.clear();
        FBusy = false;
        // Back on the window's thread; dropped if the recorder is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, file, count, error] {
                if (OnSaved) OnSaved(file, count, error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// The destructor calls this, so a clip being written is finished before the recorder goes.
void ClipRecorder::Wait() {
    if (FWorker.joinable()) FWorker.join();
}

// The window's GIF clips (F9): copies of the last frames the game composed, kept in a ring, and
// written by a worker thread of their own, so that the game's clock never waits for a clip. The
// game stays on its one thread: the worker sees only the copies.
#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform/Bitmap.h"

class ClipRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrames = 64;  // 8 seconds at the clock's 8 frames a second
    // What the ring may hold: a huge map keeps fewer, larger frames (at least one).
    static constexpr std::size_t kMemoryBudget = std::size_t{256} << 20;

    explicit ClipRecorder(int periodMs = 125, QObject* parent = nullptr);
    ~ClipRecorder() override;  // a clip being written is finished first

    // Keeps a copy of a frame the game has just shown; the oldest goes when the ring is full. A
    // frame of another size starts the ring again: one clip has one size.
    void Capture(const TBitmap& frame);
    // The frames held, oldest first.
    std::vector<std::shared_ptr<const TBitmap>> Frames() const;
    // How many frames the ring holds at most for frames of this size.
    static int Capacity(int width, int height);

    // Creates file and writes the frames held into it on the worker; false with the reason when
    // that cannot start (no frame yet, a clip still being written, a file that cannot be made).
    bool Save(const std::filesystem::path& file, std::string* why);
    bool Busy() const { return FBusy; }
    // Waits until the clip being written, if any, is done (its OnSaved comes through the event
    // loop afterwards).
    void Wait();

    // Told on the window's thread when a clip is done: its file, how many frames, and the reason
    // it failed (empty when written).
    std::function<void(const std::filesystem::path& file, int frames, const std::string& error)> OnSaved;
    // Run on the worker before it writes (tests hold the worker there to see the clock go on).
    std::function<void()> BeforeWriting;

private:
    int FPeriodMs;
    std::deque<std::shared_ptr<TBitmap>> FRing;
    std::thread FWorker;
    std::atomic<bool> FBusy{false};
};

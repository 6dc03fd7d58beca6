// The session's history: the game's states and events since the last load, kept so that the game
// can step back to any tick of it exactly, and the session's events as an input file to share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/MainForm.h"
#include "shell/host/Input.h"

struct SavedState;

// How many boxes of each kind a session has shown.
struct BoxCounts {
    std::size_t errors = 0;
    std::size_t messages = 0;
};

// The history is a timeline of periods (clock periods, counted from the show), with a state
// saved every few periods and every event in between, in the input file's form. Going back to
// period p restores the nearest state saved at or before p and replays the events and ticks
// from there; the bitmap files that the run read are kept with it, so that a replay reads what
// the run read, whatever the disk holds by then.
class History {
public:
    // A state is saved every that many periods: stepping back replays at most that many ticks.
    static constexpr std::int64_t kSnapshotPeriods = 64;
    // Beyond this many bytes the oldest part of the history is forgotten: stepping back then
    // reaches only as far as the oldest state kept.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
    // The session's events are kept for an input file up to this many; beyond, none is written.
    static constexpr std::size_t kMaxSessionEvents = std::size_t{1} << 20;

    // A saved state: the state right after the tick of its period, before that period's events
    // (the first state of a history: right after the load).
    struct Snapshot {
        std::int64_t period = 0;
        std::size_t events = 0;  // events of the timeline delivered before it
        std::size_t reads = 0;   // file reads made before it
        bool replayShift = false;
        BoxCounts boxes;
        std::shared_ptr<const SavedState> state;
    };

    // While it lives, the form reads its bitmap files through the history.
    explicit History(TfmMain& form);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    std::int64_t snapshotPeriods = kSnapshotPeriods;
    std::size_t maxBytes = kMaxBytes;
    std::size_t maxSessionEvents = kMaxSessionEvents;

    // A load began: the timeline so far joins the session's earlier events and a new one starts
    // with first, the state as the load left it.
    void Begin(Snapshot first);

    // The first period the history reaches, and the newest period it has seen.
    std::int64_t Start() const { return FSnapshots.front().period; }
    std::int64_t End() const { return FEnd; }

    // What happened at the end of the timeline. Period: a new newest period, in which the clock
    // ran a tick where its Timer said it would not, or none where it said it would (odd).
    void AddEvent(const InputEvent& ev);
    void AddPeriod(std::int64_t period, bool odd);
    bool Odd(std::int64_t period) const;
    // Whether a state is due after the period that just ran; then AddSnapshot keeps it.
    bool SnapshotDue(std::int64_t period) const { return period - FSnapshots.back().period >= snapshotPeriods; }
    void AddSnapshot(Snapshot s);

    // The newest state saved at or before period.
    const Snapshot& SnapshotAt(std::int64_t period) const;
    const std::vector<InputEvent>& Events() const { return FEvents; }
    // The events of the timeline at period.
    std::span<const InputEvent> EventsAt(std::int64_t period) const;

    // Everything after period (the state there already has its events) is dropped: a new future
    // starts there. The reads that the run made up to there stay.
    void DropAfter(std::int64_t period);

    // The bitmap files the run read, served again in their order from the read cursor on; past
    // the end, read from disk and kept.
    StageFileBytes Read(const std::string& file);
    void SetReadCursor(std::size_t at) { FReadCursor = at; }
    std::size_t ReadCursor() const { return FReadCursor; }

    // The session's events up to period as an input file (with its "# ticks N"): the events
    // before the last load as they were, then the timeline's; none when there were too many.
    std::optional<std::string> SessionInput(std::int64_t period) const;

    // About how many bytes the history holds.
    std::size_t Bytes() const { return FBytes; }

private:
    struct FileRead {
        std::string file;
        std::shared_ptr<const std::string> content;  // none when the read failed
        std::string found;                          // where it was found, or looked for
        std::string cause;                          // why it could not be opened
        std::size_t bytes = 0;                      // what the history holds for it alone
    };
    void ForgetOldest();
    void KeepSessionEvents(std::span<const InputEvent> events);
    void KeepRead(FileRead r, bool newBytes);
    void DropReadsFromCursor();

    TfmMain& FForm;
    std::vector<Snapshot> FSnapshots;
    std::vector<InputEvent> FEvents;   // since the last load, ordered by period
    std::vector<std::int64_t> FOdd;    // periods whose tick went against the Timer, in order
    std::int64_t FEnd = 0;
    std::vector<FileRead> FReads;
    std::size_t FReadCursor = 0;
    // The last bytes read of each file: a file read again unchanged shares them.
    std::unordered_map<std::string, std::shared_ptr<const std::string>> FLastBytes;
    std::vector<InputEvent> FSessionEvents;  // before the timeline
    bool FSessionTooLong = false;
    std::size_t FBytes = 0;
};

// The session's history: saved states, the timeline's events and the files the run read.
#include "shell/host/History.h"

#include <algorithm>

#include "game/SavedState.h"
#include "shell/host/Recorder.h"
#include "shell/platform/Errors.h"

History::History(TfmMain& form) : FForm(form) {
    // The form reads its bitmap files through Read from now on; the destructor clears the hook so
    // the form never calls into a history that is gone.
    FForm.ReadBitmapBytes = [this](const std::string& file) { return Read(file); };
}

History::~History() { FForm.ReadBitmapBytes = nullptr; }

void History::Begin(Snapshot first) {
    // The old timeline's events join the session's first. Nothing precedes the new first state, so
    // its counts are zeroed and the byte count starts from its state alone.
    KeepSessionEvents(FEvents);
    FEvents.clear();
    FOdd.clear();
    FReads.clear();
    FReadCursor = 0;
    FLastBytes.clear();
    FSnapshots.clear();
    FEnd = first.period;
    first.events = 0;
    first.reads = 0;
    FBytes = first.state->bytes;
    FSnapshots.push_back(std::move(first));
}

void History::KeepSessionEvents(std::span<const InputEvent> events) {
    // Once the limit is passed, the session's events are dropped for good and SessionInput returns
    // none for the rest of the session. For example, 1,000,000 kept plus 100,000 more exceeds 1 <<
    // 20.
    if (FSessionTooLong) return;
    if (FSessionEvents.size() + events.size() > maxSessionEvents) {
        FSessionTooLong = true;
        FSessionEvents = {};
        return;
    }
    FSessionEvents.insert(FSessionEvents.end(), events.begin(), events.end());
}

void History::AddEvent(const InputEvent& ev) {
    FEvents.push_back(ev);
    FBytes += sizeof(InputEvent);
}

void History::AddPeriod(std::int64_t period, bool odd) {
    FEnd = period;
    // FOdd stays sorted only while periods come in increasing order; Odd's binary search and the
    // erases depend on that.
    if (odd) FOdd.push_back(period);
}

bool History::Odd(std::int64_t period) const { return std::binary_search(FOdd.begin(), FOdd.end(), period); }

void History::AddSnapshot(Snapshot s) {
    FBytes += s.state->bytes;
    FSnapshots.push_back(std::move(s));
    while (FBytes > maxBytes && FSnapshots.size() > 1) ForgetOldest();
}

void History::ForgetOldest() {
    // The second state becomes the first: what came before it is gone, but for the session's
    // events, which an input file still needs.
    const Snapshot& next = FSnapshots[1];
    // The second state's counts are measured from the first, so they say how many events and reads
    // are forgotten. The counts of the later states are then shifted down by the same amounts: 25
    // events before a state with 10 forgotten leaves 15.
    const std::size_t events = next.events;
    const std::size_t reads = next.reads;
    KeepSessionEvents(std::span(FEvents).first(events));
    FEvents.erase(FEvents.begin(), FEvents.begin() + static_cast<std::ptrdiff_t>(events));
    for (std::size_t i = 0; i < reads; ++i) FBytes -= FReads[i].bytes;
    FReads.erase(FReads.begin(), FReads.begin() + static_cast<std::ptrdiff_t>(reads));
    FReadCursor -= std::min(FReadCursor, reads);
    FOdd.erase(FOdd.begin(), std::upper_bound(FOdd.begin(), FOdd.end(), next.period));
    // Only the state and events are subtracted here; the forgotten reads were subtracted in the
    // loop above.
    FBytes -= FSnapshots.front().state->bytes + events * sizeof(InputEvent);
    FSnapshots.erase(FSnapshots.begin());
    for (Snapshot& s : FSnapshots) {
        s.events -= events;
        s.reads -= reads;
    }
}

const History::Snapshot& History::SnapshotAt(std::int64_t period) const {
    // upper_bound finds the first state after period, and the one before it is the answer. With
    // states at 0, 64 and 128, period 100 gives 64. A period before Start gives the first state.
    const auto after = std::upper_bound(FSnapshots.begin(), FSnapshots.end(), period,
                                        [](std::int64_t p, const Snapshot& s) { return p < s.period; });
    return after == FSnapshots.begin() ? FSnapshots.front() : *(after - 1);
}

std::span<const InputEvent> History::EventsAt(std::int64_t period) const {
    // Relies on FEvents being ordered by tick; when no event has that tick the span is empty.
    const auto first = std::lower_bound(FEvents.begin(), FEvents.end(), period,
                                        [](const InputEvent& e, std::int64_t p) { return e.tick < p; });
    auto last = first;
    while (last != FEvents.end() && last->tick == period) ++last;
    return {FEvents.data() + (first - FEvents.begin()), static_cast<std::size_t>(last - first)};
}

void History::DropAfter(std::int64_t period) {
    const auto events = std::upper_bound(FEvents.begin(), FEvents.end(), period,
                                         [](std::int64_t p, const InputEvent& e) { return p < e.tick; });
    FBytes -= static_cast<std::size_t>(FEvents.end() - events) * sizeof(InputEvent);
    FEvents.erase(events, FEvents.end());
    // The first state is never popped, even when it is after period.
    while (FSnapshots.size() > 1 && FSnapshots.back().period > period) {
        FBytes -= FSnapshots.back().state->bytes;
        FSnapshots.pop_back();
    }
    FOdd.erase(std::upper_bound(FOdd.begin(), FOdd.end(), period), FOdd.end());
    // The reads are cut at the read cursor, not by period, so the cursor must already stand where
    // period's state left it, as a replay sets it.
    DropReadsFromCursor();
    FEnd = period;
}

void History::DropReadsFromCursor() {
    for (std::size_t i = FReadCursor; i < FReads.size(); ++i) FBytes -= FReads[i].bytes;
    FReads.resize(std::min(FReadCursor, FReads.size()));
}

void History::KeepRead(FileRead r, bool newBytes) {
    // Bytes shared with an earlier read are not counted again; only a new content adds its size.
    r.bytes = sizeof(FileRead) + r.file.size() + r.found.size() + r.cause.size() + (newBytes ? r.content->size() : 0);
    FBytes += r.bytes;
    FReads.push_back(std::move(r));
    ++FReadCursor;
}

StageFileBytes History::Read(const std::string& file) {
    if (FReadCursor < FReads.size()) {
        // During a replay the next kept read is served as long as it names the same file. A kept
        // failure throws again with the same details.
        const FileRead& r = FReads[FReadCursor];
        if (r.file == file) {
            ++FReadCursor;
            if (!r.content) throw EFOpenError(r.file, r.cause, r.found);
            return {r.content, r.found};
        }
        // A replay that reads another file than the run did (which a deterministic game never
        // does): from here on the disk answers.
        DropReadsFromCursor();
    }
    FileRead r{file, nullptr, {}, {}};
    bool newBytes = false;
    try {
        BitmapFileBytes disk = ReadBitmapFile(file);
        r.found = std::move(disk.found);
        // A file read again unchanged shares the bytes read before.
        auto& last = FLastBytes[file];
        newBytes = !last || *last != disk.bytes;
        if (newBytes) last = std::make_shared<const std::string>(std::move(disk.bytes));
        r.content = last;
    } catch (const EFOpenError& e) {
        r.found = e.DiskPath();
        r.cause = e.Cause();
        KeepRead(std::move(r), false);
        throw;
    }
    const StageFileBytes read{r.content, r.found};
    KeepRead(std::move(r), newBytes);
    return read;
}

std::optional<std::string> History::SessionInput(std::int64_t period) const {
    // The limit applies to the session's events and the timeline together, and is checked again
    // here because the timeline's events are not yet counted in FSessionEvents.
    if (FSessionTooLong || FSessionEvents.size() + FEvents.size() > maxSessionEvents) return std::nullopt;
    std::string text = std::string(kRecordingHeader) + "\n";
    for (const InputEvent& e : FSessionEvents) text += InputLine(e) + "\n";
    for (const InputEvent& e : FEvents) {
        if (e.tick > period) break;
        text += InputLine(e) + "\n";
    }
    return text + "# ticks " + std::to_string(period) + "\n";
}

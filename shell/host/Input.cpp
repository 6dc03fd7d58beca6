// The input file: one event a line, "#" comments and blank lines ignored.
#include "shell/host/Input.h"

#include <algorithm>

#include "shell/platform/Keys.h"

#include <charconv>
#include <sstream>
#include <string_view>

namespace {

// Splits only on runs of spaces and tabs, so "12  keydown\tRight" gives three words, and a blank
// or all-space line gives none. The views point into the caller's string and live only as long as
// it does.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        const std::size_t start = p;
        while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
        if (p > start) words.push_back(line.substr(start, p - start));
    }
    return words;
}

// from_chars refuses a leading '+', so it is skipped here. The whole word must be the number, so
// "12x" fails, and a value too large for T fails through the error code.
template <class T>
bool ParseInt(std::string_view s, T& out) {
    if (s.empty()) return false;
    const char* first = s.data();
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

bool ParseKey(std::string_view s, std::uint16_t& key) {
    const auto code = ParseKeyName(s);
    if (code) key = *code;
    return code.has_value();
}

}  // namespace

// A "# ticks N" line wins even when N is below the last event's tick. With neither a ticks line
// nor any event, the run lasts 0 periods.
std::int64_t InputScript::End() const {
    if (length) return *length;
    return events.empty() ? 0 : events.back().tick;
}

bool InputScript::StepsBack() const {
    return std::any_of(events.begin(), events.end(), [](const InputEvent& e) { return e.kind == InputEvent::Kind::Back; });
}

namespace {

constexpr EventWord kEventWords[] = {
    {"keydown", InputEvent::Kind::KeyDown},
    {"keyup", InputEvent::Kind::KeyUp},
    {"click", InputEvent::Kind::Click},
    {"menu", InputEvent::Kind::Menu},
    {"back", InputEvent::Kind::Back},
};
constexpr ButtonWord kButtonWords[] = {
    {"left", TMouseButton::mbLeft}, {"right", TMouseButton::mbRight}, {"middle", TMouseButton::mbMiddle}};

}  // namespace

std::span<const EventWord> EventWords() { return kEventWords; }
// Returns an empty view for a kind that has no word, so InputLine would then write only the tick
// and a space.
std::string_view EventWordOf(InputEvent::Kind kind) {
    for (const EventWord& e : kEventWords)
        if (e.kind == kind) return e.word;
    return {};
}
std::span<const ButtonWord> ButtonWords() { return kButtonWords; }
std::string_view ButtonWordOf(TMouseButton button) {
    for (const ButtonWord& b : kButtonWords)
        if (b.button == button) return b.word;
    return {};
}

std::string InputLine(const InputEvent& ev) {
    std::string line = std::to_string(ev.tick) + " " + std::string(EventWordOf(ev.kind));
    switch (ev.kind) {
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp: return line + " " + KeyNameOf(ev.key);
        case InputEvent::Kind::Click:
            return line + " " + std::to_string(ev.x) + " " + std::to_string(ev.y) + " " + std::string(ButtonWordOf(ev.button));
        case InputEvent::Kind::Menu: return line;
        case InputEvent::Kind::Back: return line + " " + std::to_string(ev.steps);
    }
    return line;
}

InputScript ParseInputFile(const std::string& content, const std::string& fileName) {
    InputScript script;
    std::vector<InputEvent>& events = script.events;
    std::int64_t lastTick = 0;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    // Uses <= so that a last line without '\n' is still read. A file ending in '\n' yields one
    // more empty line, which is skipped as blank. The breaks where eol reaches the end stop the
    // loop.
    while (pos <= content.size()) {
        std::size_t eol = content.find('\n', pos);
        if (eol == std::string::npos) eol = content.size();
        std::string_view line(content.data() + pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // Drops the '\r' of CRLF line ends, so those files parse like LF files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // lineNo counts every physical line from 1, including comments and blanks, so the message
        // names the line an editor shows.
        const auto fail = [&](const std::string& reason) {
            throw InputFileError(fileName + ":" + std::to_string(lineNo) + ": " + reason);
        };
        const std::vector<std::string_view> w = Words(line);
        // Any first word that begins with '#' makes a comment, "#x" as well as "#". Only "#" as
        // its own word, followed by "ticks" and one number in range, sets the length. A later such
        // line overrides an earlier one, and an out-of-range N is ignored without an error.
        if (w.empty() || w[0].front() == '#') {
            // "# ticks N": how long the recorded session lasted.
            std::int64_t n = 0;
            if (w.size() == 3 && w[0] == "#" && w[1] == "ticks" && ParseInt(w[2], n) && n >= 0 && n <= kMaxInputTick)
                script.length = n;
            if (eol == content.size()) break;
            continue;
        }
        InputEvent ev;
        // Equal ticks pass, so several events in one tick keep their file order. lastTick starts
        // at 0 and moves only after a whole line is accepted.
        if (!ParseInt(w[0], ev.tick) || ev.tick < 0) fail("bad tick '" + std::string(w[0]) + "'");
        if (ev.tick < lastTick) fail("tick " + std::to_string(ev.tick) + " is before the previous line's tick " + std::to_string(lastTick));
        if (ev.tick > kMaxInputTick) fail("tick " + std::to_string(ev.tick) + " is beyond the largest, " + std::to_string(kMaxInputTick));
        if (w.size() < 2) fail("missing event after the tick");
        const std::string_view kind = w[1];
        // Word matching is exact and case-sensitive, so "KeyDown" is an unknown event.
        const auto event = std::find_if(EventWords().begin(), EventWords().end(), [&](const EventWord& e) { return e.word == kind; });
        if (event == EventWords().end()) fail("unknown event '" + std::string(kind) + "'");
        ev.kind = event->kind;
        switch (ev.kind) {
            case InputEvent::Kind::KeyDown:
            case InputEvent::Kind::KeyUp:
                if (w.size() != 3) fail(std::string(kind) + " takes one key");
                if (!ParseKey(w[2], ev.key)) fail("unknown key '" + std::string(w[2]) + "'");
                break;
            case InputEvent::Kind::Click: {
                // With four words the button stays mbLeft, from InputEvent's default. Negative
                // positions parse as well.
                if (w.size() != 4 && w.size() != 5) fail("click takes X Y [left|right|middle]");
                if (!ParseInt(w[2], ev.x) || !ParseInt(w[3], ev.y)) fail("bad click position");
                if (w.size() < 5) break;
                const auto b = std::find_if(ButtonWords().begin(), ButtonWords().end(), [&](const ButtonWord& x) { return x.word == w[4]; });
                if (b == ButtonWords().end()) fail("unknown button '" + std::string(w[4]) + "'");
                ev.button = b->button;
                break;
            }
            case InputEvent::Kind::Menu:
                if (w.size() != 2) fail("menu takes nothing");
                break;
            case InputEvent::Kind::Back:
                // A back line must name between 1 and kMaxInputTick steps. Zero, a missing count
                // or extra words all fail.
                if (w.size() != 3 || !ParseInt(w[2], ev.steps) || ev.steps < 1 || ev.steps > kMaxInputTick)
                    fail("back takes the number of ticks to step back, from 1 to " + std::to_string(kMaxInputTick));
                break;
        }
        lastTick = ev.tick;
        events.push_back(ev);
        if (eol == content.size()) break;
    }
    return script;
}

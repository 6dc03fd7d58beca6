// Key names for input files and recordings.
#include "shell/platform/Keys.h"

namespace {

// Each name and each code appears once, so lookups in both directions give a single answer.
constexpr KeyName kKeyNames[] = {
    {"Left", VK_LEFT}, {"Up", VK_UP}, {"Right", VK_RIGHT}, {"Down", VK_DOWN}, {"Shift", VK_SHIFT},
};

}  // namespace

std::span<const KeyName> KeyNames() { return kKeyNames; }

std::optional<std::uint16_t> ParseKeyName(std::string_view text) {
    for (const KeyName& k : kKeyNames)
        if (k.name == text) return k.code;
    // Names match exactly, case included, before digits are tried. Over five characters is refused
    // before summing, so v cannot wrap; "65536" passes the length test but fails the range check.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(ch - '0');
    }
    if (v > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

// A code in the table gets its name (37 gives "Left"), which ParseKeyName reads back to 37.
std::string KeyNameOf(std::uint16_t code) {
    for (const KeyName& k : kKeyNames)
        if (k.code == code) return std::string(k.name);
    return std::to_string(code);
}

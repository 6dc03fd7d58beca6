// The keys the game knows, by their Windows virtual-key codes, and their names in input files
// and recordings. Every other key reaches the game by its code alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

constexpr std::uint16_t VK_SHIFT = 16;
constexpr std::uint16_t VK_LEFT = 37;
constexpr std::uint16_t VK_UP = 38;
constexpr std::uint16_t VK_RIGHT = 39;
constexpr std::uint16_t VK_DOWN = 40;

struct KeyName {
    std::string_view name;
    std::uint16_t code;
};
// The four arrows and Shift, by name.
std::span<const KeyName> KeyNames();

// A key as an input file writes it: one of the names above, or a decimal code up to 65535.
std::optional<std::uint16_t> ParseKeyName(std::string_view text);
// The name of a key, or its decimal code.
std::string KeyNameOf(std::uint16_t code);

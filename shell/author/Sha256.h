// SHA-256, for the hashes by which a page's Content-Security-Policy names the scripts it may run.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

// 32-bit game arithmetic: wraps on overflow as the game defines it, without undefined behaviour.
// Division and remainder truncate toward zero; the remainder takes the sign of the dividend.
#pragma once

#include <cstdint>

namespace arith {

inline std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// Truncating division; the one overflowing case, INT32_MIN / -1, wraps to INT32_MIN.
// A zero divisor gives 0 (callers never divide by zero; this keeps the helper total).
inline std::int32_t Div(std::int32_t a, std::int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return Sub(0, a);
    return a / b;
}
// Truncating remainder with the sign of the dividend; x rem -1 and x rem 0 give 0.
inline std::int32_t Rem(std::int32_t a, std::int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}
// half(v): v / 2 truncated toward zero.
inline std::int32_t Half(std::int32_t v) { return v / 2; }

}  // namespace arith

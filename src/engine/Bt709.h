#pragma once

#include <cstdint>

// The one colour matrix of every recording: full-range sRGB-encoded RGB in, BT.709 limited-range
// YCbCr out (Y 16..235, Cb and Cr 16..240), the same numbers the file's colour tags announce.
namespace bastovin::bt709 {

constexpr double kr = 0.2126;
constexpr double kb = 0.0722;
constexpr double kg = 1.0 - kr - kb;

// Row of the matrix for one output plane, in output units per input unit (RGB 0..255).
struct Row {
    double r, g, b, offset;
};
constexpr Row yRow { kr * 219.0 / 255.0, kg * 219.0 / 255.0, kb * 219.0 / 255.0, 16.0 };
constexpr Row uRow { -kr / (2.0 * (1.0 - kb)) * 224.0 / 255.0, -kg / (2.0 * (1.0 - kb)) * 224.0 / 255.0,
    0.5 * 224.0 / 255.0, 128.0 };
constexpr Row vRow { 0.5 * 224.0 / 255.0, -kg / (2.0 * (1.0 - kr)) * 224.0 / 255.0,
    -kb / (2.0 * (1.0 - kr)) * 224.0 / 255.0, 128.0 };
constexpr Row rows[3] = { yRow, uRow, vRow };

// The colour part only (no offset): for premultiplied colours, whose offset scales with alpha.
constexpr double apply(const Row& row, double r, double g, double b)
{
    return row.r * r + row.g * g + row.b * b;
}

// 16-bit fixed-point coefficients for the per-pixel loops.
constexpr int fixedShift = 16;
constexpr std::int32_t fixed(double v)
{
    return static_cast<std::int32_t>(v * (1 << fixedShift) + (v < 0 ? -0.5 : 0.5));
}

struct Yuv {
    std::uint8_t y, u, v;
};
constexpr Yuv black { 16, 128, 128 };

// Opaque RGB (0..255) to YCbCr, rounded to the nearest value.
constexpr Yuv fromRgb(double r, double g, double b)
{
    auto out = [&](const Row& row) {
        double v = apply(row, r, g, b) + row.offset + 0.5;
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return { out(yRow), out(uRow), out(vRow) };
}

// The same from 8-bit components in fixed point, for per-pixel loops.
inline Yuv fromRgb8(int r, int g, int b)
{
    auto out = [&](const Row& row) {
        const std::int32_t v = (fixed(row.r) * r + fixed(row.g) * g + fixed(row.b) * b + fixed(row.offset)
                                   + (1 << (fixedShift - 1)))
            >> fixedShift;
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return { out(yRow), out(uRow), out(vRow) };
}

} // namespace bastovin::bt709

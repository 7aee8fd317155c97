// The per-pixel loops run for every frame of a recording: let the compiler vectorise them fully,
// with an AVX2 copy where the processor has it.
#pragma GCC optimize("O3")

#include "engine/YuvCanvas.h"

#include "platform/media/LargeBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
// GCC builds each function marked with this twice, once per listed target, and the loader picks a
// copy for the processor. Where the macro is empty the same functions are built once and give the
// same results.
#define BASTOVIN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BASTOVIN_CLONES
#endif

namespace bastovin {

namespace {

constexpr int alignment = 64;
// libswscale writes a few pixels past the end of each row it fills (7 at most as measured): every
// row keeps room for that, and so does the last row of the last plane.
constexpr int rowSlack = 64;

int alignUp(int v, int a)
{
    // The division truncates, so adding a − 1 first turns it into rounding up: 1920 + 64 = 1984 is
    // already 31·64 and stays, while 1985 becomes 2048. v must not be negative.
    return (v + a - 1) / a * a;
}

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Coefficients of the three planes in 16-bit fixed point, with the offset and the rounding half.
struct FixedRow {
    std::int32_t r, g, b, add;
};
// The rounding half is folded into the offset, so one addition before the shift both places the
// zero level and makes the truncating shift round to nearest.
constexpr FixedRow fixedRow(const bt709::Row& row)
{
    return { bt709::fixed(row.r), bt709::fixed(row.g), bt709::fixed(row.b),
        bt709::fixed(row.offset) + (1 << (bt709::fixedShift - 1)) };
}
constexpr FixedRow fy = fixedRow(bt709::yRow);
constexpr FixedRow fu = fixedRow(bt709::uRow);
constexpr FixedRow fv = fixedRow(bt709::vRow);

void convertRowScalar(const std::uint8_t* __restrict s, int n, std::uint8_t* __restrict y,
    std::uint8_t* __restrict u, std::uint8_t* __restrict v)
{
    for (int x = 0; x < n; ++x) {
        const std::int32_t b = s[4 * x], g = s[4 * x + 1], r = s[4 * x + 2];
        // The casts have no clamp: they rely on the matrix keeping every byte triple inside
        // 0..255, as limited range does, where white gives a luma of 235.
        y[x] = static_cast<std::uint8_t>((fy.r * r + fy.g * g + fy.b * b + fy.add) >> bt709::fixedShift);
        u[x] = static_cast<std::uint8_t>((fu.r * r + fu.g * g + fu.b * b + fu.add) >> bt709::fixedShift);
        v[x] = static_cast<std::uint8_t>((fv.r * r + fv.g * g + fv.b * b + fv.add) >> bt709::fixedShift);
    }
}

// out[i] = ([1 2 1] of row a + the same of row b) / 8 around column 2·(first + i), for outputs whose
// three columns all lie inside the rows.
void chromaInteriorScalar(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, int first,
    int from, int to, std::uint8_t* __restrict out)
{
    // The weights add up to 8, so + 4 is the rounding half: six samples of 100 give (800 + 4) >> 3
    // = 100. There is no edge test here; the caller has to keep c − 1 and c + 1 inside the row.
    for (int i = from; i < to; ++i) {
        const int c = 2 * (first + i);
        out[i] = static_cast<std::uint8_t>(
            (a[c - 1] + 2 * a[c] + a[c + 1] + b[c - 1] + 2 * b[c] + b[c + 1] + 4) >> 3);
    }
}

#if defined(__x86_64__)
// 15-bit fixed-point coefficients for 16-bit multiply-adds; the colour matrix fits in them.
constexpr std::int16_t c15(double v)
{
    // The cast truncates towards zero, so half a step is added away from zero first. A coefficient
    // must stay below 1.0, because 1.0 would become 32768, one more than 16 bits hold.
    return static_cast<std::int16_t>(v * 32768.0 + (v < 0 ? -0.5 : 0.5));
}

// Multipliers for pixels widened to 16 bits: B·b + G·g and R·r + X·0 in each pair.
__attribute__((target("avx2"))) inline __m256i pairCoefficients(const bt709::Row& row)
{
    const std::int16_t b = c15(row.b), g = c15(row.g), r = c15(row.r);
    // The intrinsic takes its highest element first, so read from the right the order is b, g, r,
    // 0, which matches B, G, R, X in memory.
    return _mm256_set_epi16(0, r, g, b, 0, r, g, b, 0, r, g, b, 0, r, g, b);
}

// Sixteen pixels at a time: bytes B, G, R, X widened to 16 bits, multiplied and added in pairs.
__attribute__((target("avx2"))) int convertRowAvx2(
    const std::uint8_t* s, int n, std::uint8_t* y, std::uint8_t* u, std::uint8_t* v)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i coef[3]
        = { pairCoefficients(bt709::yRow), pairCoefficients(bt709::uRow), pairCoefficients(bt709::vRow) };
    // Offsets are scaled by 32768 to match the 15-bit coefficients, and 1 << 14 is the rounding
    // half for the shift by 15. For luma that is 16·32768 + 16384 = 540672.
    const __m256i add[3] = { _mm256_set1_epi32(std::int32_t(bt709::yRow.offset * 32768.0) + (1 << 14)),
        _mm256_set1_epi32(std::int32_t(bt709::uRow.offset * 32768.0) + (1 << 14)),
        _mm256_set1_epi32(std::int32_t(bt709::vRow.offset * 32768.0) + (1 << 14)) };
    std::uint8_t* out[3] = { y, u, v };
    int x = 0;
    // Stops while fewer than 16 pixels are left, so the two 32-byte loads stay inside the row and
    // the remainder is left to the caller.
    for (; x + 16 <= n; x += 16) {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x + 32));
        const __m256i lo0 = _mm256_unpacklo_epi8(p0, zero), hi0 = _mm256_unpackhi_epi8(p0, zero);
        const __m256i lo1 = _mm256_unpacklo_epi8(p1, zero), hi1 = _mm256_unpackhi_epi8(p1, zero);
        for (int c = 0; c < 3; ++c) {
            // Per 128-bit lane: pixels 0-3 | 4-7, then 8-11 | 12-15.
            __m256i a = _mm256_hadd_epi32(_mm256_madd_epi16(lo0, coef[c]), _mm256_madd_epi16(hi0, coef[c]));
            __m256i b = _mm256_hadd_epi32(_mm256_madd_epi16(lo1, coef[c]), _mm256_madd_epi16(hi1, coef[c]));
            a = _mm256_srai_epi32(_mm256_add_epi32(a, add[c]), 15);
            b = _mm256_srai_epi32(_mm256_add_epi32(b, add[c]), 15);
            // Packing works per 128-bit lane and leaves pixels 0-3, 8-11 | 4-7, 12-15. 0xD8 picks
            // the 64-bit quarters 0, 2, 1, 3, which restores the order; the same selection then
            // brings the sixteen bytes together in the low half.
            __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
            __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + x), _mm256_castsi256_si128(bytes));
        }
    }
    // The count converted, a multiple of 16, tells convertRow where the scalar loop takes over.
    return x;
}

// Multipliers for the pairs (B, G) and (R, 256) of convertRowAvx2Wide.
struct SplitCoefficients {
    __m256i bg, r;
};
__attribute__((target("avx2"))) inline SplitCoefficients splitCoefficients(const bt709::Row& row)
{
    const std::int16_t b = c15(row.b), g = c15(row.g), r = c15(row.r);
    // The multiply-add multiplies this by the 256 placed beside R, which restores the full sum.
    // Dividing by 256 is what makes it fit 16 bits: 540672 / 256 = 2112 for luma and 4210688 / 256
    // = 16448 for chroma.
    const auto add = static_cast<std::int16_t>((std::int32_t(row.offset * 32768.0) + (1 << 14)) / 256);
    return { _mm256_set_epi16(g, b, g, b, g, b, g, b, g, b, g, b, g, b, g, b),
        _mm256_set_epi16(add, r, add, r, add, r, add, r, add, r, add, r, add, r, add, r) };
}

// Thirty-two pixels at a time, the same sums as convertRowAvx2 without its horizontal adds: each
// pixel's bytes are shuffled into the pairs (B, G) and (R, 256), the second multiplied by (r, the
// offset and rounding half ÷ 256), so that two multiply-adds give the whole sum; the four results
// are packed together and put in order with one permutation.
__attribute__((target("avx2"))) int convertRowAvx2Wide(
    const std::uint8_t* s, int n, std::uint8_t* y, std::uint8_t* u, std::uint8_t* v)
{
    // The offset and rounding half (16·32768 or 128·32768, plus 16384) are whole multiples of 256.
    static_assert(bt709::yRow.offset == 16.0 && bt709::uRow.offset == 128.0 && bt709::vRow.offset == 128.0);
    const SplitCoefficients coef[3]
        = { splitCoefficients(bt709::yRow), splitCoefficients(bt709::uRow), splitCoefficients(bt709::vRow) };
    // An index of −1 writes a zero byte, so the shuffle picks and widens to 16 bits in one step.
    // It cannot cross 128-bit lanes, hence the same sixteen indices twice.
    const __m256i takeBg
        = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4, -1, 5, -1, 8,
            -1, 9, -1, 12, -1, 13, -1);
    // The upper 16 bits of each pixel are left zero on purpose: the 256 is ORed into them below.
    const __m256i takeR = _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1,
        -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
    const __m256i high256 = _mm256_set1_epi32(256 << 16);
    // packs and packus leave each lane's groups of four pixels as 0, 2, 4, 6 | 1, 3, 5, 7.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::uint8_t* out[3] = { y, u, v };
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        // The shuffled pairs do not depend on the plane, so they are made once per block and used
        // for Y, U and V alike.
        __m256i bg[4], r[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x + 32 * k));
            bg[k] = _mm256_shuffle_epi8(p, takeBg);
            r[k] = _mm256_or_si256(_mm256_shuffle_epi8(p, takeR), high256);
        }
        for (int c = 0; c < 3; ++c) {
            __m256i sums[4];
            for (int k = 0; k < 4; ++k)
                sums[k] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(bg[k], coef[c].bg),
                                                _mm256_madd_epi16(r[k], coef[c].r)),
                    15);
            const __m256i words0 = _mm256_packs_epi32(sums[0], sums[1]);
            const __m256i words1 = _mm256_packs_epi32(sums[2], sums[3]);
            const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1), order);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[c] + x), bytes);
        }
    }
    return x;
}

__attribute__((target("avx2"))) int chromaInteriorAvx2(
    const std::uint8_t* a, const std::uint8_t* b, int first, int from, int to, std::uint8_t* out)
{
    // The multiply-add takes its first operand as unsigned bytes and its second as signed, so the
    // pixels have to come first and the weights second.
    const __m256i twoOne = _mm256_set1_epi16(0x0102); // bytes 2, 1: 2·even + odd
    const __m256i oneZero = _mm256_set1_epi16(0x0001); // bytes 1, 0: the odd column before
    const __m256i four = _mm256_set1_epi16(4);
    int i = from;
    for (; i + 16 <= to; i += 16) {
        // The loads reach column c + 31, which is 2·(first + i + 15) + 1, the right neighbour of
        // the last output of this block. Since that output is interior, nothing is read past the
        // row.
        const int c = 2 * (first + i);
        const __m256i ea = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + c));
        const __m256i oa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + c - 1));
        const __m256i eb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + c));
        const __m256i ob = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + c - 1));
        // The load at c gives 2·a[c] + a[c + 1] per output, and the one at c − 1 adds a[c − 1]
        // while its zero weight drops the even column. Together they make [1 2 1] for row a; the
        // next two lines do the same for row b.
        __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(ea, twoOne), _mm256_maddubs_epi16(oa, oneZero));
        sum = _mm256_add_epi16(sum, _mm256_maddubs_epi16(eb, twoOne));
        sum = _mm256_add_epi16(sum, _mm256_maddubs_epi16(ob, oneZero));
        // The largest sum is 8·255 + 4 = 2044, so 16-bit lanes cannot overflow and the result fits
        // a byte after the shift.
        sum = _mm256_srli_epi16(_mm256_add_epi16(sum, four), 3);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
    }
    return i;
}

// Guards the calls to the AVX2 functions, which would stop an older processor with an illegal
// instruction. It is set during static initialisation; a call made earlier reads false and takes
// the scalar path.
const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

void convertRow(const std::uint8_t* s, int n, std::uint8_t* y, std::uint8_t* u, std::uint8_t* v)
{
    // Each stage continues where the one before stopped. With n = 1910 the wide loop converts 1888
    // pixels, the sixteen-pixel loop 16 more, and the scalar loop the last 6. The source advances
    // by 4 bytes per pixel, the planes by one.
    int done = 0;
#if defined(__x86_64__)
    if (hasAvx2) {
        done = convertRowAvx2Wide(s, n, y, u, v);
        done += convertRowAvx2(s + 4 * done, n - done, y + done, u + done, v + done);
    }
#endif
    convertRowScalar(s + 4 * done, n - done, y + done, u + done, v + done);
}

// One chroma row of 4:2:0 from two full rows: out[i] = ([1 2 1] of row a + the same of row b) / 8,
// centred on column 2·(first + i). Columns outside 0..width−1 repeat the edge.
void chromaRow(
    const std::uint8_t* a, const std::uint8_t* b, int width, int first, int count, std::uint8_t* out)
{
    int i = 0;
    // Left edge: column 2·first − 1 may lie before the picture.
    if (count > 0 && first == 0) {
        // Column −1 repeats column 0, which so gets the weight 1 + 2 = 3. In a picture one pixel
        // wide the right neighbour is column 0 as well.
        const int c = 0, r = std::min(1, width - 1);
        out[0] = static_cast<std::uint8_t>((3 * a[c] + a[r] + 3 * b[c] + b[r] + 4) >> 3);
        i = 1;
    }
    // Interior: 2·(first + i) + 1 <= width − 1.
    const int interiorEnd = std::max(i, std::min(count, (width - 2) / 2 - first + 1));
#if defined(__x86_64__)
    // The vector loop moves i to the first output it did not write, and the scalar loop goes on
    // from there. For width 7 and count 4 the interior ends at 3: output 3 is centred on column 6
    // and its right neighbour would be column 7.
    if (hasAvx2)
        i = chromaInteriorAvx2(a, b, first, i, interiorEnd, out);
#endif
    chromaInteriorScalar(a, b, first, i, interiorEnd, out);
    // What is left lies at the right edge, where the neighbour is clamped to the last column.
    for (i = interiorEnd; i < count; ++i) {
        const int c = 2 * (first + i);
        const int l = std::max(c - 1, 0), r = std::min(c + 1, width - 1);
        out[i] = static_cast<std::uint8_t>((a[l] + 2 * a[c] + a[r] + b[l] + 2 * b[c] + b[r] + 4) >> 3);
    }
}

// Premultiplied ARGB32 to premultiplied 8.8 planes: the colour through the matrix, the offset
// scaled by alpha.
struct PremultipliedRow {
    std::int32_t r, g, b, offset;
};
// The offset is divided by 255 because it gets multiplied by alpha 0..255. For opaque luma,
// 4112·255 = 1048560, and after rounding and the shift by 8 that is 4096, exactly 16.0 in 8.8.
constexpr PremultipliedRow premultipliedCoefficients(const bt709::Row& row)
{
    // 16-bit coefficients give 8.8 results after a shift by 8.
    return { bt709::fixed(row.r), bt709::fixed(row.g), bt709::fixed(row.b),
        bt709::fixed(row.offset / 255.0) };
}
constexpr PremultipliedRow py = premultipliedCoefficients(bt709::yRow);
constexpr PremultipliedRow pu = premultipliedCoefficients(bt709::uRow);
constexpr PremultipliedRow pv = premultipliedCoefficients(bt709::vRow);

BASTOVIN_CLONES
void premultipliedRow(const std::uint32_t* __restrict px, int n, std::uint16_t* __restrict y,
    std::uint16_t* __restrict u, std::uint16_t* __restrict v, std::uint16_t* __restrict a)
{
    for (int x = 0; x < n; ++x) {
        const std::int32_t p = std::int32_t(px[x]);
        const std::int32_t b = p & 255, g = (p >> 8) & 255, r = (p >> 16) & 255, al = (px[x] >> 24) & 255;
        const std::int32_t vy = (py.r * r + py.g * g + py.b * b + py.offset * al + 128) >> 8;
        const std::int32_t vu = (pu.r * r + pu.g * g + pu.b * b + pu.offset * al + 128) >> 8;
        const std::int32_t vv = (pv.r * r + pv.g * g + pv.b * b + pv.offset * al + 128) >> 8;
        // A sum below zero would wrap to a value near 65535 in the unsigned cast, so it is held at
        // 0.
        y[x] = static_cast<std::uint16_t>(vy < 0 ? 0 : vy);
        u[x] = static_cast<std::uint16_t>(vu < 0 ? 0 : vu);
        v[x] = static_cast<std::uint16_t>(vv < 0 ? 0 : vv);
        // Reaching 256 lets the blend loops divide by a shift and still be exact at both ends: 255
        // becomes 256, 128 becomes 129, and 127 stays.
        a[x] = static_cast<std::uint16_t>(al + (al >> 7)); // 0..255 to 0..256
    }
}

// An alpha of 0 with p = 0 leaves d as it was, and an alpha of 256 replaces it: p = 60160 gives
// 235. The result is not clamped, so p must already be premultiplied by the same alpha.
BASTOVIN_CLONES
void blendRow(
    const std::uint16_t* __restrict p, const std::uint16_t* __restrict a, int n, std::uint8_t* __restrict d)
{
    for (int x = 0; x < n; ++x)
        d[x] = static_cast<std::uint8_t>((p[x] + (256 - a[x]) * d[x] + 128) >> 8);
}

BASTOVIN_CLONES
void mixRowKernel(const std::uint16_t* __restrict f, const std::uint16_t* __restrict w,
    const std::uint8_t* __restrict p, const std::uint16_t* __restrict a, int n, std::uint8_t* __restrict d)
{
    // Fixed part, weight and alpha arrive as separately given values whose sum may pass 255, hence
    // the clamp. Alpha must not exceed 256, or 256 − a turns negative and wraps in unsigned
    // arithmetic.
    for (int x = 0; x < n; ++x) {
        const std::uint32_t v
            = (f[x] + std::uint32_t(w[x]) * p[x] + (256 - a[x]) * std::uint32_t(d[x]) + 128) >> 8;
        d[x] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
}

BASTOVIN_CLONES
void spanRow(
    const std::uint16_t* __restrict k, const std::uint16_t* __restrict c, int n, std::uint8_t* __restrict d)
{
    // k = 256 with c = 0 keeps the pixel, k = 0 replaces it by c / 256. In between, k = 128, c =
    // 8192 and d = 100 give (12800 + 8192 + 128) >> 8 = 82, that is 50 + 32.
    for (int x = 0; x < n; ++x) {
        const std::uint32_t v = (k[x] * std::uint32_t(d[x]) + c[x] + 128) >> 8;
        d[x] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
}

} // namespace

void YuvPlanes::fill(const QRect& area, bt709::Yuv colour) const
{
    // Clipping here lets callers pass areas that hang over the edge. The method is const because
    // the struct is a view: the pixels change, the pointers do not.
    const QRect r = area & rect();
    if (r.isEmpty())
        return;
    const std::uint8_t values[3] = { colour.y, colour.u, colour.v };
    for (int i = 0; i < 3; ++i)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memset(at(i, r.left(), y), values[i], std::size_t(r.width()));
}

void YuvPlanes::copy(const YuvPlanes& from, const QRect& area, QPoint to) const
{
    // The area is clipped in source coordinates, moved, then clipped again to the destination.
    // Columns 10..29 sent to −5 have a shift of −15 and land on 0..14, read from 15..29. Rows go
    // through memcpy, so source and destination must not overlap.
    const QPoint shift = to - area.topLeft();
    const QRect r = (area & from.rect()).translated(shift) & rect();
    if (r.isEmpty())
        return;
    for (int i = 0; i < 3; ++i)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(
                at(i, r.left(), y), from.at(i, r.left() - shift.x(), y - shift.y()), std::size_t(r.width()));
}

QRgb YuvPlanes::rgbAt(int x, int y) const
{
    // Undoes limited range: 219 luma steps and 224 chroma steps are stretched back to 255, so a
    // luma of 235 gives 255. The coordinates are not checked.
    const double yy = (at(0, x, y)[0] - 16.0) * 255.0 / 219.0;
    const double cb = (at(1, x, y)[0] - 128.0) * 255.0 / 224.0;
    const double cr = (at(2, x, y)[0] - 128.0) * 255.0 / 224.0;
    const double r = yy + 2.0 * (1.0 - bt709::kr) * cr;
    const double b = yy + 2.0 * (1.0 - bt709::kb) * cb;
    // Green comes from solving the luma equation, so it needs red and blue first, and before they
    // are clamped.
    const double g = (yy - bt709::kr * r - bt709::kb * b) / bt709::kg;
    // Many YCbCr triples lie outside the RGB cube, so each channel is rounded and then clamped.
    auto c = [](double v) { return int(clampByte(int(v + (v < 0 ? -0.5 : 0.5)))); };
    return qRgb(c(r), c(g), c(b));
}

YuvCanvas::YuvCanvas(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // For 1920×1080 the stride is 1984 and a plane takes 2142720 bytes. The size is computed in
    // size_t, so large pictures do not overflow int.
    const int stride = alignUp(width + rowSlack, alignment);
    const std::size_t planeSize = std::size_t(stride) * std::size_t(height);
    buffer_ = media::allocateLargeBuffer(planeSize * 3 + rowSlack);
    if (!buffer_)
        return;
    // Set only once the buffer exists: after a failed allocation the canvas keeps a size of 0×0
    // along with isNull().
    planes_.width = width;
    planes_.height = height;
    for (int i = 0; i < 3; ++i) {
        planes_.data[i] = buffer_->data + planeSize * i;
        planes_.stride[i] = stride;
    }
    // Has to follow the plane setup, because fill clips to rect(), which is empty until then.
    fill(rect(), bt709::black);
}

YuvCanvas::~YuvCanvas()
{
    // Drops this canvas's reference only. The memory lives on while another reference to the
    // buffer is held, and a null buffer is accepted.
    av_buffer_unref(&buffer_);
}

YuvCanvas::YuvCanvas(YuvCanvas&& other) noexcept
{
    *this = std::move(other);
}

YuvCanvas& YuvCanvas::operator=(YuvCanvas&& other) noexcept
{
    // Assigning a canvas to itself would otherwise release its own buffer. The planes are
    // exchanged together with the buffer, so the source ends up null and 0×0 rather than pointing
    // at pixels it no longer holds.
    if (this != &other) {
        av_buffer_unref(&buffer_);
        buffer_ = std::exchange(other.buffer_, nullptr);
        planes_ = std::exchange(other.planes_, YuvPlanes {});
    }
    return *this;
}

void YuvCanvas::writeTo420(AVFrame* dst, const QRect& region, bool chromaOnly) const
{
    if (!dst || dst->format != AV_PIX_FMT_YUV420P || isNull())
        return;
    const int width = planes_.width, height = planes_.height;
    const int w = std::min(width, dst->width), h = std::min(height, dst->height);
    QRect r = region & QRect(0, 0, w, h);
    if (r.isEmpty())
        return;
    // Starts are rounded down to even and exclusive ends up. right() is inclusive, so the end is
    // right() + 1 and the rounding adds one more: columns 3..6 become 2..7. With an odd frame size
    // the end is cut back to w or h.
    const int x0 = r.left() & ~1, y0 = r.top() & ~1;
    const int x1 = std::min(w, (r.right() + 2) & ~1), y1 = std::min(h, (r.bottom() + 2) & ~1);

    if (!chromaOnly)
        for (int y = y0; y < y1; ++y)
            std::memcpy(
                dst->data[0] + std::ptrdiff_t(y) * dst->linesize[0] + x0, at(0, x0, y), std::size_t(x1 - x0));

    // x1 is odd only at the edge of an odd width, and the + 1 keeps the chroma sample of that half
    // block: x1 = 7 gives cx1 = 4.
    const int cx0 = x0 / 2, cx1 = (x1 + 1) / 2;
    for (int cy = y0 / 2; cy < (y1 + 1) / 2; ++cy) {
        // The last row of an odd height is paired with itself. The rows are passed from column 0
        // with the full canvas width, so the filter sees the real neighbours outside the region
        // and repeats pixels only at the picture's edge.
        const int ra = 2 * cy, rb = std::min(2 * cy + 1, height - 1);
        for (int i = 1; i < 3; ++i)
            chromaRow(at(i, 0, ra), at(i, 0, rb), width, cx0, cx1 - cx0,
                dst->data[i] + std::ptrdiff_t(cy) * dst->linesize[i] + cx0);
    }
}

YuvCanvas YuvCanvas::from420(const AVFrame* src)
{
    if (!src || src->format != AV_PIX_FMT_YUV420P)
        return {};
    YuvCanvas out(src->width, src->height);
    if (out.isNull())
        return out;
    for (int y = 0; y < out.height(); ++y) {
        std::memcpy(
            out.at(0, 0, y), src->data[0] + std::ptrdiff_t(y) * src->linesize[0], std::size_t(out.width()));
        for (int i = 1; i < 3; ++i) {
            // Halving the row and column gives all four pixels of a 2×2 block the same sample,
            // also for the half blocks of an odd size.
            const std::uint8_t* s = src->data[i] + std::ptrdiff_t(y / 2) * src->linesize[i];
            std::uint8_t* d = out.at(i, 0, y);
            for (int x = 0; x < out.width(); ++x)
                d[x] = s[x / 2];
        }
    }
    return out;
}

QImage YuvCanvas::toImage() const
{
    // A null canvas is 0×0, which makes a null image, returned as it is below.
    QImage image(width(), height(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width(); ++x)
            line[x] = rgbAt(x, y);
    }
    return image;
}

YuvOverlay YuvOverlay::fromImage(const QImage& source, QPoint origin)
{
    YuvOverlay out;
    if (source.isNull())
        return out;
    // premultipliedRow reads whole 32-bit pixels with alpha in the top byte and colours already
    // multiplied by it, so other formats are converted first.
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    const std::size_t n = std::size_t(w) * std::size_t(h);
    out.y.resize(n);
    out.u.resize(n);
    out.v.resize(n);
    out.a.resize(n);
    out.rect = QRect(origin, QSize(w, h));
    out.rows.resize(std::size_t(h));
    for (int row = 0; row < h; ++row) {
        // The planes are packed without padding, w values per row; blendAt counts on that when it
        // uses the overlay's width as the stride.
        const std::size_t offset = std::size_t(row) * w;
        premultipliedRow(reinterpret_cast<const std::uint32_t*>(image.constScanLine(row)), w,
            out.y.data() + offset, out.u.data() + offset, out.v.data() + offset, out.a.data() + offset);
        const std::uint16_t* a = out.a.data() + offset;
        // Only the clear ends are trimmed, gaps inside stay: alphas 0, 0, 5, 9, 0 give {2, 4}. A
        // fully clear row ends as {w, w}, which blendAt skips.
        int first = 0, last = w;
        while (first < last && a[first] == 0)
            ++first;
        while (last > first && a[last - 1] == 0)
            --last;
        out.rows[std::size_t(row)] = { first, last };
    }
    return out;
}

void YuvOverlay::blendAt(const YuvPlanes& canvas, QPoint at, const QRect& clip) const
{
    const QRect placed(at, rect.size());
    const QRect r = placed & clip & canvas.rect();
    if (r.isEmpty())
        return;
    const std::uint16_t* planes[3] = { y.data(), u.data(), v.data() };
    for (int row = r.top(); row <= r.bottom(); ++row) {
        const int local = row - placed.top();
        // Columns are counted from the overlay's own left edge, and + 1 turns the inclusive
        // right() into an exclusive end.
        int from = r.left() - placed.left(), to = r.right() + 1 - placed.left();
        // A row without an entry in `rows` is blended over its whole clipped width, so the
        // trimming saves work but is not required.
        if (std::size_t(local) < rows.size()) {
            from = std::max(from, rows[std::size_t(local)].first);
            to = std::min(to, rows[std::size_t(local)].second);
        }
        if (from >= to)
            continue;
        const std::size_t offset = std::size_t(local) * placed.width() + from;
        for (int c = 0; c < 3; ++c)
            blendRow(
                planes[c] + offset, a.data() + offset, to - from, canvas.at(c, placed.left() + from, row));
    }
}

// Nothing is clipped here: every span must lie on the canvas, and offset + length must stay within
// k and the three colour vectors, which share the same index.
void EdgeSpans::applyTo(const YuvPlanes& canvas) const
{
    const std::uint16_t* planes[3] = { cy.data(), cu.data(), cv.data() };
    for (const Span& s : spans) {
        // Both branches compute the same formula and must be kept alike; the short loop spares
        // small spans the call into the dispatched kernel.
        if (s.length >= 16) {
            for (int c = 0; c < 3; ++c)
                spanRow(k.data() + s.offset, planes[c] + s.offset, s.length, canvas.at(c, s.x, s.y));
            continue;
        }
        // Most spans are a pixel or two where a rounded edge or the border crosses a row.
        for (int c = 0; c < 3; ++c) {
            std::uint8_t* d = canvas.at(c, s.x, s.y);
            const std::uint16_t* kk = k.data() + s.offset;
            const std::uint16_t* cc = planes[c] + s.offset;
            for (int x = 0; x < s.length; ++x) {
                const std::uint32_t v = (kk[x] * std::uint32_t(d[x]) + cc[x] + 128) >> 8;
                d[x] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
            }
        }
    }
}

void mixRow(const std::uint16_t* fixed, const std::uint16_t* weight, const std::uint8_t* picture,
    const std::uint16_t* alpha, int n, std::uint8_t* out)
{
    // The kernel's pointers are declared __restrict, so `out` must not overlap any of the inputs.
    mixRowKernel(fixed, weight, picture, alpha, n, out);
}

void convertBgrxTo420(const std::uint8_t* src, int srcStride, AVFrame* dst)
{
    if (!dst || dst->format != AV_PIX_FMT_YUV420P || dst->width <= 0 || dst->height <= 0)
        return;
    const int width = dst->width, height = dst->height;
    // Two rows of full chroma, with room for the vector loads past their ends.
    const std::size_t row = std::size_t(alignUp(width + rowSlack, alignment));
    // Two rows each for U and V, reused for every pair of picture rows. Luma needs no such buffer,
    // since convertRow writes it straight into the frame.
    std::vector<std::uint8_t> rows(row * 4);
    std::uint8_t* u[2] = { rows.data(), rows.data() + row };
    std::uint8_t* v[2] = { rows.data() + 2 * row, rows.data() + 3 * row };
    for (int cy = 0; cy < (height + 1) / 2; ++cy) {
        // With height 5 the last pass has ra = rb = 4: that row is converted once and then
        // filtered with itself, which matches what writeTo420 does.
        const int ra = 2 * cy, rb = std::min(2 * cy + 1, height - 1);
        for (int k = 0; k < (rb != ra ? 2 : 1); ++k) {
            const int y = k == 0 ? ra : rb;
            convertRow(src + std::ptrdiff_t(y) * srcStride, width, dst->data[0] + std::ptrdiff_t(y) * dst->linesize[0],
                u[k], v[k]);
        }
        const int last = rb != ra ? 1 : 0;
        // Both chroma rows must be converted before this, as the filter averages across them.
        // (width + 1) / 2 gives an odd last column its own sample.
        chromaRow(u[0], u[last], width, 0, (width + 1) / 2, dst->data[1] + std::ptrdiff_t(cy) * dst->linesize[1]);
        chromaRow(v[0], v[last], width, 0, (width + 1) / 2, dst->data[2] + std::ptrdiff_t(cy) * dst->linesize[2]);
    }
}

void convertBgrx(
    const std::uint8_t* src, int srcStride, int width, int height, const YuvPlanes& canvas, QPoint at)
{
    // There is no clipping: the whole picture, placed at `at`, has to fit on the canvas. A width
    // or height of zero writes nothing.
    for (int y = 0; y < height; ++y)
        convertRow(src + std::ptrdiff_t(y) * srcStride, width, canvas.at(0, at.x(), at.y() + y),
            canvas.at(1, at.x(), at.y() + y), canvas.at(2, at.x(), at.y() + y));
}

} // namespace bastovin

// span_frame.h - the frame and the pixel formulas of the span routines.
//
// The span members (span.cpp) and the triangle routines that paint their
// rows themselves (triangle_spans.cpp) share this one frame: clipping, the
// depth test, stepping, and one pixel formula per member composed from
// small stages: the surface value m of a channel, the light mix giving x,
// the level mix with the destination, and the rule for the fourth byte.
// Each stage is written once, keyed by the words of the member rows
// (paint_members.h); a member is its row's choice of stages, so no inner
// loop tests a material setting.
//
//   const SpanTarget target = span_target(raster_state);
//   paint_row<FormulaOf<recipe>, true>(target, e.dwdx, e.dqdx, e.left_x, e.right_x,
//                                      e.left_w, e.left_q, e.row_offset);
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/sse2.h"
#include "raster/fixed.h"
#include "raster/paint_members.h"
#include "raster/raster_state.h"
#include "raster/span_paths.h"

namespace span_frame {

// Per-span constants, copied out of raster_state so that pixel stores do
// not make the compiler reload them.
struct SpanContext {
    const uint8_t* add_clamp;   // min(i, 255)
    const uint8_t* diff_clamp;  // at 255 + a - b: max(a - b, 0)
    const uint8_t* level;       // T: floor(trasparency * k / 255)
    const uint8_t* alpha;       // A: floor(alphamixfactor * k / 255)
    const uint32_t* texture;
    int32_t column_mask, row_mask, texture_shift;
    const uint32_t* envmap;
    int32_t envmap_shift;
    uint32_t envmap_last;
    uint32_t flat_colour;
};

inline SpanContext span_context(const RasterState& rs) {
    return {rs.add_clamp_table, rs.diff_clamp_table, rs.level_table, rs.alpha_table,
            rs.texture_pixels, rs.texture_column_mask, rs.texture_row_mask, rs.texture_shift,
            rs.envmap_pixels, rs.envmap_shift, rs.envmap_last, rs.flat_colour};
}

// The words one pixel's formula reads.
struct PixelSources {
    uint32_t texel = 0;       // T, from the texture
    uint32_t envel = 0;       // E, from the environment map
    uint32_t dest = 0;        // D, the target pixel before the write
    int32_t colour[3] = {};   // r, g, b, 16.16
};

// The light of a channel: bits 16 to 23 of its 16.16 colour (0 to 253),
// and bits 17 to 23 for the modulation. Taking bits keeps a colour that
// rounding pushed just outside its range from reaching outside the
// tables or into the next channel.
inline int light_level(int32_t colour) { return (colour >> 16) & 255; }
inline int light_half(int32_t colour) { return (colour >> 17) & 127; }

// ---- Maps mix of t and e.

template <MapsMix>
struct Maps;
template <>
struct Maps<MapsMix::add> {
    static int mix(const SpanContext& c, int t, int e) { return c.add_clamp[t + e]; }
};
template <>
struct Maps<MapsMix::texsubenv> {
    static int mix(const SpanContext& c, int t, int e) { return c.diff_clamp[255 + t - e]; }
};
template <>
struct Maps<MapsMix::envsubtex> {
    static int mix(const SpanContext& c, int t, int e) { return c.diff_clamp[255 + e - t]; }
};
template <>
struct Maps<MapsMix::blend50> {  // halves summed
    static int mix(const SpanContext&, int t, int e) { return (t >> 1) + (e >> 1); }
};
template <>
struct Maps<MapsMix::blend50_sum_halved> {
    static int mix(const SpanContext&, int t, int e) { return (t + e) >> 1; }
};
template <>
struct Maps<MapsMix::alphablend> {  // t weighted by 1 - f, e by f
    static int mix(const SpanContext& c, int t, int e) { return t + c.alpha[e] - c.alpha[t]; }
};

// ---- Surface: m per channel from t, e and the channel's colour.

template <SpanSurface, MapsMix>
struct Surface;
template <>
struct Surface<SpanSurface::rgb, MapsMix::none> {
    static constexpr bool texture = false, envmap = false, colour = true;
    static int value(const SpanContext&, int, int, int32_t colour) { return light_level(colour); }
};
template <>
struct Surface<SpanSurface::tex, MapsMix::none> {
    static constexpr bool texture = true, envmap = false, colour = false;
    static int value(const SpanContext&, int t, int, int32_t) { return t; }
};
template <>
struct Surface<SpanSurface::env, MapsMix::none> {
    static constexpr bool texture = false, envmap = true, colour = false;
    static int value(const SpanContext&, int, int e, int32_t) { return e; }
};
template <MapsMix M>
struct Surface<SpanSurface::texenv, M> {
    static constexpr bool texture = true, envmap = true, colour = false;
    static int value(const SpanContext& c, int t, int e, int32_t) { return Maps<M>::mix(c, t, e); }
};

// ---- Light mix of m with the channel's light.

template <LightMix>
struct Light;
template <>
struct Light<LightMix::none> {
    static constexpr bool colour = false;
    static int apply(const SpanContext&, int m, int32_t) { return m; }
};
template <>
struct Light<LightMix::ladd> {
    static constexpr bool colour = true;
    static int apply(const SpanContext& c, int m, int32_t l) { return c.add_clamp[m + light_level(l)]; }
};
template <>
struct Light<LightMix::lsub> {
    static constexpr bool colour = true;
    static int apply(const SpanContext& c, int m, int32_t l) {
        return c.diff_clamp[255 + m - light_level(l)];
    }
};
template <>
struct Light<LightMix::l50> {  // halves summed
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return (m >> 1) + (light_level(l) >> 1); }
};
template <>
struct Light<LightMix::l50_sum_halved> {
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return (m + light_level(l)) >> 1; }
};
template <>
struct Light<LightMix::l3ds> {
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return ((m >> 1) * light_half(l)) >> 6; }
};
template <>
struct Light<LightMix::l3ds_full_product> {
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return (m * light_half(l)) >> 7; }
};

// ---- Level mix of x with the destination channel d.

template <LevelMix>
struct Level;
template <>
struct Level<LevelMix::none> {
    static constexpr bool dest = false;
    static int apply(const SpanContext&, int x, int) { return x; }
};
template <>
struct Level<LevelMix::t50> {
    static constexpr bool dest = true;
    static int apply(const SpanContext&, int x, int d) { return (x >> 1) + (d >> 1); }
};
template <>
struct Level<LevelMix::tlev> {  // destination weighted by trasparency / 255
    static constexpr bool dest = true;
    static int apply(const SpanContext& c, int x, int d) { return x + c.level[d] - c.level[x]; }
};
template <>
struct Level<LevelMix::tlev_surface_weighted> {  // surface weighted by trasparency / 255
    static constexpr bool dest = true;
    static int apply(const SpanContext& c, int x, int d) { return d + c.level[x] - c.level[d]; }
};
template <>
struct Level<LevelMix::glow> {  // added to the destination
    static constexpr bool dest = true;
    static int apply(const SpanContext& c, int x, int d) { return c.add_clamp[x + d]; }
};

// ---- The fourth byte of the stored pixel.

template <FourthByte, SpanSurface>
struct Fourth;
template <SpanSurface S>
struct Fourth<FourthByte::zero, S> {
    static uint32_t byte(const PixelSources&) { return 0; }
};
template <SpanSurface S>
struct Fourth<FourthByte::texel, S> {  // of the surface's own picture
    static uint32_t byte(const PixelSources& p) {
        return (S == SpanSurface::env ? p.envel : p.texel) & 0xFF000000u;
    }
};

// ---- Pixel formulas.

// Each colour channel computed on its own: surface, light, level.
template <class Surface, class Light, class Level, class Fourth>
struct ChannelFormula {
    static constexpr bool texture = Surface::texture;
    static constexpr bool envmap = Surface::envmap;
    static constexpr bool colour = Surface::colour || Light::colour;
    static constexpr bool dest = Level::dest;

    template <int Shift>
    static uint32_t channel(const SpanContext& c, const PixelSources& p, int32_t colour) {
        const int m = Surface::value(c, int(p.texel >> Shift) & 255, int(p.envel >> Shift) & 255,
                                     colour);
        const int x = Light::apply(c, m, colour);
        const int result = Level::apply(c, x, int(p.dest >> Shift) & 255);
        return uint32_t(result & 255) << Shift;
    }

    static uint32_t pixel(const SpanContext& c, const PixelSources& p) {
        return channel<16>(c, p, p.colour[0]) | channel<8>(c, p, p.colour[1]) |
               channel<0>(c, p, p.colour[2]) | Fourth::byte(p);
    }
};

// The whole pixel is flat_colour.
struct FlatFormula {
    static constexpr bool texture = false, envmap = false, colour = false, dest = false;
    static uint32_t pixel(const SpanContext& c, const PixelSources&) { return c.flat_colour; }
};

// The formula of a member's row.
template <SpanRecipe R>
using FormulaOf = std::conditional_t<
    R.surface == SpanSurface::flat, FlatFormula,
    ChannelFormula<Surface<R.surface, R.maps>, Light<R.light>, Level<R.level>,
                   Fourth<R.fourth, R.surface>>>;

// span_tex's row: the pixel is the texel as it is.
inline constexpr SpanRecipe kTexelAsItIs = MG_SPAN_RECIPE(tex, none, none, none, texel, write);

// ---- The frame.

template <class F>
constexpr bool uses_value(int q) {
    return q <= VALUE_V ? F::texture : q <= VALUE_EV ? F::envmap : F::colour;
}

// The 16.16 values a formula reads, stepped per pixel (wrapping).
template <class F>
struct SpanValues {
    uint32_t q[VALUE_COUNT] = {};
    uint32_t dq[VALUE_COUNT] = {};

    SpanValues(const int32_t* left_q, const int32_t* dqdx) {
        for (int k = 0; k < VALUE_COUNT; ++k)
            if (uses_value<F>(k)) {
                q[k] = uint32_t(left_q[k]);
                dq[k] = uint32_t(dqdx[k]);
            }
    }
    void skip(uint32_t pixels) {
        for (int k = 0; k < VALUE_COUNT; ++k)
            if (uses_value<F>(k)) q[k] += pixels * dq[k];
    }
    void step() {
        for (int k = 0; k < VALUE_COUNT; ++k)
            if (uses_value<F>(k)) q[k] += dq[k];
    }
    int32_t integer(int k) const { return int32_t(q[k]) >> 16; }
};

template <class F>
PixelSources fetch(const SpanContext& c, const SpanValues<F>& s, const uint32_t* dest) {
    PixelSources p;
    if constexpr (F::texture) {
        // Repeats in both directions.
        const int32_t row = s.integer(VALUE_V) & c.row_mask;
        const int32_t column = s.integer(VALUE_U) & c.column_mask;
        p.texel = c.texture[(row << c.texture_shift) + column];
    }
    if constexpr (F::envmap) {
        // No masking: a column past the row's end reads on into the next
        // row. The pipeline keeps the coordinates inside the map, but a
        // normal at full length, rounding of large maps and the steps of
        // thin triangles can end a little outside; the index stops at the
        // last pixel (a negative one wraps to it as well).
        const uint32_t index = (uint32_t(s.integer(VALUE_EV)) << c.envmap_shift) +
                               uint32_t(s.integer(VALUE_EU));
        p.envel = c.envmap[index < c.envmap_last ? index : c.envmap_last];
    }
    if constexpr (F::dest) p.dest = *dest;
    if constexpr (F::colour) {
        p.colour[0] = int32_t(s.q[VALUE_R]);
        p.colour[1] = int32_t(s.q[VALUE_G]);
        p.colour[2] = int32_t(s.q[VALUE_B]);
    }
    return p;
}

// Whether adding dw to w one step at a time, up to n times, rounds nowhere.
// Then every partial sum is exactly w + k dw, whatever the order of the
// additions, and a run can be stepped several pixels at a time. Both are
// multiples of 2^e, the lower of their lowest set bits; the sums stay
// exact while below 2^(53 + e) (one bit is kept against the rounding of
// the bound itself).
inline int lowest_bit_exponent(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int biased = int(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t mantissa = biased ? fraction | (uint64_t(1) << 52) : fraction;
    return std::countr_zero(mantissa) + (biased ? biased : 1) - 1075;
}

inline bool steps_are_exact(double w, double dw, int32_t n) {
    if (!std::isfinite(w) || !std::isfinite(dw)) return false;
    int e = INT32_MAX;
    if (w != 0) e = lowest_bit_exponent(w);
    if (dw != 0) e = std::min(e, lowest_bit_exponent(dw));
    if (e == INT32_MAX) return true;
    const int limit = 52 + e;  // 2^limit, built from its bits (normal range only)
    if (limit < -1022) return false;
    const double power = std::bit_cast<double>(uint64_t(std::min(limit, 1000) + 1023) << 52);
    return std::fabs(w) + double(n) * std::fabs(dw) < power;
}

// The singles w for which w + k dw is exact in double for k = 0 to n + 2
// (n >= 0), dw a single, as a window of w's biased exponents: w normal,
// both whole multiples of the last place of the one with the lower
// exponent, and with exponents at most 29 - bit_width(n + 3) apart the
// sums stay below 2^53 of those. Then w + k dw is what stepping w by dw k
// times gives.
struct ExactSteps {
    uint32_t low = 256, size = 0;  // exponents low to low + size; none by default
    bool hold_for(float w) const { return (std::bit_cast<uint32_t>(w) >> 23 & 255) - low <= size; }
};

inline ExactSteps exact_steps(float dw, int32_t n) {
    const int ed = int(std::bit_cast<uint32_t>(dw) >> 23) & 255;
    if (dw == 0) return {1, 253};
    const int apart = 29 - std::bit_width(uint32_t(n + 3));
    if (ed == 0 || ed == 255 || apart < 0) return {};
    const int low = std::max(1, ed - apart), high = std::min(254, ed + apart);
    return {uint32_t(low), uint32_t(high - low)};
}

inline bool single_steps_are_exact(float w, float dw, int32_t n) { return exact_steps(dw, n).hold_for(w); }

#if MG_SSE2
// ---- Four-pixel stages: the stages above on four pixels at once, a pixel
// to each 32-bit lane and a channel to each byte. Each gives the channel
// bytes its one-pixel stage gives; the fourth byte is set last. Stages
// that read the level or alpha tables have no four-pixel form.

// The 16.16 values of four neighbouring pixels.
struct QuadValues {
    __m128i q[VALUE_COUNT];
    __m128i light() const;       // light_level of the colours, as channel bytes
    __m128i light_half() const;  // light_half likewise
};

inline __m128i bytes_of(uint32_t b) { return _mm_set1_epi32(int(b)); }

// x >> 1 in every byte. WebAssembly has the byte shift itself (and LLVM
// 14's wasm back end loops forever on the masked form in some formulas).
inline __m128i byte_halves(__m128i x) {
#if MG_SSE2_X86
    return _mm_and_si128(_mm_srli_epi32(x, 1), bytes_of(0x7F7F7F7Fu));
#else
    return __m128i(wasm_u8x16_shr(v128_t(x), 1));
#endif
}

// (a + b) >> 1 in every byte, without the carry out of it.
inline __m128i byte_means_down(__m128i a, __m128i b) {
    return _mm_add_epi8(_mm_and_si128(a, b), byte_halves(_mm_xor_si128(a, b)));
}

// (a * b) >> Shift in every byte, b below 128.
template <int Shift>
inline __m128i byte_products(__m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_packus_epi16(_mm_srli_epi16(lo, Shift), _mm_srli_epi16(hi, Shift));
}

// light_level of the three colours, as the channel bytes of a pixel.
inline __m128i light_bytes(const QuadValues& s) {
    return _mm_or_si128(
        _mm_or_si128(_mm_and_si128(s.q[VALUE_R], bytes_of(0x00FF0000u)),
                     _mm_and_si128(_mm_srli_epi32(s.q[VALUE_G], 8), bytes_of(0x0000FF00u))),
        _mm_and_si128(_mm_srli_epi32(s.q[VALUE_B], 16), bytes_of(0x000000FFu)));
}

// light_half likewise.
inline __m128i light_half_bytes(const QuadValues& s) {
    return _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(s.q[VALUE_R], 1), bytes_of(0x007F0000u)),
                     _mm_and_si128(_mm_srli_epi32(s.q[VALUE_G], 9), bytes_of(0x00007F00u))),
        _mm_and_si128(_mm_srli_epi32(s.q[VALUE_B], 17), bytes_of(0x0000007Fu)));
}

inline __m128i QuadValues::light() const { return light_bytes(*this); }
inline __m128i QuadValues::light_half() const { return light_half_bytes(*this); }

// The words of four pixels' formula, as PixelSources for one.
template <class Values>
struct QuadSourcesOf {
    __m128i texel, envel, dest;
    const Values& values;
};
using QuadSources = QuadSourcesOf<QuadValues>;

template <class Stage>
struct Quad {
    static constexpr bool available = false;
};

template <>
struct Quad<Surface<SpanSurface::rgb, MapsMix::none>> {
    static constexpr bool available = true;
    template <class P>
    static __m128i value(const P& p) { return p.values.light(); }
};
template <>
struct Quad<Surface<SpanSurface::tex, MapsMix::none>> {
    static constexpr bool available = true;
    template <class P>
    static __m128i value(const P& p) { return p.texel; }
};
template <>
struct Quad<Surface<SpanSurface::env, MapsMix::none>> {
    static constexpr bool available = true;
    template <class P>
    static __m128i value(const P& p) { return p.envel; }
};
template <MapsMix M>
struct Quad<Surface<SpanSurface::texenv, M>> {
    static constexpr bool available = Quad<Maps<M>>::available;
    template <class P>
    static __m128i value(const P& p) { return Quad<Maps<M>>::mix(p.texel, p.envel); }
};

template <>
struct Quad<Maps<MapsMix::add>> {
    static constexpr bool available = true;
    static __m128i mix(__m128i t, __m128i e) { return _mm_adds_epu8(t, e); }
};
template <>
struct Quad<Maps<MapsMix::texsubenv>> {
    static constexpr bool available = true;
    static __m128i mix(__m128i t, __m128i e) { return _mm_subs_epu8(t, e); }
};
template <>
struct Quad<Maps<MapsMix::envsubtex>> {
    static constexpr bool available = true;
    static __m128i mix(__m128i t, __m128i e) { return _mm_subs_epu8(e, t); }
};
template <>
struct Quad<Maps<MapsMix::blend50>> {
    static constexpr bool available = true;
    static __m128i mix(__m128i t, __m128i e) { return _mm_add_epi8(byte_halves(t), byte_halves(e)); }
};
template <>
struct Quad<Maps<MapsMix::blend50_sum_halved>> {
    static constexpr bool available = true;
    static __m128i mix(__m128i t, __m128i e) { return byte_means_down(t, e); }
};

template <>
struct Quad<Light<LightMix::none>> {
    static constexpr bool available = true;
    template <class V>
    static __m128i apply(__m128i m, const V&) { return m; }
};
template <>
struct Quad<Light<LightMix::ladd>> {
    static constexpr bool available = true;
    template <class V>
    static __m128i apply(__m128i m, const V& s) { return _mm_adds_epu8(m, s.light()); }
};
template <>
struct Quad<Light<LightMix::lsub>> {
    static constexpr bool available = true;
    template <class V>
    static __m128i apply(__m128i m, const V& s) { return _mm_subs_epu8(m, s.light()); }
};
template <>
struct Quad<Light<LightMix::l50>> {
    static constexpr bool available = true;
    template <class V>
    static __m128i apply(__m128i m, const V& s) {
        return _mm_add_epi8(byte_halves(m), byte_halves(s.light()));
    }
};
template <>
struct Quad<Light<LightMix::l50_sum_halved>> {
    static constexpr bool available = true;
    template <class V>
    static __m128i apply(__m128i m, const V& s) { return byte_means_down(m, s.light()); }
};
template <>
struct Quad<Light<LightMix::l3ds>> {
    static constexpr bool available = true;
    template <class V>
    static __m128i apply(__m128i m, const V& s) {
        return byte_products<6>(byte_halves(m), s.light_half());
    }
};
template <>
struct Quad<Light<LightMix::l3ds_full_product>> {
    static constexpr bool available = true;
    template <class V>
    static __m128i apply(__m128i m, const V& s) { return byte_products<7>(m, s.light_half()); }
};

template <>
struct Quad<Level<LevelMix::none>> {
    static constexpr bool available = true;
    static __m128i apply(__m128i x, __m128i) { return x; }
};
template <>
struct Quad<Level<LevelMix::t50>> {
    static constexpr bool available = true;
    static __m128i apply(__m128i x, __m128i d) { return _mm_add_epi8(byte_halves(x), byte_halves(d)); }
};
template <>
struct Quad<Level<LevelMix::glow>> {
    static constexpr bool available = true;
    static __m128i apply(__m128i x, __m128i d) { return _mm_adds_epu8(x, d); }
};

template <SpanSurface S>
struct Quad<Fourth<FourthByte::zero, S>> {
    static constexpr bool available = true;
    template <class P>
    static __m128i byte(const P&) { return _mm_setzero_si128(); }
};
template <SpanSurface S>
struct Quad<Fourth<FourthByte::texel, S>> {  // of the surface's own picture
    static constexpr bool available = true;
    template <class P>
    static __m128i byte(const P& p) {
        return _mm_and_si128(S == SpanSurface::env ? p.envel : p.texel, bytes_of(0xFF000000u));
    }
};

template <class S, class L, class V, class Fo>
struct Quad<ChannelFormula<S, L, V, Fo>> {
    static constexpr bool available =
        Quad<S>::available && Quad<L>::available && Quad<V>::available && Quad<Fo>::available;
    template <class P>
    static __m128i pixels(const SpanContext&, const P& p) {
        const __m128i m = Quad<S>::value(p);
        const __m128i x = Quad<L>::apply(m, p.values);
        const __m128i channels = Quad<V>::apply(x, p.dest);
        return _mm_or_si128(_mm_and_si128(channels, bytes_of(0x00FFFFFFu)), Quad<Fo>::byte(p));
    }
};
template <>
struct Quad<FlatFormula> {
    static constexpr bool available = true;
    template <class P>
    static __m128i pixels(const SpanContext& c, const P&) { return bytes_of(c.flat_colour); }
};

// Whether a formula has a four-pixel path.
template <class F>
constexpr bool kHasQuadPath = Quad<F>::available;

// The words read at four indices, taken out two to a 64-bit register.
template <class Read>
inline __m128i gather(__m128i index, Read read) {
    const uint64_t index01 = uint64_t(_mm_cvtsi128_si64(index));
    const uint64_t index23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
    auto one = [&](uint64_t i) { return _mm_cvtsi32_si128(int(read(uint32_t(i)))); };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(one(index01), one(index01 >> 32)),
                              _mm_unpacklo_epi32(one(index23), one(index23 >> 32)));
}

// Where the four-pixel rounds leave the run: the first column left to the
// one-pixel loop and w stepped to it.
struct QuadsEnd {
    int32_t x;
    double w;
};

// The constants of the four-pixel texel and map look-ups.
struct QuadFetch {
    // Per pixel the 16-bit pair (column, row) = the integer parts of u and
    // v masked; one multiply-add with (1, 2^shift) gives the texel index.
    __m128i high_half, masks, weights;
    // The environment map index, compared without sign by moving both
    // sides down by 2^31.
    __m128i envmap_shift, sign, envmap_last, envmap_last_signed;

    template <class F>
    static QuadFetch of(const SpanContext& c) {
        const __m128i sign = _mm_set1_epi32(INT32_MIN);
        const __m128i envmap_last = _mm_set1_epi32(int(c.envmap_last));
        // Only a texture's shift is in range; other members never read weights.
        return {_mm_set1_epi32(int(0xFFFF0000u)), _mm_set1_epi32(c.row_mask << 16 | c.column_mask),
                _mm_set1_epi32(F::texture ? int(1u << (16 + c.texture_shift) | 1u) : 0),
                _mm_cvtsi32_si128(c.envmap_shift), sign, envmap_last, _mm_xor_si128(envmap_last, sign)};
    }

    // Textures too large for 16-bit texel coordinates stay with the
    // one-pixel loop.
    template <class F>
    static bool fits(const SpanContext& c) {
        if constexpr (F::texture)
            if (uint32_t(c.column_mask) > 32767u || uint32_t(c.row_mask) > 32767u ||
                uint32_t(c.texture_shift) > 14u)
                return false;
        if constexpr (F::envmap)
            if (uint32_t(c.envmap_shift) > 31u) return false;
        return true;
    }

    template <class F>
    QuadSources sources(const SpanContext& c, const QuadValues& lanes) const {
        QuadSources p{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), lanes};
        if constexpr (F::texture) {
            const __m128i pairs = _mm_or_si128(_mm_srli_epi32(lanes.q[VALUE_U], 16),
                                               _mm_and_si128(lanes.q[VALUE_V], high_half));
            // Indices are below 2^31: two to a 64-bit word.
            const __m128i index = _mm_madd_epi16(_mm_and_si128(pairs, masks), weights);
            p.texel = gather(index, [&](uint32_t i) { return c.texture[i]; });
        }
        if constexpr (F::envmap) {
            const __m128i row = _mm_sll_epi32(_mm_srai_epi32(lanes.q[VALUE_EV], 16), envmap_shift);
            const __m128i index = _mm_add_epi32(row, _mm_srai_epi32(lanes.q[VALUE_EU], 16));
            const __m128i inside =
                _mm_cmplt_epi32(_mm_xor_si128(index, sign), envmap_last_signed);
            const __m128i clamped =
                _mm_or_si128(_mm_and_si128(inside, index), _mm_andnot_si128(inside, envmap_last));
            p.envel = gather(clamped, [&](uint32_t i) { return c.envmap[i]; });
        }
        return p;
    }
};

// Four pixels a round from column x while four remain. The values and
// the constants are its own copies, so that the caller's stay in registers.
template <class F, bool WritesDepth>
[[gnu::noinline]] QuadsEnd paint_quads(SpanValues<F> values, double w, double dw, double bias, int32_t x,
                     int32_t end, int32_t* depth, uint32_t* out, const uint32_t* in) {
    const SpanContext c = span_context(raster_state);
    const int32_t quads = (end - x) >> 2;
    if (!QuadFetch::fits<F>(c)) return {x, w};

    QuadValues lanes;
    __m128i lane_steps[VALUE_COUNT];
    for (int k = 0; k < VALUE_COUNT; ++k)
        if (uses_value<F>(k)) {
            const uint32_t q = values.q[k], dq = values.dq[k];
            lanes.q[k] = _mm_setr_epi32(int(q), int(q + dq), int(q + 2 * dq), int(q + 3 * dq));
            lane_steps[k] = _mm_set1_epi32(int(4 * dq));
        }
    const QuadFetch fetch = QuadFetch::of<F>(c);
    auto sources = [&]() { return fetch.sources<F>(c, lanes); };
    const int32_t stop = x + 4 * quads;
    // How the four w of a round are made. Exact: w + k dw for k = 0 to 3,
    // stepped by 4 dw, which steps_are_exact allows; when w + bias and its
    // own steps are exact too, w + bias + k dw is what the test compares,
    // and the bias is added once (Folded). Otherwise w is stepped one
    // pixel at a time with its roundings, as the one-pixel loop steps it.
    enum WSteps { kFolded, kExact, kOneByOne };
    auto run = [&]<int Steps>(std::integral_constant<int, Steps>, double start) {
        __m128d w01 = _mm_setr_pd(start, start + dw), w23 = _mm_setr_pd(start + 2 * dw, start + 3 * dw);
        const __m128d w_step = _mm_set1_pd(4 * dw), bias2 = _mm_set1_pd(bias);
        double next_w = start;
        for (; x < stop; x += 4) {
            if constexpr (Steps == kOneByOne) {
                const double w0 = next_w, w1 = w0 + dw, w2 = w1 + dw, w3 = w2 + dw;
                next_w = w3 + dw;
                w01 = _mm_setr_pd(w0, w1);
                w23 = _mm_setr_pd(w2, w3);
            }
            const __m128 z01 = _mm_cvtpd_ps(Steps == kFolded ? w01 : _mm_add_pd(w01, bias2));
            const __m128 z23 = _mm_cvtpd_ps(Steps == kFolded ? w23 : _mm_add_pd(w23, bias2));
            const __m128i z = _mm_castps_si128(_mm_movelh_ps(z01, z23));
            auto* depth4 = reinterpret_cast<__m128i*>(depth + x);
            const int pass =
                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(z, _mm_loadu_si128(depth4))));
            if (pass) {
                QuadSources p = sources();
                if constexpr (F::dest) p.dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                const __m128i pixels = Quad<F>::pixels(c, p);
                if (pass == 15) {
                    if constexpr (WritesDepth) _mm_storeu_si128(depth4, z);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
                } else {
                    alignas(16) int32_t zs[4];
                    alignas(16) uint32_t ps[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(zs), z);
                    _mm_store_si128(reinterpret_cast<__m128i*>(ps), pixels);
                    for (int k = 0; k < 4; ++k)
                        if (pass & (1 << k)) {
                            if constexpr (WritesDepth) depth[x + k] = zs[k];
                            out[x + k] = ps[k];
                        }
                }
            }
            for (int k = 0; k < VALUE_COUNT; ++k)
                if (uses_value<F>(k)) lanes.q[k] = _mm_add_epi32(lanes.q[k], lane_steps[k]);
            if constexpr (Steps != kOneByOne) {
                w01 = _mm_add_pd(w01, w_step);
                w23 = _mm_add_pd(w23, w_step);
            }
        }
        return next_w;
    };
    if (!steps_are_exact(w, dw, end - x)) {
        const double stepped = run(std::integral_constant<int, kOneByOne>{}, w);
        return {x, stepped};
    }
    const double biased = w + bias;
    const double part = biased - w;
    const bool bias_exact = (w - (biased - part)) + (bias - part) == 0;  // the sum's error
    if (bias_exact && steps_are_exact(biased, dw, end - x))
        run(std::integral_constant<int, kFolded>{}, biased);
    else
        run(std::integral_constant<int, kExact>{}, w);
    return {x, w + double(4 * quads) * dw};
}

// ---- One pixel at a time with the four-pixel stages, the pixel in lane 0.
// The values step in two registers; the texel and map indices and the
// depth test are the one-pixel loop's own.

struct LaneValues {
    __m128i maps;     // u, v, eu, ev
    __m128i colours;  // b, g, r, 0
    // The colours' bits 16 to 23 (or 17 to 23) moved to bytes 0, 1 and 2
    // of lane 0, as light_bytes places them.
    __m128i light() const {
        const __m128i levels = _mm_and_si128(_mm_srli_epi32(colours, 16), _mm_set1_epi32(255));
        return _mm_packus_epi16(_mm_packs_epi32(levels, levels), levels);
    }
    __m128i light_half() const {
        const __m128i halves = _mm_and_si128(_mm_srli_epi32(colours, 17), _mm_set1_epi32(127));
        return _mm_packus_epi16(_mm_packs_epi32(halves, halves), halves);
    }
};

// The values a formula reads, in their lanes (the others 0).
template <class F, class Word>
inline LaneValues lane_values(const Word* q) {
    auto used = [&](int k) { return uses_value<F>(k) ? int(q[k]) : 0; };
    return {_mm_setr_epi32(used(VALUE_U), used(VALUE_V), used(VALUE_EU), used(VALUE_EV)),
            _mm_setr_epi32(used(VALUE_B), used(VALUE_G), used(VALUE_R), 0)};
}

// The low 32 bits of v * n in every lane, as 32-bit words multiply.
inline __m128i lane_times(__m128i v, uint32_t n) {
    const __m128i factor = _mm_set1_epi32(int(n));
    const __m128i even = _mm_mul_epu32(v, factor);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), factor);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// s stepped n pixels (wrapping), as SpanValues::skip steps.
inline LaneValues lane_skip(const LaneValues& s, const LaneValues& step, uint32_t n) {
    return {_mm_add_epi32(s.maps, lane_times(step.maps, n)),
            _mm_add_epi32(s.colours, lane_times(step.colours, n))};
}

// The lanes back into the words of the values F reads.
template <class F>
inline void store_lane_values(const LaneValues& s, int32_t* q) {
    alignas(16) int32_t maps[4], colours[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(maps), s.maps);
    _mm_store_si128(reinterpret_cast<__m128i*>(colours), s.colours);
    const int32_t words[VALUE_COUNT] = {maps[0], maps[1], maps[2], maps[3],
                                        colours[2], colours[1], colours[0]};
    for (int k = 0; k < VALUE_COUNT; ++k)
        if (uses_value<F>(k)) q[k] = words[k];
}

template <class F>
inline QuadSourcesOf<LaneValues> lane_sources(const SpanContext& c, const LaneValues& s,
                                              const uint32_t* dest) {
    QuadSourcesOf<LaneValues> p{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), s};
    if constexpr (F::texture) {
        const uint64_t uv = uint64_t(_mm_cvtsi128_si64(s.maps));
        const int32_t row = (int32_t(uint32_t(uv >> 32)) >> 16) & c.row_mask;
        const int32_t column = (int32_t(uint32_t(uv)) >> 16) & c.column_mask;
        p.texel = _mm_cvtsi32_si128(int(c.texture[(row << c.texture_shift) + column]));
    }
    if constexpr (F::envmap) {
        const uint64_t e = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s.maps, s.maps)));
        const uint32_t index = (uint32_t(int32_t(uint32_t(e >> 32)) >> 16) << c.envmap_shift) +
                               uint32_t(int32_t(uint32_t(e)) >> 16);
        p.envel = _mm_cvtsi32_si128(int(c.envmap[index < c.envmap_last ? index : c.envmap_last]));
    }
    if constexpr (F::dest) p.dest = _mm_cvtsi32_si128(int(*dest));
    return p;
}

template <class F, bool WritesDepth>
[[gnu::always_inline]] inline void paint_lane_pixels(const SpanContext& c, LaneValues s,
                                                     const LaneValues& step, double w, double dw,
                                                     double bias, int32_t x, int32_t end,
                                                     int32_t* depth, uint32_t* out,
                                                     const uint32_t* in) {
    for (; x < end; ++x) {
        const int32_t z = std::bit_cast<int32_t>(single(w + bias));
        if (z > depth[x]) {
            if constexpr (WritesDepth) depth[x] = z;
            out[x] = uint32_t(_mm_cvtsi128_si32(Quad<F>::pixels(c, lane_sources<F>(c, s, in + x))));
        }
        s.maps = _mm_add_epi32(s.maps, step.maps);
        s.colours = _mm_add_epi32(s.colours, step.colours);
        w += dw;
    }
}

#else
template <class F>
constexpr bool kHasQuadPath = false;
#endif

// What every row of a run of spans shares: the constants and the target.
// Copied out of raster_state so that pixel stores do not make the
// compiler reload them.
struct SpanTarget {
    SpanContext c;
    double bias;
    int32_t width;
    int32_t* depth;          // row 0
    uint32_t* out;
    const uint32_t* in;
};

inline SpanTarget span_target(const RasterState& rs) {
    return {span_context(rs), rs.depth_bias, rs.width, rs.depth, rs.write_pixels, rs.read_pixels};
}

// One row: the columns from the rounded-up left_x to the rounded-up
// right_x (exclusive), clipped to the target.
template <class F, bool WritesDepth, bool QuadPath = kHasQuadPath<F>>
[[gnu::always_inline]] inline void paint_row(const SpanTarget& t, float dwdx, const int32_t* dqdx, int32_t left_x,
                      int32_t right_x, float left_w, const int32_t* left_q, int32_t row_offset) {
    int32_t first = int32_t(uint32_t(left_x) + 0xFFFFu) >> 16;
    int32_t end = int32_t(uint32_t(right_x) + 0xFFFFu) >> 16;

    // The left edge's values stand for the first pixel as they are; only a
    // run starting left of the target is advanced to column 0. w is carried
    // in double and rounded to single with the bias for the test.
    SpanValues<F> values(left_q, dqdx);
    const double dw = dwdx;
    double w = left_w;
    if (first < 0) {
        values.skip(uint32_t(-first));
        w += double(-first) * dw;
        first = 0;
    }
    if (end >= t.width) end = t.width;
    if (first >= end) return;

    const SpanContext& c = t.c;
    const double bias = t.bias;
    int32_t* depth = t.depth + row_offset;
    uint32_t* out = t.out + row_offset;
    const uint32_t* in = t.in + row_offset;
    int32_t x = first;
#if MG_SSE2
    if constexpr (QuadPath) {
        // Below two rounds the set-up costs more than the rounds save.
        if (end - x >= 8 && span_four_pixel_paths) {
            const QuadsEnd left = paint_quads<F, WritesDepth>(values, w, dw, bias, x, end, depth, out, in);
            values.skip(uint32_t(left.x - x));
            x = left.x;
            w = left.w;
        }
        if (span_four_pixel_paths) {
            paint_lane_pixels<F, WritesDepth>(c, lane_values<F>(values.q), lane_values<F>(values.dq),
                                              w, dw, bias, x, end, depth, out, in);
            return;
        }
    }
#endif
    for (; x < end; ++x) {
        const int32_t z = std::bit_cast<int32_t>(single(w + bias));
        if (z > depth[x]) {
            if constexpr (WritesDepth) depth[x] = z;
            out[x] = F::pixel(c, fetch<F>(c, values, in + x));
        }
        values.step();
        w += dw;
    }
}

#if MG_SSE2
// ---- The rows of the lane walk: four pixels a round from the row's first
// column, the last round's pixels past the row's end masked off, while a
// round lies inside the target's row (it reads and writes back all four
// pixels); the rest one pixel at a time.

// What the rows of a section share.
struct RoundRows {
    QuadFetch fetch;
    __m128i offsets[VALUE_COUNT];  // 0, dq, 2 dq and 3 dq of the values read
    __m128i round[VALUE_COUNT];    // 4 dq
    bool fits;                     // QuadFetch::fits
    ExactSteps exact;              // for runs as wide as the target
    __m128d w_offsets01, w_offsets23;  // 0 and dw, 2 dw and 3 dw
    __m128d w_round, bias;             // 4 dw; the depth bias
};

// Value k of s in every lane.
inline __m128i value_in_lanes(const LaneValues& s, int k) {
    switch (k) {
        case VALUE_U: return _mm_shuffle_epi32(s.maps, 0x00);
        case VALUE_V: return _mm_shuffle_epi32(s.maps, 0x55);
        case VALUE_EU: return _mm_shuffle_epi32(s.maps, 0xAA);
        case VALUE_EV: return _mm_shuffle_epi32(s.maps, 0xFF);
        case VALUE_R: return _mm_shuffle_epi32(s.colours, 0xAA);
        case VALUE_G: return _mm_shuffle_epi32(s.colours, 0x55);
        default: return _mm_shuffle_epi32(s.colours, 0x00);
    }
}

template <class F>
inline RoundRows round_rows(const SpanTarget& t, const LaneValues& step, float dw) {
    const SpanContext& c = t.c;
    const double step_w = dw;
    RoundRows r{QuadFetch::of<F>(c), {}, {}, QuadFetch::fits<F>(c), exact_steps(dw, t.width),
                _mm_setr_pd(0, step_w), _mm_setr_pd(2 * step_w, 3 * step_w), _mm_set1_pd(4 * step_w),
                _mm_set1_pd(t.bias)};
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), high = _mm_setr_epi32(0, 0, -1, -1);
    for (int k = 0; k < VALUE_COUNT; ++k)
        if (uses_value<F>(k)) {
            const __m128i d = value_in_lanes(step, k), d2 = _mm_add_epi32(d, d);
            r.offsets[k] = _mm_add_epi32(_mm_and_si128(d, odd), _mm_and_si128(d2, high));
            r.round[k] = _mm_add_epi32(d2, d2);
        }
    return r;
}

inline __m128i lanes_where(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Columns x to end - 1 of a row (depth, out and in at its column 0), w
// and s the values at x; Exact: w and dw step exactly (ExactSteps).
template <class F, bool WritesDepth, bool Exact>
[[gnu::always_inline]] inline void paint_rounds(const SpanTarget& t, const RoundRows& r, LaneValues s,
                                                const LaneValues& step, double w, double dw,
                                                int32_t x, int32_t end, int32_t* depth,
                                                uint32_t* out, const uint32_t* in) {
    const SpanContext& c = t.c;
    QuadValues lanes;
    for (int k = 0; k < VALUE_COUNT; ++k)
        if (uses_value<F>(k)) lanes.q[k] = _mm_add_epi32(value_in_lanes(s, k), r.offsets[k]);
    const __m128i columns = _mm_setr_epi32(0, 1, 2, 3);
    const __m128d bias2 = r.bias, w_round = r.w_round;
    __m128d w01 = _mm_add_pd(_mm_set1_pd(w), r.w_offsets01);
    __m128d w23 = _mm_add_pd(_mm_set1_pd(w), r.w_offsets23);
    const int32_t first = x;
    const int32_t stop = std::min(end, t.width - 3);
    for (; x < stop; x += 4) {
        if constexpr (!Exact) {
            const double w0 = w, w1 = w0 + dw, w2 = w1 + dw, w3 = w2 + dw;
            w = w3 + dw;
            w01 = _mm_setr_pd(w0, w1);
            w23 = _mm_setr_pd(w2, w3);
        }
        const __m128 z01 = _mm_cvtpd_ps(_mm_add_pd(w01, bias2));
        const __m128 z23 = _mm_cvtpd_ps(_mm_add_pd(w23, bias2));
        const __m128i z = _mm_castps_si128(_mm_movelh_ps(z01, z23));
        auto* depth4 = reinterpret_cast<__m128i*>(depth + x);
        const __m128i old_depth = _mm_loadu_si128(depth4);
        const __m128i pass = _mm_and_si128(_mm_cmpgt_epi32(z, old_depth),
                                           _mm_cmpgt_epi32(_mm_set1_epi32(end - x), columns));
        if (_mm_movemask_ps(_mm_castsi128_ps(pass))) {
            QuadSources p = r.fetch.sources<F>(c, lanes);
            if constexpr (F::dest) p.dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i pixels = Quad<F>::pixels(c, p);
            auto* out4 = reinterpret_cast<__m128i*>(out + x);
            _mm_storeu_si128(out4, lanes_where(pass, pixels, _mm_loadu_si128(out4)));
            if constexpr (WritesDepth) _mm_storeu_si128(depth4, lanes_where(pass, z, old_depth));
        }
        for (int k = 0; k < VALUE_COUNT; ++k)
            if (uses_value<F>(k)) lanes.q[k] = _mm_add_epi32(lanes.q[k], r.round[k]);
        if constexpr (Exact) {
            w01 = _mm_add_pd(w01, w_round);
            w23 = _mm_add_pd(w23, w_round);
        }
    }
    if (x >= end) return;
    // The last columns of the target.
    if constexpr (Exact) w = _mm_cvtsd_f64(w01);
    paint_lane_pixels<F, WritesDepth>(c, lane_skip(s, step, uint32_t(x - first)), step, w, dw, t.bias,
                                      x, end, depth, out, in);
}

// One row as paint_row paints it with the four-pixel paths on, the left
// end's values in lanes.
template <class F, bool WritesDepth>
[[gnu::always_inline]] inline void paint_lane_row(const SpanTarget& t, const RoundRows& rounds,
                                                  const LaneValues& step, double dw, int32_t left_x,
                                                  int32_t right_x, float left_w,
                                                  const LaneValues& left, int32_t row_offset) {
    int32_t first = int32_t(uint32_t(left_x) + 0xFFFFu) >> 16;
    int32_t end = int32_t(uint32_t(right_x) + 0xFFFFu) >> 16;
    LaneValues s = left;
    double w = left_w;
    const bool w_is_left_w = first >= 0;
    if (first < 0) {
        s = lane_skip(s, step, uint32_t(-first));
        w += double(-first) * dw;
        first = 0;
    }
    if (end >= t.width) end = t.width;
    if (first >= end) return;

    int32_t* depth = t.depth + row_offset;
    uint32_t* out = t.out + row_offset;
    const uint32_t* in = t.in + row_offset;
    if (!rounds.fits) {
        paint_lane_pixels<F, WritesDepth>(t.c, s, step, w, dw, t.bias, first, end, depth, out, in);
        return;
    }
    if (w_is_left_w && rounds.exact.hold_for(left_w))
        paint_rounds<F, WritesDepth, true>(t, rounds, s, step, w, dw, first, end, depth, out, in);
    else
        paint_rounds<F, WritesDepth, false>(t, rounds, s, step, w, dw, first, end, depth, out, in);
}

// The rows of a section of e, as walk_rows steps them with paint_row, the
// left edge's values stepped in lanes (step, left_step and left: the
// lanes of the dqdx, left_q_step and left_q walk_rows reads, which e's
// need not hold); e is left as walk_rows leaves it but for left_q, which
// is left in left.
template <class F, bool WritesDepth>
[[gnu::always_inline]] inline void walk_lane_rows(const SpanTarget& t, RasterEdges& e,
                                                  const LaneValues& step,
                                                  const LaneValues& left_step, LaneValues& left) {
    const double dw = e.dwdx;
    int32_t left_x = e.left_x, right_x = e.right_x, row_offset = e.row_offset;
    float left_w = e.left_w;
    int32_t row = e.row;
    const RoundRows rounds = round_rows<F>(t, step, e.dwdx);
    for (; row < e.end_row; ++row) {
        paint_lane_row<F, WritesDepth>(t, rounds, step, dw, left_x, right_x, left_w, left, row_offset);
        row_offset += t.width;
        left_x = fixed_add(left_x, e.left_x_step);
        right_x = fixed_add(right_x, e.right_x_step);
        left.maps = _mm_add_epi32(left.maps, left_step.maps);
        left.colours = _mm_add_epi32(left.colours, left_step.colours);
        left_w = single(double(left_w) + e.left_w_step);
    }
    e.row = row;
    e.row_offset = row_offset;
    e.left_x = left_x;
    e.right_x = right_x;
    e.left_w = left_w;
}
#endif

// A member's formula and depth rule.
template <SpanRecipe R>
struct Member {
    using Formula = FormulaOf<R>;
    static constexpr bool writes_depth = R.depth == DepthWrite::write;
};

}  // namespace span_frame

#include "raster/span.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__) && defined(__x86_64__)
#define MG_SPAN_SSE2 1
#include <emmintrin.h>
#else
#define MG_SPAN_SSE2 0
#endif

#include "raster/fixed.h"
#include "raster/raster_state.h"

// One frame (clipping, depth test, stepping) and one pixel formula per
// member, composed from small stages: the surface value m of a channel,
// the light mix giving x, the level mix with the destination, and the rule
// for the fourth byte. Each stage is written once; a member is a choice of
// stages, so no inner loop tests a material setting.

namespace {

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

SpanContext span_context(const RasterState& rs) {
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

// ---- Surface: m per channel from t, e and the channel's colour.

struct SurfaceRgb {
    static constexpr bool texture = false, envmap = false, colour = true;
    static int value(const SpanContext&, int, int, int32_t colour) { return light_level(colour); }
};

struct SurfaceTex {
    static constexpr bool texture = true, envmap = false, colour = false;
    static int value(const SpanContext&, int t, int, int32_t) { return t; }
};

struct SurfaceEnv {
    static constexpr bool texture = false, envmap = true, colour = false;
    static int value(const SpanContext&, int, int e, int32_t) { return e; }
};

template <class MapsMix>
struct SurfaceTexEnv {
    static constexpr bool texture = true, envmap = true, colour = false;
    static int value(const SpanContext& c, int t, int e, int32_t) { return MapsMix::mix(c, t, e); }
};

// ---- Maps mix of t and e.

struct MapsAdd {
    static int mix(const SpanContext& c, int t, int e) { return c.add_clamp[t + e]; }
};
struct MapsTexSubEnv {
    static int mix(const SpanContext& c, int t, int e) { return c.diff_clamp[255 + t - e]; }
};
struct MapsEnvSubTex {
    static int mix(const SpanContext& c, int t, int e) { return c.diff_clamp[255 + e - t]; }
};
struct MapsBlend50 {  // halves summed
    static int mix(const SpanContext&, int t, int e) { return (t >> 1) + (e >> 1); }
};
struct MapsBlend50Sum {  // sum halved
    static int mix(const SpanContext&, int t, int e) { return (t + e) >> 1; }
};
struct MapsAlphaBlend {  // t weighted by 1 - f, e by f
    static int mix(const SpanContext& c, int t, int e) { return t + c.alpha[e] - c.alpha[t]; }
};

// ---- Light mix of m with the channel's light.

struct LightNone {
    static constexpr bool colour = false;
    static int apply(const SpanContext&, int m, int32_t) { return m; }
};
struct LightAdd {
    static constexpr bool colour = true;
    static int apply(const SpanContext& c, int m, int32_t l) { return c.add_clamp[m + light_level(l)]; }
};
struct LightSub {
    static constexpr bool colour = true;
    static int apply(const SpanContext& c, int m, int32_t l) {
        return c.diff_clamp[255 + m - light_level(l)];
    }
};
struct Light50 {  // halves summed
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return (m >> 1) + (light_level(l) >> 1); }
};
struct Light50Sum {  // sum halved
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return (m + light_level(l)) >> 1; }
};
struct Light3ds {
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return ((m >> 1) * light_half(l)) >> 6; }
};
struct Light3dsFull {  // full product
    static constexpr bool colour = true;
    static int apply(const SpanContext&, int m, int32_t l) { return (m * light_half(l)) >> 7; }
};

// ---- Level mix of x with the destination channel d.

struct LevelNone {
    static constexpr bool dest = false;
    static int apply(const SpanContext&, int x, int) { return x; }
};
struct LevelT50 {
    static constexpr bool dest = true;
    static int apply(const SpanContext&, int x, int d) { return (x >> 1) + (d >> 1); }
};
struct LevelTlev {  // destination weighted by trasparency / 255
    static constexpr bool dest = true;
    static int apply(const SpanContext& c, int x, int d) { return x + c.level[d] - c.level[x]; }
};
struct LevelTlevSurface {  // surface weighted by trasparency / 255
    static constexpr bool dest = true;
    static int apply(const SpanContext& c, int x, int d) { return d + c.level[x] - c.level[d]; }
};
struct LevelGlow {  // added to the destination
    static constexpr bool dest = true;
    static int apply(const SpanContext& c, int x, int d) { return c.add_clamp[x + d]; }
};

// ---- The fourth byte of the stored pixel.

struct FourthZero {
    static uint32_t byte(const PixelSources&) { return 0; }
};
struct FourthTexel {
    static uint32_t byte(const PixelSources& p) { return p.texel & 0xFF000000u; }
};
struct FourthEnvel {
    static uint32_t byte(const PixelSources& p) { return p.envel & 0xFF000000u; }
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

    explicit SpanValues(const RasterEdges& e) {
        for (int k = 0; k < VALUE_COUNT; ++k)
            if (uses_value<F>(k)) {
                q[k] = uint32_t(e.left_q[k]);
                dq[k] = uint32_t(e.dqdx[k]);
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

// The formulas whose pixel is the texel as it is.
template <class F>
constexpr bool kPixelIsTexel = false;
template <>
constexpr bool kPixelIsTexel<ChannelFormula<SurfaceTex, LightNone, LevelNone, FourthTexel>> = true;

// Whether a formula has a four-pixel path.
template <class F>
constexpr bool kHasQuadPath = MG_SPAN_SSE2 && kPixelIsTexel<F>;

#if MG_SPAN_SSE2
// Four pixels a round from column x while four remain; returns the first
// column left to the one-pixel loop, with values and w stepped to it. Runs
// whose w steps would round stay with the one-pixel loop, and so do
// textures too large for 16-bit texel coordinates.
template <class F, bool WritesDepth>
int32_t paint_quads(const SpanContext& c, SpanValues<F>& values, double& w, double dw,
                    double bias, int32_t x, int32_t end, int32_t* depth, uint32_t* out) {
    const int32_t quads = (end - x) >> 2;
    if (quads == 0 || uint32_t(c.column_mask) > 32767u || uint32_t(c.row_mask) > 32767u ||
        uint32_t(c.texture_shift) > 14u || !steps_are_exact(w, dw, end - x))
        return x;
    const uint32_t du = values.dq[VALUE_U], dv = values.dq[VALUE_V];
    const uint32_t u0 = values.q[VALUE_U], v0 = values.q[VALUE_V];
    __m128i u = _mm_setr_epi32(int(u0), int(u0 + du), int(u0 + 2 * du), int(u0 + 3 * du));
    __m128i v = _mm_setr_epi32(int(v0), int(v0 + dv), int(v0 + 2 * dv), int(v0 + 3 * dv));
    const __m128i u_step = _mm_set1_epi32(int(4 * du)), v_step = _mm_set1_epi32(int(4 * dv));
    // Per pixel the 16-bit pair (column, row) = the integer parts of u and
    // v masked; one multiply-add with (1, 2^shift) gives the texel index.
    const __m128i high_half = _mm_set1_epi32(int(0xFFFF0000u));
    const __m128i masks = _mm_set1_epi32(c.row_mask << 16 | c.column_mask);
    const __m128i weights = _mm_set1_epi32(1 << (16 + c.texture_shift) | 1);
    const int32_t stop = x + 4 * quads;
    // Exact by steps_are_exact: w + k dw for k = 0 to 3, stepped by 4 dw.
    // When w + bias and its own steps are exact too, w + bias + k dw is
    // what the test compares, and the bias is added once.
    auto run = [&]<bool BiasFolded>(std::bool_constant<BiasFolded>, double start) {
        __m128d w01 = _mm_setr_pd(start, start + dw), w23 = _mm_setr_pd(start + 2 * dw, start + 3 * dw);
        const __m128d w_step = _mm_set1_pd(4 * dw), bias2 = _mm_set1_pd(bias);
        for (; x < stop; x += 4) {
            const __m128 z01 = _mm_cvtpd_ps(BiasFolded ? w01 : _mm_add_pd(w01, bias2));
            const __m128 z23 = _mm_cvtpd_ps(BiasFolded ? w23 : _mm_add_pd(w23, bias2));
            const __m128i z = _mm_castps_si128(_mm_movelh_ps(z01, z23));
            auto* depth4 = reinterpret_cast<__m128i*>(depth + x);
            const int pass =
                _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(z, _mm_loadu_si128(depth4))));
            if (pass) {
                const __m128i pairs = _mm_or_si128(_mm_srli_epi32(u, 16), _mm_and_si128(v, high_half));
                // Indices are below 2^31: two to a 64-bit word, taken apart
                // in general registers.
                const __m128i index = _mm_madd_epi16(_mm_and_si128(pairs, masks), weights);
                const uint64_t index01 = uint64_t(_mm_cvtsi128_si64(index));
                const uint64_t index23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
                auto texel = [&](uint64_t i) { return _mm_cvtsi32_si128(int(c.texture[i])); };
                const __m128i pixels = _mm_unpacklo_epi64(
                    _mm_unpacklo_epi32(texel(uint32_t(index01)), texel(index01 >> 32)),
                    _mm_unpacklo_epi32(texel(uint32_t(index23)), texel(index23 >> 32)));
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
            u = _mm_add_epi32(u, u_step);
            v = _mm_add_epi32(v, v_step);
            w01 = _mm_add_pd(w01, w_step);
            w23 = _mm_add_pd(w23, w_step);
        }
    };
    const double biased = w + bias;
    const double part = biased - w;
    const bool bias_exact = (w - (biased - part)) + (bias - part) == 0;  // the sum's error
    if (bias_exact && steps_are_exact(biased, dw, end - x))
        run(std::true_type{}, biased);
    else
        run(std::false_type{}, w);
    values.skip(uint32_t(4 * quads));
    w += double(4 * quads) * dw;
    return x;
}
#endif

template <class F, bool WritesDepth, bool QuadPath = kHasQuadPath<F>>
void paint_span() {
    const RasterState& rs = raster_state;
    const RasterEdges& e = rs.edges;
    int32_t first = int32_t(uint32_t(e.left_x) + 0xFFFFu) >> 16;
    int32_t end = int32_t(uint32_t(e.right_x) + 0xFFFFu) >> 16;

    // The left edge's values stand for the first pixel as they are; only a
    // run starting left of the target is advanced to column 0. w is carried
    // in double and rounded to single with the bias for the test.
    SpanValues<F> values(e);
    const double dw = e.dwdx;
    double w = e.left_w;
    if (first < 0) {
        values.skip(uint32_t(-first));
        w += double(-first) * dw;
        first = 0;
    }
    if (end >= rs.width) end = rs.width;
    if (first >= end) return;

    const SpanContext c = span_context(rs);
    const double bias = rs.depth_bias;
    int32_t* depth = rs.depth + e.row_offset;
    uint32_t* out = rs.write_pixels + e.row_offset;
    const uint32_t* in = rs.read_pixels + e.row_offset;
    int32_t x = first;
#if MG_SPAN_SSE2
    if constexpr (QuadPath) x = paint_quads<F, WritesDepth>(c, values, w, dw, bias, x, end, depth, out);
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

constexpr bool kDepth = true;     // writes the depth of every pixel it paints
constexpr bool kNoDepth = false;  // tests depth only

template <class Surface, class Light, class Level, class Fourth, bool WritesDepth>
void member() {
    paint_span<ChannelFormula<Surface, Light, Level, Fourth>, WritesDepth>();
}

using Tex = SurfaceTex;
using Env = SurfaceEnv;
using TexEnvAdd = SurfaceTexEnv<MapsAdd>;
using TexEnvTexSubEnv = SurfaceTexEnv<MapsTexSubEnv>;
using TexEnvEnvSubTex = SurfaceTexEnv<MapsEnvSubTex>;
using TexEnvBlend50 = SurfaceTexEnv<MapsBlend50>;
using TexEnvBlend50Sum = SurfaceTexEnv<MapsBlend50Sum>;
using TexEnvAlphaBlend = SurfaceTexEnv<MapsAlphaBlend>;

}  // namespace

// The member table: surface, light mix, level mix, fourth byte, depth write.

void span_flat() { paint_span<FlatFormula, kDepth>(); }
void span_rgb() { member<SurfaceRgb, LightNone, LevelNone, FourthZero, kDepth>(); }
void span_tex_glow() { member<Tex, LightNone, LevelGlow, FourthTexel, kNoDepth>(); }

void span_tex() { member<Tex, LightNone, LevelNone, FourthTexel, kDepth>(); }
void span_tex_plain() {
    paint_span<ChannelFormula<Tex, LightNone, LevelNone, FourthTexel>, kDepth, false>();
}
void span_tex_t50() { member<Tex, LightNone, LevelT50, FourthZero, kDepth>(); }
void span_tex_tlev() { member<Tex, LightNone, LevelTlevSurface, FourthZero, kNoDepth>(); }
void span_tex_ladd() { member<Tex, LightAdd, LevelNone, FourthTexel, kDepth>(); }
void span_tex_lsub() { member<Tex, LightSub, LevelNone, FourthZero, kDepth>(); }
void span_tex_l50() { member<Tex, Light50, LevelNone, FourthZero, kDepth>(); }
void span_tex_l3ds() { member<Tex, Light3ds, LevelNone, FourthZero, kDepth>(); }
void span_tex_t50_ladd() { member<Tex, LightAdd, LevelT50, FourthZero, kNoDepth>(); }
void span_tex_t50_lsub() { member<Tex, LightSub, LevelT50, FourthZero, kNoDepth>(); }
void span_tex_t50_l50() { member<Tex, Light50, LevelT50, FourthZero, kNoDepth>(); }
void span_tex_t50_l3ds() { member<Tex, Light3ds, LevelT50, FourthZero, kNoDepth>(); }
void span_tex_tlev_ladd() { member<Tex, LightAdd, LevelTlev, FourthZero, kNoDepth>(); }
void span_tex_tlev_lsub() { member<Tex, LightSub, LevelTlev, FourthZero, kNoDepth>(); }
void span_tex_tlev_l50() { member<Tex, Light50Sum, LevelTlev, FourthZero, kNoDepth>(); }
void span_tex_tlev_l3ds() { member<Tex, Light3ds, LevelTlev, FourthZero, kNoDepth>(); }

void span_env() { member<Env, LightNone, LevelNone, FourthEnvel, kDepth>(); }
void span_env_t50() { member<Env, LightNone, LevelT50, FourthZero, kDepth>(); }
void span_env_tlev() { member<Env, LightNone, LevelTlevSurface, FourthZero, kNoDepth>(); }
void span_env_ladd() { member<Env, LightAdd, LevelNone, FourthEnvel, kDepth>(); }
void span_env_lsub() { member<Env, LightSub, LevelNone, FourthZero, kDepth>(); }
void span_env_l50() { member<Env, Light50, LevelNone, FourthZero, kDepth>(); }
void span_env_l3ds() { member<Env, Light3ds, LevelNone, FourthZero, kDepth>(); }
void span_env_t50_ladd() { member<Env, LightAdd, LevelT50, FourthZero, kNoDepth>(); }
void span_env_t50_lsub() { member<Env, LightSub, LevelT50, FourthZero, kNoDepth>(); }
void span_env_t50_l50() { member<Env, Light50, LevelT50, FourthZero, kNoDepth>(); }
void span_env_t50_l3ds() { member<Env, Light3ds, LevelT50, FourthZero, kNoDepth>(); }
void span_env_tlev_ladd() { member<Env, LightAdd, LevelTlev, FourthZero, kNoDepth>(); }
void span_env_tlev_lsub() { member<Env, LightSub, LevelTlev, FourthZero, kNoDepth>(); }
void span_env_tlev_l50() { member<Env, Light50Sum, LevelTlev, FourthZero, kNoDepth>(); }
void span_env_tlev_l3ds() { member<Env, Light3ds, LevelTlev, FourthZero, kNoDepth>(); }

void span_texenv_add() { member<TexEnvAdd, LightNone, LevelNone, FourthZero, kDepth>(); }
void span_texenv_texsubenv() { member<TexEnvTexSubEnv, LightNone, LevelNone, FourthZero, kDepth>(); }
void span_texenv_envsubtex() { member<TexEnvEnvSubTex, LightNone, LevelNone, FourthZero, kDepth>(); }
void span_texenv_alphablend() { member<TexEnvAlphaBlend, LightNone, LevelNone, FourthZero, kDepth>(); }
void span_texenv_blend50() { member<TexEnvBlend50, LightNone, LevelNone, FourthZero, kDepth>(); }
void span_texenv_add_t50() { member<TexEnvAdd, LightNone, LevelT50, FourthZero, kNoDepth>(); }
void span_texenv_texsubenv_t50() { member<TexEnvTexSubEnv, LightNone, LevelT50, FourthZero, kNoDepth>(); }
void span_texenv_envsubtex_t50() { member<TexEnvEnvSubTex, LightNone, LevelT50, FourthZero, kNoDepth>(); }
void span_texenv_blend50_t50() { member<TexEnvBlend50, LightNone, LevelT50, FourthZero, kNoDepth>(); }
void span_texenv_alphablend_t50() { member<TexEnvAlphaBlend, LightNone, LevelT50, FourthZero, kNoDepth>(); }
void span_texenv_add_tlev() { member<TexEnvAdd, LightNone, LevelTlev, FourthZero, kNoDepth>(); }
void span_texenv_texsubenv_tlev() { member<TexEnvTexSubEnv, LightNone, LevelTlev, FourthZero, kNoDepth>(); }
void span_texenv_envsubtex_tlev() { member<TexEnvEnvSubTex, LightNone, LevelTlev, FourthZero, kNoDepth>(); }
void span_texenv_blend50_tlev() { member<TexEnvBlend50Sum, LightNone, LevelTlev, FourthZero, kNoDepth>(); }
void span_texenv_alphablend_tlev() { member<TexEnvAlphaBlend, LightNone, LevelTlev, FourthZero, kNoDepth>(); }

void span_texenv_add_ladd() { member<TexEnvAdd, LightAdd, LevelNone, FourthZero, kDepth>(); }
void span_texenv_texsubenv_ladd() { member<TexEnvTexSubEnv, LightAdd, LevelNone, FourthZero, kDepth>(); }
void span_texenv_envsubtex_ladd() { member<TexEnvEnvSubTex, LightAdd, LevelNone, FourthZero, kDepth>(); }
void span_texenv_alphablend_ladd() { member<TexEnvAlphaBlend, LightAdd, LevelNone, FourthZero, kDepth>(); }
void span_texenv_blend50_ladd() { member<TexEnvBlend50, LightAdd, LevelNone, FourthZero, kDepth>(); }
void span_texenv_add_lsub() { member<TexEnvAdd, LightSub, LevelNone, FourthZero, kDepth>(); }
void span_texenv_texsubenv_lsub() { member<TexEnvTexSubEnv, LightSub, LevelNone, FourthZero, kDepth>(); }
void span_texenv_envsubtex_lsub() { member<TexEnvEnvSubTex, LightSub, LevelNone, FourthZero, kDepth>(); }
void span_texenv_alphablend_lsub() { member<TexEnvAlphaBlend, LightSub, LevelNone, FourthZero, kDepth>(); }
void span_texenv_blend50_lsub() { member<TexEnvBlend50Sum, LightSub, LevelNone, FourthZero, kDepth>(); }
void span_texenv_add_l50() { member<TexEnvAdd, Light50Sum, LevelNone, FourthZero, kDepth>(); }
void span_texenv_texsubenv_l50() { member<TexEnvTexSubEnv, Light50Sum, LevelNone, FourthZero, kDepth>(); }
void span_texenv_envsubtex_l50() { member<TexEnvEnvSubTex, Light50Sum, LevelNone, FourthZero, kDepth>(); }
void span_texenv_alphablend_l50() { member<TexEnvAlphaBlend, Light50Sum, LevelNone, FourthZero, kDepth>(); }
void span_texenv_blend50_l50() { member<TexEnvBlend50, Light50, LevelNone, FourthZero, kDepth>(); }
void span_texenv_add_l3ds() { member<TexEnvAdd, Light3ds, LevelNone, FourthZero, kDepth>(); }
void span_texenv_texsubenv_l3ds() { member<TexEnvTexSubEnv, Light3ds, LevelNone, FourthZero, kDepth>(); }
void span_texenv_envsubtex_l3ds() { member<TexEnvEnvSubTex, Light3ds, LevelNone, FourthZero, kDepth>(); }
void span_texenv_alphablend_l3ds() { member<TexEnvAlphaBlend, Light3ds, LevelNone, FourthZero, kDepth>(); }
void span_texenv_blend50_l3ds() { member<TexEnvBlend50Sum, Light3dsFull, LevelNone, FourthZero, kDepth>(); }

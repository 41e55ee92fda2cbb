// packed.h - saturating byte arithmetic over runs of pixels.
//
// The 2D effects work on all bytes of two pixels (8 bytes) at a time. Each
// operation has a plain version, which runs everywhere, and an SSE2
// version (platform/sse2.h) that gives the same bytes; the plain name without a
// suffix picks the fastest one built.
//
//   packed_sub_saturate(canvas.bytes, pairs, 0x8080808080808080);  // fade
//   packed_add_saturate(canvas.bytes, pairs, 0x00FDFDFD00FDFDFD);  // flash
//
// `pairs` counts 8-byte units; `constant` is applied byte by byte.
//
// The tunnel, wave and water effects add four pixel rules of their own,
// each with the same plain / SSE2 / unsuffixed trio:
//
//   TrailWeights w = trail_weights(1, 2, 3);         // red, green, blue
//   packed_trail_blend(target, texels, count, &w);   // colour trail
//   packed_qwave_blend(target, rows, picks, column, count);  // the wave's blend
//   packed_wave_step(next + c, current + c, quads, width);
//   packed_ripple_draw(target, heights, width, texels, last, count);
//   packed_tunnel_fetch(target, map, count, &lookup);
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sse2.h"

void packed_sub_saturate_plain(uint8_t* bytes, size_t pairs, uint64_t constant);
void packed_add_saturate_plain(uint8_t* bytes, size_t pairs, uint64_t constant);
#if MG_SSE2
void packed_sub_saturate_sse2(uint8_t* bytes, size_t pairs, uint64_t constant);
void packed_add_saturate_sse2(uint8_t* bytes, size_t pairs, uint64_t constant);
#endif

inline void packed_sub_saturate(uint8_t* bytes, size_t pairs, uint64_t constant) {
#if MG_SSE2
    packed_sub_saturate_sse2(bytes, pairs, constant);
#else
    packed_sub_saturate_plain(bytes, pairs, constant);
#endif
}

inline void packed_add_saturate(uint8_t* bytes, size_t pairs, uint64_t constant) {
#if MG_SSE2
    packed_add_saturate_sse2(bytes, pairs, constant);
#else
    packed_add_saturate_plain(bytes, pairs, constant);
#endif
}

// The 8-byte constant with byte b in every byte.
constexpr uint64_t packed_repeat_byte(uint8_t b) { return 0x0101010101010101ull * b; }

// Colour trail: each channel keeps (2^n - 1) / 2^n of the old pixel and
// takes 1 / 2^n of the texel, n being the channel's strength (0 to 8).
// Lanes are in memory order: blue, green, red, fourth byte.
struct TrailWeights {
    uint16_t mask[4];    // 2^n - 1; 0 for the fourth byte
    uint16_t factor[4];  // 2^(shift - n); 0 for the fourth byte, which ends 0
    int shift;           // the largest strength
};

// Weights for strengths 0 to 8 (the caller checks the range).
TrailWeights trail_weights(int red, int green, int blue);

// pixels[k] = blend of pixels[k] (old) and texels[k], for k < count. Every
// lane is ((mask * d + t) * factor) >> shift in 16-bit arithmetic, limited
// to 255: exactly ((2^n - 1) * d + t) >> n for strengths up to 8.
void packed_trail_blend_plain(uint32_t* pixels, const uint32_t* texels, size_t count,
                              const TrailWeights* weights);

// One damped wave step over 4 * quads 16-bit heights. For every c below
// 4 * quads: s = (sum of the eight neighbours of current[c], rows `pitch`
// apart) >> 2, e = next[c] + (next[c] >> 7), next[c] = s - e or 0 when
// e >= s; sums wrap modulo 65536. current and next are distinct fields;
// the neighbours current[c - pitch - 1] to current[c + pitch + 1] must lie
// inside the field.
void packed_wave_step_plain(uint16_t* next, const uint16_t* current, size_t quads,
                            ptrdiff_t pitch);

// The water's displaced, brightened look-up, for k < count:
// i = (heights[k] + heights[k + 1] + heights[k + pitch]) (16-bit) >> 4,
// T = texels[min(k + i, last)], out[k] = T with every byte (the fourth
// too) raised by i & 255, limited to 255.
void packed_ripple_draw_plain(uint32_t* out, const uint16_t* heights, ptrdiff_t pitch,
                              const uint32_t* texels, size_t last, size_t count);

// The tunnel's look-up through its map of (u, v) byte pairs, for k < count:
// out[k] = texels[((map[2k] + offset_u) & mask_u) +
//                 (((map[2k + 1] + offset_v) & mask_v) << shift_v)].
struct TunnelLookup {
    const uint32_t* texels;
    int offset_u, offset_v;
    int mask_u, mask_v, shift_v;
};

void packed_tunnel_fetch_plain(uint32_t* out, const uint8_t* map, size_t count,
                               const TunnelLookup* lookup);

// The wave distortion's blend of one pixel d with s: blue (s + 7d) >> 3,
// green (s + 3d) >> 2, red (s + d) >> 1; d's fourth byte stays.
constexpr uint32_t packed_qwave_pixel(uint32_t d, uint32_t s) {
    const uint32_t blue = ((s & 255) + 7 * (d & 255)) >> 3;
    const uint32_t green = (((s >> 8) & 255) + 3 * ((d >> 8) & 255)) >> 2;
    const uint32_t red = (((s >> 16) & 255) + ((d >> 16) & 255)) >> 1;
    return (d & 0xFF000000u) | (red << 16) | (green << 8) | blue;
}

// The same over one row: for the columns c from column to column + count - 1,
// pixels[c] = packed_qwave_pixel(pixels[c], rows[picks[c - column]][c]).
void packed_qwave_blend_plain(uint32_t* pixels, const uint32_t* const* rows, const int* picks,
                              size_t column, size_t count);

#if MG_SSE2
void packed_qwave_blend_sse2(uint32_t* pixels, const uint32_t* const* rows, const int* picks,
                             size_t column, size_t count);
void packed_trail_blend_sse2(uint32_t* pixels, const uint32_t* texels, size_t count,
                             const TrailWeights* weights);
void packed_wave_step_sse2(uint16_t* next, const uint16_t* current, size_t quads,
                           ptrdiff_t pitch);
void packed_ripple_draw_sse2(uint32_t* out, const uint16_t* heights, ptrdiff_t pitch,
                             const uint32_t* texels, size_t last, size_t count);
void packed_tunnel_fetch_sse2(uint32_t* out, const uint8_t* map, size_t count,
                              const TunnelLookup* lookup);
#endif

inline void packed_trail_blend(uint32_t* pixels, const uint32_t* texels, size_t count,
                               const TrailWeights* weights) {
#if MG_SSE2
    packed_trail_blend_sse2(pixels, texels, count, weights);
#else
    packed_trail_blend_plain(pixels, texels, count, weights);
#endif
}

inline void packed_qwave_blend(uint32_t* pixels, const uint32_t* const* rows, const int* picks,
                               size_t column, size_t count) {
#if MG_SSE2
    packed_qwave_blend_sse2(pixels, rows, picks, column, count);
#else
    packed_qwave_blend_plain(pixels, rows, picks, column, count);
#endif
}

inline void packed_wave_step(uint16_t* next, const uint16_t* current, size_t quads,
                             ptrdiff_t pitch) {
#if MG_SSE2
    packed_wave_step_sse2(next, current, quads, pitch);
#else
    packed_wave_step_plain(next, current, quads, pitch);
#endif
}

inline void packed_ripple_draw(uint32_t* out, const uint16_t* heights, ptrdiff_t pitch,
                               const uint32_t* texels, size_t last, size_t count) {
#if MG_SSE2
    packed_ripple_draw_sse2(out, heights, pitch, texels, last, count);
#else
    packed_ripple_draw_plain(out, heights, pitch, texels, last, count);
#endif
}

inline void packed_tunnel_fetch(uint32_t* out, const uint8_t* map, size_t count,
                                const TunnelLookup* lookup) {
#if MG_SSE2
    packed_tunnel_fetch_sse2(out, map, count, lookup);
#else
    packed_tunnel_fetch_plain(out, map, count, lookup);
#endif
}

// Two-operand pixel runs: target[i] = op(target[i], source[i]) for `pixels`
// 32-bit pixels (two at a time; a lone last pixel is done on its own).
//
//   packed_half_blend(dst, src, n);  // each byte: dst/2 + src/2, fourth byte 0
//   packed_add_pixels(dst, src, n);  // each byte, fourth included: min(dst + src, 255)
//   packed_add_colours(dst, src, n); // colour bytes saturate, dst's fourth byte kept
void packed_half_blend_plain(uint32_t* target, const uint32_t* source, size_t pixels);
void packed_add_pixels_plain(uint32_t* target, const uint32_t* source, size_t pixels);
void packed_add_colours_plain(uint32_t* target, const uint32_t* source, size_t pixels);
#if MG_SSE2
void packed_half_blend_sse2(uint32_t* target, const uint32_t* source, size_t pixels);
void packed_add_pixels_sse2(uint32_t* target, const uint32_t* source, size_t pixels);
void packed_add_colours_sse2(uint32_t* target, const uint32_t* source, size_t pixels);
#endif

inline void packed_half_blend(uint32_t* target, const uint32_t* source, size_t pixels) {
#if MG_SSE2
    packed_half_blend_sse2(target, source, pixels);
#else
    packed_half_blend_plain(target, source, pixels);
#endif
}

inline void packed_add_pixels(uint32_t* target, const uint32_t* source, size_t pixels) {
#if MG_SSE2
    packed_add_pixels_sse2(target, source, pixels);
#else
    packed_add_pixels_plain(target, source, pixels);
#endif
}

inline void packed_add_colours(uint32_t* target, const uint32_t* source, size_t pixels) {
#if MG_SSE2
    packed_add_colours_sse2(target, source, pixels);
#else
    packed_add_colours_plain(target, source, pixels);
#endif
}

// The same rules on one pair of pixels held in a 64-bit word (or on one
// pixel in its low half); the plain runs are built on them.
constexpr uint64_t packed_half_blend_word(uint64_t t, uint64_t s) {
    constexpr uint64_t kHalfMask = 0x007F7F7F007F7F7Full;
    return ((t >> 1) & kHalfMask) + ((s >> 1) & kHalfMask);
}

constexpr uint64_t packed_add_saturate_word(uint64_t t, uint64_t s) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t low_sum = (t & ~kHigh) + (s & ~kHigh);  // no carry leaves a byte
    const uint64_t sum = low_sum ^ ((t ^ s) & kHigh);       // each byte mod 256
    const uint64_t carry = ((t & s) | ((t | s) & ~sum)) & kHigh;
    return sum | ((carry >> 7) * 0xFF);                      // overflowed bytes to 255
}

constexpr uint64_t kPackedColourBytes = 0x00FFFFFF00FFFFFFull;

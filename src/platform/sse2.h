// sse2.h - where the engine's SSE2 paths are built, and the one
// conversion they need that the WebAssembly headers do not give exactly.
//
// MG_SSE2 is 1 on x86-64 and in the WebAssembly build with 128-bit SIMD
// (-msse2 -msimd128: emscripten's SSE2 headers over wasm simd128); the
// plain paths, which give the same bits, run everywhere else. MG_SSE2_X86
// is 1 only on x86-64, where the scalar conversions cvtsd2si are single
// instructions and nearbyint is a library call; in WebAssembly
// nearbyint is one instruction, so the plain scalar code is the fast one.
//
// The intrinsics the engine uses map onto wasm instructions with x86's
// results (IEEE arithmetic and float/double conversions, saturating
// packs and adds, min with the second operand when either is NaN,
// shifts by 16 or more giving 0), except cvtpd2dq, which the headers do
// per lane through lrint: sse2_cvtpd_epi32 is that instruction on
// x86-64 and the same lanes in wasm instructions elsewhere.
//
//   const __m128i fixed = sse2_cvtpd_epi32(_mm_mul_pd(x, scale));
#pragma once

#if defined(__SSE2__) && defined(__x86_64__)
#define MG_SSE2 1
#define MG_SSE2_X86 1
#elif defined(__SSE2__) && defined(__wasm_simd128__)
#define MG_SSE2 1
#define MG_SSE2_X86 0
#else
#define MG_SSE2 0
#define MG_SSE2_X86 0
#endif

#if MG_SSE2
#include <emmintrin.h>

#include <cstdint>

// The two doubles rounded to int32 by the rounding mode (nearest, ties
// to even), NaN and values outside int32 giving INT32_MIN; lanes 2 and 3
// are 0.
inline __m128i sse2_cvtpd_epi32(__m128d v) {
#if MG_SSE2_X86
    return _mm_cvtpd_epi32(v);
#else
    const v128_t r = wasm_f64x2_nearest(v128_t(v));
    const v128_t fits = wasm_v128_and(wasm_f64x2_ge(r, wasm_f64x2_splat(-2147483648.0)),
                                      wasm_f64x2_le(r, wasm_f64x2_splat(2147483647.0)));
    // The low words of the two lane masks, then all ones for lanes 2 and 3.
    const v128_t keep = wasm_i32x4_shuffle(fits, wasm_i32x4_splat(-1), 0, 2, 4, 5);
    return __m128i(wasm_v128_bitselect(wasm_i32x4_trunc_sat_f64x2_zero(r), wasm_i32x4_splat(INT32_MIN),
                                       keep));
#endif
}
#endif

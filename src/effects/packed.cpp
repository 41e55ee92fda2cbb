#include "effects/packed.h"

#include <cstring>

namespace {

// One loop per arithmetic; the byte rule is the policy.
struct SubSaturate {
    static uint8_t apply(uint8_t a, uint8_t b) { return a > b ? uint8_t(a - b) : uint8_t(0); }
#if MG_HAVE_SSE2
    static __m128i apply(__m128i a, __m128i b) { return _mm_subs_epu8(a, b); }
#endif
};

struct AddSaturate {
    static uint8_t apply(uint8_t a, uint8_t b) {
        const int s = a + b;
        return s > 255 ? uint8_t(255) : uint8_t(s);
    }
#if MG_HAVE_SSE2
    static __m128i apply(__m128i a, __m128i b) { return _mm_adds_epu8(a, b); }
#endif
};

template <class Op>
void run_plain(uint8_t* bytes, size_t pairs, uint64_t constant) {
    uint8_t c[8];
    std::memcpy(c, &constant, 8);
    for (size_t i = 0; i < pairs * 8; ++i) bytes[i] = Op::apply(bytes[i], c[i & 7]);
}

#if MG_HAVE_SSE2
template <class Op>
void run_sse2(uint8_t* bytes, size_t pairs, uint64_t constant) {
    const __m128i c = _mm_set1_epi64x(static_cast<long long>(constant));
    size_t i = 0;
    for (; i + 2 <= pairs; i += 2) {
        auto* p = reinterpret_cast<__m128i*>(bytes + i * 8);
        _mm_storeu_si128(p, Op::apply(_mm_loadu_si128(p), c));
    }
    if (i < pairs) {
        auto* p = reinterpret_cast<__m128i*>(bytes + i * 8);
        _mm_storel_epi64(p, Op::apply(_mm_loadl_epi64(p), c));
    }
}
#endif

}  // namespace

void packed_sub_saturate_plain(uint8_t* b, size_t n, uint64_t c) { run_plain<SubSaturate>(b, n, c); }
void packed_add_saturate_plain(uint8_t* b, size_t n, uint64_t c) { run_plain<AddSaturate>(b, n, c); }
#if MG_HAVE_SSE2
void packed_sub_saturate_sse2(uint8_t* b, size_t n, uint64_t c) { run_sse2<SubSaturate>(b, n, c); }
void packed_add_saturate_sse2(uint8_t* b, size_t n, uint64_t c) { run_sse2<AddSaturate>(b, n, c); }
#endif

// Two-operand pixel runs.
namespace {

struct HalfBlend {
    static uint64_t apply(uint64_t t, uint64_t s) { return packed_half_blend_word(t, s); }
#if MG_HAVE_SSE2
    static __m128i apply(__m128i t, __m128i s) {
        const __m128i half = _mm_set1_epi32(0x007F7F7F);
        return _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(t, 1), half),
                             _mm_and_si128(_mm_srli_epi32(s, 1), half));
    }
#endif
};

struct AddPixels {
    static uint64_t apply(uint64_t t, uint64_t s) { return packed_add_saturate_word(t, s); }
#if MG_HAVE_SSE2
    static __m128i apply(__m128i t, __m128i s) { return _mm_adds_epu8(t, s); }
#endif
};

struct AddColours {
    static uint64_t apply(uint64_t t, uint64_t s) {
        return packed_add_saturate_word(t, s & kPackedColourBytes);
    }
#if MG_HAVE_SSE2
    static __m128i apply(__m128i t, __m128i s) {
        return _mm_adds_epu8(t, _mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)));
    }
#endif
};

template <class Op>
void run_pixels_plain(uint32_t* target, const uint32_t* source, size_t pixels) {
    size_t i = 0;
    for (; i + 2 <= pixels; i += 2) {
        uint64_t t, s;
        std::memcpy(&t, target + i, 8);
        std::memcpy(&s, source + i, 8);
        t = Op::apply(t, s);
        std::memcpy(target + i, &t, 8);
    }
    if (i < pixels) target[i] = static_cast<uint32_t>(Op::apply(target[i], source[i]));
}

#if MG_HAVE_SSE2
template <class Op>
void run_pixels_sse2(uint32_t* target, const uint32_t* source, size_t pixels) {
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        auto* t = reinterpret_cast<__m128i*>(target + i);
        const auto* s = reinterpret_cast<const __m128i*>(source + i);
        _mm_storeu_si128(t, Op::apply(_mm_loadu_si128(t), _mm_loadu_si128(s)));
    }
    run_pixels_plain<Op>(target + i, source + i, pixels - i);
}
#endif

}  // namespace

void packed_half_blend_plain(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_plain<HalfBlend>(t, s, n); }
void packed_add_pixels_plain(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_plain<AddPixels>(t, s, n); }
void packed_add_colours_plain(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_plain<AddColours>(t, s, n); }
#if MG_HAVE_SSE2
void packed_half_blend_sse2(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_sse2<HalfBlend>(t, s, n); }
void packed_add_pixels_sse2(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_sse2<AddPixels>(t, s, n); }
void packed_add_colours_sse2(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_sse2<AddColours>(t, s, n); }
#endif

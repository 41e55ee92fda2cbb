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

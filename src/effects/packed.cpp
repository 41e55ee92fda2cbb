/*
 * Applies small fixed pixel rules to runs of memory, in a portable form and an SSE2 form that must
 * agree byte for byte. Simple byte rules are policy structs whose apply is overloaded for a 64-bit
 * word and a 128-bit register, and templates loop over the run. The trail, wave, ripple and tunnel
 * rules have a one-element function here that drives the plain loop; in the trail, ripple and
 * tunnel SSE2 versions it also finishes what does not fill a register. Nothing is kept between
 * calls, so a change to a rule has to be made in both forms.
 */
#include "effects/packed.h"

#include <cstring>
#include <utility>

namespace {

// One loop per arithmetic; the byte rule is the policy.
struct SubSaturate {
    // max(a - b, 0) = 255 - min(255 - a + b, 255), byte by byte.
    static uint64_t apply(uint64_t a, uint64_t b) { return ~packed_add_saturate_word(~a, b); }
#if MG_SSE2
    static __m128i apply(__m128i a, __m128i b) { return _mm_subs_epu8(a, b); }
#endif
};

struct AddSaturate {
    static uint64_t apply(uint64_t a, uint64_t b) { return packed_add_saturate_word(a, b); }
#if MG_SSE2
    static __m128i apply(__m128i a, __m128i b) { return _mm_adds_epu8(a, b); }
#endif
};

// Going through memcpy lets bytes have any alignment; the constant acts on memory order, which is
// why it is given as a whole 8-byte pattern.
template <class Op>
void run_plain(uint8_t* bytes, size_t pairs, uint64_t constant) {
    for (size_t i = 0; i < pairs; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + i * 8, 8);
        word = Op::apply(word, constant);
        std::memcpy(bytes + i * 8, &word, 8);
    }
}

#if MG_SSE2
template <class Op>
void run_sse2(uint8_t* bytes, size_t pairs, uint64_t constant) {
    // The 8-byte constant is repeated in both halves, so each register holds two pairs with the
    // same pattern.
    const __m128i c = _mm_set1_epi64x(static_cast<long long>(constant));
    size_t i = 0;
    for (; i + 2 <= pairs; i += 2) {
        auto* p = reinterpret_cast<__m128i*>(bytes + i * 8);
        _mm_storeu_si128(p, Op::apply(_mm_loadu_si128(p), c));
    }
    // An odd last pair uses the half-register load and store, which touch 8 bytes, so nothing
    // beyond the run is read or written.
    if (i < pairs) {
        auto* p = reinterpret_cast<__m128i*>(bytes + i * 8);
        _mm_storel_epi64(p, Op::apply(_mm_loadl_epi64(p), c));
    }
}
#endif

}  // namespace

void packed_sub_saturate_plain(uint8_t* b, size_t n, uint64_t c) { run_plain<SubSaturate>(b, n, c); }
void packed_add_saturate_plain(uint8_t* b, size_t n, uint64_t c) { run_plain<AddSaturate>(b, n, c); }
#if MG_SSE2
void packed_sub_saturate_sse2(uint8_t* b, size_t n, uint64_t c) { run_sse2<SubSaturate>(b, n, c); }
void packed_add_saturate_sse2(uint8_t* b, size_t n, uint64_t c) { run_sse2<AddSaturate>(b, n, c); }
#endif

// ---- Colour trail -------------------------------------------------------

TrailWeights trail_weights(int red, int green, int blue) {
    // The arguments come as red, green, blue but the lanes follow memory order, so the list is
    // reversed here.
    const int strength[3] = {blue, green, red};
    int shift = 0;
    for (int n : strength) shift = n > shift ? n : shift;
    // Zeroing the struct matters: the loop below fills three lanes, and the fourth must keep mask
    // 0 and factor 0 for its byte to end as 0.
    TrailWeights w{};
    for (int lane = 0; lane < 3; ++lane) {
        w.mask[lane] = static_cast<uint16_t>((1 << strength[lane]) - 1);
        // The factor scales each lane up so that one common shift serves all of them. Strengths
        // red 1, green 2, blue 3 give shift 3, masks 7, 3, 1 and factors 1, 2, 4 in lane order.
        // For green with d = 100 and t = 200: (3 * 100 + 200) * 2 = 1000, and 1000 >> 3 = 125, the
        // same as 500 >> 2.
        w.factor[lane] = static_cast<uint16_t>(1 << (shift - strength[lane]));
    }
    w.shift = shift;
    return w;
}

namespace {

// The 0xFFFF masks copy the wrap of 16-bit SSE2 lanes. For strengths up to 8 a lane reaches at
// most 255 * 256 = 65280, so neither the wrap nor the limit to 255 changes a value there.
uint32_t trail_pixel(uint32_t d, uint32_t t, const TrailWeights* w) {
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const uint32_t dl = (d >> (8 * lane)) & 255, tl = (t >> (8 * lane)) & 255;
        uint32_t v = (w->mask[lane] * dl + tl) & 0xFFFF;
        v = ((v * w->factor[lane]) & 0xFFFF) >> w->shift;
        out |= (v > 255 ? 255 : v) << (8 * lane);
    }
    return out;
}

// Each byte is widened before the addition, so a carry is limited to 255 instead of spilling into
// the next channel.
uint32_t add_bytes_saturate(uint32_t pixel, uint32_t amount) {
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const uint32_t v = ((pixel >> (8 * lane)) & 255) + amount;
        out |= (v > 255 ? 255 : v) << (8 * lane);
    }
    return out;
}

// A quarter of the eight neighbours is twice their average; subtracting the older height carries
// the wave on, and old >> 7 damps it. Neighbours of 100 each and old = 128 give 200 - 129 = 71.
// Heights below 128 get no damping, since old >> 7 is then 0, and a result that would be negative
// becomes 0.
uint16_t wave_word(uint16_t old, const uint16_t* p, ptrdiff_t pitch) {
    uint32_t s = p[-pitch - 1] + p[-pitch] + p[-pitch + 1] + p[-1] + p[1] + p[pitch - 1] +
                 p[pitch] + p[pitch + 1];
    s = (s & 0xFFFF) >> 2;
    const uint32_t e = (old + (old >> 7)) & 0xFFFF;
    return static_cast<uint16_t>(s > e ? s - e : 0);
}

uint32_t ripple_pixel(const uint16_t* h, ptrdiff_t pitch, const uint32_t* texels, size_t k,
                      size_t last) {
    // The cast wraps the sum to 16 bits before the shift, which keeps i at 4095 or less. Three
    // heights of 1500 give 4500 >> 4 = 281: the texel 281 places on is taken, and 281 & 255 = 25
    // is added to its bytes.
    const uint32_t i = static_cast<uint16_t>(h[0] + h[1] + h[pitch]) >> 4;
    const size_t at = k + i;
    return add_bytes_saturate(texels[at < last ? at : last], i & 255);
}

// Masking after the offset is added makes the texture repeat: with mask 255, u = 250 and offset 10
// give 260 & 255 = 4. This needs masks of the form 2^n - 1, and it also wraps negative offsets
// correctly.
uint32_t tunnel_texel(const uint8_t* entry, const TunnelLookup* l) {
    return l->texels[((entry[0] + l->offset_u) & l->mask_u) +
                     (((entry[1] + l->offset_v) & l->mask_v) << l->shift_v)];
}

}  // namespace

void packed_tunnel_fetch_plain(uint32_t* out, const uint8_t* map, size_t count,
                               const TunnelLookup* lookup) {
    for (size_t k = 0; k < count; ++k) out[k] = tunnel_texel(map + 2 * k, lookup);
}

void packed_trail_blend_plain(uint32_t* pixels, const uint32_t* texels, size_t count,
                              const TrailWeights* weights) {
    for (size_t k = 0; k < count; ++k) pixels[k] = trail_pixel(pixels[k], texels[k], weights);
}

void packed_qwave_blend_plain(uint32_t* pixels, const uint32_t* const* rows, const int* picks,
                              size_t column, size_t count) {
    // picks starts at 0 for the first column drawn, while pixels and rows are indexed by the
    // absolute column.
    for (size_t k = 0; k < count; ++k)
        pixels[column + k] = packed_qwave_pixel(pixels[column + k], rows[picks[k]][column + k]);
}

void packed_wave_step_plain(uint16_t* next, const uint16_t* current, size_t quads,
                            ptrdiff_t pitch) {
    // next[c] is both the older height read and the place of the result. Since current is a
    // different field, no height written here is read again as a neighbour.
    for (size_t c = 0; c < quads * 4; ++c) next[c] = wave_word(next[c], current + c, pitch);
}

void packed_ripple_draw_plain(uint32_t* out, const uint16_t* heights, ptrdiff_t pitch,
                              const uint32_t* texels, size_t last, size_t count) {
    for (size_t k = 0; k < count; ++k) out[k] = ripple_pixel(heights + k, pitch, texels, k, last);
}

#if MG_SSE2

namespace {

// The rounds with the shift as a constant: a shift by a count held in a
// register across the loop is done lane by lane in the WebAssembly build
// (its code generator sees the count's splat only within one block).
template <int Shift>
size_t trail_blend_rounds(uint32_t* pixels, const uint32_t* texels, size_t count, __m128i mask,
                          __m128i factor) {
    const __m128i zero = _mm_setzero_si128();
    // Four pixels a round, two per register of 16-bit lanes. After the shift
    // (at least 1 whenever a mask is set) every lane is below 32768, so the
    // signed pack limits it to 255 like the plain rule.
    auto blend = [&](__m128i d, __m128i t) {
        // mullo and add keep the low 16 bits of each lane, which is what the 0xFFFF masks do in
        // trail_pixel.
        const __m128i v = _mm_mullo_epi16(_mm_add_epi16(_mm_mullo_epi16(d, mask), t), factor);
        return _mm_srli_epi16(v, Shift);
    };
    size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        auto* p = reinterpret_cast<__m128i*>(pixels + k);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + k));
        // Interleaving with zero widens the bytes to 16-bit lanes, two pixels in lo and two in hi.
        const __m128i lo = blend(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(t, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(t, zero));
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
    // The count of pixels done, a multiple of four; the caller blends the remaining ones singly.
    return k;
}

// Turns the run-time shift into a template argument: the fold compares shift with each listed
// value and runs the one instance that matches. Without a match done stays 0.
template <int... Shifts>
size_t trail_blend_rounds_by(int shift, std::integer_sequence<int, Shifts...>, uint32_t* pixels,
                             const uint32_t* texels, size_t count, __m128i mask, __m128i factor) {
    size_t done = 0;
    ((shift == Shifts ? (done = trail_blend_rounds<Shifts>(pixels, texels, count, mask, factor), 0) : 0),
     ...);
    return done;
}

}  // namespace

void packed_trail_blend_sse2(uint32_t* pixels, const uint32_t* texels, size_t count,
                             const TrailWeights* weights) {
    // The four weights are doubled to fill a register, because each 16-bit register holds two
    // pixels.
    const __m128i mask =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights->mask)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights->mask)));
    const __m128i factor =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights->factor)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights->factor)));
    // Strengths above 8 are refused before the weights are made; such a
    // shift leaves every pixel to the one-pixel rule.
    const size_t k = trail_blend_rounds_by(weights->shift, std::make_integer_sequence<int, 9>{}, pixels,
                                           texels, count, mask, factor);
    for (size_t j = k; j < count; ++j) pixels[j] = trail_pixel(pixels[j], texels[j], weights);
}

void packed_qwave_blend_sse2(uint32_t* pixels, const uint32_t* const* rows, const int* picks,
                             size_t column, size_t count) {
    // In 16-bit lanes (blue, green, red, fourth byte): 7d, 3d, d, 0 plus s,
    // then the high half of the product with 2^13, 2^14, 2^15, 0 is the
    // shift by 3, 2, 1; the fourth lane ends 0 and takes d's byte back.
    const __m128i weight = _mm_setr_epi16(7, 3, 1, 0, 7, 3, 1, 0);
    // -32768 is the bit pattern of 2^15, which mulhi_epu16 reads as unsigned. A lane is at most 7
    // * 255 + 255 = 2040, so nothing wraps. For blue with d = 100 and s = 20: 720 * 8192 >> 16 =
    // 90, equal to 720 >> 3.
    const __m128i shift = _mm_setr_epi16(1 << 13, 1 << 14, -32768, 0, 1 << 13, 1 << 14, -32768, 0);
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    auto lanes = [&](__m128i d, __m128i s) {
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(d, weight), s), shift);
    };
    const size_t end = column + count;
    size_t c = column;
    const int* pick = picks;
    for (; c + 4 <= end; c += 4, pick += 4) {
        auto* p = reinterpret_cast<__m128i*>(pixels + c);
        const __m128i d = _mm_loadu_si128(p);
        // Neighbouring columns may come from different rows, so the four source pixels are
        // gathered one at a time.
        const __m128i s = _mm_setr_epi32(
            static_cast<int>(rows[pick[0]][c]), static_cast<int>(rows[pick[1]][c + 1]),
            static_cast<int>(rows[pick[2]][c + 2]), static_cast<int>(rows[pick[3]][c + 3]));
        const __m128i lo = lanes(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i hi = lanes(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
        // The packed fourth bytes are 0, so the OR puts d's own fourth bytes back unchanged.
        _mm_storeu_si128(p, _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_and_si128(d, fourth)));
    }
    for (; c < end; ++c, ++pick) pixels[c] = packed_qwave_pixel(pixels[c], rows[*pick][c]);
}

void packed_wave_step_sse2(uint16_t* next, const uint16_t* current, size_t quads,
                           ptrdiff_t pitch) {
    // Wide and Narrow give the step below its load and store: eight heights in a full register, or
    // four in the low half.
    struct Wide {
        static __m128i load(const uint16_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        }
        static void store(uint16_t* p, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        }
    };
    struct Narrow {
        static __m128i load(const uint16_t* p) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        }
        static void store(uint16_t* p, __m128i v) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        }
    };
    // The unnamed first argument only selects the Io type, so both widths share the same
    // arithmetic. The 16-bit additions wrap as the mask in wave_word does.
    auto step = [pitch]<class Io>(Io, uint16_t* out, const uint16_t* p) {
        __m128i s = _mm_add_epi16(Io::load(p - pitch - 1), Io::load(p - pitch));
        s = _mm_add_epi16(s, Io::load(p - pitch + 1));
        s = _mm_add_epi16(s, Io::load(p - 1));
        s = _mm_add_epi16(s, Io::load(p + 1));
        s = _mm_add_epi16(s, Io::load(p + pitch - 1));
        s = _mm_add_epi16(s, Io::load(p + pitch));
        s = _mm_add_epi16(s, Io::load(p + pitch + 1));
        s = _mm_srli_epi16(s, 2);
        // The older heights must be loaded before the store, which overwrites them in place.
        const __m128i old = Io::load(out);
        const __m128i e = _mm_add_epi16(old, _mm_srli_epi16(old, 7));
        // The unsigned saturating subtraction gives 0 wherever e >= s, matching the comparison in
        // wave_word.
        Io::store(out, _mm_subs_epu16(s, e));
    };
    const size_t words = quads * 4;
    size_t c = 0;
    for (; c + 8 <= words; c += 8) step(Wide{}, next + c, current + c);
    // words is a multiple of 4, so after the rounds of eight either nothing or exactly four
    // heights remain.
    if (c < words) step(Narrow{}, next + c, current + c);
}

namespace {

// Whether a look-up may reach past the last texel and must be limited.
struct RippleClamped {
    static uint32_t texel(const uint32_t* texels, size_t at, size_t last) { return texels[at < last ? at : last]; }
};
// Leaves out the comparison with last, so it may be used only where every index is known to be in
// range.
struct RippleInside {
    static uint32_t texel(const uint32_t* texels, size_t at, size_t) { return texels[at]; }
};

// Eight pixels from k on: the heights' sums give the shifts, the indices
// k + j + shift are taken out of the register two at a time.
template <class Reach>
inline void ripple_eight(uint32_t* out, const uint16_t* h, ptrdiff_t pitch, const uint32_t* texels, size_t last,
                         size_t k) {
    const __m128i zero = _mm_setzero_si128();
    // h already points at pixel k, while texels and out still start at pixel 0. The three loads
    // read h[0] to h[8] and h[pitch] to h[pitch + 7].
    __m128i s = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 1)));
    s = _mm_add_epi16(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + pitch)));
    const __m128i i = _mm_srli_epi16(s, 4);
    // Takes four shifts widened to 32 bits and fetches their texels, at being the index of the
    // first of these pixels.
    auto four = [&](__m128i shifts, size_t at) {
        // 64-bit lanes of two 16-bit shifts each; the shifts are below 4096.
        const uint64_t pair01 = uint64_t(_mm_cvtsi128_si64(shifts));
        const uint64_t pair23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(shifts, shifts)));
        // The low half of each pair belongs to the earlier pixel and the high half to the next
        // one, hence the extra 1 and 3 in the indices.
        const __m128i t01 = _mm_unpacklo_epi32(
            _mm_cvtsi32_si128(int(Reach::texel(texels, at + uint32_t(pair01), last))),
            _mm_cvtsi32_si128(int(Reach::texel(texels, at + 1 + (pair01 >> 32), last))));
        const __m128i t23 = _mm_unpacklo_epi32(
            _mm_cvtsi32_si128(int(Reach::texel(texels, at + 2 + uint32_t(pair23), last))),
            _mm_cvtsi32_si128(int(Reach::texel(texels, at + 3 + (pair23 >> 32), last))));
        return _mm_unpacklo_epi64(t01, t23);
    };
    const __m128i t0 = four(_mm_unpacklo_epi16(i, zero), k);
    const __m128i t1 = four(_mm_unpackhi_epi16(i, zero), k + 4);
    // i & 255 spread over the four bytes of each pixel.
    const __m128i bytes = _mm_packus_epi16(_mm_and_si128(i, _mm_set1_epi16(0xFF)), zero);
    // Doubling the bytes here and the 16-bit pairs below makes four copies: 0x19 becomes
    // 0x19191919.
    const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_adds_epu8(t0, _mm_unpacklo_epi16(pairs, pairs)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), _mm_adds_epu8(t1, _mm_unpackhi_epi16(pairs, pairs)));
}

}  // namespace

void packed_ripple_draw_sse2(uint32_t* out, const uint16_t* heights, ptrdiff_t pitch,
                             const uint32_t* texels, size_t last, size_t count) {
    // A shift is at most 65535 >> 4: below `inside` no look-up passes last.
    constexpr size_t kLargestShift = 4095;
    // A block starting at k looks up at most k + 7 + 4095. With last = 65535, inside is 61433; the
    // block at 61432 reaches 65534 at the furthest. A small last gives 0, and every block is then
    // clamped.
    const size_t inside = last >= kLargestShift + 7 ? last - kLargestShift - 7 : 0;
    size_t k = 0;
    for (; k + 8 <= count && k < inside; k += 8) ripple_eight<RippleInside>(out, heights + k, pitch, texels, last, k);
    // Carries on from the same k, now with clamped look-ups; the loop after it takes the last
    // seven pixels or fewer.
    for (; k + 8 <= count; k += 8) ripple_eight<RippleClamped>(out, heights + k, pitch, texels, last, k);
    for (; k < count; ++k) out[k] = ripple_pixel(heights + k, pitch, texels, k, last);
}

void packed_tunnel_fetch_sse2(uint32_t* out, const uint8_t* map, size_t count,
                              const TunnelLookup* lookup) {
    const TunnelLookup& l = *lookup;
    size_t k = 0;
    // The pairs in 16-bit lanes: the sums are right in their low 16 bits,
    // which is all that masks below 2^15 keep, and one multiply-add with
    // (1, 2^shift_v) gives the index. Larger textures go pixel by pixel.
    if (uint32_t(l.mask_u) <= 32767u && uint32_t(l.mask_v) <= 32767u && uint32_t(l.shift_v) <= 14u) {
        // Each map entry widens to u in the low lane and v in the high lane, so the offsets are
        // packed in that order. The unsigned casts keep a negative offset's low 16 bits and stop
        // u's sign from spilling into v.
        const __m128i offsets =
            _mm_set1_epi32(int(uint32_t(l.offset_v) << 16 | (uint32_t(l.offset_u) & 0xFFFFu)));
        const __m128i masks = _mm_set1_epi32(l.mask_v << 16 | l.mask_u);
        // The low lane is multiplied by 1 and the high lane by 2^shift_v, then both are added: u =
        // 4, v = 3 and shift 8 give 4 + 768 = 772. The multiply is signed, so 2^14 is the largest
        // weight that fits, and masks up to 32767 keep the lanes from turning negative.
        const __m128i weights = _mm_set1_epi32(1 << (16 + l.shift_v) | 1);
        const __m128i zero = _mm_setzero_si128();
        auto four = [&](__m128i pairs, uint32_t* to) {
            const __m128i index =
                _mm_madd_epi16(_mm_and_si128(_mm_add_epi16(pairs, offsets), masks), weights);
            // Two 32-bit indices leave the register in one 64-bit move and are split by the cast
            // and the shift.
            const uint64_t index01 = uint64_t(_mm_cvtsi128_si64(index));
            const uint64_t index23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
            to[0] = l.texels[uint32_t(index01)];
            to[1] = l.texels[index01 >> 32];
            to[2] = l.texels[uint32_t(index23)];
            to[3] = l.texels[index23 >> 32];
        };
        for (; k + 8 <= count; k += 8) {
            const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + 2 * k));
            four(_mm_unpacklo_epi8(entries, zero), out + k);
            four(_mm_unpackhi_epi8(entries, zero), out + k + 4);
        }
    }
    // Finishes the last entries, or does the whole run from k = 0 when the test above ruled out
    // the 16-bit lanes.
    for (; k < count; ++k) out[k] = tunnel_texel(map + 2 * k, lookup);
}

#endif

// Two-operand pixel runs.
namespace {

struct HalfBlend {
    static uint64_t apply(uint64_t t, uint64_t s) { return packed_half_blend_word(t, s); }
#if MG_SSE2
    static __m128i apply(__m128i t, __m128i s) {
        // The mask drops the bit that each shift moves in from the byte above and clears the
        // fourth byte. Halves are at most 127, so their sum cannot carry; halving first also loses
        // low bits, so 255 with 255 gives 254.
        const __m128i half = _mm_set1_epi32(0x007F7F7F);
        return _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(t, 1), half),
                             _mm_and_si128(_mm_srli_epi32(s, 1), half));
    }
#endif
};

struct AddPixels {
    static uint64_t apply(uint64_t t, uint64_t s) { return packed_add_saturate_word(t, s); }
#if MG_SSE2
    static __m128i apply(__m128i t, __m128i s) { return _mm_adds_epu8(t, s); }
#endif
};

struct AddColours {
    static uint64_t apply(uint64_t t, uint64_t s) {
        // Clearing the source's fourth bytes adds 0 there, which leaves the target's as they were.
        return packed_add_saturate_word(t, s & kPackedColourBytes);
    }
#if MG_SSE2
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
    // A lone pixel is widened with zeros above it; these rules turn zero bytes into zero, so the
    // cast back loses nothing.
    if (i < pixels) target[i] = static_cast<uint32_t>(Op::apply(target[i], source[i]));
}

#if MG_SSE2
template <class Op>
void run_pixels_sse2(uint32_t* target, const uint32_t* source, size_t pixels) {
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        auto* t = reinterpret_cast<__m128i*>(target + i);
        const auto* s = reinterpret_cast<const __m128i*>(source + i);
        _mm_storeu_si128(t, Op::apply(_mm_loadu_si128(t), _mm_loadu_si128(s)));
    }
    // Up to three remaining pixels go through the plain run with the same Op, so both forms of
    // apply have to give equal bytes.
    run_pixels_plain<Op>(target + i, source + i, pixels - i);
}
#endif

}  // namespace

void packed_half_blend_plain(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_plain<HalfBlend>(t, s, n); }
void packed_add_pixels_plain(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_plain<AddPixels>(t, s, n); }
void packed_add_colours_plain(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_plain<AddColours>(t, s, n); }
#if MG_SSE2
void packed_half_blend_sse2(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_sse2<HalfBlend>(t, s, n); }
void packed_add_pixels_sse2(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_sse2<AddPixels>(t, s, n); }
void packed_add_colours_sse2(uint32_t* t, const uint32_t* s, size_t n) { run_pixels_sse2<AddColours>(t, s, n); }
#endif

/*
 * Darkens or brightens a canvas by one byte amount per frame. Each do_frame turns the timeline
 * position into a level, spreads that byte over a 64-bit constant and hands the canvas to the
 * packed saturating arithmetic, two pixels at a time.
 */
#include "effects/fade_flash.h"

#include <cmath>
#include <iterator>

#include "effects/packed.h"
#include "math/trig.h"

namespace {

// Integer truncation that stays defined for values far out of range.
int truncate_to_int(double v) {
    // Written as a negated test so that NaN, which fails both comparisons, also gives 0.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int>(v);
}

bool has_pairs(const Canvas* target) { return target && target->bits && target->size >= 2; }

}  // namespace

// Halfway through the window the level is 127.5, cut to 127. The mask wraps rather than limits, so
// the level follows p only while p lies within the window.
uint8_t fade_level(double p, double start, double end) {
    const double level = (p - start) / (end - start) * 255.0;  // NaN for an empty window
    return static_cast<uint8_t>(truncate_to_int(level) & 255);
}

uint8_t flash_level(double p, double start, double end) {
    double q = p;
    if (!(q >= 0.0)) q = 0.0;
    if (q > 1.0) q = 1.0;
    double length = end - start;
    if (length == 0.0) length = 0.0000001;
    // The phase starts at 3/2 pi, where the sine is -1 and the level 0; half a window later the
    // sine is 1 and the level about 254.
    const double v = (trig_sin((q - start) / length * 6.2832 + 4.7124) + 1.0) * 127.0;
    return static_cast<uint8_t>(truncate_to_int(v) & 255);
}

void FadeEffect::do_frame(double p) {
    if (!has_pairs(target)) return;
    const uint8_t level = fade_level(p, start, end);
    packed_sub_saturate(static_cast<uint8_t*>(target->bits), target->size / 2,
                        packed_repeat_byte(level));
}

void FlashEffect::do_frame(double p) {
    if (!has_pairs(target)) return;
    const uint64_t b = level >= 0 ? uint64_t(level & 255) : flash_level(p, start, end);
    if (b == 0) return;  // adds nothing
    // The multiplier copies b into the three colour bytes of both pixels and leaves 0 for the
    // fourth: 0xFD becomes 0x00FDFDFD00FDFDFD.
    packed_add_saturate(static_cast<uint8_t*>(target->bits), target->size / 2,
                        b * 0x0001010100010101ull);
}

// ---- the kinds ----

namespace {

FadeEffect g_fades[8];
int g_fade_count = 0;
FlashEffect g_flashes[16];
int g_flash_count = 0;

// The cast is unchecked; it relies on these parameters being listed for kFlashKind, whose make
// draws from g_flashes.
FlashEffect* as_flash(DemoEffect* e) { return static_cast<FlashEffect*>(e); }

const ParamDecl kFlashParams[] = {
    {"level", PARAM_INT, 1, 1, 1, -1, 255, {-1}, 1, true,
     "the brightness it adds, 0 to 255; -1: the pulse over its window",
     [](DemoEffect* e, const ParamValue& v) { as_flash(e)->level = int(v.numbers[0]); },
     [](const DemoEffect* e, ParamValue* v) { *v = ParamValue{double(static_cast<const FlashEffect*>(e)->level)}; }},
};

}  // namespace

const EffectKind kFadeKind = {
    .name = "fade",
    .meaning = "darkens its target to black over its window",
    .capacity = static_cast<int>(std::size(g_fades)),
    .make = [] { return kind_pool_make(g_fades, &g_fade_count); },
    .operations = kDoFrameOperation,
    .operation_count = 1,
};

const EffectKind kFlashKind = {
    .name = "flash",
    .meaning = "brightens its target in a pulse that peaks near white at the middle of its window, or by its level",
    .capacity = static_cast<int>(std::size(g_flashes)),
    .make = [] { return kind_pool_make(g_flashes, &g_flash_count); },
    .params = kFlashParams,
    .param_count = static_cast<int>(std::size(kFlashParams)),
    .operations = kDoFrameOperation,
    .operation_count = 1,
};

#include "effects/fade_flash.h"

#include <cmath>

#include "effects/packed.h"
#include "math/trig.h"

namespace {

// Integer truncation that stays defined for values far out of range.
int truncate_to_int(double v) {
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int>(v);
}

bool has_pairs(const Canvas* target) { return target && target->bits && target->size >= 2; }

}  // namespace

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
    const uint64_t b = flash_level(p, start, end);
    packed_add_saturate(static_cast<uint8_t*>(target->bits), target->size / 2,
                        b * 0x0001010100010101ull);
}

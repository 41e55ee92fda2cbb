#include "math/keytrack.h"

#include <cmath>

#include "math/rounding.h"

namespace {

vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(float k, vec3 v) { return {k * v.x, k * v.y, k * v.z}; }

// num / den, or 0 where keys share a frame and den is 0.
float frame_ratio(double num, double den) { return den != 0.0 ? float(num / den) : 0.0f; }

// Kochanek-Bartels tangents with the keyframer's end rules and the
// correction for unequal key spacing. Key::value is a vec3 or a float.
template <class Key>
void compute_tangents(Key* keys, int32_t n) {
    if (keys == nullptr || n <= 1) return;
    if (n == 2) {
        const auto d = keys[1].value - keys[0].value;
        keys[0].out_tangent = (1.0f - keys[0].tension) * d;
        keys[1].in_tangent = (1.0f - keys[1].tension) * d;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        Key& key = keys[i];
        const double t = key.frame;
        if (i == 0) {
            const float r = frame_ratio(double(keys[1].frame) - t, 2.0 * (double(keys[2].frame) - t));
            key.out_tangent = (1.0f - key.tension) *
                              (1.5f * (keys[1].value - key.value) - r * (keys[2].value - key.value));
        } else if (i == n - 1) {
            const float r = frame_ratio(t - keys[i - 1].frame, 2.0 * (t - keys[i - 2].frame));
            key.in_tangent = (1.0f - key.tension) * (1.5f * (key.value - keys[i - 1].value) -
                                                     r * (key.value - keys[i - 2].value));
        } else {
            const auto g0 = key.value - keys[i - 1].value;
            const auto g1 = keys[i + 1].value - key.value;
            const double span = double(keys[i + 1].frame) - keys[i - 1].frame;
            const float fn = frame_ratio(2.0 * (double(keys[i + 1].frame) - t), span);
            const float fp = frame_ratio(2.0 * (t - keys[i - 1].frame), span);
            const float T = key.tension, C = key.continuity, B = key.bias;
            key.out_tangent = (fn * (1.0f - T) / 2.0f) *
                              ((1.0f + C) * (1.0f + B) * g0 + (1.0f - C) * (1.0f - B) * g1);
            key.in_tangent = (fp * (1.0f - T) / 2.0f) *
                             ((1.0f - C) * (1.0f + B) * g0 + (1.0f + C) * (1.0f - B) * g1);
        }
    }
}

enum class Found { nothing, key, segment };

// Finds what a frame evaluates to: nothing (out stays), one key's own value
// (*index), or the segment from key *index - 1 to key *index at *t.
template <class Key>
Found search(const Key* keys, int32_t count, float frame, int32_t* index, float* t) {
    if (!(frame >= 0.0f)) return Found::nothing;
    if (keys == nullptr) return Found::nothing;
    if (count == 1) {
        *index = 0;
        return Found::key;
    }
    if (count < 1) return Found::nothing;
    // Round to nearest, ties to even (the default mode): 2.0 -> 2, 3.0 -> 4.
    // Compared as doubles, so no frame is too large for the key frames.
    const double k = nearest_even(double(frame) + 0.5);
    int32_t i = 0;
    while (i < count && double(keys[i].frame) < k) ++i;
    if (i == count) {
        *index = count - 1;
        return Found::key;
    }
    if (i == 0) i = 1;
    const double start = keys[i - 1].frame;
    const double span = double(keys[i].frame) - start;
    // A segment of no length gives its later key.
    *t = span != 0.0 ? float((double(frame) - start) / span) : 1.0f;
    *index = i;
    return Found::segment;
}

// Eased Hermite blend of the segment from a to b.
template <class Key>
auto hermite(const Key& a, const Key& b, float t) {
    const float u = ease(t, a.ease_from, b.ease_to);
    const float u2 = u * u, u3 = u2 * u;
    const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h2 = 3.0f * u2 - 2.0f * u3;
    const float h3 = u3 - 2.0f * u2 + u;
    const float h4 = u3 - u2;
    return h1 * a.value + h2 * b.value + h3 * a.out_tangent + h4 * b.in_tangent;
}

// The value at frame of a vector or scalar track; out is left alone when
// the search finds nothing.
template <class Key, class Value>
void evaluate_spline(const Key* keys, int32_t count, float frame, Value* out) {
    int32_t i;
    float t;
    switch (search(keys, count, frame, &i, &t)) {
    case Found::nothing: return;
    case Found::key: *out = keys[i].value; return;
    case Found::segment: *out = hermite(keys[i - 1], keys[i], t); return;
    }
}

}  // namespace

float ease(float t, float a, float b) {
    const float s = a + b;
    if (s == 0.0f) return t;
    if (s > 1.0f) {
        a /= s;
        b /= s;
    }
    const float k = 1.0f / (2.0f - a - b);
    // With no ease on one side, t outside 0..1 (extrapolation) continues
    // the linear middle instead of dividing by that zero ease.
    if (t < a && a != 0.0f) return k / a * t * t;
    if (t < 1.0f - b || (b == 0.0f && t != 1.0f)) return k * (2.0f * t - a);
    if (t == 1.0f) return 1.0f;
    return 1.0f - k / b * (1.0f - t) * (1.0f - t);
}

void keytrack::prepare() { compute_tangents(keys, count); }

void keytrack::evaluate(float frame, vec3* out) const { evaluate_spline(keys, count, frame, out); }

void scalartrack::prepare() {
    if (keys == nullptr) return;
    for (int32_t i = 0; i < count; ++i) keys[i].value *= 0.017453292f;
    compute_tangents(keys, count);
}

void scalartrack::evaluate(float frame, float* out) const { evaluate_spline(keys, count, frame, out); }

void rottrack::prepare() {
    if (keys == nullptr) return;
    quat total = {0, 0, 0, 1};
    for (int32_t i = 0; i < count; ++i) {
        quat_from_axis_angle(&keys[i].rotation);
        if (i == 0)
            total = keys[i].rotation;
        else
            quat_mul(&keys[i].rotation, &total, &total);  // this key after the earlier ones
        keys[i].rotation = total;
    }
}

void rottrack::evaluate(float frame, quat* out) const {
    int32_t i;
    float t;
    switch (search(keys, count, frame, &i, &t)) {
    case Found::nothing: return;
    case Found::key: *out = keys[i].rotation; return;
    case Found::segment: {
        // Whole turns of this key's own angle, truncated towards zero.
        const float d = keys[i].total_angle - keys[i - 1].total_angle;
        const double s = double(d) * 0.15915494309189535;
        const float spins = float(d > 0.0f ? std::floor(s) : std::ceil(s));
        quat_slerp(&keys[i - 1].rotation, &keys[i].rotation, t, spins, out);
        return;
    }
    }
}

/*
 * Evaluates cubic Bezier curves and joins them into paths that can be walked by parameter or by
 * length travelled. bezier_path_through turns its points into control points and hands them to
 * bezier_path_set, which copies them and sums short chords along the curves into a running length
 * table. Point and derivative queries go straight from s to one curve, while length queries first
 * search that table for s. A path has to be built before its queries mean anything.
 */
#include "math/bezier.h"

#include <cmath>

namespace {

vec3 add_scaled(vec3 a, const vec3& b, float k) {
    a.x += b.x * k;
    a.y += b.y * k;
    a.z += b.z * k;
    return a;
}

float distance(const vec3& a, const vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN gives 0

// The curve and local t of path parameter s.
int curve_of(const BezierPath* path, float s, float* t) {
    const float x = clamp01(s) * float(path->curve_count);
    int i = int(x);
    // s = 1 on two curves gives x = 2, past the last curve; stepping back to curve 1 makes t = 1,
    // its end point.
    if (i >= path->curve_count) i = path->curve_count - 1;
    *t = x - float(i);
    return i;
}

}  // namespace

vec3 bezier_point(const vec3 p[4], float t) {
    const float u = 1 - t;
    const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    vec3 r{0, 0, 0};
    r = add_scaled(r, p[0], b0);
    r = add_scaled(r, p[1], b1);
    r = add_scaled(r, p[2], b2);
    return add_scaled(r, p[3], b3);
}

vec3 bezier_derivative(const vec3 p[4], float t) {
    const float u = 1 - t;
    const float d0 = -3 * u * u, d1 = 3 * u * u - 6 * u * t, d2 = 6 * u * t - 3 * t * t, d3 = 3 * t * t;
    vec3 r{0, 0, 0};
    r = add_scaled(r, p[0], d0);
    r = add_scaled(r, p[1], d1);
    r = add_scaled(r, p[2], d2);
    return add_scaled(r, p[3], d3);
}

bool bezier_path_set(BezierPath* path, const vec3* points, int count) {
    // Emptied before the check, so a refused count leaves no earlier path behind.
    path->curve_count = 0;
    path->length = 0;
    if (count < 4 || (count - 1) % 3 != 0 || (count - 1) / 3 > kBezierMaxCurves) return false;
    const int curves = (count - 1) / 3;
    for (int i = 0; i < count; ++i) path->points[i] = points[i];
    float total = 0;
    path->length_to[0] = 0;
    for (int c = 0; c < curves; ++c) {
        const vec3* p = path->points + 3 * c;
        vec3 last = p[0];
        for (int k = 1; k <= kBezierSamples; ++k) {
            const vec3 next = bezier_point(p, float(k) / kBezierSamples);
            total += distance(last, next);
            // Sample 32 of one curve is also sample 0 of the next, so the table needs a single
            // extra entry, length_to[0].
            path->length_to[c * kBezierSamples + k] = total;
            last = next;
        }
    }
    path->curve_count = curves;
    path->length = total;
    return true;
}

bool bezier_path_through(BezierPath* path, const vec3* points, int count) {
    path->curve_count = 0;
    path->length = 0;
    if (count < 2 || count > kBezierMaxCurves + 1) return false;
    vec3 controls[kBezierMaxPoints];
    for (int i = 0; i + 1 < count; ++i) {
        const vec3& a = points[i];
        const vec3& b = points[i + 1];
        const vec3& before = points[i > 0 ? i - 1 : i];
        const vec3& after = points[i + 2 < count ? i + 2 : i + 1];
        // Tangents (next - previous) / 2, a third of them to each inner control.
        const float ka = i > 0 ? 1.0f / 6 : 1.0f / 3, kb = i + 2 < count ? 1.0f / 6 : 1.0f / 3;
        controls[3 * i] = a;
        controls[3 * i + 1] = add_scaled(a, vec3{b.x - before.x, b.y - before.y, b.z - before.z}, ka);
        controls[3 * i + 2] = add_scaled(b, vec3{after.x - a.x, after.y - a.y, after.z - a.z}, -kb);
    }
    controls[3 * (count - 1)] = points[count - 1];
    return bezier_path_set(path, controls, 3 * (count - 1) + 1);
}

vec3 bezier_path_point(const BezierPath* path, float s) {
    if (path->curve_count == 0) return vec3{0, 0, 0};
    float t;
    const int c = curve_of(path, s, &t);
    return bezier_point(path->points + 3 * c, t);
}

vec3 bezier_path_derivative(const BezierPath* path, float s) {
    if (path->curve_count == 0) return vec3{0, 0, 0};
    float t;
    const int c = curve_of(path, s, &t);
    const vec3 d = bezier_derivative(path->points + 3 * c, t);
    // Each curve covers 1/n of s, so t runs n times as fast as s.
    const float k = float(path->curve_count);  // dt/ds
    return vec3{d.x * k, d.y * k, d.z * k};
}

float bezier_path_parameter(const BezierPath* path, float f) {
    const int samples = path->curve_count * kBezierSamples;
    // With no length to divide up, as when all points coincide, the clamped fraction itself serves
    // as s.
    if (samples == 0 || !(path->length > 0)) return clamp01(f);
    const float want = clamp01(f) * path->length;
    // Last sample at or below want.
    int lo = 0, hi = samples;
    // length_to[lo] stays at or below want, and hi is either the last sample or one above want.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (path->length_to[mid] <= want) lo = mid;
        else hi = mid;
    }
    const float span = path->length_to[hi] - path->length_to[lo];
    const float within = span > 0 ? (want - path->length_to[lo]) / span : 0;
    // Linear guess within the sample: with two curves (64 samples), lo = 40 and within = 0.5 give
    // s = 40.5 / 64, about 0.633.
    float s = (float(lo) + clamp01(within)) / float(samples);
    // One Newton step on the curve's own speed, kept inside the sample.
    const vec3 d = bezier_path_derivative(path, s);
    const float speed = vec3_length(&d);
    // At zero speed the division below would fail, so the linear guess stands.
    if (speed > 0) {
        // Length at s, taken as the table entry plus the straight chord from that sample.
        const float here = path->length_to[lo] +
                           distance(bezier_path_point(path, float(lo) / float(samples)),
                                    bezier_path_point(path, s));
        const float next = s + (want - here) / speed;
        const float s0 = float(lo) / float(samples), s1 = float(hi) / float(samples);
        s = next < s0 ? s0 : (next > s1 ? s1 : next);
    }
    return s;
}

vec3 bezier_path_at_length(const BezierPath* path, float f) {
    return bezier_path_point(path, bezier_path_parameter(path, f));
}

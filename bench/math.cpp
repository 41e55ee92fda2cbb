// Per-vertex and per-object costs of the math kit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "math/keytrack.h"
#include "math/rounding.h"
#include "math/sqrt_table.h"
#include "math/vec.h"

namespace {

// Runs math kit calls over fixed inputs, mostly arrays of 1024 values, whose item counts turn the
// times into rates per call. Square root and rounding are each timed beside the standard library's
// version on equal inputs, so those rates compare directly. DoNotOptimize keeps results alive that
// nothing else reads. Preparation comes before the loops: fast_sqrt_init() before fast_sqrt, and
// prepare() on the key tracks before evaluate().
void BM_fast_sqrt(benchmark::State& state) {
    fast_sqrt_init();
    std::vector<float> xs(1024);
    for (size_t i = 0; i < xs.size(); ++i) xs[i] = float(i) * 37.5f + 0.1f;
    for (auto _ : state) {
        float sum = 0;
        for (float x : xs) sum += fast_sqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_fast_sqrt);

void BM_std_sqrt(benchmark::State& state) {
    std::vector<float> xs(1024);
    // The inputs match BM_fast_sqrt, from 0.1 up to about 38362.6.
    for (size_t i = 0; i < xs.size(); ++i) xs[i] = float(i) * 37.5f + 0.1f;
    for (auto _ : state) {
        float sum = 0;
        for (float x : xs) sum += std::sqrt(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(xs.size()));
}
BENCHMARK(BM_std_sqrt);

void BM_mat4_transform(benchmark::State& state) {
    mat4 m;
    quat q = {0.3f, 0.5f, -0.2f, 1.1f};
    // The quaternion starts as an axis and an angle and is converted in place, so this must come
    // before quat_to_mat4.
    quat_from_axis_angle(&q);
    quat_to_mat4(&q, &m);
    std::vector<vec3> in(1024), out(1024);
    for (size_t i = 0; i < in.size(); ++i) in[i] = {float(i), 1.0f - float(i), 0.5f * float(i)};
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i) mat4_transform(&m, &in[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_mat4_transform);

void BM_mat4_mul_in_place(benchmark::State& state) {
    mat4 a, b;
    const vec3 t = {1, 2, 3};
    mat4_translation(&a, &t);
    quat q = {0.3f, 0.5f, -0.2f, 1.1f};
    quat_from_axis_angle(&q);
    quat_to_mat4(&q, &b);
    for (auto _ : state) {
        // The output is also the first operand, so each product depends on the one before. This
        // times a chain of multiplications in which the result overwrites an input.
        mat4_mul(&a, &b, &a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_mat4_mul_in_place);

// Rounding frames to whole key frames: the library call and the add and
// subtract that give the same value.
template <bool Library>
void BM_round_frames(benchmark::State& state) {
    std::vector<double> in(1024);
    // The values run from 0.5 to about 379. The first is an exact tie, which both ways round to
    // the even 0.
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.37 * double(i) + 0.5;
    for (auto _ : state) {
        double sum = 0;
        for (double x : in) sum += Library ? std::nearbyint(x) : nearest_even(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_round_frames<true>)->Name("BM_nearbyint");
BENCHMARK(BM_round_frames<false>)->Name("BM_nearest_even");

// One object's three tracks of 30 keys at a frame in the middle.
void BM_object_tracks(benchmark::State& state) {
    std::vector<tcbkey> pos(30), scale(30);
    std::vector<rotkey> rot(30);
    float total = 0;
    for (int i = 0; i < 30; ++i) {
        // Keys lie 10 frames apart, from 0 to 290. total_angle is the running sum of the turns, so
        // key 15 holds about 16 * 0.3 = 4.8.
        pos[i].frame = scale[i].frame = rot[i].frame = 10 * i;
        pos[i].value = {float(i), float(i * i % 7), -float(i)};
        scale[i].value = {1, 1, 1};
        rot[i].rotation = {0, 1, 0, 0.3f};
        total += 0.3f;
        rot[i].total_angle = total;
    }
    // The tracks point into the vectors' storage, so the vectors must not be resized while the
    // tracks are in use.
    keytrack p{0, 30, pos.data()}, s{0, 30, scale.data()};
    rottrack r{0, 30, rot.data()};
    p.prepare();
    s.prepare();
    r.prepare();
    // Frame 150.3 falls between key 15 at 150 and key 16 at 160, so the evaluation has to
    // interpolate.
    float frame = 150.3f;
    for (auto _ : state) {
        vec3 vp, vs;
        quat vr;
        p.evaluate(frame, &vp);
        s.evaluate(frame, &vs);
        r.evaluate(frame, &vr);
        benchmark::DoNotOptimize(vp);
        benchmark::DoNotOptimize(vs);
        benchmark::DoNotOptimize(vr);
    }
}
BENCHMARK(BM_object_tracks);

}  // namespace

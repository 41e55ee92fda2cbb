// The simplifier beside meshoptimizer's on the generated models (more than
// 30,000 faces) and the 3DS fixtures, at 50 %, 25 % and 10 % of the faces.
// Each pair of rows reports the faces reached and the sampled surface
// distance from the original (mean and max, relative to the bounding-box
// diagonal, 20,000 points per surface plus the corners, both ways). The
// BM_Ratio rows run the two in turn in each iteration, so that a busy
// machine slows both alike: their time is ours, `ratio` ours over theirs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "support/simplify_peers.h"

namespace {

const std::vector<PeerModel>& models() {
    static const std::vector<PeerModel> all = [] {
        std::vector<PeerModel> m = generated_peer_models();
        for (PeerModel& p : fixture_peer_models()) m.push_back(std::move(p));
        return m;
    }();
    return all;
}

void report(benchmark::State& state, const SimplifyMesh& original, const SimplifyMesh& result) {
    const SurfaceDistance d = surface_distance(original, result, 20000);
    state.counters["faces_before"] = original.face_count();
    state.counters["faces"] = result.face_count();
    state.counters["mean_err"] = d.mean;
    state.counters["max_err"] = d.max;
}

void BM_Ours(benchmark::State& state, size_t model, int percent) {
    const SimplifyMesh& original = models()[model].mesh;
    const int target = std::max(4, original.face_count() * percent / 100);
    SimplifyMesh result;
    for (auto _ : state) {
        result = original;
        simplify_mesh(&result, target);
        benchmark::ClobberMemory();
    }
    report(state, original, result);
}

void BM_Meshopt(benchmark::State& state, size_t model, int percent) {
    const SimplifyMesh& original = models()[model].mesh;
    const int target = std::max(4, original.face_count() * percent / 100);
    SimplifyMesh result;
    for (auto _ : state) {
        result = original;  // the same copy as ours pays
        result = meshopt_simplified(result, target);
        benchmark::ClobberMemory();
    }
    report(state, original, result);
}

void BM_Ratio(benchmark::State& state, size_t model, int percent) {
    const SimplifyMesh& original = models()[model].mesh;
    const int target = std::max(4, original.face_count() * percent / 100);
    using clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        SimplifyMesh a = original;
        simplify_mesh(&a, target);
        benchmark::ClobberMemory();
        const clock::time_point t1 = clock::now();
        SimplifyMesh b = original;
        b = meshopt_simplified(b, target);
        benchmark::ClobberMemory();
        const clock::time_point t2 = clock::now();
        const double o = std::chrono::duration<double>(t1 - t0).count();
        ours += o;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(o);
    }
    state.counters["meshopt_ms"] = theirs * 1000 / double(state.iterations());
    state.counters["ratio"] = ours / theirs;
}

const bool registered = [] {
    for (size_t i = 0; i < models().size(); ++i)
        for (int percent : {50, 25, 10}) {
            const std::string name = models()[i].name + "/" + std::to_string(percent) + "%";
            benchmark::RegisterBenchmark(("BM_Ours/" + name).c_str(), BM_Ours, i, percent)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Meshopt/" + name).c_str(), BM_Meshopt, i, percent)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Ratio/" + name).c_str(), BM_Ratio, i, percent)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    return true;
}();

}  // namespace

// Loading every 3DS fixture: our reader against lib3ds, same file, same
// run. Both read the file from disk (the page cache) every time. Each of
// our loads also reports x_lib3ds: its time per load over lib3ds's on the
// same file, measured in the same run.
#include <benchmark/benchmark.h>
#include <lib3ds/file.h>

#include <chrono>
#include <string>

#include "assets/reader_3ds.h"
#include "scene/scene.h"

namespace {

const char* const kFixtures[] = {
    "CameraRollAnim.3ds",          "CameraRollAnimWithChildObject.3ds",
    "RotatingCube.3DS",            "TargetCameraAnim.3ds",
    "cube_with_diffuse_texture.3DS", "cubes_with_alpha.3DS",
    "fels.3ds",                    "test1.3ds",
};

std::string fixture_path(const char* name) { return std::string(MG_FIXTURES_DIR "/3ds/") + name; }

// lib3ds's time per load, or 0 when it cannot read the file.
double lib3ds_ns_per_load(const std::string& path) {
    constexpr int kRounds = 400;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        if (!file) return 0;
        benchmark::DoNotOptimize(file->meshes);
        lib3ds_file_free(file);
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / kRounds;
}

void BM_loadscene_3DS(benchmark::State& state, const std::string& path) {
    const double peer_ns = lib3ds_ns_per_load(path);
    Scene* scene = new Scene;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        loadscene_3DS(scene, path.c_str());
        benchmark::DoNotOptimize(scene->objects[0]);
        free_scene_file_data(scene);
    }
    const auto t1 = std::chrono::steady_clock::now();
    delete scene;
    if (state.iterations() > 0 && peer_ns > 0)
        state.counters["x_lib3ds"] =
            std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations()) / peer_ns;
}

void BM_lib3ds_file_load(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        if (!file) {
            state.SkipWithError("lib3ds cannot read the file");
            break;
        }
        benchmark::DoNotOptimize(file->meshes);
        lib3ds_file_free(file);
    }
}

const bool kRegistered = [] {
    for (const char* name : kFixtures) {
        const std::string path = fixture_path(name);
        benchmark::RegisterBenchmark(("BM_loadscene_3DS/" + std::string(name)).c_str(), BM_loadscene_3DS, path);
        benchmark::RegisterBenchmark(("BM_lib3ds_file_load/" + std::string(name)).c_str(), BM_lib3ds_file_load,
                                     path);
    }
    return true;
}();

}  // namespace

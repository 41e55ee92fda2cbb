// Loading the largest 3DS fixture: our reader against lib3ds, same file,
// same run. Both read the file from disk (the page cache) every time.
#include <benchmark/benchmark.h>
#include <lib3ds/file.h>

#include "assets/reader_3ds.h"
#include "scene/scene.h"

namespace {

const char kLargest[] = MG_FIXTURES_DIR "/3ds/fels.3ds";

void BM_loadscene_3DS(benchmark::State& state) {
    Scene* scene = new Scene;
    for (auto _ : state) {
        loadscene_3DS(scene, kLargest);
        benchmark::DoNotOptimize(scene->objects[0]);
        free_scene_file_data(scene);
    }
    delete scene;
}
BENCHMARK(BM_loadscene_3DS);

void BM_lib3ds_file_load(benchmark::State& state) {
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(kLargest);
        if (!file) {
            state.SkipWithError("lib3ds cannot read the file");
            break;
        }
        benchmark::DoNotOptimize(file->meshes);
        lib3ds_file_free(file);
    }
}
BENCHMARK(BM_lib3ds_file_load);

}  // namespace

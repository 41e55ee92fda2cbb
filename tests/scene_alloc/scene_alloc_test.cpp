// Counts the allocations of a few hundred scene frames: there must be none.
// Replaces the global allocation functions, so it is a program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "effects/scene_effect.h"
#include "raster/raster_state.h"
#include "render/render_context.h"
#include "support/scene_builder.h"

#if defined(__SANITIZE_ADDRESS__)
#define MG_COUNT_MALLOC 0  // the sanitizer owns malloc; count operator new only
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for the feature is nested because a preprocessor without __has_feature could not parse
// it in the same condition as defined().
#define MG_COUNT_MALLOC 0
#endif
#endif
#ifndef MG_COUNT_MALLOC
#define MG_COUNT_MALLOC 1
#endif

// glibc's own entry points. The replacements below pass the work on to them, since calling malloc
// from malloc would never end.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {
// Starts from a constant, so it is ready for allocations made before main, and is atomic because
// other threads may allocate too.
std::atomic<long> g_allocations{0};
}

#if MG_COUNT_MALLOC
// Takes the place of malloc for the whole program, so allocations by C code count as well. free
// needs no counterpart: the blocks still come from glibc's heap.
extern "C" void* malloc(size_t size) {
    ++g_allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    ++g_allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
    ++g_allocations;
    return __libc_realloc(block, size);
}
#endif

// Where malloc is counted too, one new adds 2. That does no harm, as the frames are held to
// exactly 0. A size of 0 asks for one byte, because malloc(0) may return null and new may not.
void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
// Every form of delete goes to free, to match the malloc behind new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

TEST(SceneFrames, AllocateNothing) {
    TestScene s;
    s.materials(4);
    Material* m = s.effect->scene.materials;
    Image* wood = s.picture("wood.jpg", 64, 64, 0x806040);
    Image* sky = s.picture("sky.jpg", 32, 32, 0x2040A0);
    m[0].texture = wood;  // textured
    m[0].texture_index = 0;
    m[1].envmap = sky;  // environment-mapped
    m[1].envmap_index = 1;
    m[2].texture = wood;  // textured and transparent
    m[2].texture_index = 0;
    m[2].trasparency = 256;
    m[3].texture = wood;  // both maps
    m[3].texture_index = 0;
    m[3].envmap = sky;
    m[3].envmap_index = 1;

    std::vector<vec3> positions;
    std::vector<std::array<int, 3>> corners;
    for (int i = 0; i < 5; ++i) cube({float(i) * 3 - 6, 0, float(i)}, 1.2f, &positions, &corners);
    std::vector<Material*> materials;
    // Faces take the four materials in turn and every fifth has none: faces 0 to 3 get m[0] to
    // m[3], face 4 gets null, face 5 starts again.
    for (size_t j = 0; j < corners.size(); ++j) materials.push_back(j % 5 == 4 ? nullptr : &m[j % 5]);
    QZ_Object3D* o = s.mesh("Cubes", positions, corners, materials);
    o->mapcoords = new mapcoord[positions.size()];
    o->mapcoord_count = int32_t(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) o->mapcoords[i] = {float(i % 2), float(i % 3) * 0.5f};

    omnilight* light = s.omni({0, 10, -10}, {1.0e7f, 1.0e7f, 1.0e7f});
    light->sprite = s.picture("glow.jpg", 16, 16, 0x404040);
    s.effect->scene.frame_count = 100;
    // The camera flies through the row of cubes, so faces cross the near plane.
    struct camera* c = s.camera({0, 1, -20}, {0, 0, 0}, 0.7f);
    c->pos_track.count = 2;
    c->pos_track.keys = new tcbkey[2];
    c->pos_track.keys[0].value = {-8, 0.5f, -15};
    // Frame 99 is the last of 100, so the camera keeps moving for the whole run.
    c->pos_track.keys[1].frame = 99;
    c->pos_track.keys[1].value = {8, 0.2f, 6};
    const long before_setup = g_allocations.load();
    s.effect->setup(1);
    EXPECT_GT(g_allocations.load(), before_setup);  // the counter counts

    const int frames = 300;
    int clipped_frames = 0;
    long before = g_allocations.load();
    for (int i = 0; i < frames; ++i) {
        s.effect->do_frame(double(i) / (frames - 1));
        // This colour left behind by a frame is taken as the sign that clipped faces were drawn.
        // Without such a frame the zero would say nothing about the clipper.
        if (raster_state.flat_colour == 0xFFFFFFFFu) ++clipped_frames;
    }
    // Taken before the checks, which may allocate memory themselves.
    const long during = g_allocations.load() - before;
    EXPECT_EQ(during, 0);
    EXPECT_GT(painted_pixels(&s.target), 1000);
    EXPECT_GT(clipped_frames, 0);  // the clipper ran too
}

}  // namespace

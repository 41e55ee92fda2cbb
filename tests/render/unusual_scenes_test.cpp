// Legal but unusual scenes, set up and painted whole: faces back to back
// under an environment map, a map at full normal length, and maps and
// sprites whose files the side-file rules passed over. Each paints, and no
// picture is read outside its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/scene_file.h"
#include "assets/side_files.h"
#include "assets/side_text.h"
#include "raster/raster_state.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "render/object_pipeline.h"
#include "render/render_context.h"
#include "support/scene_builder.h"

namespace {

constexpr float kFortyFiveDegrees = 0.78539816f;  // 45 degrees

int pixels_of_colour(const Canvas* canvas, uint32_t colour) {
    int n = 0;
    for (int i = 0; i < canvas->size; ++i)
        if (canvas->pixels[i] == colour) ++n;
    return n;
}

TEST(UnusualScenes, BackToBackFacesUnderAnEnvironmentMap) {
    // Two faces on the same three corners, one each way round: the normals
    // at the corners cancel. The corners get a zero normal, which maps to
    // the centre of the map and lights nothing.
    constexpr uint32_t kMapColour = 0x00406080;
    for (bool lit : {false, true}) {
        TestScene s;
        Material* m = s.materials(1);
        m[0].envmap = s.picture("env.pcx", 64, 32, kMapColour);
        m[0].envmap_index = 0;
        QZ_Object3D* o =
            s.mesh("Pair", {{-3, -3, 10}, {3, -3, 10}, {0, 3, 10}}, {{0, 1, 2}, {0, 2, 1}}, {&m[0], &m[0]});
        if (lit) s.omni({0, 0, -5}, {1e7f, 1e7f, 1e7f});
        s.camera({0, 0, 0}, {0, 0, 10}, kFortyFiveDegrees);
        s.effect->setup(1);
        s.effect->do_frame(0.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(o->normals[i].x, 0.0f);
            EXPECT_EQ(o->normals[i].y, 0.0f);
            EXPECT_EQ(o->normals[i].z, 0.0f);
            EXPECT_EQ(o->screen[i].eu, 64 * 32768.0f) << "lit " << lit;
            EXPECT_EQ(o->screen[i].ev, 32 * 32768.0f);
            if (lit) {
                EXPECT_EQ(o->screen[i].r, kLightBase);
            }
        }
        if (lit) {
            EXPECT_GT(painted_pixels(&s.target), 1000);
        } else {
            EXPECT_GT(pixels_of_colour(&s.target, kMapColour), 1000);
        }
    }
}

TEST(UnusualScenes, LargeEnvironmentMapUnderANormalAtFullLength) {
    // A floor seen by a level camera has n.y = 1 exactly in camera space:
    // on a 512 x 512 map ev is 2^25 - 1, which a single rounds to 2^25,
    // one row below the map. Every floor pixel still shows the map.
    constexpr uint32_t kMapColour = 0x00C08040;
    TestScene s;
    Material* m = s.materials(1);
    m[0].envmap = s.picture("big.pcx", 512, 512, kMapColour);
    m[0].envmap_index = 0;
    s.mesh("Floor", {{20, 0, 5}, {20, 0, 40}, {-20, 0, 40}, {-20, 0, 5}}, {{0, 1, 2}, {2, 3, 0}}, {&m[0], &m[0]});
    s.camera({0, 5, 0}, {0, 5, 10}, kFortyFiveDegrees);
    s.effect->setup(1);
    s.effect->do_frame(0.0);
    const int painted = painted_pixels(&s.target);
    EXPECT_GT(painted, 5000);
    EXPECT_EQ(pixels_of_colour(&s.target, kMapColour), painted);
}

// A scene whose materials come from a materials file text, with the two
// built-ins after them.
void materials_from(TestScene* s, const char* file) {
    const std::unique_ptr<char[]> text(
        side_text_from_bytes(reinterpret_cast<const uint8_t*>(file), std::strlen(file)));
    testing::internal::CaptureStderr();
    materials_from_text(s->scene(), text.get());
    testing::internal::GetCapturedStderr();  // the side-file tests check the notes
    append_builtin_materials(s->scene());
}

TEST(UnusualScenes, MapsPassedOverPaintAsIfAbsent) {
    // Neither file is opened: their extensions are neither PCX nor JPG.
    for (bool lit : {false, true}) {
        TestScene s;
        materials_from(&s,
                       "material \"TEX\" { texture = \"wall.png\"; }\n"
                       "material \"ENV\" { envmap = \"sky.jpeg\"; }\n"
                       "material \"BOTH\" { texture = \"wall.png\"; envmap = \"sky.jpeg\"; trasparency = \"128\"; }\n");
        Material* m = s.effect->scene.materials;
        ASSERT_EQ(s.effect->scene.material_count, 3);
        // Places and indices as the file gives them.
        EXPECT_EQ(m[0].texture_index, 0);
        EXPECT_EQ(m[1].envmap_index, 1);
        EXPECT_EQ(m[2].texture_index, 2);
        EXPECT_EQ(m[2].envmap_index, 3);
        std::vector<vec3> positions;
        std::vector<std::array<int, 3>> corners;
        cube({0, 0, 0}, 2, &positions, &corners);
        std::vector<Material*> face_materials;
        for (size_t j = 0; j < corners.size(); ++j) face_materials.push_back(&m[j % 3]);
        s.mesh("Cube", positions, corners, face_materials);
        if (lit) s.omni({-20, 30, -40}, {1.2e7f, 0.9e7f, 0.5e7f});
        s.camera({5, 4, -8}, {0, 0, 0}, 0.6f);
        s.effect->setup(1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m[i].paint_flags & (PAINT_TEXTURE | PAINT_ENVMAP), 0u) << m[i].name;
            EXPECT_EQ(m[i].triangle_routine, lit ? tri_rgb : tri_flat) << m[i].name;
            EXPECT_EQ(m[i].span_routine, lit ? span_rgb : span_flat) << m[i].name;
        }
        EXPECT_EQ(m[2].paint_flags & PAINT_LEVEL, PAINT_LEVEL);
        raster_state.flat_colour = 0x00FFFFFF;
        s.effect->do_frame(0.0);
        EXPECT_GT(painted_pixels(&s.target), 2000) << "lit " << lit;
    }
}

TEST(UnusualScenes, EmptySpritesAreNotDrawn) {
    // A light and a dummy whose sprite files were passed over: their
    // pictures are empty, so neither places a quad.
    TestScene s;
    s.materials(0);
    s.effect->scene.format = 1;
    Image empty_light, empty_dummy;
    omnilight* light = s.omni({2, 0, 0}, {1e7f, 1e7f, 1e7f});
    light->sprite = &empty_light;
    s.dummy("Glow", &empty_dummy);
    s.camera({0, 0, -10}, {0, 0, 0}, kFortyFiveDegrees);
    s.effect->setup(1);
    s.effect->do_frame(0.0);
    EXPECT_EQ(render_context.sorted_end, s.effect->scene.sorted_faces);
    EXPECT_EQ(painted_pixels(&s.target), 0);
}

}  // namespace

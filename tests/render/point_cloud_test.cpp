/*
 * Checks how point clouds are made and drawn. The makers fill a caller's array from a seed, in a
 * box, in or on a sphere, or over a mesh by face area; the drawers project points through a camera
 * and paint them as single pixels or as quads. The drawing tests count pixels that differ from a
 * canvas cleared to 0, so their colours must not be 0.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cmath>
#include <vector>

#include "display/canvas.h"
#include "raster/paint.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "render/point_cloud.h"
#include "scene/scene.h"

namespace {

float len(const vec3& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// A camera at the origin looking down +z, 320 x 240, focal 160.
struct camera front_camera() {
    // With identity view and world matrices the test points are already in camera space, and x
    // lands at 160 + 160 * x / z.
    struct camera c;
    mat4_identity(&c.view);
    c.near = 1;
    c.far = 1000;
    c.focal_x = c.focal_y = 160;
    c.half_width = 160;
    c.half_height = 120;
    return c;
}

}  // namespace

TEST(PointCloud, EachShapeIsSeededAndStaysInItsShape) {
    std::vector<vec3> a(2000), b(2000), c(2000);
    struct Shape {
        const char* name;
        // The makers take different size arguments, so each is wrapped in a lambda without
        // captures, which converts to this plain pointer.
        void (*make)(vec3*, int, uint32_t);
        bool (*inside)(const vec3&);
    } shapes[] = {
        {"box", [](vec3* o, int n, uint32_t s) { cloud_in_box(o, n, s, {1, 2, 3}); },
         [](const vec3& p) { return std::fabs(p.x) <= 1 && std::fabs(p.y) <= 2 && std::fabs(p.z) <= 3; }},
        {"in sphere", [](vec3* o, int n, uint32_t s) { cloud_in_sphere(o, n, s, 5); },
         [](const vec3& p) { return len(p) <= 5.0001f; }},
        {"on sphere", [](vec3* o, int n, uint32_t s) { cloud_on_sphere(o, n, s, 5); },
         [](const vec3& p) { return std::fabs(len(p) - 5) < 1e-4f; }},
    };
    for (const Shape& s : shapes) {
        s.make(a.data(), 2000, 1);
        s.make(b.data(), 2000, 1);
        s.make(c.data(), 2000, 2);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(vec3) * 2000), 0) << s.name;
        EXPECT_NE(std::memcmp(a.data(), c.data(), sizeof(vec3) * 2000), 0) << s.name;
        double mean_x = 0;
        for (const vec3& p : a) {
            ASSERT_TRUE(s.inside(p)) << s.name;
            mean_x += p.x;
        }
        // On the sphere x has a spread of 5 / sqrt(3) = 2.89, so the mean of 2000 points has one
        // of about 0.065. The fixed seed makes the outcome repeatable.
        EXPECT_NEAR(mean_x / 2000, 0, 0.15) << s.name << ": spread evenly";
    }
}

TEST(PointCloud, OnAMeshByAreaAndRefusedWithoutArea) {
    QZ_Object3D o;
    allocate_vertices(&o, 4);
    o.positions[0] = {0, 0, 0};
    o.positions[1] = {10, 0, 0};
    o.positions[2] = {0, 10, 0};
    o.positions[3] = {0, 0, 1};  // a sliver's far corner
    allocate_faces(&o, 2);
    o.faces[0].a = &o.vertices[0], o.faces[0].b = &o.vertices[1], o.faces[0].c = &o.vertices[2];  // area 50
    o.faces[1].a = &o.vertices[0], o.faces[1].b = &o.vertices[1], o.faces[1].c = &o.vertices[3];  // area 5
    std::vector<vec3> p(5500);
    ASSERT_TRUE(cloud_on_mesh(p.data(), 5500, 3, &o));
    int on_first = 0;
    for (const vec3& q : p) {
        // Face 0 lies in the plane z = 0 and face 1 in y = 0, so z tells which face a point came
        // from.
        if (q.z == 0) {
            ++on_first;
            EXPECT_LE(q.x + q.y, 10.001f);
        } else {
            EXPECT_EQ(q.y, 0.0f);
        }
    }
    // Areas of 50 and 5 share 5500 points as 5000 and 500; the chance spread is about 21, well
    // within 150.
    EXPECT_NEAR(on_first, 5000, 150);
    o.positions[2] = o.positions[1] = o.positions[3] = o.positions[0];
    EXPECT_FALSE(cloud_on_mesh(p.data(), 10, 3, &o));
    // The test itself frees the arrays made by the two allocate calls.
    delete[] o.vertices, delete[] o.screen, delete[] o.positions, delete[] o.view_positions, delete[] o.normals;
    delete[] o.faces;
}

TEST(PointCloud, PixelsAreProjectedClippedAndDepthTested) {
    Canvas frame;
    canvas_allocate(&frame, 320, 240);
    canvas_clear(&frame, 0);
    // Depth is stored as the bits of 1 / z, larger meaning nearer. -1 is below that of any point
    // ahead, read as a float or as a signed integer, so the first point on a pixel passes.
    std::vector<int32_t> words(320 * 240, std::bit_cast<int32_t>(-1.0f));
    const DepthView depth{words.data(), 320, 240};
    const struct camera c = front_camera();
    mat4 world;
    mat4_identity(&world);
    const vec3 points[] = {{0, 0, 10}, {1, 0, 10}, {0, 0, 0.5f}, {1e4f, 0, 10}, {0, 0, 5000}, {-1, 0, 20}};
    draw_cloud_pixels(points, 6, world, &c, &frame, &depth, 0x00FF0000);
    EXPECT_EQ(frame.pixels[120 * 320 + 160], 0x00FF0000u);
    EXPECT_EQ(frame.pixels[120 * 320 + 176], 0x00FF0000u);  // 160 + 1 * 160 / 10
    EXPECT_EQ(frame.pixels[120 * 320 + 152], 0x00FF0000u);  // 160 - 160 / 20
    int painted = 0;
    for (int i = 0; i < frame.size; ++i) painted += frame.pixels[i] != 0;
    EXPECT_EQ(painted, 3);  // behind the near plane, off the screen and past far are left out
    EXPECT_EQ(words[120 * 320 + 160], std::bit_cast<int32_t>(0.1f));
    // A farther point on a nearer one's pixel is hidden; a nearer one covers it.
    const vec3 far_one[] = {{0, 0, 50}}, near_one[] = {{0, 0, 2}};
    // 1 / 50 = 0.02 is less than the stored 0.1 and loses; 1 / 2 = 0.5 is more and wins.
    draw_cloud_pixels(far_one, 1, world, &c, &frame, &depth, 0x000000FF);
    EXPECT_EQ(frame.pixels[120 * 320 + 160], 0x00FF0000u);
    draw_cloud_pixels(near_one, 1, world, &c, &frame, &depth, 0x000000FF);
    EXPECT_EQ(frame.pixels[120 * 320 + 160], 0x000000FFu);
    canvas_release(&frame);
}

TEST(PointCloud, SpritesAreQuadsThatShrinkWithDistance) {
    Canvas frame;
    canvas_allocate(&frame, 320, 240);
    canvas_clear(&frame, 0);
    const struct camera c = front_camera();
    mat4 world;
    mat4_identity(&world);
    MaterialPaint flat;
    flat.paint_flags = PAINT_FLAT;
    flat.triangle_routine = tri_flat;
    flat.span_routine = span_flat;
    raster_state.flat_colour = 0x00FFFFFF;
    // The centres land at x = 128 and 176, so the quads don't overlap and the second one's area is
    // the growth of the count.
    const vec3 near_one[] = {{-4, 0, 20}}, far_one[] = {{4, 0, 40}};
    auto painted = [&] {
        int n = 0;
        for (int i = 0; i < frame.size; ++i) n += frame.pixels[i] != 0;
        return n;
    };
    draw_cloud_sprites(near_one, 1, world, &c, &frame, nullptr, &flat, 2);  // 16 x 16 pixels
    const int near_area = painted();
    // The slack covers one extra row and column: 17 * 17 = 289 here, and 9 * 9 = 81 for the
    // smaller quad.
    EXPECT_NEAR(near_area, 256, 40);
    draw_cloud_sprites(far_one, 1, world, &c, &frame, nullptr, &flat, 2);  // 8 x 8
    EXPECT_NEAR(painted() - near_area, 64, 20);
    canvas_release(&frame);
}

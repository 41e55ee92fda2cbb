#include "effects/points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/scene_file.h"
#include "render/scene_frame.h"
#include "render/zbuffer.h"
#include "support/directories.h"
#include "support/scene_builder.h"

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;

std::vector<uint32_t> pixels_of(const Canvas& c) { return std::vector<uint32_t>(c.pixels, c.pixels + c.size); }

// The pixel of a world point through the camera's view, or (-1, -1).
void pixel_of(const struct camera* c, vec3 point, int* x, int* y) {
    vec3 v;
    mat4_transform(&c->view, &point, &v);
    *x = *y = -1;
    if (!(v.z > c->near)) return;
    *x = int(v.x / v.z * c->focal_x + c->half_width);
    *y = int(c->half_height - v.y / v.z * c->focal_y);
}

// Magenta pixels within r of (x, y).
int magenta_near(const Canvas& c, int x, int y, int r) {
    int n = 0;
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i)
            if (i >= 0 && j >= 0 && i < c.width && j < c.height) n += c.pixels[c.rows[j] + i] == kMagenta;
    return n;
}

TEST(Points, TheSeedGivesTheSamePointsAndFramesEveryTime) {
    struct Case {
        int32_t shape;
        float sprite;
    };
    const Case cases[] = {{POINTS_IN_BOX, 0}, {POINTS_IN_SPHERE, 0}, {POINTS_ON_SPHERE, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shape);
        TestScene canvases;  // its target, 320 x 240
        PointsEffect a, b, other;
        for (PointsEffect* e : {&a, &b, &other}) {
            e->shape = k.shape;
            e->count = 3000;
            e->extent = {80, 60, 40};
            e->sprite_size = k.sprite;
            e->add_key(0, {0, 0, 0}, {0, 0, 0});
            e->add_key(1, {10, 0, 50}, {0.25f, 1, 0});
            e->set_target(&canvases.target);
            e->set_window(0.0, 1.0);
        }
        other.seed = 2;
        ASSERT_TRUE(a.init_checked().ok);
        ASSERT_TRUE(b.init_checked().ok);
        ASSERT_TRUE(other.init_checked().ok);
        EXPECT_EQ(std::memcmp(a.points, b.points, sizeof(vec3) * 3000), 0);
        EXPECT_NE(std::memcmp(a.points, other.points, sizeof(vec3) * 3000), 0);
        canvas_clear(&canvases.target, 0);
        a.do_frame(0.4);
        const std::vector<uint32_t> first = pixels_of(canvases.target);
        EXPECT_GT(painted_pixels(&canvases.target), 1000);
        canvas_clear(&canvases.target, 0);
        b.do_frame(0.4);
        EXPECT_EQ(pixels_of(canvases.target), first);
        canvas_clear(&canvases.target, 0);
        a.do_frame(0.8);  // moved and turned
        EXPECT_NE(pixels_of(canvases.target), first);
        a.release();
        b.release();
        other.release();
    }
}

// A cube of half size 2 at the origin, the camera at z = -10: one point in
// front of it, one behind it, one behind but beside it. The scene's faces
// hide only the middle one, as pixels and as sprites; the points drawn
// after the scene in the same frame use its camera.
TEST(Points, ASceneDrawnBeforeThemInTheFrameHidesThePointsBehindItsFaces) {
    for (float sprite : {0.0f, 0.6f}) {
        SCOPED_TRACE(sprite);
        TestScene s;
        s.materials(0);
        std::vector<vec3> positions;
        std::vector<std::array<int, 3>> corners;
        cube({0, 0, 0}, 2, &positions, &corners);
        s.mesh("Cube", positions, corners);
        s.omni({-20, 30, -40}, {1.2e7f, 0.9e7f, 0.5e7f});
        s.camera({0, 0, -10}, {0, 0, 0}, 0.785398f);
        s.effect->setup(1);
        s.effect->set_window(0.0, 1.0);
        PointsEffect points;
        points.count = 3;
        points.colour = kMagenta;
        points.sprite_size = sprite;
        points.set_target(&s.target);
        points.set_window(0.0, 1.0);
        ASSERT_TRUE(points.init_checked().ok);
        const vec3 front{0.6f, 0.4f, -3}, behind{-0.6f, -0.4f, 4}, beside{4.5f, 0, 4};
        points.points[0] = front;
        points.points[1] = behind;
        points.points[2] = beside;
        // A few frames, so that the depth bias has grown as it does in a show.
        for (double p : {0.1, 0.15, 0.2}) {
            canvas_clear(&s.target, 0);
            s.effect->do_frame(p);
            points.do_frame(p);
        }
        const struct camera* c = s.scene()->camera;
        int x, y;
        pixel_of(c, front, &x, &y);
        EXPECT_GT(magenta_near(s.target, x, y, 1), 0) << "in front of the cube";
        pixel_of(c, behind, &x, &y);
        EXPECT_EQ(magenta_near(s.target, x, y, 3), 0) << "behind the cube";
        EXPECT_NE(s.target.pixels[s.target.rows[y] + x], 0u) << "the cube is there";
        pixel_of(c, beside, &x, &y);
        EXPECT_GT(magenta_near(s.target, x, y, 1), 0) << "behind, but beside the cube";
        // Without a scene drawn in this frame: its own camera, nothing hidden.
        canvas_clear(&s.target, 0);
        points.eye = {0, 0, -10};
        ASSERT_TRUE(points.init_checked().ok);
        points.points[0] = front;
        points.points[1] = behind;
        points.points[2] = beside;
        points.do_frame(0.3);
        pixel_of(&points.own_camera, behind, &x, &y);
        EXPECT_GT(magenta_near(s.target, x, y, 1), 0) << "no scene, no depth test";
        points.release();
    }
}

TEST(Points, AMeshCloudNeedsAMeshAndSaysWhatIsMissing) {
    InDirectory in(MG_FIXTURES_DIR "/3ds");
    const struct {
        int32_t mesh;
        const char* file;
        const char* message;  // empty: read
    } cases[] = {
        {0, "fels", ""},
        {5000, "fels", "points error: fels has no object 5000"},
        {0, "NOSUCH", "points error: NOSUCH:"},
    };
    for (const auto& c : cases) {
        PointsEffect e;
        e.mesh = c.mesh;
        const ReadResult r = e.load_scene_checked(c.file);
        EXPECT_EQ(r.ok, !*c.message) << r.message;
        if (*c.message) {
            EXPECT_EQ(std::string(r.message).rfind(c.message, 0), 0u) << r.message;
        }
        e.release();
    }
    PointsEffect e;
    e.shape = POINTS_ON_MESH;
    Canvas target{};
    canvas_allocate(&target, 64, 48);
    e.set_target(&target);
    const ReadResult r = e.init_checked();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(std::string(r.message).find("needs a scene's base name"), std::string::npos) << r.message;
    // On the fixture's mesh: the points lie on its faces, the same each time.
    ASSERT_TRUE(e.load_scene_checked("fels").ok);
    e.count = 500;
    e.extent = {100, 100, 100};
    ASSERT_TRUE(e.init_checked().ok);
    std::vector<vec3> first(e.points, e.points + 500);
    ASSERT_TRUE(e.init_checked().ok);
    EXPECT_EQ(std::memcmp(first.data(), e.points, sizeof(vec3) * 500), 0);
    e.release();
    canvas_release(&target);
}

// A cloud on a mesh that rides is carried by the drawn scene's object of
// that number, name and face count; otherwise it stays where its keys put it.
TEST(Points, AMeshCloudRidesTheSceneObjectItWasTakenFrom) {
    InDirectory in(MG_FIXTURES_DIR "/3ds");
    Canvas target{};
    canvas_allocate(&target, 320, 240);
    SceneEffect drawn;  // set up (its faces split into groups), its object then moved by hand
    const ReadResult read = load_scene_checked(&drawn.scene, "CameraRollAnim");
    ASSERT_TRUE(read.ok) << read.message;
    drawn.set_target(&target);
    ASSERT_TRUE(drawn.setup_checked(kMakeDepthBuffer).ok);
    QZ_Object3D* carrier = drawn.scene.objects[0];
    // As a set-up with lights leaves a lit mesh: its faces in the lit group.
    ASSERT_EQ(carrier->lit_count, 0);
    std::swap(carrier->lit_faces, carrier->faces);
    std::swap(carrier->lit_count, carrier->face_count);
    const float r = carrier->radius;  // the box's size, whatever the file's units
    ASSERT_GT(r, 0);
    struct camera eye;
    eye.position = {carrier->centre.x, carrier->centre.y, carrier->centre.z - 6 * r};
    eye.target = carrier->centre;
    eye.far = 100 * r;
    eye.half_fov = 0.6f;
    eye.tan_half_fov = std::tan(eye.half_fov);
    eye.half_width = 160;
    eye.half_height = 120;
    camera_look(&eye);
    drawn.scene.camera = &eye;
    const vec3 moved{0.8f * r, -0.4f * r, 0.6f * r};
    mat4_translation(&carrier->world, &moved);
    carrier->world.m[0][0] = carrier->world.m[2][2] = 0;  // a quarter turn about y
    carrier->world.m[0][2] = 1;
    carrier->world.m[2][0] = -1;
    PointsEffect cloud;
    ASSERT_TRUE(cloud.load_scene_checked("CameraRollAnim").ok);
    cloud.shape = POINTS_ON_MESH;
    cloud.count = 40;
    cloud.colour = kMagenta;
    cloud.set_target(&target);
    cloud.set_window(0.0, 1.0);
    ASSERT_TRUE(cloud.init_checked().ok);
    // Points landing where the carrier puts them, of those on the screen.
    auto carried = [&] {
        int on = 0, shown = 0;
        for (int i = 0; i < cloud.made; ++i) {
            vec3 world_point;
            mat4_transform(&carrier->world, &cloud.points[i], &world_point);
            int x, y;
            pixel_of(&eye, world_point, &x, &y);
            if (x < 0 || y < 0 || x >= 320 || y >= 240) continue;
            ++on;
            shown += target.pixels[target.rows[y] + x] == kMagenta;
        }
        EXPECT_GT(on, 20);
        return shown * 2 > on;  // most of them (two may share a pixel)
    };
    const char* const own_name = cloud.scene.objects[0]->name;
    const struct {
        bool ride;
        const char* carrier_name;
        bool carried;
    } cases[] = {{true, own_name, true}, {false, own_name, false}, {true, "Other", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carrier_name);
        cloud.ride = c.ride;
        char* name = carrier->name;
        carrier->name = const_cast<char*>(c.carrier_name);
        canvas_clear(&target, 0);
        g_scene_drawn = SceneDrawn{&drawn, 0.5, 0.0f};
        cloud.do_frame(0.5);
        carrier->name = name;
        EXPECT_EQ(carried(), c.carried) << "ride " << c.ride;
    }
    g_scene_drawn = SceneDrawn{};
    drawn.scene.camera = nullptr;
    std::swap(carrier->lit_faces, carrier->faces);
    std::swap(carrier->lit_count, carrier->face_count);
    delete drawn.scene.zbuffer;
    free_scene(&drawn.scene);
    cloud.release();
    canvas_release(&target);
}

}  // namespace

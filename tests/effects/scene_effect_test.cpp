/*
 * Checks how a scene is set up, animated and painted, using small scenes built through TestScene,
 * often a lit cube with one or more cameras. A typical test fills the scene, calls setup, then
 * do_frame with a timeline position, and reads back cameras, objects, sorted faces or pixels.
 * Other tests call single steps directly, such as prepare_camera, choose_camera or sort_faces. The
 * scene's contents go in before setup, because setup sorts the cameras, converts their keys and
 * makes the material buckets from what it finds. raster_state and render_context are globals
 * shared between tests, so they are read right after the call that sets them.
 */
#include "effects/scene_effect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "math/bezier.h"
#include "raster/raster_state.h"
#include "render/render_context.h"
#include "render/zbuffer.h"
#include "support/scene_builder.h"

namespace {

// Pi / 4, or 45 degrees, given to cameras as half of the field of view. Its tangent is 1, so the
// horizontal focal length equals half the picture width, 160 on the test target.
constexpr float kQuarterTurn = 0.78539816f;

// A two-key position track from (x0, 0, -10) at frame 0 to (x1, 0, -10)
// at frame `last`: linear in between.
void straight_track(keytrack* track, int last, float x0, float x1) {
    track->count = 2;
    track->keys = new tcbkey[2];
    track->keys[0].frame = 0;
    track->keys[0].value = {x0, 0, -10};
    track->keys[1].frame = last;
    track->keys[1].value = {x1, 0, -10};
}

// A lit cube in front of a camera: something to paint.
void lit_cube(TestScene* s) {
    s->materials(0);
    std::vector<vec3> positions;
    std::vector<std::array<int, 3>> corners;
    // The size 2 is half an edge: the sides lie at -2 and +2 on each axis, and the cube comes as
    // 12 triangles, two to a side.
    cube({0, 0, 0}, 2, &positions, &corners);
    s->mesh("Cube", positions, corners);
    s->omni({-20, 30, -40}, {1.2e7f, 0.9e7f, 0.5e7f});
}

// The depth buffer holds its values as 32-bit integer words, so the float is turned into its bit
// pattern first and the words are compared exactly, without tolerance.
bool all_words_are(const ZBuffer* z, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < z->size; ++i)
        if (z->depth[i] != bits) return false;
    return true;
}

TEST(SceneEffect, FrameFromTimelinePosition) {
    struct Case {
        int frame_count;
        double p;
        float expected_x;  // the camera's x is its frame
    };
    // With the window 0.2 to 0.6 the frame is (p - 0.2) / 0.4 * (frame_count - 1): p = 0.3 with
    // 101 frames gives 0.25 * 100 = 25. With a single frame the factor is 0, so both window ends
    // give frame 0. In the last case p is only about 9.3e-9 above 0.2, less than the spacing of
    // floats there, so the position has to stay a double until the frame is known.
    const Case cases[] = {
        {101, 0.2, 0.0f}, {101, 0.6, 100.0f}, {101, 0.4, 50.0f}, {101, 0.3, 25.0f}, {1, 0.6, 0.0f}, {1, 0.2, 0.0f},
        // The largest count a reader gives.
        {INT32_MAX, 0.2, 0.0f}, {INT32_MAX, 0.2 + 0.4 * 50.0 / 2147483646.0, 50.0f},
    };
    for (const Case& k : cases) {
        TestScene s;
        lit_cube(&s);
        s.effect->scene.frame_count = k.frame_count;
        s.effect->set_window(0.2, 0.6);
        // The track runs from x = 0 at frame 0 to x = 100 at frame 100, which makes the camera's x
        // a direct reading of the frame that do_frame worked out.
        straight_track(&s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn)->pos_track, 100, 0, 100);
        s.effect->setup(1);
        s.effect->do_frame(k.p);
        EXPECT_NEAR(s.effect->scene.camera->position.x, k.expected_x, 1e-3f) << k.frame_count << " at " << k.p;
    }
}

TEST(SceneEffect, DepthBufferClearsAtTheQuarterPoints) {
    TestScene s;
    lit_cube(&s);
    s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn);
    s.effect->setup(1);
    ZBuffer* z = s.effect->scene.zbuffer;
    // -1 means that no frame has been painted yet. The first do_frame moves the state to 0 even at
    // position 0.0.
    EXPECT_EQ(s.effect->scene.zbuffer_state, -1);
    EXPECT_TRUE(all_words_are(z, -1.0f));

    s.effect->do_frame(0.0);  // first frame: cleared, then painted
    EXPECT_EQ(s.effect->scene.zbuffer_state, 0);
    EXPECT_FALSE(all_words_are(z, -1.0f));
    EXPECT_EQ(raster_state.depth_bias, 0.5f);  // 1 / near
    // The quarter must be passed, not just reached: exactly 0.25 keeps state 0. A frame that does
    // not clear adds another 1 / near to the bias, here 0.5 + 0.5 = 1.0, on top of the depths
    // already in the buffer.
    s.effect->do_frame(0.25);
    EXPECT_EQ(s.effect->scene.zbuffer_state, 0);
    EXPECT_EQ(raster_state.depth_bias, 1.0f);
    s.effect->do_frame(0.2500001);  // just past the quarter: cleared after painting
    EXPECT_EQ(s.effect->scene.zbuffer_state, 1);
    EXPECT_EQ(raster_state.depth_bias, 0.0f);
    EXPECT_TRUE(all_words_are(z, -1.0f));
    s.effect->do_frame(0.9);  // past a half and three quarters at once
    // The state follows the position straight from 1 to 3 without stopping at 2. The end of the
    // timeline does not count as a fourth quarter, so 1.0 below stays in state 3 and only raises
    // the bias from 0 to 0.5 again.
    EXPECT_EQ(s.effect->scene.zbuffer_state, 3);
    EXPECT_TRUE(all_words_are(z, -1.0f));
    s.effect->do_frame(1.0);
    EXPECT_EQ(s.effect->scene.zbuffer_state, 3);
    EXPECT_EQ(raster_state.depth_bias, 0.5f);
}

TEST(SceneEffect, CamerasSortedByLastKeyAndCutAtIt) {
    TestScene s;
    lit_cube(&s);
    s.effect->scene.frame_count = 101;
    // The cameras are added in the order 30, 60, static, and setup reorders them to static, 30,
    // 60. After setup a camera is therefore looked up by its index in scene.cameras, not by the
    // pointer from s.camera().
    straight_track(&s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn)->pos_track, 30, 1, 1);
    straight_track(&s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn)->pos_track, 60, 2, 2);
    s.camera({3, 0, -10}, {0, 0, 0}, kQuarterTurn);  // static
    s.effect->setup(1);
    EXPECT_EQ(s.effect->scene.cameras[0].end_frame, -1);
    EXPECT_EQ(s.effect->scene.cameras[1].end_frame, 30);
    EXPECT_EQ(s.effect->scene.cameras[2].end_frame, 60);
    struct Case {
        float frame;
        int camera;
    };
    // A camera serves the frames below its end_frame: 29.9 still belongs to the one ending at 30,
    // while 30 goes to the next. From 60 on no later camera exists, so the last one stays. The
    // static camera, with end_frame -1, is passed over at every frame tried here.
    for (const Case& k : {Case{0, 1}, Case{29.9f, 1}, Case{30, 2}, Case{59.9f, 2}, Case{60, 2}, Case{100, 2}}) {
        choose_camera(s.scene(), k.frame);
        EXPECT_EQ(s.effect->scene.camera, &s.effect->scene.cameras[k.camera]) << k.frame;
    }
    EXPECT_EQ(render_context.near, 2.0f);
    EXPECT_EQ(render_context.inv_near, 0.5f);
}

TEST(SceneEffect, OnlyCameraWithoutAnimationServesEveryFrame) {
    TestScene s;
    lit_cube(&s);
    s.effect->scene.frame_count = 50;
    s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn);
    s.effect->setup(1);
    // An end_frame of -1 lies before every frame, so this camera is chosen only because it is the
    // last in the list.
    EXPECT_EQ(s.effect->scene.cameras[0].end_frame, -1);
    for (float frame : {0.0f, 10.0f, 49.0f}) {
        choose_camera(s.scene(), frame);
        EXPECT_EQ(s.effect->scene.camera, &s.effect->scene.cameras[0]);
    }
}

TEST(SceneEffect, FocalLengthsAndRotation) {
    TestScene s;
    struct camera* c = s.camera({0, 0, 0}, {0, 0, 10}, kQuarterTurn);
    // prepare_camera takes the half sizes from the target, and update_camera needs them for the
    // focal lengths, so it has to run first.
    prepare_camera(c, &s.target);
    EXPECT_EQ(c->half_width, 160.0f);
    EXPECT_EQ(c->half_height, 120.0f);
    update_camera(c, 0);
    EXPECT_FLOAT_EQ(c->focal_x, 160.0f);
    // The vertical focal length is not the horizontal one: 145.6 is 0.91 * 160.
    EXPECT_FLOAT_EQ(c->focal_y, 145.6f);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(c->rotation.m[r][col], r == col ? 1.0f : 0.0f, 1e-6f);

    c->target = {10, 0, 0};  // yaw -90 degrees: world +x is camera +z
    update_camera(c, 0);
    vec3 x = {1, 0, 0}, out;
    mat4_rotate(&c->rotation, &x, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);

    // The eye moved: view = rotation * translation(-eye).
    c->position = {0, 5, 0};
    c->target = {0, 5, 10};
    update_camera(c, 0);
    // Relative to the eye at (0, 5, 0) the point is (1, 0, 3). The camera looks along +z, so the
    // rotation is the identity and leaves that offset as it is.
    vec3 p = {1, 5, 3};
    mat4_transform(&c->view, &p, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 3.0f, 1e-6f);
}

TEST(SceneEffect, SingleKeysAndFieldOfViewTrack) {
    TestScene s;
    // The half field of view starts at 0, so the 45 degrees expected below can only come from the
    // key.
    struct camera* c = s.camera({0, 0, 0}, {0, 0, 10}, 0);
    c->fov_track.count = 1;
    c->fov_track.keys = new scalarkey[1];
    c->fov_track.keys[0].value = 90.0f;  // the whole field of view, degrees
    c->roll_track.count = 1;
    c->roll_track.keys = new scalarkey[1];
    c->roll_track.keys[0].frame = 4;  // not at frame 0: stays a track
    c->roll_track.keys[0].value = 10.0f;
    prepare_camera(c, &s.target);
    // The single key is folded into the camera's fixed value and the track is emptied, so later
    // updates have no field of view track to read. The 90 degrees are halved and turned into
    // radians on the way.
    EXPECT_EQ(c->fov_track.count, 0);
    EXPECT_FLOAT_EQ(c->half_fov, kQuarterTurn);
    EXPECT_FLOAT_EQ(c->tan_half_fov, 1.0f);
    EXPECT_NEAR(c->planes[0].x, 0.70710678f, 1e-6f);
    EXPECT_EQ(c->roll_track.count, 1);
    // The roll track that was kept is the only one with a late key, so its frame 4 becomes the
    // camera's last frame.
    EXPECT_EQ(c->end_frame, 4);
}

// A 3DS file gives the bank and the roll keys in degrees, turning the
// picture the other way from camera::update; the Q3D reader has already
// stored radians and negated keys, which the Q3D set-up keeps.
TEST(SceneEffect, CameraRollOfEachFormat) {
    struct Case {
        int format;
        float roll, key;  // after set-up, radians
    };
    const float degree = 0.017453292f;
    // Key values are turned from degrees into radians for both formats, and only format 0 also
    // flips the sign: 10 becomes about -0.1745 or +0.1745. The fixed roll of 30 becomes about
    // -0.5236 for format 0 and stays 30 for format 1, where it counts as radians already.
    for (const Case& k : {Case{0, -30 * degree, -10 * degree}, Case{1, 30, 10 * degree}}) {
        SCOPED_TRACE(k.format);
        TestScene s;
        lit_cube(&s);
        s.effect->scene.format = k.format;
        struct camera* c = s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn);
        c->roll = 30;
        struct camera* keyed = s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn);
        keyed->roll_track.count = 1;
        keyed->roll_track.keys = new scalarkey[1];
        keyed->roll_track.keys[0].frame = 4;
        keyed->roll_track.keys[0].value = 10.0f;
        s.effect->setup(1);
        // Sorted by end_frame: the static camera first.
        EXPECT_FLOAT_EQ(s.effect->scene.cameras[0].roll, k.roll);
        EXPECT_FLOAT_EQ(s.effect->scene.cameras[1].roll_track.keys[0].value, k.key);
        // Frame 5 lies past the only key at frame 4, so the roll holds that key's value.
        update_camera(&s.scene()->cameras[1], 5);
        EXPECT_FLOAT_EQ(s.effect->scene.cameras[1].roll, k.key);
    }
}

TEST(SceneEffect, SortFacesAscendingDepth) {
    // The fixed seed gives the same lists on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        const int n = 1 + int(rng() % 40);
        // The vector gets its full size before pointers to its elements are taken. Growing it
        // afterwards could move the faces and leave the list dangling.
        std::vector<face> faces(static_cast<size_t>(n));
        std::vector<face*> list;
        for (face& f : faces) {
            f.depth = float(rng() % 10);  // many equal depths
            list.push_back(&f);
        }
        // sort_faces takes the first and last index, both included, so a list of one face is the
        // range 0 to 0.
        sort_faces(list.data(), 0, n - 1);
        for (int i = 1; i < n; ++i) ASSERT_LE(list[size_t(i) - 1]->depth, list[size_t(i)]->depth);
    }
}

TEST(SceneEffect, KeyedSortGivesTheOrderOfThePlainSort) {
    // Many equal depths, so that the order of ties shows; lengths on both
    // sides of the key array's size.
    std::mt19937 rng(11);
    for (int n : {1, 2, 17, 300, 4096, 5000}) {
        std::vector<face> faces(static_cast<size_t>(n));
        std::vector<face*> plain;
        for (face& f : faces) {
            f.depth = float(rng() % 23) * 0.5f;
            plain.push_back(&f);
        }
        std::vector<face*> keyed = plain;
        sort_faces(plain.data(), 0, n - 1);
        // The keyed sort takes a count where the plain sort takes the last index. The comparison
        // below is between pointers, not depths, so two faces of equal depth in swapped places
        // make it fail.
        sort_faces_keyed(keyed.data(), n);
        EXPECT_EQ(plain, keyed) << n;
    }
}

// A triangle routine is a plain function pointer that gets nothing but three corners, so the
// recorder can only pass on what it saw through a global. The test clears it before painting.
std::vector<const screen_vertex*> g_order;
void record_first_corner(screen_vertex* a, screen_vertex*, screen_vertex*) { g_order.push_back(a); }

TEST(SceneEffect, SortedListIsPaintedNearestFirst) {
    TestScene s;
    s.materials(2);
    s.effect->scene.materials[0].triangle_routine = record_first_corner;
    s.effect->scene.materials[1].triangle_routine = record_first_corner;
    // Each face starts at a different vertex, so the first corner alone tells which face was
    // painted.
    QZ_Object3D* o = s.mesh("Tris", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}},
                            {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {3, 1, 2}});
    mapcoord zero;
    face* list[4];
    const float depths[4] = {5, 1, 3, 2};
    for (int j = 0; j < 4; ++j) {
        face& f = o->faces[j];
        f.uva = f.uvb = f.uvc = &zero;
        f.depth = depths[j];
        // The faces alternate between two materials, and both need the recording routine for all
        // four faces to be seen.
        f.material = &s.effect->scene.materials[j % 2];
        list[j] = &f;
    }
    s.effect->scene.sorted_faces = list;
    // sorted_end points one past the last entry. The list is handed over in the depth order 5, 1,
    // 3, 2, so paint_sorted has to do the sorting itself.
    render_context.sorted_end = list + 4;
    g_order.clear();
    paint_sorted(s.scene());
    // The list lives on this function's stack and is gone before the scene is destroyed, so the
    // scene must not keep a pointer to it.
    s.effect->scene.sorted_faces = nullptr;
    ASSERT_EQ(g_order.size(), 4u);
    EXPECT_EQ(g_order[0], o->vertices[1].screen);  // depth 1
    EXPECT_EQ(g_order[1], o->vertices[3].screen);  // depth 2
    EXPECT_EQ(g_order[2], o->vertices[2].screen);  // depth 3
    EXPECT_EQ(g_order[3], o->vertices[0].screen);  // depth 5
}

TEST(SceneEffect, TransparentMaterialHasNoBucketAndGoesToTheSortedList) {
    TestScene s;
    s.materials(2);
    s.effect->scene.materials[0].trasparency = 128;
    std::vector<vec3> positions;
    std::vector<std::array<int, 3>> corners;
    cube({0, 0, 0}, 2, &positions, &corners);
    // Transparent: the sides at z = -2 (facing the camera), z = +2, x = -2.
    std::vector<Material*> materials(12, &s.effect->scene.materials[1]);
    for (int j = 0; j < 6; ++j) materials[size_t(j)] = &s.effect->scene.materials[0];
    s.mesh("Cube", positions, corners, materials);
    s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn);
    s.effect->setup(1);
    EXPECT_EQ(s.effect->scene.materials[0].bucket, nullptr);
    EXPECT_NE(s.effect->scene.materials[1].bucket, nullptr);
    // Of the 12 triangles, the first six have the transparent material, which leaves six for the
    // bucket of the opaque one.
    EXPECT_EQ(s.effect->scene.materials[1].bucket_size, 6);
    s.effect->do_frame(0.0);
    const int sorted = int(render_context.sorted_end - s.effect->scene.sorted_faces);
    // Only faces turned towards the camera enter the list. From (0, 0, -10) that is the side at z
    // = -2 with its two triangles; the transparent sides at z = +2 and x = -2 face away.
    EXPECT_EQ(sorted, 2);
    for (int i = 0; i < sorted; ++i) EXPECT_EQ(s.effect->scene.sorted_faces[i]->material, &s.effect->scene.materials[0]);
    for (int i = 1; i < sorted; ++i) EXPECT_LE(s.effect->scene.sorted_faces[i - 1]->depth, s.effect->scene.sorted_faces[i]->depth);
}

TEST(SceneEffect, LitCubeIsPaintedTheSameEveryTime) {
    std::vector<uint32_t> first;
    for (int run = 0; run < 2; ++run) {
        // Each run builds its scene anew, while the global raster and render state carries over
        // from the run before. Equal pictures show that setup and the first frame do not depend on
        // what was left there.
        TestScene s;
        lit_cube(&s);
        s.camera({5, 4, -8}, {0, 0, 0}, 0.6f);
        s.effect->setup(1);
        s.effect->do_frame(0.0);
        // Without a lower bound on the painted pixels, two empty pictures would pass as equal.
        EXPECT_GT(painted_pixels(&s.target), 2000);
        std::vector<uint32_t> pixels(s.target.pixels, s.target.pixels + s.target.size);
        if (run == 0)
            first = pixels;
        else
            EXPECT_EQ(pixels, first);
    }
}

TEST(SceneEffect, LightPreparation) {
    TestScene s;
    s.materials(0);
    omnilight* omni = s.omni({0, 0, 0}, {0, 0, 0});
    omni->colour_track.count = 1;
    omni->colour_track.keys = new tcbkey[1];
    omni->colour_track.keys[0].value = {1, 0.25f, 0.5f};  // stored like a position: (r, b, g)
    omni->pos_track.count = 1;
    omni->pos_track.keys = new tcbkey[1];
    omni->pos_track.keys[0].frame = 3;  // not at frame 0: stays a track
    omni->pos_track.keys[0].value = {4, 5, 6};
    omni->sprite = s.picture("flare.jpg", 16, 8, 0x202020);
    // Raising spot_count makes the slot part of the scene, so prepare_lights visits it.
    spotlight* spot = &s.effect->scene.spots[s.effect->scene.spot_count++];
    spot->falloff = 60;
    spot->hotspot = 30;
    prepare_lights(s.scene());
    EXPECT_EQ(omni->colour_track.count, 0);
    EXPECT_EQ(omni->colour.x, kLightScale);
    // Green and blue change places on the way from the key to the colour: (1, 0.25, 0.5) becomes
    // (1, 0.5, 0.25), times kLightScale.
    EXPECT_EQ(omni->colour.y, 0.5f * kLightScale);
    EXPECT_EQ(omni->colour.z, 0.25f * kLightScale);
    EXPECT_EQ(omni->pos_track.count, 1);
    EXPECT_EQ(omni->sprite_width, 16.0f);
    // The faces and vertices of the quad point into the light itself, so a light that is moved or
    // copied after prepare_lights would still refer to its old place.
    EXPECT_EQ(omni->quad_faces[0].c, &omni->quad_vertices[3]);
    EXPECT_EQ(omni->quad_vertices[3].screen, &omni->quad_screen[3]);
    // The factor 0.99 ends the texture coordinate at 7.92 of the 8 rows, just inside the picture.
    EXPECT_EQ(omni->quad_uv[3].v, 8.0f * 65536.0f * 0.99f);
    EXPECT_EQ(omni->sprite_material.texture, omni->sprite);
    EXPECT_FLOAT_EQ(spot->falloff, 0.52359878f);  // half of 60 degrees
    EXPECT_FLOAT_EQ(spot->cos_falloff, 0.8660254f);
    EXPECT_FLOAT_EQ(spot->hotspot, 0.26179939f);
}

TEST(SceneEffect, SortedListCountsDefaultMaterialsToo) {
    TestScene s;
    s.materials(2);
    s.effect->scene.materials[1].trasparency = 40;
    QZ_Object3D* o = s.mesh("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}},
                            {&s.effect->scene.materials[1], nullptr, &s.effect->scene.materials[0]});
    // A face without a material counts as opaque until the object has a default material. Then
    // that one decides, and the middle face raises the count from 1 to 2.
    EXPECT_EQ(transparent_faces(o), 1);
    o->default_material = &s.effect->scene.materials[1];
    EXPECT_EQ(transparent_faces(o), 2);
}

TEST(SceneEffect, Q3DSceneWithChildAndDummySprite) {
    TestScene s;
    lit_cube(&s);
    s.effect->scene.format = 1;
    s.effect->scene.frame_count = 10;
    // This local name hides the helper function cube, which is why the call below needs the
    // leading colons.
    QZ_Object3D* cube = s.effect->scene.objects[0];
    std::vector<vec3> positions;
    std::vector<std::array<int, 3>> corners;
    ::cube({0, 0, 0}, 0.5f, &positions, &corners);
    QZ_Object3D* child = s.mesh("Child", positions, corners);
    // The link is given by name only; setup finds the object called "Cube" and fills in
    // child->parent.
    child->parent_name = copy_name("Cube");
    child->position = {0, 3, 0};
    QZ_Object3D* dummy = s.dummy("Glow", s.picture("glow.jpg", 16, 16, 0x404040));
    dummy->position = {-3, 0, 0};
    s.camera({0, 2, -12}, {0, 1, 0}, kQuarterTurn);
    s.effect->setup(1);
    EXPECT_EQ(child->parent, cube);
    EXPECT_EQ(cube->child_mark, 9);
    s.effect->do_frame(0.0);
    EXPECT_FLOAT_EQ(child->position.y, 3.0f);
    // The sprite's two faces are the sorted list.
    ASSERT_EQ(render_context.sorted_end - s.effect->scene.sorted_faces, 2);
    EXPECT_EQ(s.effect->scene.sorted_faces[0]->material, &dummy->sprite_material);
    EXPECT_GT(painted_pixels(&s.target), 1000);
}

TEST(SceneEffectDeathTest, SceneWithoutCameraIsRefused) {
    TestScene s;
    lit_cube(&s);
    // The exit happens in a child process, so the scene in this process has not been through setup
    // when setup_checked is tried. The same refusal comes back there as a message, without ending
    // the program.
    EXPECT_EXIT(s.effect->setup(1), ::testing::ExitedWithCode(1), "SceneEffect::setup: the scene has no camera!");
    EXPECT_STREQ(s.effect->setup_checked(1).message, "SceneEffect::setup: the scene has no camera!");
}

}  // namespace

namespace {

TEST(SceneEffect, CameraAndObjectFollowTheirPathsAtConstantSpeed) {
    TestScene s;
    lit_cube(&s);
    s.camera({0, 0, -10}, {0, 0, 0}, kQuarterTurn);
    s.effect->scene.frame_count = 101;
    s.effect->set_window(0.2, 0.6);
    // Uneven stretches: the path parameter and the share of the length differ.
    const vec3 eye_through[] = {{-20, 5, -30}, {-18, 6, -31}, {20, 5, -30}};
    const vec3 cube_points[] = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {6, 1, 0}};
    BezierPath eye, cube_path;
    ASSERT_TRUE(bezier_path_through(&eye, eye_through, 3));
    ASSERT_TRUE(bezier_path_set(&cube_path, cube_points, 4));
    // The effect is given pointers to both paths, so they have to live as long as frames are drawn
    // with them. objects[0], the cube, takes the second path.
    s.effect->follow = SceneFollow{&eye, &cube_path, 0};
    s.effect->setup(1);
    QZ_Object3D* cube_object = s.scene()->objects[0];
    for (double u : {0.0, 0.3, 0.5, 1.0}) {
        SCOPED_TRACE(u);
        // u is the share of the window 0.2 to 0.6, so u = 0.5 is the timeline position 0.4 and
        // asks for the place at half of each path's length.
        s.effect->do_frame(0.2 + 0.4 * u);
        const vec3 want_eye = bezier_path_at_length(&eye, float(u));
        // The view is made from the place on the path, still facing the target.
        const struct camera* c = s.scene()->camera;
        vec3 eye_seen, target_seen;
        mat4_transform(&c->view, &want_eye, &eye_seen);
        mat4_transform(&c->view, &c->target, &target_seen);
        // Seen through the view, the eye itself must land on the origin and the target straight
        // ahead, with x and y at 0 and z positive.
        EXPECT_NEAR(vec3_length(&eye_seen), 0, 1e-3f);
        EXPECT_NEAR(target_seen.x, 0, 1e-3f);
        EXPECT_NEAR(target_seen.y, 0, 1e-3f);
        EXPECT_GT(target_seen.z, 0);
        const vec3 want_cube = bezier_path_at_length(&cube_path, float(u));
        EXPECT_NEAR(cube_object->position.x, want_cube.x, 1e-4f);
        EXPECT_NEAR(cube_object->position.y, want_cube.y, 1e-4f);
        // The last column of the world matrix holds the translation, so the move must reach the
        // matrix and not just the position field.
        EXPECT_NEAR(cube_object->world.m[0][3], want_cube.x, 1e-4f);
        EXPECT_NEAR(cube_object->world.m[1][3], want_cube.y, 1e-4f);
    }
    // The control points crowd near the start: parameter 0.5 gives x = (3 * 0.5 + 3 * 1 + 6) / 8 =
    // 1.3125, while half of the length lies near x = 3. An effect that used the parameter would
    // therefore fail the checks above.
    const vec3 halfway = bezier_path_point(&cube_path, 0.5f);
    EXPECT_GT(std::fabs(halfway.x - bezier_path_at_length(&cube_path, 0.5f).x), 0.5f) << "a path that tells them apart";
    // Paths off: the tracks (here the camera's one place) again.
    s.effect->follow = SceneFollow{};
    // The paths are dropped after setup and the very next frame obeys, so the choice between path
    // and track is made for each frame.
    s.effect->do_frame(0.4);
    const vec3 own_eye{0, 0, -10};
    vec3 seen;
    mat4_transform(&s.scene()->camera->view, &own_eye, &seen);
    EXPECT_NEAR(vec3_length(&seen), 0, 1e-4f);
    EXPECT_EQ(cube_object->position.x, 0.0f);
}

}  // namespace

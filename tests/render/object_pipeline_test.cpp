/*
 * Checks the way from scene objects to painted triangles: spheres culled, vertices lit and
 * projected, faces cut at the near plane, sprites placed, children moved by their parents. Some
 * tests call one step on hand-built data; others build a TestScene, call setup, put a recorder in
 * place of a material's triangle routine and then run a frame, in that order because setup picks
 * the routines. Recorded triangles gather in a global, and raster_state and render_context are
 * globals too, so tests reset what they are about to read.
 */
#include "render/object_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/scene_effect.h"
#include "math/sqrt_table.h"
#include "raster/raster_state.h"
#include "render/render_context.h"
#include "support/scene_builder.h"

namespace {

// As the half-angle of the view this gives tan = 1, so the focal length across a 320-wide screen
// is 160. The worked screen positions below depend on it.
constexpr float kQuarterTurn = 0.78539816f;  // 45 degrees

// Triangles handed to the painter, copied.
struct Painted {
    // The copies keep the values at the moment of painting; the pointers show whether a corner is
    // a vertex's own screen entry or one made by the clipper.
    screen_vertex a, b, c;
    const screen_vertex* pa;
    const screen_vertex* pb;
    const screen_vertex* pc;
};
// A triangle routine is a plain function pointer and carries no state, so the record is global. It
// must be cleared before the frame under test.
std::vector<Painted> g_painted;
void record_triangle(screen_vertex* a, screen_vertex* b, screen_vertex* c) {
    g_painted.push_back({*a, *b, *c, a, b, c});
}

// A camera at the origin looking along +z (45 degrees each side), near 2,
// far 100, prepared and moved to frame 0.
struct camera* forward_camera(TestScene* s) {
    struct camera* c = s->camera({0, 0, 0}, {0, 0, 10}, kQuarterTurn);
    c->far = 100.0f;
    prepare_camera(c, &s->target);
    update_camera(c, 0);
    return c;
}

TEST(ObjectPipeline, SphereOutsideTheViewVolume) {
    TestScene s;
    const struct camera* c = forward_camera(&s);
    struct Case {
        vec3 centre;
        float radius;
        bool outside;
    };
    // In numbers: the plane x = -z is 10 / sqrt(2) = 7.07 from (-20, 0, 10), more than the radius
    // 1, but only 0.35 from (-10.5, 0, 10). Vertically the test is wider than the picture, which
    // at z = 10 ends near y = 8.24 (120 / 145.6 * 10), yet the sphere at y = 10.5 still counts as
    // inside.
    const Case cases[] = {
        {{0, 0, 1}, 0.5f, true},      // wholly on the viewer's side of the near plane
        {{0, 0, 1}, 1.5f, false},     // reaches past it
        {{0, 0, -5}, 7.5f, false},    // around the eye
        {{0, 0, 101}, 0.5f, true},    // past the far plane
        {{0, 0, 100.5f}, 1, false},
        {{-20, 0, 10}, 1, true},      // left
        {{-10.5f, 0, 10}, 1, false},
        {{20, 0, 10}, 1, true},       // right
        {{0, -20, 10}, 1, true},      // below
        {{0, 20, 10}, 1, true},       // above
        {{0, 10.5f, 10}, 1, false},   // vertically the same half-angle
    };
    for (const Case& k : cases)
        EXPECT_EQ(sphere_outside(&k.centre, k.radius, c), k.outside)
            << k.centre.x << " " << k.centre.y << " " << k.centre.z << " r " << k.radius;
}

TEST(ObjectPipeline, VertexLightValues) {
    // light_vertex is called here without a scene setup, so the test fills the square root table
    // itself.
    fast_sqrt_init();
    const float L = kLightCeiling;
    struct Case {
        const char* what;
        std::vector<std::pair<vec3, vec3>> lights;  // local position, colour
        float expected_r;
        float tolerance;
    };
    // A vertex has 1000 before any lamp adds to it, and a sum past the ceiling is cut to exactly
    // L, as with 1000 + L head-on. At 45 degrees r is about 1000 + 707107 = 708107; distance plays
    // no part in the expected value.
    const Case cases[] = {
        {"no lights", {}, 1000.0f, 0},
        {"light behind", {{{0, 0, -5}, {L, L, L}}}, 1000.0f, 0},
        {"black light ahead", {{{0, 0, 5}, {0, 0, 0}}}, 1000.0f, 0},
        {"full light head-on", {{{0, 0, 4}, {L, L, L}}}, L, 0},
        {"and more light", {{{0, 0, 4}, {L, L, L}}, {{0, 0, 8}, {L, L, L}}, {{0, 3, 3}, {L, 0, 0}}}, L, 0},
        {"at 45 degrees", {{{0, 3, 3}, {1.0e6f, 0, 0}}}, 1000.0f + 1.0e6f * 0.70710678f, 0.01f * 1.0e6f},
    };
    for (const Case& k : cases) {
        omnilight lights[3];
        for (size_t i = 0; i < k.lights.size(); ++i) {
            lights[i].local_position = k.lights[i].first;
            lights[i].colour = k.lights[i].second;
        }
        vec3 pos = {0, 0, 0}, normal = {0, 0, 1};
        screen_vertex out = {};
        vertex v;
        v.pos = &pos;
        v.normal = &normal;
        v.screen = &out;
        light_vertex(&v, lights, int32_t(k.lights.size()));
        if (k.tolerance == 0) {
            EXPECT_EQ(out.r, k.expected_r) << k.what;
        } else {
            EXPECT_NEAR(out.r, k.expected_r, k.tolerance) << k.what;
        }
    }
}

TEST(ObjectPipeline, LightColoursAreClampedEachFrame) {
    TestScene s;
    const struct camera* c = forward_camera(&s);
    omnilight light;
    light.colour_track.count = 2;
    light.colour_track.keys = new tcbkey[2];
    // Both keys hold the same colour, so only the clamp can change it: -5 rises to 0, 100 passes
    // through and 3.0e7 falls to the ceiling.
    light.colour_track.keys[0].value = {-5, 100, 3.0e7f};
    light.colour_track.keys[1].frame = 10;
    light.colour_track.keys[1].value = {-5, 100, 3.0e7f};
    light.colour_track.prepare();
    update_omni(&light, 0, c);
    EXPECT_EQ(light.colour.x, 0.0f);
    EXPECT_EQ(light.colour.y, 100.0f);
    EXPECT_EQ(light.colour.z, kLightCeiling);
    delete[] light.colour_track.keys;
}

// A scene with one front-facing triangle in front of forward_camera, its
// corners at the given depths, painted with the built-in FLAT material
// whose triangle routine records.
struct ClipScene {
    TestScene s;
    QZ_Object3D* o;
    ClipScene(float za, float zb, float zc) {
        s.materials(0);
        o = s.mesh("Tri", {{0, 1, za}, {-1, -1, zb}, {1, -1, zc}}, {{0, 1, 2}});
        struct camera* c = s.camera({0, 0, 0}, {0, 0, 10}, kQuarterTurn);
        c->far = 100.0f;
        s.effect->setup(1);
        // Must follow setup, which would otherwise put its own routine back. With no lamp in the
        // scene, a face given no material is painted with FLAT.
        s.flat()->triangle_routine = record_triangle;
        g_painted.clear();
        raster_state.flat_colour = 0;
        s.effect->do_frame(0.0);
    }
};

TEST(ObjectPipeline, NearPlaneClipping) {
    {
        ClipScene k(10, 10, 10);
        EXPECT_EQ(g_painted.size(), 1u);
        EXPECT_EQ(raster_state.flat_colour, 0u);
    }
    {
        // One corner behind: two triangles. Outputs: a-b cut, b, c, c-a cut.
        ClipScene k(1, 10, 10);
        // The quad left by the cut is painted as a fan, (ab, b, c) and (c, ca, ab). Uncut corners
        // are passed as the vertices' own screen entries, and both triangles use one entry for the
        // a-b cut.
        ASSERT_EQ(g_painted.size(), 2u);
        const vertex* b = &k.o->vertices[1];
        const vertex* c = &k.o->vertices[2];
        EXPECT_EQ(g_painted[0].pb, b->screen);
        EXPECT_EQ(g_painted[0].pc, c->screen);
        EXPECT_EQ(g_painted[1].pa, c->screen);
        EXPECT_EQ(g_painted[1].pc, g_painted[0].pa);
        // The cut from a = (0, 1, 1) to b = (-1, -1, 10) at z = 2: t = 1/9.
        const float t = 1.0f / 9.0f;
        const float focal = k.s.effect->scene.camera->focal_x;
        // w is 1 / z, so 1 / 2 on the near plane. The cut lies at x = -1/9, y = 1 - 2/9 = 0.778,
        // which with focal lengths of 160 and about 145.6 lands near (151.1, 63.4).
        EXPECT_EQ(g_painted[0].a.w, 0.5f);
        EXPECT_FLOAT_EQ(g_painted[0].a.x, 160.0f + 0.5f * focal * (0 + t * (-1 - 0)));
        EXPECT_FLOAT_EQ(g_painted[0].a.y, 120.0f - 0.5f * k.s.effect->scene.camera->focal_y * (1 + t * (-1 - 1)));
        EXPECT_EQ(raster_state.flat_colour, 0xFFFFFFFFu);  // a clipped bucket face turns it white
    }
    {
        // Two corners behind: one triangle, b-c cut, c, c-a cut.
        ClipScene k(1, 1, 10);
        ASSERT_EQ(g_painted.size(), 1u);
        EXPECT_EQ(g_painted[0].pb, k.o->vertices[2].screen);
        EXPECT_EQ(g_painted[0].a.w, 0.5f);
        EXPECT_EQ(g_painted[0].c.w, 0.5f);
    }
    {
        // A sphere centred in the plane of these corners needs a radius of at least 1.25, so from
        // z = 1 it reaches beyond 2 and the object isn't culled whole. The face has to be dropped
        // on its own, leaving the bucket empty.
        ClipScene k(1, 1, 1);  // all behind, yet its sphere reaches past the near plane
        EXPECT_TRUE(g_painted.empty());
        EXPECT_EQ(k.s.flat()->bucket_end, k.s.flat()->bucket);
        // The lowest bit of the stamp marks a vertex behind the near plane.
        EXPECT_EQ(k.o->vertices[0].stamp & 1, 1);
    }
}

TEST(ObjectPipeline, ClipperInterpolatesTheValuesOfTheMaterial) {
    TestScene s;
    s.materials(0);
    QZ_Object3D* o = s.mesh("Tri", {{0, 1, 1}, {-1, -1, 10}, {1, -1, 10}}, {{0, 1, 2}});
    s.camera({0, 0, 0}, {0, 0, 10}, kQuarterTurn);
    // The lamp stands behind the camera, on the side the face shows. With a lamp in the scene, a
    // face given no material goes to RGB instead of FLAT, so the recorder is put there.
    s.omni({0, 0, -50}, {kLightCeiling, kLightCeiling, kLightCeiling});
    s.effect->setup(1);
    s.rgb()->triangle_routine = record_triangle;
    g_painted.clear();
    s.effect->do_frame(0.0);
    ASSERT_EQ(g_painted.size(), 2u);
    const screen_vertex* a = o->vertices[0].screen;
    const screen_vertex* b = o->vertices[1].screen;
    // Light is mixed by the same share as position, (2 - 1) / (10 - 1) along the view depth.
    // Corner a needs its light computed although it is behind the near plane.
    const float t = 1.0f / 9.0f;
    EXPECT_FLOAT_EQ(g_painted[0].a.r, a->r + t * (b->r - a->r));
    EXPECT_FLOAT_EQ(g_painted[0].a.b, a->b + t * (b->b - a->b));
    // Guards the checks above: with equal light at both ends any t would pass.
    EXPECT_NE(a->r, b->r);
}

TEST(ObjectPipeline, SharedVertexCarriesItsLightToAPlainFace) {
    TestScene s;
    s.materials(0);
    // Face 0 (RGB: the lit group) and face 1 (FLAT: the plain group) share vertex 0.
    QZ_Object3D* o = s.mesh("Pair", {{0, 1, 10}, {-1, -1, 10}, {1, -1, 10}, {2, 1, 10}}, {{0, 1, 2}, {0, 2, 3}},
                            {nullptr, nullptr});
    s.camera({0, 0, 0}, {0, 0, 10}, kQuarterTurn);
    s.omni({0, 0, -50}, {1.0e6f, 1.0e6f, 1.0e6f});
    o->faces[1].material = s.flat();
    s.effect->setup(1);
    ASSERT_EQ(o->lit_count, 1);
    ASSERT_EQ(o->face_count, 1);
    s.effect->do_frame(0.0);
    // After setup, faces holds only the plain group, so index 0 is the face built as number 1,
    // with vertices 0, 2 and 3 as its a, b and c.
    const face& plain = o->faces[0];
    EXPECT_GT(plain.a->screen->r, 1000.0f);  // vertex 0, lit through the lit face
    EXPECT_EQ(plain.c->screen->r, 0.0f);     // vertex 3, only in the plain face
}

TEST(ObjectPipeline, EnvironmentCoordinatesFromTheNormalInCameraSpace) {
    TestScene s;
    Material* m = s.materials(1);
    m[0].envmap = s.picture("env.jpg", 64, 32, 0x808080);
    m[0].envmap_index = 0;
    // A face turned towards +x and up, so its normal has x and y parts.
    QZ_Object3D* o = s.mesh("Tri", {{-1, -1, 10}, {1, -1, 12}, {0, 1, 10.5f}}, {{0, 1, 2}}, {&m[0]});
    s.camera({0, 0, 0}, {0, 0, 10}, kQuarterTurn);
    s.effect->setup(1);
    ASSERT_EQ(o->env_count, 1);
    s.effect->do_frame(0.0);
    // The camera isn't turned, so the object's normal is also the one in camera space. In size n.x
    // is 4 / sqrt(33) = 0.70 and n.y is 1 / sqrt(33) = 0.17, enough to put both axes to the test.
    const vec3 n = o->env_faces[0].normal;  // the one face's normal is every vertex's
    ASSERT_GT(std::fabs(n.x), 0.1f);
    ASSERT_GT(std::fabs(n.y), 0.1f);
    // Map coordinates have 16 fraction bits, so the centre of a 64-wide map is 64 * 65536 / 2 =
    // 2097152. The - 1 keeps n.x = 1 inside: it gives 4194303, one short of the edge at 64 *
    // 65536.
    const float ex = 64 * 32768.0f, ey = 32 * 32768.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(o->screen[i].eu, ex + (ex - 1) * n.x);
        EXPECT_FLOAT_EQ(o->screen[i].ev, ey + (ey - 1) * n.y);
    }
}

TEST(ObjectPipeline, SpriteSizeAndCulling) {
    TestScene s;
    const struct camera* c = forward_camera(&s);
    face* list[8];
    face quad[2];
    screen_vertex corners[4] = {};
    // The half size is 0.5 * scale * width / (z - near + 1), so the divisor is 1 at the near plane
    // and 9 at z = 10. Centre x = -12.5 lands at 160 - 200 = -40: width 9 gives a half of 80 and a
    // right edge at 40, on the screen, while width 4 ends at -40 + 35.6 = -4.4 and is left out.
    struct Case {
        const char* what;
        vec3 q;
        float width;
        bool drawn;
    };
    // Screen x = 160 + 160 x / z, y = 120 - 145.6 y / z; at z = 10 the half
    // size is 80 width / 9.
    const Case cases[] = {
        {"at the near plane", {0, 0, 2}, 32, false},
        {"just past it", {0, 0, 2.5f}, 32, true},
        {"past the far plane", {0, 0, 100}, 32, false},
        {"centre left of the screen, quad reaching in", {-12.5f, 0, 10}, 9, true},  // sx -40, half 80
        {"wholly left", {-12.5f, 0, 10}, 4, false},                                  // half 35.6
        {"wholly above", {0, 11, 10}, 4, false},
        {"wholly right", {12.5f, 0, 10}, 4, false},
        {"wholly below", {0, -11, 10}, 4, false},
        {"centre above, quad reaching in", {0, 11, 10}, 9, true},
    };
    for (const Case& k : cases) {
        // place_sprite appends to the sorted list, so the list is rewound for each case; the count
        // is then 0 or the two triangles of one quad.
        render_context.sorted_start = render_context.sorted_end = list;
        place_sprite(&k.q, 160, 160, k.width, k.width, corners, quad, c, nullptr);
        EXPECT_EQ(render_context.sorted_end - list, k.drawn ? 2 : 0) << k.what;
        if (k.drawn) {
            EXPECT_EQ(list[0], &quad[0]);
            EXPECT_EQ(quad[1].depth, k.q.z);
        }
    }
    // z = near + 0.5: half width 0.5 * scale_x * width / 1.5.
    const vec3 q = {0, 0, 2.5f};
    render_context.sorted_end = list;
    place_sprite(&q, 160, 100, 32, 16, corners, quad, c, nullptr);
    // Corner 1 is on the right and corner 2 at the bottom, as screen y grows downwards. The halves
    // are 1706.7 and 533.3, so a mix-up of the two scales or sizes would show.
    EXPECT_FLOAT_EQ(corners[1].x - 160.0f, 0.5f * 160 * 32 / 1.5f);
    EXPECT_FLOAT_EQ(corners[2].y - 120.0f, 0.5f * 100 * 16 / 1.5f);
    EXPECT_EQ(corners[3].w, 1.0f / 2.5f);
}

TEST(ObjectPipeline, ChildWithoutPositionKeysDoesNotDrift) {
    QZ_Object3D parent, child;
    parent.static_position = {10, 0, 0};
    child.static_position = {1, 2, 3};
    child.parent = &parent;
    child.parent_id = 0;
    // The parent moves first because the child's position builds on it. The sum must stay 10 + 1 =
    // 11; adding to the last position instead of static_position would give 21 in the second
    // frame.
    for (int frame = 0; frame < 5; ++frame) {
        animate_object(&parent, float(frame));
        animate_object(&child, float(frame));
        EXPECT_EQ(child.position.x, 11.0f) << frame;
        EXPECT_EQ(child.position.y, 2.0f);
        EXPECT_EQ(child.world.m[0][3], 11.0f);
        EXPECT_EQ(child.world.m[2][3], 3.0f);
    }
}

TEST(ObjectPipeline, ChildFollowsItsParentsRotation) {
    QZ_Object3D parent, child;
    parent.rot_track.count = 1;
    parent.rot_track.keys = new rotkey[1];
    parent.rot_track.keys[0].rotation = {0, 1, 0, 1.5707964f};  // quarter turn about y
    parent.rot_track.keys[0].total_angle = 1.5707964f;
    parent.rot_track.prepare();
    child.static_position = {0, 0, 5};
    child.parent = &parent;
    child.parent_id = 0;
    animate_object(&parent, 0);
    animate_object(&child, 0);
    // A quarter turn about y carries +z to +x, so the offset (0, 0, 5) becomes (5, 0, 0). The
    // child has no rotation of its own and takes the parent's; inv_rot is the transpose, hence the
    // swapped indices.
    EXPECT_NEAR(child.position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(child.position.z, 0.0f, 1e-5f);
    EXPECT_NEAR(child.world_rot.m[0][2], 1.0f, 1e-6f);
    EXPECT_NEAR(child.inv_rot.m[2][0], 1.0f, 1e-6f);
    delete[] parent.rot_track.keys;
}

}  // namespace

#if defined(__SSE2__)
// The four-at-a-time vertex pass against the plain one, bit for bit, on
// vertices in front of, on and behind the near plane, lit from ahead,
// from behind and past the ceiling, with a zero normal and an odd count.
TEST(ObjectPipeline, FourAtATimeVerticesMatchThePlainPass) {
    fast_sqrt_init();
    raster_state.centre_x = 160;
    raster_state.centre_y = 120;
    render_context.near = 2;
    struct Case {
        vec3 pos, normal;
    };
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, -1}},    {{3, -2, 7}, {0.6f, 0.8f, 0}}, {{1, 1, 2}, {0, 1, 0}},
        {{-4, 5, 1}, {0, 0, 1}},     {{2, 2, -3}, {0.3f, -0.4f, 0.866f}}, {{0.5f, 9, 40}, {0, 0, 0}},
        {{-7, -7, 15}, {-1, 0, 0}},  {{1e-3f, 2, 3}, {0.577f, 0.577f, 0.577f}}, {{6, 0, 2.0001f}, {0, -1, 0}},
        {{1e4f, -1e4f, 3e4f}, {0.8f, 0, 0.6f}}, {{0, 0, 0}, {0, 0, -1}},
    };
    // Eleven cases make two groups of four with three left over.
    constexpr int kCount = int(sizeof cases / sizeof cases[0]);
    omnilight lights[3];
    lights[0].local_position = {0, 0, -20};
    lights[0].colour = {kLightCeiling, 3e5f, 0};
    lights[1].local_position = {5, 30, 10};
    lights[1].colour = {kLightCeiling, kLightCeiling, 2e6f};
    lights[2].local_position = {-9, -1, 4};
    lights[2].colour = {4e6f, 9e6f, 1e7f};
    VertexView view;
    // The near plane is tested against the moved depth, not the input z: the third row turns
    // vertex 3, (-4, 5, 1), into -1.6 - 1.5 + 0.85 + 0.5 = -1.75, behind the near distance of 2.
    const float m[4][4] = {{0.9f, 0.1f, -0.4f, 3}, {-0.2f, 1.1f, 0.3f, -1}, {0.4f, -0.3f, 0.85f, 0.5f}, {0, 0, 0, 1}};
    std::memcpy(view.projected.m, m, sizeof m);
    const float n[4][4] = {{0.8f, 0, 0.6f, 0}, {0, 1, 0, 0}, {-0.6f, 0, 0.8f, 0}, {0, 0, 0, 1}};
    std::memcpy(view.normal.m, n, sizeof n);
    view.lights = lights;
    view.light_count = 3;
    // Each pass writes into a Run of its own. The vertices and the list point into the same
    // object, so a Run must not be copied: the copy would still point at the original's arrays.
    struct Run {
        vec3 pos[kCount], normal[kCount], view[kCount];
        screen_vertex screen[kCount];
        vertex vertices[kCount];
        PendingVertex list[kCount];
        Run(const Case* c) {
            for (int i = 0; i < kCount; ++i) {
                pos[i] = c[i].pos;
                normal[i] = c[i].normal;
                // Marker values, so that a field written by one pass and left alone by the other
                // shows as a difference. The stamp starts at 8, with its low bit clear.
                view[i] = {-1, -1, -1};
                screen[i] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
                vertices[i] = {8, &pos[i], &view[i], &normal[i], &screen[i]};
                // The shifts apply after the remainders, so widths run 64, 128, 256 and heights
                // 32, 64; a value taken from a neighbour in the group then shows.
                list[i] = {&vertices[i], float(64 << i % 3) * 32768.0f, float(32 << i % 2) * 32768.0f};
            }
        }
    };
    for (int flags = 0; flags < 4; ++flags) {
        const bool lit = flags & 1, env = flags & 2;
        Run plain(cases), fast(cases);
        transform_vertices_plain(plain.list, kCount, &view, lit, env);
        transform_vertices_sse2(fast.list, kCount, &view, lit, env);
        for (int i = 0; i < kCount; ++i) {
            // Compared as bytes, since == on floats would let -0 pass for 0.
            EXPECT_EQ(std::memcmp(&plain.view[i], &fast.view[i], sizeof(vec3)), 0) << flags << " " << i;
            EXPECT_EQ(std::memcmp(&plain.screen[i], &fast.screen[i], sizeof(screen_vertex)), 0) << flags << " " << i;
            EXPECT_EQ(plain.vertices[i].stamp, fast.vertices[i].stamp) << flags << " " << i;
        }
        EXPECT_EQ(plain.vertices[3].stamp, 9) << "behind the near plane";
        EXPECT_EQ(plain.screen[3].x, 7.0f) << "keeps its old place";
        if (lit) {
            EXPECT_EQ(plain.screen[0].r, kLightCeiling);
        }
    }
}
#endif

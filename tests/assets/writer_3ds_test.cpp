// The 3DS writer: scenes written and read back through our 3DS reader.
// (lib3ds reading what it writes is in reader_3ds_lib3ds_test.cpp.)
#include "assets/writer_3ds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/chunks_3ds.h"
#include "assets/reader_3ds.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

// A scene with file materials GLASS and STEEL, freed at the end.
struct ReadScene {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Material materials[2];
    ReadScene() {
        material_set_name(&materials[0], "GLASS");
        material_set_name(&materials[1], "STEEL");
        // The scene points into this object, so a ReadScene must stay where it was built. The
        // unique_ptr member rules out copying, and the declared destructor keeps the compiler from
        // adding a move.
        scene->materials = materials;
        scene->material_count = 2;
    }
    ~ReadScene() {
        // Runs while the scene still exists, since the unique_ptr member is destroyed only after
        // this body. The material names are released separately below.
        free_scene_file_data(scene.get());
        for (Material& m : materials) delete[] m.name;
    }
    void read(const std::vector<uint8_t>& bytes) {
        loadscene_3DS_memory(scene.get(), bytes.data(), bytes.size(), "written.3ds");
    }
    Scene* operator->() { return scene.get(); }
};

// EXPECT_FLOAT_EQ accepts a difference of a few units in the last place, which leaves room for
// values that go through arithmetic on the way to the file and back. Values that should be stored
// untouched are compared with EXPECT_EQ elsewhere.
void expect_same(const vec3& a, const vec3& b, const std::string& what) {
    EXPECT_FLOAT_EQ(a.x, b.x) << what;
    EXPECT_FLOAT_EQ(a.y, b.y) << what;
    EXPECT_FLOAT_EQ(a.z, b.z) << what;
}

// A template because the position, rotation and scalar keys are separate types that share the
// frame and spline fields. The value itself is left to the caller.
template <typename Key>
void expect_same_spline(const Key& a, const Key& b, const std::string& what) {
    EXPECT_EQ(a.frame, b.frame) << what;
    // The two sides aren't interchangeable: a is the earlier read and may carry bits above the low
    // five, while b comes from written bytes and must not. A key with flags 0x20, like the one at
    // frame 100 of Roof, has to come back as 0.
    EXPECT_EQ(a.spline_flags & 0x1F, b.spline_flags) << what;
    EXPECT_EQ(a.tension, b.tension) << what;
    EXPECT_EQ(a.continuity, b.continuity) << what;
    EXPECT_EQ(a.bias, b.bias) << what;
    EXPECT_EQ(a.ease_to, b.ease_to) << what;
    EXPECT_EQ(a.ease_from, b.ease_from) << what;
}

void expect_same_track(const keytrack& a, const keytrack& b, const std::string& what) {
    // The counts must match before the loop indexes both key arrays. ASSERT leaves only this
    // helper, so the caller goes on to compare the other tracks.
    ASSERT_EQ(a.count, b.count) << what;
    for (int k = 0; k < a.count; ++k) {
        expect_same_spline(a.keys[k], b.keys[k], what);
        expect_same(a.keys[k].value, b.keys[k].value, what);
    }
}

void expect_same_track(const rottrack& a, const rottrack& b, const std::string& what) {
    ASSERT_EQ(a.count, b.count) << what;
    for (int k = 0; k < a.count; ++k) {
        expect_same_spline(a.keys[k], b.keys[k], what);
        // Compared byte by byte, so a rotation that was normalised or recomputed on the way fails
        // even if it describes nearly the same turn.
        EXPECT_EQ(std::memcmp(&a.keys[k].rotation, &b.keys[k].rotation, sizeof(quat)), 0) << what;
        EXPECT_FLOAT_EQ(a.keys[k].total_angle, b.keys[k].total_angle) << what;
    }
}

void expect_same_track(const scalartrack& a, const scalartrack& b, const std::string& what) {
    ASSERT_EQ(a.count, b.count) << what;
    for (int k = 0; k < a.count; ++k) {
        expect_same_spline(a.keys[k], b.keys[k], what);
        EXPECT_EQ(a.keys[k].value, b.keys[k].value) << what;
    }
}

// Everything the 3DS reader stores, compared between two reads.
void expect_same_scene(ReadScene& a, ReadScene& b) {
    EXPECT_EQ(a->frame_count, b->frame_count);
    ASSERT_EQ(a->object_count, b->object_count);
    for (int i = 0; i < a->object_count; ++i) {
        const QZ_Object3D* x = a->objects[i];
        const QZ_Object3D* y = b->objects[i];
        const std::string what = x->name;
        EXPECT_STREQ(x->name, y->name);
        EXPECT_EQ(x->kind, y->kind) << what;
        EXPECT_EQ(x->node_id, y->node_id) << what;
        EXPECT_EQ(x->parent_id, y->parent_id) << what;
        expect_same(x->pivot, y->pivot, what + " pivot");
        expect_same_track(x->pos_track, y->pos_track, what + " position");
        expect_same_track(x->rot_track, y->rot_track, what + " rotation");
        expect_same_track(x->scale_track, y->scale_track, what + " scale");
        // Pivot and tracks are compared for each object, but what follows exists only for meshes,
        // so dummies stop here.
        if (x->kind != OBJECT_MESH) continue;
        expect_same(x->position, y->position, what + " origin");
        ASSERT_EQ(x->vertex_count, y->vertex_count) << what;
        for (int v = 0; v < x->vertex_count; ++v) expect_same(x->positions[v], y->positions[v], what + " vertex");
        ASSERT_EQ(x->face_count, y->face_count) << what;
        for (int f = 0; f < x->face_count; ++f) {
            // Faces hold pointers into their own object's vertex array, and these differ between
            // two reads. Subtracting the start of the array turns them into indexes that can be
            // compared.
            EXPECT_EQ(x->faces[f].a - x->vertices, y->faces[f].a - y->vertices) << what;
            EXPECT_EQ(x->faces[f].b - x->vertices, y->faces[f].b - y->vertices) << what;
            EXPECT_EQ(x->faces[f].c - x->vertices, y->faces[f].c - y->vertices) << what;
            // The same idea for materials: the pointer becomes an index into the owning
            // ReadScene's array, 0 for GLASS and 1 for STEEL. A face with no material counts as
            // -1, so two such faces compare equal.
            EXPECT_EQ(x->faces[f].material ? x->faces[f].material - a.materials : -1,
                      y->faces[f].material ? y->faces[f].material - b.materials : -1)
                << what << " face " << f;
        }
        ASSERT_EQ(x->mapcoord_count, y->mapcoord_count) << what;
        for (int m = 0; m < x->mapcoord_count; ++m) {
            EXPECT_EQ(x->mapcoords[m].u, y->mapcoords[m].u) << what;
            EXPECT_EQ(x->mapcoords[m].v, y->mapcoords[m].v) << what;
        }
    }
    ASSERT_EQ(a->camera_count, b->camera_count);
    for (int i = 0; i < a->camera_count; ++i) {
        const camera& x = a->cameras[i];
        const camera& y = b->cameras[i];
        const std::string what = x.name;
        EXPECT_STREQ(x.name, y.name);
        expect_same(x.position, y.position, what);
        expect_same(x.target, y.target, what);
        EXPECT_EQ(x.roll, y.roll) << what;
        EXPECT_FLOAT_EQ(x.half_fov, y.half_fov) << what;
        expect_same_track(x.pos_track, y.pos_track, what + " position");
        expect_same_track(x.target_track, y.target_track, what + " target");
        expect_same_track(x.fov_track, y.fov_track, what + " fov");
        expect_same_track(x.roll_track, y.roll_track, what + " roll");
    }
    ASSERT_EQ(a->omni_count, b->omni_count);
    for (int i = 0; i < a->omni_count; ++i) {
        const omnilight& x = a->omnis[i];
        const omnilight& y = b->omnis[i];
        EXPECT_STREQ(x.name, y.name);
        expect_same(x.position, y.position, x.name);
        expect_same(x.colour, y.colour, x.name);
        expect_same_track(x.pos_track, y.pos_track, std::string(x.name) + " position");
        expect_same_track(x.colour_track, y.colour_track, std::string(x.name) + " colour");
    }
    ASSERT_EQ(a->spot_count, b->spot_count);
    for (int i = 0; i < a->spot_count; ++i) {
        const spotlight& x = a->spots[i];
        const spotlight& y = b->spots[i];
        EXPECT_STREQ(x.name, y.name);
        expect_same(x.position, y.position, x.name);
        expect_same(x.target, y.target, x.name);
        expect_same(x.colour, y.colour, x.name);
        EXPECT_EQ(x.hotspot, y.hotspot);
        EXPECT_EQ(x.falloff, y.falloff);
        expect_same_track(x.pos_track, y.pos_track, std::string(x.name) + " position");
        expect_same_track(x.target_track, y.target_track, std::string(x.name) + " target");
        expect_same_track(x.colour_track, y.colour_track, std::string(x.name) + " colour");
    }
}

// A mesh with two materials, an unlisted face, mapping and a pivot, a
// dummy parent, lights and cameras, read from a hand-made file.
Bytes textured_scene_3ds() {
    // Four corners of a square and an apex at index 4, which all four side faces share; the base
    // has no face.
    const std::vector<V3> box = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 3}};
    // Faces 0 and 2 go to STEEL and face 1 to GLASS, while face 3 goes to a name ReadScene doesn't
    // have. Roof gives 0 as its parent, the dummy listed first, and the other nodes give -1 for
    // none. The camera Far has no keyframer node, so a camera without keys is covered too.
    return main_chunk({
        editor({
            named_mesh("Roof", {vertex_list(box),
                                face_list({{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}},
                                          {face_group("STEEL", {0, 2}), face_group("GLASS", {1}),
                                           face_group("NOWHERE", {3})}),
                                mapping({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}),
                                mesh_matrix({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {4, 8, 16})}),
            named("Eye", {camera_chunk({0, -50, 10}, {0, 0, 0}, -12.5f, 35)}),
            named("Far", {camera_chunk({10, -80, 10}, {0, 0, 5}, 0, 60)}),
        }),
        keyframer({
            frame_segment(0, 249),
            node(0xB002, "$$$DUMMY", -1, {track(0xB020, {vkey(0, {1, 2, 3})})}),
            node(0xB002, "Roof", 0,
                 {chunk(0xB013, Bytes().f32s({1, 1, 1.5f})),
                  track(0xB020, {{0, 0x1F, {0.5f, -0.25f, 0.125f, 1, 0.75f}, {4, 8, 16}},
                                 {100, 0x20, {9}, {0, 0, 0}}}),
                  track(0xB021, {{0, 0, {}, {0, 0, 0, 1}}, {50, 0x01, {0.5f}, {1.5f, 0, 1, 0}}}),
                  track(0xB022, {vkey(0, {1, 1, 1}), vkey(200, {2, 0.5f, 1})})}),
            node(0xB003, "Eye", -1,
                 {track(0xB020, {vkey(0, {0, -50, 10}), vkey(120, {0, -30, 20})}),
                  track(0xB023, {{0, 0, {}, {63}}, {120, 0x08, {1}, {40}}}),
                  track(0xB024, {{0, 0, {}, {0}}, {120, 0x10, {0.5f}, {-30}}})}),
            node(0xB004, "Eye", -1, {track(0xB020, {vkey(0, {0, 0, 0})})}),
        }),
    });
}

// The parameter picks the input file: 0 is the scene with lights and dummies, and any other value
// is the textured one.
class Writer3DSRoundTrip : public ::testing::TestWithParam<int> {};

// Read, write, read again: the second read holds what the first held, and
// writing it again gives the same bytes, so nothing drifts.
TEST_P(Writer3DSRoundTrip, ReadWriteReadKeepsEverything) {
    const Bytes file = GetParam() == 0 ? lights_and_dummies_3ds() : textured_scene_3ds();
    ReadScene first;
    first.read(file.b);
    Writer3DS written;
    write_scene_3DS(first.scene.get(), &written);
    EXPECT_TRUE(written.open.empty());
    ReadScene second;
    second.read(written.bytes);
    // The hand-made file isn't compared with the written bytes, because it can hold details the
    // writer doesn't repeat, such as spline bit 0x20. What must agree is the two scenes read from
    // them.
    expect_same_scene(first, second);

    Writer3DS again;
    write_scene_3DS(second.scene.get(), &again);
    // Equal sizes are required first so that the loop stays inside both arrays. The loop then
    // stops at the first differing byte and prints its position.
    ASSERT_EQ(written.bytes.size(), again.bytes.size());
    for (size_t i = 0; i < written.bytes.size(); ++i) ASSERT_EQ(written.bytes[i], again.bytes[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(HandMadeFiles, Writer3DSRoundTrip, ::testing::Values(0, 1));

// A scene built in memory as the scene generator builds it: parents by
// pointer and named dummies become node numbers, keys keep their spline
// values, and the mesh lands where its position puts it.
TEST(Writer3DS, SceneBuiltInMemory) {
    // No file is read into this one. It is used for its two materials and for its destructor,
    // which releases what the test attaches to the scene.
    ReadScene built;
    Scene* s = built.scene.get();
    s->frame_count = 40;
    QZ_Object3D* hub = new QZ_Object3D;
    hub->kind = OBJECT_DUMMY;
    hub->name = copy_name("Hub");
    // The count and the key array are set by hand and have to agree, since code that walks a track
    // trusts the count.
    hub->pos_track.count = 1;
    hub->pos_track.keys = new tcbkey[1];
    hub->pos_track.keys[0].value = {1, 2, 3};
    QZ_Object3D* arm = new QZ_Object3D;
    arm->name = copy_name("Arm");
    arm->position = {10, 0, 0};
    allocate_vertices(arm, 3);
    arm->positions[1] = {1, 0, 0};
    arm->positions[2] = {0, 1, 0};
    allocate_faces(arm, 1);
    // Faces point straight at vertices, so the vertices have to be allocated before the faces are
    // filled in.
    arm->faces[0].a = &arm->vertices[0];
    arm->faces[0].b = &arm->vertices[1];
    arm->faces[0].c = &arm->vertices[2];
    arm->faces[0].material = &built.materials[1];
    // Only the pointer is set here and no node numbers are given. The numbers checked after
    // reading therefore come from the writer.
    arm->parent = hub;
    arm->rot_track.count = 2;
    arm->rot_track.keys = new rotkey[2];
    arm->rot_track.keys[1].frame = 39;
    arm->rot_track.keys[1].rotation = {0, 1, 0, 3.0f};
    // Continuity and ease_from are set but spline_flags is not, so the writer has to work out the
    // flags from the values that aren't zero.
    arm->rot_track.keys[1].continuity = -0.5f;
    arm->rot_track.keys[1].ease_from = 1.0f;
    s->objects[0] = hub;
    s->objects[1] = arm;
    s->object_count = 2;
    struct camera& c = s->cameras[0];
    c.name = copy_name("Cam");
    c.position = {0, 5, -40};
    // The factor is half a degree in radians, so this is half of a 46 degree field of view, about
    // 0.401.
    c.half_fov = 46 * 0.008726646f;  // the stock 50 mm lens
    s->camera_count = 1;

    Writer3DS w;
    write_scene_3DS(s, &w);
    ReadScene read;
    read.read(w.bytes);
    EXPECT_EQ(read->frame_count, 40);
    ASSERT_EQ(read->object_count, 2);
    // The order changes on the way: the hub was stored first, yet the mesh comes back at index 0
    // and the dummy after it. The node numbers still put the hub at 0 and the arm at 1.
    const QZ_Object3D* arm_read = read->objects[0];
    EXPECT_STREQ(arm_read->name, "Arm");
    EXPECT_EQ(arm_read->parent_id, 0);
    EXPECT_EQ(arm_read->node_id, 1);
    expect_same(arm_read->position, {10, 0, 0}, "origin");
    expect_same(arm_read->positions[2], {0, 1, 0}, "vertex");
    // Must be STEEL in the array of the scene that was read, not in that of the built one, which
    // shows the link went through the material's name.
    EXPECT_EQ(arm_read->faces[0].material, &read.materials[1]);
    // The arm was built without mapping, and reading it back must not produce any.
    EXPECT_EQ(arm_read->mapcoords, nullptr);
    ASSERT_EQ(arm_read->rot_track.count, 2);
    // 0x02 for continuity plus 0x10 for ease_from, the two spline values set on this key.
    EXPECT_EQ(arm_read->rot_track.keys[1].spline_flags, 0x12);
    EXPECT_EQ(arm_read->rot_track.keys[1].continuity, -0.5f);
    EXPECT_EQ(arm_read->rot_track.keys[1].ease_from, 1.0f);
    EXPECT_EQ(std::memcmp(&arm_read->rot_track.keys[1].rotation, &arm->rot_track.keys[1].rotation, sizeof(quat)), 0);
    const QZ_Object3D* hub_read = read->objects[1];
    EXPECT_EQ(hub_read->kind, OBJECT_DUMMY);
    EXPECT_EQ(hub_read->node_id, 0);
    expect_same(hub_read->pos_track.keys[0].value, {1, 2, 3}, "dummy key");
    ASSERT_EQ(read->camera_count, 1);
    // The angle survives only if writer and reader agree on the stock lens: 46 degrees is stored
    // as lens 50, while plain division would give 2400 / 46, about 52.2.
    EXPECT_FLOAT_EQ(read->cameras[0].half_fov, 46 * 0.008726646f);
    link_by_numbers(read.scene.get());
    EXPECT_EQ(read->objects[1]->parent, read->objects[0]);
}

TEST(Writer3DS, StockLensesForTheirFieldsOfView) {
    // A field of view belonging to a stock lens gives that lens exactly, and others fall back to
    // 2400 divided by the angle. For 660 / 7, about 94.3 degrees, the division would give roughly
    // 25.5 and not 20.
    EXPECT_EQ(lens_for_fov(46), 50);
    EXPECT_EQ(lens_for_fov(660.0f / 7), 20);
    EXPECT_EQ(lens_for_fov(12), 200);
    EXPECT_FLOAT_EQ(lens_for_fov(40), 60);  // 2400 / 40
}

}  // namespace

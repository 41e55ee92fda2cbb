// The Q3D reader on files made with the Q3D writer, and the writer's
// round trips.
#include "assets/reader_q3d.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/scene_files_helpers.h"
#include "assets/writer_q3d.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

// Axes for meshes whose orientation a test does not look at. The reader exchanges y and z in both
// rows and columns, and that turns these axes into the identity again, so such a mesh gets an
// unrotated world matrix.
const vec3 kIdentityAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// A scene on the heap with the given file materials, freed at the end.
struct Q3DTestScene {
    // The array gets two slots more than there are names, while material_count counts the names
    // alone. {"GLASS", "STEEL"} gives a count of 2 and a length of 4; no names give 0 and 2. The
    // member's own initializer has run before this body, so scene already points at a Scene here.
    explicit Q3DTestScene(std::initializer_list<const char*> material_names = {}) {
        scene->materials = new Material[material_names.size() + 2];
        for (const char* name : material_names) material_set_name(&scene->materials[scene->material_count++], name);
    }
    // The loop bound material_count + 2 is the length the constructor allocated, so material_count
    // must still hold the constructor's value at this point. The names are released before the
    // array that holds their pointers, and the Scene itself goes last, when the unique_ptr is
    // destroyed after this body.
    ~Q3DTestScene() {
        free_scene_file_data(scene.get());
        for (int i = 0; i < scene->material_count + 2; ++i) delete[] scene->materials[i].name;
        delete[] scene->materials;
    }
    // The byte count travels with the pointer, which is how the reader can tell where a cut file
    // ends. Tests of the scene's contents drop the result; tests of refusals look at its ok and
    // message.
    ReadResult read(const Q3DWriter& w) { return read_scene_Q3D(scene.get(), w.bytes.data(), w.bytes.size()); }
    Scene* operator->() { return scene.get(); }
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
};

// A failed check is reported at a line inside this helper, not at the caller's, so the text in
// what is needed to tell which of several vectors was wrong.
void expect_vec3(const vec3& v, float x, float y, float z, const char* what = "") {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

TEST(ReaderQ3D, EmptySceneOfHundredFrames) {
    Q3DWriter w;
    // The count is last - first + 1, so 0 to 99 makes 100 frames.
    q3d_write_frames(&w, 0, 99);
    q3d_write_end(&w, 1);
    Q3DTestScene scene;
    scene->object_count = 3;  // the walk starts from empty tables
    scene->camera_count = 2;
    scene->omni_count = 1;
    scene->spot_count = 4;
    scene.read(w);
    EXPECT_EQ(scene->frame_count, 100);
    EXPECT_EQ(scene->object_count, 0);
    EXPECT_EQ(scene->camera_count, 0);
    EXPECT_EQ(scene->omni_count, 0);
    EXPECT_EQ(scene->spot_count, 0);
}

TEST(ReaderQ3D, WithoutFrameRecordOneFrame) {
    Q3DWriter w;
    q3d_write_camera(&w, "Cam", 1, 100, 1, 0, {0, 0, 0}, {0, 0, 1});
    q3d_write_end(&w, 1);
    Q3DTestScene scene;
    // A stale value that the read must replace: with no frame record the count becomes 1 and does
    // not stay 77.
    scene->frame_count = 77;
    scene.read(w);
    EXPECT_EQ(scene->frame_count, 1);
}

TEST(ReaderQ3D, EndMarkZeroDoesNotEndTheWalk) {
    Q3DWriter w;
    q3d_write_frames(&w, 0, 9);
    q3d_write_end(&w, 0);
    // The walk has to get here past the end mark of 0. This record replaces the earlier count of
    // 10 with 59 - 10 + 1 = 50.
    q3d_write_frames(&w, 10, 59);
    q3d_write_end(&w, 7);
    // Had the walk gone on past the end mark of 7, this record would have made the count 2.
    q3d_write_frames(&w, 0, 1);  // after the end
    Q3DTestScene scene;
    scene.read(w);
    EXPECT_EQ(scene->frame_count, 50);
}

TEST(ReaderQ3D, RecordsNamingNothingAndUnknownTypesArePassedOver) {
    Q3DWriter w;
    const vec3 v[1] = {{1, 2, 3}};
    q3d_write_vertices(&w, "Box", 1, v);  // before the mesh record
    const tcbkey key[1] = {};
    q3d_write_vector_track(&w, Q3D_CAMERA_POS_TRACK, "NoCamera", Q3D_KEYS_PLAIN, 1, key);
    q3d_write_vector_track(&w, Q3D_COLOUR_TRACK, "NoLight", Q3D_KEYS_PLAIN, 1, key);
    q3d_write_vector_track(&w, Q3D_POS_TRACK, "NoObject", Q3D_KEYS_PLAIN, 1, key);
    // Types the reader does nothing with. It must use their size field to step over the four data
    // bytes, or it would lose its place and miss the mesh record behind them.
    for (int32_t type : {7, 10, 19, 42, -3}) {
        q3d_begin(&w, type, "Box");
        q3d_int(&w, 123456);
        q3d_end(&w);
    }
    q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    q3d_write_end(&w, 1);
    Q3DTestScene scene;
    scene.read(w);
    ASSERT_EQ(scene->object_count, 1);
    // The vertex record for "Box" came before the mesh record and is not kept for later, so the
    // mesh ends up without vertices.
    EXPECT_EQ(scene->objects[0]->vertex_count, 0);
    EXPECT_EQ(scene->objects[0]->vertices, nullptr);
    // An object without a position track has the count -1, not 0. The track for "NoObject" must
    // not end up on this object either.
    EXPECT_EQ(scene->objects[0]->pos_track.count, -1);
    EXPECT_EQ(scene->camera_count, 0);
}

TEST(ReaderQ3D, MeshAxesOriginPivotAndVertices) {
    Q3DWriter w;
    // Nine different numbers, so that a row or column in the wrong place shows up; identity axes
    // would hide some of those mistakes.
    const vec3 axes[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    q3d_write_mesh(&w, "Box", "Parent", "STEEL", axes, {1, 2, 3}, {4, 5, 6});
    const vec3 v[3] = {{4, 5, 6}, {5, 5, 6}, {4, 6, 5}};
    q3d_write_vertices(&w, "Box", 3, v);
    q3d_write_mesh(&w, "Plain", nullptr, "FLAT", kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    q3d_write_end(&w, 1);
    // The order here fixes the indices the checks use: GLASS is material 0 and STEEL is material
    // 1. "FLAT" is left out on purpose of the list, so the second mesh finds no material.
    Q3DTestScene scene({"GLASS", "STEEL"});
    scene.read(w);
    ASSERT_EQ(scene->object_count, 2);
    const QZ_Object3D* box = scene->objects[0];
    EXPECT_EQ(box->kind, OBJECT_MESH);
    EXPECT_STREQ(box->name, "Box");
    EXPECT_STREQ(box->parent_name, "Parent");
    EXPECT_EQ(box->parent, nullptr);  // linked at scene set-up
    EXPECT_EQ(box->default_material, &scene->materials[1]);
    // materials points at the start of the scene's own list and default_material into it, so the
    // object holds no copies and the list has to outlive it.
    EXPECT_EQ(box->materials, scene->materials);
    EXPECT_EQ(box->material_count, 2);
    expect_vec3(box->position, 1, 3, 2, "origin");
    expect_vec3(box->pivot, 4, 6, 5, "pivot");
    // Stored as (x, z, y) minus the pivot: the file vertex (4, 5, 6) is the origin.
    ASSERT_EQ(box->vertex_count, 3);
    expect_vec3(box->positions[0], 0, 0, 0, "vertex 0");
    expect_vec3(box->positions[1], 1, 0, 0, "vertex 1");
    // Traced: the file vertex (4, 6, 5) becomes (4, 5, 6) when y and z are exchanged, and less the
    // stored pivot (4, 6, 5) that leaves (0, -1, 1).
    expect_vec3(box->positions[2], 0, -1, 1, "vertex 2");
    // A vertex points into the object's positions and screen arrays at its own index. Moving or
    // reallocating either array after the read would leave these pointers dangling.
    EXPECT_EQ(box->vertices[2].pos, &box->positions[2]);
    EXPECT_EQ(box->vertices[2].screen, &box->screen[2]);
    // Rows are the axes as read, then y and z exchanged on both sides.
    const float world[4][4] = {{1, 3, 2, 0}, {7, 9, 8, 0}, {4, 6, 5, 0}, {0, 0, 0, 1}};
    // Traced: exchanging columns turns the file rows (1, 2, 3), (4, 5, 6), (7, 8, 9) into (1, 3,
    // 2), (4, 6, 5), (7, 9, 8), and then the last two rows change places. The origin is not part
    // of the matrix; it is in position.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(box->world.m[r][c], world[r][c]) << r << "," << c;
    // The built-ins past material_count are never found by name.
    const QZ_Object3D* plain = scene->objects[1];
    EXPECT_EQ(plain->parent_name, nullptr);
    EXPECT_EQ(plain->default_material, nullptr);
}

TEST(ReaderQ3D, FacesMappingAndMaterialNumbers) {
    Q3DWriter w;
    const char* names1[] = {"GLASS", "STEEL", "NOT_IN_LIST"};
    // These numbers belong to the file and are not indices into the scene's list. A face's number
    // is looked up in the table for a name, and the name in the scene's materials: 7 leads to
    // STEEL and so to materials[1].
    const int32_t numbers1[] = {3, 7, 9};
    q3d_write_material_table(&w, 3, numbers1, names1);
    q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    const vec3 v[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Record order matters. Face indices are checked against the vertices already read, and
    // mapping entries against the faces and pairs already read, so vertices and pairs must precede
    // the records that refer to them.
    q3d_write_vertices(&w, "Box", 4, v);
    const int32_t abc[] = {0, 1, 2, 3, 2, 1, 0, 0, 3};
    q3d_write_faces(&w, "Box", 3, abc);
    const float uv[] = {0.25f, 0.75f, 1, 0};
    q3d_write_mapcoords(&w, "Box", 2, uv);
    // Four numbers for each face: the mapping pairs of corners a, b and c, then a material number.
    // The first face uses pairs 0, 1, 1 and material number 7.
    const int32_t entries[] = {0, 1, 1, 7, 1, 0, 0, 9, 1, 1, 1, 5};
    q3d_write_face_mapping(&w, "Box", 3, entries);
    // A second table replaces the first: 7 is gone, 3 names STEEL now.
    const char* names2[] = {"STEEL"};
    // 3 meant GLASS in the first table. If the old rows survived, the second face of "Box2" could
    // get materials[0] and the first, with number 7, would get STEEL; the checks at the end rule
    // out both.
    const int32_t numbers2[] = {3};
    q3d_write_material_table(&w, 1, numbers2, names2);
    q3d_write_mesh(&w, "Box2", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    q3d_write_vertices(&w, "Box2", 4, v);
    q3d_write_faces(&w, "Box2", 2, abc);
    q3d_write_mapcoords(&w, "Box2", 2, uv);
    const int32_t entries2[] = {0, 0, 0, 7, 0, 0, 0, 3};
    q3d_write_face_mapping(&w, "Box2", 2, entries2);
    q3d_write_end(&w, 1);

    Q3DTestScene scene({"GLASS", "STEEL"});
    scene.read(w);
    ASSERT_EQ(scene->object_count, 2);
    const QZ_Object3D* box = scene->objects[0];
    ASSERT_EQ(box->face_count, 3);
    // Faces hold pointers into the vertex array, not indices. The second triple in abc is 3, 2, 1,
    // hence these three vertices.
    EXPECT_EQ(box->faces[1].a, &box->vertices[3]);
    EXPECT_EQ(box->faces[1].b, &box->vertices[2]);
    EXPECT_EQ(box->faces[1].c, &box->vertices[1]);
    ASSERT_EQ(box->mapcoord_count, 2);
    EXPECT_FLOAT_EQ(box->mapcoords[0].u, 0.25f);
    // The second mapping coordinate changes its sign on reading, 0.75 to -0.75; the first is kept.
    EXPECT_FLOAT_EQ(box->mapcoords[0].v, -0.75f);
    EXPECT_EQ(box->faces[0].uva, &box->mapcoords[0]);
    EXPECT_EQ(box->faces[0].uvb, &box->mapcoords[1]);
    EXPECT_EQ(box->faces[1].uva, &box->mapcoords[1]);
    EXPECT_EQ(box->faces[0].material, &scene->materials[1]);  // 7 = STEEL
    EXPECT_EQ(box->faces[1].material, nullptr);               // 9 names no material
    EXPECT_EQ(box->faces[2].material, nullptr);               // 5 is not in the table
    const QZ_Object3D* box2 = scene->objects[1];
    EXPECT_EQ(box2->faces[0].material, nullptr);
    EXPECT_EQ(box2->faces[1].material, &scene->materials[1]);
}

TEST(ReaderQ3D, NumberNotInTableFindsAMaterialOfEmptyName) {
    Q3DWriter w;
    q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    const vec3 v[3] = {};
    q3d_write_vertices(&w, "Box", 3, v);
    const int32_t abc[] = {0, 1, 2};
    q3d_write_faces(&w, "Box", 1, abc);
    const float uv[] = {0, 0};
    q3d_write_mapcoords(&w, "Box", 1, uv);
    // No material table comes before this, so 42 has no row to match. The face still gets the
    // second file material, where number 5 in the test above gave a null pointer. Code that
    // handles unmatched numbers must keep both results.
    const int32_t entries[] = {0, 0, 0, 42};
    q3d_write_face_mapping(&w, "Box", 1, entries);
    q3d_write_end(&w, 1);
    Q3DTestScene scene({"A", ""});
    scene.read(w);
    EXPECT_EQ(scene->objects[0]->faces[0].material, &scene->materials[1]);
}

TEST(ReaderQ3D, DummyStoredAsRead) {
    Q3DWriter w;
    q3d_write_dummy(&w, "Spark", "Box", {1, 2, 3}, {4, 5, 6});
    const vec3 v[1] = {{9, 9, 9}};
    q3d_write_vertices(&w, "Spark", 1, v);  // names a dummy: passed over
    const int32_t abc[] = {0, 0, 0};
    q3d_write_faces(&w, "Spark", 1, abc);
    q3d_write_end(&w, 1);
    Q3DTestScene scene;
    scene.read(w);
    ASSERT_EQ(scene->object_count, 1);
    const QZ_Object3D* d = scene->objects[0];
    EXPECT_EQ(d->kind, OBJECT_DUMMY);
    EXPECT_STREQ(d->name, "Spark");
    EXPECT_STREQ(d->parent_name, "Box");
    EXPECT_EQ(d->parent, nullptr);
    EXPECT_EQ(d->parent_id, -1);
    EXPECT_EQ(d->sprite, nullptr);
    // A dummy keeps the file's order of coordinates. The same origin (1, 2, 3) on a mesh would be
    // stored as (1, 3, 2).
    expect_vec3(d->position, 1, 2, 3, "origin");
    expect_vec3(d->pivot, 4, 5, 6, "pivot");
    // The four vertices, four mapping pairs and two faces are the dummy's own. Had the vertex and
    // face records above been applied, the vertex and face counts would both be 1.
    EXPECT_EQ(d->vertex_count, 4);
    EXPECT_NE(d->vertices, nullptr);
    EXPECT_NE(d->screen, nullptr);
    // A dummy has vertices but no positions array, so code that goes through positions by
    // vertex_count must look at kind first, as the round trip test below does.
    EXPECT_EQ(d->positions, nullptr);
    EXPECT_EQ(d->normals, nullptr);
    EXPECT_EQ(d->mapcoord_count, 4);
    EXPECT_NE(d->mapcoords, nullptr);
    EXPECT_EQ(d->face_count, 2);
    EXPECT_NE(d->faces, nullptr);
    EXPECT_FLOAT_EQ(d->scale_x, 160.0f);
}

TEST(ReaderQ3D, CameraAndOmniLight) {
    Q3DWriter w;
    q3d_write_camera(&w, "Cam", 1.5f, 900, 1.0f, 0.25f, {1, 2, 3}, {4, 5, 6});
    // A negative field of view, to see which of the two derived values keeps the sign.
    q3d_write_camera(&w, "Wide", 2, 5000, -2.0f, 0, {0, 0, 0}, {0, 0, 1});
    q3d_write_omni(&w, "Sun", {1, 0.5f, 0}, {7, 8, 9});
    q3d_write_end(&w, 1);
    Q3DTestScene scene;
    scene.read(w);
    ASSERT_EQ(scene->camera_count, 2);
    const struct camera& c = scene->cameras[0];
    EXPECT_STREQ(c.name, "Cam");
    EXPECT_FLOAT_EQ(c.near, 1.5f);
    EXPECT_FLOAT_EQ(c.far, 900.0f);
    EXPECT_FLOAT_EQ(c.roll, 0.25f);
    // Half of the file's angle of 1.0. The tangent below is taken of this half: tan(0.5) is about
    // 0.5463.
    EXPECT_FLOAT_EQ(c.half_fov, 0.5f);
    EXPECT_NEAR(c.tan_half_fov, 0.5463f, 5e-5f);
    expect_vec3(c.position, 1, 3, 2, "position");
    expect_vec3(c.target, 4, 6, 5, "target");
    // The half angle keeps the sign, -2 / 2 = -1, while its tangent is that of +1 and so stays
    // positive.
    EXPECT_FLOAT_EQ(scene->cameras[1].half_fov, -1.0f);
    EXPECT_FLOAT_EQ(scene->cameras[1].tan_half_fov, std::tan(1.0f));  // of the absolute value
    ASSERT_EQ(scene->omni_count, 1);
    const omnilight& light = scene->omnis[0];
    EXPECT_STREQ(light.name, "Sun");
    // The components are scaled by 16580608 and stay in file order: 1 gives 16580608, 0.5 gives
    // 8290304 and 0 stays 0. The light's position, in contrast, has y and z exchanged.
    expect_vec3(light.colour, 16580608.0f, 8290304.0f, 0, "colour");
    expect_vec3(light.position, 7, 9, 8, "position");
    EXPECT_EQ(light.sprite, nullptr);
    EXPECT_EQ(light.sprite_width, 0.0f);
}

TEST(ReaderQ3D, TracksAndKeyFormats) {
    Q3DWriter w;
    q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    q3d_write_dummy(&w, "D", "", {0, 0, 0}, {0, 0, 0});
    q3d_write_camera(&w, "Cam", 1, 100, 1, 0, {0, 0, 0}, {0, 0, 1});
    q3d_write_omni(&w, "Sun", {1, 1, 1}, {0, 0, 0});

    tcbkey vkeys[2];
    vkeys[0].frame = 0;
    vkeys[0].value = {1, 2, 3};
    vkeys[1].frame = 10;
    vkeys[1].value = {4, 5, 6};
    vkeys[1].tension = 0.1f;
    vkeys[1].continuity = 0.2f;
    vkeys[1].bias = 0.3f;
    vkeys[1].ease_to = 0.4f;
    vkeys[1].ease_from = 0.5f;
    // The same two keys go out in several formats, so any difference between the tracks read back
    // comes from the format and not from the data.
    q3d_write_vector_track(&w, Q3D_POS_TRACK, "Box", Q3D_KEYS_TCB, 2, vkeys);
    q3d_write_vector_track(&w, Q3D_SCALE_TRACK, "D", Q3D_KEYS_PLAIN, 2, vkeys);
    q3d_write_vector_track(&w, Q3D_COLOUR_TRACK, "Sun", 1, 1, vkeys);  // format 1: no spline values
    q3d_write_vector_track(&w, Q3D_OMNI_POS_TRACK, "Sun", Q3D_KEYS_TCB, 2, vkeys);
    // vkeys + 1 hands over the second key alone, so this track starts at frame 10. The reader has
    // to keep that frame number and not count keys from 0.
    q3d_write_vector_track(&w, Q3D_CAMERA_POS_TRACK, "Cam", Q3D_KEYS_PLAIN, 1, vkeys + 1);
    q3d_write_vector_track(&w, Q3D_CAMERA_TARGET_TRACK, "Cam", Q3D_KEYS_TCB, 1, vkeys + 1);

    rotkey rkeys[3];
    const float angles[] = {0.5f, 0.25f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        rkeys[i].frame = i * 5;
        rkeys[i].rotation = {1, 2, 3, angles[i]};
        rkeys[i].tension = 0.5f * float(i);
    }
    // The sizes are measured around each call. A plain rotation key is a 4-byte frame number and
    // four floats, 20 bytes; the spline format adds five floats and makes it 40. The two records
    // come to 17 + 60 = 77 and 15 + 120 = 135 bytes.
    const size_t before_plain = w.bytes.size();
    q3d_write_rotation_track(&w, "Box", Q3D_KEYS_PLAIN, 3, rkeys);
    const size_t plain_size = w.bytes.size() - before_plain;
    const size_t before_tcb = w.bytes.size();
    q3d_write_rotation_track(&w, "D", Q3D_KEYS_TCB, 3, rkeys);
    const size_t tcb_size = w.bytes.size() - before_tcb;
    // type, "D\0" or "Box\0", size, format byte, count, keys.
    EXPECT_EQ(plain_size, 4 + 4 + 4 + 1 + 4 + 3 * 20u);
    EXPECT_EQ(tcb_size, 4 + 2 + 4 + 1 + 4 + 3 * 40u);

    scalarkey skeys[2];
    skeys[0].frame = 0;
    skeys[0].value = 0.1f;
    skeys[1].frame = 20;
    skeys[1].value = -0.2f;
    skeys[1].ease_from = 1;
    // The roll and field of view tracks are written from the same keys. Differences after the read
    // are then due to the track type, which decides the sign, and to the format, which decides
    // whether ease_from survives.
    q3d_write_scalar_track(&w, Q3D_ROLL_TRACK, "Cam", Q3D_KEYS_TCB, 2, skeys);
    q3d_write_scalar_track(&w, Q3D_FOV_TRACK, "Cam", Q3D_KEYS_PLAIN, 2, skeys);
    q3d_write_end(&w, 1);

    Q3DTestScene scene;
    scene.read(w);
    const QZ_Object3D* box = scene->objects[0];
    const QZ_Object3D* d = scene->objects[1];
    ASSERT_EQ(box->pos_track.count, 2);
    EXPECT_EQ(box->pos_track.flags, 0u);
    const tcbkey& k = box->pos_track.keys[1];
    EXPECT_EQ(k.frame, 10);
    // Key values get the same y and z exchange as positions: (4, 5, 6) is stored as (4, 6, 5).
    expect_vec3(k.value, 4, 6, 5, "vector key");
    EXPECT_FLOAT_EQ(k.tension, 0.1f);
    EXPECT_FLOAT_EQ(k.continuity, 0.2f);
    EXPECT_FLOAT_EQ(k.bias, 0.3f);
    EXPECT_FLOAT_EQ(k.ease_to, 0.4f);
    EXPECT_FLOAT_EQ(k.ease_from, 0.5f);
    EXPECT_EQ(k.spline_flags, 0);
    ASSERT_EQ(d->scale_track.count, 2);
    EXPECT_EQ(d->scale_track.keys[1].tension, 0.0f);  // format 0 carries none
    expect_vec3(d->scale_track.keys[1].value, 4, 6, 5, "scale key");
    ASSERT_EQ(scene->omnis[0].colour_track.count, 1);
    // Keys of a colour track go through the common vector reading and have their last two
    // components exchanged, unlike the colour in the light's own record.
    expect_vec3(scene->omnis[0].colour_track.keys[0].value, 1, 3, 2, "colour key");
    ASSERT_EQ(scene->omnis[0].pos_track.count, 2);
    EXPECT_FLOAT_EQ(scene->omnis[0].pos_track.keys[1].ease_from, 0.5f);
    const struct camera& cam = scene->cameras[0];
    ASSERT_EQ(cam.pos_track.count, 1);
    EXPECT_EQ(cam.pos_track.keys[0].frame, 10);
    ASSERT_EQ(cam.target_track.count, 1);
    EXPECT_FLOAT_EQ(cam.target_track.keys[0].bias, 0.3f);

    // Both tracks were written from the same rotkey array, one plain and one with spline values,
    // so frames, rotations and angle totals must agree.
    for (const rottrack* track : {&box->rot_track, &d->rot_track}) {
        ASSERT_EQ(track->count, 3);
        EXPECT_EQ(track->keys[2].frame, 10);
        // total_angle is the running sum of the key angles: 0.5, then 0.5 + 0.25 = 0.75, then 0.75
        // + 0.25 = 1. The key's own angle stays in w unchanged, and just the axis has y and z
        // exchanged.
        const float totals[] = {0.5f, 0.75f, 1.0f};
        for (int i = 0; i < 3; ++i) {
            const quat& q = track->keys[i].rotation;
            EXPECT_FLOAT_EQ(q.x, 1);
            EXPECT_FLOAT_EQ(q.y, 3);
            EXPECT_FLOAT_EQ(q.z, 2);
            EXPECT_FLOAT_EQ(q.w, angles[i]);
            EXPECT_FLOAT_EQ(track->keys[i].total_angle, totals[i]);
        }
    }
    // The third key was written with tension 0.5 * 2 = 1. The plain format has no room for it, so
    // "Box" reads 0 while "D" reads 1.
    EXPECT_EQ(box->rot_track.keys[2].tension, 0.0f);
    EXPECT_FLOAT_EQ(d->rot_track.keys[2].tension, 1.0f);

    ASSERT_EQ(cam.roll_track.count, 2);
    // Roll keys change sign on reading, 0.1 to -0.1 and -0.2 to 0.2. Field of view keys do not,
    // and they are not halved either.
    EXPECT_FLOAT_EQ(cam.roll_track.keys[0].value, -0.1f);
    EXPECT_FLOAT_EQ(cam.roll_track.keys[1].value, 0.2f);
    EXPECT_FLOAT_EQ(cam.roll_track.keys[1].ease_from, 1.0f);
    EXPECT_EQ(cam.roll_track.keys[1].frame, 20);
    ASSERT_EQ(cam.fov_track.count, 2);
    EXPECT_FLOAT_EQ(cam.fov_track.keys[1].value, -0.2f);  // as read
    EXPECT_EQ(cam.fov_track.keys[1].ease_from, 0.0f);
}

TEST(ReaderQ3D, WalkStopsAtTheEndOfTheFile) {
    // One scene serves all three reads, so each read has to set its results anew: the frame count
    // goes from 5 to 4.
    Q3DTestScene scene;
    // No end record: the records before the end are read.
    Q3DWriter no_end;
    q3d_write_frames(&no_end, 0, 4);
    q3d_write_camera(&no_end, "Cam", 1, 100, 1, 0, {0, 0, 0}, {0, 0, 1});
    scene.read(no_end);
    EXPECT_EQ(scene->frame_count, 5);
    EXPECT_EQ(scene->camera_count, 1);

    // An end record of size 0 at the very end.
    Q3DWriter bare_end;
    q3d_write_frames(&bare_end, 0, 3);
    // The record closes right after it is opened and so carries no end value. The reader must not
    // look for one beyond the last byte of the file.
    q3d_begin(&bare_end, Q3D_END, "");
    q3d_end(&bare_end);
    scene.read(bare_end);
    EXPECT_EQ(scene->frame_count, 4);
    // A null pointer with size 0 stands for an empty file, and nothing may be read through it.
    read_scene_Q3D(scene.scene.get(), nullptr, 0);
    EXPECT_EQ(scene->object_count, 0);
}

// Each case's file is refused with a message holding the case's text.
template <class Cases>
void expect_refused(const Cases& cases) {
    for (const auto& c : cases) {
        // Each case gets a fresh scene, because a refusal can come after some objects were already
        // read. Its destructor then also exercises the freeing of a half-filled scene.
        Q3DTestScene scene;
        const ReadResult read = scene.read(c.file);
        EXPECT_FALSE(read.ok) << c.what;
        // The expected text need only occur somewhere in the message, so cases may leave out the
        // prefix or the record's position. The comparison comes before the scene is destroyed at
        // the end of the loop body.
        EXPECT_NE(std::string(read.message).find(c.message), std::string::npos) << c.what << ": " << read.message;
    }
}

// A record cut by the end of the file: the file was cut short.
TEST(ReaderQ3D, CutRecordsAreRefused) {
    const auto with_size = [](int32_t bad_size) {
        Q3DWriter w;
        q3d_write_frames(&w, 0, 6);
        q3d_write_camera(&w, "Cam", 1, 100, 1, 0, {0, 0, 0}, {0, 0, 1});
        // A camera's data is ten floats, 40 bytes, and its size field is the four bytes before
        // them. This has to be worked out while the camera is still the last record.
        const size_t size_field = w.bytes.size() - 40 - 4;
        // Writes the size low byte first: 1000 becomes E8 03 00 00 and -8 becomes F8 FF FF FF in
        // hexadecimal.
        for (int i = 0; i < 4; ++i) w.bytes[size_field + i] = uint8_t(uint32_t(bad_size) >> (8 * i));
        // Puts 17 more bytes behind the camera, so 57 bytes follow its size field. A size of 1000
        // still reaches past them.
        q3d_write_frames(&w, 0, 1);
        return w;
    };
    // The frame record takes 17 bytes, so whatever the case adds begins at offset 17. The
    // parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
    const auto cut_after = [](void (*more)(Q3DWriter*)) {
        Q3DWriter w;
        q3d_write_frames(&w, 0, 2);
        more(&w);
        return w;
    };
    const struct {
        const char* what;
        Q3DWriter file;
        const char* message;
    } cases[] = {
        {"size past the end", with_size(1000), "record 8 \"Cam\" at offset 17: the record runs past the end of the file"},
        {"negative size", with_size(-8), "record 8 \"Cam\" at offset 17: negative record size"},
        {"two bytes of a type", cut_after([](Q3DWriter* w) { w->bytes.insert(w->bytes.end(), {1, 0}); }),
         "the file ends inside the next record's type"},
        {"unterminated name", cut_after([](Q3DWriter* w) {
             q3d_int(w, Q3D_FRAMES);
             q3d_string(w, "unterminated");
             // Takes off the zero byte that ends the name. Since the name is never complete, the
             // expected message cannot quote it; in the next case the name is whole and the
             // message does.
             w->bytes.pop_back();
         }),
         "the file ends inside the record's name"},
        {"no size", cut_after([](Q3DWriter* w) {
             q3d_int(w, Q3D_FRAMES);
             q3d_string(w, "F");
         }),
         "record 0 \"F\" at offset 17: the file ends inside the record's size"},
    };
    expect_refused(cases);
}

TEST(ReaderQ3D, LongMaterialTableNamesAreCut) {
    Q3DWriter w;
    const std::string long_name(40, 'M');
    const char* names[] = {long_name.c_str()};
    const int32_t numbers[] = {0};
    q3d_write_material_table(&w, 1, numbers, names);
    // The record after the long name. Its count of 2 shows that shortening the stored name did not
    // shift the place where the reader goes on.
    q3d_write_frames(&w, 0, 1);
    q3d_write_end(&w, 1);
    Q3DTestScene scene({"A"});
    scene.read(w);
    EXPECT_EQ(scene->frame_count, 2);
}

// One mesh record, a vertex record of three vertices and then what the
// case adds.
Q3DWriter mesh_file() {
    // The mesh record takes 80 bytes and the vertex record 12 + 4 + 36 = 52, so a case's own
    // record starts at offset 132, as the expected messages say. Changing the name "Box" or the
    // vertex count would shift those offsets.
    Q3DWriter w;
    q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    const vec3 v[3] = {};
    q3d_write_vertices(&w, "Box", 3, v);
    return w;
}

TEST(ReaderQ3DDeathTest, UnsoundFilesAreRefused) {
    struct Case {
        const char* what;
        Q3DWriter file;
        const char* message;
    };
    std::vector<Case> cases;
    {
        Q3DWriter w;
        q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
        q3d_begin(&w, Q3D_VERTICES, "Box");
        // The record holds just these four bytes. The count has to be weighed against the record's
        // size, as a million vertices would need 12 million bytes.
        q3d_int(&w, 1000000);  // more vertices than the record holds
        q3d_end(&w);
        cases.push_back({"vertex count", w,
                         "loadscene_Q3D: record 2 \"Box\" at offset 80: its data runs past the end of the record"});
    }
    {
        Q3DWriter w = mesh_file();
        q3d_begin(&w, Q3D_FACES, "Box");
        q3d_int(&w, -1);
        q3d_end(&w);
        cases.push_back({"negative count", w, "loadscene_Q3D: record 3 \"Box\" at offset 132: negative count"});
    }
    {
        Q3DWriter w = mesh_file();
        // With three vertices the valid indices are 0 to 2, so the 3 in the second triple is the
        // first value out of range. The message counts faces from 0 and calls that one face 1.
        const int32_t abc[] = {0, 1, 2, 0, 3, 1};
        q3d_write_faces(&w, "Box", 2, abc);
        cases.push_back({"vertex index", w, "loadscene_Q3D: record 3 \"Box\" at offset 132: face 1 names vertex 3 of 3"});
    }
    {
        Q3DWriter w = mesh_file();
        const int32_t abc[] = {0, 1, -1};
        q3d_write_faces(&w, "Box", 1, abc);
        cases.push_back({"negative vertex index", w, "face 0 names vertex -1 of 3"});
    }
    {
        Q3DWriter w = mesh_file();
        const int32_t abc[] = {0, 1, 2};
        q3d_write_faces(&w, "Box", 1, abc);
        const float uv[] = {0, 0, 1, 1};
        q3d_write_mapcoords(&w, "Box", 2, uv);
        // The third number, pair 2, is one past the two pairs; the fourth is the material number
        // and is not at fault. The record's offset is 132 + 28 for the face + 32 for the pairs =
        // 192.
        const int32_t entries[] = {0, 1, 2, 0};
        q3d_write_face_mapping(&w, "Box", 1, entries);
        cases.push_back({"mapping index", w, "loadscene_Q3D: record 5 \"Box\" at offset 192: face 0 names mapping pair 2 of 2"});
    }
    {
        Q3DWriter w = mesh_file();
        const int32_t abc[] = {0, 1, 2};
        q3d_write_faces(&w, "Box", 1, abc);
        const float uv[] = {0, 0};
        q3d_write_mapcoords(&w, "Box", 1, uv);
        // Two entries that are valid by themselves, with one face to put them on. With a single
        // pair before it the record starts at 132 + 28 + 24 = 184.
        const int32_t entries[] = {0, 0, 0, 0, 0, 0, 0, 0};
        q3d_write_face_mapping(&w, "Box", 2, entries);
        cases.push_back({"mapping past the faces", w,
                         "loadscene_Q3D: record 5 \"Box\" at offset 184: 2 face mapping entries for 1 faces"});
    }
    {
        Q3DWriter w;
        q3d_begin(&w, Q3D_MESH, "Box");
        q3d_int(&w, 1);
        // The search for the name's ending zero must stop at the end of the record.
        w.bytes.insert(w.bytes.end(), {'P', 'a', 'r'});  // a parent name without its end
        q3d_end(&w);
        cases.push_back({"string past the end", w, "loadscene_Q3D: record 1 \"Box\" at offset 0: its data runs past the end of the record"});
    }
    {
        Q3DWriter w;
        q3d_begin(&w, Q3D_CAMERA, "Cam");
        q3d_float(&w, 1);  // nine floats missing
        q3d_end(&w);
        cases.push_back({"short camera", w, "loadscene_Q3D: record 8 \"Cam\" at offset 0: its data runs past the end of the record"});
    }
    {
        Q3DWriter w;
        q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
        q3d_begin(&w, Q3D_ROT_TRACK, "Box");
        // Two keys of this format need 80 bytes. The 60 bytes below would be enough for two plain
        // keys, so the check has to take the format byte into account.
        q3d_byte(&w, Q3D_KEYS_TCB);
        q3d_int(&w, 2);
        for (int i = 0; i < 15; ++i) q3d_float(&w, 0);  // 60 bytes for two 40-byte keys
        q3d_end(&w);
        cases.push_back({"keys past the end", w, "loadscene_Q3D: record 12 \"Box\" at offset 80: its data runs past the end of the record"});
    }
    {
        Q3DWriter w;
        q3d_begin(&w, Q3D_MATERIAL_TABLE, "");
        q3d_int(&w, 0);
        // After this name the reader expects another number, and the record has no bytes left for
        // one.
        q3d_string(&w, "A");  // no ending -1
        q3d_end(&w);
        cases.push_back({"open material table", w, "loadscene_Q3D: record 50 \"\" at offset 0: its data runs past the end of the record"});
    }
    {
        Q3DWriter w;
        // One more than the limit; exactly 1000 are accepted in the capacity test below. The
        // repeated name does not matter, since each record makes an object of its own.
        for (int i = 0; i < 1001; ++i) q3d_write_dummy(&w, "D", "", {0, 0, 0}, {0, 0, 0});
        cases.push_back({"objects", w, "loadscene_Q3D: more than 1000 objects"});
    }
    {
        Q3DWriter w;
        for (int i = 0; i < 21; ++i) q3d_write_camera(&w, "C", 1, 2, 1, 0, {0, 0, 0}, {0, 0, 1});
        cases.push_back({"cameras", w, "loadscene_Q3D: more than 20 cameras"});
    }
    {
        Q3DWriter w;
        for (int i = 0; i < 11; ++i) q3d_write_omni(&w, "L", {1, 1, 1}, {0, 0, 0});
        cases.push_back({"omni lights", w, "loadscene_Q3D: more than 10 omni lights"});
    }
    {
        Q3DWriter w;
        std::vector<int32_t> numbers;
        std::vector<const char*> names;
        // The rows are numbered 0 to 100, which makes 101 of them, one above the limit.
        for (int i = 0; i < 101; ++i) {
            numbers.push_back(i);
            names.push_back("M");
        }
        q3d_write_material_table(&w, 101, numbers.data(), names.data());
        cases.push_back({"material numbers", w, "loadscene_Q3D: more than 100 material numbers"});
    }
    expect_refused(cases);
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run,
    // and matches the child's stderr against the message. The case used is the first one pushed,
    // the vertex count.
    EXPECT_EXIT(exit_on_failure(Q3DTestScene().read(cases.front().file)), ::testing::ExitedWithCode(1),
                cases.front().message);
}

namespace {

void add_int(Q3DWriter* w, size_t at, int32_t delta) {
    // Copied through memcpy because a field can lie at any byte offset: a track's key count sits
    // at +13, after the format byte, where an int32_t may not be accessed directly.
    int32_t value;
    std::memcpy(&value, &w->bytes[at], 4);
    value += delta;
    std::memcpy(&w->bytes[at], &value, 4);
}

}  // namespace

// Edits that keep the file a sequence of whole records: every field must
// fill its record exactly, and an object has one array of each kind.
TEST(ReaderQ3D, FieldsAreCheckedAgainstTheirRecord) {
    const vec3 v[3] = {};
    const float uv[6] = {};
    // A mesh, its vertices and mapping, a position track, the end.
    const auto scene_with = [&](void (*edit)(Q3DWriter*, size_t vertices, size_t mapping, size_t track)) {
        Q3DWriter w;
        q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
        const size_t vertices = w.bytes.size();
        q3d_write_vertices(&w, "Box", 3, v);
        const size_t mapping = w.bytes.size();
        q3d_write_mapcoords(&w, "Box", 3, uv);
        const size_t track = w.bytes.size();
        const tcbkey keys[2] = {};
        q3d_write_vector_track(&w, Q3D_POS_TRACK, "Box", 0, 2, keys);
        q3d_write_end(&w, 1);
        // The edit comes last, when the whole file exists. The offsets it receives, 80, 132 and
        // 172, are those before the edit, so a byte inserted by it makes the later ones out of
        // date.
        edit(&w, vertices, mapping, track);
        return w;
    };
    // A record at `at` named "Box": its size at +8, its data at +12.
    const struct {
        const char* what;
        Q3DWriter file;
        const char* message;
    } cases[] = {
        {"vertex count one too large",
         scene_with([](Q3DWriter* w, size_t at, size_t, size_t) { add_int(w, at + 12, 1); }),
         "record 2 \"Box\" at offset 80: its data runs past the end of the record"},
        {"mapping count one too large",
         scene_with([](Q3DWriter* w, size_t, size_t at, size_t) { add_int(w, at + 12, 1); }),
         "record 4 \"Box\" at offset 132: its data runs past the end of the record"},
        {"key count one too large",
         scene_with([](Q3DWriter* w, size_t, size_t, size_t at) { add_int(w, at + 13, 1); }),
         "record 11 \"Box\" at offset 172: its data runs past the end of the record"},
        {"record size one too large",
         scene_with([](Q3DWriter* w, size_t at, size_t, size_t) {
             // The size goes from 40 to 41, and one byte is inserted after the count and the 36
             // bytes of vertices. The next record therefore still starts where the size says, and
             // the surplus byte inside this record is the sole fault.
             add_int(w, at + 8, 1);
             w->bytes.insert(w->bytes.begin() + at + 12 + 4 + 36, 0);
         }),
         "record 2 \"Box\" at offset 80: its fields end 1 bytes before the record's end (size 41)"},
        {"a 4-byte vertex record claiming 1000 vertices",
         [] {
             Q3DWriter w;
             q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
             q3d_begin(&w, Q3D_VERTICES, "Box");
             q3d_int(&w, 1000);
             q3d_end(&w);
             // 3000 floats are 12000 bytes, just what 1000 vertices need. A check against the end
             // of the file would let this pass; the count has to be held against the record.
             for (int i = 0; i < 3000; ++i) q3d_float(&w, 0);  // bytes after the record
             return w;
         }(),
         "record 2 \"Box\" at offset 80: its data runs past the end of the record"},
        {"a second vertex record",
         scene_with([](Q3DWriter* w, size_t, size_t, size_t) {
             const vec3 more[3] = {};
             // The end record is 13 bytes: type 4, name 1, size 4, value 4. It is lifted off and
             // put back behind the new record, because the walk would stop before a record placed
             // after it.
             std::vector<uint8_t> end(w->bytes.end() - 13, w->bytes.end());
             w->bytes.resize(w->bytes.size() - 13);
             q3d_write_vertices(w, "Box", 3, more);
             w->bytes.insert(w->bytes.end(), end.begin(), end.end());
         }),
         "a second vertex record for this object"},
    };
    expect_refused(cases);
}

// Records the reader passes over are named on stderr, so that an object
// whose mesh record lost its type does not vanish without a word.
TEST(ReaderQ3D, PassedOverRecordsAreNamed) {
    Q3DWriter w;
    q3d_write_mesh(&w, "Box", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    q3d_write_mesh(&w, "Lid", nullptr, nullptr, kIdentityAxes, {0, 0, 0}, {0, 0, 0});
    const size_t lid = 80;  // the second mesh record
    // Guards the offset above: should the length of a mesh record change, the test stops here and
    // does not overwrite some other byte.
    ASSERT_EQ(w.bytes[lid], Q3D_MESH);
    w.bytes[lid] = 77;  // a type the reader does not know
    const vec3 v[3] = {};
    // With its mesh record unrecognised, "Lid" does not exist when this record is read, so a
    // second note is due. Two mesh records of 80 bytes put it at offset 160.
    q3d_write_vertices(&w, "Lid", 3, v);
    q3d_write_end(&w, 1);
    Q3DTestScene scene;
    // The notes go to stderr and not into the result, which stays ok, so the stream has to be
    // captured around the read.
    testing::internal::CaptureStderr();
    const ReadResult read = scene.read(w);
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(read.ok) << read.message;
    EXPECT_EQ(scene->object_count, 1);
    EXPECT_NE(notes.find("loadscene_Q3D: a Q3D file: record 77 \"Lid\" at offset 80: a record type the reader "
                         "does not know; passed over"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("record 2 \"Lid\" at offset 160: names nothing read before it"), std::string::npos)
        << notes;
}

TEST(ReaderQ3D, TablesFilledToCapacity) {
    Q3DWriter w;
    // The counts here equal the limits whose excess is refused above, so the comparison must let
    // the last slot be used. Equal names still give separate objects, cameras and lights.
    for (int i = 0; i < 1000; ++i) q3d_write_dummy(&w, "D", "", {0, 0, 0}, {0, 0, 0});
    for (int i = 0; i < 20; ++i) q3d_write_camera(&w, "C", 1, 2, 1, 0, {0, 0, 0}, {0, 0, 1});
    for (int i = 0; i < 10; ++i) q3d_write_omni(&w, "L", {1, 1, 1}, {0, 0, 0});
    std::vector<int32_t> numbers(100, 1);
    std::vector<const char*> names(100, "M");
    q3d_write_material_table(&w, 100, numbers.data(), names.data());
    q3d_write_end(&w, 1);
    Q3DTestScene scene;
    scene.read(w);
    EXPECT_EQ(scene->object_count, 1000);
    EXPECT_EQ(scene->camera_count, 20);
    EXPECT_EQ(scene->omni_count, 10);
}

TEST(ReaderQ3D, LoadsFromAFile) {
    SceneFilesDirectory dir;
    Q3DWriter w;
    // The first frame need not be 0: 5 to 14 gives 14 - 5 + 1 = 10 frames.
    q3d_write_frames(&w, 5, 14);
    q3d_write_end(&w, 1);
    ASSERT_TRUE(save_q3d_bytes(w.bytes, (dir.path() + "/scena2.q3d").c_str()));
    Q3DTestScene scene;
    loadscene_Q3D(scene.scene.get(), "SCENA2.Q3D");  // found in another case
    EXPECT_EQ(scene->frame_count, 10);
}

TEST(ReaderQ3D, MessagesFromAFileNameIt) {
    SceneFilesDirectory dir;
    Q3DWriter w;
    q3d_write_frames(&w, 5, 14);
    // The record still claims eight data bytes and seven are left.
    w.bytes.pop_back();
    ASSERT_TRUE(save_q3d_bytes(w.bytes, (dir.path() + "/scena2.q3d").c_str()));
    Q3DTestScene scene;
    const ReadResult read = loadscene_Q3D(scene.scene.get(), "SCENA2.Q3D");
    EXPECT_FALSE(read.ok);
    // The name appears in the spelling the caller used, not that of the file on disk, and comes
    // between the prefix and the record's position.
    EXPECT_STREQ(read.message, "loadscene_Q3D: SCENA2.Q3D: record 0 \"\" at offset 0: the record runs past the end of the file");
}

// ------------------------------------------------------------ round trips

// A scene with one of everything the format holds.
Q3DWriter full_file() {
    Q3DWriter w;
    q3d_write_frames(&w, 0, 29);
    const char* names[] = {"GLASS", "STEEL"};
    const int32_t numbers[] = {0, 1};
    q3d_write_material_table(&w, 2, numbers, names);
    // Like the vertices and pivots below, these are numbers that binary floats hold exactly.
    // Subtracting the pivot on reading and adding it back on writing then loses nothing, which the
    // byte comparison in the round trip relies on.
    const vec3 axes[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    q3d_write_mesh(&w, "Base", nullptr, "GLASS", axes, {1, 2, 3}, {0.5f, 0.25f, 2});
    const vec3 v[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1.5f}};
    q3d_write_vertices(&w, "Base", 4, v);
    const int32_t abc[] = {0, 1, 2, 3, 2, 1};
    q3d_write_faces(&w, "Base", 2, abc);
    const float uv[] = {0, 0, 1, 0, 0.5f, 1};
    q3d_write_mapcoords(&w, "Base", 3, uv);
    // The first face gets number 1, STEEL, which differs from the mesh's default GLASS, so mixing
    // up the two would show. The second has -1, which has no row in the table, and so no material.
    const int32_t entries[] = {0, 1, 2, 1, 2, 1, 0, -1};
    q3d_write_face_mapping(&w, "Base", 2, entries);
    q3d_write_mesh(&w, "Arm", "Base", nullptr, kIdentityAxes, {0, 0, 4}, {0, 0, 0});
    q3d_write_vertices(&w, "Arm", 3, v);
    // "Arm" gets faces but no mapping records, so the round trip also covers faces without mapping
    // pairs.
    q3d_write_faces(&w, "Arm", 1, abc);
    q3d_write_dummy(&w, "Spark", "Arm", {1, 2, 3}, {0.5f, 0, 0});
    tcbkey vkeys[2];
    vkeys[0].value = {1, 2, 3};
    vkeys[1].frame = 29;
    vkeys[1].value = {-1, 0.5f, 8};
    vkeys[1].tension = 0.25f;
    vkeys[1].ease_to = 1;
    q3d_write_vector_track(&w, Q3D_POS_TRACK, "Arm", Q3D_KEYS_TCB, 2, vkeys);
    q3d_write_vector_track(&w, Q3D_SCALE_TRACK, "Spark", Q3D_KEYS_PLAIN, 1, vkeys);
    q3d_write_vector_track(&w, Q3D_POS_TRACK, "Spark", Q3D_KEYS_PLAIN, 0, vkeys);  // zero keys
    rotkey rkeys[2];
    rkeys[0].rotation = {0, 0, 1, 0.5f};
    rkeys[1].frame = 15;
    rkeys[1].rotation = {0, 1, 0, -1.5f};
    rkeys[1].bias = -0.5f;
    q3d_write_rotation_track(&w, "Base", Q3D_KEYS_TCB, 2, rkeys);
    q3d_write_camera(&w, "Cam", 1, 2000, 1.0f, 0.125f, {0, -50, 10}, {0, 0, 0});
    scalarkey skeys[2];
    skeys[0].value = 0.1f;
    skeys[1].frame = 29;
    skeys[1].value = -0.2f;
    q3d_write_scalar_track(&w, Q3D_ROLL_TRACK, "Cam", Q3D_KEYS_TCB, 2, skeys);
    q3d_write_scalar_track(&w, Q3D_FOV_TRACK, "Cam", Q3D_KEYS_PLAIN, 2, skeys);
    q3d_write_vector_track(&w, Q3D_CAMERA_POS_TRACK, "Cam", Q3D_KEYS_TCB, 2, vkeys);
    q3d_write_vector_track(&w, Q3D_CAMERA_TARGET_TRACK, "Cam", Q3D_KEYS_TCB, 1, vkeys);
    q3d_write_omni(&w, "Sun", {1, 0.5f, 0.25f}, {10, 20, 30});
    q3d_write_vector_track(&w, Q3D_COLOUR_TRACK, "Sun", Q3D_KEYS_TCB, 2, vkeys);
    q3d_write_vector_track(&w, Q3D_OMNI_POS_TRACK, "Sun", Q3D_KEYS_TCB, 1, vkeys);
    q3d_write_end(&w, 1);
    return w;
}

TEST(WriterQ3D, SceneRoundTrip) {
    Q3DTestScene first({"GLASS", "STEEL"});
    first.read(full_file());
    Q3DWriter written;
    // Starts from the scene in memory, not from the first file's bytes, so the writer must undo
    // what the reader changed: exchanged axes, subtracted pivots, signs and scaled colours.
    write_scene_Q3D(first.scene.get(), &written);
    Q3DTestScene second({"GLASS", "STEEL"});
    second.read(written);

    // What the second read holds is what the first held.
    ASSERT_EQ(second->object_count, 3);
    EXPECT_EQ(second->frame_count, 30);
    for (int i = 0; i < 3; ++i) {
        const QZ_Object3D* a = first->objects[i];
        const QZ_Object3D* b = second->objects[i];
        EXPECT_STREQ(a->name, b->name);
        EXPECT_EQ(a->kind, b->kind);
        // A comparison of bytes, stricter than the float checks around it: even 0 against -0 would
        // count as a difference.
        EXPECT_EQ(std::memcmp(&a->world, &b->world, sizeof(mat4)), 0) << a->name;
        expect_vec3(b->position, a->position.x, a->position.y, a->position.z, a->name);
        expect_vec3(b->pivot, a->pivot.x, a->pivot.y, a->pivot.z, a->name);
        EXPECT_EQ(a->vertex_count, b->vertex_count);
        EXPECT_EQ(a->face_count, b->face_count);
        EXPECT_EQ(a->mapcoord_count, b->mapcoord_count);
        // The dummy's position track was written with zero keys. Its count must come back the
        // same, and so must the -1 of objects that have no track.
        EXPECT_EQ(a->pos_track.count, b->pos_track.count);
        EXPECT_EQ(a->rot_track.count, b->rot_track.count);
        EXPECT_EQ(a->scale_track.count, b->scale_track.count);
        EXPECT_EQ((a->parent_name == nullptr), (b->parent_name == nullptr));
        if (a->parent_name) {
            EXPECT_STREQ(a->parent_name, b->parent_name);
        }
        // Pointers of two scenes cannot be compared directly, so they are turned into indices into
        // each scene's own list, with -1 for none. Vertices and mapping pairs are compared in the
        // same way below.
        EXPECT_EQ(a->default_material ? a->default_material - first->materials : -1,
                  b->default_material ? b->default_material - second->materials : -1);
        // Limited to meshes because a dummy counts four vertices but has no positions array.
        if (a->kind == OBJECT_MESH)
            for (int v = 0; v < a->vertex_count; ++v)
                expect_vec3(b->positions[v], a->positions[v].x, a->positions[v].y, a->positions[v].z, a->name);
        for (int f = 0; a->kind == OBJECT_MESH && f < a->face_count; ++f) {
            EXPECT_EQ(a->faces[f].a - a->vertices, b->faces[f].a - b->vertices);
            EXPECT_EQ(a->faces[f].c - a->vertices, b->faces[f].c - b->vertices);
            EXPECT_EQ(a->faces[f].material ? a->faces[f].material - first->materials : -1,
                      b->faces[f].material ? b->faces[f].material - second->materials : -1);
            // Faces of "Arm" have no mapping pairs, and subtracting mapcoords from a null pointer
            // would be undefined.
            if (a->faces[f].uvb) {
                EXPECT_EQ(a->faces[f].uvb - a->mapcoords, b->faces[f].uvb - b->mapcoords);
            }
        }
    }
    const QZ_Object3D* base = second->objects[0];
    EXPECT_EQ(base->faces[0].material, &second->materials[1]);
    // The file had 1 and the reader stores -1. If the writer did not turn the sign back, the
    // second read would give +1.
    EXPECT_FLOAT_EQ(base->mapcoords[2].v, -1.0f);
    // The sum over the two keys, 0.5 - 1.5 = -1. The writer must store each key's own angle and
    // not this total, or the sums would grow with each round.
    EXPECT_FLOAT_EQ(base->rot_track.keys[1].total_angle, -1.0f);
    EXPECT_FLOAT_EQ(base->rot_track.keys[1].bias, -0.5f);
    ASSERT_EQ(second->camera_count, 1);
    EXPECT_FLOAT_EQ(second->cameras[0].half_fov, 0.5f);
    EXPECT_FLOAT_EQ(second->cameras[0].roll_track.keys[1].value, 0.2f);  // negated once per read
    expect_vec3(second->cameras[0].position, 0, 10, -50, "camera");
    ASSERT_EQ(second->omni_count, 1);
    // The same scaled values as after one read, so the writer has divided the factor out again;
    // otherwise the second read would apply it twice.
    expect_vec3(second->omnis[0].colour, 16580608.0f, 8290304.0f, 4145152.0f, "colour");
    expect_vec3(second->omnis[0].colour_track.keys[1].value, -1, 8, 0.5f, "colour key");

    // Writing what was read back gives the same bytes: nothing drifts.
    Q3DWriter again;
    // Compared with the first written file, not with full_file(), whose bytes the writer need not
    // reproduce.
    write_scene_Q3D(second.scene.get(), &again);
    EXPECT_EQ(written.bytes, again.bytes);
}

TEST(ReaderQ3D, FrameRecordCountsStayInRange) {
    const struct {
        // The exact count last - first + 1 can need more than 32 bits. -1 to INT32_MAX - 2 gives
        // INT32_MAX and just fits, while 5 to 4 gives 0 and is raised to 1.
        int32_t first, last, frames;
        bool noted;  // the count left 1 to INT32_MAX and was clamped
    } cases[] = {
        {0, 99, 100, false},
        {-1, INT32_MAX - 2, INT32_MAX, false},
        {INT32_MIN, INT32_MAX, INT32_MAX, true},  // 2^32 frames: 0 in 32 bits
        {-1, INT32_MAX, INT32_MAX, true},
        {5, 4, 1, true},
        {INT32_MAX, INT32_MIN, 1, true},
    };
    for (const auto& c : cases) {
        Q3DWriter w;
        q3d_write_frames(&w, c.first, c.last);
        q3d_write_end(&w, 1);
        Q3DTestScene scene;
        testing::internal::CaptureStderr();
        scene.read(w);
        const std::string notes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(scene->frame_count, c.frames) << c.first << " to " << c.last;
        // The note is expected exactly when the count had to be clamped, so the row that reaches
        // INT32_MAX without clamping must stay silent.
        EXPECT_EQ(notes.find("loadscene_Q3D: frame segment") != std::string::npos, c.noted) << notes;
    }
}

TEST(WriterQ3D, AbsurdFrameCountsComeBackInRange) {
    // The writer stores 0 to count - 1; the reader keeps the count it
    // reads within 1 to INT32_MAX.
    const struct {
        // INT32_MIN is the odd row: count - 1 wraps to INT32_MAX in 32 bits, so the file says 0 to
        // INT32_MAX, which is 2^31 frames and is clamped to INT32_MAX. For 0 the last frame is -1,
        // the count 0, and the reader raises it to 1.
        int32_t frames, read;
    } cases[] = {{INT32_MAX, INT32_MAX}, {1, 1}, {INT32_MIN, INT32_MAX}, {0, 1}, {-5, 1}};
    for (const auto& c : cases) {
        Q3DTestScene scene;
        scene->frame_count = c.frames;
        Q3DWriter w;
        write_scene_Q3D(scene.scene.get(), &w);
        Q3DTestScene back;
        testing::internal::CaptureStderr();
        back.read(w);
        const std::string notes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(back->frame_count, c.read) << c.frames;
        // A count that comes back as it was must cause no output, and one that was changed must be
        // reported.
        EXPECT_EQ(notes.empty(), c.frames == c.read) << notes;
    }
}

TEST(WriterQ3D, FaceMaterialsWithoutMappingPairs) {
    // A mesh whose faces have materials but no mapping pairs keeps its
    // materials through a single pair (0, 0).
    Q3DTestScene scene({"A"});
    // Built by hand, because a face with a material but no pairs does not come from a file: a
    // face's material number is stored in the same entry as its pair indices.
    QZ_Object3D* o = new QZ_Object3D;
    o->name = copy_name("Tri");
    mat4_identity(&o->world);
    // The arrays must exist before the face below can point at its vertices.
    allocate_vertices(o, 3);
    allocate_faces(o, 1);
    o->faces[0].a = &o->vertices[0];
    o->faces[0].b = &o->vertices[1];
    o->faces[0].c = &o->vertices[2];
    o->faces[0].material = &scene->materials[0];
    scene->objects[0] = o;
    scene->object_count = 1;
    scene->frame_count = 1;
    Q3DWriter w;
    write_scene_Q3D(scene.scene.get(), &w);
    Q3DTestScene back({"A"});
    back.read(w);
    ASSERT_EQ(back->object_count, 1);
    // An entry needs three valid pair indices beside its material number, so the writer has to add
    // one pair for the corners to refer to. The mesh comes back with that pair, although it had
    // none before.
    EXPECT_EQ(back->objects[0]->mapcoord_count, 1);
    EXPECT_EQ(back->objects[0]->faces[0].material, &back->materials[0]);
    EXPECT_EQ(back->objects[0]->faces[0].uva, &back->objects[0]->mapcoords[0]);
    EXPECT_EQ(back->frame_count, 1);
}

}  // namespace

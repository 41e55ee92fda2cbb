// The 3DS reader on small hand-made files: sections, classification,
// conversions, tracks, the node walk, and every refusal.
#include "assets/reader_3ds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/chunks_3ds.h"
#include "scene/scene.h"

namespace {

using ::testing::HasSubstr;

// A scene with an optional material list; freed at the end.
struct TestScene {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    // The scene holds a bare pointer into this vector, so the vector must not grow or shrink once
    // the constructor has run, or scene->materials would dangle.
    std::vector<Material> materials;

    // names: the file's materials, then the built-ins "FLAT" and "RGB".
    explicit TestScene(const std::vector<std::string>& names = {}) {
        // Sized in one step, names plus two, because data() is handed to the scene below. With no
        // names the table still has two entries, at indexes 0 and 1.
        materials.resize(names.size() + 2);
        for (size_t i = 0; i < names.size(); ++i) material_set_name(&materials[i], names[i].c_str());
        material_set_name(&materials[names.size()], "FLAT");
        material_set_name(&materials[names.size() + 1], "RGB");
        scene->materials = materials.data();
        // The count leaves out the two built-ins, so a lookup bounded by it stops before them.
        // With "STEEL" and "GLASS" the count is 2 and "FLAT" sits at index 2; the FaceGroups test
        // relies on this to see that a group naming "FLAT" resolves to nothing.
        scene->material_count = int32_t(names.size());
    }
    // The material array belongs to the vector here, so only what the read put into the scene goes
    // through free_scene_file_data. The names are separate arrays and are deleted one by one
    // before the vector itself goes.
    ~TestScene() {
        free_scene_file_data(scene.get());
        for (Material& m : materials) delete[] m.name;
    }
    // The arrow reaches the Scene while the dot reaches this fixture: scene->materials is the
    // scene's pointer, scene.materials the vector behind it.
    Scene* operator->() { return scene.get(); }
    Scene* get() { return scene.get(); }
    void load(const Bytes& file) { loadscene_3DS_memory(scene.get(), file.b.data(), file.size(), "test.3ds"); }
};

// Loads into a scene of its own, with the one material "STEEL", and frees
// what the read left (the sanitizer build checks that nothing leaks).
ReadResult load_alone(const Bytes& file) {
    auto scene = std::make_unique<Scene>();
    // Unlike in TestScene the array comes from new[] and nothing here deletes it or its name, so
    // that is left to free_scene. One entry is counted and the two after it stay unnamed.
    scene->materials = new Material[3];
    material_set_name(&scene->materials[0], "STEEL");
    scene->material_count = 1;
    // The result is held by value, since callers look at its message after the scene has been
    // freed.
    const ReadResult read = loadscene_3DS_memory(scene.get(), file.b.data(), file.size(), "test.3ds");
    free_scene(scene.get());
    return read;
}

// Expected numbers are in the engine's axes, where the file's second and third are exchanged: a
// file vector {1, 2, 3} is expected as 1, 3, 2. The comparison allows only a few units in the last
// place, so inputs are chosen to come out nearly exact.
void expect_vec(const vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// ---------------------------------------------------------------- sections

TEST(Reader3DSSections, NoEditorLeavesTheSceneEmptyAndTheFrameCount) {
    TestScene scene;
    // 77 is a marker. The segment 0 to 9 would give 10 frames and the node would give one dummy,
    // so an unchanged 77 and an empty object table show that the keyframer is not used when there
    // is no editor.
    scene->frame_count = 77;
    scene.load(main_chunk({keyframer({frame_segment(0, 9), node(0xB002, "$$$DUMMY", -1, {})})}));
    EXPECT_EQ(scene->object_count, 0);
    EXPECT_EQ(scene->camera_count, 0);
    EXPECT_EQ(scene->frame_count, 77);
}

// A count of -1 means that no node gave the track, which is distinct from a track with zero keys.
// The frame count, by contrast, is set: the marker 77 must become 1.
TEST(Reader3DSSections, NoKeyframerGivesOneFrameAndEmptyTracks) {
    TestScene scene;
    scene->frame_count = 77;
    scene.load(main_chunk({editor({tiny_mesh("Box"), named("Cam", {camera_chunk({0, 0, 0}, {1, 1, 1}, 0, 50)})})}));
    EXPECT_EQ(scene->frame_count, 1);
    ASSERT_EQ(scene->object_count, 1);
    const QZ_Object3D* box = scene->objects[0];
    EXPECT_EQ(box->pos_track.count, -1);
    EXPECT_EQ(box->rot_track.count, -1);
    EXPECT_EQ(box->scale_track.count, -1);
    EXPECT_EQ(box->node_id, -1);
    EXPECT_EQ(scene->cameras[0].pos_track.count, -1);
}

// The count is last - first + 1, clamped to 1 to INT32_MAX. It needs more than 32 bits: INT32_MIN
// to INT32_MAX is 2^32 frames, which would wrap to 0. 1 to INT32_MAX just fits and gives no note,
// 0 to INT32_MAX is one too many, and 10 to 5 gives -4, raised to 1.
TEST(Reader3DSSections, FrameSegment) {
    struct Case {
        Bytes keyframer;
        int32_t frames;
        bool noted;  // the count left 1 to INT32_MAX and was clamped
    } cases[] = {
        {keyframer({frame_segment(0, 100)}), 101, false},
        {keyframer({frame_segment(5, 5)}), 1, false},
        {keyframer({frame_segment(-10, 10)}), 21, false},
        {keyframer({}), 1, false},  // no segment chunk: one frame
        {keyframer({frame_segment(1, INT32_MAX)}), INT32_MAX, false},
        {keyframer({frame_segment(0, INT32_MAX)}), INT32_MAX, true},
        {keyframer({frame_segment(INT32_MIN, INT32_MAX)}), INT32_MAX, true},
        {keyframer({frame_segment(10, 5)}), 1, true},
        {keyframer({frame_segment(0, -1)}), 1, true},
    };
    for (const Case& c : cases) {
        TestScene scene;
        // Each case captures the error stream around its own load, so a note from one case cannot
        // satisfy or spoil the next. Cases that need no clamping must leave the stream empty.
        testing::internal::CaptureStderr();
        // The empty editor is needed: without an editor the reader leaves the frame count alone,
        // and no case would test anything.
        scene.load(main_chunk({editor({}), c.keyframer}));
        const std::string notes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(scene->frame_count, c.frames);
        if (c.noted)
            EXPECT_THAT(notes, HasSubstr("loadscene_3DS: test.3ds: frame segment")) << c.frames;
        else
            EXPECT_EQ(notes, "") << c.frames;
    }
}

// Unused chunks stand before and after the known ones at main level, before the mesh inside the
// editor, and between and after the lists inside the mesh. The reader has to step over each by its
// length; one wrong step would lose the box or its vertex.
TEST(Reader3DSSections, OtherChunksArePassedOver) {
    TestScene scene;
    scene.load(main_chunk({
        chunk(0x0002, Bytes().u32(3)),
        editor({
            chunk(0xAFFF, {}, {chunk(0xA000, Bytes().str("MAT"))}),
            chunk(0x0100, Bytes().f32(1)),
            named_mesh("Box", {vertex_list({{1, 2, 3}}), chunk(0x4111, Bytes().u16(1).u16(0)), face_list({}),
                               chunk(0x4165, Bytes().u8(0))}),
        }),
        chunk(0x1234, Bytes().u32(99)),
    }));
    ASSERT_EQ(scene->object_count, 1);
    expect_vec(scene->objects[0]->positions[0], 1, 3, 2);
}

// ---------------------------------------------------------------- classification

TEST(Reader3DSClassification, KindsAndTablePlaces) {
    // Each kind has its own table, filled in file order, so "Spot" is the fourth named object but
    // entry 0 of the spots. An object with both a mesh and a camera counts as a camera only, a
    // light is a spot when it holds a spot chunk, and an object with nothing known inside enters
    // no table.
    TestScene scene;
    scene.load(main_chunk({editor({
        named("Nothing", {chunk(0x4010, {})}),
        named("Both", {chunk(0x4100, {}, {vertex_list({}), face_list({})}), camera_chunk({1, 2, 3}, {4, 5, 6}, 0, 35)}),
        named("Omni", {light_chunk({1, 2, 3}, {})}),
        named("Spot", {light_chunk({1, 2, 3}, {spot_chunk({0, 0, 0}, 10, 20)})}),
        tiny_mesh("Mesh"),
    })}));
    EXPECT_EQ(scene->camera_count, 1);
    EXPECT_STREQ(scene->cameras[0].name, "Both");
    EXPECT_EQ(scene->omni_count, 1);
    EXPECT_STREQ(scene->omnis[0].name, "Omni");
    EXPECT_EQ(scene->spot_count, 1);
    EXPECT_STREQ(scene->spots[0].name, "Spot");
    ASSERT_EQ(scene->object_count, 1);
    EXPECT_STREQ(scene->objects[0]->name, "Mesh");
    EXPECT_EQ(scene->objects[0]->kind, OBJECT_MESH);
    // The object refers to the scene's material table and has no copy of its own.
    EXPECT_EQ(scene->objects[0]->materials, scene->materials);
}

TEST(Reader3DSClassification, PrimitivesOnOffsets) {
    const Bytes file = main_chunk({editor({named("Nothing", {}), tiny_mesh("Mesh")})});
    std::vector<uint8_t> data = file.b;
    // The scan looks at the two-byte id after the last chunk, so two zero bytes must follow the
    // data. They are not counted in buffer.size, which stays the length of the file.
    data.push_back(0);
    data.push_back(0);
    Buffer3DS buffer;
    // Taken only after the two bytes are appended, because push_back may move the vector's
    // storage.
    buffer.data = data.data();
    buffer.size = int64_t(file.size());
    ReadResult result;
    // The primitives report failures through this pointer rather than by return value, so it must
    // be set before the first call.
    buffer.result = &result;
    const int64_t ed = find_subchunk(&buffer, 0, 0x3D3D);
    // A chunk header is 6 bytes, a two-byte id and a four-byte length. The editor therefore starts
    // at 6, right after the main header, and its first child at 12.
    EXPECT_EQ(ed, 6);
    // The own size is the data that stands before the first sub-chunk. The editor has none, while
    // a named object has its name: "Nothing" is 7 letters and a zero, 8 bytes.
    EXPECT_EQ(chunk_own_size(&buffer, ed), 0);
    const int64_t first = find_subchunk(&buffer, ed, 0x4000);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(chunk_own_size(&buffer, first), 8);    // "Nothing" and its terminator
    EXPECT_EQ(first_subchunk(&buffer, first), -1);   // no room left
    EXPECT_EQ(named_object_kind(&buffer, first), -1);
    // The search starts after the given chunk, never at it, so passing the first named object
    // yields the second one. The step is the chunk's whole length, header included.
    const int64_t second = next_chunk_with_id(&buffer, first, 0x4000);
    EXPECT_EQ(second, first + chunk_length(&buffer, first));
    EXPECT_EQ(named_object_kind(&buffer, second), NAMED_MESH);
    EXPECT_EQ(next_chunk_with_id(&buffer, second, 0x4000), -1);  // stops at the zero bytes after the file
    // Id 0 marks the end of the data, so asking for it finds nothing even though zero bytes do
    // follow the file.
    EXPECT_EQ(next_chunk_with_id(&buffer, first, 0), -1);
    EXPECT_EQ(find_subchunk(&buffer, 0, 0xB000), -1);
    // The scan goes on past the chunk it started in: from the vertex list
    // of the mesh it finds nothing, but from the first named object it
    // reaches the second one at the same level.
    const int64_t mesh = find_subchunk(&buffer, second, 0x4100);
    const int64_t vlist = find_subchunk(&buffer, mesh, 0x4110);
    // A two-byte count and one vertex of three floats.
    EXPECT_EQ(chunk_own_size(&buffer, vlist), 2 + 12);
    EXPECT_EQ(next_chunk_with_id(&buffer, vlist, 0x4000), -1);
    EXPECT_EQ(next_chunk_with_id(&buffer, vlist, 0x4120), find_subchunk(&buffer, mesh, 0x4120));
}

// ---------------------------------------------------------------- cameras and lights

TEST(Reader3DSCamera, LensTable) {
    // A stock lens has its own angle and is matched exactly; any other gives 2400 / lens degrees.
    // 50 gives 46, but 50.0001 falls through to the formula and gives about 48. 60 is no stock
    // lens and gives 40. For 200 the table and the formula agree on 12.
    struct Case {
        float lens, fov;
    } cases[] = {
        {50, 46}, {60, 40}, {50.0001f, 15 / 50.0001f * 160}, {15, 115}, {20, 660.0f / 7}, {24, 84},
        {28, 840.0f / 11}, {35, 63}, {85, 28}, {135, 18}, {200, 12}, {200.001f, 15 / 200.001f * 160},
    };
    for (const Case& c : cases) {
        TestScene scene;
        scene.load(main_chunk({editor({named("Cam", {camera_chunk({1, 2, 3}, {4, 5, 6}, 12.5f, c.lens)})})}));
        const camera& cam = scene->cameras[0];
        // The constant is pi / 360, which halves the angle and turns degrees into radians in one
        // step: 46 degrees become about 0.4014. The product is taken in double and then narrowed,
        // so the tangent below starts from the same float that the camera should hold.
        const float half = float(double(c.fov) * 0.008726646259971648);
        EXPECT_FLOAT_EQ(cam.half_fov, half) << c.lens;
        EXPECT_FLOAT_EQ(cam.tan_half_fov, std::tan(half)) << c.lens;
    }
    TestScene scene;
    scene.load(main_chunk({editor({named("Cam", {camera_chunk({1, 2, 3}, {4, 5, 6}, 12.5f, 50)})})}));
    const camera& cam = scene->cameras[0];
    EXPECT_STREQ(cam.name, "Cam");
    expect_vec(cam.position, 1, 3, 2);
    expect_vec(cam.target, 4, 6, 5);
    EXPECT_EQ(cam.roll, 12.5f);  // degrees as read
    EXPECT_EQ(cam.near, 2.0f);
    EXPECT_EQ(cam.far, 5000.0f);
}

TEST(Reader3DSLights, ColourScalingPositionsAndSpots) {
    TestScene scene;
    // Set on entry 1 before the load because "Plain" will be the second omni. The reader fills the
    // existing entry and writes a colour only when the light has one, so a scene that is loaded
    // into again would show old colours here.
    scene->omnis[1].colour = {1, 2, 3};  // a light without colour keeps its own
    scene.load(main_chunk({editor({
        named("Red", {light_chunk({1, 2, 3}, {colour_chunk(1, 0.5f, 0)})}),
        named("Plain", {light_chunk({4, 5, 6}, {})}),
        named("Spot", {light_chunk({7, 8, 9}, {colour_chunk(0.25f, 1, 1), spot_chunk({1, 2, 3}, 20, 40)})}),
    })}));
    ASSERT_EQ(scene->omni_count, 2);
    // Colour components are scaled but keep their order, unlike positions: {1, 0.5, 0} becomes the
    // full scale 16580608, half of it, and 0. Colour keys in a track behave differently, as
    // CounterDummiesAndLookups shows.
    expect_vec(scene->omnis[0].colour, 16580608, 8290304, 0);
    expect_vec(scene->omnis[0].position, 1, 3, 2);
    EXPECT_EQ(scene->omnis[0].sprite, nullptr);
    EXPECT_EQ(scene->omnis[0].sprite_width, 0.0f);
    expect_vec(scene->omnis[1].colour, 1, 2, 3);
    ASSERT_EQ(scene->spot_count, 1);
    const spotlight& spot = scene->spots[0];
    expect_vec(spot.position, 7, 9, 8);
    expect_vec(spot.colour, 16580608 / 4.0f, 16580608, 16580608);
    expect_vec(spot.target, 1, 3, 2);
    EXPECT_EQ(spot.hotspot, 20.0f);
    EXPECT_EQ(spot.falloff, 40.0f);
}

// ---------------------------------------------------------------- meshes

TEST(Reader3DSMesh, AxesMeshMatrixAndMapping) {
    TestScene scene;
    scene.load(main_chunk({editor({
        named_mesh("Plain", {vertex_list({{1, 2, 3}, {0, 0, 1}}), face_list({{0, 1, 1}}), mapping({{0.25f, 0.75f}, {1, 0}})}),
        named_mesh("Moved", {vertex_list({{11, 22, 33}}), face_list({}), mesh_matrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 20, 30})}),
        named_mesh("Turned", {vertex_list({{1, 2, 3}}), face_list({}), mesh_matrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0})}),
        named_mesh("Scaled", {vertex_list({{2, 4, 6}}), face_list({}), mesh_matrix({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0})}),
        named_mesh("Flat", {vertex_list({{1, 2, 3}}), face_list({}), mesh_matrix({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0})}),
    })}));
    // The meshes keep file order, so the indexes below follow the list above: plain, moved,
    // turned, scaled and flat.
    ASSERT_EQ(scene->object_count, 5);
    const QZ_Object3D* plain = scene->objects[0];
    expect_vec(plain->positions[0], 1, 3, 2);
    expect_vec(plain->position, 0, 0, 0);
    // Faces point at vertex records, and each vertex record points at its position, so none of
    // these arrays may move once the links are made. Face {0, 1, 1} also shows that a repeated
    // corner is accepted.
    EXPECT_EQ(plain->faces[0].a, &plain->vertices[0]);
    EXPECT_EQ(plain->faces[0].c, &plain->vertices[1]);
    EXPECT_EQ(plain->vertices[1].pos, &plain->positions[1]);
    ASSERT_EQ(plain->mapcoord_count, 2);
    EXPECT_EQ(plain->mapcoords[0].u, 0.25f);
    // The vertical mapping coordinate changes sign and the horizontal one does not.
    EXPECT_EQ(plain->mapcoords[0].v, -0.75f);

    const QZ_Object3D* moved = scene->objects[1];
    // The origin is taken off before the axes are exchanged: (11, 22, 33) - (10, 20, 30) = (1, 2,
    // 3), stored as (1, 3, 2). The origin itself becomes the object's position, exchanged in the
    // same way.
    expect_vec(moved->positions[0], 1, 3, 2);
    expect_vec(moved->position, 10, 30, 20);
    EXPECT_EQ(moved->mapcoords, nullptr);
    EXPECT_EQ(moved->mapcoord_count, 0);
    // Axes (0,1,0), (-1,0,0), (0,0,1): (1,2,3) -> (A1.d, A3.d, A2.d) = (2, 3, -1).
    expect_vec(scene->objects[2]->positions[0], 2, 3, -1);
    // Axes of length 2: the inverse halves, (2, 4, 6) -> (1, 2, 3).
    expect_vec(scene->objects[3]->positions[0], 1, 3, 2);
    // Axes without volume have no inverse: projected on them, finite.
    expect_vec(scene->objects[4]->positions[0], 1, 0, 2);
}

// The five faces have the same corners, so only the groups tell them apart. Groups may name faces
// in any order, an empty group is accepted, and the smoothing-like extra chunk in the face list is
// passed over.
TEST(Reader3DSMesh, FaceGroups) {
    TestScene scene({"STEEL", "GLASS"});
    scene.load(main_chunk({editor({named_mesh(
        "Box", {vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                face_list({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
                          {face_group("STEEL", {0, 2}), face_group("MISSING", {1}), face_group("FLAT", {3}),
                           face_group("GLASS", {}), chunk(0x4150, Bytes().u32(1).u32(1).u32(1).u32(1).u32(1))})})})}));
    const QZ_Object3D* box = scene->objects[0];
    ASSERT_EQ(box->face_count, 5);
    EXPECT_EQ(box->faces[0].material, &scene.materials[0]);
    EXPECT_EQ(box->faces[1].material, nullptr);  // no such material
    EXPECT_EQ(box->faces[2].material, &scene.materials[0]);
    EXPECT_EQ(box->faces[3].material, nullptr);  // built-ins are not found by name
    EXPECT_EQ(box->faces[4].material, nullptr);  // in no group
}

// The pivot comes from the node, so the vertices can be moved only once the keyframer is read. In
// engine axes the pivot is (1, 3, 2): the first vertex lands on zero and (5, 5, 5) becomes (4, 2,
// 3).
TEST(Reader3DSMesh, PivotMovesTheVertices) {
    TestScene scene;
    scene.load(main_chunk({editor({named_mesh("Box", {vertex_list({{1, 2, 3}, {5, 5, 5}}), face_list({})})}),
                           keyframer({node(0xB002, "Box", -1, {chunk(0xB013, Bytes().f32s({1, 2, 3}))})})}));
    const QZ_Object3D* box = scene->objects[0];
    expect_vec(box->pivot, 1, 3, 2);
    expect_vec(box->positions[0], 0, 0, 0);
    expect_vec(box->positions[1], 4, 2, 3);
}

// ---------------------------------------------------------------- tracks

TEST(Reader3DSTracks, SplineFlagsSelectTheFloats) {
    // Bits 0 to 4 of a key's flags announce tension, continuity, bias, ease to and ease from, in
    // that order, one float each. 0x0009 has bits 0 and 3, so 0.5 is tension and 0.25 ease to.
    // Higher bits announce floats that must be skipped: 0xFFE0 sets eleven, hence the eleven 42s.
    // Missing one would shift the value and all keys after it.
    TestScene scene;
    scene.load(main_chunk({editor({tiny_mesh("Box")}),
                           keyframer({node(0xB002, "Box", -1,
                                           {track(0xB020,
                                                  {
                                                      {3, 0x0009, {0.5f, 0.25f}, {1, 2, 3}},
                                                      {7, 0x0020, {99}, {4, 5, 6}},
                                                      {9, 0x001F, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {7, 8, 9}},
                                                      {12, 0xFFE0, std::vector<float>(11, 42.0f), {1, 1, 1}},
                                                  },
                                                  0x0040)})})}));
    const keytrack& t = scene->objects[0]->pos_track;
    ASSERT_EQ(t.count, 4);
    // The track's own flags are kept apart from the flags of its keys.
    EXPECT_EQ(t.flags, 0x0040u);
    const tcbkey* k = t.keys;
    EXPECT_EQ(k[0].frame, 3);
    EXPECT_EQ(k[0].spline_flags, 0x0009);
    EXPECT_EQ(k[0].tension, 0.5f);
    EXPECT_EQ(k[0].ease_to, 0.25f);
    EXPECT_EQ(k[0].continuity, 0.0f);
    EXPECT_EQ(k[0].bias, 0.0f);
    EXPECT_EQ(k[0].ease_from, 0.0f);
    expect_vec(k[0].value, 1, 3, 2);
    EXPECT_EQ(k[1].tension, 0.0f);  // the bit-5 float is passed over
    expect_vec(k[1].value, 4, 6, 5);
    EXPECT_EQ(k[2].tension, 0.1f);
    EXPECT_EQ(k[2].continuity, 0.2f);
    EXPECT_EQ(k[2].bias, 0.3f);
    EXPECT_EQ(k[2].ease_to, 0.4f);
    EXPECT_EQ(k[2].ease_from, 0.5f);
    expect_vec(k[2].value, 7, 9, 8);
    EXPECT_EQ(k[3].frame, 12);
    expect_vec(k[3].value, 1, 1, 1);
}

TEST(Reader3DSTracks, RotationAnglesAccumulateAndScalarsStayAsRead) {
    TestScene scene;
    scene.load(main_chunk({
        editor({tiny_mesh("Box"), named("Cam", {camera_chunk({0, 0, 0}, {0, 0, 1}, 0, 50)})}),
        keyframer({
            node(0xB002, "Box", -1,
                 {track(0xB021, {{0, 0, {}, {0.5f, 1, 2, 3}}, {5, 0, {}, {0.25f, 0, 0, 1}}, {9, 1, {0.5f}, {0.25f, 0, 1, 0}}}),
                  track(0xB022, {vkey(0, {2, 3, 4})})}),
            node(0xB003, "Cam", -1, {track(0xB023, {{0, 0, {}, {60}}}), track(0xB024, {{0, 0, {}, {-15}}, {4, 0, {}, {30}}})}),
        }),
    }));
    // Each key's angle is relative to the key before it, so the reader keeps a running sum beside
    // it: 0.5, then 0.75, then 1.0. The third key also carries a spline float, which must not
    // disturb the sum.
    const rottrack& r = scene->objects[0]->rot_track;
    ASSERT_EQ(r.count, 3);
    EXPECT_FLOAT_EQ(r.keys[0].total_angle, 0.5f);
    EXPECT_FLOAT_EQ(r.keys[1].total_angle, 0.75f);
    EXPECT_FLOAT_EQ(r.keys[2].total_angle, 1.0f);
    EXPECT_EQ(r.keys[0].rotation.x, 1.0f);
    EXPECT_EQ(r.keys[0].rotation.y, 3.0f);  // axis y and z exchanged
    EXPECT_EQ(r.keys[0].rotation.z, 2.0f);
    EXPECT_EQ(r.keys[0].rotation.w, 0.5f);  // the angle as read
    EXPECT_EQ(r.keys[2].tension, 0.5f);
    EXPECT_EQ(r.keys[2].rotation.z, 1.0f);
    expect_vec(scene->objects[0]->scale_track.keys[0].value, 2, 4, 3);
    const camera& cam = scene->cameras[0];
    // Field of view and roll are plain numbers, so neither the exchange of axes nor a change of
    // unit applies: 60 and -15 arrive as written.
    ASSERT_EQ(cam.fov_track.count, 1);
    EXPECT_EQ(cam.fov_track.keys[0].value, 60.0f);
    ASSERT_EQ(cam.roll_track.count, 2);
    EXPECT_EQ(cam.roll_track.keys[0].value, -15.0f);
    EXPECT_EQ(cam.roll_track.keys[1].frame, 4);
    EXPECT_EQ(cam.pos_track.count, -1);  // no position track in the node
}

// ---------------------------------------------------------------- node walk

TEST(Reader3DSNodes, CounterDummiesAndLookups) {
    // Node numbers come from a counter, and parents refer to them. It advances for each node here
    // except "Ghost", an object node whose object does not exist. "NoCamera" still takes 1, so the
    // dummies get 2 and 3, the lamp 4, the target 5 and "Last" 6. Counting "Ghost" would shift
    // every later number and break the parents.
    TestScene scene;
    scene.load(main_chunk({
        editor({tiny_mesh("Twin"), tiny_mesh("Twin"), tiny_mesh("Last"),
                named("Cam", {camera_chunk({0, 0, 0}, {0, 0, 1}, 0, 50)}),
                named("Lamp", {light_chunk({0, 0, 0}, {})})}),
        keyframer({
            frame_segment(0, 30),
            node(0xB002, "Twin", -1, {track(0xB020, {vkey(0, {1, 2, 3})})}),  // 0, to the first Twin
            node(0xB002, "Ghost", -1, {}),                                    // no object: no number
            node(0xB003, "NoCamera", -1, {}),                                 // no camera: numbered all the same
            node(0xB002, "$$$DUMMY", 0, {track(0xB020, {vkey(0, {0, 0, 0}), vkey(9, {1, 1, 1})})}),  // 2
            node(0xB002, "$$$DUMMY", 2, {}),                                                        // 3
            node(0xB005, "Lamp", -1, {track(0xB020, {vkey(0, {1, 2, 3})}), track(0xB025, {vkey(0, {1, 0, 0.5f})})}),
            node(0xB004, "Cam", -1, {track(0xB020, {vkey(0, {4, 5, 6}), vkey(3, {4, 5, 6})})}),  // 5
            node(0xB002, "Last", 3, {}),                                                         // 6
        }),
    }));
    // Three meshes from the editor, then the two dummies, which are appended as their nodes are
    // met and so stand at 3 and 4.
    ASSERT_EQ(scene->object_count, 5);
    const QZ_Object3D* twin = scene->objects[0];
    EXPECT_EQ(twin->node_id, 0);
    EXPECT_EQ(twin->pos_track.count, 1);
    EXPECT_EQ(scene->objects[1]->node_id, -1);  // the second Twin gets nothing
    EXPECT_EQ(scene->objects[1]->pos_track.count, -1);
    EXPECT_EQ(scene->objects[2]->node_id, 6);
    EXPECT_EQ(scene->objects[2]->parent_id, 3);
    const QZ_Object3D* d1 = scene->objects[3];
    const QZ_Object3D* d2 = scene->objects[4];
    EXPECT_EQ(d1->kind, OBJECT_DUMMY);
    EXPECT_STREQ(d1->name, "$$$DUMMY");
    EXPECT_NE(d1->name, d2->name);  // each owns its name
    EXPECT_EQ(d1->node_id, 2);
    EXPECT_EQ(d1->parent_id, 0);
    EXPECT_EQ(d1->pos_track.count, 2);
    EXPECT_EQ(d1->vertex_count, 0);
    EXPECT_EQ(d2->node_id, 3);
    EXPECT_EQ(d2->parent_id, 2);
    // The file's {1, 0, 0.5} arrives as (1, 0.5, 0), whereas the fixed colour of a light chunk
    // keeps its order. Code that mixes the two has to allow for this.
    expect_vec(scene->omnis[0].colour_track.keys[0].value, 1, 0.5f, 0);  // exchanged like a position
    EXPECT_EQ(scene->omnis[0].pos_track.count, 1);
    EXPECT_EQ(scene->cameras[0].target_track.count, 2);
    expect_vec(scene->cameras[0].target_track.keys[0].value, 4, 6, 5);

    // Linked: Twin <- dummy 2 <- dummy 3 <- Last.
    link_by_numbers(scene.get());
    // Linking reorders the table of pointers but does not move the objects, so twin, d1 and d2
    // still point at the same ones. "Last" was entry 2 before and is entry 4 now, behind its three
    // ancestors.
    EXPECT_EQ(d1->parent, twin);
    EXPECT_EQ(d2->parent, d1);
    EXPECT_EQ(depth(scene->objects[4]), 3);
    EXPECT_STREQ(scene->objects[4]->name, "Last");
}

// The numbers follow the file across all kinds: spot 0, "B" 1, spot target 2, "A" 3. Reading one
// kind at a time would number them differently, and the parent 1 of "A" would no longer mean "B".
TEST(Reader3DSNodes, NodesAreHandledInFileOrderAcrossKinds) {
    TestScene scene;
    scene.load(main_chunk({
        editor({tiny_mesh("A"), named("Spot", {light_chunk({0, 0, 0}, {spot_chunk({0, 0, 0}, 1, 2)})}), tiny_mesh("B")}),
        keyframer({
            node(0xB007, "Spot", -1, {track(0xB020, {vkey(0, {1, 2, 3})}), track(0xB025, {vkey(0, {1, 1, 1})})}),
            node(0xB002, "B", -1, {}),
            node(0xB006, "Spot", -1, {track(0xB020, {vkey(0, {7, 8, 9})})}),
            node(0xB002, "A", 1, {}),
        }),
    }));
    EXPECT_EQ(scene->objects[1]->node_id, 1);
    EXPECT_EQ(scene->objects[0]->node_id, 3);
    EXPECT_EQ(scene->objects[0]->parent_id, 1);
    EXPECT_EQ(scene->spots[0].pos_track.count, 1);
    EXPECT_EQ(scene->spots[0].colour_track.count, 1);
    ASSERT_EQ(scene->spots[0].target_track.count, 1);
    expect_vec(scene->spots[0].target_track.keys[0].value, 7, 9, 8);
    // "A" comes first in the editor but is a child of "B", so linking puts "B" ahead of it.
    link_by_numbers(scene.get());
    EXPECT_STREQ(scene->objects[0]->name, "B");
    EXPECT_STREQ(scene->objects[1]->name, "A");
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    const char* what;
    Bytes file;
    // Matched as a part of the full message, so an entry may give only its beginning or its end
    // where an offset depends on the size of a built chunk.
    const char* message;
};

// Gives chunk at offset a new length (a file that lies about its sizes).
Bytes with_length(Bytes file, size_t offset, uint32_t length) {
    // The length follows the two-byte id, lowest byte first: 200 is written as C8 00 00 00. No
    // bytes are added or removed, so only the claim changes, and the caller's copy stays as it
    // was.
    for (int i = 0; i < 4; ++i) file.b[offset + 2 + i] = uint8_t(length >> (8 * i));
    return file;
}

std::vector<Refusal> refusals() {
    std::vector<Refusal> r;
    // The death test below takes the first entry of this list, so whatever stands here must be
    // refused by the load itself.
    r.push_back({"vertex list missing", main_chunk({editor({named_mesh("M", {face_list({})})})}),
                 "QZ_Object3D::loadmesh_3DS: Vertex-List chunk non trovato!"});
    r.push_back({"face list missing", main_chunk({editor({named_mesh("M", {vertex_list({})})})}),
                 "QZ_Object3D::loadmesh_3DS: Face-List chunk non trovato!"});
    r.push_back({"mapping count", main_chunk({editor({named_mesh("M", {vertex_list({{0, 0, 0}}), face_list({}), mapping({{0, 0}, {1, 1}})})})}),
                 "QZ_Object3D::load3DS_mapcoord_list: num_vertex != numero entry della lista!"});
    r.push_back({"short file", Bytes().u16(0x4D4D).u16(6), "loadscene_3DS: test.3ds: file di 4 byte, troppo corto per un chunk!"});
    r.push_back({"main too short", with_length(main_chunk({}), 0, 3),
                 "loadscene_3DS: test.3ds, offset 0: chunk 0x4D4D lungo 3 byte (almeno 6)!"});
    // The file really has 12 bytes, the main header and an empty editor.
    r.push_back({"main past the file", with_length(main_chunk({editor({})}), 0, 100),
                 "loadscene_3DS: test.3ds, offset 0: chunk 0x4D4D lungo 100 byte esce dal file di 12 byte!"});
    // The second editor starts at 12, after the main header and the first editor. A length of zero
    // would never carry a walk forward, so anything below the 6 header bytes is refused.
    r.push_back({"zero length", with_length(main_chunk({editor({}), editor({})}), 12, 0),
                 "loadscene_3DS: test.3ds, offset 12: chunk 0x3D3D lungo 0 byte (almeno 6)!"});
    r.push_back({"past the parent", with_length(main_chunk({editor({tiny_mesh("M")})}), 12, 200),
                 "loadscene_3DS: test.3ds, offset 12: chunk 0x4000 lungo 200 byte esce dal chunk 0x3D3D che finisce "
                 "all'offset "});
    // After 12 sound bytes only 4 remain in the main chunk, too few for a 6-byte header.
    r.push_back({"cut header", main_chunk({editor({}), Bytes().u16(0x1111).u16(3)}),
                 "loadscene_3DS: test.3ds, offset 12: chunk troncato, restano 4 byte nel chunk 0x4D4D!"});
    {
        // Only the count is given, no vertices, so the message shows that the limit is checked
        // before the data. Offset 26 is 6 for the main header, 6 for the editor, 8 for the object
        // header with "M" and its zero, and 6 for the mesh header.
        Bytes d;
        d.u16(40000);
        r.push_back({"too many vertices", main_chunk({editor({named_mesh("M", {chunk(0x4110, d), face_list({})})})}),
                     "QZ_Object3D::loadmesh_3DS: test.3ds, offset 26: troppi vertici (40000, al massimo 32767)!"});
        Bytes e;
        e.u16(32768);
        r.push_back({"too many faces", main_chunk({editor({named_mesh("M", {vertex_list({}), chunk(0x4120, e)})})}),
                     "troppe facce (32768, al massimo 32767)!"});
    }
    // The first face is valid, so the message must name face 1 and its bad corner 5, not just the
    // list.
    r.push_back({"vertex index", main_chunk({editor({named_mesh("M", {vertex_list({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), face_list({{0, 1, 2}, {2, 5, 0}})})})}),
                 "la faccia 1 usa il vertice 5, ma la lista ha 3 vertici!"});
    r.push_back({"group index", main_chunk({editor({named_mesh("M", {vertex_list({{0, 0, 0}}), face_list({{0, 0, 0}}, {face_group("STEEL", {0, 9})})})})}),
                 "il gruppo del materiale STEEL usa la faccia 9, ma la lista ha 1 facce!"});
    // Three vertices need 36 bytes after the count and only 12 are there.
    r.push_back({"vertex data cut", main_chunk({editor({named_mesh("M", {chunk(0x4110, Bytes().u16(3).f32s({1, 2, 3})), face_list({})})})}),
                 "QZ_Object3D::loadmesh_3DS: test.3ds, offset 26: i dati del chunk 0x4110 escono dal chunk!"});
    r.push_back({"name without end", main_chunk({editor({chunk(0x4000, Bytes().u8('A').u8('B'))})}),
                 "loadscene_3DS: test.3ds, offset 12: nome senza terminatore nel chunk 0x4000!"});
    r.push_back({"negative key count", main_chunk({editor({tiny_mesh("M")}), keyframer({node(0xB002, "M", -1, {chunk(0xB020, Bytes().u16(0).u32(0).u32(0).i32(-1))})})}),
                 "keytrack::load_3DS: test.3ds, offset "});
    r.push_back({"keys past the track", main_chunk({editor({tiny_mesh("M")}), keyframer({node(0xB002, "M", -1, {chunk(0xB021, Bytes().u16(0).u32(0).u32(0).i32(1000000).i32(0).u16(0))})})}),
                 "i dati del chunk 0xB021 escono dal chunk!"});
    // Flags 0x0003 announce two floats but one is written. The reader takes the first float of the
    // value as the second spline float, and the last float of the value then lies past the end of
    // the chunk.
    r.push_back({"spline floats past the track", main_chunk({editor({tiny_mesh("M")}), keyframer({node(0xB002, "M", -1, {track(0xB022, {{0, 0x0003, {1}, {1, 2, 3}}})})})}),
                 "i dati del chunk 0xB022 escono dal chunk!"});
    r.push_back({"node without header", main_chunk({editor({}), keyframer({chunk(0xB002, {}, {track(0xB020, {})})})}),
                 "nodo 0xB002 senza chunk di intestazione 0xB010!"});
    r.push_back({"header cut", main_chunk({editor({}), keyframer({chunk(0xB003, {}, {chunk(0xB010, Bytes().str("Cam").u16(0))})})}),
                 "i dati del chunk 0xB010 escono dal chunk!"});
    r.push_back({"camera data cut", main_chunk({editor({named("C", {chunk(0x4700, Bytes().f32s({1, 2, 3}))})})}),
                 "camera::load_settings_3DS: test.3ds, offset "});
    // The segment has one of its two numbers. The keyframer stands before the editor here, so the
    // refusal also shows that the order of the two sections in the file does not matter.
    r.push_back({"frame segment cut", main_chunk({keyframer({chunk(0xB008, Bytes().i32(0))}), editor({})}),
                 "i dati del chunk 0xB008 escono dal chunk!"});
    {
        // Each table is given one entry more than it holds: 11 for 10 lights of a kind, 21 for 20
        // cameras, 1001 for 1000 objects. When a limit changes, these counts and the messages
        // change with it.
        std::vector<Bytes> lights;
        for (int i = 0; i < 11; ++i) lights.push_back(named(std::to_string(i), {light_chunk({0, 0, 0}, {})}));
        r.push_back({"omni table", main_chunk({editor_of(lights)}), "troppe luci omni, al massimo 10!"});
        std::vector<Bytes> spots;
        for (int i = 0; i < 11; ++i)
            spots.push_back(named("S", {light_chunk({0, 0, 0}, {spot_chunk({0, 0, 0}, 1, 2)})}));
        r.push_back({"spot table", main_chunk({editor_of(spots)}), "troppe luci spot, al massimo 10!"});
        std::vector<Bytes> cams;
        for (int i = 0; i < 21; ++i) cams.push_back(named("C", {camera_chunk({0, 0, 0}, {0, 0, 1}, 0, 50)}));
        r.push_back({"camera table", main_chunk({editor_of(cams)}), "troppe camere, al massimo 20!"});
        std::vector<Bytes> meshes;
        for (int i = 0; i < 1001; ++i) meshes.push_back(named_mesh("M", {vertex_list({}), face_list({})}));
        r.push_back({"object table", main_chunk({editor_of(meshes)}), "troppi oggetti, al massimo 1000!"});
        // Dummies share the object table with meshes, so 1000 of them after a single mesh are one
        // too many.
        std::vector<Bytes> dummies;
        for (int i = 0; i < 1000; ++i) dummies.push_back(node(0xB002, "$$$DUMMY", -1, {}));
        r.push_back({"object table by dummies", main_chunk({editor({tiny_mesh("M")}), keyframer_of(dummies)}),
                     "troppi oggetti, al massimo 1000!"});
    }
    return r;
}

TEST(Reader3DSRefusals, EveryRefusalIsReturnedWithItsMessage) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.what);
        // The refusal comes back as a value and the process goes on, so one test can run the whole
        // list, each file in a fresh scene.
        const ReadResult read = load_alone(r.file);
        EXPECT_FALSE(read.ok);
        EXPECT_THAT(read.message, HasSubstr(r.message));
    }
}

TEST(Reader3DSRefusalsDeathTest, TheShowEndsWithTheRefusalsMessage) {
    const Refusal r = refusals().front();
    // The load and the exit both run in the death test's child process. The message is matched
    // against what that process writes to the error stream.
    EXPECT_EXIT(exit_on_failure(load_alone(r.file)), ::testing::ExitedWithCode(1), HasSubstr(r.message));
}

TEST(Reader3DSRefusalsDeathTest, DummiesThatAreEachOthersParentsAreRefusedAtLinking) {
    // Node 0 names 1 as its parent and node 1 names 0. The load only stores the numbers, and a
    // parent may come later in the file, so the cycle shows up only when the numbers are turned
    // into links.
    const Bytes file = main_chunk({editor({}), keyframer({node(0xB002, "$$$DUMMY", 1, {}), node(0xB002, "$$$DUMMY", 0, {})})});
    EXPECT_EXIT(
        {
            Scene* scene = new Scene;
            loadscene_3DS_memory(scene, file.b.data(), file.size(), "test.3ds");
            link_by_numbers(scene);
        },
        ::testing::ExitedWithCode(1), HasSubstr("link_by_numbers: gerarchia ciclica, l'oggetto $$$DUMMY"));
}

// Record readers given the wrong chunk, and the settings readers on named
// objects that the walk would not give them.
TEST(Reader3DSRefusals, RecordReadersCheckTheirChunks) {
    const Bytes file = main_chunk({
        named("Empty", {}),                          // 6
        node(0xB002, "Obj", -1, {}),                 // then these follow at the main level
        node(0xB003, "Cam", -1, {}),
        node(0xB004, "Cam", -1, {}),
        track(0xB020, {}),
        named("OnlyLight", {light_chunk({0, 0, 0}, {})}),
    });
    std::vector<uint8_t> data = file.b;
    data.push_back(0);
    data.push_back(0);
    Buffer3DS buffer;
    buffer.data = data.data();
    buffer.size = int64_t(file.size());
    buffer.name = "test.3ds";
    ReadResult result;
    buffer.result = &result;
    // "Empty" needs its fixed offset 6, right after the main header, because a search that starts
    // from it looks only at the chunks behind it.
    auto at = [&buffer](uint16_t id) { return id == 0x4000 ? 6 : next_chunk_with_id(&buffer, 6, id); };
    const int64_t empty = 6, object_node = at(0xB002), camera_node = at(0xB003), target_node = at(0xB004),
                  pos_track = at(0xB020);
    // Starting from the track skips "Empty", which has the same id, and finds "OnlyLight".
    const int64_t only_light = next_chunk_with_id(&buffer, pos_track, 0x4000);
    // Records that keep what they read up to the failure, freed below.
    QZ_Object3D object;
    omnilight omni;
    spotlight spot;
    struct Case {
        // The calls take different record types, so each is wrapped in a closure, and the outcome
        // is read from the shared result rather than from a return value.
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { loadmesh_3DS(&object, &buffer, empty); }, "QZ_Object3D::loadmesh_3DS: Triangular-Mesh chunk non trovato!"},
        {[&] { loadkeytrack_3DS(&object, &buffer, camera_node); }, "QZ_Object3D::loadkeytrack_3DS: Tipo di chunk errato!"},
        {[&] { rottrack t; load_3DS(&t, &buffer, pos_track); }, "rottrack::load_3DS: Tipo di chunk errato!"},
        {[&] { camera c; load_settings_3DS(&c, &buffer, object_node); }, "camera::load_settings_3DS: Tipo di chunk errato!"},
        {[&] { camera c; loadkeytrack_3DS(&c, &buffer, target_node); }, "camera::loadkeytrack_3DS: Tipo di chunk errato!"},
        {[&] { camera c; loadkeytargettrack_3DS(&c, &buffer, camera_node); }, "camera::loadkeytargettrack_3DS: Tipo di chunk errato!"},
        {[&] { load_settings_3DS(&omni, &buffer, empty); }, "Caricamento settaggi di luce omni errati !!!"},
        {[&] { load_settings_3DS(&spot, &buffer, empty); }, "Caricamento settaggi di luce spot errati !!!"},
        {[&] { load_settings_3DS(&spot, &buffer, only_light); }, "Caricamento settaggi(2) di luce spot errati !!!"},
    };
    for (const Case& c : cases) {
        // Assigned in place because the buffer keeps a pointer to this object. Without the reset,
        // a failure left by the case before would make a call that wrongly succeeds look refused.
        result = ReadResult{};
        c.call();
        EXPECT_FALSE(result.ok) << c.message;
        EXPECT_THAT(result.message, HasSubstr(c.message));
    }
    // A camera object without its camera chunk keeps only its name.
    result = ReadResult{};
    camera cam;
    load_settings_3DS(&cam, &buffer, empty);
    EXPECT_STREQ(cam.name, "Empty");
    EXPECT_EQ(cam.half_fov, 0.0f);
    // The readers give each record a name of its own from new[], and these bare records have no
    // scene to free it.
    delete[] cam.name;
    delete[] object.name;
    delete[] omni.name;
    delete[] spot.name;
}

// An object chunk whose length grew over its neighbour still tiles its
// parent, so the file reads as sound: the neighbour (a light, an object)
// vanishes into it. The reader says so, naming the file and both chunks.
TEST(Reader3DS, ObjectSwallowingItsNeighbourIsNamed) {
    const Bytes mesh = tiny_mesh("A");
    const uint32_t length = uint32_t(mesh.size());
    const struct {
        const char* what;
        Bytes neighbour;
        const char* warning;
    } cases[] = {
        {"an object", tiny_mesh("B"), "chunk 0x4000 holds a chunk 0x4000 at offset "},
        {"an omni light", named("L", {light_chunk({0, 0, 0}, {})}), "chunk 0x4000 holds a chunk 0x4000 at offset "},
    };
    for (const auto& c : cases) {
        // Main and editor headers take 12 bytes, so the first object is at 12. Its new length is
        // the sum of both objects, which ends exactly where the neighbour ended; that is why the
        // length checks have nothing to refuse.
        const Bytes sound = main_chunk({editor({mesh, c.neighbour})});
        // The first object (offset 12) takes in the neighbour's bytes.
        const Bytes swallowing = with_length(sound, 12, length + uint32_t(c.neighbour.size()));
        // The sound file runs through the same checks as the altered one, so the test also fails
        // if the warning appears where nothing was swallowed.
        for (const Bytes* file : {&sound, &swallowing}) {
            TestScene scene;
            testing::internal::CaptureStderr();
            scene.load(*file);
            const std::string notes = testing::internal::GetCapturedStderr();
            const bool swallowed = file == &swallowing;
            // The sum covers both kinds of neighbour: a mesh adds to the objects and a light to
            // the omnis. Swallowed, only the first mesh is left.
            EXPECT_EQ(scene->object_count + scene->omni_count, swallowed ? 1 : 2) << c.what;
            EXPECT_EQ(notes.find(std::string("loadscene_3DS: test.3ds, offset 12: warning: ") + c.warning) !=
                          std::string::npos,
                      swallowed)
                << c.what << ": " << notes;
        }
    }
}

TEST(Reader3DSFiles, MissingFileIsReported) {
    Scene scene;
    const ReadResult read = loadscene_3DS(&scene, "/nonexistent/none.3ds");
    // An absent file has a flag of its own, so a caller can tell it from a file that was read and
    // refused.
    EXPECT_TRUE(read.missing);
    EXPECT_THAT(read.message, HasSubstr("loadscene_3DS: impossibile leggere il file /nonexistent/none.3ds!"));
}

}  // namespace

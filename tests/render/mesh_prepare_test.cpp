/*
 * Checks the steps that turn a mesh into one ready to draw: grouping faces by material, normals,
 * bounding spheres, mapping in texels and lists split by paint flags. A test builds a small object
 * through TestScene, runs one step or the whole of prepare_3DS or prepare_Q3D, and reads the
 * object's fields back. Order matters, as vertex_normals works from the face normals and face
 * order that prepare_faces leaves. That step also moves faces, so tests follow them by a number
 * kept in depth or find them by their corners.
 */
#include "render/mesh_prepare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "raster/span.h"
#include "raster/triangle.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "support/scene_builder.h"

namespace {

// Compares bytes rather than values, so 0 and -0 differ and a NaN matches an identical NaN. The
// normals have to agree exactly, not just closely.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const vec3& a, const vec3& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// A random mesh: vertices in a box, faces with random corners (every
// seventh with a repeated corner) and random materials among the first
// `kinds` entries or none. Each face's depth holds its input position.
QZ_Object3D* random_mesh(TestScene* s, std::mt19937* rng, int n_vertices, int n_faces, int kinds) {
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    std::uniform_int_distribution<int> corner(0, n_vertices - 1);
    std::uniform_int_distribution<int> kind(-1, kinds - 1);
    std::vector<vec3> positions;
    for (int i = 0; i < n_vertices; ++i) positions.push_back({coord(*rng), coord(*rng), coord(*rng)});
    std::vector<std::array<int, 3>> corners;
    std::vector<Material*> materials;
    for (int j = 0; j < n_faces; ++j) {
        const int a = corner(*rng);
        // A repeated corner leaves the face without area and makes it touch one vertex twice, two
        // cases the normals must cope with.
        corners.push_back({a, j % 7 == 3 ? a : corner(*rng), corner(*rng)});
        const int k = kind(*rng);
        materials.push_back(k < 0 ? nullptr : &s->effect->scene.materials[k]);
    }
    QZ_Object3D* o = s->mesh("Random", positions, corners, materials);
    for (int j = 0; j < n_faces; ++j) o->faces[j].depth = float(j);
    return o;
}

// The pairwise loops written out plainly.
void pairwise_face_order(face* faces, int n) {
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (faces[i].material < faces[j].material) std::swap(faces[i], faces[j]);
}

// Adds the faces in their present order, since another order can round the sum differently. A face
// that has the vertex at two corners counts once.
vec3 pairwise_vertex_normal(const QZ_Object3D* o, const vertex* v) {
    vec3 sum = {0, 0, 0};
    for (int j = 0; j < o->face_count; ++j) {
        const face& f = o->faces[j];
        if (f.a == v || f.b == v || f.c == v) vec3_add(&sum, &f.normal, &sum);
    }
    if (sum.x == 0 && sum.y == 0 && sum.z == 0) return sum;  // no faces, or faces that cancel
    vec3_normalize(&sum);
    return sum;
}

TEST(MeshPrepare, FaceOrderAndVertexNormalsAreThoseOfThePairwiseLoops) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        TestScene s;
        // Round 0 is the large case with 3000 faces on 9 materials; the others have 1 to 80 faces
        // on 1 to 7 materials.
        const int kinds = round == 0 ? 9 : 1 + round % 7;
        s.materials(kinds);
        const int n_faces = round == 0 ? 3000 : 1 + int(rng() % 80);
        QZ_Object3D* o = random_mesh(&s, &rng, 3 + int(rng() % 20), n_faces, kinds);
        std::vector<face> expected(o->faces, o->faces + n_faces);
        // Faces without a material get the flat one before sorting, because the sort compares the
        // material pointers. These meshes are given no omni light, which would call for the RGB
        // material instead.
        for (face& f : expected)
            if (!f.material) f.material = s.flat();
        pairwise_face_order(expected.data(), n_faces);

        prepare_faces(o);
        for (int j = 0; j < n_faces; ++j) {
            ASSERT_EQ(o->faces[j].depth, expected[size_t(j)].depth) << "round " << round << " place " << j;
            ASSERT_EQ(o->faces[j].material, expected[size_t(j)].material);
        }
        vertex_normals(o);
        for (int i = 0; i < o->vertex_count; ++i) {
            // The faces are read after prepare_faces, so both sides add the same face normals in
            // the same order.
            const vec3 want = pairwise_vertex_normal(o, &o->vertices[i]);
            ASSERT_TRUE(same_bits(o->normals[i], want)) << "round " << round << " vertex " << i;
        }
    }
}

TEST(MeshPrepare, LargestMeshPreparesWholly) {
    // 32767 faces over a grid; a plain check that all of it is prepared.
    TestScene s;
    s.materials(3);
    std::vector<vec3> positions;
    // 129 by 129 vertices make 128 by 128 cells of two triangles, 32768 together, so the grid has
    // room for 32767 with one to spare.
    const int side = 129;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) positions.push_back({float(x), std::sin(x * 0.1f) * std::cos(y * 0.1f), float(y)});
    std::vector<std::array<int, 3>> corners;
    std::vector<Material*> materials;
    for (int k = 0; int(corners.size()) < 32767; ++k) {
        const int x = k % (side - 1), y = k / (side - 1);
        const int p = y * side + x;
        corners.push_back({p, p + side, p + 1});
        materials.push_back(&s.effect->scene.materials[k % 3]);
        // The last cell gives just its first triangle: 16383 full cells make 32766 faces, and one
        // more reaches 32767.
        if (int(corners.size()) < 32767) {
            corners.push_back({p + 1, p + side, p + side + 1});
            materials.push_back(&s.effect->scene.materials[(k / 5) % 3]);
        }
    }
    QZ_Object3D* o = s.mesh("Grid", positions, corners, materials);
    prepare_3DS(o);
    EXPECT_EQ(o->face_count, 32767);
    int counted = 0;
    // bucket_size counts the faces on a material, so a face lost or counted twice would change the
    // sum.
    for (int i = 0; i < 3; ++i) counted += s.effect->scene.materials[i].bucket_size;
    EXPECT_EQ(counted, 32767);
    // Grouped: materials from the last in the list to the first.
    for (int j = 1; j < o->face_count; ++j) ASSERT_GE(o->faces[j - 1].material, o->faces[j].material);
    // An inner vertex of the smooth grid stands across it (the faces wind downwards).
    EXPECT_LT(o->normals[side * 60 + 60].y, -0.9f);
}

TEST(MeshPrepare, FaceGeometry) {
    TestScene s;
    s.materials(0);
    QZ_Object3D* o = s.mesh("Tri", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {9, 9, 9}}, {{1, 0, 2}});
    bounding_sphere(o);
    // The centre is the mean of the four vertices, including the one no face uses, so z is 9 / 4 =
    // 2.25. The radius reaches the farthest vertex, (9, 9, 9), which is 6, 6 and 6.75 away along
    // the axes.
    EXPECT_FLOAT_EQ(o->centre.x, 3.0f);
    EXPECT_FLOAT_EQ(o->centre.y, 3.0f);
    EXPECT_FLOAT_EQ(o->centre.z, 2.25f);
    EXPECT_FLOAT_EQ(o->radius, std::sqrt(36.0f + 36.0f + 6.75f * 6.75f));
    prepare_faces(o);
    const face& f = o->faces[0];
    // (a - b) x (c - b) with a = (3,0,0), b = 0, c = (0,3,0): +z.
    EXPECT_FLOAT_EQ(f.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(f.centre.x, 1.0f);
    EXPECT_FLOAT_EQ(f.centre.y, 1.0f);
    // The face centre is the mean of its corners, (1, 1, 0). The corner (3, 0, 0) is 2 and 1 away
    // from it, hence the root of 5.
    EXPECT_FLOAT_EQ(f.radius, std::sqrt(5.0f));
}

TEST(MeshPrepare, NormalsThatWouldBeNotANumberAreZeroOrScaled) {
    TestScene s;
    s.materials(0);
    // Faces 0 and 1 lie back to back on vertices 0, 1, 2; face 2 has no
    // area and shares vertex 3 with face 3; vertex 5 belongs to no face.
    // Face 4 spans coordinates whose squares leave the float range.
    const float big = 1e17f;  // cross product 1e34, its square past the float range
    QZ_Object3D* o = s.mesh("Odd",
                            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {9, 9, 9},
                             {0, 0, 0}, {big, 0, 0}, {0, big, 0}},
                            {{0, 1, 2}, {0, 2, 1}, {3, 3, 4}, {3, 4, 1}, {8, 6, 7}});
    prepare_faces(o);
    vertex_normals(o);
    // Finds a face by its corners, because prepare_faces may have moved it. When none matches it
    // still returns a face, so the reference is valid while the failure is reported.
    auto face_with = [&](const vertex* a, const vertex* b, const vertex* c) -> const face& {
        for (int j = 0; j < o->face_count; ++j)
            if (o->faces[j].a == a && o->faces[j].b == b && o->faces[j].c == c) return o->faces[j];
        ADD_FAILURE() << "face not found";
        return o->faces[0];
    };
    const vertex* v = o->vertices;
    const vec3 zero = {0, 0, 0};
    EXPECT_TRUE(same_bits(face_with(&v[3], &v[3], &v[4]).normal, zero));
    // Vertices 0 and 2 receive +z and -z, which cancel, and vertex 5 receives nothing. Dividing by
    // the zero length would give NaN.
    for (int i : {0, 2, 5}) EXPECT_TRUE(same_bits(o->normals[i], zero)) << "vertex " << i;
    // Vertices 1, 3 and 4 carry face 3's normal alone: the cancelling pair
    // and the face without area add nothing to it.
    const vec3 n3 = face_with(&v[3], &v[4], &v[1]).normal;
    EXPECT_NEAR(n3.x * n3.x + n3.y * n3.y + n3.z * n3.z, 1.0f, 1e-6f);
    // The bits must match, so normalising a sum that consists of one unit normal has to give that
    // normal back unchanged.
    for (int i : {1, 3, 4}) EXPECT_TRUE(same_bits(o->normals[i], n3)) << "vertex " << i;
    // The huge face still points along z.
    const vec3 n_big = face_with(&v[8], &v[6], &v[7]).normal;
    // Squaring 1e34 gives 1e68, far over the float limit of about 3.4e38, so a squared length held
    // in float would be infinite and the normal would shrink to zero. The face winds towards -z,
    // hence the absolute value.
    EXPECT_FLOAT_EQ(std::fabs(n_big.z), 1.0f);
    EXPECT_EQ(n_big.x, 0.0f);
    EXPECT_EQ(n_big.y, 0.0f);
}

TEST(MeshPrepare, FacesWithoutMaterialGetDefaultThenFlatOrRgb) {
    struct Case {
        int omni_count;
        int spot_count;
        bool default_material;
        const char* expected;
    };
    // The object's default material comes first, then RGB if there is an omni light, then FLAT.
    // The last case has both a default and an omni light, and the default wins.
    const Case cases[] = {
        {0, 0, false, "FLAT"},
        {0, 2, false, "FLAT"},  // spot lights alone do not count
        {1, 0, false, "RGB"},
        {1, 0, true, "M0"},
    };
    for (const Case& c : cases) {
        TestScene s;
        s.materials(2);
        QZ_Object3D* o = s.mesh("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}},
                                {nullptr, &s.effect->scene.materials[1]});
        o->omni_count = c.omni_count;
        o->spot_count = c.spot_count;
        if (c.default_material) o->default_material = &s.effect->scene.materials[0];
        prepare_faces(o);
        // Sorting goes by material address and may swap the two faces, so either place is
        // accepted.
        bool found = false;
        for (int j = 0; j < 2; ++j)
            if (std::strcmp(o->faces[j].material->name, c.expected) == 0) found = true;
        EXPECT_TRUE(found) << c.expected;
        // The face that came with a material keeps it, so its bucket holds exactly that one.
        EXPECT_EQ(s.effect->scene.materials[1].bucket_size, 1);
        Material* chosen = c.default_material ? &s.effect->scene.materials[0] : (c.omni_count > 0 ? s.rgb() : s.flat());
        EXPECT_EQ(chosen->bucket_size, 1) << c.expected;
    }
}

TEST(MeshPrepareDeathTest, MissingCornerIsFatal) {
    TestScene s;
    s.materials(0);
    QZ_Object3D* o = s.mesh("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    o->faces[0].b = nullptr;
    // The call ends its process, so EXPECT_EXIT runs it in a child process and matches the exit
    // code and the message on stderr.
    EXPECT_EXIT(prepare_faces(o), ::testing::ExitedWithCode(1), "Lod error, NULL vertex reference");
}

// One textured face per texture width over shared pairs.
struct MappedMesh {
    TestScene s;
    QZ_Object3D* o;
    // pairs[i] goes with vertex i, and each face uses vertices 0, 1 and 2, so at least three pairs
    // are needed. A width of 0 leaves the material without a texture. Pictures are 32 high, so a v
    // of 1 becomes 32 texels.
    MappedMesh(std::vector<mapcoord> pairs, std::vector<int> widths) {
        s.materials(int(widths.size()));
        std::vector<vec3> positions;
        std::vector<std::array<int, 3>> corners;
        std::vector<Material*> materials;
        for (size_t i = 0; i < pairs.size(); ++i) positions.push_back({float(i), float(i * i), 1});
        for (size_t k = 0; k < widths.size(); ++k) {
            corners.push_back({0, 1, 2});
            Material* m = &s.effect->scene.materials[k];
            if (widths[k] > 0) {
                m->texture = s.picture("t.jpg", widths[k], 32, 0);
                m->texture_index = int(k);
            }
            materials.push_back(m);
        }
        o = s.mesh("Mapped", positions, corners, materials);
        o->mapcoords = new mapcoord[pairs.size()];
        o->mapcoord_count = int32_t(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) o->mapcoords[i] = pairs[i];
    }
};

TEST(MeshPrepare, MappingBecomesTexelsOfTheFirstTexturedFace) {
    const float unit = 64.0f * 65536.0f;
    {
        // u in [-0.5, 1.5] is shifted by 1; v in [0, 1] is not.
        MappedMesh m({{-0.5f, 0.0f}, {1.5f, 1.0f}, {0.25f, 0.5f}}, {64});
        link_mapping(m.o);
        convert_mapping(m.o);
        // The shift is a whole number and the same for the three pairs, so a repeating texture
        // lands in the same place: -0.5, 1.5 and 0.25 become 0.5, 2.5 and 1.25 texture widths.
        EXPECT_FLOAT_EQ(m.o->mapcoords[0].u, 0.5f * unit);
        EXPECT_FLOAT_EQ(m.o->mapcoords[1].u, 2.5f * unit);
        EXPECT_FLOAT_EQ(m.o->mapcoords[2].u, 1.25f * unit);
        EXPECT_EQ(m.o->mapcoords[0].v, 0.0f);
        EXPECT_FLOAT_EQ(m.o->mapcoords[1].v, 32.0f * 65536.0f);
        EXPECT_FLOAT_EQ(m.o->mapcoords[2].v, 16.0f * 65536.0f);
    }
    {
        // Two faces share the pairs; the first in face order scales them.
        MappedMesh m({{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}}, {64, 128});
        link_mapping(m.o);
        convert_mapping(m.o);
        // A u of 1 becomes 64 texels, the width of the first face's texture. Scaling again for the
        // 128 wide one would multiply a value already in texels.
        EXPECT_FLOAT_EQ(m.o->mapcoords[1].u, unit);
        EXPECT_FLOAT_EQ(m.o->mapcoords[2].u, 0.5f * unit);
    }
    {
        // Pairs that only an untextured face uses stay negative.
        MappedMesh m({{0.0f, 0.0f}, {1.0f, 0.25f}, {0.5f, 1.0f}}, {0});
        link_mapping(m.o);
        convert_mapping(m.o);
        // The input pair (1, 0.25) comes out negated and unscaled, as no texture gives it a size.
        EXPECT_EQ(m.o->mapcoords[1].u, -1.0f);
        EXPECT_EQ(m.o->mapcoords[1].v, -0.25f);
    }
}

TEST(MeshPrepare, MeshWithoutMappingGetsOneZeroPair) {
    TestScene s;
    s.materials(0);
    QZ_Object3D* o = s.mesh("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
    link_mapping(o);
    convert_mapping(o);
    ASSERT_EQ(o->mapcoord_count, 1);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(o->faces[j].uva, &o->mapcoords[0]);
        EXPECT_EQ(o->faces[j].uvc, &o->mapcoords[0]);
    }
    EXPECT_EQ(o->mapcoords[0].u, 0.0f);
}

TEST(MeshPrepare, FacesBeyondTheMappingEntriesGetAZeroPair) {
    // A Q3D mesh whose face mapping record covers only its first face.
    MappedMesh m({{0.5f, 0.5f}, {1.0f, 0.0f}, {0.0f, 1.0f}}, {64, 64});
    // link_mapping is not called here: the first face's pointers are set by hand, and
    // convert_mapping has to provide for the second.
    m.o->faces[0].uva = &m.o->mapcoords[0];
    m.o->faces[0].uvb = &m.o->mapcoords[1];
    m.o->faces[0].uvc = &m.o->mapcoords[2];
    convert_mapping(m.o);
    ASSERT_NE(m.o->faces[1].uva, nullptr);
    EXPECT_EQ(m.o->faces[1].uva->u, 0.0f);
    EXPECT_EQ(m.o->faces[1].uvc->v, 0.0f);
    EXPECT_FLOAT_EQ(m.o->mapcoords[0].u, 32.0f * 65536.0f);
}

TEST(MeshPrepare, SplitByPaintFlagsKeepsOrder) {
    TestScene s;
    s.materials(5);
    // PAINT_TEXTURE does not affect the split. Lit together with envmap goes to lit_env_faces
    // (material 0), envmap without lit to env_faces (1), lit without envmap to lit_faces (2 and
    // 4), and the rest stays in faces (3 and flat).
    const uint32_t flags[5] = {PAINT_LIT | PAINT_ENVMAP | PAINT_TEXTURE, PAINT_ENVMAP, PAINT_LIT,
                               PAINT_TEXTURE, PAINT_LIT | PAINT_TEXTURE};
    for (int i = 0; i < 5; ++i) s.effect->scene.materials[i].paint_flags = flags[i];
    Material* m = s.effect->scene.materials;
    QZ_Object3D* o = s.mesh("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                            {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
                            {&m[3], &m[0], &m[4], &m[1], &m[2], &m[0], s.flat()});
    for (int j = 0; j < 7; ++j) o->faces[j].depth = float(j);
    split_faces(o);
    ASSERT_EQ(o->lit_env_count, 2);
    EXPECT_EQ(o->lit_env_faces[0].depth, 1.0f);
    EXPECT_EQ(o->lit_env_faces[1].depth, 5.0f);
    ASSERT_EQ(o->env_count, 1);
    EXPECT_EQ(o->env_faces[0].depth, 3.0f);
    ASSERT_EQ(o->lit_count, 2);
    EXPECT_EQ(o->lit_faces[0].depth, 2.0f);
    EXPECT_EQ(o->lit_faces[1].depth, 4.0f);
    // The remaining faces close up over those taken out, so inputs 0 and 6 end at places 0 and 1.
    ASSERT_EQ(o->face_count, 2);
    EXPECT_EQ(o->faces[0].depth, 0.0f);
    EXPECT_EQ(o->faces[1].depth, 6.0f);
}

TEST(MeshPrepare, StaticKeysOf3DSObjects) {
    struct Case {
        int frame;
        int16_t parent_id;
        bool made_static;
    };
    // A single position key is folded into the object when it sits at frame 0 and the object has
    // no parent: position becomes the key's value and the track is emptied. A key at frame 5 or a
    // parent id of 3 keeps the track, and position stays at 7.
    for (const Case& c : {Case{0, -1, true}, Case{5, -1, false}, Case{0, 3, false}}) {
        TestScene s;
        s.materials(0);
        QZ_Object3D* o = s.mesh("Tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        o->position = {7, 7, 7};
        o->parent_id = c.parent_id;
        o->pos_track.count = 1;
        o->pos_track.keys = new tcbkey[1];
        o->pos_track.keys[0].frame = c.frame;
        o->pos_track.keys[0].value = {1, 2, 3};
        prepare_3DS(o);
        EXPECT_EQ(o->pos_track.count, c.made_static ? 0 : 1);
        EXPECT_EQ(o->position.x, c.made_static ? 1.0f : 7.0f);
        EXPECT_EQ(o->static_position.x, o->position.x);
    }
}

TEST(MeshPrepare, Q3DSingleScaleKey) {
    for (const bool has_child : {false, true}) {
        TestScene s;
        s.materials(0);
        QZ_Object3D* o = s.mesh("Box", {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        o->scale_track.count = 1;
        o->scale_track.keys = new tcbkey[1];
        o->scale_track.keys[0].value = {2, 2, 2};
        // Without a child the scale is worked into the vertices and the track is emptied. With
        // one, vertices and track stay as they are and just the radius takes the factor.
        if (has_child) o->child_mark = 9;
        prepare_Q3D(o);
        if (!has_child) {
            EXPECT_EQ(o->scale_track.count, 0);
            EXPECT_EQ(o->positions[1].x, 2.0f);
            EXPECT_EQ(o->positions[2].y, 2.0f);
            // The unscaled centre is (0, 1/3, 0) and its farthest vertex is sqrt(1 + 1/9) away.
            // Doubled, that is the same number as in the other branch.
            EXPECT_FLOAT_EQ(o->radius, std::sqrt(4.0f + 4.0f / 9.0f));
        } else {
            EXPECT_EQ(o->scale_track.count, 1);
            EXPECT_EQ(o->positions[1].x, 1.0f);
            EXPECT_FLOAT_EQ(o->radius, 2.0f * std::sqrt(1.0f + 1.0f / 9.0f));
        }
    }
}

TEST(MeshPrepare, Q3DDummySpriteQuad) {
    TestScene s;
    s.materials(0);
    QZ_Object3D* o = s.dummy("Glow", s.picture("glow.jpg", 32, 16, 0x808080));
    // Any value but 0 will do: the check further down shows that prepare_Q3D resets it.
    o->vertices[2].stamp = 77;
    prepare_Q3D(o);
    EXPECT_EQ(o->sprite_width, 32.0f);
    EXPECT_EQ(o->sprite_height, 16.0f);
    // The factor 0.99 keeps the far corner inside the picture, at 31.68 of 32 texels across and
    // 15.84 of 16 down.
    const float w = 32.0f * 65536.0f * 0.99f, h = 16.0f * 65536.0f * 0.99f;
    EXPECT_EQ(o->mapcoords[3].u, w);
    EXPECT_EQ(o->mapcoords[3].v, h);
    EXPECT_EQ(o->mapcoords[1].v, 0.0f);
    EXPECT_EQ(o->vertices[2].stamp, 0);
    EXPECT_EQ(o->vertices[2].screen, &o->screen[2]);
    EXPECT_EQ(o->faces[0].a, &o->vertices[0]);
    EXPECT_EQ(o->faces[0].b, &o->vertices[1]);
    EXPECT_EQ(o->faces[0].c, &o->vertices[3]);
    EXPECT_EQ(o->faces[1].a, &o->vertices[3]);
    EXPECT_EQ(o->faces[1].b, &o->vertices[2]);
    // The mapping pairs go by vertex number: the second corner of this face is vertex 2 and takes
    // pair 2.
    EXPECT_EQ(o->faces[1].uvb, &o->mapcoords[2]);
    EXPECT_EQ(o->faces[1].material, &o->sprite_material);
    // The material is part of the object itself. Its flags ask for a texture alone, which fits
    // tri_tex, as that interpolates u and v and no colours.
    EXPECT_EQ(o->sprite_material.paint_flags, PAINT_TEXTURE);
    EXPECT_EQ(o->sprite_material.texture, o->sprite);
    EXPECT_EQ(o->sprite_material.triangle_routine, &tri_tex);
    EXPECT_EQ(o->sprite_material.span_routine, &span_tex_glow);
}

}  // namespace

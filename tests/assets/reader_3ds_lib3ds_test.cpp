// Our 3DS reader against lib3ds on real files and on a hand-made scene
// with lights and dummies (the real files have none).
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/chunks_3ds.h"
#include "assets/reader_3ds.h"
#include "assets/writer_3ds.h"
#include "effects/scene_effect.h"
#include "scene/scene.h"
#include "support/scene_builder.h"

namespace {

struct Lib3dsDeleter {
    void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
using Lib3dsPtr = std::unique_ptr<Lib3dsFile, Lib3dsDeleter>;

// A scene with one material per lib3ds material (so face groups resolve),
// freed at the end.
struct LoadedScene {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    std::vector<Material> materials;

    explicit LoadedScene(Lib3dsFile* peer) {
        for (Lib3dsMaterial* m = peer->materials; m; m = m->next) materials.emplace_back();
        int i = 0;
        for (Lib3dsMaterial* m = peer->materials; m; m = m->next) material_set_name(&materials[i++], m->name);
        scene->materials = materials.data();
        scene->material_count = int32_t(materials.size());
    }
    ~LoadedScene() {
        free_scene_file_data(scene.get());
        for (Material& m : materials) delete[] m.name;
    }
};

template <class K>
int key_count(K* k) {
    int n = 0;
    for (; k; k = k->next) ++n;
    return n;
}

// Our count for a track that a node gave (lib3ds makes empty tracks for
// missing ones; ours stay at -1 then).
int our_count(int32_t count) { return count < 0 ? 0 : count; }

void collect_nodes(Lib3dsNode* node, std::vector<Lib3dsNode*>* out) {
    for (; node; node = node->next) {
        out->push_back(node);
        collect_nodes(node->childs, out);
    }
}

void expect_vec_near(const vec3& ours, float x, float y, float z, const char* what) {
    const float tol = 1e-4f * (1.0f + std::fabs(x) + std::fabs(y) + std::fabs(z));
    EXPECT_NEAR(ours.x, x, tol) << what;
    EXPECT_NEAR(ours.y, y, tol) << what;
    EXPECT_NEAR(ours.z, z, tol) << what;
}

// True when the main chunk holds a keyframer chunk (a plain top-level walk).
bool has_keyframer(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> d;
    int c;
    while ((c = std::fgetc(f)) != EOF) d.push_back(uint8_t(c));
    std::fclose(f);
    for (size_t pos = 6; pos + 6 <= d.size();) {
        const uint32_t id = d[pos] | (d[pos + 1] << 8);
        const uint32_t length = d[pos + 2] | (d[pos + 3] << 8) | (d[pos + 4] << 16) | (uint32_t(d[pos + 5]) << 24);
        if (id == 0xB000) return true;
        if (length < 6) break;
        pos += length;
    }
    return false;
}

QZ_Object3D* our_object(Scene* scene, const char* name) { return find_object(scene, name); }

// A written file in a temporary path, removed at the end.
struct TempFile {
    char path[32] = "/tmp/mg_reader_3ds_XXXXXX";
    explicit TempFile(const Bytes& file) {
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, file.b.data(), file.size()), ssize_t(file.size()));
        close(fd);
    }
    ~TempFile() { unlink(path); }
};


// Compares everything both readers take from a file.
void compare_with_lib3ds(const std::string& path) {
    SCOPED_TRACE(path);
    Lib3dsPtr peer(lib3ds_file_load(path.c_str()));
    ASSERT_TRUE(peer) << "lib3ds cannot read " << path;
    LoadedScene loaded(peer.get());
    Scene* scene = loaded.scene.get();
    loadscene_3DS(scene, path.c_str());

    std::vector<Lib3dsNode*> nodes;
    collect_nodes(peer->nodes, &nodes);
    auto object_node = [&](const char* name) -> Lib3dsNode* {
        for (Lib3dsNode* n : nodes)
            if (n->type == LIB3DS_OBJECT_NODE && std::strcmp(n->name, name) == 0) return n;
        return nullptr;
    };

    // Meshes.
    int meshes = 0;
    for (Lib3dsMesh* m = peer->meshes; m; m = m->next) {
        ++meshes;
        SCOPED_TRACE(m->name);
        QZ_Object3D* o = our_object(scene, m->name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, OBJECT_MESH);
        ASSERT_EQ(o->vertex_count, int32_t(m->points));
        ASSERT_EQ(o->face_count, int32_t(m->faces));
        const Lib3dsNode* n = object_node(m->name);
        float pivot[3] = {0, 0, 0};
        if (n) std::memcpy(pivot, n->data.object.pivot, sizeof pivot);
        // Vertices: into the mesh's own frame by lib3ds's inverse of the
        // mesh matrix (three axes and the origin), then moved by the pivot,
        // axes exchanged. A matrix that mirrors makes lib3ds mirror the
        // mesh's own first axis as well; the engine keeps the plain inverse.
        const float(*a)[4] = m->matrix;
        Lib3dsMatrix inverse;
        lib3ds_matrix_copy(inverse, m->matrix);
        const float mirror = lib3ds_matrix_det(m->matrix) < 0 ? -1.0f : 1.0f;
        ASSERT_TRUE(lib3ds_matrix_inv(inverse));
        for (uint32_t i = 0; i < m->points; ++i) {
            float q[3];
            lib3ds_vector_transform(q, inverse, m->pointL[i].pos);
            q[0] *= mirror;
            expect_vec_near(o->positions[i], q[0] - pivot[0], q[2] - pivot[2], q[1] - pivot[1], "vertex");
        }
        expect_vec_near(o->position, a[3][0], a[3][2], a[3][1], "origin");
        for (uint32_t i = 0; i < m->faces; ++i) {
            const face& f = o->faces[i];
            EXPECT_EQ(f.a - o->vertices, m->faceL[i].points[0]);
            EXPECT_EQ(f.b - o->vertices, m->faceL[i].points[1]);
            EXPECT_EQ(f.c - o->vertices, m->faceL[i].points[2]);
            const char* ours = f.material ? f.material->name : "";
            EXPECT_STREQ(ours, m->faceL[i].material) << "face " << i;
        }
        if (m->texels) {
            ASSERT_EQ(o->mapcoord_count, int32_t(m->texels));
            for (uint32_t i = 0; i < m->texels; ++i) {
                EXPECT_EQ(o->mapcoords[i].u, m->texelL[i][0]);
                EXPECT_EQ(o->mapcoords[i].v, -m->texelL[i][1]);
            }
        } else {
            EXPECT_EQ(o->mapcoords, nullptr);
        }
        if (n) {
            EXPECT_EQ(our_count(o->pos_track.count), key_count(n->data.object.pos_track.keyL));
            EXPECT_EQ(our_count(o->rot_track.count), key_count(n->data.object.rot_track.keyL));
            EXPECT_EQ(our_count(o->scale_track.count), key_count(n->data.object.scl_track.keyL));
            expect_vec_near(o->pivot, pivot[0], pivot[2], pivot[1], "pivot");
            EXPECT_EQ(o->parent_id, int16_t(n->parent_id));
            if (o->pos_track.count > 0) {
                const Lib3dsLin3Key* k = n->data.object.pos_track.keyL;
                EXPECT_EQ(o->pos_track.keys[0].frame, k->tcb.frame);
                expect_vec_near(o->pos_track.keys[0].value, k->value[0], k->value[2], k->value[1], "pos key");
            }
            if (o->rot_track.count > 0) {
                float total = 0;
                int i = 0;
                for (const Lib3dsQuatKey* k = n->data.object.rot_track.keyL; k; k = k->next, ++i) {
                    total += k->angle;
                    EXPECT_EQ(o->rot_track.keys[i].frame, k->tcb.frame);
                    EXPECT_EQ(o->rot_track.keys[i].rotation.w, k->angle);
                    EXPECT_EQ(o->rot_track.keys[i].rotation.y, k->axis[2]);
                    EXPECT_FLOAT_EQ(o->rot_track.keys[i].total_angle, total);
                }
            }
        }
    }
    int our_meshes = 0, dummies = 0;
    for (int i = 0; i < scene->object_count; ++i) {
        if (scene->objects[i]->kind == OBJECT_MESH) ++our_meshes;
        if (scene->objects[i]->kind == OBJECT_DUMMY) ++dummies;
    }
    EXPECT_EQ(our_meshes, meshes);
    int peer_dummies = 0;
    for (Lib3dsNode* n : nodes)
        if (n->type == LIB3DS_OBJECT_NODE && std::strcmp(n->name, "$$$DUMMY") == 0) ++peer_dummies;
    EXPECT_EQ(dummies, peer_dummies);

    // Cameras, in file order in both.
    int cameras = 0;
    for (Lib3dsCamera* c = peer->cameras; c; c = c->next, ++cameras) {
        SCOPED_TRACE(c->name);
        const int i = camera_index(scene, c->name);
        ASSERT_GE(i, 0);
        const camera& ours = scene->cameras[i];
        expect_vec_near(ours.position, c->position[0], c->position[2], c->position[1], "camera position");
        expect_vec_near(ours.target, c->target[0], c->target[2], c->target[1], "camera target");
        EXPECT_EQ(ours.roll, c->roll);
        // lib3ds gives 2400 / lens for every lens; the stock lenses differ.
        const float lens = 2400.0f / c->fov;
        const float stock[][2] = {{15, 115}, {20, 660.0f / 7}, {24, 84}, {28, 840.0f / 11}, {35, 63},
                                  {50, 46},  {85, 28},         {135, 18}, {200, 12}};
        float fov = c->fov;
        for (const auto& s : stock)
            if (std::fabs(lens - s[0]) < 1e-3f) fov = s[1];
        EXPECT_NEAR(ours.half_fov, fov * 0.008726646f, 1e-5f);
        EXPECT_NEAR(ours.tan_half_fov, std::tan(fov * 0.008726646f), 1e-5f);
        for (Lib3dsNode* n : nodes) {
            if (std::strcmp(n->name, c->name) != 0) continue;
            if (n->type == LIB3DS_CAMERA_NODE) {
                EXPECT_EQ(our_count(ours.pos_track.count), key_count(n->data.camera.pos_track.keyL));
                EXPECT_EQ(our_count(ours.fov_track.count), key_count(n->data.camera.fov_track.keyL));
                EXPECT_EQ(our_count(ours.roll_track.count), key_count(n->data.camera.roll_track.keyL));
                if (ours.roll_track.count > 0) {
                    EXPECT_EQ(ours.roll_track.keys[0].value, n->data.camera.roll_track.keyL->value);
                }
            } else if (n->type == LIB3DS_TARGET_NODE) {
                EXPECT_EQ(our_count(ours.target_track.count), key_count(n->data.target.pos_track.keyL));
            }
        }
    }
    EXPECT_EQ(scene->camera_count, cameras);

    // Lights.
    int omnis = 0, spots = 0;
    for (Lib3dsLight* l = peer->lights; l; l = l->next) {
        SCOPED_TRACE(l->name);
        vec3 position, colour;
        if (l->spot_light) {
            ++spots;
            const int i = spot_index(scene, l->name);
            ASSERT_GE(i, 0);
            const spotlight& s = scene->spots[i];
            position = s.position;
            colour = s.colour;
            expect_vec_near(s.target, l->spot[0], l->spot[2], l->spot[1], "spot target");
            EXPECT_EQ(s.hotspot, l->hot_spot);
            EXPECT_EQ(s.falloff, l->fall_off);
        } else {
            ++omnis;
            const int i = omni_index(scene, l->name);
            ASSERT_GE(i, 0);
            position = scene->omnis[i].position;
            colour = scene->omnis[i].colour;
        }
        expect_vec_near(position, l->position[0], l->position[2], l->position[1], "light position");
        expect_vec_near(colour, l->color[0] * kLightScale, l->color[1] * kLightScale, l->color[2] * kLightScale,
                        "light colour");
        for (Lib3dsNode* n : nodes) {
            if (n->type != LIB3DS_LIGHT_NODE || std::strcmp(n->name, l->name) != 0) continue;
            const keytrack& pos = l->spot_light ? scene->spots[spot_index(scene, l->name)].pos_track
                                                : scene->omnis[omni_index(scene, l->name)].pos_track;
            const keytrack& col = l->spot_light ? scene->spots[spot_index(scene, l->name)].colour_track
                                                : scene->omnis[omni_index(scene, l->name)].colour_track;
            EXPECT_EQ(our_count(pos.count), key_count(n->data.light.pos_track.keyL));
            EXPECT_EQ(our_count(col.count), key_count(n->data.light.col_track.keyL));
        }
    }
    EXPECT_EQ(scene->omni_count, omnis);
    EXPECT_EQ(scene->spot_count, spots);

    // lib3ds reports 0 to 100 for a file without a keyframer; we count one frame.
    if (has_keyframer(path))
        EXPECT_EQ(scene->frame_count, peer->segment_to - peer->segment_from + 1);
    else
        EXPECT_EQ(scene->frame_count, 1);

    // Parents: our node counter against the file's node numbers.
    link_by_numbers(scene);
    for (int i = 0; i < scene->object_count; ++i) {
        const QZ_Object3D* o = scene->objects[i];
        if (o->kind != OBJECT_MESH) continue;
        const Lib3dsNode* n = object_node(o->name);
        if (!n) continue;
        const Lib3dsNode* p = n->parent;
        if (p && p->type == LIB3DS_OBJECT_NODE) {
            ASSERT_NE(o->parent, nullptr) << o->name;
            EXPECT_STREQ(o->parent->name, p->name);
        } else {
            EXPECT_EQ(o->parent, nullptr) << o->name;  // a camera parent links to no object
        }
    }
}

class Fixture3DS : public ::testing::TestWithParam<const char*> {};

TEST_P(Fixture3DS, MatchesLib3ds) { compare_with_lib3ds(std::string(MG_FIXTURES_DIR "/3ds/") + GetParam()); }

INSTANTIATE_TEST_SUITE_P(RealFiles, Fixture3DS,
                         ::testing::Values("CameraRollAnim.3ds", "CameraRollAnimWithChildObject.3ds",
                                           "RotatingCube.3DS", "TargetCameraAnim.3ds",
                                           "cube_with_diffuse_texture.3DS", "cubes_with_alpha.3DS", "fels.3ds",
                                           "test1.3ds"));

// Every vertex of every object as loaded, bit for bit: FNV-1a over the
// bits of the stored positions in table order.
uint64_t vertex_digest(const Scene* scene) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < scene->object_count; ++i) {
        const QZ_Object3D* o = scene->objects[i];
        for (int32_t v = 0; v < o->vertex_count; ++v) {
            uint32_t bits[3];
            std::memcpy(bits, &o->positions[v], sizeof bits);
            for (uint32_t word : bits)
                for (int k = 0; k < 4; ++k) {
                    h ^= (word >> (8 * k)) & 0xFF;
                    h *= 1099511628211ull;
                }
        }
    }
    return h;
}

// The files whose mesh matrices have orthonormal axes keep the vertex
// numbers they had when the reader projected vertices on the axes.
TEST(RealFiles3DS, OrthonormalMeshMatricesKeepTheirVertexNumbers) {
    struct Case {
        const char* file;
        uint64_t digest;
    };
    const Case cases[] = {
        {"CameraRollAnim.3ds", 0xc83a45a0ae1cbc65ull},
        {"CameraRollAnimWithChildObject.3ds", 0x98e4161a44572b79ull},
        {"RotatingCube.3DS", 0x3124e9311ea09f61ull},
        {"TargetCameraAnim.3ds", 0xc83a45a0ae1cbc65ull},
        {"cube_with_diffuse_texture.3DS", 0x19d417619d8881b3ull},
        {"cubes_with_alpha.3DS", 0x99db335a0f2817e3ull},
        {"fels.3ds", 0x398453c8bf3b7307ull},
    };
    for (const Case& c : cases) {
        const std::string path = std::string(MG_FIXTURES_DIR "/3ds/") + c.file;
        Lib3dsPtr peer(lib3ds_file_load(path.c_str()));
        ASSERT_TRUE(peer) << path;
        LoadedScene loaded(peer.get());
        loadscene_3DS(loaded.scene.get(), path.c_str());
        EXPECT_EQ(vertex_digest(loaded.scene.get()), c.digest) << c.file;
    }
}

// A scene with what the real files lack: omni and spot lights with tracks,
// a camera with a stock lens, dummies, a pivot and a child of a dummy.
TEST(HandMade3DS, LightsAndDummiesMatchLib3ds) {
    const Bytes file = lights_and_dummies_3ds();
    const TempFile written(file);
    compare_with_lib3ds(written.path);

    // What lib3ds does not show: the dummy and its child.
    Scene* scene = new Scene;
    loadscene_3DS(scene, written.path);
    ASSERT_EQ(scene->object_count, 2);
    const QZ_Object3D* dummy = scene->objects[1];
    EXPECT_EQ(dummy->kind, OBJECT_DUMMY);
    EXPECT_STREQ(dummy->name, "$$$DUMMY");
    EXPECT_EQ(dummy->node_id, 0);
    EXPECT_EQ(dummy->parent_id, -1);
    EXPECT_EQ(dummy->pos_track.count, 2);
    EXPECT_EQ(dummy->rot_track.count, 1);
    EXPECT_EQ(dummy->scale_track.count, 1);
    EXPECT_EQ(scene->objects[0]->node_id, 1);
    EXPECT_EQ(scene->objects[0]->parent_id, 0);
    link_by_numbers(scene);
    EXPECT_EQ(scene->objects[0], dummy);
    EXPECT_EQ(scene->objects[1]->parent, dummy);
    free_scene_file_data(scene);
    delete scene;
}

// Mesh matrices as modellers write them: the vertices come into the mesh's
// own frame by the inverse, as lib3ds inverts them; a pivot and a node
// with its tracks on one of them.
TEST(HandMade3DS, ScaledShearedAndMirroredMeshMatricesMatchLib3ds) {
    struct Case {
        const char* name;
        V3 a1, a2, a3, origin;
    };
    const float c = 0.8660254f, s = 0.5f;  // 30 degrees about the third axis
    const Case cases[] = {
        {"Uniform", {0.1f * c, 0.1f * s, 0}, {-0.1f * s, 0.1f * c, 0}, {0, 0, 0.1f}, {4, -2, 7}},
        {"Stretched", {2, 0, 0}, {0, 0.5f, 0}, {0, 0, 3}, {-1, 1, 0}},
        {"Sheared", {1, 0, 0}, {0.4f, 1, 0}, {0.2f, -0.3f, 1.5f}, {0, 0, 10}},
        {"Mirrored", {-0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}, {3, 3, 3}},
    };
    std::vector<Bytes> objects;
    for (const Case& k : cases) {
        // Corners of a box placed by the matrix, so the mesh's own numbers
        // come out near +-1 and 2.
        std::vector<V3> vertices;
        for (const V3& local : {V3{1, 1, 2}, V3{-1, 1, 2}, V3{1, -1, 0}, V3{-1, -1, 0}}) {
            vertices.push_back({k.origin.x + local.x * k.a1.x + local.y * k.a2.x + local.z * k.a3.x,
                                k.origin.y + local.x * k.a1.y + local.y * k.a2.y + local.z * k.a3.y,
                                k.origin.z + local.x * k.a1.z + local.y * k.a2.z + local.z * k.a3.z});
        }
        objects.push_back(named_mesh(k.name, {vertex_list(vertices), face_list({{0, 1, 2}, {1, 3, 2}}),
                                              mesh_matrix(k.a1, k.a2, k.a3, k.origin)}));
    }
    const Bytes file = main_chunk({
        editor_of(objects),
        keyframer({frame_segment(0, 10),
                   node(0xB002, "Sheared", -1,
                        {chunk(0xB013, Bytes().f32s({0.5f, 0.25f, 1})), track(0xB020, {vkey(0, {0, 0, 10})}),
                         track(0xB022, {vkey(0, {1, 1, 1.5f})})})}),
    });
    const TempFile written(file);
    compare_with_lib3ds(written.path);

    // The box corners themselves, axes exchanged.
    Scene scene;
    loadscene_3DS(&scene, written.path);
    ASSERT_EQ(scene.object_count, 4);
    for (int i = 0; i < 4; ++i) {
        if (i == 2) continue;  // moved by its pivot
        SCOPED_TRACE(cases[i].name);
        expect_vec_near(scene.objects[i]->positions[0], 1, 2, 1, "corner 0");
        expect_vec_near(scene.objects[i]->positions[3], -1, 0, -1, "corner 3");
    }
    free_scene_file_data(&scene);
}

// ---------------------------------------------------------------- cameras

// The engine's view of a camera against lib3ds's camera matrix for an
// eye, target and roll in the file's axes: on points around the target,
// the engine's camera space (right, up, forward) must be lib3ds's
// (right, forward, up).
void expect_view_of_lib3ds(const camera& ours, const float eye[3], const float target[3], float roll_degrees) {
    Lib3dsMatrix m;
    Lib3dsVector e = {eye[0], eye[1], eye[2]}, t = {target[0], target[1], target[2]};
    lib3ds_matrix_camera(m, e, t, roll_degrees * 0.017453292f);
    const float offsets[][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {3, -7, 5}};
    for (const auto& o : offsets) {
        Lib3dsVector p = {t[0] + o[0], t[1] + o[1], t[2] + o[2]};
        float q[3];
        lib3ds_vector_transform(q, m, p);
        const vec3 world = {p[0], p[2], p[1]};
        vec3 v;
        mat4_transform(&ours.view, &world, &v);
        expect_vec_near(v, q[0], q[2], q[1], "camera space");
    }
}

// A 3DS file set up as the show sets it up.
struct SetUp3DS {
    TestScene s;
    explicit SetUp3DS(const char* path) {
        s.materials(0);
        loadscene_3DS(s.scene(), path);
        s.effect->scene.format = 0;
        s.effect->setup(1);
    }
};

// The roll track of a modeller's camera: lib3ds gives -32.2, -64.4 and
// -77.3 degrees at frames 50, 100 and 200 of CameraRollAnim.3ds.
TEST(RealFiles3DS, CameraRollsAsLib3dsEvaluatesIt) {
    for (const char* file : {"CameraRollAnim.3ds", "CameraRollAnimWithChildObject.3ds", "TargetCameraAnim.3ds"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(MG_FIXTURES_DIR "/3ds/") + file;
        Lib3dsPtr peer(lib3ds_file_load(path.c_str()));
        ASSERT_TRUE(peer);
        SetUp3DS ours(path.c_str());
        const char* name = peer->cameras->name;
        for (float frame : {0.0f, 25.0f, 50.0f, 100.0f, 120.0f, 200.0f}) {
            SCOPED_TRACE(frame);
            lib3ds_file_eval(peer.get(), frame);
            const Lib3dsNode* eye = lib3ds_file_node_by_name(peer.get(), name, LIB3DS_CAMERA_NODE);
            const Lib3dsNode* target = lib3ds_file_node_by_name(peer.get(), name, LIB3DS_TARGET_NODE);
            ASSERT_TRUE(eye && target);
            choose_camera(ours.s.scene(), frame);
            const camera& c = *ours.s.effect->scene.camera;
            update_camera(ours.s.scene()->camera, frame);
            // The roll alone: eye and target as the engine has them (its
            // splines and lib3ds's differ slightly on a moving camera).
            const float e[3] = {c.position.x, c.position.z, c.position.y};
            const float t[3] = {c.target.x, c.target.z, c.target.y};
            expect_view_of_lib3ds(c, e, t, eye->data.camera.roll);
        }
    }
}

// A bank in the camera chunk without a roll track is degrees, turned the
// way lib3ds turns it; so is a roll track's single key at frame 0.
TEST(HandMade3DS, CameraBankTurnsByItsDegreesAsInLib3ds) {
    struct Case {
        const char* name;
        float bank;
    };
    const Case cases[] = {{"Level", 0}, {"Bank30", 30}, {"BankMinus45", -45}, {"Bank200", 200}};
    std::vector<Bytes> objects;
    for (const Case& k : cases)
        objects.push_back(named(k.name, {camera_chunk({-20, -90, 30}, {5, 10, 0}, k.bank, 35)}));
    objects.push_back(named("Keyed", {camera_chunk({40, 0, 10}, {0, 0, 0}, 0, 35)}));
    objects.push_back(named_mesh("Box", {vertex_list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), face_list({{0, 1, 2}})}));
    const Bytes file = main_chunk({
        editor_of(objects),
        keyframer({frame_segment(0, 10),
                   node(0xB003, "Keyed", -1,
                        {track(0xB020, {vkey(0, {40, 0, 10})}), track(0xB024, {{0, 0, {}, {30}}})}),
                   node(0xB004, "Keyed", -1, {track(0xB020, {vkey(0, {0, 0, 0})})})}),
    });
    const TempFile written(file);
    Lib3dsPtr peer(lib3ds_file_load(written.path));
    ASSERT_TRUE(peer);
    SetUp3DS ours(written.path);
    lib3ds_file_eval(peer.get(), 0);
    for (Lib3dsCamera* c = peer->cameras; c; c = c->next) {
        SCOPED_TRACE(c->name);
        camera& mine = ours.s.effect->scene.cameras[camera_index(ours.s.scene(), c->name)];
        update_camera(&mine, 0);
        const Lib3dsNode* n = lib3ds_file_node_by_name(peer.get(), c->name, LIB3DS_CAMERA_NODE);
        expect_view_of_lib3ds(mine, c->position, c->target, n ? n->data.camera.roll : c->roll);
    }
}

}  // namespace

namespace {


// What our writer makes of a read scene, read by lib3ds: everything both
// readers take agrees, and the spline values of the keys arrive.
TEST(Writer3DSByLib3ds, WrittenSceneMatchesLib3ds) {
    const Bytes file = lights_and_dummies_3ds();
    Scene* scene = new Scene;
    loadscene_3DS_memory(scene, file.b.data(), file.size(), "hand-made");
    Writer3DS w;
    write_scene_3DS(scene, &w);
    Bytes written_bytes;
    written_bytes.b = w.bytes;
    const TempFile written(written_bytes);
    const std::string path = written.path;
    compare_with_lib3ds(path);

    Lib3dsPtr peer(lib3ds_file_load(path.c_str()));
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->segment_from, 0);
    EXPECT_EQ(peer->segment_to, 100);
    Lib3dsNode* cam = lib3ds_file_node_by_name(peer.get(), "Cam", LIB3DS_CAMERA_NODE);
    ASSERT_NE(cam, nullptr);
    const Lib3dsLin1Key* fov = cam->data.camera.fov_track.keyL;
    ASSERT_NE(fov, nullptr);
    EXPECT_EQ(fov->tcb.flags, 0x19);
    EXPECT_EQ(fov->tcb.tens, 0.5f);
    EXPECT_EQ(fov->tcb.ease_to, 0.25f);
    EXPECT_EQ(fov->tcb.ease_from, 0.75f);
    ASSERT_NE(fov->next, nullptr);
    EXPECT_EQ(fov->next->tcb.cont, -0.5f);
    EXPECT_EQ(fov->next->tcb.bias, 1.0f);
    EXPECT_EQ(fov->next->value, 30.0f);
    // The dummy keeps its instance name and is the wheel's parent.
    Lib3dsNode* wheel = lib3ds_file_node_by_name(peer.get(), "Wheel", LIB3DS_OBJECT_NODE);
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(wheel->parent, nullptr);
    EXPECT_STREQ(wheel->parent->name, "$$$DUMMY");
    free_scene_file_data(scene);
    delete scene;
}

}  // namespace

// Our 3DS reader against lib3ds on real files and on a hand-made scene
// with lights and dummies (the real files have none).
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assets/chunks_3ds.h"
#include "assets/reader_3ds.h"
#include "assets/writer_3ds.h"
#include "scene/scene.h"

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
        // Vertices: into the mesh's own frame by its matrix (rows: three
        // axes and the origin), then moved by the pivot, axes exchanged.
        const float(*a)[4] = m->matrix;
        for (uint32_t i = 0; i < m->points; ++i) {
            const float* p = m->pointL[i].pos;
            const float d[3] = {p[0] - a[3][0], p[1] - a[3][1], p[2] - a[3][2]};
            float q[3];
            for (int axis = 0; axis < 3; ++axis) q[axis] = a[axis][0] * d[0] + a[axis][1] * d[1] + a[axis][2] * d[2];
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

// A scene with what the real files lack: omni and spot lights with tracks,
// a camera with a stock lens, dummies, a pivot and a child of a dummy.
TEST(HandMade3DS, LightsAndDummiesMatchLib3ds) {
    const Bytes file = lights_and_dummies_3ds();
    char path[] = "/tmp/mg_reader_3ds_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, file.b.data(), file.size()), ssize_t(file.size()));
    close(fd);
    compare_with_lib3ds(path);

    // What lib3ds does not show: the dummy and its child.
    Scene* scene = new Scene;
    loadscene_3DS(scene, path);
    unlink(path);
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

}  // namespace

namespace {

std::string temporary_file(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/mg_writer_3ds_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    return path;
}

// What our writer makes of a read scene, read by lib3ds: everything both
// readers take agrees, and the spline values of the keys arrive.
TEST(Writer3DSByLib3ds, WrittenSceneMatchesLib3ds) {
    const Bytes file = lights_and_dummies_3ds();
    Scene* scene = new Scene;
    loadscene_3DS_memory(scene, file.b.data(), file.size(), "hand-made");
    Writer3DS w;
    write_scene_3DS(scene, &w);
    const std::string path = temporary_file(w.bytes);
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
    unlink(path.c_str());
    free_scene_file_data(scene);
    delete scene;
}

}  // namespace

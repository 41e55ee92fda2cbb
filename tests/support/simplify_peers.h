// simplify_peers.h - the models and the peer simplifier that the
// simplification tests and benchmark measure against: generated models of
// more than 30,000 faces, the meshes of the 3DS fixtures, and
// meshoptimizer's simplifier on the same arrays.
//
//   std::vector<PeerModel> models = peer_models(true);   // with the fixtures
//   SimplifyMesh theirs = meshopt_simplified(models[0].mesh, 1000);
#pragma once

#include <meshoptimizer.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/reader_3ds.h"
#include "render/simplify.h"
#include "scene/scene.h"
#include "scene_build.h"  // tools/mg-dataset

struct PeerModel {
    std::string name;
    SimplifyMesh mesh;
};

inline SimplifyMesh peer_mesh_of(const Mesh& m) {
    SimplifyMesh s;
    s.positions = m.p;
    for (const auto& f : m.f) s.corners.insert(s.corners.end(), {f[0], f[1], f[2]});
    s.maps = s.corners;  // one mapping pair per vertex
    s.materials.assign(m.m.begin(), m.m.end());
    return s;
}

// A sphere with ridges (about 32,000 faces) and a knobbly torus (32,768).
inline std::vector<PeerModel> generated_peer_models() {
    std::vector<PeerModel> out;
    Mesh ball = sphere(100, 160, 100, 0);
    displace(&ball, {0, 0, 0}, [](vec3 p) {
        return 6.0f * std::sin(p.x * 0.09f) * std::cos(p.y * 0.07f) + 3.0f * std::sin(p.z * 0.21f);
    });
    out.push_back({"ridged sphere", peer_mesh_of(ball)});
    Mesh ring = torus(80, 30, 256, 64, 0);
    displace(&ring, {0, 0, 0}, [](vec3 p) { return 4.0f * std::sin(p.x * 0.15f) * std::sin(p.z * 0.15f); });
    out.push_back({"knobbly torus", peer_mesh_of(ring)});
    return out;
}

// Every mesh object of the 3DS fixtures with at least 40 faces.
inline std::vector<PeerModel> fixture_peer_models() {
    std::vector<PeerModel> out;
    for (const char* file : {"fels.3ds", "test1.3ds", "cubes_with_alpha.3DS", "CameraRollAnimWithChildObject.3ds"}) {
        Scene* scene = new Scene;
        const std::string path = std::string(MG_FIXTURES_DIR) + "/3ds/" + file;
        if (loadscene_3DS(scene, path.c_str()).ok) {
            for (int i = 0; i < scene->object_count; ++i) {
                const QZ_Object3D* o = scene->objects[i];
                if (o->kind != OBJECT_MESH || o->face_count < 40) continue;
                out.push_back({std::string(file) + " " + o->name, simplify_mesh_of(o)});
            }
        }
        free_scene(scene);
        delete scene;
    }
    return out;
}

// meshoptimizer's result for the same vertices (welded by position, as it
// does by itself when given the position remap).
inline SimplifyMesh meshopt_simplified(const SimplifyMesh& mesh, int target_faces) {
    std::vector<unsigned> indices(mesh.corners.begin(), mesh.corners.end());
    std::vector<unsigned> out(indices.size());
    const size_t count = meshopt_simplify(out.data(), indices.data(), indices.size(), &mesh.positions[0].x,
                                          mesh.positions.size(), sizeof(vec3), size_t(target_faces) * 3, 1.0f, 0,
                                          nullptr);
    SimplifyMesh s;
    s.positions = mesh.positions;
    s.corners.assign(out.begin(), out.begin() + long(count));
    return s;
}

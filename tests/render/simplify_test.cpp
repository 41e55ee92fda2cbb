#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "render/simplify.h"
#include "support/simplify_peers.h"

namespace {

// An n x n grid of squares in the plane z = 0, two faces each, facing +z;
// the left half in material 0, the right in 1 when two_materials.
SimplifyMesh grid(int n, bool two_materials) {
    SimplifyMesh m;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) m.positions.push_back({float(x), float(y), 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            m.corners.insert(m.corners.end(), {a, b, d, a, d, c});
            const int mat = two_materials && x >= n / 2 ? 1 : 0;
            m.materials.insert(m.materials.end(), {mat, mat});
        }
    return m;
}

vec3 normal_of(const SimplifyMesh& m, int f) {
    const vec3 a = m.positions[size_t(m.corners[size_t(3 * f)])], b = m.positions[size_t(m.corners[size_t(3 * f + 1)])],
               c = m.positions[size_t(m.corners[size_t(3 * f + 2)])];
    const vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Faces per edge of welded positions.
std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edge_faces(const SimplifyMesh& m) {
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
    for (int f = 0; f < m.face_count(); ++f)
        for (int k = 0; k < 3; ++k) {
            const vec3 a = m.positions[size_t(m.corners[size_t(3 * f + k)])];
            const vec3 b = m.positions[size_t(m.corners[size_t(3 * f + (k + 1) % 3)])];
            auto ta = std::make_tuple(a.x, a.y, a.z), tb = std::make_tuple(b.x, b.y, b.z);
            ++edges[{std::min(ta, tb), std::max(ta, tb)}];
        }
    return edges;
}

}  // namespace

TEST(Simplify, FlatGridFallsToAFewFacesAndKeepsItsOutlineAndMaterialLine) {
    for (bool two : {false, true}) {
        SimplifyMesh m = grid(16, two);
        const SimplifyReport r = simplify_mesh(&m, 8);
        EXPECT_EQ(r.faces_before, 512);
        EXPECT_LE(r.faces_after, two ? 16 : 8) << two;
        EXPECT_LT(r.max_error, 1e-3);
        double area = 0;
        for (int f = 0; f < m.face_count(); ++f) {
            const vec3 n = normal_of(m, f);
            EXPECT_GT(n.z, 0) << "face " << f << " turned over";
            area += 0.5 * n.z;
            // No face crosses the material line x = 8.
            if (two) {
                for (int k = 0; k < 3; ++k) {
                    const float x = m.positions[size_t(m.corners[size_t(3 * f + k)])].x;
                    EXPECT_TRUE(m.materials[size_t(f)] == 0 ? x <= 8.001f : x >= 7.999f) << f;
                }
            }
        }
        EXPECT_NEAR(area, 256.0, 1e-3) << "the outline moved";
        for (const auto& [edge, count] : edge_faces(m)) EXPECT_LE(count, 2);
    }
}

TEST(Simplify, DegenerateAndNonManifoldInputIsHandled) {
    SimplifyMesh m = grid(8, false);
    const int n = int(m.positions.size());
    // A fin: two faces on the grid's middle edge (0..1 along x at y = 4) make it non-manifold.
    const int a = 4 * 9 + 4, b = a + 1;
    m.positions.push_back({4.5f, 4, 3});
    m.positions.push_back({4.5f, 4, -3});
    m.corners.insert(m.corners.end(), {a, b, n, b, a, n + 1});
    // Repeated corners, an index outside the vertices, and a copy of a vertex's position.
    m.corners.insert(m.corners.end(), {0, 0, 1, 2, 3, 999, 5, 6, 5});
    m.materials.assign(size_t(m.face_count()), 0);
    const vec3 fin_a = m.positions[size_t(a)], fin_b = m.positions[size_t(b)];
    const SimplifyReport r = simplify_mesh(&m, 10);
    EXPECT_EQ(r.faces_before, 128 + 2);
    EXPECT_LT(r.faces_after, 60);
    // The fin's edge stays where it was.
    EXPECT_EQ(m.positions[size_t(a)].x, fin_a.x);
    EXPECT_EQ(m.positions[size_t(b)].x, fin_b.x);
    for (int32_t c : m.corners) EXPECT_TRUE(c >= 0 && c < int(m.positions.size()));
    EXPECT_EQ(m.materials.size(), size_t(m.face_count()));
}

TEST(Simplify, MappingSeamOfSplitVerticesStaysOnItsLine) {
    // A grid whose column x = 4 is split into two vertices (a 3DS seam):
    // faces left of it use one copy, faces right of it the other.
    SimplifyMesh m = grid(8, false);
    m.maps.clear();
    const int n = int(m.positions.size());
    for (int y = 0; y <= 8; ++y) m.positions.push_back({4, float(y), 0});
    for (int f = 0; f < m.face_count(); ++f) {
        bool right = false;
        for (int k = 0; k < 3; ++k) right |= m.positions[size_t(m.corners[size_t(3 * f + k)])].x > 4;
        for (int k = 0; k < 3; ++k) {
            int32_t& c = m.corners[size_t(3 * f + k)];
            if (right && c % 9 == 4) c = n + c / 9;
        }
    }
    m.maps = m.corners;
    simplify_mesh(&m, 20);
    for (int f = 0; f < m.face_count(); ++f)
        for (int k = 0; k < 3; ++k) {
            const int32_t c = m.corners[size_t(3 * f + k)];
            if (c >= n || c % 9 == 4) {
                EXPECT_NEAR(m.positions[size_t(c)].x, 4.0f, 1e-3f) << c;
            }
            EXPECT_EQ(m.maps[size_t(3 * f + k)], c);  // vertex and mapping pair travel together
        }
}

// At 50 %, 25 % and 10 % of the faces of every peer model, the result is no
// further from the original than meshoptimizer's.
TEST(Simplify, NoFurtherFromTheOriginalThanMeshoptimizer) {
    std::vector<PeerModel> models = generated_peer_models();
    for (PeerModel& p : fixture_peer_models()) models.push_back(std::move(p));
    ASSERT_GE(models.size(), 3u);
    for (const PeerModel& model : models) {
        const int faces = model.mesh.face_count();
        for (int percent : {50, 25, 10}) {
            const int target = std::max(4, faces * percent / 100);
            SimplifyMesh ours = model.mesh;
            simplify_mesh(&ours, target);
            const SimplifyMesh theirs = meshopt_simplified(model.mesh, target);
            // Compared at equal counts: whoever stopped above the target sets it.
            const SurfaceDistance d_ours = surface_distance(model.mesh, ours, 8000);
            const SurfaceDistance d_theirs = surface_distance(model.mesh, theirs, 8000);
            SCOPED_TRACE(model.name + " at " + std::to_string(percent) + "%");
            EXPECT_LE(ours.face_count(), std::max(target + 1, theirs.face_count()));
            EXPECT_LE(d_ours.mean, d_theirs.mean * 1.0001 + 1e-7);
            EXPECT_LE(d_ours.max, d_theirs.max * 1.0001 + 1e-7);
        }
    }
}

// The SSE2 lanes and the plain path (the page build's) give the same bits:
// on the peer models, and on meshes with locked vertices, borders and seams.
TEST(Simplify, PlainPathGivesTheSameResult) {
    std::vector<PeerModel> models = generated_peer_models();
    for (PeerModel& p : fixture_peer_models()) models.push_back(std::move(p));
    models.push_back({"two-material grid", grid(16, true)});
    SimplifyMesh fin = grid(8, false);
    const int n = int(fin.positions.size());
    fin.positions.push_back({4.5f, 4, 3});
    fin.corners.insert(fin.corners.end(), {40, 41, n});
    fin.materials.clear();
    models.push_back({"grid with a fin", fin});
    for (const PeerModel& model : models) {
        for (int percent : {50, 10}) {
            SCOPED_TRACE(model.name + " at " + std::to_string(percent) + "%");
            const int target = std::max(4, model.mesh.face_count() * percent / 100);
            SimplifyMesh lanes = model.mesh, plain = model.mesh;
            const SimplifyReport a = simplify_mesh(&lanes, target), b = simplify_mesh_plain(&plain, target);
            EXPECT_EQ(a.faces_after, b.faces_after);
            EXPECT_EQ(a.max_error, b.max_error);
            EXPECT_EQ(lanes.corners, plain.corners);
            EXPECT_EQ(lanes.maps, plain.maps);
            EXPECT_EQ(lanes.materials, plain.materials);
            ASSERT_EQ(lanes.positions.size(), plain.positions.size());
            for (size_t i = 0; i < lanes.positions.size(); ++i) {
                EXPECT_EQ(lanes.positions[i].x, plain.positions[i].x) << i;
                EXPECT_EQ(lanes.positions[i].y, plain.positions[i].y) << i;
                EXPECT_EQ(lanes.positions[i].z, plain.positions[i].z) << i;
            }
        }
    }
}

TEST(SurfaceDistance, ZeroForTheSameSurfaceAndTheOffsetForAMovedOne) {
    const SimplifyMesh a = grid(4, false);
    EXPECT_NEAR(surface_distance(a, a).max, 0.0, 1e-9);
    SimplifyMesh b = a;
    for (vec3& p : b.positions) p.z += 0.5f;
    const SurfaceDistance d = surface_distance(a, b);
    const double diagonal = std::sqrt(32.0);
    EXPECT_NEAR(d.mean, 0.5 / diagonal, 1e-6);
    EXPECT_NEAR(d.max, 0.5 / diagonal, 1e-6);
}

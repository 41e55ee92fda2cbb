// simplify.h - bringing a mesh down to a face budget by edge collapses.
//
// Each vertex carries the error quadric of the planes of its faces (by
// area), plus constraint planes across open borders, material borders and
// mapping seams (by weight), so that collapses keep those lines. Collapses
// go cheapest first, in passes: each pass costs the edges whose ends moved
// in the pass before, sorts them all and makes the cheapest that share no
// vertex. The place of each is solved from the general 4 x 4 quadric (in
// closed form), or, when that matrix is singular (or its answer lies far
// off the edge), the best of the two ends and the midpoint. A collapse that
// would turn a face over, or leave an edge with more than two faces (or
// join two borders through the inside), is not made. Vertices that share a
// position are one vertex to the collapses (3DS files split vertices at
// seams); edges with more than two faces keep their vertices where they
// are; faces with repeated corners are dropped.
//
//   SimplifyMesh mesh = simplify_mesh_of(object);   // or fill the arrays
//   SimplifyReport r = simplify_mesh(&mesh, 1000);
//   simplify_apply(object, mesh);                   // before mesh preparation
//   SurfaceDistance d = surface_distance(before, mesh);
//
// Set-up and tool time only: it allocates freely.
#pragma once

#include <cstdint>
#include <vector>

#include "math/vec.h"

struct QZ_Object3D;

struct SimplifyMesh {
    std::vector<vec3> positions;     // per vertex
    std::vector<int32_t> corners;    // three vertex indices per face
    std::vector<int32_t> maps;       // three mapping indices per face, or empty
    std::vector<int32_t> materials;  // one per face, or empty
    int face_count() const { return int(corners.size() / 3); }
};

struct SimplifyWeights {
    float border = 8;    // open borders
    float material = 8;  // edges between faces of two materials
    float seam = 4;      // edges whose two faces map their ends differently
};

struct SimplifyReport {
    int faces_before = 0;  // after dropping faces with repeated corners
    int faces_after = 0;
    double max_error = 0;  // square root of the largest quadric error paid
};

// Collapses until at most target_faces faces are left or no collapse is
// allowed. Moves vertices (positions) and rewrites the face arrays; vertices
// no face uses any more stay in positions.
SimplifyReport simplify_mesh(SimplifyMesh* mesh, int target_faces, const SimplifyWeights& weights = {});
// The same without SSE2 lanes (as in builds without SSE2): the same result.
SimplifyReport simplify_mesh_plain(SimplifyMesh* mesh, int target_faces, const SimplifyWeights& weights = {});

// The arrays of a mesh object: its vertices, faces, mapping indices (the
// face's pairs in mapcoords, or the vertex's index for a 3DS object whose
// faces are not linked yet) and material numbers (index in materials, -1 none).
SimplifyMesh simplify_mesh_of(const QZ_Object3D* object);
// Replaces the object's vertices and faces by those of mesh (only the
// vertices its faces use, in their order; the mapping pairs likewise).
void simplify_apply(QZ_Object3D* object, const SimplifyMesh& mesh);

// Sampled two-sided distance between two surfaces, relative to the
// diagonal of a's bounding box: points spread over each surface by area
// (about `samples` per surface, from a fixed seed, plus every corner), the
// distance of each to the nearest point of the other surface.
struct SurfaceDistance {
    double mean = 0;
    double max = 0;
};
SurfaceDistance surface_distance(const SimplifyMesh& a, const SimplifyMesh& b, int samples = 20000);

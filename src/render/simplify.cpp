#include "render/simplify.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/scene.h"

namespace {

struct dvec {
    double x, y, z;
};
dvec d_of(const vec3& v) { return {v.x, v.y, v.z}; }
dvec operator-(const dvec& a, const dvec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
dvec operator+(const dvec& a, const dvec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
dvec operator*(const dvec& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(const dvec& a, const dvec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dvec cross(const dvec& a, const dvec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const dvec& a) { return std::sqrt(dot(a, a)); }

// A symmetric 4 x 4 quadric: the upper triangle, row by row.
struct Quadric {
    double q[10] = {};  // a11 a12 a13 a14 a22 a23 a24 a33 a34 a44

    void add_plane(const dvec& n, double d, double weight) {
        const double p[4] = {n.x, n.y, n.z, d};
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j) q[k++] += weight * p[i] * p[j];
    }
    void add(const Quadric& o) {
        for (int i = 0; i < 10; ++i) q[i] += o.q[i];
    }
    double error(const dvec& v) const {
        const double x = v.x, y = v.y, z = v.z;
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
               2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
};

// The point where the gradient of the quadric is zero: the 4 x 4 system
// [A b; 0 0 0 1] x = (0 0 0 1), by elimination with partial pivoting.
// False when a pivot is negligible against the matrix's size.
bool solve_quadric(const Quadric& Q, dvec* out) {
    const double* q = Q.q;
    double m[4][5] = {{q[0], q[1], q[2], q[3], 0},
                      {q[1], q[4], q[5], q[6], 0},
                      {q[2], q[5], q[7], q[8], 0},
                      {0, 0, 0, 1, 1}};
    double scale = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) scale = std::max(scale, std::fabs(m[i][j]));
    if (!(scale > 0)) return false;
    const double tiny = scale * 1e-9;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        if (std::fabs(m[pivot][col]) < tiny) return false;
        if (pivot != col)
            for (int k = 0; k < 5; ++k) std::swap(m[pivot][k], m[col][k]);
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = m[r][col] / m[col][col];
            if (f == 0) continue;
            for (int k = col; k < 5; ++k) m[r][k] -= f * m[col][k];
        }
    }
    *out = {m[0][4] / m[0][0], m[1][4] / m[1][1], m[2][4] / m[2][2]};
    return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
}

struct Candidate {
    float cost;
    int32_t u, v;  // u goes, v stays
    uint32_t stamp_u, stamp_v;
    float x, y, z;
};
bool cheaper_last(const Candidate& a, const Candidate& b) { return a.cost > b.cost; }

struct Collapser {
    SimplifyMesh* mesh;
    int faces;                       // alive
    std::vector<int32_t> weld;       // vertex -> welded vertex
    std::vector<dvec> pos;           // per welded vertex
    std::vector<Quadric> quadric;
    std::vector<uint8_t> locked, border, gone;
    std::vector<uint32_t> stamp, mark;
    uint32_t mark_now = 0;
    std::vector<int32_t> wc;         // welded corners, 3 per face
    std::vector<uint8_t> face_alive;
    std::vector<int32_t> head, next; // per welded vertex: list of its corners
    std::vector<Candidate> heap;
    std::vector<int32_t> scratch_u, scratch_v, scratch_w;
    double max_cost = 0;

    int corner_face(int c) const { return c / 3; }

    // Gathers the live corners of w into scratch (and relinks its list without the dead ones).
    void live_corners(int w, std::vector<int32_t>& scratch) {
        scratch.clear();
        int32_t* link = &head[size_t(w)];
        while (*link >= 0) {
            const int c = *link;
            if (face_alive[size_t(c / 3)] && wc[size_t(c)] == w) {
                scratch.push_back(c);
                link = &next[size_t(c)];
            } else {
                *link = next[size_t(c)];
            }
        }
    }

    bool place(int u, int v, dvec* p, double* cost) {
        if (locked[size_t(u)] && locked[size_t(v)]) return false;
        Quadric q = quadric[size_t(u)];
        q.add(quadric[size_t(v)]);
        const dvec a = pos[size_t(u)], b = pos[size_t(v)];
        if (locked[size_t(u)] || locked[size_t(v)]) {
            *p = locked[size_t(u)] ? a : b;
            *cost = q.error(*p);
            return true;
        }
        dvec best = (a + b) * 0.5;
        double best_cost = q.error(best);
        const double ea = q.error(a), eb = q.error(b);
        if (ea < best_cost) best = a, best_cost = ea;
        if (eb < best_cost) best = b, best_cost = eb;
        dvec s;
        if (solve_quadric(q, &s)) {
            const dvec mid = (a + b) * 0.5;
            const double reach = length(b - a);
            const double es = q.error(s);
            if (length(s - mid) <= reach && es <= best_cost) best = s, best_cost = es;
        }
        *p = best;
        *cost = std::max(0.0, best_cost);
        return true;
    }

    void push(int u, int v) {
        dvec p;
        double cost;
        if (!place(u, v, &p, &cost)) return;
        // The vertex that stays is the locked one, if any.
        if (locked[size_t(u)]) std::swap(u, v);
        heap.push_back({float(cost), u, v, stamp[size_t(u)], stamp[size_t(v)], float(p.x), float(p.y), float(p.z)});
        std::push_heap(heap.begin(), heap.end(), cheaper_last);
    }

    // Pushes every edge of w.
    void push_edges(int w) {
        live_corners(w, scratch_w);
        ++mark_now;
        for (int c : scratch_w) {
            const int f = c / 3;
            for (int k = 0; k < 3; ++k) {
                const int o = wc[size_t(3 * f + k)];
                if (o == w || mark[size_t(o)] == mark_now) continue;
                mark[size_t(o)] = mark_now;
                push(w, o);
            }
        }
    }

    bool try_collapse(const Candidate& cand) {
        const int u = cand.u, v = cand.v;
        const dvec p{cand.x, cand.y, cand.z};
        std::vector<int32_t>& cu = scratch_u;
        std::vector<int32_t>& cv = scratch_v;
        live_corners(u, cu);
        live_corners(v, cv);
        // Faces around the edge, and the neighbours u and v share.
        int shared = 0;
        ++mark_now;
        const uint32_t of_u = mark_now;
        for (int c : cu) {
            const int f = c / 3;
            for (int k = 0; k < 3; ++k) {
                const int o = wc[size_t(3 * f + k)];
                if (o == v) ++shared;
                if (o != u) mark[size_t(o)] = of_u;
            }
        }
        if (shared == 0 || shared > 2) return false;
        int common = 0;
        ++mark_now;
        for (int c : cv) {
            const int f = c / 3;
            for (int k = 0; k < 3; ++k) {
                const int o = wc[size_t(3 * f + k)];
                if (o != v && o != u && mark[size_t(o)] == of_u) {
                    mark[size_t(o)] = mark_now;
                    ++common;
                }
            }
        }
        if (common != shared) return false;
        if (shared == 2 && border[size_t(u)] && border[size_t(v)]) return false;
        // No face may turn over or lose its area.
        for (const auto* list : {&cu, &cv}) {
            for (int c : *list) {
                const int f = c / 3;
                const int32_t* w = &wc[size_t(3 * f)];
                if ((w[0] == u || w[1] == u || w[2] == u) && (w[0] == v || w[1] == v || w[2] == v)) continue;
                dvec before[3], after[3];
                for (int k = 0; k < 3; ++k) {
                    before[k] = pos[size_t(w[k])];
                    after[k] = (w[k] == u || w[k] == v) ? p : before[k];
                }
                const dvec nb = cross(before[1] - before[0], before[2] - before[0]);
                const dvec na = cross(after[1] - after[0], after[2] - after[0]);
                const double lb = length(nb), la = length(na);
                if (!(la > 1e-12 * lb) || dot(nb, na) < 0.2 * lb * la) return false;
            }
        }
        collapse(u, v, p, cu);
        max_cost = std::max(max_cost, double(cand.cost));
        return true;
    }

    void collapse(int u, int v, const dvec& p, const std::vector<int32_t>& cu) {
        std::vector<int32_t>& corners = mesh->corners;
        std::vector<int32_t>& maps = mesh->maps;
        const bool mapped = !maps.empty();
        // Attribute pairs across the faces that go: u's (vertex, map) -> v's.
        struct Pair {
            int32_t from_v, from_m, to_v, to_m;
        };
        Pair pairs[16];
        int pair_count = 0;
        for (int c : cu) {
            const int f = c / 3;
            const int32_t* w = &wc[size_t(3 * f)];
            for (int k = 0; k < 3; ++k) {
                if (w[k] != v) continue;
                if (pair_count < 16)
                    pairs[pair_count++] = {corners[size_t(c)], mapped ? maps[size_t(c)] : -1,
                                           corners[size_t(3 * f + k)], mapped ? maps[size_t(3 * f + k)] : -1};
                face_alive[size_t(f)] = 0;
                --faces;
            }
        }
        for (int c : cu) {
            const int f = c / 3;
            if (!face_alive[size_t(f)]) continue;
            wc[size_t(c)] = v;
            const int32_t ov = corners[size_t(c)], om = mapped ? maps[size_t(c)] : -1;
            int best = 0;
            for (int i = 0; i < pair_count; ++i) {
                if (pairs[i].from_v == ov && pairs[i].from_m == om) { best = i; break; }
                if (pairs[i].from_v == ov) best = i;
            }
            corners[size_t(c)] = pairs[best].to_v;
            if (mapped) maps[size_t(c)] = pairs[best].to_m;
        }
        // u's corners join v's list.
        int32_t tail = head[size_t(u)];
        if (tail >= 0) {
            while (next[size_t(tail)] >= 0) tail = next[size_t(tail)];
            next[size_t(tail)] = head[size_t(v)];
            head[size_t(v)] = head[size_t(u)];
        }
        head[size_t(u)] = -1;
        gone[size_t(u)] = 1;
        pos[size_t(v)] = p;
        quadric[size_t(v)].add(quadric[size_t(u)]);
        border[size_t(v)] |= border[size_t(u)];
        ++stamp[size_t(v)];
        ++stamp[size_t(u)];
        push_edges(v);
    }
};

}  // namespace

SimplifyReport simplify_mesh(SimplifyMesh* mesh, int target_faces, const SimplifyWeights& weights) {
    SimplifyReport report;
    const int n = int(mesh->positions.size());
    int m = mesh->face_count();
    const bool mapped = mesh->maps.size() == mesh->corners.size();
    if (!mapped) mesh->maps.clear();
    const bool with_materials = int(mesh->materials.size()) == m;
    if (!with_materials) mesh->materials.clear();

    Collapser s;
    s.mesh = mesh;
    // One welded vertex per distinct position (an open-addressed table of the bits).
    const auto& P = mesh->positions;
    size_t table_size = 16;
    while (table_size < 2 * size_t(n)) table_size *= 2;
    std::vector<int32_t> table(table_size, -1);
    s.weld.assign(size_t(n), -1);
    int welded = 0;
    for (int i = 0; i < n; ++i) {
        const vec3& p = P[size_t(i)];
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof bits);
        for (uint32_t& b : bits)
            if (b == 0x80000000u) b = 0;  // -0 is 0
        size_t h = (bits[0] * 73856093u ^ bits[1] * 19349663u ^ bits[2] * 83492791u) & (table_size - 1);
        for (;; h = (h + 1) & (table_size - 1)) {
            const int32_t at = table[h];
            if (at < 0) {
                table[h] = i;
                s.weld[size_t(i)] = welded++;
                s.pos.push_back(d_of(p));
                break;
            }
            const vec3& q = P[size_t(at)];
            if (q.x == p.x && q.y == p.y && q.z == p.z) {
                s.weld[size_t(i)] = s.weld[size_t(at)];
                break;
            }
        }
    }
    const size_t W = size_t(welded);
    s.quadric.assign(W, Quadric{});
    s.locked.assign(W, 0);
    s.border.assign(W, 0);
    s.gone.assign(W, 0);
    s.stamp.assign(W, 0);
    s.mark.assign(W, 0);
    s.head.assign(W, -1);
    s.wc.assign(size_t(3 * m), -1);
    s.next.assign(size_t(3 * m), -1);
    s.face_alive.assign(size_t(m), 0);
    s.faces = 0;

    for (int f = 0; f < m; ++f) {
        int32_t w[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const int32_t c = mesh->corners[size_t(3 * f + k)];
            if (c < 0 || c >= n) { ok = false; break; }
            w[k] = s.weld[size_t(c)];
        }
        if (!ok || w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) continue;
        s.face_alive[size_t(f)] = 1;
        ++s.faces;
        for (int k = 0; k < 3; ++k) {
            s.wc[size_t(3 * f + k)] = w[k];
            s.next[size_t(3 * f + k)] = s.head[size_t(w[k])];
            s.head[size_t(w[k])] = 3 * f + k;
        }
        const dvec a = s.pos[size_t(w[0])], b = s.pos[size_t(w[1])], c = s.pos[size_t(w[2])];
        const dvec nrm = cross(b - a, c - a);
        const double len = length(nrm);
        if (len > 0) {
            const dvec un = nrm * (1 / len);
            for (int k = 0; k < 3; ++k) s.quadric[size_t(w[k])].add_plane(un, -dot(un, a), len * 0.5);
        }
    }
    report.faces_before = s.faces;

    // Edges: for each welded vertex, the edges to higher vertices, grouped
    // by the other end; corner: 3 * face + the index of the edge's first end.
    struct EdgeRec {
        int32_t lo, hi, corner, other, count;  // other: a second face's corner
    };
    std::vector<EdgeRec> edges;
    edges.reserve(size_t(2 * s.faces));
    std::vector<std::pair<int32_t, int32_t>> local;
    for (int w = 0; w < welded; ++w) {
        local.clear();
        for (int c = s.head[size_t(w)]; c >= 0; c = s.next[size_t(c)]) {
            const int f = c / 3, k = c % 3;
            const int after = 3 * f + (k + 1) % 3, before = 3 * f + (k + 2) % 3;
            if (s.wc[size_t(after)] > w) local.push_back({s.wc[size_t(after)], c});
            if (s.wc[size_t(before)] > w) local.push_back({s.wc[size_t(before)], before});
        }
        std::sort(local.begin(), local.end());
        for (size_t i = 0; i < local.size();) {
            size_t j = i + 1;
            while (j < local.size() && local[j].first == local[i].first) ++j;
            edges.push_back({w, local[i].first, local[i].second, j - i > 1 ? local[i + 1].second : -1, int32_t(j - i)});
            i = j;
        }
    }
    auto attr = [&](int corner) {
        const int64_t m_index = mapped ? mesh->maps[size_t(corner)] : -1;
        return (int64_t(mesh->corners[size_t(corner)]) << 32) ^ (m_index & 0xFFFFFFFF);
    };
    // The end of corner c's edge that is welded vertex w: corner c or the next one.
    auto corner_at = [&](int c, int w) { return s.wc[size_t(c)] == w ? c : 3 * (c / 3) + (c % 3 + 1) % 3; };
    auto constrain = [&](const EdgeRec& e, double weight) {
        const int f = e.corner / 3;
        const dvec a = s.pos[size_t(e.lo)], b = s.pos[size_t(e.hi)];
        const dvec p0 = s.pos[size_t(s.wc[size_t(3 * f)])], p1 = s.pos[size_t(s.wc[size_t(3 * f + 1)])],
                   p2 = s.pos[size_t(s.wc[size_t(3 * f + 2)])];
        const dvec fn = cross(p1 - p0, p2 - p0);
        const dvec edge = b - a;
        dvec n = cross(edge, fn);
        const double len = length(n);
        if (!(len > 0)) return;
        n = n * (1 / len);
        const double w = weight * dot(edge, edge);
        s.quadric[size_t(e.lo)].add_plane(n, -dot(n, a), w);
        s.quadric[size_t(e.hi)].add_plane(n, -dot(n, a), w);
    };
    for (const EdgeRec& e : edges) {
        if (e.count == 1) {
            s.border[size_t(e.lo)] = s.border[size_t(e.hi)] = 1;
            constrain(e, weights.border);
        } else if (e.count > 2) {
            s.locked[size_t(e.lo)] = s.locked[size_t(e.hi)] = 1;
        } else {
            const int f0 = e.corner / 3, f1 = e.other / 3;
            double weight = 0;
            if (with_materials && mesh->materials[size_t(f0)] != mesh->materials[size_t(f1)])
                weight = weights.material;
            else if (attr(corner_at(e.corner, e.lo)) != attr(corner_at(e.other, e.lo)) ||
                     attr(corner_at(e.corner, e.hi)) != attr(corner_at(e.other, e.hi)))
                weight = weights.seam;
            if (weight > 0) {
                constrain(e, weight);
                EdgeRec second = e;
                second.corner = e.other;
                constrain(second, weight);
            }
        }
    }

    // Every edge once, cheapest first.
    s.heap.reserve(edges.size());
    for (const EdgeRec& e : edges) s.push(e.lo, e.hi);
    while (s.faces > target_faces && !s.heap.empty()) {
        std::pop_heap(s.heap.begin(), s.heap.end(), cheaper_last);
        const Candidate c = s.heap.back();
        s.heap.pop_back();
        if (s.gone[size_t(c.u)] || s.gone[size_t(c.v)] || s.stamp[size_t(c.u)] != c.stamp_u ||
            s.stamp[size_t(c.v)] != c.stamp_v)
            continue;
        s.try_collapse(c);
    }

    // Positions back to the vertices, live faces packed.
    for (int i = 0; i < n; ++i) {
        const dvec& p = s.pos[size_t(s.weld[size_t(i)])];
        mesh->positions[size_t(i)] = vec3{float(p.x), float(p.y), float(p.z)};
    }
    int out = 0;
    for (int f = 0; f < m; ++f) {
        if (!s.face_alive[size_t(f)]) continue;
        for (int k = 0; k < 3; ++k) {
            mesh->corners[size_t(3 * out + k)] = mesh->corners[size_t(3 * f + k)];
            if (mapped) mesh->maps[size_t(3 * out + k)] = mesh->maps[size_t(3 * f + k)];
        }
        if (with_materials) mesh->materials[size_t(out)] = mesh->materials[size_t(f)];
        ++out;
    }
    mesh->corners.resize(size_t(3 * out));
    if (mapped) mesh->maps.resize(size_t(3 * out));
    if (with_materials) mesh->materials.resize(size_t(out));
    report.faces_after = out;
    report.max_error = std::sqrt(s.max_cost);
    return report;
}

namespace {

// The distinct materials of an object's faces, in face order.
std::vector<Material*> face_materials(const QZ_Object3D* object) {
    std::vector<Material*> list;
    for (int f = 0; f < object->face_count; ++f) {
        Material* m = object->faces[f].material;
        if (m && std::find(list.begin(), list.end(), m) == list.end()) list.push_back(m);
    }
    return list;
}

bool maps_by_vertex(const QZ_Object3D* object) {
    return object->mapcoords && object->mapcoord_count == object->vertex_count &&
           (object->face_count == 0 || !object->faces[0].uva);
}

}  // namespace

SimplifyMesh simplify_mesh_of(const QZ_Object3D* object) {
    SimplifyMesh mesh;
    const int n = object->vertex_count, m = object->face_count;
    mesh.positions.assign(object->positions, object->positions + n);
    const std::vector<Material*> list = face_materials(object);
    const bool by_vertex = maps_by_vertex(object);
    const bool by_face = !by_vertex && object->mapcoords && m > 0 && object->faces[0].uva;
    mesh.corners.reserve(size_t(3 * m));
    for (int f = 0; f < m; ++f) {
        const face& fc = object->faces[f];
        const vertex* c[3] = {fc.a, fc.b, fc.c};
        const mapcoord* uv[3] = {fc.uva, fc.uvb, fc.uvc};
        for (int k = 0; k < 3; ++k) {
            const int32_t index = c[k] ? int32_t(c[k] - object->vertices) : -1;
            mesh.corners.push_back(index);
            if (by_vertex) mesh.maps.push_back(index);
            if (by_face) mesh.maps.push_back(uv[k] ? int32_t(uv[k] - object->mapcoords) : -1);
        }
        const auto it = std::find(list.begin(), list.end(), fc.material);
        mesh.materials.push_back(it == list.end() ? -1 : int32_t(it - list.begin()));
    }
    return mesh;
}

void simplify_apply(QZ_Object3D* object, const SimplifyMesh& mesh) {
    const std::vector<Material*> list = face_materials(object);
    const bool by_vertex = maps_by_vertex(object);
    const int n = object->vertex_count;
    std::vector<int32_t> new_index(size_t(n), -1);
    for (int32_t c : mesh.corners)
        if (c >= 0 && c < n) new_index[size_t(c)] = 0;
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (new_index[size_t(i)] == 0) new_index[size_t(i)] = count++;
    // Mapping pairs: per vertex (3DS) follow the vertices; per corner keep those used.
    mapcoord* old_maps = object->mapcoords;
    const int old_map_count = object->mapcoord_count;
    std::vector<mapcoord> maps;
    std::vector<int32_t> new_map(size_t(std::max(old_map_count, 0)), -1);
    if (by_vertex) {
        maps.resize(size_t(count));
        for (int i = 0; i < n; ++i)
            if (new_index[size_t(i)] >= 0) maps[size_t(new_index[size_t(i)])] = old_maps[i];
    } else if (old_maps && mesh.maps.size() == mesh.corners.size()) {
        for (int32_t c : mesh.maps)
            if (c >= 0 && c < old_map_count) new_map[size_t(c)] = 0;
        for (int i = 0; i < old_map_count; ++i)
            if (new_map[size_t(i)] == 0) {
                new_map[size_t(i)] = int32_t(maps.size());
                maps.push_back(old_maps[i]);
            }
    }
    delete[] object->vertices;
    delete[] object->screen;
    delete[] object->positions;
    delete[] object->view_positions;
    delete[] object->normals;
    delete[] object->faces;
    delete[] object->mapcoords;
    object->mapcoords = nullptr;
    object->mapcoord_count = 0;
    allocate_vertices(object, count);
    for (int i = 0; i < n; ++i)
        if (new_index[size_t(i)] >= 0) object->positions[new_index[size_t(i)]] = mesh.positions[size_t(i)];
    if (!maps.empty() || by_vertex) {
        object->mapcoord_count = int32_t(maps.size());
        object->mapcoords = new mapcoord[maps.size()];
        std::copy(maps.begin(), maps.end(), object->mapcoords);
    }
    const int m = mesh.face_count();
    allocate_faces(object, m);
    const bool corner_maps = !by_vertex && object->mapcoords && mesh.maps.size() == mesh.corners.size();
    for (int f = 0; f < m; ++f) {
        face& fc = object->faces[f];
        vertex** c[3] = {&fc.a, &fc.b, &fc.c};
        mapcoord** uv[3] = {&fc.uva, &fc.uvb, &fc.uvc};
        for (int k = 0; k < 3; ++k) {
            const int32_t i = mesh.corners[size_t(3 * f + k)];
            *c[k] = (i >= 0 && i < n) ? &object->vertices[new_index[size_t(i)]] : nullptr;
            if (corner_maps) {
                const int32_t mi = mesh.maps[size_t(3 * f + k)];
                *uv[k] = (mi >= 0 && mi < old_map_count) ? &object->mapcoords[new_map[size_t(mi)]] : nullptr;
            }
        }
        const int32_t mat = f < int(mesh.materials.size()) ? mesh.materials[size_t(f)] : -1;
        fc.material = (mat >= 0 && mat < int(list.size())) ? list[size_t(mat)] : nullptr;
    }
}

namespace {

// Nearest points on triangles through a uniform grid of cells.
struct TriangleGrid {
    std::vector<dvec> a, b, c;  // per triangle
    dvec lo{}, hi{};
    int nx = 1, ny = 1, nz = 1;
    double cell = 1;
    std::vector<int32_t> start, items;  // per cell: items[start[i] .. start[i + 1])
    std::vector<uint32_t> seen;
    uint32_t query = 0;

    int clampi(double v, int n) const { return std::max(0, std::min(n - 1, int(v))); }

    void build(const SimplifyMesh& mesh) {
        for (int f = 0; f < mesh.face_count(); ++f) {
            const int32_t* k = &mesh.corners[size_t(3 * f)];
            const int n = int(mesh.positions.size());
            if (k[0] < 0 || k[1] < 0 || k[2] < 0 || k[0] >= n || k[1] >= n || k[2] >= n) continue;
            a.push_back(d_of(mesh.positions[size_t(k[0])]));
            b.push_back(d_of(mesh.positions[size_t(k[1])]));
            c.push_back(d_of(mesh.positions[size_t(k[2])]));
        }
        if (a.empty()) return;
        lo = hi = a[0];
        for (const auto* list : {&a, &b, &c})
            for (const dvec& p : *list) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        const dvec size = hi - lo;
        const double volume = std::max(size.x, 1e-9) * std::max(size.y, 1e-9) * std::max(size.z, 1e-9);
        cell = std::cbrt(volume / double(a.size()) * 2);
        cell = std::max(cell, std::max(size.x, std::max(size.y, size.z)) / 200);
        nx = std::max(1, int(size.x / cell) + 1);
        ny = std::max(1, int(size.y / cell) + 1);
        nz = std::max(1, int(size.z / cell) + 1);
        const size_t cells = size_t(nx) * ny * nz;
        std::vector<int32_t> count(cells + 1, 0);
        auto cover = [&](size_t t, auto&& visit) {
            const dvec mn{std::min({a[t].x, b[t].x, c[t].x}), std::min({a[t].y, b[t].y, c[t].y}),
                          std::min({a[t].z, b[t].z, c[t].z})};
            const dvec mx{std::max({a[t].x, b[t].x, c[t].x}), std::max({a[t].y, b[t].y, c[t].y}),
                          std::max({a[t].z, b[t].z, c[t].z})};
            for (int z = clampi((mn.z - lo.z) / cell, nz); z <= clampi((mx.z - lo.z) / cell, nz); ++z)
                for (int y = clampi((mn.y - lo.y) / cell, ny); y <= clampi((mx.y - lo.y) / cell, ny); ++y)
                    for (int x = clampi((mn.x - lo.x) / cell, nx); x <= clampi((mx.x - lo.x) / cell, nx); ++x)
                        visit((size_t(z) * ny + y) * nx + x);
        };
        for (size_t t = 0; t < a.size(); ++t) cover(t, [&](size_t i) { ++count[i + 1]; });
        for (size_t i = 0; i < cells; ++i) count[i + 1] += count[i];
        start = count;
        items.resize(size_t(count[cells]));
        for (size_t t = 0; t < a.size(); ++t) cover(t, [&](size_t i) { items[size_t(count[i]++)] = int32_t(t); });
        seen.assign(a.size(), 0);
    }

    // Squared distance from p to triangle t (the closest-point regions).
    double distance2(size_t t, const dvec& p) const {
        const dvec ab = b[t] - a[t], ac = c[t] - a[t], ap = p - a[t];
        const double d1 = dot(ab, ap), d2 = dot(ac, ap);
        dvec q;
        if (d1 <= 0 && d2 <= 0) q = a[t];
        else {
            const dvec bp = p - b[t];
            const double d3 = dot(ab, bp), d4 = dot(ac, bp);
            const dvec cp = p - c[t];
            const double d5 = dot(ab, cp), d6 = dot(ac, cp);
            const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
            if (d3 >= 0 && d4 <= d3) q = b[t];
            else if (vc <= 0 && d1 >= 0 && d3 <= 0) q = a[t] + ab * (d1 / (d1 - d3));
            else if (d6 >= 0 && d5 <= d6) q = c[t];
            else if (vb <= 0 && d2 >= 0 && d6 <= 0) q = a[t] + ac * (d2 / (d2 - d6));
            else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
                q = b[t] + (c[t] - b[t]) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
            else {
                const double den = va + vb + vc;
                if (!(den != 0)) q = a[t];
                else q = a[t] + ab * (vb / den) + ac * (vc / den);
            }
        }
        const dvec d = p - q;
        return dot(d, d);
    }

    double nearest(const dvec& p) {
        if (a.empty()) return 0;
        ++query;
        const int cx = clampi((p.x - lo.x) / cell, nx), cy = clampi((p.y - lo.y) / cell, ny),
                  cz = clampi((p.z - lo.z) / cell, nz);
        double best = 1e300;
        const int most = std::max(nx, std::max(ny, nz));
        for (int r = 0; r <= most; ++r) {
            // Shell r: cells whose largest offset from (cx, cy, cz) is r.
            for (int z = cz - r; z <= cz + r; ++z) {
                if (z < 0 || z >= nz) continue;
                for (int y = cy - r; y <= cy + r; ++y) {
                    if (y < 0 || y >= ny) continue;
                    const bool face_zy = std::abs(z - cz) == r || std::abs(y - cy) == r;
                    for (int x = cx - r; x <= cx + r; x += (face_zy ? 1 : std::max(1, 2 * r))) {
                        if (x < 0 || x >= nx) continue;
                        const size_t i = (size_t(z) * ny + y) * nx + x;
                        for (int32_t k = start[i]; k < start[i + 1]; ++k) {
                            const int32_t t = items[size_t(k)];
                            if (seen[size_t(t)] == query) continue;
                            seen[size_t(t)] = query;
                            best = std::min(best, distance2(size_t(t), p));
                        }
                    }
                }
            }
            // Every point outside the shells searched so far is at least r * cell away
            // (the point itself may lie outside the grid: then its distance to the box counts too).
            const dvec inside{std::max(lo.x, std::min(hi.x, p.x)), std::max(lo.y, std::min(hi.y, p.y)),
                              std::max(lo.z, std::min(hi.z, p.z))};
            const double off = length(p - inside);
            const double reach = double(r) * cell + off;
            if (best <= reach * reach) break;
        }
        return std::sqrt(best);
    }
};

// Points spread over the surface by area, and every corner.
std::vector<dvec> surface_samples(const SimplifyMesh& mesh, int samples) {
    std::vector<dvec> out;
    const int n = int(mesh.positions.size());
    std::vector<int32_t> used(size_t(n), 0);
    double total = 0;
    std::vector<double> area(size_t(mesh.face_count()), 0);
    for (int f = 0; f < mesh.face_count(); ++f) {
        const int32_t* k = &mesh.corners[size_t(3 * f)];
        if (k[0] < 0 || k[1] < 0 || k[2] < 0 || k[0] >= n || k[1] >= n || k[2] >= n) continue;
        for (int j = 0; j < 3; ++j) used[size_t(k[j])] = 1;
        const dvec a = d_of(mesh.positions[size_t(k[0])]), b = d_of(mesh.positions[size_t(k[1])]),
                   c = d_of(mesh.positions[size_t(k[2])]);
        area[size_t(f)] = 0.5 * length(cross(b - a, c - a));
        total += area[size_t(f)];
    }
    for (int i = 0; i < n; ++i)
        if (used[size_t(i)]) out.push_back(d_of(mesh.positions[size_t(i)]));
    if (!(total > 0)) return out;
    uint32_t state = 12345;
    auto unit = [&] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / 16777216.0;
    };
    double carry = 0;
    for (int f = 0; f < mesh.face_count(); ++f) {
        if (!(area[size_t(f)] > 0)) continue;
        carry += area[size_t(f)] / total * samples;
        const int32_t* k = &mesh.corners[size_t(3 * f)];
        const dvec a = d_of(mesh.positions[size_t(k[0])]), b = d_of(mesh.positions[size_t(k[1])]),
                   c = d_of(mesh.positions[size_t(k[2])]);
        for (; carry >= 1; carry -= 1) {
            double s = unit(), t = unit();
            if (s + t > 1) s = 1 - s, t = 1 - t;
            out.push_back(a + (b - a) * s + (c - a) * t);
        }
    }
    return out;
}

}  // namespace

SurfaceDistance surface_distance(const SimplifyMesh& a, const SimplifyMesh& b, int samples) {
    SurfaceDistance d;
    TriangleGrid ga, gb;
    ga.build(a);
    gb.build(b);
    if (ga.a.empty() || gb.a.empty()) return d;
    const double diagonal = length(ga.hi - ga.lo);
    if (!(diagonal > 0)) return d;
    double sum = 0;
    size_t count = 0;
    for (const dvec& p : surface_samples(a, samples)) {
        const double e = gb.nearest(p);
        sum += e;
        d.max = std::max(d.max, e);
        ++count;
    }
    for (const dvec& p : surface_samples(b, samples)) {
        const double e = ga.nearest(p);
        sum += e;
        d.max = std::max(d.max, e);
        ++count;
    }
    d.mean = count ? sum / double(count) / diagonal : 0;
    d.max /= diagonal;
    return d;
}

#include "render/simplify.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/scene.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    static Quadric plane(const dvec& n, double d, double weight) {
        const double p[4] = {n.x, n.y, n.z, d};
        Quadric out;
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j) out.q[k++] = weight * p[i] * p[j];
        return out;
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

// The point where the gradient of the quadric is zero: A x = -b for the
// upper 3 x 3 block A and the column b, in closed form by cofactors. False
// when A is singular: its smallest pivot (the determinant over the
// cofactors' size) negligible against the matrix's size. A and its
// cofactor matrix are positive semi-definite, so their traces are their
// sizes to within a factor of 3.
bool solve_quadric(const Quadric& Q, dvec* out) {
    const double* q = Q.q;
    const double a = q[0], b = q[1], c = q[2], d = q[4], e = q[5], f = q[7];
    const double c00 = d * f - e * e, c01 = c * e - b * f, c02 = b * e - c * d;
    const double c11 = a * f - c * c, c12 = b * c - a * e, c22 = a * d - b * b;
    const double det = a * c00 + b * c01 + c * c02;
    if (!(det > 1e-9 * (a + d + f) * (c00 + c11 + c22))) return false;
    const double inv = -1 / det;
    const double x = q[3], y = q[6], z = q[8];
    *out = {(c00 * x + c01 * y + c02 * z) * inv, (c01 * x + c11 * y + c12 * z) * inv,
            (c02 * x + c12 * y + c22 * z) * inv};
    return true;  // (an answer out of range fails the caller's distance test)
}

struct Candidate {
    float cost;
    int32_t u, v;   // u goes, v stays (its place is found again when made)
    int32_t faces;  // on the edge: 1 on a border, else 2
};

// A welded vertex: where it is, and the vertex it went into (itself while
// it stays).
struct Vert {
    float x, y, z;
    int32_t to;
};
dvec d_of(const Vert& v) { return {v.x, v.y, v.z}; }

// A face seen from one of its corners: the corner, and the welded vertices
// after and before it.
struct Ring {
    int32_t corner, next, prev;
};

// The rings of each welded vertex: list[start[w] .. start[w + 1]), in corner order.
struct RingLists {
    std::vector<int32_t> start;
    std::vector<Ring> list;

    void build(const std::vector<int32_t>& wc, const std::vector<int32_t>& live_faces, size_t vertices) {
        start.assign(vertices + 1, 0);
        for (int32_t f : live_faces)
            for (int k = 0; k < 3; ++k) ++start[size_t(wc[size_t(3 * f + k)]) + 1];
        for (size_t i = 0; i < vertices; ++i) start[i + 1] += start[i];
        list.resize(size_t(start[vertices]));
        // Filled from the back so that each list is in corner order.
        for (size_t i = live_faces.size(); i-- > 0;) {
            const int32_t f = live_faces[i];
            const int32_t* w = &wc[size_t(3 * f)];
            for (int k = 3; k-- > 0;)
                list[size_t(--start[size_t(w[k]) + 1])] = {3 * f + k, w[(k + 1) % 3], w[(k + 2) % 3]};
        }
        // start[w + 1] now holds the start of w's list.
        for (size_t i = 0; i < vertices; ++i) start[i] = start[i + 1];
        start[vertices] = int32_t(list.size());
    }
    const Ring* begin(int w) const { return list.data() + start[size_t(w)]; }
    const Ring* end(int w) const { return list.data() + start[size_t(w) + 1]; }
};

// Indices of the candidates in order of cost, equal costs by index: a
// radix sort of the costs' bits (non-negative floats sort as integers),
// to 13 bits of the mantissa (closer costs count as equal). The 22 bits
// go in two digits, or in three small ones for a few candidates (the same
// order, with less to clear).
void sort_by_cost(const std::vector<Candidate>& cands, std::vector<uint32_t>* order, std::vector<uint32_t>* spare,
                  std::vector<uint32_t>* keys) {
    const size_t n = cands.size();
    order->resize(n);
    spare->resize(n);
    keys->resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t k;
        std::memcpy(&k, &cands[i].cost, sizeof k);
        (*keys)[i] = k >> 9;
    }
    const uint32_t* key_of = keys->data();
    auto key = [key_of](uint32_t i) { return key_of[i]; };
    static constexpr int wide[] = {11, 11}, narrow[] = {8, 7, 7};
    const bool few = n < 4096;
    const int* widths = few ? narrow : wide;
    const int digits = few ? 3 : 2;
    uint32_t count[3][2048];
    for (int d = 0, shift = 0; d < digits; shift += widths[d++]) std::fill_n(count[d], 1 << widths[d], 0u);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = key(i);
        for (int d = 0, shift = 0; d < digits; shift += widths[d++]) ++count[d][(k >> shift) & ((1u << widths[d]) - 1)];
    }
    for (int d = 0; d < digits; ++d) {
        uint32_t sum = 0;
        for (int i = 0; i < 1 << widths[d]; ++i) {
            const uint32_t here = count[d][i];
            count[d][i] = sum;
            sum += here;
        }
    }
    // An odd number of digits starts in order, an even one in spare, so
    // that the last lands in order.
    uint32_t* to = (digits % 2 ? order : spare)->data();
    uint32_t* from = (digits % 2 ? spare : order)->data();
    const uint32_t mask0 = (1u << widths[0]) - 1;
    for (uint32_t i = 0; i < n; ++i) to[count[0][key(i) & mask0]++] = i;
    for (int d = 1, shift = widths[0]; d < digits; shift += widths[d++]) {
        std::swap(from, to);
        const uint32_t mask = (1u << widths[d]) - 1;
        for (size_t i = 0; i < n; ++i) to[count[d][(key(from[i]) >> shift) & mask]++] = from[i];
    }
}

struct Collapser {
    SimplifyMesh* mesh;
    int faces;                       // alive
    std::vector<int32_t> weld;       // vertex -> welded vertex
    std::vector<Vert> vert;          // per welded vertex
    std::vector<Quadric> quadric;
    std::vector<uint8_t> locked, border, moved;
    std::vector<uint32_t> mark;
    uint32_t mark_now = 0;
    std::vector<int32_t> wc;         // welded corners, 3 per face
    std::vector<uint8_t> face_alive;
    std::vector<int32_t> live;       // faces alive at the start of the pass
    RingLists rings;                 // of the live faces, at the start of the pass
    std::vector<Candidate> cands;
    std::vector<uint32_t> order, spare, keys;
    std::vector<uint8_t> chosen;     // per candidate
    std::vector<uint32_t> picked;    // the chosen, in candidate order
    double max_cost = 0;

    // Where a vertex of a ring is now (one step: a vertex moves once a pass).
    int now(int w) const { return vert[size_t(w)].to; }

    // The collapse of u and v given their summed quadric q.
    bool place(int u, int v, const Quadric& q, dvec* p, double* cost) const {
        const bool lu = locked[size_t(u)], lv = locked[size_t(v)];
        if (lu && lv) return false;
        const dvec a = d_of(vert[size_t(u)]), b = d_of(vert[size_t(v)]);
        if (lu || lv) {
            *p = lu ? a : b;
            *cost = std::max(0.0, q.error(*p));
            return true;
        }
        const dvec mid = (a + b) * 0.5;
        dvec s;
        if (solve_quadric(q, &s)) {
            const dvec off = s - mid, edge = b - a;
            if (dot(off, off) <= dot(edge, edge)) {
                // The quadric's least value (there A s = -b, so the error is
                // b.s + c): no point of the edge does better.
                *p = s;
                *cost = std::max(0.0, q.q[3] * s.x + q.q[6] * s.y + q.q[8] * s.z + q.q[9]);
                return true;
            }
        }
        dvec best = mid;
        double best_cost = q.error(mid);
        const double ea = q.error(a), eb = q.error(b);
        if (ea < best_cost) best = a, best_cost = ea;
        if (eb < best_cost) best = b, best_cost = eb;
        *p = best;
        *cost = std::max(0.0, best_cost);
        return true;
    }

    bool has_half_edge(int from, int to) const {
        for (const Ring* r = rings.begin(from); r != rings.end(from); ++r)
            if (r->next == to) return true;
        return false;
    }

    // An edge to cost: its ends either way round, and whether it is on a
    // border (one face).
    struct Edge {
        int32_t a, b, open;
    };
    std::vector<Edge> pending;
    std::vector<int32_t> far;  // the far corners of faces to test
    bool plain = false;  // no SSE2 lanes (the page build has none)

    // The candidate for edge e.
    void add_candidate(const Edge& e) {
        const int a = e.a, b = e.b;
        const bool open = e.open;
        Quadric q = quadric[size_t(a)];
        q.add(quadric[size_t(b)]);
        int u = std::min(a, b), v = std::max(a, b);
        dvec p;
        double cost;
        if (!place(u, v, q, &p, &cost)) return;
        // The vertex that stays is the locked one, if any.
        if (locked[size_t(u)]) std::swap(u, v);
        float c = float(cost);
        if (!(c <= 3.0e38f)) c = 3.0e38f;
        cands.push_back({c, u, v, open ? 1 : 2});
    }

    // Every edge of the live faces once. In the first pass each is costed
    // (a -> b with a < b, and a border edge's only half-edge whichever way
    // it runs); later only those with an end that moved in the pass
    // before: the others keep their costs (nothing about them changed).
    void gather_candidates(bool first) {
        pending.clear();
        size_t keep = 0;
        if (!first)
            for (const Candidate& c : cands)
                if (!moved[size_t(c.u)] && !moved[size_t(c.v)]) cands[keep++] = c;
        cands.resize(keep);
        cands.reserve(live.size() * 3 / 2 + 16);
        const int vertices = int(vert.size());
        for (int a = 0; a < vertices; ++a) {
            if (!first && !moved[size_t(a)]) continue;
            const Ring* begin = rings.begin(a);
            const Ring* end = rings.end(a);
            if (begin == end) continue;
            for (const Ring* r = begin; r != end; ++r) {
                const int b = r->next;
                const int open = border[size_t(a)] && border[size_t(b)] && !has_half_edge(b, a);
                if (first) {
                    if (a < b || open) pending.push_back({a, b, open});
                    continue;
                }
                // Edges of a moved vertex: a -> next, and a border edge that
                // runs prev -> a; between two that moved, from the lower.
                if (!(moved[size_t(b)] && b < a)) pending.push_back({a, b, open});
                const int c = r->prev;
                if (!(moved[size_t(c)] && c < a) && border[size_t(a)] && border[size_t(c)] && !has_half_edge(a, c))
                    pending.push_back({a, c, 1});
            }
            if (pending.size() >= 256) cost_pending();
        }
        cost_pending();
    }

    // The candidates of the edges waiting, in their order.
    void cost_pending() {
        size_t i = 0;
#if defined(__SSE2__)
        if (!plain)
            for (; i + 1 < pending.size(); i += 2) add_two(pending[i], pending[i + 1]);
#endif
        for (; i < pending.size(); ++i) add_candidate(pending[i]);
        pending.clear();
    }

#if defined(__SSE2__)
    // Two candidates at once, one in each lane: the operations of place()
    // in its order, so the same bits; a lane whose solve fails or lands
    // far off the edge, or an edge with a locked end, goes through
    // add_candidate.
    void add_two(const Edge& e0, const Edge& e1) {
        const int u0 = std::min(e0.a, e0.b), v0 = std::max(e0.a, e0.b);
        const int u1 = std::min(e1.a, e1.b), v1 = std::max(e1.a, e1.b);
        if (locked[size_t(u0)] | locked[size_t(v0)] | locked[size_t(u1)] | locked[size_t(v1)]) {
            add_candidate(e0);
            add_candidate(e1);
            return;
        }
        const double *qu0 = quadric[size_t(u0)].q, *qv0 = quadric[size_t(v0)].q;
        const double *qu1 = quadric[size_t(u1)].q, *qv1 = quadric[size_t(v1)].q;
        __m128d q[10];
        for (int k = 0; k < 10; ++k) q[k] = _mm_add_pd(_mm_set_pd(qu1[k], qu0[k]), _mm_set_pd(qv1[k], qv0[k]));
        const __m128d a = q[0], b = q[1], c = q[2], d = q[4], e = q[5], f = q[7];
        auto mul = [](__m128d x, __m128d y) { return _mm_mul_pd(x, y); };
        auto add = [](__m128d x, __m128d y) { return _mm_add_pd(x, y); };
        auto sub = [](__m128d x, __m128d y) { return _mm_sub_pd(x, y); };
        const __m128d c00 = sub(mul(d, f), mul(e, e)), c01 = sub(mul(c, e), mul(b, f)), c02 = sub(mul(b, e), mul(c, d));
        const __m128d c11 = sub(mul(a, f), mul(c, c)), c12 = sub(mul(b, c), mul(a, e)), c22 = sub(mul(a, d), mul(b, b));
        const __m128d det = add(add(mul(a, c00), mul(b, c01)), mul(c, c02));
        const __m128d size = mul(mul(_mm_set1_pd(1e-9), add(add(a, d), f)), add(add(c00, c11), c22));
        const __m128d solvable = _mm_cmpgt_pd(det, size);
        const __m128d inv = _mm_div_pd(_mm_set1_pd(-1.0), det);
        const __m128d x = q[3], y = q[6], z = q[8];
        const __m128d sx = mul(add(add(mul(c00, x), mul(c01, y)), mul(c02, z)), inv);
        const __m128d sy = mul(add(add(mul(c01, x), mul(c11, y)), mul(c12, z)), inv);
        const __m128d sz = mul(add(add(mul(c02, x), mul(c12, y)), mul(c22, z)), inv);
        const Vert &pu0 = vert[size_t(u0)], &pv0 = vert[size_t(v0)], &pu1 = vert[size_t(u1)], &pv1 = vert[size_t(v1)];
        const __m128d ax = _mm_set_pd(pu1.x, pu0.x), ay = _mm_set_pd(pu1.y, pu0.y), az = _mm_set_pd(pu1.z, pu0.z);
        const __m128d bx = _mm_set_pd(pv1.x, pv0.x), by = _mm_set_pd(pv1.y, pv0.y), bz = _mm_set_pd(pv1.z, pv0.z);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d ox = sub(sx, mul(add(ax, bx), half)), oy = sub(sy, mul(add(ay, by), half)),
                      oz = sub(sz, mul(add(az, bz), half));
        const __m128d ex = sub(bx, ax), ey = sub(by, ay), ez = sub(bz, az);
        const __m128d off2 = add(add(mul(ox, ox), mul(oy, oy)), mul(oz, oz));
        const __m128d edge2 = add(add(mul(ex, ex), mul(ey, ey)), mul(ez, ez));
        const int ok = _mm_movemask_pd(_mm_and_pd(solvable, _mm_cmple_pd(off2, edge2)));
        const __m128d cost = _mm_max_pd(add(add(add(mul(x, sx), mul(y, sy)), mul(z, sz)), q[9]), _mm_setzero_pd());
        double costs[2];
        _mm_storeu_pd(costs, cost);
        const Edge* edges[2] = {&e0, &e1};
        const int us[2] = {u0, u1}, vs[2] = {v0, v1};
        for (int lane = 0; lane < 2; ++lane) {
            if (!(ok >> lane & 1)) {
                add_candidate(*edges[lane]);
                continue;
            }
            float cf = float(costs[lane]);
            if (!(cf <= 3.0e38f)) cf = 3.0e38f;
            cands.push_back({cf, us[lane], vs[lane], edges[lane]->open ? 1 : 2});
        }
    }
#endif

    // Whether face (w, a, b) stays the same way round when w moves from
    // `was` to p: cosine at least 0.2, area kept.
    bool keeps_face(const dvec& was, int a, int b, const dvec& p) const {
        const dvec pa = d_of(vert[size_t(a)]), pb = d_of(vert[size_t(b)]);
        const dvec nb = cross(pa - was, pb - was);
        const dvec na = cross(pa - p, pb - p);
        const double lb2 = dot(nb, nb), la2 = dot(na, na), d = dot(nb, na);
        return la2 > 1e-24 * lb2 && d >= 0 && d * d >= 0.04 * lb2 * la2;
    }

    // keeps_face for the faces (w, far[2i], far[2i + 1]), two at a time in
    // SSE2 lanes (the same operations).
    bool keeps_faces(const dvec& was, const std::vector<int32_t>& far, const dvec& p) const {
        const size_t count = far.size() / 2;
        size_t i = 0;
#if defined(__SSE2__)
        if (!plain) {
            auto mul = [](__m128d x, __m128d y) { return _mm_mul_pd(x, y); };
            auto add = [](__m128d x, __m128d y) { return _mm_add_pd(x, y); };
            auto sub = [](__m128d x, __m128d y) { return _mm_sub_pd(x, y); };
            const __m128d wx = _mm_set1_pd(was.x), wy = _mm_set1_pd(was.y), wz = _mm_set1_pd(was.z);
            const __m128d px = _mm_set1_pd(p.x), py = _mm_set1_pd(p.y), pz = _mm_set1_pd(p.z);
            for (; i + 1 < count; i += 2) {
                const Vert &a0 = vert[size_t(far[2 * i])], &b0 = vert[size_t(far[2 * i + 1])];
                const Vert &a1 = vert[size_t(far[2 * i + 2])], &b1 = vert[size_t(far[2 * i + 3])];
                const __m128d ax = _mm_set_pd(a1.x, a0.x), ay = _mm_set_pd(a1.y, a0.y), az = _mm_set_pd(a1.z, a0.z);
                const __m128d bx = _mm_set_pd(b1.x, b0.x), by = _mm_set_pd(b1.y, b0.y), bz = _mm_set_pd(b1.z, b0.z);
                // cross(pa - was, pb - was) and cross(pa - p, pb - p)
                const __m128d sx = sub(ax, wx), sy = sub(ay, wy), sz = sub(az, wz);
                const __m128d tx = sub(bx, wx), ty = sub(by, wy), tz = sub(bz, wz);
                const __m128d nbx = sub(mul(sy, tz), mul(sz, ty)), nby = sub(mul(sz, tx), mul(sx, tz)),
                              nbz = sub(mul(sx, ty), mul(sy, tx));
                const __m128d gx = sub(ax, px), gy = sub(ay, py), gz = sub(az, pz);
                const __m128d hx = sub(bx, px), hy = sub(by, py), hz = sub(bz, pz);
                const __m128d nax = sub(mul(gy, hz), mul(gz, hy)), nay = sub(mul(gz, hx), mul(gx, hz)),
                              naz = sub(mul(gx, hy), mul(gy, hx));
                const __m128d lb2 = add(add(mul(nbx, nbx), mul(nby, nby)), mul(nbz, nbz));
                const __m128d la2 = add(add(mul(nax, nax), mul(nay, nay)), mul(naz, naz));
                const __m128d d = add(add(mul(nbx, nax), mul(nby, nay)), mul(nbz, naz));
                const __m128d kept_area = _mm_cmpgt_pd(la2, mul(_mm_set1_pd(1e-24), lb2));
                const __m128d same_way = _mm_and_pd(_mm_cmpge_pd(d, _mm_setzero_pd()),
                                                    _mm_cmpge_pd(mul(d, d), mul(mul(_mm_set1_pd(0.04), lb2), la2)));
                const __m128d keep = _mm_and_pd(kept_area, same_way);
                if (_mm_movemask_pd(keep) != 3) return false;
            }
        }
#endif
        for (; i < count; ++i)
            if (!keeps_face(was, far[2 * i], far[2 * i + 1], p)) return false;
        return true;
    }

    bool try_collapse(const Candidate& cand) {
        const int u = cand.u, v = cand.v;
        // Where they go: as when costed (neither has changed since).
        Quadric q = quadric[size_t(u)];
        q.add(quadric[size_t(v)]);
        dvec p;
        double cost;
        place(std::min(u, v), std::max(u, v), q, &p, &cost);
        p = {float(p.x), float(p.y), float(p.z)};
        // The faces on the edge and the neighbours u and v share must be as
        // many (else an edge would get more than two faces); every other
        // face of either keeps its way round.
        int shared = 0;
        const uint32_t of_u = ++mark_now;
        far.clear();
        for (const Ring* r = rings.begin(u); r != rings.end(u); ++r) {
            const int a = now(r->next), b = now(r->prev);
            if (a == b) continue;  // gone this pass
            mark[size_t(a)] = of_u;
            mark[size_t(b)] = of_u;
            if (a == v || b == v) ++shared;
            else far.insert(far.end(), {a, b});
        }
        if (shared == 0 || shared > 2) return false;
        if (shared == 2 && border[size_t(u)] && border[size_t(v)]) return false;
        if (!keeps_faces(d_of(vert[size_t(u)]), far, p)) return false;
        int common = 0;
        const uint32_t of_both = ++mark_now;
        far.clear();
        for (const Ring* r = rings.begin(v); r != rings.end(v); ++r) {
            const int a = now(r->next), b = now(r->prev);
            if (a == b) continue;
            for (const int o : {a, b})
                if (o != u && mark[size_t(o)] == of_u) {
                    mark[size_t(o)] = of_both;
                    ++common;
                }
            if (a != u && b != u) far.insert(far.end(), {a, b});
        }
        if (common != shared) return false;
        if (!keeps_faces(d_of(vert[size_t(v)]), far, p)) return false;
        collapse(u, v, p);
        max_cost = std::max(max_cost, double(cand.cost));
        return true;
    }

    void collapse(int u, int v, const dvec& p) {
        std::vector<int32_t>& mc = mesh->corners;
        std::vector<int32_t>& maps = mesh->maps;
        const bool mapped = !maps.empty();
        // Attribute pairs across the faces that go: u's (vertex, map) -> v's.
        struct Pair {
            int32_t from_v, from_m, to_v, to_m;
        };
        Pair pairs[16];
        int pair_count = 0;
        for (const Ring* r = rings.begin(u); r != rings.end(u); ++r) {
            const int a = now(r->next), b = now(r->prev);
            if (a == b || (a != v && b != v)) continue;
            const int c = r->corner, f = c / 3;
            const int cv = a == v ? 3 * f + (c % 3 + 1) % 3 : 3 * f + (c % 3 + 2) % 3;
            if (pair_count < 16)
                pairs[pair_count++] = {mc[size_t(c)], mapped ? maps[size_t(c)] : -1, mc[size_t(cv)],
                                       mapped ? maps[size_t(cv)] : -1};
            face_alive[size_t(f)] = 0;
            --faces;
        }
        for (const Ring* r = rings.begin(u); r != rings.end(u); ++r) {
            const int c = r->corner;
            if (!face_alive[size_t(c / 3)]) continue;
            wc[size_t(c)] = v;
            const int32_t ov = mc[size_t(c)], om = mapped ? maps[size_t(c)] : -1;
            int best = 0;
            for (int i = 0; i < pair_count; ++i) {
                if (pairs[i].from_v == ov && pairs[i].from_m == om) { best = i; break; }
                if (pairs[i].from_v == ov) best = i;
            }
            mc[size_t(c)] = pairs[best].to_v;
            if (mapped) maps[size_t(c)] = pairs[best].to_m;
        }
        vert[size_t(u)].to = v;
        vert[size_t(v)] = {float(p.x), float(p.y), float(p.z), v};
        quadric[size_t(v)].add(quadric[size_t(u)]);
        border[size_t(v)] |= border[size_t(u)];
        moved[size_t(u)] = moved[size_t(v)] = 1;
    }

    // One pass: every edge's cost, then the cheapest collapses that share
    // no vertex (a collapse's ends are not touched again until the next
    // pass, so the costs of those still waiting hold). They are chosen in
    // order of cost and made in the order of the candidates, about that of
    // their vertices (they do not meet, and the mesh is walked in memory
    // order). The choice stops at half again the cost of the candidate as
    // far down the order as there are faces still to go, once a sixth of
    // the way is chosen.
    int run_pass(int target_faces, bool first) {
        if (!first) rings.build(wc, live, vert.size());
        gather_candidates(first);
        if (cands.empty()) return 0;
        sort_by_cost(cands, &order, &spare, &keys);
        std::fill(moved.begin(), moved.end(), 0);
        chosen.assign(cands.size(), 0);
        const int to_go = faces - target_faces;
        const size_t far_down = size_t(to_go);
        // Near the end (an eighth of the faces or less to go) the cheapest
        // collapses crowd each other out: there the pass goes to the budget.
        const float error_goal = far_down < cands.size() && to_go > faces / 8
                                     ? 1.5f * cands[order[far_down]].cost
                                     : 3.4e38f;
        int left = faces;
        size_t j = 0;
        for (; j < order.size() && left > target_faces; ++j) {
            const Candidate& c = cands[order[j]];
            if (c.cost > error_goal && faces - left > to_go / 6) break;
            if (moved[size_t(c.u)] || moved[size_t(c.v)]) continue;
            moved[size_t(c.u)] = moved[size_t(c.v)] = 1;
            chosen[order[j]] = 1;
            left -= c.faces;
        }
        picked.clear();
        for (uint32_t i = 0; i < uint32_t(cands.size()); ++i)
            if (chosen[i]) picked.push_back(i);
        int done = 0;
        bool refused = false;
        for (size_t k = 0; k < picked.size() && faces > target_faces; ++k) {
            // What a few collapses ahead will read (a hint: no effect on the result).
            if (k + 4 < picked.size()) {
                const Candidate& ahead = cands[picked[k + 4]];
                for (const int w : {ahead.u, ahead.v}) {
                    __builtin_prefetch(&vert[size_t(w)]);
                    __builtin_prefetch(&quadric[size_t(w)]);
                    __builtin_prefetch(&rings.start[size_t(w)]);
                }
            }
            const Candidate& c = cands[picked[k]];
            if (try_collapse(c)) {
                ++done;
            } else {
                moved[size_t(c.u)] = moved[size_t(c.v)] = 0;  // free for others
                refused = true;
            }
        }
        // As many more as were not allowed: the cheapest others that are
        // free (from the start when some ends were freed).
        for (size_t k = refused ? 0 : j; k < order.size() && faces > std::max(left, target_faces); ++k) {
            const Candidate& c = cands[order[k]];
            if (chosen[order[k]] || moved[size_t(c.u)] || moved[size_t(c.v)]) continue;
            moved[size_t(c.u)] = moved[size_t(c.v)] = 1;
            done += try_collapse(c);
        }
        size_t out = 0;
        for (int32_t f : live)
            if (face_alive[size_t(f)]) live[out++] = f;
        live.resize(out);
        return done;
    }
};

}  // namespace

namespace {

SimplifyReport simplify(SimplifyMesh* mesh, int target_faces, const SimplifyWeights& weights, bool plain) {
    SimplifyReport report;
    const int n = int(mesh->positions.size());
    int m = mesh->face_count();
    const bool mapped = mesh->maps.size() == mesh->corners.size();
    if (!mapped) mesh->maps.clear();
    const bool with_materials = int(mesh->materials.size()) == m;
    if (!with_materials) mesh->materials.clear();

    Collapser s;
    s.mesh = mesh;
    s.plain = plain;
    // One welded vertex per distinct position (an open-addressed table of the bits).
    int welded = 0;
    {
        const auto& P = mesh->positions;
        size_t table_size = 16;
        while (table_size < 2 * size_t(n)) table_size *= 2;
        std::vector<int32_t> table(table_size, -1);
        s.weld.assign(size_t(n), -1);
        s.vert.reserve(size_t(n));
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
                    s.weld[size_t(i)] = welded;
                    s.vert.push_back({p.x, p.y, p.z, welded});
                    ++welded;
                    break;
                }
                const vec3& q = P[size_t(at)];
                if (q.x == p.x && q.y == p.y && q.z == p.z) {
                    s.weld[size_t(i)] = s.weld[size_t(at)];
                    break;
                }
            }
        }
    }
    const size_t W = size_t(welded);
    s.quadric.assign(W, Quadric{});
    s.locked.assign(W, 0);
    s.border.assign(W, 0);
    s.moved.assign(W, 0);
    s.mark.assign(W, 0);
    s.wc.assign(size_t(3 * m), -1);
    s.face_alive.assign(size_t(m), 0);
    s.live.reserve(size_t(m));
    s.faces = 0;

    {  // (what only the set-up needs goes before the passes)
        // Per welded vertex: whether its corners differ in (vertex, mapping)
        // pair, and whether its faces differ in material; edges between
        // vertices of one pair and one material are no seam or material line.
        struct Sides {
            int64_t attr;
            int32_t material;
            uint8_t split, mixed;
        };
        std::vector<Sides> sides(W, Sides{0, 0, 2, 0});  // split 2: no corner seen
        auto attr = [&](int corner) {
            const int64_t m_index = mapped ? mesh->maps[size_t(corner)] : -1;
            return (int64_t(mesh->corners[size_t(corner)]) << 32) ^ (m_index & 0xFFFFFFFF);
        };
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
            s.live.push_back(f);
            ++s.faces;
            const int32_t material = with_materials ? mesh->materials[size_t(f)] : 0;
            for (int k = 0; k < 3; ++k) {
                s.wc[size_t(3 * f + k)] = w[k];
                Sides& side = sides[size_t(w[k])];
                const int64_t at = attr(3 * f + k);
                if (side.split == 2) {
                    side = {at, material, 0, 0};
                } else {
                    side.split |= side.attr != at;
                    side.mixed |= side.material != material;
                }
            }
            const dvec a = d_of(s.vert[size_t(w[0])]), b = d_of(s.vert[size_t(w[1])]), c = d_of(s.vert[size_t(w[2])]);
            const dvec nrm = cross(b - a, c - a);
            const double len = length(nrm);
            if (len > 0) {
                const dvec un = nrm * (1 / len);
                const Quadric q = Quadric::plane(un, -dot(un, a), len * 0.5);
                for (int k = 0; k < 3; ++k) s.quadric[size_t(w[k])].add(q);
            }
        }
        report.faces_before = s.faces;

        // Edges, by their lower end: border (one face), locked (more than two)
        // or, between two faces, constrained across a material line or a seam.
        struct EdgeRec {
            int32_t hi, corner, other, count;  // corner: 3 * face + the edge's first end; other: a second face's
        };
        // The end of corner c's edge that is welded vertex w: corner c or the next one.
        auto corner_at = [&](int c, int w) { return s.wc[size_t(c)] == w ? c : 3 * (c / 3) + (c % 3 + 1) % 3; };
        auto constrain = [&](int lo, int hi, int corner, double weight) {
            const int f = corner / 3;
            const dvec a = d_of(s.vert[size_t(lo)]), b = d_of(s.vert[size_t(hi)]);
            const dvec p0 = d_of(s.vert[size_t(s.wc[size_t(3 * f)])]);
            const dvec p1 = d_of(s.vert[size_t(s.wc[size_t(3 * f + 1)])]);
            const dvec p2 = d_of(s.vert[size_t(s.wc[size_t(3 * f + 2)])]);
            const dvec fn = cross(p1 - p0, p2 - p0);
            const dvec edge = b - a;
            dvec nrm = cross(edge, fn);
            const double len = length(nrm);
            if (!(len > 0)) return;
            nrm = nrm * (1 / len);
            const double w = weight * dot(edge, edge);
            const Quadric q = Quadric::plane(nrm, -dot(nrm, a), w);
            s.quadric[size_t(lo)].add(q);
            s.quadric[size_t(hi)].add(q);
        };
        s.rings.build(s.wc, s.live, W);
        std::vector<EdgeRec> local;
        std::vector<int32_t> slot(W, -1);  // per other end: its edge in local, while its lower end is looked at
        std::vector<int32_t> slot_of(W, -1);
        for (int w = 0; w < welded; ++w) {
            local.clear();
            for (const Ring* r = s.rings.begin(w); r != s.rings.end(w); ++r) {
                const int f = r->corner / 3;
                const int before = 3 * f + (r->corner % 3 + 2) % 3;
                for (const auto& [o, corner] : {std::pair{r->next, r->corner}, std::pair{r->prev, before}}) {
                    if (o <= w) continue;
                    if (slot_of[size_t(o)] != w) {
                        slot_of[size_t(o)] = w;
                        slot[size_t(o)] = int32_t(local.size());
                        local.push_back({o, corner, -1, 1});
                    } else {
                        EdgeRec& rec = local[size_t(slot[size_t(o)])];
                        if (rec.count++ == 1) rec.other = corner;
                    }
                }
            }
            for (const EdgeRec& e : local) {
                if (e.count == 1) {
                    s.border[size_t(w)] = s.border[size_t(e.hi)] = 1;
                    constrain(w, e.hi, e.corner, weights.border);
                } else if (e.count > 2) {
                    s.locked[size_t(w)] = s.locked[size_t(e.hi)] = 1;
                } else {
                    const int f0 = e.corner / 3, f1 = e.other / 3;
                    double weight = 0;
                    const Sides &sw = sides[size_t(w)], &sh = sides[size_t(e.hi)];
                    if (sw.mixed && sh.mixed && mesh->materials[size_t(f0)] != mesh->materials[size_t(f1)])
                        weight = weights.material;
                    else if ((sw.split || sh.split) &&
                             (attr(corner_at(e.corner, w)) != attr(corner_at(e.other, w)) ||
                              attr(corner_at(e.corner, e.hi)) != attr(corner_at(e.other, e.hi))))
                        weight = weights.seam;
                    if (weight > 0) {
                        constrain(w, e.hi, e.corner, weight);
                        constrain(w, e.hi, e.other, weight);
                    }
                }
            }
        }

    }

    // Passes of collapses until the budget is met or none is allowed.
    for (bool first = true; s.faces > target_faces && s.run_pass(target_faces, first) > 0; first = false) {}

    // Positions back to the vertices, live faces packed.
    for (int i = 0; i < n; ++i) {
        const Vert& p = s.vert[size_t(s.weld[size_t(i)])];
        mesh->positions[size_t(i)] = vec3{p.x, p.y, p.z};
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

}  // namespace

SimplifyReport simplify_mesh(SimplifyMesh* mesh, int target_faces, const SimplifyWeights& weights) {
    return simplify(mesh, target_faces, weights, false);
}

SimplifyReport simplify_mesh_plain(SimplifyMesh* mesh, int target_faces, const SimplifyWeights& weights) {
    return simplify(mesh, target_faces, weights, true);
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

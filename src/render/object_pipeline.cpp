/*
 * Takes prepared scene objects through a frame: animates their matrices, culls their faces,
 * projects and lights the vertices still needed, and queues the visible faces for painting. Faces
 * go either to their material's bucket or to the shared depth-sorted list, where sprites of
 * dummies and lights also land. draw_animated_object builds the shared matrices and runs
 * process_group over four face groups, each with its own template variant. A vertex's stamp ties
 * the steps together: it shows whether the vertex was done this frame, and its lowest bit whether
 * it lies behind the near plane. Faces crossing that plane are queued whole and cut only when
 * paint_clipped draws them.
 */
#include "render/object_pipeline.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>


#include "display/image.h"
#include "math/sqrt_table.h"
#include "raster/raster_state.h"
#include "render/render_context.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

inline float dot(const vec3* a, const vec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// The matrices and camera-space values one object's faces share.
struct ObjectView {
    const struct camera* camera;
    vec3 eye;   // camera position in object space
    mat4 full;  // object space to camera space
    VertexView vertices;
    // Stays set from one face group to the next, because a vertex done for an earlier group is not
    // transformed again and its behind bit would otherwise go unnoticed.
    bool some_behind;  // a vertex of the object lies behind the near plane this frame
};

// True when the vertex lies behind the near plane.
template <bool Lit, bool Env>
bool process_vertex(const PendingVertex& p, const VertexView& o) {
    vertex* v = p.v;
    // The first two rows of projected already hold the focal lengths, so x and y come out scaled
    // and need only the division by z to become pixel offsets. z itself stays in plain camera
    // units.
    mat4_transform(&o.projected, v->pos, v->view);
    screen_vertex* s = v->screen;
    if (v->view->z > render_context.near) {
        const float iz = 1.0f / v->view->z;
        s->x = v->view->x * iz + raster_state.centre_x;
        s->y = raster_state.centre_y - v->view->y * iz;
        s->w = iz;
    } else {
        // Bit 0 is free for this only while the frame stamp is even and rises by at least 2 per
        // frame. With stamp 8 the vertex becomes 9, which still counts as done this frame and is
        // below the next frame's 10.
        v->stamp |= 1;  // behind the near plane; the screen record keeps its old values
    }
    if (Env) {
        vec3 n = {0, 0, 0};
        mat4_transform_xy(&o.normal, v->normal, &n);
        // Maps a normal component from -1..1 onto the whole environment map in texels * 65536. For
        // a map 256 wide ex is 8388608, so n.x = -1 gives 1 and n.x = 1 gives 16777215, just
        // inside the far edge.
        s->eu = p.ex + (p.ex - 1.0f) * n.x;
        s->ev = p.ey + (p.ey - 1.0f) * n.y;
    }
    // Lighting, like the environment coordinates, is also worked out for vertices behind the near
    // plane, since clip_corner interpolates from them.
    if (Lit) light_vertex(v, o.lights, o.light_count);
    return (v->stamp & 1) != 0;
}

// True when one of the vertices lies behind the near plane.
template <bool Lit, bool Env>
bool process_vertices_plain(const PendingVertex* list, int32_t count, const VertexView& o) {
    bool behind = false;
    // The |= does not short-circuit, so the remaining vertices are still processed after one is
    // found behind.
    for (int32_t i = 0; i < count; ++i) behind |= process_vertex<Lit, Env>(list[i], o);
    return behind;
}

#if MG_SSE2

// Four vec3 records (through pointers) as three registers of x, y and z.
struct Lanes {
    __m128 x, y, z;
};

inline Lanes load_lanes(const vec3* p0, const vec3* p1, const vec3* p2, const vec3* p3) {
    // x and y as one 8-byte load, z on its own: nothing past the record is read.
    // (copied through a double: a vec3 is only float-aligned).
    auto xy = [](const vec3* p) {
        double pair;
        std::memcpy(&pair, p, sizeof pair);
        return _mm_castpd_ps(_mm_load_sd(&pair));
    };
    const __m128 xy01 = _mm_movelh_ps(xy(p0), xy(p1));
    const __m128 xy23 = _mm_movelh_ps(xy(p2), xy(p3));
    const __m128 z01 = _mm_unpacklo_ps(_mm_load_ss(&p0->z), _mm_load_ss(&p1->z));
    const __m128 z23 = _mm_unpacklo_ps(_mm_load_ss(&p2->z), _mm_load_ss(&p3->z));
    // xy01 holds x0 y0 x1 y1 and xy23 holds x2 y2 x3 y3. The first shuffle picks the even places,
    // x0 x1 x2 x3, the second the odd ones, y0 y1 y2 y3.
    return {_mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 1, 3, 1)),
            _mm_movelh_ps(z01, z23)};
}

// The first three rows of a matrix, every element in all four lanes.
struct Rows {
    __m128 m[3][4];
    explicit Rows(const mat4& from) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = _mm_set1_ps(from.m[r][c]);
    }
};

// m[row][0] * x + m[row][1] * y + m[row][2] * z, summed left to right.
inline __m128 row_times(const Rows& m, int row, const Lanes& p) {
    const __m128* r = m.m[row];
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(r[0], p.x), _mm_mul_ps(r[1], p.y)), _mm_mul_ps(r[2], p.z));
}

// The same plus m[row][3].
inline __m128 row_transform(const Rows& m, int row, const Lanes& p) {
    return _mm_add_ps(row_times(m, row, p), m.m[row][3]);
}

// What every round of four vertices of an object reads, in lanes.
struct VertexLanes {
    static constexpr int32_t kLights = kMaxOmnis;
    Rows projected, normal;
    __m128 centre_x, centre_y, near;
    struct Light {
        __m128 x, y, z, r, g, b;
    } lights[kLights];
    // Clamped to the size of the array; process_vertices_sse2 compares the unclamped count and
    // leaves this path when lights would be dropped. Entries from light_count on are not filled
    // in.
    int32_t light_count;

    explicit VertexLanes(const VertexView& o)
        : projected(o.projected),
          normal(o.normal),
          centre_x(_mm_set1_ps(raster_state.centre_x)),
          centre_y(_mm_set1_ps(raster_state.centre_y)),
          near(_mm_set1_ps(render_context.near)),
          light_count(o.light_count < kLights ? o.light_count : kLights) {
        for (int32_t i = 0; i < light_count; ++i) {
            const omnilight& l = o.lights[i];
            lights[i] = {_mm_set1_ps(l.local_position.x), _mm_set1_ps(l.local_position.y),
                         _mm_set1_ps(l.local_position.z), _mm_set1_ps(l.colour.x),
                         _mm_set1_ps(l.colour.y), _mm_set1_ps(l.colour.z)};
        }
    }
};

inline __m128 dot_lanes(const Lanes& a, const Lanes& b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

// fast_sqrt on four lanes: the same integer steps, the table read per lane.
inline __m128 fast_sqrt_lanes(__m128 x) {
    const __m128i bits = _mm_castps_si128(x);
    const __m128i e = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    const __m128i odd = _mm_slli_epi32(_mm_and_si128(e, _mm_set1_epi32(1)), 23);  // 0x800000 when odd
    const __m128i m = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFF)), odd);
    alignas(16) uint32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srli_epi32(m, 16));
    const __m128i mantissa =
        _mm_setr_epi32(int(fast_sqrt_table[index[0]]), int(fast_sqrt_table[index[1]]),
                       int(fast_sqrt_table[index[2]]), int(fast_sqrt_table[index[3]]));
    const __m128i exponent = _mm_slli_epi32(_mm_add_epi32(_mm_srai_epi32(e, 1), _mm_set1_epi32(127)), 23);
    return _mm_castsi128_ps(_mm_add_epi32(mantissa, exponent));
}

// Each mask lane must be all ones or all zeros, as the compare instructions produce; the choice is
// made bit by bit.
inline __m128 select(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// Does for four vertices what process_vertex does for one, with the operations in the same order.
// Everything is computed for all lanes and stored in small arrays, then written out vertex by
// vertex, because the vertices are scattered in memory and only some may be in front.
template <bool Lit, bool Env>
bool process_four(const PendingVertex* p, const VertexLanes& o) {
    vertex* v[4] = {p[0].v, p[1].v, p[2].v, p[3].v};
    const Lanes pos = load_lanes(v[0]->pos, v[1]->pos, v[2]->pos, v[3]->pos);
    alignas(16) float vx[4], vy[4], vz[4];
    const __m128 x = row_transform(o.projected, 0, pos);
    const __m128 y = row_transform(o.projected, 1, pos);
    const __m128 z = row_transform(o.projected, 2, pos);
    _mm_store_ps(vx, x);
    _mm_store_ps(vy, y);
    _mm_store_ps(vz, z);
    // Lanes behind the near plane are divided as well, even by zero; the front mask keeps their
    // results from being written.
    const __m128 iz = _mm_div_ps(_mm_set1_ps(1.0f), z);
    alignas(16) float sx[4], sy[4], sw[4];
    _mm_store_ps(sx, _mm_add_ps(_mm_mul_ps(x, iz), o.centre_x));
    _mm_store_ps(sy, _mm_sub_ps(o.centre_y, _mm_mul_ps(y, iz)));
    _mm_store_ps(sw, iz);
    const int front = _mm_movemask_ps(_mm_cmpgt_ps(z, o.near));
    alignas(16) float eu[4], ev[4];
    Lanes normal{};
    if (Env || Lit) normal = load_lanes(v[0]->normal, v[1]->normal, v[2]->normal, v[3]->normal);
    if (Env) {
        const __m128 ex = _mm_setr_ps(p[0].ex, p[1].ex, p[2].ex, p[3].ex);
        const __m128 ey = _mm_setr_ps(p[0].ey, p[1].ey, p[2].ey, p[3].ey);
        const __m128 one = _mm_set1_ps(1.0f);
        _mm_store_ps(eu, _mm_add_ps(ex, _mm_mul_ps(_mm_sub_ps(ex, one), row_times(o.normal, 0, normal))));
        _mm_store_ps(ev, _mm_add_ps(ey, _mm_mul_ps(_mm_sub_ps(ey, one), row_times(o.normal, 1, normal))));
    }
    alignas(16) float lr[4], lg[4], lb[4];
    if (Lit) {
        __m128 r = _mm_set1_ps(kLightBase), g = r, b = r;
        const __m128 zero = _mm_setzero_ps();
        for (int32_t i = 0; i < o.light_count; ++i) {
            const VertexLanes::Light& light = o.lights[i];
            const Lanes l = {_mm_sub_ps(light.x, pos.x), _mm_sub_ps(light.y, pos.y), _mm_sub_ps(light.z, pos.z)};
            const __m128 s = dot_lanes(normal, l);
            const __m128 facing = _mm_cmpgt_ps(s, zero);
            // A light that reaches none of the four vertices is skipped before the square root and
            // division. If at least one faces it, k is also computed for the others, and select
            // throws that away.
            if (_mm_movemask_ps(facing) == 0) continue;
            const __m128 k = _mm_div_ps(s, fast_sqrt_lanes(dot_lanes(l, l)));
            r = select(facing, _mm_add_ps(r, _mm_mul_ps(k, light.r)), r);
            g = select(facing, _mm_add_ps(g, _mm_mul_ps(k, light.g)), g);
            b = select(facing, _mm_add_ps(b, _mm_mul_ps(k, light.b)), b);
        }
        // min(ceiling, x) is x unless x > ceiling, as the plain rule; a NaN stays.
        const __m128 ceiling = _mm_set1_ps(kLightCeiling);
        _mm_store_ps(lr, _mm_min_ps(ceiling, r));
        _mm_store_ps(lg, _mm_min_ps(ceiling, g));
        _mm_store_ps(lb, _mm_min_ps(ceiling, b));
    }
    for (int j = 0; j < 4; ++j) {
        vertex* w = v[j];
        *w->view = vec3{vx[j], vy[j], vz[j]};
        screen_vertex* s = w->screen;
        if (front & (1 << j)) {
            s->x = sx[j];
            s->y = sy[j];
            s->w = sw[j];
        } else {
            w->stamp |= 1;
        }
        if (Env) {
            s->eu = eu[j];
            s->ev = ev[j];
        }
        if (Lit) {
            s->r = lr[j];
            s->g = lg[j];
            s->b = lb[j];
        }
    }
    // 15 is all four lane bits set, meaning every vertex is in front.
    return front != 15;
}

// lanes holds view's values; more lights than it holds go the plain way.
template <bool Lit, bool Env>
bool process_vertices_sse2(const PendingVertex* list, int32_t count, const VertexView& view,
                           const VertexLanes& lanes) {
    bool behind = false;
    int32_t i = 0;
    if (!Lit || view.light_count <= VertexLanes::kLights)
        for (; i + 4 <= count; i += 4) behind |= process_four<Lit, Env>(list + i, lanes);
    // Takes what is left after the rounds of four, so 10 vertices make two rounds and two single
    // calls. With too many lights for the lanes, i is still 0 and the whole list comes through
    // here.
    for (; i < count; ++i) behind |= process_vertex<Lit, Env>(list[i], view);
    return behind;
}

#endif

// Faces are taken in runs of this many: the kept faces and their new
// vertices wait in fixed arrays on the stack (about 7 KB, small enough for
// the browser build's stack) while the vertices are done.
constexpr int32_t kFaceRun = 128;

// True when the face turns to the eye and its sphere reaches into the view
// volume; a face turned to the eye gets its depth.
inline bool face_shows(face& f, const ObjectView& o) {
    vec3 to_eye;
    vec3_sub(&o.eye, &f.centre, &to_eye);
    // Written so that a face with a non-finite normal never passes.
    if (!(dot(&f.normal, &to_eye) > kBackFaceThreshold)) return false;
    vec3 d;
    mat4_transform(&o.full, &f.centre, &d);
    f.depth = d.z;
    return !sphere_outside(&d, f.radius, o.camera);
}

#if MG_SSE2
// face_shows for four faces, one bit each: the same tests lane by lane,
// without the early outs (they only save work).
//
// Radius and centre lie side by side in the record, and so do the normal
// and the next field: each is one 16-byte load, and four of them turned
// round give the lanes.
// What every round of four faces of an object reads, in lanes.
struct CullLanes {
    Lanes eye;
    __m128 threshold;
    // The matrix without focal lengths, because the sphere test compares true camera-space
    // distances with the radius.
    Rows full;
    __m128 near, far;
    __m128 plane[4][2];  // the two terms of each side plane: x (or y) and z

    explicit CullLanes(const ObjectView& o)
        : eye{_mm_set1_ps(o.eye.x), _mm_set1_ps(o.eye.y), _mm_set1_ps(o.eye.z)},
          threshold(_mm_set1_ps(kBackFaceThreshold)),
          full(o.full),
          near(_mm_set1_ps(o.camera->near)),
          far(_mm_set1_ps(o.camera->far)) {
        const vec3* p = o.camera->planes;
        for (int i = 0; i < 4; ++i) {
            plane[i][0] = _mm_set1_ps(i < 2 ? p[i].x : p[i].y);
            plane[i][1] = _mm_set1_ps(p[i].z);
        }
    }
};

// One 16-byte load from radius must give radius, x, y and z of the centre. Moving either field in
// the record would break the lanes of faces_show.
static_assert(offsetof(face, centre) == offsetof(face, radius) + sizeof(float));
// The load of the normal takes one float more than it needs; this keeps that float inside the face
// record.
static_assert(offsetof(face, normal) + 4 * sizeof(float) <= sizeof(face));
inline int faces_show(face* const* f, const CullLanes& o) {
    auto load = [&](int j, size_t offset) {
        return _mm_loadu_ps(reinterpret_cast<const float*>(reinterpret_cast<const char*>(f[j]) + offset));
    };
    __m128 r = load(0, offsetof(face, radius)), cx = load(1, offsetof(face, radius));
    __m128 cy = load(2, offsetof(face, radius)), cz = load(3, offsetof(face, radius));
    // Before the transpose each register holds one face's record, in spite of its name; afterwards
    // each holds one quantity for all four faces.
    _MM_TRANSPOSE4_PS(r, cx, cy, cz);
    __m128 nx = load(0, offsetof(face, normal)), ny = load(1, offsetof(face, normal));
    __m128 nz = load(2, offsetof(face, normal)), rest = load(3, offsetof(face, normal));
    _MM_TRANSPOSE4_PS(nx, ny, nz, rest);
    const Lanes centre = {cx, cy, cz};
    const Lanes normal = {nx, ny, nz};
    const Lanes to_eye = {_mm_sub_ps(o.eye.x, centre.x), _mm_sub_ps(o.eye.y, centre.y), _mm_sub_ps(o.eye.z, centre.z)};
    const int facing = _mm_movemask_ps(_mm_cmpgt_ps(dot_lanes(normal, to_eye), o.threshold));
    if (facing == 0) return 0;
    const __m128 dx = row_transform(o.full, 0, centre);
    const __m128 dy = row_transform(o.full, 1, centre);
    const __m128 dz = row_transform(o.full, 2, centre);
    alignas(16) float depth[4];
    _mm_store_ps(depth, dz);
    for (int j = 0; j < 4; ++j)
        if (facing & (1 << j)) f[j]->depth = depth[j];
    // Flipping the sign bit negates the radius in every lane.
    const __m128 minus_r = _mm_xor_ps(r, _mm_set1_ps(-0.0f));
    auto side = [&](__m128 a, __m128 x, __m128 b) {  // a * x + b * dz <= -r
        return _mm_cmple_ps(_mm_add_ps(_mm_mul_ps(a, x), _mm_mul_ps(b, dz)), minus_r);
    };
    __m128 outside = _mm_cmple_ps(_mm_add_ps(dz, r), o.near);
    outside = _mm_or_ps(outside, _mm_cmpge_ps(_mm_sub_ps(dz, r), o.far));
    outside = _mm_or_ps(outside, side(o.plane[0][0], dx, o.plane[0][1]));
    outside = _mm_or_ps(outside, side(o.plane[1][0], dx, o.plane[1][1]));
    outside = _mm_or_ps(outside, side(o.plane[2][0], dy, o.plane[2][1]));
    outside = _mm_or_ps(outside, side(o.plane[3][0], dy, o.plane[3][1]));
    // Bits above the fourth, set by the inversion, vanish because facing has only four. With
    // facing 1011 and outside 0010 the result is 1001.
    return facing & ~_mm_movemask_ps(outside);
}
#endif

// Works through the group in runs of three steps: cull faces and collect vertices not yet done
// this frame, process those vertices together, then queue the kept faces. Queueing has to wait for
// the second step, as only that sets the behind bits.
template <bool Lit, bool Env>
void process_group(face* faces, int32_t count, ObjectView& o) {
    const int32_t stamp = render_context.stamp;
    face* kept[kFaceRun];
    // The worst case is a run where every face is kept and brings three new vertices.
    PendingVertex pending[3 * kFaceRun];
    if (count == 0) return;
#if MG_SSE2
    const CullLanes cull(o);
    const VertexLanes lanes(o.vertices);
#endif
    for (int32_t first = 0; first < count; first += kFaceRun) {
        const int32_t last = count - first < kFaceRun ? count : first + kFaceRun;
        int32_t kept_count = 0, pending_count = 0;
        const Material* sized = nullptr;  // the material ex and ey were taken from
        float ex = 0, ey = 0;
        auto keep = [&](face& f) {
            // The map size is looked up only when the material changes, which is cheap since
            // preparation groups the faces by material.
            if (Env && f.material != sized) {
                sized = f.material;
                const Image* map = f.material->envmap;
                // Half the map's width in texels * 65536, so 256 texels give 8388608;
                // process_vertex swings around this middle value.
                ex = float(map->width) * 32768.0f;
                ey = float(map->height) * 32768.0f;
            }
            for (vertex* v : {f.a, f.b, f.c}) {
                // Greater or equal, not equal, because a vertex already found behind the near
                // plane carries stamp + 1. Preparation leaves stamps at 0, so frame stamps have to
                // start above that.
                if (v->stamp >= stamp) continue;
                // Marking the vertex when it is queued, not when it is processed, keeps a corner
                // shared by several faces from being listed twice. It also clears last frame's
                // behind bit.
                v->stamp = stamp;
                pending[pending_count++] = {v, ex, ey};
            }
            kept[kept_count++] = &f;
        };
        int32_t i = first;
#if MG_SSE2
        for (; i + 4 <= last; i += 4) {
            face* four[4] = {&faces[i], &faces[i + 1], &faces[i + 2], &faces[i + 3]};
            const int shows = faces_show(four, cull);
            for (int j = 0; j < 4; ++j)
                if (shows & (1 << j)) keep(*four[j]);
        }
#endif
        for (; i < last; ++i)
            if (face_shows(faces[i], o)) keep(faces[i]);
#if MG_SSE2
        o.some_behind |= process_vertices_sse2<Lit, Env>(pending, pending_count, o.vertices, lanes);
#else
        o.some_behind |= process_vertices_plain<Lit, Env>(pending, pending_count, o.vertices);
#endif
        for (int32_t k = 0; k < kept_count; ++k) {
            face& f = *kept[k];
            // Only an object with a vertex behind the near plane can have a
            // face wholly behind it.
            if (o.some_behind && (f.a->stamp & f.b->stamp & f.c->stamp & 1) != 0) continue;
            // Faces with PAINT_LEVEL go to the list that carries their depth for sorting; the
            // others are gathered per material and keep the order in which they were found.
            if (f.material->paint_flags & PAINT_LEVEL)
                *render_context.sorted_end++ = &f;
            else
                *f.material->bucket_end++ = &f;
        }
    }
}

template <bool Lit, bool Env>
void transform_vertices_as(const PendingVertex* list, int32_t count, const VertexView* view, bool sse2) {
#if MG_SSE2
    if (sse2) {
        process_vertices_sse2<Lit, Env>(list, count, *view, VertexLanes(*view));
        return;
    }
#endif
    (void)sse2;
    process_vertices_plain<Lit, Env>(list, count, *view);
}

// Turns the run-time flags into one of four template variants, so that the loops over vertices do
// not test them again.
void transform_vertices_any(const PendingVertex* list, int32_t count, const VertexView* view, bool lit, bool env,
                            bool sse2) {
    if (lit && env)
        transform_vertices_as<true, true>(list, count, view, sse2);
    else if (lit)
        transform_vertices_as<true, false>(list, count, view, sse2);
    else if (env)
        transform_vertices_as<false, true>(list, count, view, sse2);
    else
        transform_vertices_as<false, false>(list, count, view, sse2);
}

// A new corner where the edge from a (behind the near plane) to b (in
// front) crosses it, interpolating the values the current material uses.
screen_vertex* clip_corner(const vertex* a, const vertex* b, screen_vertex* out, uint32_t flags) {
    const vec3* pa = a->view;
    const vec3* pb = b->view;
    const float near = render_context.near;
    const float inv_near = render_context.inv_near;
    // Share of the way from a to b at which z reaches near. With near = 1, a at z = -1 and b at z
    // = 3, t is 2 / 4 = 0.5. As a is not beyond near and b is, the divisor is positive.
    const float t = (near - pa->z) / (pb->z - pa->z);
    // The camera-space x and y already contain the focal lengths, so multiplying by inv_near
    // completes the projection. All new corners lie on the near plane and share the same w.
    out->x = raster_state.centre_x + inv_near * (pa->x + t * (pb->x - pa->x));
    out->y = raster_state.centre_y - (pa->y + t * (pb->y - pa->y)) * inv_near;
    out->w = inv_near;
    const screen_vertex* sa = a->screen;
    const screen_vertex* sb = b->screen;
    if (flags & PAINT_LIT) {
        out->r = sa->r + t * (sb->r - sa->r);
        out->g = sa->g + t * (sb->g - sa->g);
        out->b = sa->b + t * (sb->b - sa->b);
    }
    if (flags & PAINT_TEXTURE) {
        out->u = sa->u + t * (sb->u - sa->u);
        out->v = sa->v + t * (sb->v - sa->v);
    }
    if (flags & PAINT_ENVMAP) {
        out->eu = sa->eu + t * (sb->eu - sa->eu);
        out->ev = sa->ev + t * (sb->ev - sa->ev);
    }
    return out;
}

// Walks the three edges and gathers the outline of the part in front, keeping the corner order.
// The raster state must already hold the material's paint flags and triangle routine, since both
// are read from there.
void paint_clipped(face* f) {
    const vertex* corners[3] = {f->a, f->b, f->c};
    const uint32_t flags = raster_state.paint_flags;
    screen_vertex* scratch = render_context.clip_scratch;
    screen_vertex* out[4];
    int count = 0;
    int made = 0;
    bool four = false;
    for (int i = 0; i < 3; ++i) {
        const vertex* vi = corners[i];
        const vertex* vj = corners[(i + 1) % 3];
        const bool behind_i = vi->stamp & 1;
        const bool behind_j = vj->stamp & 1;
        if (behind_i && behind_j) continue;
        if (behind_i) {
            // The corner behind is passed first, as clip_corner expects; the other call swaps its
            // arguments for that reason. A crossing triangle makes two new corners, so two scratch
            // records are enough.
            out[count++] = clip_corner(vi, vj, &scratch[made++], flags);
        } else {
            out[count++] = vi->screen;
            if (!behind_j)
                four = true;
            else
                out[count++] = clip_corner(vj, vi, &scratch[made++], flags);
        }
    }
    if (count < 3) return;  // not called for faces wholly in front or behind
    const TriangleRoutine paint = raster_state.triangle_painter;
    paint(out[0], out[1], out[2]);
    // One corner behind leaves four outline points. With a behind these are the cut on ab, b, c
    // and the cut on ca, painted as two triangles sharing the diagonal from the first to the
    // third.
    if (four && count == 4) paint(out[2], out[3], out[0]);
}

}  // namespace

// Takes the centre in camera space. The side planes pass through the camera and their normals
// point into the view, so a value of -r or less puts the sphere wholly outside; this needs normals
// of unit length. Touching counts as outside: near = 1, z = -3 and r = 4 give 1 <= 1. faces_show
// repeats these tests in lanes, and the two must stay in step.
bool sphere_outside(const vec3* c, float r, const struct camera* view) {
    const vec3* p = view->planes;  // left, right, bottom, top
    if (c->z + r <= view->near) return true;
    if (c->z - r >= view->far) return true;
    if (p[0].x * c->x + p[0].z * c->z <= -r) return true;
    if (p[1].x * c->x + p[1].z * c->z <= -r) return true;
    if (p[2].y * c->y + p[2].z * c->z <= -r) return true;
    if (p[3].y * c->y + p[3].z * c->z <= -r) return true;
    return false;
}

// Works in object space, so each light's local_position must have been set for this very object
// beforehand. Distance does not weaken the light.
void light_vertex(const vertex* v, const omnilight* lights, int32_t light_count) {
    const vec3* p = v->pos;
    const vec3* n = v->normal;
    float r = kLightBase, g = kLightBase, b = kLightBase;
    for (int32_t i = 0; i < light_count; ++i) {
        vec3 l;
        vec3_sub(&lights[i].local_position, p, &l);
        const float s = dot(n, &l);
        // A light behind the surface adds nothing. A positive s also means that l is not zero, so
        // the division below has a real length to work with.
        if (s > 0) {
            // Dividing by the distance leaves the cosine for a unit normal: s = 6 at distance 10
            // adds 0.6 of the light's colour.
            const float k = s / fast_sqrt(dot(&l, &l));
            r += k * lights[i].colour.x;
            g += k * lights[i].colour.y;
            b += k * lights[i].colour.z;
        }
    }
    screen_vertex* out = v->screen;
    out->r = r > kLightCeiling ? kLightCeiling : r;
    out->g = g > kLightCeiling ? kLightCeiling : g;
    out->b = b > kLightCeiling ? kLightCeiling : b;
}

// Projects a world position and lays the four corners around it, in the order of the sprite quad.
// The two faces are queued only if every test passes; a return on the way may leave some corners
// rewritten, but nothing refers to them in the list.
void place_sprite(const vec3* q, float scale_x, float scale_y, float sprite_width, float sprite_height,
                  screen_vertex* s, face* quad, const struct camera* c, vec3* view_out) {
    vec3 v;
    mat4_transform(&c->view, q, &v);
    if (view_out) *view_out = v;
    // On this return view_out still holds plain camera-space x and y; past it they are replaced by
    // the screen position, while z stays the depth.
    if (v.z <= c->near || v.z >= c->far) return;
    const float iz = 1.0f / v.z;
    // The focal length is applied here because the camera's view matrix does not contain it,
    // unlike the projected matrix used for vertices.
    const float sx = v.x * iz * c->focal_x + c->half_width;
    const float sy = c->half_height - v.y * iz * c->focal_y;
    if (view_out) {
        view_out->x = sx;
        view_out->y = sy;
    }
    // Size falls with the distance from the near plane, not from the eye. A sprite 64 wide at
    // scale 1 has hw = 32 right at the near plane and 16 one unit beyond. As z is greater than
    // near, d stays above 1.
    const float d = v.z - c->near + 1.0f;
    const float hw = 0.5f * scale_x * sprite_width / d;
    const float hh = 0.5f * scale_y * sprite_height / d;
    s[0].x = sx - hw;
    s[0].y = sy - hh;
    if (s[0].x > 2.0f * c->half_width || s[0].y > 2.0f * c->half_height) return;
    s[1].x = sx + hw;
    s[1].y = sy - hh;
    if (s[1].x < 0) return;
    s[2].x = sx - hw;
    s[2].y = sy + hh;
    if (s[2].y < 0) return;
    s[3].x = sx + hw;
    s[3].y = sy + hh;
    for (int i = 0; i < 4; ++i) s[i].w = iz;
    // Both halves get the same depth, so the sort has no reason to pull them far apart.
    quad[0].depth = quad[1].depth = v.z;
    *render_context.sorted_end++ = &quad[0];
    *render_context.sorted_end++ = &quad[1];
}

void transform_vertices_plain(const PendingVertex* list, int32_t count, const VertexView* view, bool lit,
                              bool env) {
    // Passing false keeps to the one-vertex routine even in a build with SSE2, so both ways can be
    // run on the same input.
    transform_vertices_any(list, count, view, lit, env, false);
}

#if MG_SSE2
void transform_vertices_sse2(const PendingVertex* list, int32_t count, const VertexView* view, bool lit,
                             bool env) {
    transform_vertices_any(list, count, view, lit, env, true);
}
#endif

void paint_clipped_bucket(face* f) {
    // Buckets are painted with the flat colour at full white; paint_clipped_sorted leaves the
    // colour as it finds it.
    raster_state.flat_colour = 0xFFFFFFFFu;
    paint_clipped(f);
}

void paint_clipped_sorted(face* f) { paint_clipped(f); }

// Builds the object's matrices for one frame. A parent must be animated before its children,
// because its world matrix and rotation are read here. Empty tracks fall back to the static
// position, no rotation and no scaling.
void animate_object(QZ_Object3D* o, float frame) {
    vec3 local = o->static_position;
    if (o->pos_track.count > 0) o->pos_track.evaluate(frame, &local);
    mat4 r, s, t;
    mat4_identity(&r);
    if (o->rot_track.count > 0) {
        quat q = {0, 0, 0, 1};
        o->rot_track.evaluate(frame, &q);
        quat_to_mat4(&q, &r);
    }
    mat4_identity(&s);
    if (o->scale_track.count > 0) {
        vec3 k = {1, 1, 1};
        o->scale_track.evaluate(frame, &k);
        mat4_scaling(&s, k.x, k.y, k.z);
    }
    mat4_translation(&t, &local);
    mat4 sr;
    mat4_mul(&s, &r, &sr);
    // A vertex is rotated first, then scaled, then moved.
    mat4_mul(&t, &sr, &o->world);
    if (o->parent) {
        // The rotation is chained separately from world so that scaling stays out of it, which the
        // transpose below relies on.
        mat4_mul_linear(&o->parent->world_rot, &r, &o->world_rot);
        // The result overwrites one of the factors, so mat4_mul has to cope with an output that is
        // also an input.
        mat4_mul(&o->parent->world, &o->world, &o->world);
        mat4_transform(&o->parent->world, &local, &o->position);
    } else {
        o->world_rot = r;
        o->position = local;
    }
    // For a pure rotation the transpose is the inverse.
    mat4_transpose(&o->world_rot, &o->inv_rot);
}

// Replaces only the translation, leaving rotation and scaling alone. It belongs between
// animate_object, which would overwrite it, and draw_animated_object; for the same reason
// draw_object cannot be used for an object placed this way.
void place_object(QZ_Object3D* o, const vec3& at) {
    o->world.m[0][3] = at.x;
    o->world.m[1][3] = at.y;
    o->world.m[2][3] = at.z;
    o->position = at;
}

void draw_object(QZ_Object3D* object, float frame, const struct camera* c, omnilight* lights) {
    animate_object(object, frame);
    draw_animated_object(object, c, lights);
}

void draw_animated_object(QZ_Object3D* object, const struct camera* c, omnilight* lights) {
    if (object->kind == OBJECT_DUMMY) {
        // An empty sprite picture (a file passed over) is no sprite.
        if (image_has_pixels(object->sprite))
            place_sprite(&object->position, object->scale_x, object->scale_y, object->sprite_width, object->sprite_height, object->screen, object->faces, c, nullptr);
        return;
    }
    vec3 world_centre, view_centre;
    mat4_transform(&object->world, &object->centre, &world_centre);
    mat4_transform(&c->view, &world_centre, &view_centre);
    // One test for the whole object saves setting up the matrices and lights and looking at its
    // faces.
    if (sphere_outside(&view_centre, object->radius, c)) return;

    ObjectView o;
    o.camera = c;
    vec3 rel;
    vec3_sub(&c->position, &object->position, &rel);
    mat4_rotate(&object->inv_rot, &rel, &o.eye);
    VertexView& vv = o.vertices;
    // Turns object-space normals into camera space for the environment coordinates, with neither
    // scaling nor focal lengths in it.
    mat4_mul_linear(&c->rotation, &object->world_rot, &vv.normal);
    mat4_mul(&c->view, &object->world, &o.full);
    vv.projected = o.full;
    for (int col = 0; col < 4; ++col) {
        // Only the x and y rows are scaled. A point at x = 2, z = 4 with focal length 400 becomes
        // 800 / 4 = 200 pixels from the centre, while z stays usable for the near test.
        vv.projected.m[0][col] *= render_context.focal_x;
        vv.projected.m[1][col] *= render_context.focal_y;
    }
    vv.lights = lights;
    vv.light_count = object->omni_count;
    o.some_behind = false;
    for (int32_t i = 0; i < object->omni_count; ++i) {
        vec3 to_light;
        vec3_sub(&lights[i].position, &object->position, &to_light);
        // Written into the shared light array, so the value holds for this object only and is
        // replaced when the next one is drawn.
        mat4_rotate(&object->inv_rot, &to_light, &lights[i].local_position);
    }
    // The group needing both light and environment values goes first: a vertex is processed once
    // per frame, by the first group that reaches it.
    process_group<true, true>(object->lit_env_faces, object->lit_env_count, o);
    process_group<true, false>(object->lit_faces, object->lit_count, o);
    process_group<false, true>(object->env_faces, object->env_count, o);
    process_group<false, false>(object->faces, object->face_count, o);
}

// Has to run before the objects of the frame are drawn, as they read the light's position and
// colour.
void update_omni(omnilight* light, float frame, const struct camera* c) {
    if (light->pos_track.count > 0) light->pos_track.evaluate(frame, &light->position);
    if (light->colour_track.count > 0) light->colour_track.evaluate(frame, &light->colour);
    // Keyed colours can overshoot between keys, and a static colour passes through here too. With
    // no channel below zero a light can only brighten, which is why light_vertex limits its sums
    // only at the top.
    for (float* channel : {&light->colour.x, &light->colour.y, &light->colour.z}) {
        if (*channel < 0) *channel = 0;
        if (*channel > kLightCeiling) *channel = kLightCeiling;
    }
    // Without sprite pixels view_position is left as it was, since only place_sprite writes it.
    if (image_has_pixels(light->sprite))
        place_sprite(&light->position, light->scale_x, light->scale_y, light->sprite_width, light->sprite_height, light->quad_screen, light->quad_faces, c,
                     &light->view_position);
}

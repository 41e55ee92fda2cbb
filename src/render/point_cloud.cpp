/*
 * Fills arrays with random points from a seeded integer generator, and projects such arrays
 * through a camera onto a canvas. The order of the generator's draws decides the points, so adding
 * or reordering a draw changes the clouds of existing seeds. Both drawing routines join the world
 * matrix and the camera's view once, then send each point through the same projection. Pixels are
 * tested and written here, while sprites become quads for the raster module between draw_bind and
 * draw_done.
 */
#include "render/point_cloud.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "display/canvas.h"
#include "display/image.h"
#include "raster/draw.h"
#include "raster/paint.h"
#include "scene/scene.h"

namespace {

struct Generator {
    uint32_t state;
    explicit Generator(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next() {
        // xorshift32
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // -1 to 1, from 24 bits.
    float signed_unit() { return float(int32_t(next() >> 8) - 8388608) / 8388608.0f; }
    // 0 to just under 1: the largest result is 16777215 / 16777216, held exactly by a float. The
    // face search in cloud_on_mesh counts on never getting 1.
    float unit() { return float(next() >> 8) / 16777216.0f; }
};

// Rejection sampling: points of the cube are drawn until one falls in the unit ball, about two
// tries on average. The lower limit drops points too close to 0 for cloud_on_sphere to scale
// outwards.
vec3 in_ball(Generator& g) {
    for (;;) {
        // Braces fix the order of the calls, x then y then z; as function arguments they could run
        // in another order and break the same-seed rule.
        const vec3 p{g.signed_unit(), g.signed_unit(), g.signed_unit()};
        const float d = p.x * p.x + p.y * p.y + p.z * p.z;
        if (d <= 1.0f && d > 1e-8f) return p;
    }
}

// The point's pixel place and 1 / z through c; false outside c's near and far planes.
bool project(const mat4& full, const struct camera* c, const vec3& point, float* sx, float* sy, float* iz) {
    vec3 v;
    mat4_transform(&full, &point, &v);
    if (!(v.z > c->near) || !(v.z < c->far)) return false;
    *iz = 1.0f / v.z;
    *sx = v.x * *iz * c->focal_x + c->half_width;
    *sy = c->half_height - v.y * *iz * c->focal_y;
    return true;
}

}  // namespace

void cloud_in_box(vec3* out, int count, uint32_t seed, vec3 half) {
    Generator g(seed);
    for (int i = 0; i < count; ++i) {
        const float x = g.signed_unit(), y = g.signed_unit(), z = g.signed_unit();
        out[i] = {x * half.x, y * half.y, z * half.z};
    }
}

void cloud_in_sphere(vec3* out, int count, uint32_t seed, float r) {
    Generator g(seed);
    for (int i = 0; i < count; ++i) {
        const vec3 p = in_ball(g);
        out[i] = {p.x * r, p.y * r, p.z * r};
    }
}

void cloud_on_sphere(vec3* out, int count, uint32_t seed, float r) {
    Generator g(seed);
    for (int i = 0; i < count; ++i) {
        const vec3 p = in_ball(g);
        // Pushes the point out along its own direction: (0.5, 0, 0) with r = 100 gives k = 200 and
        // the point (100, 0, 0).
        const float k = r / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        out[i] = {p.x * k, p.y * k, p.z * k};
    }
}

bool cloud_on_mesh(vec3* out, int count, uint32_t seed, const QZ_Object3D* object) {
    std::vector<double> running;  // area up to and with each face
    running.reserve(size_t(object->face_count));
    double total = 0;
    for (int f = 0; f < object->face_count; ++f) {
        const face& fc = object->faces[f];
        double area = 0;
        if (fc.a && fc.b && fc.c) {
            const vec3 &a = *fc.a->pos, &b = *fc.b->pos, &c = *fc.c->pos;
            const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
            area = 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
        }
        total += area;
        running.push_back(total);
    }
    if (!(total > 0)) return false;
    Generator g(seed);
    for (int i = 0; i < count; ++i) {
        // Finds the first face whose running area exceeds want. For areas 1, 0, 3 the sums are 1,
        // 1, 4: want 0.5 picks face 0 and want 1 picks face 2. A face of area 0 repeats the sum
        // before it and so is not picked, which keeps the corner pointers below non-null.
        const double want = double(g.unit()) * total;
        int lo = 0, hi = object->face_count - 1;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (running[size_t(mid)] > want) hi = mid;
            else lo = mid + 1;
        }
        const face& fc = object->faces[lo];
        float s = g.unit(), t = g.unit();
        // Folds the far half of the parallelogram back onto the triangle, keeping the spread even:
        // s = 0.75, t = 0.5 becomes 0.25, 0.5.
        if (s + t > 1) s = 1 - s, t = 1 - t;
        const vec3 &a = *fc.a->pos, &b = *fc.b->pos, &c = *fc.c->pos;
        out[i] = {a.x + (b.x - a.x) * s + (c.x - a.x) * t, a.y + (b.y - a.y) * s + (c.y - a.y) * t,
                  a.z + (b.z - a.z) * s + (c.z - a.z) * t};
    }
    return true;
}

namespace {

// Blocks of points: first their places and depths (arithmetic only), then
// the depth test and the writes, whose loads are then free to overlap.
// Points hidden and shown lie in no order: the test selects instead of
// branching.
constexpr int kCloudBlock = 256;

template <bool Tested>
void cloud_pixels(const vec3* points, int count, const mat4& full, const struct camera* c, Canvas* target,
                  int32_t* words, uint32_t colour) {
    const float w = float(target->width), h = float(target->height), bias = raster_state.depth_bias;
    const int* rows = target->rows;
    uint32_t* pixels = target->pixels;
    int32_t at[kCloudBlock], depth[kCloudBlock];
    for (int first = 0; first < count; first += kCloudBlock) {
        const int last = std::min(count, first + kCloudBlock);
        int n = 0;
        for (int i = first; i < last; ++i) {
            float sx, sy, iz;
            if (!project(full, c, points[i], &sx, &sy, &iz)) continue;
            // Must come before the conversions to int, which would turn -0.5 into column 0 and are
            // undefined for NaN.
            if (!(sx >= 0) || !(sy >= 0) || !(sx < w) || !(sy < h)) continue;
            at[n] = rows[int(sy)] + int(sx);
            // Positive floats order the same as their bit patterns read as integers, so the depth
            // test can compare whole words; the larger word is nearer.
            depth[n++] = std::bit_cast<int32_t>(iz + bias);
        }
        for (int k = 0; k < n; ++k) {
            if (Tested) {
                const int32_t old = words[at[k]];
                const bool shown = depth[k] > old;
                words[at[k]] = shown ? depth[k] : old;
                pixels[at[k]] = shown ? colour : pixels[at[k]];
            } else {
                pixels[at[k]] = colour;
            }
        }
    }
}

}  // namespace

void draw_cloud_pixels(const vec3* points, int count, const mat4& world, const struct camera* c, Canvas* target,
                       const DepthView* depth, uint32_t colour) {
    mat4 full;
    mat4_mul(&c->view, &world, &full);
    // Pixel indices come from the target's rows and are reused for the depth words, so a depth
    // buffer of another size is ignored and the points are drawn untested.
    const bool tested = depth && depth->words && depth->width == target->width && depth->height == target->height;
    if (tested) cloud_pixels<true>(points, count, full, c, target, depth->words, colour);
    else cloud_pixels<false>(points, count, full, c, target, nullptr, colour);
}

void draw_cloud_sprites(const vec3* points, int count, const mat4& world, const struct camera* c, Canvas* target,
                        const DepthView* depth, const MaterialPaint* material, float size) {
    mat4 full;
    mat4_mul(&c->view, &world, &full);
    const bool tested = depth && depth->words && depth->width == target->width && depth->height == target->height;
    const float bias = raster_state.depth_bias;  // binding a target sets it to 0
    draw_bind(target, tested ? depth : nullptr);
    if (tested) raster_state.depth_bias = bias;
    draw_material(material);
    const Image* tex = material->texture;
    const float tu = tex ? float(tex->width) * 65536.0f - 1 : 0, tv = tex ? float(tex->height) * 65536.0f - 1 : 0;
    for (int i = 0; i < count; ++i) {
        float sx, sy, iz;
        if (!project(full, c, points[i], &sx, &sy, &iz)) continue;
        // Half the side in pixels: size 2 at z = 10 with focal_x 500 gives 50. Both axes use
        // focal_x, so the sprite is square on screen.
        const float r = 0.5f * size * iz * c->focal_x;
        if (sx + r < 0 || sy + r < 0 || sx - r > float(target->width) || sy - r > float(target->height)) continue;
        screen_vertex q[4] = {};
        const float xs[4] = {sx - r, sx + r, sx + r, sx - r}, ys[4] = {sy - r, sy - r, sy + r, sy + r};
        const float us[4] = {0, tu, tu, 0}, vs[4] = {0, 0, tv, tv};
        for (int k = 0; k < 4; ++k) {
            q[k].x = xs[k];
            q[k].y = ys[k];
            q[k].w = iz;
            q[k].u = us[k];
            q[k].v = vs[k];
            q[k].r = q[k].g = q[k].b = 253.0f * 65536.0f;
        }
        draw_quad(q[0], q[1], q[2], q[3]);
    }
    draw_done();
}

#include "raster/draw.h"

#include <cstring>

#include "display/canvas.h"
#include "raster/paint.h"

namespace {

// The wrappers' own depth buffer, for targets bound without one.
struct OwnDepth {
    int32_t* words = nullptr;
    int capacity = 0;      // words allocated
    bool active = false;   // bound in place of a caller's buffer
    float next = 1.0f;     // depth of the next triangle
} own;

// The target the wrappers found bound (a scene's), given back by draw_done().
struct SavedTarget {
    bool held = false;
    int32_t* depth;
    float depth_bias;
    int width, height;
    const int* rows;
    uint32_t* write_pixels;
    const uint32_t* read_pixels;
    float centre_x, centre_y;
    // What the wrappers bound last: still bound means a second draw_bind
    // before draw_done, which keeps the target saved first.
    uint32_t* bound_pixels;
    int32_t* bound_depth;
} saved;

// Singles are whole numbers exactly up to 2^24; past that the buffer starts again.
constexpr float kLastDepth = 16777216.0f;

// The depths only rise, so a buffer filled by earlier binds (of any
// target) lies below every later triangle: it is cleared when it is new
// and when the depths run out, not at each bind.
void restart_own_depth() {
    // Zero words lie below the depth 1.0 of the first triangle.
    std::memset(own.words, 0, sizeof(int32_t) * size_t(own.capacity));
    own.next = 1.0f;
}

void paint(screen_vertex a, screen_vertex b, screen_vertex c) {
    if (own.active) {
        if (own.next >= kLastDepth) restart_own_depth();
        a.w = b.w = c.w = own.next;
        own.next += 1.0f;
    }
    raster_state.triangle_painter(&a, &b, &c);
}

}  // namespace

void draw_bind(Canvas* canvas, const DepthView* depth) {
    const RasterState& rs = raster_state;
    if (!saved.held || rs.write_pixels != saved.bound_pixels || rs.depth != saved.bound_depth)
        saved = SavedTarget{true, rs.depth, rs.depth_bias, rs.width, rs.height, rs.rows, rs.write_pixels,
                            rs.read_pixels, rs.centre_x, rs.centre_y, nullptr, nullptr};
    if (depth) {
        own.active = false;
        bind_target(*depth, canvas);
        saved.bound_pixels = raster_state.write_pixels;
        saved.bound_depth = raster_state.depth;
        return;
    }
    const int size = canvas->width * canvas->height;
    if (size > own.capacity) {
        delete[] own.words;
        own.words = new int32_t[size_t(size)];
        own.capacity = size;
        restart_own_depth();
    }
    bind_target(DepthView{own.words, canvas->width, canvas->height}, canvas);
    own.active = true;
    saved.bound_pixels = raster_state.write_pixels;
    saved.bound_depth = raster_state.depth;
}

void draw_material(const MaterialPaint* material) { use_material(material); }

void draw_triangle(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c) {
    paint(a, b, c);
}

void draw_quad(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c,
               const screen_vertex& d) {
    paint(a, b, c);
    paint(a, c, d);
}

void draw_strip(const screen_vertex* vertices, int count) {
    for (int i = 0; i + 2 < count; ++i) paint(vertices[i], vertices[i + 1], vertices[i + 2]);
}

void draw_mesh(const screen_vertex* vertices, int vertex_count, const int32_t* indices,
               int triangle_count) {
    for (int t = 0; t < triangle_count; ++t) {
        const int32_t* f = indices + 3 * t;
        if (uint32_t(f[0]) >= uint32_t(vertex_count) || uint32_t(f[1]) >= uint32_t(vertex_count) ||
            uint32_t(f[2]) >= uint32_t(vertex_count))
            continue;
        paint(vertices[f[0]], vertices[f[1]], vertices[f[2]]);
    }
}

void draw_done() {
    if (!saved.held) return;
    RasterState& rs = raster_state;
    rs.depth = saved.depth;
    rs.depth_bias = saved.depth_bias;
    rs.width = saved.width;
    rs.height = saved.height;
    rs.rows = saved.rows;
    rs.write_pixels = saved.write_pixels;
    rs.read_pixels = saved.read_pixels;
    rs.centre_x = saved.centre_x;
    rs.centre_y = saved.centre_y;
    rs.current_material = nullptr;  // the material part is the wrappers' now
    saved.held = false;
    own.active = false;
}

/*
 * Builds triangle meshes from formulas, assembles them into a scene and writes that scene as a 3DS
 * or Q3D file with text files beside it. The shape functions return a Mesh, which callers can
 * move, bend, turn inside out or join to others before SceneBuild::object() copies it into the
 * scene's own arrays. Throughout, the order of a face's corners decides which way it faces, and
 * face_normal() is the common measure of that. SceneBuild owns the scene and gathers the material
 * and sprite text as it goes. Add materials before the objects that use them, fill the key tracks
 * next, and call write() last.
 */
#include "scene_build.h"

#include <cmath>
#include <cstring>

#include "assets/writer_3ds.h"
#include "assets/writer_q3d.h"
#include "display/font.h"
#include "output.h"
#include "platform/message.h"

namespace {

constexpr float kPiF = 3.14159265358979f;

vec3 sub(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot3(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The product is taken at the second corner, so its sign is opposite to the usual
// counter-clockwise rule: (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1). Faces turned to agree with an
// outward direction thus run clockwise seen from outside in right-handed axes. The result is not
// of unit length; the callers here use only the sign of a dot product with it.
vec3 face_normal(const Mesh& m, const std::array<int, 3>& f) {
    return cross(sub(m.p[size_t(f[0])], m.p[size_t(f[1])]), sub(m.p[size_t(f[2])], m.p[size_t(f[1])]));
}

vec3 face_centre(const Mesh& m, const std::array<int, 3>& f) {
    const vec3& a = m.p[size_t(f[0])];
    const vec3& b = m.p[size_t(f[1])];
    const vec3& c = m.p[size_t(f[2])];
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
}

// A quad p0 p1 p2 p3 (in turn) facing along out.
void add_quad(Mesh* m, int p0, int p1, int p2, int p3, int material, vec3 out) {
    // Remembering the old face count limits the turning below to the two new triangles. They share
    // the diagonal p0-p2 and are tested separately; swapping two corners reverses a normal without
    // moving a vertex.
    const size_t first = m->f.size();
    add_face(m, p0, p1, p2, material);
    add_face(m, p0, p2, p3, material);
    for (size_t i = first; i < m->f.size(); ++i)
        if (dot3(face_normal(*m, m->f[i]), out) < 0) std::swap(m->f[i][1], m->f[i][2]);
}

}  // namespace

// Positions and texture coordinates must grow together: vertex i has its pair at uv[2 * i] and
// uv[2 * i + 1], and object() reads them that way.
int add_vertex(Mesh* mesh, vec3 p, float u, float v) {
    mesh->p.push_back(p);
    mesh->uv.push_back(u);
    mesh->uv.push_back(v);
    return int(mesh->p.size()) - 1;
}

// The material number runs parallel to the face list. A negative number leaves the face without a
// material in object().
void add_face(Mesh* mesh, int a, int b, int c, int material) {
    mesh->f.push_back({a, b, c});
    mesh->m.push_back(material);
}

// The outward direction is asked for at the centre of each face and need not be normalised. A face
// whose product is exactly zero keeps its order of corners.
void orient(Mesh* mesh, const std::function<vec3(vec3)>& outward) {
    for (auto& f : mesh->f)
        if (dot3(face_normal(*mesh, f), outward(face_centre(*mesh, f))) < 0) std::swap(f[1], f[2]);
}

// This gives the right answer only where each face turns its back to the centre, as on a convex
// solid with the centre inside. A torus needs its own direction function for this reason.
void orient_from(Mesh* mesh, vec3 centre) {
    orient(mesh, [centre](vec3 p) { return sub(p, centre); });
}

void append(Mesh* to, const Mesh& from) {
    // The base must be taken before the vertices are added. If the target already has 24 vertices,
    // a face 0, 1, 2 arrives as 24, 25, 26. The source must be a different mesh, because growing
    // the target would invalidate the iterators being read.
    const int base = int(to->p.size());
    to->p.insert(to->p.end(), from.p.begin(), from.p.end());
    to->uv.insert(to->uv.end(), from.uv.begin(), from.uv.end());
    for (size_t i = 0; i < from.f.size(); ++i)
        add_face(to, from.f[i][0] + base, from.f[i][1] + base, from.f[i][2] + base, from.m[i]);
}

// Only positions change. A matrix that mirrors leaves the faces pointing the wrong way, so it
// needs turn_inside() or orient() afterwards.
void transform(Mesh* mesh, const mat4& m) {
    for (vec3& p : mesh->p) {
        vec3 q;
        mat4_transform(&m, &p, &q);
        p = q;
    }
}

void translate(Mesh* mesh, vec3 by) {
    for (vec3& p : mesh->p) p = {p.x + by.x, p.y + by.y, p.z + by.z};
}

// One or three negative factors mirror the mesh, with the same effect on the faces as a mirroring
// matrix in transform().
void scale(Mesh* mesh, vec3 by) {
    for (vec3& p : mesh->p) p = {p.x * by.x, p.y * by.y, p.z * by.z};
}

mat4 rotation(vec3 axis, float angle) {
    vec3_normalize(&axis);
    const float c = trig_cos(angle), s = trig_sin(angle), t = 1 - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    mat4 m;
    mat4_identity(&m);
    // Axis-angle formula in radians, laid out for column vectors: axis z with a quarter turn gives
    // m[0][1] = -1 and m[1][0] = 1, which takes x to y. The fourth row and column stay as in the
    // identity, so there is no translation.
    m.m[0][0] = t * x * x + c;
    m.m[0][1] = t * x * y - s * z;
    m.m[0][2] = t * x * z + s * y;
    m.m[1][0] = t * x * y + s * z;
    m.m[1][1] = t * y * y + c;
    m.m[1][2] = t * y * z - s * x;
    m.m[2][0] = t * x * z - s * y;
    m.m[2][1] = t * y * z + s * x;
    m.m[2][2] = t * z * z + c;
    return m;
}

Mesh lathe(const std::vector<std::array<float, 2>>& profile, int segments, float u_repeat, int material) {
    Mesh m;
    // The profile holds (radius, height) pairs and needs at least two, since v divides by rows -
    // 1.
    const int rows = int(profile.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j <= segments; ++j) {
            // The column at j == segments repeats the place of column 0 but has u = u_repeat
            // instead of 0. Sharing one column would squeeze the whole picture backwards into the
            // last segment.
            const float a = 2 * kPiF * float(j) / float(segments);
            add_vertex(&m, {profile[size_t(i)][0] * trig_cos(a), profile[size_t(i)][1], profile[size_t(i)][0] * trig_sin(a)},
                       u_repeat * float(j) / float(segments), float(i) / float(rows - 1));
        }
    const int stride = segments + 1;
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j < segments; ++j) {
            // Corners go round the quad. With 8 segments the stride is 9, so row 1, segment 2
            // gives a = 11, b = 12, c = 21, d = 20.
            const int a = i * stride + j, b = a + 1, c = a + stride + 1, d = a + stride;
            // Where a row has radius 0 its vertices all coincide, and one triangle of each quad
            // would have no area. The test is for exact zero, so profiles must store a true 0 at a
            // pole.
            if (profile[size_t(i)][0] != 0) add_face(&m, a, b, c, material);
            if (profile[size_t(i) + 1][0] != 0) add_face(&m, a, c, d, material);
        }
    // Outward: away from the axis, or along it near the poles.
    float y_mid = 0;
    for (const auto& p : profile) y_mid += p[1] / float(rows);
    orient_from(&m, {0, y_mid, 0});
    return m;
}

Mesh sphere(float radius, int rings, int segments, int material) {
    std::vector<std::array<float, 2>> profile;
    for (int i = 0; i <= rings; ++i) {
        const float a = -kPiF / 2 + kPiF * float(i) / float(rings);
        // The poles are set to 0 outright, because the cosine of a rounded quarter turn can come
        // out as a tiny nonzero number and lathe() would then keep the empty triangles.
        profile.push_back({i == 0 || i == rings ? 0.0f : radius * trig_cos(a), radius * trig_sin(a)});
    }
    return lathe(profile, segments, 1, material);
}

Mesh torus(float R, float r, int segments, int sides, int material) {
    Mesh m;
    // Both directions repeat their first row or column at the end, so the texture can close. It
    // runs twice round the ring and once round the tube.
    for (int i = 0; i <= sides; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float a = 2 * kPiF * float(j) / float(segments);
            const float b = 2 * kPiF * float(i) / float(sides);
            const float rr = R + r * trig_cos(b);
            add_vertex(&m, {rr * trig_cos(a), r * trig_sin(b), rr * trig_sin(a)}, 2 * float(j) / float(segments),
                       float(i) / float(sides));
        }
    const int stride = segments + 1;
    for (int i = 0; i < sides; ++i)
        for (int j = 0; j < segments; ++j) {
            const int a = i * stride + j;
            add_face(&m, a, a + 1, a + stride + 1, material);
            add_face(&m, a, a + stride + 1, a + stride, material);
        }
    // Outward is the direction from the nearest point of the circle inside the tube, (x * R / d,
    // 0, z * R / d), to the face. R must exceed r, so that d does not reach 0 at the axis.
    orient(&m, [R](vec3 p) {
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        return vec3{p.x - p.x * R / d, p.y, p.z - p.z * R / d};
    });
    return m;
}

// The half sizes are in h. Each side gets four vertices of its own, so that it carries the full
// picture: 24 vertices and 12 faces. text_blocks() depends on the order in which the sides are
// made.
Mesh box(vec3 h, int material) {
    Mesh m;
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const vec3 n = {axes[axis].x * float(sign), axes[axis].y * float(sign), axes[axis].z * float(sign)};
            const vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            int corner[4];
            for (int k = 0; k < 4; ++k) {
                // The signs (su, sv) run (-1,-1), (1,-1), (1,1), (-1,1), which walks round the
                // side as add_quad() expects.
                const float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sv = k >= 2 ? 1.0f : -1.0f;
                const vec3 p = {n.x * h.x + u.x * su * h.x + v.x * sv * h.x, n.y * h.y + u.y * su * h.y + v.y * sv * h.y,
                                n.z * h.z + u.z * su * h.z + v.z * sv * h.z};
                corner[k] = add_vertex(&m, p, (su + 1) / 2, (sv + 1) / 2);
            }
            add_quad(&m, corner[0], corner[1], corner[2], corner[3], material, n);
        }
    return m;
}

Mesh prism(const std::vector<std::array<float, 2>>& outline, float depth, int side_material, int cap_material) {
    Mesh m;
    const int n = int(outline.size());
    float extent = 0;
    // The largest coordinate scales the cap texture, so that -extent to extent maps to 0 to 1. An
    // outline with no point away from the origin would divide by zero.
    for (const auto& q : outline) extent = std::fmax(extent, std::fmax(std::fabs(q[0]), std::fabs(q[1])));
    auto cap_uv = [extent](float c) { return 0.5f + 0.5f * c / extent; };
    for (int side = 0; side < 2; ++side) {
        const float z = side == 0 ? -depth / 2 : depth / 2;
        // Each cap is a fan around the origin, so the whole outline must be visible from there.
        // The last triangle wraps to the first point through the modulo.
        const int centre = add_vertex(&m, {0, 0, z}, 0.5f, 0.5f);
        const int first = int(m.p.size());
        for (const auto& q : outline) add_vertex(&m, {q[0], q[1], z}, cap_uv(q[0]), cap_uv(q[1]));
        for (int i = 0; i < n; ++i) {
            add_face(&m, centre, first + i, first + (i + 1) % n, cap_material);
            if (dot3(face_normal(m, m.f.back()), {0, 0, z}) < 0) std::swap(m.f.back()[1], m.f.back()[2]);
        }
    }
    float perimeter = 0;
    for (int i = 0; i < n; ++i) {
        const auto& a = outline[size_t(i)];
        const auto& b = outline[size_t((i + 1) % n)];
        // u is the length walked so far, measured in circumferences of a circle of radius extent.
        // A square with corners at +-1 has perimeter 8 and ends at 8 / 6.283, about 1.27. Each
        // edge starts at the u where the last one ended, but has its own vertices.
        const float u0 = perimeter / (2 * kPiF * extent);
        perimeter += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
        const float u1 = perimeter / (2 * kPiF * extent);
        const int p0 = add_vertex(&m, {a[0], a[1], -depth / 2}, u0, 0);
        const int p1 = add_vertex(&m, {b[0], b[1], -depth / 2}, u1, 0);
        const int p2 = add_vertex(&m, {b[0], b[1], depth / 2}, u1, 1);
        const int p3 = add_vertex(&m, {a[0], a[1], depth / 2}, u0, 1);
        // The middle of the edge, seen from the origin, serves as the outward direction.
        const vec3 out = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0};
        add_quad(&m, p0, p1, p2, p3, side_material, out);
    }
    return m;
}

std::vector<std::array<float, 2>> gear_outline(float r, float h, int teeth) {
    std::vector<std::array<float, 2>> out;
    for (int t = 0; t < teeth; ++t)
        for (int k = 0; k < 4; ++k) {
            // Each tooth has four points: root, tip, tip, root. The shift draws the two tip points
            // together, which slopes the flanks. With 12 teeth the pitch is 30 degrees and the
            // first tooth has points at 0, 9.3, 13.2 and 22.5 degrees; the gap runs on to 30.
            const float a = 2 * kPiF * (float(t) + float(k) * 0.25f) / float(teeth);
            const float radius = (k == 1 || k == 2) ? r + h : r;
            const float shift = (k == 1 ? 0.06f : k == 2 ? -0.06f : 0.0f) * 2 * kPiF / float(teeth);
            out.push_back({radius * trig_cos(a + shift), radius * trig_sin(a + shift)});
        }
    return out;
}

Mesh text_blocks(const char* text, float cell, float depth, int material) {
    Mesh m;
    // The last column of the last cell is left off, so it does not count in the centring. An empty
    // text gives -1 columns and hence an empty mesh.
    const int columns = int(std::strlen(text)) * kCellWidth - 1;
    auto set = [&](int x, int y) {
        // Cells beyond the text count as unset, which keeps the outer sides of the blocks. The
        // test also comes before the division, so text[glyph] stays within the string.
        if (x < 0 || y < 0 || y >= kGlyphHeight || x >= columns) return false;
        const int glyph = x / kCellWidth, gx = x % kCellWidth;
        return gx < kGlyphWidth && glyph_pixel(static_cast<unsigned char>(text[glyph]), gx, y);
    };
    const float x0 = -float(columns) * cell / 2, y0 = float(kGlyphHeight) * cell / 2;
    for (int y = 0; y < kGlyphHeight; ++y)
        for (int x = 0; x < columns; ++x) {
            if (!set(x, y)) continue;
            Mesh b = box({cell / 2, cell / 2, depth / 2}, material);
            // Drop the sides that touch a neighbour: the faces come in
            // pairs per side, in the order -x, +x, -y, +y, -z, +z.
            const bool hidden[6] = {set(x - 1, y), set(x + 1, y), set(x, y + 1), set(x, y - 1), false, false};
            Mesh kept;
            // All 24 vertices are kept even if their sides are dropped, so the face numbers stay
            // valid. With the limit in object(), one mesh can hold 1365 set cells.
            kept.p = b.p;
            kept.uv = b.uv;
            for (size_t i = 0; i < b.f.size(); ++i)
                if (!hidden[i / 2]) add_face(&kept, b.f[i][0], b.f[i][1], b.f[i][2], b.m[i]);
            translate(&kept, {x0 + (float(x) + 0.5f) * cell, y0 - (float(y) + 0.5f) * cell, 0});
            append(&m, kept);
        }
    return m;
}

// Call this after any orient() or orient_from(), which would turn the faces back.
void turn_inside(Mesh* mesh) {
    for (auto& f : mesh->f) std::swap(f[1], f[2]);
}

namespace {

// A grid of (nx + 1) x (ny + 1) vertices at corner(s, t) for s, t in 0..1.
template <class Corner>
Mesh sheet(int nx, int ny, float ru, float rv, int material, vec3 out, Corner corner) {
    Mesh m;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float s = float(i) / float(nx), t = float(j) / float(ny);
            add_vertex(&m, corner(s, t), ru * s, rv * t);
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Rows are nx + 1 vertices long, so a + nx + 1 lies directly above a in the next row.
            // Both nx and ny must be at least 1.
            const int a = j * (nx + 1) + i;
            add_quad(&m, a, a + 1, a + nx + 2, a + nx + 1, material, out);
        }
    return m;
}

}  // namespace

Mesh ground(float hx, float hz, int nx, int nz, float repeat, int material) {
    // v repeats in proportion to the depth, which keeps the texture unstretched: hx = 100, hz = 50
    // and repeat = 8 give 8 by 4 repeats.
    return sheet(nx, nz, repeat, repeat * hz / hx, material, {0, 1, 0},
                 [&](float s, float t) { return vec3{-hx + 2 * hx * s, 0, -hz + 2 * hz * t}; });
}

Mesh panel(float hx, float hy, int nx, int ny, float ru, float rv, int material) {
    return sheet(nx, ny, ru, rv, material, {0, 0, -1},
                 [&](float s, float t) { return vec3{-hx + 2 * hx * s, -hy + 2 * hy * t, 0}; });
}

void both_sides(Mesh* mesh) {
    // The copy is needed because append() must not read from the mesh it is growing. The back gets
    // its own vertices, so both counts double.
    Mesh back = *mesh;
    turn_inside(&back);
    append(mesh, back);
}

Mesh dome(float radius, int rings, int segments, float u_repeat, int material) {
    std::vector<std::array<float, 2>> profile;
    const float lowest = -0.08f;  // radians below the horizon
    for (int i = 0; i <= rings; ++i) {
        // Starting slightly below the horizon puts the rim under y = 0: at radius 100 it lies at
        // about -8. The top row has radius exactly 0, as lathe() requires of a pole.
        const float a = lowest + (kPiF / 2 - lowest) * float(i) / float(rings);
        profile.push_back({i == rings ? 0.0f : radius * trig_cos(a), radius * trig_sin(a)});
    }
    Mesh m = lathe(profile, segments, u_repeat, material);
    // lathe() faces the surface outwards, but the dome is to be seen from within.
    turn_inside(&m);
    return m;
}

void displace(Mesh* mesh, vec3 centre, const std::function<float(vec3)>& f) {
    for (vec3& p : mesh->p) {
        vec3 d = sub(p, centre);
        const float length = vec3_length(&d);
        // A vertex at the centre has no direction to move in and stays put. Others move f(p) units
        // along their ray, inwards if negative. Vertices at the same place move alike as long as f
        // depends on the point alone, so seams stay closed.
        if (length <= 0) continue;
        const float k = f(p) / length;
        p = {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
    }
}

namespace {

template <typename Key, typename Given>
void copy_spline(Key* key, const Given& g) {
    key->frame = g.frame;
    key->tension = g.tension;
    key->continuity = g.continuity;
    key->bias = g.bias;
    key->ease_to = g.ease_to;
    key->ease_from = g.ease_from;
    // The order of this array fixes the flag bits: tension is bit 0 and ease_from bit 4. A key
    // with only those two nonzero gets 1 + 16 = 17.
    const float values[5] = {g.tension, g.continuity, g.bias, g.ease_to, g.ease_from};
    key->spline_flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (values[bit] != 0) key->spline_flags |= uint16_t(1u << bit);
}

template <typename Track>
void allocate_keys(Track* track, size_t count) {
    // A track can be set again, since the old keys are released first. The count and the new array
    // are set together, and the caller must then fill each key.
    delete[] track->keys;
    track->count = int32_t(count);
    track->keys = new typename std::remove_pointer<decltype(track->keys)>::type[count];
}

}  // namespace

void set_track(keytrack* track, const std::vector<VKey>& keys) {
    allocate_keys(track, keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        copy_spline(&track->keys[i], keys[i]);
        track->keys[i].value = keys[i].value;
    }
}

void set_track(rottrack* track, const std::vector<RKey>& keys) {
    allocate_keys(track, keys.size());
    float total = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        copy_spline(&track->keys[i], keys[i]);
        vec3 axis = keys[i].axis;
        vec3_normalize(&axis);
        // A key's own angle is a turn relative to the key before, and the total is the running
        // sum: 0, 1.5, 1.5 gives totals 0, 1.5, 3.
        total += keys[i].angle;
        track->keys[i].rotation = {axis.x, axis.y, axis.z, keys[i].angle};
        track->keys[i].total_angle = total;
    }
}

void set_track(scalartrack* track, const std::vector<SKey>& keys) {
    allocate_keys(track, keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        copy_spline(&track->keys[i], keys[i]);
        track->keys[i].value = keys[i].value;
    }
}

// The exchange here cancels the one on reading: a colour (r, g, b) is held in the track as (r, b,
// g).
void set_colour_track(keytrack* track, const std::vector<VKey>& keys) {
    set_track(track, keys);
    // Colour keys go through the vector-key reader, which exchanges the
    // second and third components.
    for (int32_t i = 0; i < track->count; ++i) vec3_swap_yz(&track->keys[i].value);
}

// ------------------------------------------------------------ scene build

SceneBuild::SceneBuild(int frames) {
    scene_.frame_count = frames;
    // The scene points into this object's own array, so a SceneBuild must stay where it was made;
    // a plain copy would still point at the first one's materials.
    scene_.materials = materials_;
}

SceneBuild::~SceneBuild() {
    free_scene_file_data(&scene_);
    // The loop covers the whole array, so unused entries must have a null name, on which delete[]
    // does nothing.
    for (Material& m : materials_) delete[] m.name;
}

int SceneBuild::material(const char* name, const std::string& statements) {
    if (scene_.material_count >= kMaxBuildMaterials) message_and_exit("mg-dataset: too many materials in a scene");
    material_set_name(&materials_[scene_.material_count], name);
    qzm_ += std::string("material \"") + name + "\" {\n";
    // Each statement goes on a line of its own, without leading spaces. Empty ones are dropped, so
    // a final semicolon is optional: "a = 1; b = 2" and "a = 1; b = 2;" give the same two lines.
    size_t start = 0;
    while (start < statements.size()) {
        size_t end = statements.find(';', start);
        if (end == std::string::npos) end = statements.size();
        std::string s = statements.substr(start, end - start);
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        if (!s.empty()) qzm_ += "    " + s + ";\n";
        start = end + 1;
    }
    qzm_ += "}\n";
    // Returns the index of the new material, which is the number that the mesh functions take.
    return scene_.material_count++;
}

namespace {

QZ_Object3D* new_object(Scene* scene, const char* name, int32_t kind, vec3 position, const char* parent) {
    if (scene->object_count >= kMaxObjects) message_and_exit("mg-dataset: too many objects in a scene");
    QZ_Object3D* o = new QZ_Object3D;
    o->kind = kind;
    o->name = copy_name(name);
    o->position = position;
    o->parent_name = parent ? copy_name(parent) : nullptr;
    o->materials = scene->materials;
    // The count is taken as it stands now; materials added later do not raise it for this object.
    o->material_count = scene->material_count;
    mat4_identity(&o->world);
    scene->objects[scene->object_count++] = o;
    return o;
}

}  // namespace

QZ_Object3D* SceneBuild::object(const char* name, const Mesh& mesh, vec3 position, const char* parent) {
    // Counts below 32768 also keep every vertex and face number within a signed 16-bit value.
    if (mesh.p.size() >= 32768 || mesh.f.size() >= 32768) message_and_exit("mg-dataset: mesh too large for a 3DS file");
    QZ_Object3D* o = new_object(&scene_, name, OBJECT_MESH, position, parent);
    allocate_vertices(o, int32_t(mesh.p.size()));
    for (size_t i = 0; i < mesh.p.size(); ++i) o->positions[i] = mesh.p[i];
    o->mapcoord_count = int32_t(mesh.p.size());
    o->mapcoords = new mapcoord[mesh.p.size()];
    // v changes sign on the way into the scene: 0.25 is stored as -0.25.
    for (size_t i = 0; i < mesh.p.size(); ++i) o->mapcoords[i] = {mesh.uv[2 * i], -mesh.uv[2 * i + 1]};
    allocate_faces(o, int32_t(mesh.f.size()));
    for (size_t j = 0; j < mesh.f.size(); ++j) {
        face& f = o->faces[j];
        // Faces hold pointers into the vertex and mapcoord arrays, so both must be allocated
        // before this loop and not be replaced later. One index serves both, as each mesh vertex
        // has exactly one texture pair.
        f.a = &o->vertices[mesh.f[j][0]];
        f.b = &o->vertices[mesh.f[j][1]];
        f.c = &o->vertices[mesh.f[j][2]];
        f.uva = &o->mapcoords[mesh.f[j][0]];
        f.uvb = &o->mapcoords[mesh.f[j][1]];
        f.uvc = &o->mapcoords[mesh.f[j][2]];
        f.material = mesh.m[j] >= 0 ? &materials_[mesh.m[j]] : nullptr;
    }
    return o;
}

QZ_Object3D* SceneBuild::dummy(const char* name, vec3 position, const char* parent) {
    return new_object(&scene_, name, OBJECT_DUMMY, position, parent);
}

struct camera* SceneBuild::camera(const char* name, float fov_degrees, vec3 position, vec3 target) {
    if (scene_.camera_count >= kMaxCameras) message_and_exit("mg-dataset: too many cameras in a scene");
    struct camera& c = scene_.cameras[scene_.camera_count++];
    c.name = copy_name(name);
    // The factor is pi / 360, which halves the angle and converts it to radians: 90 degrees
    // becomes 0.785, with a tangent of 1.
    c.half_fov = fov_degrees * 0.008726646259971648f;
    c.tan_half_fov = trig_tan(c.half_fov);
    c.position = position;
    c.target = target;
    return &c;
}

omnilight* SceneBuild::omni(const char* name, vec3 rgb, vec3 position) {
    if (scene_.omni_count >= kMaxOmnis) message_and_exit("mg-dataset: too many omni lights in a scene");
    omnilight& l = scene_.omnis[scene_.omni_count++];
    l.name = copy_name(name);
    // The caller's colour is multiplied by kLightScale here and in spot(), whereas
    // set_colour_track() stores its values without that factor.
    l.colour = {rgb.x * kLightScale, rgb.y * kLightScale, rgb.z * kLightScale};
    l.position = position;
    return &l;
}

spotlight* SceneBuild::spot(const char* name, vec3 rgb, vec3 position, vec3 target, float hotspot, float falloff) {
    if (scene_.spot_count >= kMaxSpots) message_and_exit("mg-dataset: too many spot lights in a scene");
    spotlight& l = scene_.spots[scene_.spot_count++];
    l.name = copy_name(name);
    l.colour = {rgb.x * kLightScale, rgb.y * kLightScale, rgb.z * kLightScale};
    l.position = position;
    l.target = target;
    l.hotspot = hotspot;
    l.falloff = falloff;
    return &l;
}

namespace {

std::string sprite_block(const char* word, const char* name, const char* picture, float scale) {
    char text[200];
    // %g drops trailing zeros, so a scale of 0.5 is written as "0.5" on both axes.
    std::snprintf(text, sizeof text, "%s \"%s\" {\n    texture = \"%s\";\n    scale_x = \"%g\";\n    scale_y = \"%g\";\n}\n",
                  word, name, picture, double(scale), double(scale));
    return text;
}

// Static values from the first keys, as a modeller stores them.
void statics_from_tracks(Scene* scene) {
    for (int32_t i = 0; i < scene->camera_count; ++i) {
        struct camera& c = scene->cameras[i];
        // Without keys, the position given at creation stands. The keys must be in order of time
        // for the first one to be the start.
        if (c.pos_track.count > 0) c.position = c.pos_track.keys[0].value;
        if (c.target_track.count > 0) c.target = c.target_track.keys[0].value;
    }
    for (int32_t i = 0; i < scene->omni_count; ++i) {
        omnilight& l = scene->omnis[i];
        if (l.pos_track.count > 0) l.position = l.pos_track.keys[0].value;
    }
    for (int32_t i = 0; i < scene->spot_count; ++i) {
        spotlight& l = scene->spots[i];
        if (l.pos_track.count > 0) l.position = l.pos_track.keys[0].value;
        if (l.target_track.count > 0) l.target = l.target_track.keys[0].value;
    }
}

}  // namespace

void SceneBuild::light_sprite(const char* light, const char* picture, float scale) {
    qzl_ += sprite_block("light", light, picture, scale);
}

void SceneBuild::dummy_sprite(const char* dummy, const char* picture, float scale) {
    qzd_ += sprite_block("dummy", dummy, picture, scale);
}

void SceneBuild::write(Output* out, const char* name, SceneFormat format) {
    // This must come before either writer runs, so that the static values in the file agree with
    // the tracks.
    statics_from_tracks(&scene_);
    const std::string base = name;
    if (format == SceneFormat::file_3ds) {
        Writer3DS w;
        write_scene_3DS(&scene_, &w);
        write_bytes(out, (base + ".3DS").c_str(), w.bytes);
    } else {
        Q3DWriter w;
        write_scene_Q3D(&scene_, &w);
        write_bytes(out, (base + ".Q3D").c_str(), w.bytes);
    }
    const std::pair<const char*, const std::string*> sides[] = {{".QZM", &qzm_}, {".QZL", &qzl_}, {".QZD", &qzd_}};
    // A scene with no materials or sprites gets no file for them, rather than an empty one. The
    // text is written without a closing zero byte.
    for (const auto& [extension, text] : sides)
        if (!text->empty()) write_bytes(out, (base + extension).c_str(), std::vector<uint8_t>(text->begin(), text->end()));
}

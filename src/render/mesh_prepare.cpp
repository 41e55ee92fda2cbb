#include "render/mesh_prepare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "display/image.h"
#include "platform/message.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

template <class Track>
bool single_key_at_frame_0(const Track& track) {
    return track.count == 1 && track.keys && track.keys[0].frame == 0;
}

// The face order of the pairwise exchange loop
//     for i, for j > i: if key[i] < key[j], exchange i and j
// without its quadratic scan. Position i only ever exchanges with the next
// position beyond the last exchange whose key is above its current one, so
// a max tree over the keys finds each exchange in log n. The exchanges
// themselves are the same ones, in the same order.
class ExchangeOrder {
public:
    explicit ExchangeOrder(std::vector<uintptr_t> keys) : n_(keys.size()) {
        while (leaves_ < n_) leaves_ <<= 1;
        tree_.assign(2 * leaves_, 0);  // padding 0: below every key
        for (size_t i = 0; i < n_; ++i) tree_[leaves_ + i] = keys[i];
        for (size_t node = leaves_ - 1; node >= 1; --node)
            tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
    }

    // order[k] = the original position of the record that ends at k.
    std::vector<int32_t> run() {
        std::vector<int32_t> order(n_);
        for (size_t i = 0; i < n_; ++i) order[i] = int32_t(i);
        for (size_t i = 0; i + 1 < n_; ++i) {
            size_t j = i;
            while ((j = first_above(j + 1, key(i))) < n_) {
                std::swap(order[i], order[j]);
                const uintptr_t ki = key(i), kj = key(j);
                set(i, kj);
                set(j, ki);
            }
        }
        return order;
    }

private:
    uintptr_t key(size_t i) const { return tree_[leaves_ + i]; }

    void set(size_t i, uintptr_t value) {
        size_t node = leaves_ + i;
        tree_[node] = value;
        for (node >>= 1; node >= 1; node >>= 1) tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
    }

    // The first position >= from whose key is above value; n_ when none.
    size_t first_above(size_t from, uintptr_t value) const {
        if (from >= n_) return n_;
        size_t node = leaves_ + from;
        while (tree_[node] <= value) {
            // Up while node is a right child; then over to the right sibling,
            // whose subtree lies wholly past from.
            while (node & 1) {
                if (node == 1) return n_;
                node >>= 1;
            }
            ++node;
        }
        while (node < leaves_) {
            node <<= 1;
            if (tree_[node] <= value) ++node;
        }
        return node - leaves_;
    }

    size_t n_;
    size_t leaves_ = 1;
    std::vector<uintptr_t> tree_;
};

void order_faces_by_material(face* faces, int32_t count) {
    if (count < 2) return;
    std::vector<uintptr_t> keys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) keys[size_t(i)] = reinterpret_cast<uintptr_t>(faces[i].material);
    const std::vector<int32_t> order = ExchangeOrder(std::move(keys)).run();
    const std::vector<face> before(faces, faces + count);
    for (int32_t k = 0; k < count; ++k) faces[k] = before[size_t(order[size_t(k)])];
}

float distance(const vec3* a, const vec3* b) {
    vec3 d;
    vec3_sub(a, b, &d);
    return vec3_length(&d);
}

// vec3_normalize wherever it gives a unit vector. A zero vector stays zero
// instead of becoming the NaN of 0 / 0: the cross product of a face without
// area, or the normal sum of a vertex whose faces cancel (two faces back to
// back on the same corners). A zero normal lights nothing and maps to the
// centre of an environment map. Vectors whose squared length leaves the
// float range are brought near unit length first; non-finite ones stay.
void normalize_or_zero(vec3* v) {
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return;
    const float length_squared = v->x * v->x + v->y * v->y + v->z * v->z;
    if (!(length_squared > 0 && std::isfinite(length_squared))) {
        const float biggest = std::max({std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)});
        if (biggest == 0) return;
        v->x /= biggest;
        v->y /= biggest;
        v->z /= biggest;
    }
    vec3_normalize(v);
}

// Stands in for the mapping pairs of faces that a Q3D file gives none:
// (0, 0), which no conversion changes.
mapcoord g_unmapped_pair;

}  // namespace

void prepare_3DS(QZ_Object3D* object) {
    object->pos_track.prepare();
    object->rot_track.prepare();
    object->scale_track.prepare();
    if (single_key_at_frame_0(object->pos_track) && object->parent_id == -1) {
        object->position = object->pos_track.keys[0].value;
        object->pos_track.count = 0;
    }
    object->static_position = object->position;
    if (object->kind == OBJECT_DUMMY) return;  // no geometry, no sprite
    bounding_sphere(object);
    prepare_faces(object);
    vertex_normals(object);
    link_mapping(object);
    convert_mapping(object);
    split_faces(object);
}

void prepare_Q3D(QZ_Object3D* object) {
    object->pos_track.prepare();
    object->rot_track.prepare();
    object->scale_track.prepare();
    object->static_position = object->position;
    if (object->kind == OBJECT_DUMMY) {
        if (object->sprite) build_sprite_quad(object);
        return;
    }
    bool scale_radius = false;
    if (single_key_at_frame_0(object->scale_track) && !object->parent) {
        if (object->child_mark <= 0) {
            const vec3 s = object->scale_track.keys[0].value;
            for (int32_t i = 0; i < object->vertex_count; ++i) {
                vec3& p = object->positions[i];
                p.x *= s.x;
                p.y *= s.y;
                p.z *= s.z;
            }
            object->scale_track.count = 0;
        } else {
            scale_radius = true;  // its children hang in the unscaled frame
        }
    }
    bounding_sphere(object);
    if (scale_radius) {
        vec3 s = {1, 1, 1};
        object->scale_track.evaluate(0.0f, &s);
        vec3 factor = {1, 1, 1};
        factor.x *= std::fabs(s.x);
        factor.y *= std::fabs(s.y);
        factor.z *= std::fabs(s.z);
        object->radius *= std::fabs(factor.x);
    }
    prepare_faces(object);
    convert_mapping(object);
    vertex_normals(object);
    split_faces(object);
}

void bounding_sphere(QZ_Object3D* object) {
    vec3 sum = {0, 0, 0};
    for (int32_t i = 0; i < object->vertex_count; ++i) vec3_add(&sum, &object->positions[i], &sum);
    vec3_scale(&sum, 1.0f / float(object->vertex_count), &object->centre);
    float radius = -1.0f;
    for (int32_t i = 0; i < object->vertex_count; ++i) {
        const float d = distance(&object->positions[i], &object->centre);
        if (d > radius) radius = d;
    }
    object->radius = radius;
}

void prepare_faces(QZ_Object3D* object) {
    Material* flat = object->materials ? &object->materials[object->material_count] : nullptr;
    Material* rgb = object->materials ? &object->materials[object->material_count + 1] : nullptr;
    for (int32_t i = 0; i < object->face_count; ++i) {
        face& f = object->faces[i];
        if (!f.a || !f.b || !f.c) message_and_exit("Lod error, NULL vertex reference");
        const vec3* a = f.a->pos;
        const vec3* b = f.b->pos;
        const vec3* c = f.c->pos;
        vec3 ab, cb;
        vec3_sub(a, b, &ab);
        vec3_sub(c, b, &cb);
        vec3_cross(&ab, &cb, &f.normal);
        normalize_or_zero(&f.normal);
        vec3 sum;
        vec3_add(a, b, &sum);
        vec3_add(&sum, c, &sum);
        vec3_scale(&sum, 0.33333334f, &f.centre);
        float radius = distance(&f.centre, a);
        const float db = distance(&f.centre, b);
        const float dc = distance(&f.centre, c);
        if (db > radius) radius = db;
        if (dc > radius) radius = dc;
        f.radius = radius;
        if (!f.material) {
            if (object->default_material)
                f.material = object->default_material;
            else
                f.material = object->omni_count <= 0 ? flat : rgb;
        }
        f.material->bucket_size += 1;
    }
    order_faces_by_material(object->faces, object->face_count);
}

void vertex_normals(QZ_Object3D* object) {
    vertex* const first = object->vertices;
    vertex* const last = object->vertices + object->vertex_count;
    const std::less<const vertex*> before;
    auto own = [&](const vertex* v) { return !before(v, first) && before(v, last); };
    for (vertex* v = first; v != last; ++v) {
        v->stamp = 0;
        *v->normal = vec3{0, 0, 0};
    }
    // Adding each face's normal to its corners in face order makes, per
    // vertex, the same sum in the same order as scanning all faces for it.
    for (int32_t i = 0; i < object->face_count; ++i) {
        const face& f = object->faces[i];
        if (own(f.a)) vec3_add(f.a->normal, &f.normal, f.a->normal);
        if (f.b != f.a && own(f.b)) vec3_add(f.b->normal, &f.normal, f.b->normal);
        if (f.c != f.a && f.c != f.b && own(f.c)) vec3_add(f.c->normal, &f.normal, f.c->normal);
    }
    for (vertex* v = first; v != last; ++v) normalize_or_zero(v->normal);
}

void link_mapping(QZ_Object3D* object) {
    if (!object->mapcoords || object->mapcoord_count <= 0) return;
    for (int32_t i = 0; i < object->face_count; ++i) {
        face& f = object->faces[i];
        f.uva = &object->mapcoords[f.a - object->vertices];
        f.uvb = &object->mapcoords[f.b - object->vertices];
        f.uvc = &object->mapcoords[f.c - object->vertices];
    }
}

void convert_mapping(QZ_Object3D* object) {
    if (!object->mapcoords || object->mapcoord_count <= 0) {
        delete[] object->mapcoords;  // empty: nothing points into it
        object->mapcoords = new mapcoord[1];
        object->mapcoord_count = 1;
        for (int32_t i = 0; i < object->face_count; ++i) {
            face& f = object->faces[i];
            f.uva = f.uvb = f.uvc = &object->mapcoords[0];
        }
        return;
    }
    float min_u = 1e10f, min_v = 1e10f;
    for (int32_t i = 0; i < object->mapcoord_count; ++i) {
        if (object->mapcoords[i].u < min_u) min_u = object->mapcoords[i].u;
        if (object->mapcoords[i].v < min_v) min_v = object->mapcoords[i].v;
    }
    const float offset_u = min_u >= 0 ? 0.0f : std::floor(min_u);
    const float offset_v = min_v >= 0 ? 0.0f : std::floor(min_v);
    // Negative from here on: not yet converted.
    for (int32_t i = 0; i < object->mapcoord_count; ++i) {
        mapcoord& m = object->mapcoords[i];
        m.u = -(m.u - offset_u);
        m.v = -(m.v - offset_v);
    }
    for (int32_t i = 0; i < object->face_count; ++i) {
        face& f = object->faces[i];
        // Faces past a Q3D file's mapping entries have no pairs.
        if (!f.uva) f.uva = &g_unmapped_pair;
        if (!f.uvb) f.uvb = &g_unmapped_pair;
        if (!f.uvc) f.uvc = &g_unmapped_pair;
        const Material* m = f.material;
        // As the paint selection: an empty picture is no texture.
        if (!m || m->texture_index == -1 || !image_has_pixels(m->texture)) continue;
        const float w = float(m->texture->width);
        const float h = float(m->texture->height);
        for (mapcoord* pair : {f.uva, f.uvb, f.uvc}) {
            if (pair->u < 0) pair->u = -(pair->u * w * 65536.0f);
            if (pair->v < 0) pair->v = -(pair->v * h * 65536.0f);
        }
    }
}

void split_faces(QZ_Object3D* object) {
    int32_t counts[4] = {};  // lit+env, env, lit, plain
    auto group = [](const face& f) {
        const uint32_t flags = f.material->paint_flags;
        if ((flags & (PAINT_LIT | PAINT_ENVMAP)) == (PAINT_LIT | PAINT_ENVMAP)) return 0;
        if (flags & PAINT_ENVMAP) return 1;
        if (flags & PAINT_LIT) return 2;
        return 3;
    };
    for (int32_t i = 0; i < object->face_count; ++i) ++counts[group(object->faces[i])];
    face* groups[4];
    int32_t filled[4] = {};
    for (int g = 0; g < 4; ++g) groups[g] = new face[size_t(counts[g])];
    for (int32_t i = 0; i < object->face_count; ++i) {
        const int g = group(object->faces[i]);
        groups[g][filled[g]++] = object->faces[i];
    }
    delete[] object->faces;
    object->lit_env_faces = groups[0];
    object->lit_env_count = counts[0];
    object->env_faces = groups[1];
    object->env_count = counts[1];
    object->lit_faces = groups[2];
    object->lit_count = counts[2];
    object->faces = groups[3];
    object->face_count = counts[3];
}

void build_quad(Image* sprite, vertex* corners, screen_vertex* screen, mapcoord* uv, face* faces,
                Material* material, float* sprite_width, float* sprite_height) {
    *sprite_width = float(sprite->width);
    *sprite_height = float(sprite->height);
    const float w = *sprite_width * 65536.0f * 0.99f;
    const float h = *sprite_height * 65536.0f * 0.99f;
    uv[0] = {0, 0};
    uv[1] = {w, 0};
    uv[2] = {0, h};
    uv[3] = {w, h};
    for (int i = 0; i < 4; ++i) {
        corners[i].screen = &screen[i];
        corners[i].stamp = 0;
    }
    material->paint_flags = PAINT_TEXTURE;
    material->texture = sprite;
    material->triangle_routine = tri_tex;
    material->span_routine = span_tex_glow;
    faces[0].a = &corners[0];
    faces[0].b = &corners[1];
    faces[0].c = &corners[3];
    faces[0].uva = &uv[0];
    faces[0].uvb = &uv[1];
    faces[0].uvc = &uv[3];
    faces[1].a = &corners[3];
    faces[1].b = &corners[2];
    faces[1].c = &corners[0];
    faces[1].uva = &uv[3];
    faces[1].uvb = &uv[2];
    faces[1].uvc = &uv[0];
    faces[0].material = faces[1].material = material;
}

void build_sprite_quad(QZ_Object3D* object) {
    build_quad(object->sprite, object->vertices, object->screen, object->mapcoords, object->faces,
               &object->sprite_material, &object->sprite_width, &object->sprite_height);
}

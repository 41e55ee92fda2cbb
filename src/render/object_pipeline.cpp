#include "render/object_pipeline.h"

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
    vec3 eye;        // camera position in object space
    mat4 normal;     // object-space normal to camera space
    mat4 full;       // object space to camera space
    mat4 projected;  // full, rows 0 and 1 scaled by the focal lengths
    const omnilight* lights;
    int32_t light_count;
};

void process_vertex(vertex* v, const ObjectView& o, bool lit, bool env, float ex, float ey) {
    v->stamp = render_context.stamp;
    mat4_transform(&o.projected, v->pos, v->view);
    screen_vertex* s = v->screen;
    if (v->view->z > render_context.near) {
        const float iz = 1.0f / v->view->z;
        s->x = v->view->x * iz + raster_state.centre_x;
        s->y = raster_state.centre_y - v->view->y * iz;
        s->w = iz;
    } else {
        v->stamp |= 1;  // behind the near plane; the screen record keeps its old values
    }
    if (env) {
        vec3 n = {0, 0, 0};
        mat4_transform_xy(&o.normal, v->normal, &n);
        s->eu = ex + (ex - 1.0f) * n.x;
        s->ev = ey + (ey - 1.0f) * n.y;
    }
    if (lit) light_vertex(v, o.lights, o.light_count);
}

void process_group(face* faces, int32_t count, const ObjectView& o, bool lit, bool env) {
    const struct camera* c = o.camera;
    const int32_t stamp = render_context.stamp;
    for (int32_t i = 0; i < count; ++i) {
        face& f = faces[i];
        vec3 to_eye;
        vec3_sub(&o.eye, &f.centre, &to_eye);
        // Written so that a face with a non-finite normal never passes.
        if (!(dot(&f.normal, &to_eye) > kBackFaceThreshold)) continue;
        vec3 d;
        mat4_transform(&o.full, &f.centre, &d);
        f.depth = d.z;
        if (sphere_outside(&d, f.radius, c)) continue;
        float ex = 0, ey = 0;
        if (env) {
            const Image* map = f.material->envmap;
            ex = float(map->width) * 32768.0f;
            ey = float(map->height) * 32768.0f;
        }
        if (f.a->stamp < stamp) process_vertex(f.a, o, lit, env, ex, ey);
        if (f.b->stamp < stamp) process_vertex(f.b, o, lit, env, ex, ey);
        if (f.c->stamp < stamp) process_vertex(f.c, o, lit, env, ex, ey);
        if ((f.a->stamp & f.b->stamp & f.c->stamp & 1) != 0) continue;  // wholly behind
        if (f.material->paint_flags & PAINT_LEVEL)
            *render_context.sorted_end++ = &f;
        else
            *f.material->bucket_end++ = &f;
    }
}

// A new corner where the edge from a (behind the near plane) to b (in
// front) crosses it, interpolating the values the current material uses.
screen_vertex* clip_corner(const vertex* a, const vertex* b, screen_vertex* out, uint32_t flags) {
    const vec3* pa = a->view;
    const vec3* pb = b->view;
    const float near = render_context.near;
    const float inv_near = render_context.inv_near;
    const float t = (near - pa->z) / (pb->z - pa->z);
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
    if (four && count == 4) paint(out[2], out[3], out[0]);
}

}  // namespace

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

void light_vertex(const vertex* v, const omnilight* lights, int32_t light_count) {
    const vec3* p = v->pos;
    const vec3* n = v->normal;
    float r = kLightBase, g = kLightBase, b = kLightBase;
    for (int32_t i = 0; i < light_count; ++i) {
        vec3 l;
        vec3_sub(&lights[i].local_position, p, &l);
        const float s = dot(n, &l);
        if (s > 0) {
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

void place_sprite(const vec3* q, float scale_x, float scale_y, float sprite_width, float sprite_height,
                  screen_vertex* s, face* quad, const struct camera* c, vec3* view_out) {
    vec3 v;
    mat4_transform(&c->view, q, &v);
    if (view_out) *view_out = v;
    if (v.z <= c->near || v.z >= c->far) return;
    const float iz = 1.0f / v.z;
    const float sx = v.x * iz * c->focal_x + c->half_width;
    const float sy = c->half_height - v.y * iz * c->focal_y;
    if (view_out) {
        view_out->x = sx;
        view_out->y = sy;
    }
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
    quad[0].depth = quad[1].depth = v.z;
    *render_context.sorted_end++ = &quad[0];
    *render_context.sorted_end++ = &quad[1];
}

void paint_clipped_bucket(face* f) {
    raster_state.flat_colour = 0xFFFFFFFFu;
    paint_clipped(f);
}

void paint_clipped_sorted(face* f) { paint_clipped(f); }

void QZ_Object3D::animate(float frame) {
    vec3 local = static_position;
    if (pos_track.count > 0) pos_track.evaluate(frame, &local);
    mat4 r, s, t;
    mat4_identity(&r);
    if (rot_track.count > 0) {
        quat q = {0, 0, 0, 1};
        rot_track.evaluate(frame, &q);
        quat_to_mat4(&q, &r);
    }
    mat4_identity(&s);
    if (scale_track.count > 0) {
        vec3 k = {1, 1, 1};
        scale_track.evaluate(frame, &k);
        mat4_scaling(&s, k.x, k.y, k.z);
    }
    mat4_translation(&t, &local);
    mat4 sr;
    mat4_mul(&s, &r, &sr);
    mat4_mul(&t, &sr, &world);
    if (parent) {
        mat4_mul_linear(&parent->world_rot, &r, &world_rot);
        mat4_mul(&parent->world, &world, &world);
        mat4_transform(&parent->world, &local, &position);
    } else {
        world_rot = r;
        position = local;
    }
    mat4_transpose(&world_rot, &inv_rot);
}

void QZ_Object3D::draw(float frame, const struct camera* c, omnilight* lights) {
    animate(frame);
    if (kind == OBJECT_DUMMY) {
        // An empty sprite picture (a file passed over) is no sprite.
        if (image_has_pixels(sprite))
            place_sprite(&position, scale_x, scale_y, sprite_width, sprite_height, screen, faces, c, nullptr);
        return;
    }
    vec3 world_centre, view_centre;
    mat4_transform(&world, &centre, &world_centre);
    mat4_transform(&c->view, &world_centre, &view_centre);
    if (sphere_outside(&view_centre, radius, c)) return;

    ObjectView o;
    o.camera = c;
    vec3 rel;
    vec3_sub(&c->position, &position, &rel);
    mat4_rotate(&inv_rot, &rel, &o.eye);
    mat4_mul_linear(&c->rotation, &world_rot, &o.normal);
    mat4_mul(&c->view, &world, &o.full);
    o.projected = o.full;
    for (int col = 0; col < 4; ++col) {
        o.projected.m[0][col] *= render_context.focal_x;
        o.projected.m[1][col] *= render_context.focal_y;
    }
    o.lights = lights;
    o.light_count = omni_count;
    for (int32_t i = 0; i < omni_count; ++i) {
        vec3 to_light;
        vec3_sub(&lights[i].position, &position, &to_light);
        mat4_rotate(&inv_rot, &to_light, &lights[i].local_position);
    }
    process_group(lit_env_faces, lit_env_count, o, true, true);
    process_group(lit_faces, lit_count, o, true, false);
    process_group(env_faces, env_count, o, false, true);
    process_group(faces, face_count, o, false, false);
}

void omnilight::update(float frame, const struct camera* c) {
    if (pos_track.count > 0) pos_track.evaluate(frame, &position);
    if (colour_track.count > 0) colour_track.evaluate(frame, &colour);
    for (float* channel : {&colour.x, &colour.y, &colour.z}) {
        if (*channel < 0) *channel = 0;
        if (*channel > kLightCeiling) *channel = kLightCeiling;
    }
    if (image_has_pixels(sprite))
        place_sprite(&position, scale_x, scale_y, sprite_width, sprite_height, quad_screen, quad_faces, c,
                     &view_position);
}

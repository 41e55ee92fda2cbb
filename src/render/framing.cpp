/*
 * Adds a camera to a scene's table and places it so that a sphere around the mesh vertices fits
 * the picture. Bounds are measured in world space at one frame, which leaves the objects animated
 * to that frame. The sphere then fixes the camera's distance, target and clip planes. Aiming reads
 * the camera's half sizes, so these must be set between adding the camera and framing the scene.
 */
#include "render/framing.h"

#include <algorithm>
#include <cmath>

#include "math/trig.h"
#include "render/object_pipeline.h"
#include "scene/scene.h"

struct camera* add_framing_camera(Scene* scene) {
    if (scene->camera_count >= kMaxCameras) return nullptr;
    // The result points into the scene's own table, so the caller must not free it.
    struct camera* c = &scene->cameras[scene->camera_count++];
    *c = camera();
    c->name = copy_name("framing");
    c->half_fov = kFramingHalfFov;
    c->tan_half_fov = trig_tan(kFramingHalfFov);
    c->target = {0, 0, 0};
    c->position = {0, 0, -10};
    return c;
}

bool scene_bounds(Scene* scene, float frame, vec3* centre, float* radius) {
    vec3 low = {1e30f, 1e30f, 1e30f}, high = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (int32_t i = 0; i < scene->object_count; ++i) {
        QZ_Object3D* o = scene->objects[i];
        // Comes before the mesh test so that objects of other kinds are animated too; the second
        // pass reuses these world matrices.
        animate_object(o, frame);
        if (o->kind != OBJECT_MESH || !o->positions) continue;
        for (int32_t k = 0; k < o->vertex_count; ++k) {
            vec3 p;
            mat4_transform(&o->world, &o->positions[k], &p);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            any = true;
        }
    }
    // Also reached when every vertex was skipped as non-finite.
    if (!any) {
        *centre = {0, 0, 0};
        *radius = 1;
        return false;
    }
    *centre = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    // The centre is the box's midpoint, so the radius needs a second pass: the farthest vertex may
    // lie nearer than the box's corners.
    float r = 0;
    for (int32_t i = 0; i < scene->object_count; ++i) {
        const QZ_Object3D* o = scene->objects[i];
        if (o->kind != OBJECT_MESH || !o->positions) continue;
        for (int32_t k = 0; k < o->vertex_count; ++k) {
            vec3 p, d;
            mat4_transform(&o->world, &o->positions[k], &p);
            vec3_sub(&p, centre, &d);
            const float length = vec3_length(&d);
            if (std::isfinite(length)) r = std::max(r, length);
        }
    }
    *radius = r > 0 ? r : 1;
    return true;
}

void aim_at_sphere(struct camera* c, const vec3* centre, float radius) {
    // The picture is less tall than wide: fit the sphere to its height.
    const float tan_h = trig_tan(std::fabs(c->half_fov));
    const float tan_v = tan_h * c->half_height / (kFocalYFactor * c->half_width);
    // The narrower half angle decides, so the sphere fits both ways.
    const float half_angle = trig_atan(std::min(tan_h, tan_v));
    // Sine, not tangent: the view's edge rays touch the sphere's side. At a half angle of 0.5,
    // distance is about 2.19 radii, near 1.07 and far 3.69.
    const float distance = radius / trig_sin(half_angle) * 1.05f;
    vec3 direction = {0.35f, -0.45f, 1.0f};  // from the eye to the centre
    vec3_normalize(&direction);
    c->target = *centre;
    c->position = {centre->x - distance * direction.x, centre->y - distance * direction.y,
                   centre->z - distance * direction.z};
    c->roll = 0;
    c->near = std::max((distance - radius) * 0.9f, distance * 0.001f);
    c->far = distance + radius * 1.5f;
}

void frame_scene(Scene* scene, struct camera* c, float frame) {
    vec3 centre;
    float radius;
    // The result can be ignored: an empty scene yields a unit sphere at the origin.
    scene_bounds(scene, frame, &centre, &radius);
    aim_at_sphere(c, &centre, radius);
}

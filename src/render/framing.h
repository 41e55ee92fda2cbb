// framing.h - a camera of the tools' own that shows a whole scene.
//
// Many scene files have no camera; the show refuses them, but the tools
// (inspector, benchmarks) look at them through a static camera aimed at
// the bounding sphere of every mesh vertex at the frame shown:
//
//   struct camera* c = add_framing_camera(scene);   // before setup
//   effect->setup(kMakeDepthBuffer);
//   frame_scene(scene, c, frame);                    // after setup
//   effect->do_frame(p);
//
// The camera looks from the front, a little from the left and above, with
// the sphere filling the picture's height and the near and far planes just
// around it.
#pragma once

#include "math/vec.h"

struct Scene;
struct camera;

constexpr float kFramingHalfFov = 0.6f;  // radians, about 69 degrees across

// Appends a static camera named "framing"; null when the table is full.
struct camera* add_framing_camera(Scene* scene);

// Bounding sphere of every mesh vertex at frame, objects animated in table
// order (so after the set-up, which puts parents first). False, with centre
// 0 and radius 1, when the scene has no vertices.
bool scene_bounds(Scene* scene, float frame, vec3* centre, float* radius);

// Aims c at the sphere; c must have been prepared (half sizes, half_fov).
void aim_at_sphere(struct camera* c, const vec3* centre, float radius);

// scene_bounds at frame, then aim_at_sphere.
void frame_scene(Scene* scene, struct camera* c, float frame);

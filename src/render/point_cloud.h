// point_cloud.h - seeded random point clouds and drawing them through a
// scene's camera.
//
// The same seed gives the same points on every machine (a 32-bit
// generator of our own and integer-exact uniform values). Points are drawn
// as single pixels or as square sprites of any material, depth-tested
// against (and writing) the depth buffer when one is given, which is how
// a cloud playing in a scene's window mixes with the scene's faces.
//
//   static vec3 points[10000];
//   cloud_in_sphere(points, 10000, 7, 100);
//   draw_cloud_pixels(points, 10000, world, camera, &frame, &depth, 0xFFFFFF);
#pragma once

#include <cstdint>

#include "math/vec.h"
#include "raster/raster_state.h"

struct Canvas;
struct MaterialPaint;
struct QZ_Object3D;
struct camera;

// Uniform in the box of half sizes half around 0.
void cloud_in_box(vec3* out, int count, uint32_t seed, vec3 half);
// Uniform in the ball of radius r around 0.
void cloud_in_sphere(vec3* out, int count, uint32_t seed, float r);
// Uniform on the sphere of radius r around 0.
void cloud_on_sphere(vec3* out, int count, uint32_t seed, float r);
// Uniform over the surface of a mesh object's faces (object space); false
// (nothing written) when it has no face of any area.
bool cloud_on_mesh(vec3* out, int count, uint32_t seed, const QZ_Object3D* object);

// The points moved by world (object to world space), seen through c as
// the scene sees it (c's view, focal lengths and half sizes set by its
// update), between c's near and far planes. Pixels: one pixel each in
// colour. Sprites: a quad of size world units (smaller with distance)
// painted with material, its texture mapped whole. depth may be null; a
// point's depth is 1 / z plus the raster state's depth bias, as a scene's
// faces are painted.
void draw_cloud_pixels(const vec3* points, int count, const mat4& world, const struct camera* c, Canvas* target,
                       const DepthView* depth, uint32_t colour);
void draw_cloud_sprites(const vec3* points, int count, const mat4& world, const struct camera* c, Canvas* target,
                        const DepthView* depth, const MaterialPaint* material, float size);

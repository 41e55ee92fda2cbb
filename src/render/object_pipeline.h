// object_pipeline.h - what happens to every object of a scene each frame.
//
// draw_object turns the object's tracks into matrices (animate_object),
// culls the object by its bounding sphere, then takes its four face groups
// in the order lit+env, lit, env, plain: back faces and faces outside the
// view volume are dropped, the corners of the others are transformed,
// projected, lit and environment-mapped into their screen records (once per
// frame per vertex, by the frame stamp), and each face goes to its
// material's bucket or, for materials with PAINT_LEVEL, to the scene's
// sorted list. Dummies and omni lights place their sprite quads instead.
//
//   render_context.stamp += 4;                 // the scene effect, per frame
//   for (int i = 0; i < scene->omni_count; ++i)
//       update_omni(&scene->omnis[i], frame, scene->camera);
//   for (int i = 0; i < scene->object_count; ++i)
//       draw_object(scene->objects[i], frame, scene->camera, scene->omnis);
//
// Reads the render context (near plane, focal lengths, stamp, sorted list)
// and the raster state's projection centre; allocates nothing. A vertex
// shared by faces of different groups keeps what the first of them made.
//
// paint_clipped_bucket and paint_clipped_sorted paint a face with one or
// two corners behind the near plane as the one or two triangles that are
// left in front of it, with the current material of the raster state; the
// bucket entry also sets the raster state's flat colour to white.
#pragma once

#include <cstdint>

#include "math/vec.h"
#include "platform/sse2.h"

struct QZ_Object3D;
struct camera;
struct face;
struct omnilight;
struct screen_vertex;
struct vertex;

constexpr float kLightCeiling = 16580608.0f;  // 253 * 65536
constexpr float kLightBase = 1000.0f;         // every lit vertex starts here
constexpr float kBackFaceThreshold = 0.000001f;

// The object's world matrices and position at a frame, from its tracks
// and its parent's matrices (parents are animated first).
void animate_object(QZ_Object3D* object, float frame);
// animate_object, then the object's faces into buckets and the sorted list
// (or a dummy's sprite quad).
void draw_object(QZ_Object3D* object, float frame, const struct camera* view, omnilight* lights);
// The same after animate_object (and place_object) of this frame.
void draw_animated_object(QZ_Object3D* object, const struct camera* view, omnilight* lights);
// Moves an animated object's world place to at (world space), keeping its
// turn and scale; its children animated after it follow.
void place_object(QZ_Object3D* object, const vec3& at);
// An omni light's position, colour (kept within 0 to kLightCeiling) and
// sprite at a frame.
void update_omni(omnilight* light, float frame, const struct camera* view);

// True when the sphere (centre in camera space) lies wholly outside the
// view volume: in front of the near plane, past the far plane or beyond one
// of the four side planes.
bool sphere_outside(const vec3* centre, float radius, const struct camera* view);

// Light of the lights (positions already in the object's frame, in
// local_position) at a vertex, into its screen record's r, g, b.
void light_vertex(const vertex* v, const omnilight* lights, int32_t light_count);

// One vertex waiting for its screen record, with the environment-map scale
// (width and height * 32768) of the first face that asked for it.
struct PendingVertex {
    vertex* v;
    float ex, ey;
};

// What an object's vertices share: rows 0 and 1 of `projected` carry the
// focal lengths, `normal` turns object-space normals into camera space.
struct VertexView {
    mat4 projected;
    mat4 normal;
    const omnilight* lights;
    int32_t light_count;
};

// Transforms, projects and (lit) lights and (env) environment-maps the
// pending vertices, in list order; a vertex behind the near plane keeps its
// old position on screen and gets the low bit of its stamp set. The plain
// and SSE2 versions (four vertices a round, the same operations in the
// same order per vertex) give the same bits.
void transform_vertices_plain(const PendingVertex* list, int32_t count, const VertexView* view, bool lit,
                              bool env);
#if MG_SSE2
void transform_vertices_sse2(const PendingVertex* list, int32_t count, const VertexView* view, bool lit,
                             bool env);
#endif

inline void transform_vertices(const PendingVertex* list, int32_t count, const VertexView* view, bool lit,
                               bool env) {
#if MG_SSE2
    transform_vertices_sse2(list, count, view, lit, env);
#else
    transform_vertices_plain(list, count, view, lit, env);
#endif
}

// Places a sprite quad at world position q: the screen corners s[0..3] and,
// when it shows, the two faces appended to the sorted list. view_out (may
// be null) receives the camera-space position, x and y replaced by the
// screen position when the sprite is in depth range.
void place_sprite(const vec3* q, float scale_x, float scale_y, float sprite_width, float sprite_height,
                  screen_vertex* s, face* quad, const struct camera* view, vec3* view_out);

void paint_clipped_bucket(face* f);
void paint_clipped_sorted(face* f);

// mesh_prepare.h - one-time preparation of the objects of a loaded scene.
//
// After the paint selection has given every material its paint_flags, each
// object is prepared once so that the per-frame pipeline has only
// arithmetic left: tracks get their tangents, single static keys are
// folded in, faces get normal, centre, radius and material and are grouped
// by material, vertices get normals, mapping coordinates become texels *
// 65536 of their face's texture, faces are split by paint flags into the
// four groups the pipeline handles differently, and a Q3D dummy's sprite
// gets its quad.
//
//   object->omni_count = scene->omni_count;   // the scene set-up does this
//   prepare_3DS(object);                      // or prepare_Q3D(object)
//
// Each object is prepared exactly once (a second run would count its faces
// into the material buckets twice). The object's materials list must end
// with the built-ins "FLAT" and "RGB" at material_count and
// material_count + 1. A face with a missing corner ends the program with
// "Lod error, NULL vertex reference".
//
// The steps are also callable one by one (tests, tools). The grouping of
// faces by material and the vertex normals give exactly the order and the
// sums of the plain pairwise loops, in n log n and linear time.
#pragma once

#include <cstdint>

struct QZ_Object3D;
struct Image;
struct Material;
struct face;
struct mapcoord;
struct vertex;
struct screen_vertex;

void prepare_3DS(QZ_Object3D* object);
void prepare_Q3D(QZ_Object3D* object);

// centre = mean of the vertex positions, radius = largest distance to it.
void bounding_sphere(QZ_Object3D* object);
// Normals, centres, radii and materials of all faces; counts each face into
// its material's bucket_size; then groups the faces by material, the one
// standing last in the list first.
void prepare_faces(QZ_Object3D* object);
// Every vertex's normal: the normalised sum of the normals of the faces it
// is a corner of, in face order; stamp 0. A zero sum (faces back to back,
// or no faces) gives a zero normal, as a face without area does, never NaN.
void vertex_normals(QZ_Object3D* object);
// 3DS: each face corner takes the mapping pair of its vertex's index.
void link_mapping(QZ_Object3D* object);
// Mapping pairs shifted to non-negative values and scaled to texels * 65536
// of the texture of the first face (in face order) that uses them.
void convert_mapping(QZ_Object3D* object);
// faces -> lit_env_faces, lit_faces, env_faces, faces by paint_flags.
void split_faces(QZ_Object3D* object);
// A Q3D dummy's two sprite faces over its four vertices.
void build_sprite_quad(QZ_Object3D* object);

// The sprite quad shared by dummies and omni lights: corner i (0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right) is corners[i] over screen[i]
// with mapping pair uv[i]; faces (0, 1, 3) and (3, 2, 0); material painted
// with tri_tex and span_tex_glow. Returns the sprite's width and height.
void build_quad(Image* sprite, vertex* corners, screen_vertex* screen, mapcoord* uv, face* faces,
                Material* material, float* sprite_width, float* sprite_height);

// writer_q3d.h - writes Q3D scene files: a flat sequence of records
// (type int, zero-terminated name, data size int, data), little-endian,
// unaligned, ended by a type-100 record with a mark other than 0.
//
// Record writers take values as the file holds them (third axis up, whole
// field of view, roll keys as the reader negates them, colours 0 to 1);
// write_scene_Q3D() undoes what the reader does to a scene and writes it
// whole, so that reading its output gives the scene back.
//
//   Q3DWriter w;
//   q3d_write_frames(&w, 0, 99);
//   q3d_write_camera(&w, "Cam", 1, 1000, 1.0f, 0, {0, -10, 0}, {0, 0, 0});
//   q3d_write_end(&w, 1);
//   save_q3d_bytes(w.bytes, "SCENA1.Q3D");
//
// Low level: q3d_begin() writes the type, the name and a size to be
// patched; q3d_int(), q3d_float(), q3d_byte(), q3d_string() the data;
// q3d_end() patches the size.
#pragma once

#include <cstdint>
#include <vector>

#include "math/keytrack.h"
#include "math/vec.h"

struct Scene;

// Record types.
constexpr int32_t Q3D_FRAMES = 0;
constexpr int32_t Q3D_MESH = 1;
constexpr int32_t Q3D_VERTICES = 2;
constexpr int32_t Q3D_FACES = 3;
constexpr int32_t Q3D_MAPCOORDS = 4;
constexpr int32_t Q3D_FACE_MAPPING = 5;
constexpr int32_t Q3D_DUMMY = 6;
constexpr int32_t Q3D_CAMERA = 8;
constexpr int32_t Q3D_OMNI = 9;
constexpr int32_t Q3D_POS_TRACK = 11;
constexpr int32_t Q3D_ROT_TRACK = 12;
constexpr int32_t Q3D_FOV_TRACK = 13;
constexpr int32_t Q3D_ROLL_TRACK = 14;
constexpr int32_t Q3D_COLOUR_TRACK = 15;
constexpr int32_t Q3D_OMNI_POS_TRACK = 16;
constexpr int32_t Q3D_CAMERA_POS_TRACK = 17;
constexpr int32_t Q3D_CAMERA_TARGET_TRACK = 18;
constexpr int32_t Q3D_SCALE_TRACK = 20;
constexpr int32_t Q3D_MATERIAL_TABLE = 50;
constexpr int32_t Q3D_END = 100;

// Key format byte: 2 = every key carries tension, continuity, bias,
// ease-to and ease-from; anything else = none does.
constexpr uint8_t Q3D_KEYS_TCB = 2;
constexpr uint8_t Q3D_KEYS_PLAIN = 0;

struct Q3DWriter {
    std::vector<uint8_t> bytes;
    size_t size_field = 0;  // offset of the open record's size
};

void q3d_byte(Q3DWriter* w, uint8_t value);
void q3d_int(Q3DWriter* w, int32_t value);
void q3d_float(Q3DWriter* w, float value);
void q3d_vec3(Q3DWriter* w, const vec3& value);
void q3d_string(Q3DWriter* w, const char* text);  // null writes ""
void q3d_begin(Q3DWriter* w, int32_t type, const char* name);
void q3d_end(Q3DWriter* w);

void q3d_write_frames(Q3DWriter* w, int32_t first, int32_t last);
// parent and material may be null (flag 0). axes[0..2]: first, second, third.
void q3d_write_mesh(Q3DWriter* w, const char* name, const char* parent, const char* material,
                    const vec3 axes[3], const vec3& origin, const vec3& pivot);
void q3d_write_vertices(Q3DWriter* w, const char* name, int32_t count, const vec3* xyz);
void q3d_write_faces(Q3DWriter* w, const char* name, int32_t count, const int32_t* abc);
void q3d_write_mapcoords(Q3DWriter* w, const char* name, int32_t count, const float* uv);
// Four ints per face: ta, tb, tc, material number.
void q3d_write_face_mapping(Q3DWriter* w, const char* name, int32_t count, const int32_t* entries);
void q3d_write_dummy(Q3DWriter* w, const char* name, const char* parent, const vec3& origin,
                     const vec3& pivot);
void q3d_write_camera(Q3DWriter* w, const char* name, float near, float far, float fov, float roll,
                      const vec3& position, const vec3& target);
void q3d_write_omni(Q3DWriter* w, const char* name, const vec3& rgb, const vec3& position);
// Tracks: frame and value of each key, then its five spline values when
// format is Q3D_KEYS_TCB. A rotation key's value is rotation (axis x, y,
// z, angle).
void q3d_write_vector_track(Q3DWriter* w, int32_t type, const char* name, uint8_t format,
                            int32_t count, const tcbkey* keys);
void q3d_write_rotation_track(Q3DWriter* w, const char* name, uint8_t format, int32_t count,
                              const rotkey* keys);
void q3d_write_scalar_track(Q3DWriter* w, int32_t type, const char* name, uint8_t format,
                            int32_t count, const scalarkey* keys);
// Pairs (number, name), then the ending -1.
void q3d_write_material_table(Q3DWriter* w, int32_t count, const int32_t* numbers,
                              const char* const* names);
void q3d_write_end(Q3DWriter* w, int32_t mark);

// A whole scene as the Q3D reader left it (before the scene set-up):
// frames, a material table of the scene's file materials (number = place
// in the list), then per object its records and tracks in table order,
// cameras, omni lights, and the end mark 1. Keys are written with their
// spline values. Spot lights have no Q3D record and are left out.
void write_scene_Q3D(const Scene* scene, Q3DWriter* w);

bool save_q3d_bytes(const std::vector<uint8_t>& bytes, const char* path);

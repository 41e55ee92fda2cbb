// writer_3ds.h - writes 3D Studio (.3DS) scene files: nested chunks of a
// 2-byte id and a 4-byte length that counts the header, the data and the
// sub-chunks, all little-endian.
//
// It writes what the 3DS reader reads and what modellers write around it:
// meshes with face material groups, mapping coordinates and a mesh
// matrix; omni and spot lights with colours; cameras with lens and bank;
// the keyframer with its frame segment and object (also "$$$DUMMY"),
// camera, camera target, omni, spot and spot target nodes, each with its
// node number, parent number, pivot and tracks with spline parameters.
//
// Record writers take values as the file holds them (third axis up, bank
// and track angles in degrees, colours 0 to 1, rotation keys relative to
// the previous key); write_scene_3DS() undoes what the reader does to a
// scene and writes it whole, so that reading its output gives the scene
// back.
//
//   Writer3DS w;
//   w3ds_begin(&w, 0x4D4D);                       // main chunk
//   w3ds_begin(&w, 0x3D3D);                       // editor
//   w3ds_write_camera(&w, "Cam", {0, -100, 0}, {0, 0, 0}, 0, 50);
//   w3ds_end(&w);                                 // editor
//   w3ds_begin_keyframer(&w, 0, 99);
//   w3ds_begin_node(&w, 0xB003, 0, "Cam", -1);
//   w3ds_write_vector_track(&w, 0xB020, 2, keys);
//   w3ds_end(&w);                                 // node
//   w3ds_end(&w);                                 // keyframer
//   w3ds_end(&w);                                 // main chunk
//   write_data_file("SCENA1.3DS", w.bytes);      // platform/data_file.h
//
// Low level: w3ds_begin() opens a chunk (its length is patched by
// w3ds_end()); w3ds_u16(), w3ds_u32(), w3ds_float(), w3ds_vec3(),
// w3ds_string() write data into the open chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "math/keytrack.h"
#include "math/vec.h"

struct Scene;

// Chunk ids.
constexpr uint16_t C3DS_MAIN = 0x4D4D;
constexpr uint16_t C3DS_VERSION = 0x0002;
constexpr uint16_t C3DS_COLOUR_FLOAT = 0x0010;
constexpr uint16_t C3DS_EDITOR = 0x3D3D;
constexpr uint16_t C3DS_MESH_VERSION = 0x3D3E;
constexpr uint16_t C3DS_NAMED_OBJECT = 0x4000;
constexpr uint16_t C3DS_TRIANGLE_MESH = 0x4100;
constexpr uint16_t C3DS_VERTEX_LIST = 0x4110;
constexpr uint16_t C3DS_FACE_LIST = 0x4120;
constexpr uint16_t C3DS_FACE_MATERIAL = 0x4130;
constexpr uint16_t C3DS_MAPPING = 0x4140;
constexpr uint16_t C3DS_MESH_MATRIX = 0x4160;
constexpr uint16_t C3DS_LIGHT = 0x4600;
constexpr uint16_t C3DS_SPOTLIGHT = 0x4610;
constexpr uint16_t C3DS_CAMERA = 0x4700;
constexpr uint16_t C3DS_KEYFRAMER = 0xB000;
constexpr uint16_t C3DS_OBJECT_NODE = 0xB002;
constexpr uint16_t C3DS_CAMERA_NODE = 0xB003;
constexpr uint16_t C3DS_TARGET_NODE = 0xB004;
constexpr uint16_t C3DS_OMNI_NODE = 0xB005;
constexpr uint16_t C3DS_SPOT_TARGET_NODE = 0xB006;
constexpr uint16_t C3DS_SPOT_NODE = 0xB007;
constexpr uint16_t C3DS_FRAME_SEGMENT = 0xB008;
constexpr uint16_t C3DS_KEYFRAMER_HEADER = 0xB00A;
constexpr uint16_t C3DS_NODE_HEADER = 0xB010;
constexpr uint16_t C3DS_INSTANCE_NAME = 0xB011;
constexpr uint16_t C3DS_PIVOT = 0xB013;
constexpr uint16_t C3DS_POS_TRACK = 0xB020;
constexpr uint16_t C3DS_ROT_TRACK = 0xB021;
constexpr uint16_t C3DS_SCALE_TRACK = 0xB022;
constexpr uint16_t C3DS_FOV_TRACK = 0xB023;
constexpr uint16_t C3DS_ROLL_TRACK = 0xB024;
constexpr uint16_t C3DS_COLOUR_TRACK = 0xB025;
constexpr uint16_t C3DS_NODE_NUMBER = 0xB030;

struct Writer3DS {
    std::vector<uint8_t> bytes;
    std::vector<size_t> open;  // offsets of the chunks not yet ended
};

void w3ds_u16(Writer3DS* w, uint16_t value);
void w3ds_u32(Writer3DS* w, uint32_t value);
void w3ds_float(Writer3DS* w, float value);
void w3ds_vec3(Writer3DS* w, const vec3& value);
void w3ds_string(Writer3DS* w, const char* text);  // null writes ""
void w3ds_begin(Writer3DS* w, uint16_t id);
void w3ds_end(Writer3DS* w);

// A face material group: the faces (indices into the face list) that use
// the named material.
struct FaceGroup3DS {
    const char* material = nullptr;
    int32_t count = 0;
    const uint16_t* faces = nullptr;
};

// One named mesh. xyz: vertex_count positions; abc: 3 indices per face;
// uv: null or one (u, v) pair per vertex; axes[0..2] and origin: the mesh
// matrix. Counts must stay below 32768.
void w3ds_write_mesh(Writer3DS* w, const char* name, int32_t vertex_count, const vec3* xyz,
                     int32_t face_count, const uint16_t* abc, int32_t group_count,
                     const FaceGroup3DS* groups, const float* uv, const vec3 axes[3],
                     const vec3& origin);
void w3ds_write_omni(Writer3DS* w, const char* name, const vec3& rgb, const vec3& position);
// hotspot and falloff: whole cone angles in degrees.
void w3ds_write_spot(Writer3DS* w, const char* name, const vec3& rgb, const vec3& position,
                     const vec3& target, float hotspot, float falloff);
// bank in degrees, lens in millimetres.
void w3ds_write_camera(Writer3DS* w, const char* name, const vec3& position, const vec3& target,
                       float bank, float lens);

// Opens the keyframer chunk with its header and frame segment.
void w3ds_begin_keyframer(Writer3DS* w, int32_t first, int32_t last);
// Opens a node of the given kind (C3DS_OBJECT_NODE .. C3DS_SPOT_NODE)
// with its node number and header; parent -1 for none.
void w3ds_begin_node(Writer3DS* w, uint16_t id, int16_t number, const char* name, int16_t parent);
void w3ds_write_instance_name(Writer3DS* w, const char* name);
void w3ds_write_pivot(Writer3DS* w, const vec3& pivot);
// Tracks: per key its frame, the spline values that are set (a bit of
// spline_flags or a value other than 0: tension, continuity, bias,
// ease-to, ease-from), then its value. A rotation key's value is
// rotation (axis x, y, z, angle), written angle first.
void w3ds_write_vector_track(Writer3DS* w, uint16_t id, int32_t count, const tcbkey* keys);
void w3ds_write_rotation_track(Writer3DS* w, int32_t count, const rotkey* keys);
void w3ds_write_scalar_track(Writer3DS* w, uint16_t id, int32_t count, const scalarkey* keys);

// The lens whose field of view (degrees) the reader gives back: a stock
// lens where the reader's table has one, else 2400 / fov.
float lens_for_fov(float fov_degrees);

// A whole scene as the 3DS reader left it (before the scene set-up): per
// mesh its vertices (moved back by pivot and position, with an identity
// mesh matrix at the position), faces, face groups of its file materials
// and one mapping pair per vertex; cameras, omni and spot lights; then the
// keyframer: frames 0 to frame_count - 1, objects (node numbers 0, 1, ...
// in the order of the node numbers a read gave them, then the rest in
// table order), cameras with their target nodes, omni lights, spot
// lights with their target nodes. An object's parent is its parent
// pointer, else the object its parent_name names, else the object whose
// node_id is its parent_id. Tracks with no keys array are left out.
void write_scene_3DS(const Scene* scene, Writer3DS* w);

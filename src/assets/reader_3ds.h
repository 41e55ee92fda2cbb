// reader_3ds.h - reads a 3D Studio (.3DS) scene into a Scene.
//
//   ReadResult read = loadscene_3DS(scene, "SCENA1.3DS");   // materials already in scene
//
// From the editor section come the triangle meshes, cameras, omni and spot
// lights; from the keyframer section their tracks, pivots, parent numbers,
// the "$$$DUMMY" objects and the frame count. Positions are stored with the
// second and third axes exchanged (the file has its third axis up). Mesh
// vertices come into the mesh's own frame by the inverse of its mesh
// matrix (which may scale or shear). Cameras keep the file's bank and roll
// keys as given, in degrees; the 3DS set-up of the scene effect turns them
// into the engine's radians and sense (prepare_roll_3DS). Every other
// chunk is passed over by its length.
//
// Every failure is returned, never ends the program: a missing chunk that
// a reader needs, and any file that is not sound: chunk lengths below 6 or
// running out of the chunk that holds them, data or names running out of
// their chunk, table overflow, counts of 32768 and more, indices outside
// their lists. Nothing is read outside the file and nothing written outside
// an array. Messages name the file and the offset (the format's own texts
// that name neither come after a line "loadscene_3DS: FILE, offset N:").
// An object or keyframer node that holds its neighbours' chunks among its
// own parts (a length grown over them) is read as it stands, with a
// warning on stderr naming the file and both offsets. The first failure is
// the one reported; the walk then stops. What
// was read up to there stays in the scene (free_scene_file_data frees it,
// counted or not); the file buffer itself is freed on every path.
//
// The chunk primitives work on byte offsets into the file in memory;
// -1 means "not found". next_chunk_with_id steps over whole chunks and,
// past the end of the chunk it started in, goes on at each enclosing level
// (never entering a chunk) up to the end of the file; callers that need a
// result inside a chunk compare it with that chunk's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"

struct QZ_Object3D;
struct Scene;
struct camera;
struct keytrack;
struct omnilight;
struct rottrack;
struct scalartrack;
struct spotlight;

// A 3DS file in memory: size bytes of the file (up to the end of its main
// chunk), followed by two zero bytes at data[size] and data[size + 1].
struct Buffer3DS {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    const char* name = "";  // for messages
    ReadResult* result = nullptr;  // the first failure; required by every reader below
};

// Reads the file at path (through read_data_file) into scene.
ReadResult loadscene_3DS(Scene* scene, const char* path);
// The same on a file already in memory; name is used in messages.
ReadResult loadscene_3DS_memory(Scene* scene, const uint8_t* bytes, size_t size, const char* name);

// Kinds of a named object.
constexpr int NAMED_MESH = 0;
constexpr int NAMED_CAMERA = 1;
constexpr int NAMED_OMNI = 2;
constexpr int NAMED_SPOT = 3;

uint16_t chunk_id(const Buffer3DS* file, int64_t offset);
uint32_t chunk_length(const Buffer3DS* file, int64_t offset);
int64_t chunk_own_size(const Buffer3DS* file, int64_t offset);
// offset + 6 + own data size, or -1 when the chunk has no room for sub-chunks.
int64_t first_subchunk(const Buffer3DS* file, int64_t offset);
int64_t next_chunk_with_id(const Buffer3DS* file, int64_t offset, uint16_t id);
// Also checks the lengths of all the chunk's sub-chunks.
int64_t find_subchunk(const Buffer3DS* file, int64_t offset, uint16_t id);
// NAMED_MESH, NAMED_CAMERA, NAMED_OMNI, NAMED_SPOT or -1.
int named_object_kind(const Buffer3DS* file, int64_t offset);

// The readers of one chunk into one record; offset is the chunk to read.
// A failure goes to file->result and stops the reader.
void load_3DS(keytrack* track, const Buffer3DS* file, int64_t offset);
void load_3DS(rottrack* track, const Buffer3DS* file, int64_t offset);
void load_3DS(scalartrack* track, const Buffer3DS* file, int64_t offset);
void loadmesh_3DS(QZ_Object3D* object, const Buffer3DS* file, int64_t offset);
void load3DS_mapcoord_list(QZ_Object3D* object, const Buffer3DS* file, int64_t offset);
void loadkeytrack_3DS(QZ_Object3D* object, const Buffer3DS* file, int64_t offset);
void load_settings_3DS(struct camera* c, const Buffer3DS* file, int64_t offset);
void loadkeytrack_3DS(struct camera* c, const Buffer3DS* file, int64_t offset);
void loadkeytargettrack_3DS(struct camera* c, const Buffer3DS* file, int64_t offset);
void load_settings_3DS(omnilight* omni, const Buffer3DS* file, int64_t offset);
void loadkeytrack_3DS(omnilight* omni, const Buffer3DS* file, int64_t offset);
void load_settings_3DS(spotlight* spot_light, const Buffer3DS* file, int64_t offset);
void loadkeytrack_3DS(spotlight* spot_light, const Buffer3DS* file, int64_t offset);
void loadkeytargettrack_3DS(spotlight* spot_light, const Buffer3DS* file, int64_t offset);

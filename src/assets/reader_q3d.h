// reader_q3d.h - reads a Q3D scene file (the engine's own record format)
// into a Scene.
//
//   ReadResult read = loadscene_Q3D(scene, "SCENA2.Q3D");   // the caller knows the file exists
//
// The file is a flat sequence of records (type, name, data size, data);
// writer_q3d.h lists the types. Records that name an object, camera or
// light attach to the first one of that name created before them; records
// naming nothing known, and types the reader does not know, are passed
// over, each named on stderr with its file and offset (at most 8 lines a
// file, then a count). Positions, targets, origins, pivots and vector keys are stored
// with y and z exchanged, except a dummy's origin and pivot. Mesh vertices
// are stored relative to the pivot; the axes go to `world`, the vertices
// are not transformed by them. A file without a frame record (type 0)
// gives a frame count of 1; a frame record whose count leaves 1 to
// INT32_MAX is clamped with a note on stderr (segment_frame_count).
//
// A file may end without an end record, after a whole record: the walk
// stops there. Everything read stays inside its record, so memory grows
// with the file; what cannot be read sound is refused: the reader returns
// a failure with a "loadscene_Q3D: FILE: record T "NAME" at offset N: ..."
// message (FILE when read by loadscene_Q3D), and what it read up to there
// stays in the scene for free_scene:
//   - a record cut by the end of the file (its type, name or size, or a
//     size that runs past the end), or a negative record size: the file
//     was cut short;
//   - data of a record (counts, strings, keys) running past the end of
//     the record, or a negative count; fields that end before the record
//     does (a size that lies);
//   - a second vertex, face or mapping record for one object;
//   - more than 1000 objects, 20 cameras, 10 omni lights, or 100 numbers
//     in one material table;
//   - face corners outside the vertex list, mapping references outside
//     the mapping coordinates, more face mapping entries than faces.
// Records of types 2 to 5 that name a dummy are passed over: a dummy keeps
// the quad the reader gave it. Material names in the material table are
// cut to 31 characters (a material's own name has at most 29).
//
// read_scene_Q3D does the same from bytes in memory; `name`, when given,
// is the file named in its messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"

struct Scene;

constexpr int kQ3DMaterialNumbers = 100;
constexpr int kQ3DMaterialNameLength = 31;

ReadResult loadscene_Q3D(Scene* scene, const char* path);
ReadResult read_scene_Q3D(Scene* scene, const uint8_t* bytes, size_t length, const char* name = nullptr);

// scene_file.h - loads one scene from the files that share its base name,
// and finds the pictures it loaded by file name.
//
//   load_scene(scene, "SCENA3");                  // the show: a failure ends it
//   ReadResult read = load_scene_checked(scene, "SCENA3");   // a reload: reported
//     reads SCENA3.QZM (materials, when present), appends the built-in
//     materials "FLAT" and "RGB", reads SCENA3.3DS or else SCENA3.Q3D
//     (format 0 or 1; neither: "File .3DS e .Q3D not present!", after a
//     line naming the scene and both files), then
//     SCENA3.QZL and SCENA3.QZD when present.
//   Image* efx = find_image(scene, "efx.jpg");   // null when none
//
// A file is present when it opens for reading (open_data_file, so the case
// of the name on disk may differ). Base names longer than 15 characters do
// not fit the 20-character file names: "load_scene: base name longer than
// 15 characters: NAME".
//
// The built-ins stand at materials[material_count] ("FLAT", paint_flags
// PAINT_FLAT, tri_flat and span_flat) and materials[material_count + 1]
// ("RGB", PAINT_LIT, tri_rgb and span_rgb); material_count counts the file's
// materials only, so lookups by name never find them.
//
// load_scene_checked returns the first failure of a reader (its message
// exactly as the show prints it) and stops there; what was read stays in
// the scene, so free_scene frees it. load_scene passes that failure to
// exit_on_failure and returns 1. load_scene_file_checked does the same for
// a scene named by its scene file ("data/SCENA3.Q3D", either extension in
// any case, no limit on the length): the side files are those of its base
// name, and the file is read even when the other format's file exists.
//
// find_image searches the used places of the texture list, then the omni
// lights' sprites, then the objects' sprites, and compares names exactly.
#pragma once

#include "platform/message.h"

struct Scene;
struct Image;

constexpr int kSceneFileNameCapacity = 20;  // terminator included
constexpr int kSceneBaseNameLength = 15;

ReadResult load_scene_checked(Scene* scene, const char* base_name);
ReadResult load_scene_file_checked(Scene* scene, const char* scene_file);
int load_scene(Scene* scene, const char* base_name);
Image* find_image(const Scene* scene, const char* file_name);

// Replaces the material list by the file's materials followed by "FLAT"
// and "RGB" (step of load_scene, apart for tests and tools).
void append_builtin_materials(Scene* scene);

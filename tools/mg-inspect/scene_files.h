// scene_files.h - the inspector's scenes, side files and whole scenes.
//
//   inspect_scene_file("data/SCENA1.3DS", &report, &error);   // the scene file alone
//   inspect_side_file("data/SCENA1.QZM", &report, &error);
//   inspect_scene("data/SCENA1", &report, &error);     // by base name, as the show loads it
//
// Every scene, whichever format gave it, is reported by one reporter: the
// frame count; per object name, kind, vertex, face and mapping counts, faces
// per material, node number, parent (by number and by name), default
// material, static position, pivot and key counts (-1: no track), sprite;
// per camera near, far, position, target, field of view in degrees, roll
// and key counts; per omni and spot light position, colour (0 to 1) and
// key counts, sprites and spot cones.
//
// A scene file alone: a 3DS file is read first as the show reads it without
// materials (any refusal is the reader's own), then with a stand-in for every
// material its face groups name, so that they resolve; a Q3D file is read
// without materials (its faces find none). A materials file is read as the
// show reads it, loading its textures from the file's own directory, and
// reported with every material field and every texture found; a lights or
// dummies file names lights and objects of a scene, so alone it is reported
// block by block as the reader sees its text. A whole scene goes through
// load_scene_checked in the files' directory: materials (with the two
// built-ins), textures, objects, cameras, lights and sprites. A refusal
// fails the file with the reader's message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report.h"

bool inspect_scene_file(const std::string& path, Report* report, std::string* error);
bool inspect_side_file(const std::string& path, Report* report, std::string* error);
bool inspect_scene(const std::string& base_path, Report* report, std::string* error);

// True when the last part of path has no dot: a scene's base name.
bool is_scene_base_name(const std::string& path);

// The names of all face material groups of a 3DS file's meshes, once each,
// in the order met. The reader must have accepted the file.
std::vector<std::string> group_names(const std::vector<uint8_t>& file_bytes, const char* name);

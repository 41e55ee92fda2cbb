// scene_files.h - the inspector's Q3D scenes, side files and whole scenes.
//
//   inspect_q3d("data/SCENA2.Q3D", &report, &error);   // the scene file alone
//   inspect_side_file("data/SCENA1.QZM", &report, &error);
//   inspect_scene("data/SCENA1", &report, &error);     // by base name, as the show loads it
//
// A Q3D file is read without materials (its faces find none). A materials
// file is read as the show reads it, loading its textures from the file's
// own directory, and reported with every material field and every texture
// found; a lights or dummies file names lights and objects of a scene, so
// alone it is reported block by block as the reader sees its text. A whole
// scene goes through load_scene in the files' directory: materials (with
// the two built-ins), textures, objects, cameras, lights and sprites.
#pragma once

#include <string>

#include "report.h"

bool inspect_q3d(const std::string& path, Report* report, std::string* error);
bool inspect_side_file(const std::string& path, Report* report, std::string* error);
bool inspect_scene(const std::string& base_path, Report* report, std::string* error);

// True when the last part of path has no dot: a scene's base name.
bool is_scene_base_name(const std::string& path);

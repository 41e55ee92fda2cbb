// simplify.h - mg-inspect --simplify: a scene with every mesh brought to a
// face budget, written through the engine's writers.
#pragma once

#include <cstdio>
#include <string>

// budget: a face count per mesh ("500") or a share of each mesh's faces
// ("25%"). Reads in (.3ds or .q3d), writes out (3DS or Q3D by its
// extension) and prints per mesh the faces and the error before and after.
// False with *error set when a file cannot be read or written.
bool simplify_scene(const std::string& budget, const std::string& in, const std::string& out, FILE* report,
                    std::string* error);

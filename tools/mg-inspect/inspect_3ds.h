// inspect_3ds.h - the inspector's 3DS scene kind.
//
//   Report r;
//   std::string error;
//   if (!inspect_3ds("SCENA1.3DS", &r, &error)) ...
//
// Reads the scene with the engine's reader and reports the frame count,
// then every object (name, kind, vertex, face and mapping counts, the
// material of each face group, node number, parent, key counts of each
// track, static position and pivot), every camera (position, target, field
// of view, roll, key counts) and every omni and spot light. Face groups
// are resolved as if the materials file defined every name the file uses.
// Refusals of the reader arrive as exceptions from the fatal handler.
#pragma once

#include <string>

#include "report.h"

bool inspect_3ds(const std::string& path, Report* report, std::string* error);

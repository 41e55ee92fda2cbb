// render.h - the inspector's pictures of scenes: one frame into a PNG.
//
//   Report r;
//   std::string error;
//   if (!render_scene_png("data/SCENA1", 120, "scena1.png", &r, &error)) ...
//
// The scene is a base name (loaded with load_scene_checked, as the show
// loads it) or a .3ds or .q3d file (load_scene_file_checked: the same
// steps from that file: the materials file of the same base name when
// present, the built-ins, the file, the lights and dummies files when
// present). A refusal fails the render with the reader's message. Its files are read in
// their own directory. The frame is drawn as the scene effect draws it,
// into a 320x240 picture over black, through the scene's own cameras; a
// scene without a camera is seen through the framing camera of
// render/framing.h. Faces of the built-in FLAT material are painted white
// (the show paints them black until it first clips a face, white after).
// The report gives the frame, the frame count, the camera, the number of
// pixels painted and the PNG's path.
#pragma once

#include <string>

#include "display/png_file.h"
#include "report.h"

struct Canvas;

// headlight adds a white omni light at the frame's camera eye (the scene
// must have a free omni light): faces without a material of their own are
// then painted with the built-in RGB and show their shape.
bool render_scene_png(const std::string& scene_path, int frame, const std::string& png_path, Report* report,
                      std::string* error, bool headlight = false);

// scene_kind.h - the kind "scene": a SceneEffect seen from a show table.
//
// One file, the scene's base name ("SCENA1": its .3DS or .Q3D file and its
// side files, read by load_scene). The parameter "depth_buffer" 1 makes
// the depth buffer that the later scenes of the show share (0, the
// default, shares the last one made). The instance reads its base name
// with any extension and every texture of its materials file; it hands
// out its textures by name as targets. Its state: the depth-buffer stage,
// the shared depth buffer, the raster state (depth bias, the tables a
// material without pictures takes from the one before) and the screen
// places of the vertices (one behind the near plane keeps an old one).
//
// Loaded again, a scene keeps the depth buffer it had; the reader's
// failure then leaves it read in part (the player leaves it out).
#pragma once

#include "timeline/effect_kind.h"

extern const EffectKind kSceneKind;

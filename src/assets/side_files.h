// side_files.h - the three side files of a scene, read into its Scene.
//
//   allocQZM(scene, "SCENA1.QZM");   // before the scene file: materials, textures
//   loadscene_Q3D(scene, ...);       // or loadscene_3DS
//   allocQZL(scene, "SCENA1.QZL");   // omni light sprites and their scales
//   allocQZD(scene, "SCENA1.QZD");   // object (dummy) sprites and their scales
//
// Materials file: blocks `material "NAME" { key = "value"; ... }` in file
// order give scene->materials (material_count of them) with the defaults of
// a new Material, then the keys:
//   zsorting        "ON" -> scene zsorting 1, anything else 0
//   trasparency     "BLEND50" -> 256, else a number clamped to 0..255
//   alphamixfactor  a number clamped to 0..255
//   mapsmixtype     ADD 0, TEXSUBENV 1, ENVSUBTEX 2, BLEND50 256, ALPHABLEND 257
//   lightmixtype    ADD 0, SUB 5, BLEND50 256, NONE 6, BLEND3DS 7
//   texture, envmap a picture file (PCX or JPG by its extension)
// Values compared with words ignore case; keys and block words do not.
// An unknown value of mapsmixtype or lightmixtype leaves the field alone.
// The texture list has one place per texture/envmap statement; a file
// already in the list (same name, case-sensitive; the last such place) is
// shared and its statement's place stays empty. Other extensions load
// nothing: the place keeps an empty Image and is still used (indices stay
// as the file gives them), the file is named once on stderr ("allocQZM:
// picture "sky.jpeg" passed over: ..."), and nothing is painted from the
// empty picture: the paint selection counts it as absent.
//
// Lights file: blocks `light "OMNI"` set scale_x, scale_y (floats) and
// texture (a sprite of the light's own). Dummies file: blocks `dummy
// "OBJECT"` set the same on objects; a texture that a dummy (kind 4) already
// has as its sprite is shared with it. Blocks naming nothing are passed over.
//
// Every reader returns its outcome. Failures: "allocQZM : File QZM non
// trovato" (a side file that cannot be opened, whichever kind; the line
// before it names the file), "PCX loader error: file not found!", "JPG
// loader error: file not found!" (the lines before name the picture, the
// side file and its scene), the pictures' own refusals, the side-text
// messages for names and values longer than 29 characters, and, for a file
// whose last block has no closing brace (a file cut short), "allocQZM: NAME:
// the file ends inside the block ..." (allocQZL, allocQZD likewise). What was read up to a failure stays in the
// scene, counted, so free_scene frees it.
//
// The *_text forms read a text already made by side_text_from_bytes (the
// fuzz target and the inspector use them); they do not free it.
#pragma once

#include <memory>

#include "platform/message.h"

struct Scene;
struct Image;

ReadResult allocQZM(Scene* scene, const char* path);
ReadResult allocQZL(Scene* scene, const char* path);
ReadResult allocQZD(Scene* scene, const char* path);

// path, when given, is the side file the text came from: messages about
// its pictures name it and its scene.
ReadResult materials_from_text(Scene* scene, const char* text, const char* path = nullptr);
ReadResult light_sprites_from_text(Scene* scene, const char* text, const char* path = nullptr);
ReadResult dummy_sprites_from_text(Scene* scene, const char* text, const char* path = nullptr);

// The three kinds of side file: their readers' names and block words.
enum SideKind { SIDE_MATERIALS, SIDE_LIGHTS, SIDE_DUMMIES };
const char* side_reader_name(SideKind kind);  // "allocQZM", "allocQZL", "allocQZD"
const char* side_block_word(SideKind kind);   // "material", "light", "dummy"

// The text of a side file as the show reads it (the inspector reads it
// here too): a failure when it cannot be opened or ends inside a block.
// A text without any block of its kind's word (a lights file in place of
// a materials file, an empty file) is read as empty, and named on stderr:
// "allocQZL: no block of this kind in SCENA5.QZL".
ReadResult load_side_text(const char* path, SideKind kind, std::unique_ptr<char[]>* text);

// Loads a picture named in a side file into image by its extension (JPG or
// PCX, any case; *read set); other extensions leave it empty, clear *read
// and give ok. A picture that cannot be opened fails with the loader's
// message after the lines "SIDE_FILE, a side file of scene BASE:" (when
// side_file is given) and "side file picture "NAME" cannot be opened".
ReadResult load_side_picture(Image* image, const char* file, bool* read, const char* side_file = nullptr);

// scene_frame.h - a scene's set-up once, then one frame of it.
//
//   load_scene_checked(&scene, "SCENA1");          // assets/scene_file.h
//   ReadResult r = setup_scene(&scene, &frame_buffer, kMakeDepthBuffer);
//   other.zbuffer = scene.zbuffer;                 // scenes share one buffer
//   draw_scene_frame(&scene, u);                   // u: 0 to 1 over the window
//
// setup_scene selects every file material's paint routines, prepares
// lights, cameras and objects (mesh_prepare.h), links the hierarchy, makes
// the material buckets and the sorted list and, when asked, the depth
// buffer, which it binds as the raster target. A format other than
// SCENE_FORMAT_3DS or SCENE_FORMAT_Q3D is left alone. A scene without
// cameras cannot be looked at: "SceneEffect::setup: the scene has no
// camera!"; a hierarchy with a cycle is refused too. After a failure the
// scene is half set up and only fit for free_scene.
//
// draw_scene_frame maps u to an animation frame (0 shows frame 0, 1 frame
// frame_count - 1), chooses and moves the camera, runs the object pipeline
// over lights and objects (object_pipeline.h), paints the opaque faces
// material by material and then the sorted list (transparent faces and
// sprites) nearest first. It does not clear the frame buffer. The depth
// buffer is cleared at the first frame and when u passes a quarter, a half
// and three quarters; in between every frame raises the raster depth bias
// by 1/near, so that whatever an earlier frame left lies below everything
// the current frame paints. Nothing is allocated per frame.
//
// The inner steps are free functions on the scene, for tests and tools.
#pragma once

#include <cstdint>

#include "platform/message.h"
#include "scene/scene.h"

struct BezierPath;
struct Canvas;

// The depth-buffer choice of setup_scene(): make and bind one, or leave
// the scene to share another's.
constexpr int kShareDepthBuffer = 0;
constexpr int kMakeDepthBuffer = 1;

// Paths a frame may put the camera and one object on, at constant speed
// over the window (u 0 to 1): the camera's position (it still looks at its
// target; the view is made from the path, the camera record keeps the
// position of its tracks), the object's place in world space (its turn and scale as its
// tracks say; its children follow it). A null or empty path, or an object
// number outside the scene, leaves the tracks alone.
struct SceneFollow {
    const BezierPath* camera = nullptr;
    const BezierPath* object = nullptr;
    int32_t object_index = -1;  // in scene->objects
};

ReadResult setup_scene(Scene* scene, Canvas* target, int create_depth_buffer);
// Returns the depth bias the frame's faces were painted with.
float draw_scene_frame(Scene* scene, double u, const SceneFollow* follow = nullptr);

// Tracks, rotation and focal lengths of a camera at a frame: camera_tracks
// (position, target, roll, field of view) then camera_look (the view
// matrix and focal lengths from them).
void update_camera(struct camera* c, float frame);
void camera_tracks(struct camera* c, float frame);
void camera_look(struct camera* c);

// Omni lights: colour keys back to (r, g, b) scaled to light values,
// tracks prepared and made static by the single-key rule, sprite quads.
// Spot lights: angles to half-angles in radians, tracks likewise.
void prepare_lights(Scene* scene);
// 3DS cameras, before prepare_cameras: the file gives the bank and the
// roll keys in degrees, a positive angle turning the picture clockwise
// (as modellers and lib3ds read it), where update_camera turns it by
// -roll in radians. The bank becomes radians and both change sign.
void prepare_roll_3DS(Scene* scene);
// Tracks prepared (field of view halved first), single keys folded in,
// side planes, end_frame and the half sizes of the target.
void prepare_camera(struct camera* c, const Canvas* target);
// prepare_camera for every camera, then the table in ascending end_frame.
void prepare_cameras(Scene* scene, const Canvas* target);
// Faces of an unprepared object that the sorted list will receive: those
// whose material, or the object's default material for faces without one,
// is transparent.
int32_t transparent_faces(const QZ_Object3D* object);
// Per object: light counts, prepare_3DS; the sorted list; link_by_numbers.
ReadResult prepare_objects_3DS(Scene* scene);
// Per object: light counts; link_by_names; prepare_Q3D; the sorted list.
ReadResult prepare_objects_Q3D(Scene* scene);
// The first camera whose end_frame lies past frame, else the last one;
// sets the scene's camera and the render context's near plane.
void choose_camera(Scene* scene, float frame);
// Quicksort of list[lo..hi] by ascending face depth.
void sort_faces(face** list, int32_t lo, int32_t hi);
// The same order as sort_faces(list, 0, n - 1), sorting the depths in an
// array of their own (up to 4096 faces; a longer list sorts in place).
void sort_faces_keyed(face** list, int32_t n);
// Opaque faces, material by material, in the order they were submitted.
void paint_buckets(Scene* scene);
// The sorted list, nearest first.
void paint_sorted(Scene* scene);

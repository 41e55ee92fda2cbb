// scene_effect.h - the timeline effect that plays one animated 3D scene.
//
// A SceneEffect is a DemoEffect whose data part is a Scene. The demo loads
// the scene into it, runs its set-up once, and from then on calls
// do_frame(p) for every timeline position in its window:
//
//   SceneEffect scene1;                        // a global
//   load_scene(&scene1, "SCENA1");
//   scene1.set_target(&frame_buffer);
//   scene1.set_window(0.0399, 0.18989);
//   scene1.setup(kMakeDepthBuffer);            // makes the shared ZBuffer
//   scene2 ... setup(kShareDepthBuffer); scene2.zbuffer = scene1.zbuffer;
//   scene1.do_frame(p);                        // per frame
//
// setup() selects every file material's paint routines, prepares lights,
// cameras and objects (mesh_prepare.h), links the hierarchy, makes the
// material buckets and the sorted list and, when asked, the depth buffer,
// which it binds as the raster target. A scene without cameras cannot be
// looked at: setup() ends the program with "SceneEffect::setup: the scene
// has no camera!", as it does for a hierarchy with a cycle. setup_checked()
// returns those failures instead (a player that reloads a scene); the
// scene is then half set up and only fit for free_scene.
//
// do_frame(p) maps p to an animation frame (the window's first position
// shows frame 0, its last frame_count - 1), chooses and moves the camera,
// runs the object pipeline over lights and objects (object_pipeline.h),
// paints the opaque faces material by material and then the sorted list
// (transparent faces and sprites) nearest first. It does not clear the
// frame buffer. The depth buffer is cleared at the first frame and when p
// passes a quarter, a half and three quarters of the window; in between
// every frame raises the raster depth bias by 1/near, so that whatever an
// earlier frame left lies below everything the current frame paints.
// Nothing is allocated per frame.
//
// The inner steps are free functions on the scene, for tests and tools.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "timeline/demo_effect.h"

// The depth-buffer choice of setup(): make and bind one, or leave the
// scene to share another's.
constexpr int kShareDepthBuffer = 0;
constexpr int kMakeDepthBuffer = 1;

class SceneEffect : public DemoEffect, public Scene {
public:
    // By format: SCENE_FORMAT_3DS or SCENE_FORMAT_Q3D runs that set-up, any
    // other value nothing.
    void setup(int create_depth_buffer);
    ReadResult setup_checked(int create_depth_buffer);
    void init() override { setup(kMakeDepthBuffer); }
    void do_frame(double p) override;
};

// Omni lights: colour keys back to (r, g, b) scaled to light values,
// tracks prepared and made static by the single-key rule, sprite quads.
// Spot lights: angles to half-angles in radians, tracks likewise.
void prepare_lights(Scene* scene);
// 3DS cameras, before prepare_cameras: the file gives the bank and the
// roll keys in degrees, a positive angle turning the picture clockwise
// (as modellers and lib3ds read it), where camera::update turns it by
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

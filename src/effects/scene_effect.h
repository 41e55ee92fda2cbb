// scene_effect.h - the timeline effect that plays one animated 3D scene.
//
// A SceneEffect is a DemoEffect that holds a Scene. The demo loads the
// scene into it, runs its set-up once, and from then on calls do_frame(p)
// for every timeline position in its window:
//
//   SceneEffect scene1;                        // a global
//   load_scene(&scene1.scene, "SCENA1");
//   scene1.set_target(&frame_buffer);
//   scene1.set_window(0.0399, 0.18989);
//   scene1.setup(kMakeDepthBuffer);            // makes the shared ZBuffer
//   scene2 ... setup(kShareDepthBuffer); scene2.scene.zbuffer = scene1.scene.zbuffer;
//   scene1.do_frame(p);                        // per frame
//
// setup() is setup_scene on the effect's target (render/scene_frame.h); a
// failure ends the program with its message, setup_checked() returns it
// instead (a player that reloads a scene). do_frame(p) draws the scene
// frame for p's place in the window: the window's first position shows
// frame 0, its last frame_count - 1.
#pragma once

#include "render/scene_frame.h"
#include "scene/scene.h"
#include "timeline/demo_effect.h"

class SceneEffect : public DemoEffect {
public:
    Scene scene;
    SceneFollow follow;  // paths for the camera and an object; none by default

    void setup(int create_depth_buffer);
    ReadResult setup_checked(int create_depth_buffer);
    void init() override { setup(kMakeDepthBuffer); }
    void do_frame(double p) override;
};

// The scene effect that drew last, the position it drew at and the depth
// bias its faces were painted with: what an effect drawing after it in
// the same frame needs to draw through its camera into its depth buffer.
struct SceneDrawn {
    const SceneEffect* effect = nullptr;
    double p = 0;
    float depth_bias = 0;
};
extern SceneDrawn g_scene_drawn;

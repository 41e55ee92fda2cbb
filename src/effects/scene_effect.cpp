/*
 * Draws a scene at its place in the window, then records effect, position and depth bias for
 * whatever draws after it.
 */
#include "effects/scene_effect.h"

void SceneEffect::setup(int create_depth_buffer) { exit_on_failure(setup_checked(create_depth_buffer)); }

ReadResult SceneEffect::setup_checked(int create_depth_buffer) {
    return setup_scene(&scene, target, create_depth_buffer);
}

SceneDrawn g_scene_drawn;

void SceneEffect::do_frame(double p) {
    const float bias = draw_scene_frame(&scene, (p - start) / (end - start), &follow);
    g_scene_drawn = SceneDrawn{this, p, bias};
}

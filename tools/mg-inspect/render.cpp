/*
 * Draws one frame of a scene into a 320x240 canvas, saves it as a PNG and reports what was drawn.
 * The steps of render_scene_png build on one another: load, check the frame number, add a camera
 * or light if needed, set up, draw, write. The additions come before setup_scene, while the
 * framing camera is aimed after it. Scene and canvas belong to owning objects, so a refusal at any
 * step can simply return.
 */
#include "render.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/reader_3ds.h"
#include "assets/reader_q3d.h"
#include "assets/scene_file.h"
#include "display/canvas.h"
#include "in_directory.h"
#include "owned.h"
#include "platform/data_file.h"
#include "raster/raster_state.h"
#include "render/framing.h"
#include "render/scene_frame.h"
#include "render/zbuffer.h"
#include "scene/scene.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

bool has_extension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

}  // namespace

bool render_scene_png(const std::string& scene_path, int frame, const std::string& png_path, Report* report,
                      std::string* error, bool headlight) {
    const OwnedScene loaded;
    Scene* scene = loaded.get();
    OwnedCanvas owned_picture(kWidth, kHeight);
    Canvas* picture = &owned_picture.canvas;
    canvas_clear(picture, 0);
    {
        const InDirectoryOf in_directory(scene_path);
        const std::string& name = in_directory.base();
        const bool scene_file = has_extension(name, ".3ds") || has_extension(name, ".q3d");
        const ReadResult read = scene_file ? load_scene_file_checked(scene, name.c_str())
                                           : load_scene_checked(scene, name.c_str());
        if (!read.ok) {
            *error = read.message;
            return false;
        }
    }
    // A count of 0 or less is treated as one frame, so frame 0 is then the only one allowed.
    const int frame_count = scene->frame_count > 0 ? scene->frame_count : 1;
    if (frame < 0 || frame > frame_count - 1) {
        *error = "frame " + std::to_string(frame) + " outside the scene's frames 0 to " +
                 std::to_string(frame_count - 1);
        return false;
    }
    struct camera* framing = scene->camera_count == 0 ? add_framing_camera(scene) : nullptr;
    omnilight* light = nullptr;
    if (headlight) {
        // The new light goes to index omni_count, so the count must still be below the limit.
        if (scene->omni_count >= kMaxOmnis) {
            *error = "--light needs a free omni light and the scene has " + std::to_string(kMaxOmnis);
            return false;
        }
        // Added before the set-up, so faces without a material of their own
        // are lit (the built-in RGB) rather than flat.
        light = &scene->omnis[scene->omni_count++];
        light->name = copy_name("inspector light");
        light->colour = vec3{kLightScale, kLightScale, kLightScale};
    }
    const ReadResult set_up = setup_scene(scene, picture, kMakeDepthBuffer);
    if (!set_up.ok) {
        *error = set_up.message;
        return false;
    }
    if (framing) frame_scene(scene, framing, float(frame));
    raster_state.flat_colour = 0x00FFFFFF;
    // Frame 120 of 241 gives 120 / 240 = 0.5 and the last frame gives 1; a single frame takes 0,
    // which avoids a division by zero.
    const double p = frame_count > 1 ? double(frame) / double(frame_count - 1) : 0.0;
    draw_scene_frame(scene, p);
    if (light) {
        // Now that the frame's camera is known, light the frame from its eye.
        light->position = scene->camera->position;
        // The first drawing served to settle scene->camera; its colours and depths are cleared so
        // that the frame is drawn afresh with the light in place.
        canvas_clear(picture, 0);
        scene->zbuffer->clear(-1.0f);
        draw_scene_frame(scene, p);
    }
    if (!write_png(picture, png_path, error)) return false;

    int painted = 0;
    // The mask leaves out the top byte. Pixels painted pure black look like the cleared background
    // and are not counted.
    for (int i = 0; i < picture->size; ++i)
        if (picture->pixels[i] & 0x00FFFFFF) ++painted;
    report->file = scene_path;
    report->add("kind", "render");
    report->add("frame", frame);
    report->add("frame_count", frame_count);
    report->add("camera", scene->camera && scene->camera->name ? scene->camera->name : "(unnamed)");
    report->add("own_camera", framing ? 1 : 0);
    report->add("headlight", light ? 1 : 0);
    report->add("objects", scene->object_count);
    report->add("painted_pixels", painted);
    report->add("png", png_path);
    return true;
}

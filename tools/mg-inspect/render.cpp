#include "render.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/scene_file.h"
#include "display/canvas.h"
#include "effects/scene_effect.h"
#include "in_directory.h"
#include "owned.h"
#include "raster/raster_state.h"
#include "render/framing.h"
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
    SceneEffect* effect = loaded.get();
    OwnedCanvas owned_picture(kWidth, kHeight);
    Canvas* picture = &owned_picture.canvas;
    canvas_clear(picture, 0);
    {
        const InDirectoryOf in_directory(scene_path);
        const std::string& name = in_directory.base();
        const bool scene_file = has_extension(name, ".3ds") || has_extension(name, ".q3d");
        const ReadResult read = scene_file ? load_scene_file_checked(effect, name.c_str())
                                           : load_scene_checked(effect, name.c_str());
        if (!read.ok) {
            *error = read.message;
            return false;
        }
    }
    const int frame_count = effect->frame_count > 0 ? effect->frame_count : 1;
    if (frame < 0 || frame > frame_count - 1) {
        *error = "frame " + std::to_string(frame) + " outside the scene's frames 0 to " +
                 std::to_string(frame_count - 1);
        return false;
    }
    effect->set_target(picture);
    effect->set_window(0.0, 1.0);
    struct camera* framing = effect->camera_count == 0 ? add_framing_camera(effect) : nullptr;
    omnilight* light = nullptr;
    if (headlight) {
        if (effect->omni_count >= kMaxOmnis) {
            *error = "--light needs a free omni light and the scene has " + std::to_string(kMaxOmnis);
            return false;
        }
        // Added before the set-up, so faces without a material of their own
        // are lit (the built-in RGB) rather than flat.
        light = &effect->omnis[effect->omni_count++];
        light->name = copy_name("inspector light");
        light->colour = vec3{kLightScale, kLightScale, kLightScale};
    }
    effect->setup(kMakeDepthBuffer);
    if (framing) frame_scene(effect, framing, float(frame));
    raster_state.flat_colour = 0x00FFFFFF;
    const double p = frame_count > 1 ? double(frame) / double(frame_count - 1) : 0.0;
    effect->do_frame(p);
    if (light) {
        // Now that the frame's camera is known, light the frame from its eye.
        light->position = effect->camera->position;
        canvas_clear(picture, 0);
        effect->zbuffer->clear(-1.0f);
        effect->do_frame(p);
    }
    if (!write_png(picture, png_path, error)) return false;

    int painted = 0;
    for (int i = 0; i < picture->size; ++i)
        if (picture->pixels[i] & 0x00FFFFFF) ++painted;
    report->file = scene_path;
    report->add("kind", "render");
    report->add("frame", frame);
    report->add("frame_count", frame_count);
    report->add("camera", effect->camera && effect->camera->name ? effect->camera->name : "(unnamed)");
    report->add("own_camera", framing ? 1 : 0);
    report->add("headlight", light ? 1 : 0);
    report->add("objects", effect->object_count);
    report->add("painted_pixels", painted);
    report->add("png", png_path);
    return true;
}

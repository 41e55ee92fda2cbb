#include "render.h"

#include <strings.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/reader_3ds.h"
#include "assets/reader_q3d.h"
#include "assets/scene_file.h"
#include "assets/side_files.h"
#include "display/canvas.h"
#include "effects/scene_effect.h"
#include "in_directory.h"
#include "owned.h"
#include "platform/data_file.h"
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

bool present(const std::string& name) { return !resolve_data_file(name.c_str()).empty(); }

// The scene file itself in place of the front's "BASE.3DS or BASE.Q3D",
// which also lets names longer than the front's 15 characters through.
void load_scene_file(Scene* scene, const std::string& name, bool is_3ds) {
    const std::string base = name.substr(0, name.size() - 4);
    scene->zsorting = 0;
    if (present(base + ".QZM")) allocQZM(scene, (base + ".QZM").c_str());
    append_builtin_materials(scene);
    scene->format = is_3ds ? SCENE_FORMAT_3DS : SCENE_FORMAT_Q3D;
    if (is_3ds)
        loadscene_3DS(scene, name.c_str());
    else
        loadscene_Q3D(scene, name.c_str());
    if (present(base + ".QZL")) allocQZL(scene, (base + ".QZL").c_str());
    if (present(base + ".QZD")) allocQZD(scene, (base + ".QZD").c_str());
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
        const bool is_3ds = has_extension(name, ".3ds");
        if (is_3ds || has_extension(name, ".q3d"))
            load_scene_file(effect, name, is_3ds);
        else
            load_scene(effect, name.c_str());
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

// The demo script: builds the show at start-up.
#include "runtime/demo_script.h"

#include <cstdio>

#include "assets/scene_file.h"
#include "display/display.h"
#include "pictures/jpeg.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/music.h"
#include "platform/window.h"
#include "runtime/shell.h"
#include "runtime/sync_log.h"
#include "timeline/settings.h"

PictureEffect loading_picture;
QWave2DEffect logo_wave;
PictureEffect feature_pictures[kFeaturePictureCount];
FadeEffect intro_fade;
WarmholeEffect texture_tunnel;
SceneEffect scene1, scene2, scene3, scene4, scene5, scene6, scene7;
PictureEffect scene1_strips[kScene1StripCount];
WarmholeEffect tunnel;
WaterEffect water_screen;
PictureEffect water_overlay;
PictureEffect scene3_strips[kScene3StripCount];
PictureEffect title_picture;
FadeEffect scene3_fade;
WaterEffect texture_water;
PictureEffect texture_blend;
FadeEffect final_fade;
FlashEffect flashes[kFlashCount];

namespace {

SceneEffect* const kScenes[kSceneCount] = {&scene1, &scene2, &scene3, &scene4,
                                           &scene5, &scene6, &scene7};

// A picture layer and where it slides: from (x0, y0) at local time 0 to
// (x1, y1) at local time 1.
struct LayerPlacement {
    const char* file;
    int32_t mode;
    float x0, y0, x1, y1;
    double f0, f1;
};

constexpr LayerPlacement kFeatures[kFeaturePictureCount] = {
    {"FEAT1.JPG", PICTURE_MODE_CLIPPED_COPY, 180, 30, 180, 30, 0.5, 1.0},
    {"FEAT2.JPG", PICTURE_MODE_CLIPPED_COPY, 40, 150, 40, 150, 0.5, 1.0},
};

constexpr LayerPlacement kScene1Strips[kScene1StripCount] = {
    {"S1STR1.JPG", PICTURE_MODE_CLIPPED_ADD, -80, 10, 320, 10, 0.04, 0.11},
    {"S1BARRA1.JPG", PICTURE_MODE_CLIPPED_ADD, 320, 150, -80, 150, 0.04, 0.11},
    {"S1STR2.JPG", PICTURE_MODE_CLIPPED_ADD, 10, -80, 10, 240, 0.1275, 0.305},
    {"S1BARRA2.JPG", PICTURE_MODE_CLIPPED_ADD, 190, 240, 190, -80, 0.1275, 0.305},
    {"S1STR3.JPG", PICTURE_MODE_CLIPPED_ADD, 10, 10, 10, 10, 0.508, 0.58},
    {"S1BARRA3.JPG", PICTURE_MODE_CLIPPED_ADD, 190, 150, 190, 150, 0.508, 0.58},
    {"S1STR4.JPG", PICTURE_MODE_CLIPPED_ADD, 10, 10, 10, 10, 0.71, 0.795},
    {"S1BARRA4.JPG", PICTURE_MODE_CLIPPED_ADD, 190, 150, 190, 150, 0.71, 0.795},
};

constexpr LayerPlacement kScene3Strips[kScene3StripCount] = {
    {"S3STR8.JPG", PICTURE_MODE_CLIPPED_ADD, 260, -580, 260, 0, 0.0, 1.0},
    {"S3STR3.JPG", PICTURE_MODE_CLIPPED_ADD, -580, 182, 0, 182, 0.0, 1.0},
    {"S3STR6.JPG", PICTURE_MODE_CLIPPED_ADD, -480, 175, 0, 175, 0.0, 1.0},
    {"S3STR5.JPG", PICTURE_MODE_CLIPPED_ADD, 255, -480, 255, 0, 0.0, 1.0},
};

// Flash windows as fractions of the section they belong to.
struct FlashSpec {
    int section;
    double f0, f1;
};

constexpr FlashSpec kFlashes[kFlashCount] = {
    {1, 0.1, 0.127},  {1, 0.31, 0.337}, {1, 0.675, 0.705}, {1, 0.994, 1.004},
    {4, 0.581, 0.62}, {4, 0.97, 1.05},  {5, 0.98, 1.02},   {6, 0.92, 1.1},
    {2, 0.99, 1.01},
};

void set_flash_window(int index) {
    const FlashSpec& f = kFlashes[index];
    set_section_window(&flashes[index], f.section, f.f0, f.f1);
}

// The script does not test a picture layer's loader: a layer whose file
// is missing stays empty and draws nothing. Saying so once lets a user
// see which file is missing.
void load_layer_picture(PictureEffect* layer, const char* file) {
    const ReadResult read = load_jpeg(&layer->picture, file, IMAGE_CANVAS32);
    if (read.missing)
        std::fprintf(stderr, "demo: cannot open the picture \"%s\"; its layer is left out\n", file);
    else
        exit_on_failure(read);
}

void add_layer_keys(PictureEffect* layer, const LayerPlacement& placement) {
    layer->add_key(0.0f, placement.x0, placement.y0, 1.0f, 1.0f);
    layer->add_key(1.0f, placement.x1, placement.y1, 1.0f, 1.0f);
}

// The texture of a scene that a 2D effect draws into. Without it the
// effect would have nowhere to draw: the set-up refuses the scene.
Canvas* scene_picture(Scene* scene, const char* scene_name, const char* file) {
    Image* image = find_image(scene, file);
    Canvas* canvas = image ? image_canvas(image) : nullptr;
    if (!canvas) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "%s: the scene has no picture \"%s\" (a texture of its materials file), "
                      "which the show draws into",
                      scene_name, file);
        message_and_exit(text);
    }
    return canvas;
}

void load_shared_scene(SceneEffect* scene, const char* name, int section, Canvas* frame_buffer) {
    load_scene(&scene->scene, name);
    scene->set_target(frame_buffer);
    set_section_window(scene, section, 0.0, 1.0);
    exit_on_failure(setup_scene_checked(scene, name, kShareDepthBuffer));
    scene->scene.zbuffer = scene1.scene.zbuffer;
}

}  // namespace

ReadResult setup_scene_checked(SceneEffect* scene, const char* name, int create_depth_buffer) {
    return read_failure_about(scene->setup_checked(create_depth_buffer), "%s (%s%s):", name, name,
                              scene->scene.format == SCENE_FORMAT_3DS ? ".3DS" : ".Q3D");
}

namespace {

void build_intro(Canvas* fb) {
    set_section_window(&logo_wave, 0, 0.0, 1.0);
    logo_wave.set_target(fb);
    logo_wave.load_picture("vavudu.jpg");
    logo_wave.init();

    set_section_window(&intro_fade, 0, 0.93, 1.0);
    intro_fade.set_target(fb);
    intro_fade.init();

    for (int i = 0; i < kFeaturePictureCount; ++i) {
        PictureEffect& layer = feature_pictures[i];
        load_layer_picture(&layer, kFeatures[i].file);
        layer.set_mode(kFeatures[i].mode);
        add_layer_keys(&layer, kFeatures[i]);
        set_section_window(&layer, 0, kFeatures[i].f0, kFeatures[i].f1);
        layer.set_target(image_canvas(&logo_wave.picture));
        layer.init();
    }
}

void build_section1(Canvas* fb) {
    load_scene(&scene1.scene, "SCENA1");
    scene1.set_target(fb);
    set_section_window(&scene1, 1, 0.0, 1.0);
    exit_on_failure(setup_scene_checked(&scene1, "SCENA1", kMakeDepthBuffer));

    texture_tunnel.load_texture("tun.jpg");
    texture_tunnel.set_target(scene_picture(&scene1.scene, "SCENA1", "efx.jpg"));
    set_section_window(&texture_tunnel, 1, 0.15, 1.0);
    texture_tunnel.set_trail(1, 2, 3);
    texture_tunnel.set_speed(-2, -1);
    texture_tunnel.init();

    for (int i = 0; i < 4; ++i) set_flash_window(i);

    for (int i = 0; i < kScene1StripCount; ++i) {
        PictureEffect& strip = scene1_strips[i];
        load_layer_picture(&strip, kScene1Strips[i].file);
        strip.set_mode(kScene1Strips[i].mode);
        add_layer_keys(&strip, kScene1Strips[i]);
        set_section_window(&strip, 1, kScene1Strips[i].f0, kScene1Strips[i].f1);
    }
    for (PictureEffect& strip : scene1_strips) {
        strip.init();
        strip.set_target(fb);
    }
}

void build_section2(Canvas* fb) {
    load_shared_scene(&scene2, "SCENA2", 2, fb);

    tunnel.load_texture("tun.jpg");
    tunnel.set_target(fb);
    set_section_window(&tunnel, 2, 0.0, 1.0);
    tunnel.set_trail(1, 2, 3);
    tunnel.set_speed(-2, -1);
    tunnel.init();

    load_layer_picture(&title_picture, "GLEAM.JPG");
    title_picture.set_mode(PICTURE_MODE_ADD);
    title_picture.add_key(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    title_picture.add_key(1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    set_section_window(&title_picture, 2, 0.5, 1.0);
    title_picture.set_target(fb);
    title_picture.init();

    set_flash_window(8);
}

void build_section3(Canvas* fb) {
    load_shared_scene(&scene3, "SCENA3", 3, fb);

    water_screen.load_texture("water.jpg");
    water_screen.set_target(fb);
    set_section_window(&water_screen, 3, 0.0, 1.0);
    water_screen.init();

    load_layer_picture(&water_overlay, "wat1.jpg");
    water_overlay.set_mode(PICTURE_MODE_BLEND);
    water_overlay.set_target(fb);
    water_overlay.add_key(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);  // scales 0 are stored as 1
    set_section_window(&water_overlay, 3, 0.0, 1.0);

    for (int i = 0; i < kScene3StripCount; ++i) {
        PictureEffect& strip = scene3_strips[i];
        set_section_window(&strip, 3, kScene3Strips[i].f0, kScene3Strips[i].f1);
        strip.set_mode(kScene3Strips[i].mode);
        load_layer_picture(&strip, kScene3Strips[i].file);
        add_layer_keys(&strip, kScene3Strips[i]);
    }
    for (PictureEffect& strip : scene3_strips) {
        strip.init();
        strip.set_target(fb);
    }

    set_section_window(&scene3_fade, 3, 0.93, 1.0);
    scene3_fade.set_target(fb);
    scene3_fade.init();
}

void build_section4(Canvas* fb) {
    load_shared_scene(&scene4, "SCENA4", 4, fb);

    texture_water.load_texture("waters4.jpg");
    Canvas* texture = scene_picture(&scene4.scene, "SCENA4", "efxzucca.jpg");
    texture_water.set_target(texture);
    set_section_window(&texture_water, 4, 0.0, 0.62);
    texture_water.init();

    load_layer_picture(&texture_blend, "efxzucca.jpg");
    texture_blend.set_mode(PICTURE_MODE_BLEND);
    texture_blend.set_target(texture);
    set_section_window(&texture_blend, 4, 0.62, 1.0);

    set_flash_window(4);
    set_flash_window(5);
}

void build_sections5to7(Canvas* fb) {
    load_shared_scene(&scene5, "SCENA5", 5, fb);
    set_flash_window(6);
    load_shared_scene(&scene6, "SCENA6", 6, fb);
    set_flash_window(7);

    load_shared_scene(&scene7, "SCENA7", 7, fb);
    set_section_window(&final_fade, 7, 0.96, 1.0);
    final_fade.set_target(fb);
    final_fade.init();
}

}  // namespace

int section_of(double p) {
    int section = 0;
    for (int s = 1; s < kSectionCount; ++s)
        if (p >= kShowSections[s].start) section = s;
    return section;
}

SceneEffect* show_scene(int index) { return kScenes[index]; }

double section_lerp(double a, double b, double f) { return a + (b - a) * f; }

void set_section_window(DemoEffect* effect, int section, double f0, double f1) {
    const ShowSection& s = kShowSections[section];
    effect->set_window(section_lerp(s.start, s.end, f0), section_lerp(s.start, s.end, f1));
}

void build_show(Canvas* frame_buffer) {
    build_intro(frame_buffer);
    build_section1(frame_buffer);
    build_section2(frame_buffer);
    build_section3(frame_buffer);
    build_section4(frame_buffer);
    build_sections5to7(frame_buffer);
    for (FlashEffect& flash : flashes) {
        flash.set_target(frame_buffer);
        flash.init();
    }
}

void dispatch_blit_blend(DemoEffect* effect, double) {
    auto* layer = static_cast<PictureEffect*>(effect);
    layer->blit_blend(0, 0, layer->target);
}

void build_dispatch_list(Timeline* timeline) {
    timeline->count = 0;
    timeline_add(timeline, &logo_wave);
    for (PictureEffect& layer : feature_pictures) timeline_add(timeline, &layer);
    timeline_add(timeline, &intro_fade);
    timeline_add(timeline, &texture_tunnel);
    timeline_add(timeline, &scene1);
    for (PictureEffect& strip : scene1_strips) timeline_add(timeline, &strip);
    timeline_add(timeline, &tunnel);
    timeline_add(timeline, &scene2);
    timeline_add(timeline, &water_screen);
    timeline_add(timeline, &water_overlay);
    for (PictureEffect& strip : scene3_strips) timeline_add(timeline, &strip);
    timeline_add(timeline, &title_picture);
    timeline_add(timeline, &scene3);
    timeline_add(timeline, &scene3_fade);
    timeline_add(timeline, &texture_water);
    timeline_add(timeline, &texture_blend, dispatch_blit_blend);
    timeline_add(timeline, &scene4);
    timeline_add(timeline, &scene5);
    timeline_add(timeline, &scene6);
    timeline_add(timeline, &scene7);
    timeline_add(timeline, &final_fade);
    for (FlashEffect& flash : flashes) timeline_add(timeline, &flash);
}

void show_start_frame(Canvas* frame_buffer) {
    canvas_clear(frame_buffer, 0);
    loading_picture.blit_copy(0, 0, frame_buffer);
}

void setup_offline_show() {
    display_init_offscreen(g_settings.buffer_width, g_settings.buffer_height);
    Canvas* frame_buffer = g_display.frame_buffer;
    load_layer_picture(&loading_picture, kLoadingPicture);
    build_show(frame_buffer);
    build_dispatch_list(&g_timeline);
    show_start_frame(frame_buffer);
}

void setup_demo() {
    display_init(main_window(), g_settings.screen_width, g_settings.screen_height,
                 g_settings.buffer_width, g_settings.buffer_height, 32, g_settings.fullscreen);
    set_process_priority(g_settings.priority_class);

    if (music_version() != kMusicVersion)
        message_and_exit("BASS version 0.7 was not loaded, incorrect BASS.DLL");
    if (!music_init(-1, 44100)) message_and_exit("Can't initialize digital sound system");
    g_music = music_load(kModuleFile);
    music_set_buffer_length(0.6f);
    music_start();

    // The loading screen stays up until the first frame, which draws over it.
    Canvas* frame_buffer = g_display.frame_buffer;
    load_layer_picture(&loading_picture, kLoadingPicture);
    show_start_frame(frame_buffer);
    display_present(g_settings.screen_width, g_settings.screen_height);

    build_show(frame_buffer);
    build_dispatch_list(&g_timeline);

    // The timeline runs by the music's own clock when a module plays, so
    // picture and sound cannot drift apart; without one, by the system's.
    if (music_clock_running(g_music)) set_tick_source(music_clock_ticks, nullptr);
    g_timer.set_length(kShowSeconds);
    g_timer.start();
    music_play(g_music);
    sync_log_begin();
}

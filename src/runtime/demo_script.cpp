// The demo script: builds the show at start-up.
#include "runtime/demo_script.h"

#include "display/display.h"
#include "effects/fade_flash.h"
#include "effects/picture_effect.h"
#include "platform/clock.h"
#include "platform/music.h"
#include "platform/window.h"
#include "pictures/jpeg.h"
#include "runtime/message.h"
#include "runtime/settings.h"
#include "runtime/shell.h"
#include "runtime/timeline.h"

PictureEffect loading_picture;
FadeEffect intro_fade;
FadeEffect scene3_fade;
FadeEffect final_fade;
FlashEffect flashes[kFlashCount];

double section_lerp(double a, double b, double f) { return a + (b - a) * f; }

void build_fades_and_flashes(Canvas* frame_buffer) {
    intro_fade.set_window(section_lerp(kSection0Start, kSection0End, 0.93),
                          section_lerp(kSection0Start, kSection0End, 1.0));
    intro_fade.set_target(frame_buffer);
    intro_fade.init();

    // Section 1.
    const double f1[4][2] = {{0.1, 0.127}, {0.31, 0.337}, {0.675, 0.705}, {0.994, 1.004}};
    for (int i = 0; i < 4; ++i)
        flashes[i].set_window(section_lerp(kSection1Start, kSection1End, f1[i][0]),
                              section_lerp(kSection1Start, kSection1End, f1[i][1]));
    flashes[8].set_window(section_lerp(kSection2Start, kSection2End, 0.99),
                          section_lerp(kSection2Start, kSection2End, 1.01));
    scene3_fade.set_window(section_lerp(kSection3Start, kSection3End, 0.93),
                           section_lerp(kSection3Start, kSection3End, 1.0));
    scene3_fade.set_target(frame_buffer);
    scene3_fade.init();
    flashes[4].set_window(section_lerp(kSection4Start, kSection4End, 0.581),
                          section_lerp(kSection4Start, kSection4End, 0.62));
    flashes[5].set_window(section_lerp(kSection4Start, kSection4End, 0.97),
                          section_lerp(kSection4Start, kSection4End, 1.05));
    flashes[6].set_window(section_lerp(kSection5Start, kSection5End, 0.98),
                          section_lerp(kSection5Start, kSection5End, 1.02));
    flashes[7].set_window(section_lerp(kSection6Start, kSection6End, 0.92),
                          section_lerp(kSection6Start, kSection6End, 1.1));
    final_fade.set_window(section_lerp(kSection7Start, kSection7End, 0.96),
                          section_lerp(kSection7Start, kSection7End, 1.0));
    final_fade.set_target(frame_buffer);
    final_fade.init();
    for (FlashEffect& flash : flashes) {
        flash.set_target(frame_buffer);
        flash.init();
    }
}

void build_dispatch_list(Timeline* timeline) {
    timeline->count = 0;
    timeline_add(timeline, &intro_fade);
    timeline_add(timeline, &scene3_fade);
    timeline_add(timeline, &final_fade);
    for (FlashEffect& flash : flashes) timeline_add(timeline, &flash);
}

void setup_demo() {
    display_init(main_window(), g_settings.screen_width, g_settings.screen_height,
                 g_settings.buffer_width, g_settings.buffer_height, 32, g_settings.fullscreen);
    set_process_priority(g_settings.priority_class);

    if (music_version() != kMusicVersion)
        message_and_exit("BASS version 0.7 was not loaded, incorrect BASS.DLL");
    if (!music_init(-1, 44100)) message_and_exit("Can't initialize digital sound system");
    g_music = music_load("&glimmer.mo3");
    music_set_buffer_length(0.6f);
    music_start();

    // The loading screen stays up until the first frame. A missing picture
    // leaves it empty, and an empty picture draws nothing.
    Canvas* frame_buffer = g_display.frame_buffer;
    canvas_clear(frame_buffer, 0);
    load_jpeg(&loading_picture.picture, "LOADING.JPG", 2);
    loading_picture.blit_copy(0, 0, frame_buffer);
    display_present(g_settings.screen_width, g_settings.screen_height);

    build_fades_and_flashes(frame_buffer);
    build_dispatch_list(&g_timeline);

    g_timer.set_length(kShowSeconds);
    g_timer.start();
    music_play(g_music);
}

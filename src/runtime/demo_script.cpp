// The demo script: builds the show at start-up.
#include "runtime/demo_script.h"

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

namespace {

// A picture that cannot be opened leaves the screen black.
void load_loading_picture(const ShowTable& show) {
    const ReadResult read = load_jpeg(&loading_picture.picture, show.loading_picture, IMAGE_CANVAS32);
    if (read.missing)
        report_left_out(show.loading_picture);
    else
        exit_on_failure(read);
}

}  // namespace

void show_start_frame(Canvas* frame_buffer) {
    canvas_clear(frame_buffer, 0);
    loading_picture.blit_copy(0, 0, frame_buffer);
}

void setup_offline_show() {
    display_init_offscreen(g_settings.buffer_width, g_settings.buffer_height);
    Canvas* frame_buffer = g_display.frame_buffer;
    const ShowTable& show = show_to_play();
    load_loading_picture(show);
    build_show(frame_buffer, show);
    build_dispatch_list(&g_timeline);
    show_start_frame(frame_buffer);
}

void setup_demo() {
    const ShowTable& show = show_to_play();
    display_init(main_window(), g_settings.screen_width, g_settings.screen_height,
                 g_settings.buffer_width, g_settings.buffer_height, 32, g_settings.fullscreen);
    set_process_priority(g_settings.priority_class);

    if (music_version() != kMusicVersion)
        message_and_exit("BASS version 0.7 was not loaded, incorrect BASS.DLL");
    if (!music_init(-1, 44100)) message_and_exit("Can't initialize digital sound system");
    g_music = music_load(show.module);
    music_set_buffer_length(0.6f);
    music_start();

    // The loading screen stays up until the first frame, which draws over it.
    Canvas* frame_buffer = g_display.frame_buffer;
    load_loading_picture(show);
    show_start_frame(frame_buffer);
    display_present(g_settings.screen_width, g_settings.screen_height);

    build_show(frame_buffer, show);
    build_dispatch_list(&g_timeline);

    // The timeline runs by the music's own clock when a module plays, so
    // picture and sound cannot drift apart; without one, by the system's.
    if (music_clock_running(g_music)) set_tick_source(music_clock_ticks, nullptr);
    g_timer.set_length(show.seconds);
    g_timer.start();
    music_play(g_music);
    sync_log_begin();
}

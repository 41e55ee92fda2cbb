/*
 * Runs the program from the main window to the exit message. shell_main() opens the window, builds
 * the show and enters a loop that passes waiting messages to window_proc() and draws a frame when
 * the queue is empty. Escape, F12, a full-screen click and the end of the timeline post MSG_CLOSE,
 * so they reach shutdown_demo() through the same queue as the window's own close message.
 */
#include "runtime/shell.h"

#include <cmath>
#include <cstdio>

#include "display/display.h"
#include "platform/message.h"
#include "platform/music.h"
#include "platform/window.h"
#include "runtime/sync_log.h"
#include "timeline/settings.h"
#include "timeline/timeline.h"

bool g_running = false;

void create_main_window() {
    SDL_Window* window = window_create("Morrowglint Demo System", "ZIvere", g_settings.fullscreen,
                                       g_settings.screen_width, g_settings.screen_height);
    // Without a window the shell carries on; the display set-up reports it.
    set_main_window(window);
    if (window) window_show_pointer(!g_settings.fullscreen);
}

// The one decimal shown is cut, not rounded: 29.97 scales to 299700 and gives "29.9 fps". Below 1
// the zero before the point is dropped, so 0.5 gives ".5 fps".
std::string frame_rate_text(double rate) {
    if (!std::isfinite(rate)) return "-- fps";  // no time has passed
    if (rate < 0.1) return "0.0 fps";
    const long long scaled = std::llround(rate * 10000.0);
    const long long whole = scaled / 10000;
    const int first_decimal = static_cast<int>((scaled / 1000) % 10);
    char text[48];
    if (whole == 0)
        std::snprintf(text, sizeof text, ".%d fps", first_decimal);
    else
        std::snprintf(text, sizeof text, "%lld.%d fps", whole, first_decimal);
    return text;
}

std::string position_text(double p) {
    // A negative value would leave a minus sign in the remainder, after the point.
    if (!std::isfinite(p) || p < 0.0) p = 0.0;
    const long long scaled = std::llround(p * 100000000.0);
    char text[48];
    std::snprintf(text, sizeof text, "pos: %lld.%08lld", scaled / 100000000, scaled % 100000000);
    return text;
}

void shutdown_demo() {
    g_timer.stop();
    sync_log_end();
    display_release();
    music_stop();
    music_free(g_music);
    music_shutdown();
    window_destroy(main_window());
    const std::string text = frame_rate_text(g_timer.frame_rate());
    message_and_exit(text.c_str(), kExitNormal);
}

void window_proc(const Message& m) {
    switch (m.kind) {
    case MSG_CLOSE:
    case MSG_DESTROY:
        shutdown_demo();
    // A new size goes on into the paint case, so the picture is redrawn at once; in full screen
    // the configured size stays.
    case MSG_SIZE:
        if (g_settings.fullscreen) return;
        g_settings.screen_width = m.width;
        g_settings.screen_height = m.height;
        [[fallthrough]];
    case MSG_PAINT:
        if (g_display.ready) render_frame();
        return;
    case MSG_SETCURSOR:
        window_show_pointer(!g_settings.fullscreen);
        return;
    case MSG_KEYDOWN:
        if (!g_running) return;
        if (m.key == VK_ESCAPE_KEY || m.key == VK_F12_KEY) {
            events_post(Message{MSG_CLOSE});
        } else if (m.key == VK_F5_KEY) {
            const std::string text = position_text(g_position);
            message_and_exit(text.c_str(), kExitNormal);
        }
        return;
    case MSG_LBUTTONDOWN:
        if (g_running && g_settings.fullscreen) events_post(Message{MSG_CLOSE});
        return;
    case MSG_NONE:
        return;
    }
}

int shell_main() {
    create_main_window();
    setup_demo();
    run_show_loop();
}

void run_show_loop() {
    g_running = true;
    for (;;) {
        if (events_peek()) {
            window_proc(events_get());
        } else {
            // The log gets the position from before render_frame(), while the end test below reads
            // it afterwards.
            const double drawn = g_position;
            render_frame();
            sync_log_frame(drawn);
            if (g_position >= 1.0) events_post(Message{MSG_CLOSE});
        }
    }
}

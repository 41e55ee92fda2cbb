// morrowglint in the browser: the same show, one loop pass per display
// frame (requestAnimationFrame), with the data set in the page's file
// system. Two extra runs serve tests and measurement:
//   --golden  renders the golden frames (runtime/golden_run.h) and prints
//             "golden NAME P HASH" lines, then "golden end";
//   --bench   renders the show by the fixed-step clock and prints the
//             draw time per second of the show ("bench SECOND MS").
// Any other arguments are the player's (runtime/player.h): --start S and
// --dev run the same player as the native program, one player_step per
// display frame.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "platform/message.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "runtime/golden_run.h"
#include "runtime/player.h"
#include "runtime/player_state.h"
#include "runtime/shell.h"
#include "timeline/timeline.h"

namespace {

EM_JS(void, mg_web_frame_done, (double elapsed_ms, double position), {
    if (Module.mgFrameDone) Module.mgFrameDone(elapsed_ms, position);
});

void show_frame() {
    // Messages first, then exactly one frame (or none once the show ended).
    while (!run_show_pass()) {
    }
    mg_web_frame_done(g_timer.elapsed_ms, g_position);
}

// The player's frame for the page's tests: its time, pause, and the
// overlay's messages one to a line.
EM_JS(void, mg_web_player_frame, (double shown_ms, int paused, const char* messages), {
    if (Module.mgPlayerFrame) Module.mgPlayerFrame(shown_ms, paused, UTF8ToString(messages));
});

char g_messages[kPlayerMaxMessages * (kPlayerMessageChars + 1) + 1];

void player_frame() {
    player_step();
    mg_web_frame_done(g_timer.elapsed_ms, g_position);
    size_t at = 0;
    for (int m = 0; m < g_player.message_count; ++m)
        at += std::snprintf(g_messages + at, sizeof g_messages - at, "%s\n", g_player.messages[m].text);
    g_messages[at] = '\0';
    mg_web_player_frame(g_player.shown_ms, g_player.paused ? 1 : 0, g_messages);
}

void prepare_offscreen() {
    setup_offline_show();
}

void golden() {
    prepare_offscreen();
    for (const GoldenFrame& g : golden_run())
        std::printf("golden %s %.9f %s\n", g.name.c_str(), g.p, golden_hex(g.hash).c_str());
    std::printf("golden end\n");
    std::fflush(stdout);
}

void bench() {
    prepare_offscreen();
    constexpr int kFps = 60;
    FixedStepShow show{kFps};
    fixed_step_begin(&show);
    const int64_t last = fixed_step_frames_before(kShowSeconds, kFps);
    double second_start = emscripten_get_now();
    while (show.next_frame < last) {
        fixed_step_render(&show);
        if (show.next_frame % kFps == 0 || show.next_frame == last) {
            const double now = emscripten_get_now();
            const int frames = show.next_frame % kFps == 0 ? kFps : static_cast<int>(show.next_frame % kFps);
            std::printf("bench %lld %.3f\n", static_cast<long long>((show.next_frame - 1) / kFps),
                        (now - second_start) / frames);
            second_start = now;
        }
    }
    std::printf("bench end\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--golden") == 0) {
        golden();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--bench") == 0) {
        bench();
        return 0;
    }
    PlayerOptions options;
    std::string error;
    if (!player_parse(argc, argv, &options, &error)) {
        const std::string text = "morrowglint: " + error;
        message_and_exit(text.c_str());
    }
    if (player_is_plain(options)) {
        create_main_window();
        setup_demo();
        g_running = true;
        emscripten_set_main_loop(show_frame, 0, false);
        return 0;
    }
    player_begin(options);
    emscripten_set_main_loop(options.dev ? player_frame : show_frame, 0, false);
    return 0;
}

// morrowglint in the browser: the same show, one loop pass per display
// frame (requestAnimationFrame), with the data set in the page's file
// system. Two extra runs serve tests and measurement:
//   --golden  renders the golden frames (runtime/golden_run.h) and prints
//             "golden NAME P HASH" lines, then "golden end";
//   --bench   renders the show by the fixed-step clock and prints the
//             draw time per second of the show ("bench SECOND MS").
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "runtime/golden_run.h"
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

void prepare_offscreen() {
    display_init_offscreen(320, 240);
    build_show(g_display.frame_buffer);
    build_dispatch_list(&g_timeline);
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
    create_main_window();
    setup_demo();
    g_running = true;
    emscripten_set_main_loop(show_frame, 0, false);
    return 0;
}

/*
 * Plays the whole show by the fixed-step clock and hashes the frame buffer at regular checkpoints,
 * at chosen positions around the cuts and at the last frame. The display, show and dispatch list
 * must be set up first, since drawing goes through the shared frame buffer and g_position. The
 * results depend on the order of drawing.
 */
#include "runtime/golden_run.h"

#include <algorithm>
#include <cstdio>

#include "display/display.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "timeline/timeline.h"

uint64_t golden_frame_hash(const Canvas* c) {
    uint64_t h = 1469598103934665603ull;
    // The mask drops the top byte, so pixels that differ only there hash alike.
    for (int i = 0; i < c->size; ++i) h = (h ^ (c->pixels[i] & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

std::string golden_hex(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::vector<GoldenFrame> golden_run() {
    std::vector<GoldenFrame> edges = {
        {"cut-intro-scene1", 0.0399},             // logo's last frame and scene 1's first, cleared
        {"gap-scene1-scene2", 0.189895},          // no scene, flash 3 over the kept frame
        {"flash8-before-cut", 0.2495},            // flash 8 over section 2
        {"flash8-after-cut", 0.2502},             // and over section 3
        {"flash5-into-scene5", 0.3625},           // flash 5 past the end of section 4
        {"texture-blend", 0.3500},                // scene 4's picture coming back
    };
    // The loop walks the edges with one index, so they must be in ascending order.
    std::sort(edges.begin(), edges.end(),
              [](const GoldenFrame& a, const GoldenFrame& b) { return a.p < b.p; });

    std::vector<GoldenFrame> out;
    FixedStepShow show{kGoldenFps};
    fixed_step_begin(&show);
    const int64_t last = fixed_step_frames_before(kShowSeconds, kGoldenFps);
    size_t edge = 0;
    while (show.next_frame < last) {
        // An edge is drawn just before the first frame past it: 0.0399 of 243 s is 9.6957 s,
        // between frame 193 (9.65 s) and frame 194 (9.7 s).
        while (edge < edges.size() && edges[edge].p < g_position) {
            draw_frame(edges[edge].p);
            edges[edge].hash = golden_frame_hash(g_display.frame_buffer);
            out.push_back(edges[edge++]);
        }
        // Both are copied first because fixed_step_render moves them on to the next frame.
        const int64_t n = show.next_frame;
        const double p = g_position;
        fixed_step_render(&show);
        if (n % kGoldenCheckpointEvery == 0 || n == last - 1) {
            char name[32];
            std::snprintf(name, sizeof name, n == last - 1 ? "last-frame-%05lld" : "frame-%05lld",
                          static_cast<long long>(n));
            out.push_back({name, p, golden_frame_hash(g_display.frame_buffer)});
        }
    }
    return out;
}

// The native program's player: its loop (player_step until the window
// closes, resting while paused) and the test tap of MG_PLAYER_TAP.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/png_file.h"
#include "platform/presentation.h"
#include "runtime/golden_run.h"
#include "runtime/player.h"
#include "runtime/player_state.h"
#include "runtime/shell.h"

namespace {

// Read from the steady clock, so setting the system's time cannot shorten or stretch the tap's
// intervals; only the difference of two values means anything.
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Tap {
    const char* dir = nullptr;
    bool first_written = false;
    double last = 0.0;
    std::vector<uint32_t> readback;
    Canvas canvas{};
};

Tap g_tap;

// Writes the canvas under a temporary name and renames it only once write_png has succeeded, so a
// test polling the directory does not meet a half-written picture under the final name.
void tap_write(const char* file, std::string* error) {
    Canvas* c = &g_tap.canvas;
    const std::string path = std::string(g_tap.dir) + "/" + file;
    const std::string temporary = path + ".part.png";
    if (write_png(c, temporary, error)) std::rename(temporary.c_str(), path.c_str());
}

void tap_text(const char* file, const std::string& text) {
    const std::string path = std::string(g_tap.dir) + "/" + file;
    const std::string temporary = path + ".part";
    if (FILE* f = std::fopen(temporary.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temporary.c_str(), path.c_str());
    }
}

// Leaves the output in g_tap.canvas for tap_write. The canvas is allocated again only when the
// output's size changes; on false it keeps its earlier content.
bool tap_read(Presentation* p) {
    int w = 0, h = 0;
    if (!present_read_output(p, g_tap.readback.data(), int(g_tap.readback.size()), &w, &h)) return false;
    Canvas* c = &g_tap.canvas;
    if (c->width != w || c->height != h) {
        canvas_release(c);
        canvas_allocate(c, w, h);
    }
    std::copy(g_tap.readback.begin(), g_tap.readback.begin() + size_t(w) * h, c->pixels);
    return true;
}

void tap(Presentation* p, PresentStage stage, void*) {
    std::string error;
    const double now = now_seconds();
    // The first frame waits for g_running and is written once. Returning here leaves g_tap.last
    // alone, so the regular pictures are not put off.
    if (stage == kTapPicture && !g_tap.first_written && g_running) {
        if (!tap_read(p)) return;
        tap_write("first.png", &error);
        char text[200];
        std::snprintf(text, sizeof text, "frame_ms %.3f\nmodule_s %.6f\n", g_player.shown_ms,
                      g_player.first_module_seconds);
        tap_text("first.txt", text);
        g_tap.first_written = true;
        return;
    }
    if (now - g_tap.last < 0.05) return;
    if (stage == kTapPicture || stage == kTapOverlay) {
        if (!tap_read(p)) return;
        tap_write(stage == kTapPicture ? "picture.png" : "screen.png", &error);
    }
    // Without an overlay the picture stage closes the pass. Setting the time as early as
    // picture.png would make an overlay call a few milliseconds later fail the 0.05 s test, and
    // screen.png would be missed.
    if (stage == kTapOverlay || !p->overlay) {
        g_tap.last = now;
        std::string text;
        char line[64];
        std::snprintf(line, sizeof line, "shown_ms %.3f\npaused %d\nframe_hash %s\n", g_player.shown_ms,
                      g_player.paused ? 1 : 0, golden_hex(golden_frame_hash(g_display.frame_buffer)).c_str());
        text += line;
        text += player_sync_tap_text();
        for (int m = 0; m < g_player.message_count; ++m) text += std::string("message ") + g_player.messages[m].text + "\n";
        tap_text("state.txt", text);
    }
}

}  // namespace

void player_main(const PlayerOptions& o) {
    player_begin(o);
    g_tap.dir = std::getenv("MG_PLAYER_TAP");
    if (g_tap.dir && *g_tap.dir) {
        // Room for 4096 x 4096 pixels of four bytes, 64 MB, taken only when the tap is on;
        // tap_read passes this size as the limit.
        g_tap.readback.assign(size_t(4096) * 4096, 0u);
        g_display.presentation.tap = tap;
    } else {
        g_tap.dir = nullptr;
    }
    if (!o.dev) run_show_loop();
    // The loop has no way out, as [[noreturn]] demands. The 15 ms rest keeps a paused show from
    // spinning.
    for (;;)
        if (!player_step()) SDL_Delay(15);
}

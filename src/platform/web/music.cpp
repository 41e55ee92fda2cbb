// The music in the browser: chiptune3 (libopenmpt as an AudioWorklet),
// driven by web/page.js. The module's bytes go to the page; the clock is
// the position the worklet reports, carried forward by the page's clock
// between its reports, so the timeline follows what is heard.
#include "platform/music.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/data_file.h"
#include "platform/module_check.h"

MusicHandle g_music = 0;

namespace {
bool g_device = false;
bool g_loaded = false;
bool g_playing = false;
}  // namespace

EM_JS(int, mg_web_music_available, (), { return Module.mgMusic ? 1 : 0; });
EM_JS(void, mg_web_music_load, (const uint8_t* bytes, int length), {
    Module.mgMusic.load(HEAPU8.slice(bytes, bytes + length).buffer);
});
EM_JS(void, mg_web_music_play, (), { Module.mgMusic.play(); });
EM_JS(void, mg_web_music_stop, (), { if (Module.mgMusic) Module.mgMusic.stop(); });
EM_JS(double, mg_web_music_seconds, (), { return Module.mgMusic ? Module.mgMusic.seconds() : 0; });
EM_JS(void, mg_web_music_from, (double seconds), { Module.mgMusic.from(seconds); });
EM_JS(void, mg_web_music_hold, (int held), { if (Module.mgMusic) Module.mgMusic.hold(held !== 0); });
EM_JS(int, mg_web_music_order, (), { return Module.mgMusic ? Module.mgMusic.order : 0; });
EM_JS(int, mg_web_music_row, (), { return Module.mgMusic ? Module.mgMusic.row : 0; });

uint32_t music_version() { return kMusicVersion; }

int music_init(int, int) {
    g_device = mg_web_music_available() != 0;
    // Without the page's player the show still runs, silent, on the page's clock.
    if (!g_device) std::fprintf(stderr, "music: no player in the page; the show runs silent\n");
    return 1;
}

MusicHandle music_load(const char* file_name) {
    std::vector<uint8_t> bytes;
    if (!read_data_file(file_name, &bytes) || bytes.empty()) {
        std::fprintf(stderr, "music: cannot read %s; the show runs silent\n", file_name);
        return 0;
    }
    // The damage the module's own structure shows, named as on the desktop.
    for (const std::string& problem : module_problems(bytes.data(), bytes.size()))
        std::fprintf(stderr, "music: %s: warning: %s\n", file_name, problem.c_str());
    if (!g_device) return 0;
    mg_web_music_load(bytes.data(), static_cast<int>(bytes.size()));
    g_loaded = true;
    return 1;
}

void music_set_buffer_length(float) {}
void music_start() {}

void music_play(MusicHandle music) {
    if (music != 1 || !g_loaded) return;
    mg_web_music_play();
    g_playing = true;
}

double music_play_from(MusicHandle music, double seconds) {
    if (music != 1 || !g_loaded) return 0.0;
    if (!g_playing) mg_web_music_play();
    g_playing = true;
    mg_web_music_from(seconds);
    return seconds;
}

void music_pause(bool paused) {
    if (g_playing) mg_web_music_hold(paused ? 1 : 0);
}

void music_stop() {
    if (g_playing) mg_web_music_stop();
    g_playing = false;
}

void music_free(MusicHandle) { g_loaded = false; }
void music_shutdown() { g_device = false; }

double music_position_seconds() { return g_playing ? mg_web_music_seconds() : 0.0; }

bool music_clock_running(MusicHandle music) { return g_device && g_loaded && music == 1; }

uint32_t music_clock_ticks(void*) {
    return static_cast<uint32_t>(mg_web_music_seconds() * 1000.0);
}

MusicTiming music_timing() {
    MusicTiming t;
    t.module_seconds = music_position_seconds();
    t.callback_seconds = emscripten_get_now() / 1000.0;
    t.frequency = 44100;
    t.order = mg_web_music_order();
    t.row = mg_web_music_row();
    return t;
}

bool music_render_file(const char*, int, int64_t, int64_t, MusicSink, void*, std::string* error) {
    if (error) *error = "rendering a module to a file is not available in the browser";
    return false;
}

#include "runtime/player.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "assets/scene_file.h"
#include "display/display.h"
#include "display/font.h"
#include "pictures/jpeg.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/file_watch.h"
#include "platform/music.h"
#include "raster/raster_state.h"
#include "render/render_context.h"
#include "runtime/demo_script.h"
#include "runtime/effect_names.h"
#include "runtime/fixed_step.h"
#include "runtime/player_state.h"
#include "platform/message.h"
#include "timeline/settings.h"
#include "runtime/shell.h"
#include "runtime/sync_log.h"
#include "timeline/timeline.h"

const char kPlayerUsage[] =
    "usage: morrowglint [options]\n"
    "Plays the Morrowglint show from the data files of the working directory.\n"
    "Escape or F12 ends the show (a click too, in full screen); F5 shows the\n"
    "timeline position and ends. The average frame rate is reported at the end.\n"
    "\n"
    "Options (without any, the show plays exactly as it always does):\n"
    "  --window       play in a window (overrides the build's setting)\n"
    "  --fullscreen   play full screen (overrides the build's setting)\n"
    "  --scale K      a window K times 320x240 (1 to 16)\n"
    "  --data DIR     the data files of DIR\n"
    "  --start S      begin at S seconds (0 to 243): the frames before are drawn\n"
    "                 offscreen, as fast as they render, and the music starts there\n"
    "  --dev          keys and overlay for working on the show, live reload:\n"
    "                 Space pause/resume, Left/Right one second, Page Up/Down ten\n"
    "                 seconds, comma/full stop one frame while paused, Home the\n"
    "                 start, Tab the overlay. A scene or picture written in the\n"
    "                 data directory is loaded again; one that fails keeps the old\n"
    "                 one and shows the message in the overlay. The show pauses\n"
    "                 at its end instead of closing.\n"
    "  -h, --help     this text\n"
    "\n"
    "Environment: SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy play\n"
    "headless; MG_NO_MESSAGE_BOX=1 keeps messages on standard error only.\n";

Player g_player;

namespace {

// Freed blocks go back to the system, not only to the allocator: a large
// scene replaced by a small one leaves the process small again.
void give_back_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}


constexpr int kFps = kPlayerFps;
constexpr double kFrameMs = 1000.0 / kFps;
constexpr double kReloadQuietSeconds = 0.1;  // an editor's writes come in bursts
constexpr int kChildSeconds = 10;             // a reader that hangs is given up
constexpr int kCheckPoints = 32;              // frames of a reloaded scene drawn in the check
constexpr int kMaxMessages = kPlayerMaxMessages;
constexpr int kMessageChars = kPlayerMessageChars;
constexpr int kOverlayLines = 29;

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- the state the show's effects carry from frame to frame ----

struct WaterSnapshot {
    WaterEffect* effect;
    uint16_t* heights_a;
    uint16_t* heights_b;
    std::vector<uint16_t> a, b;
};

struct ShowSnapshot {
    bool taken = false;
    int wave_phase_1 = 0, wave_phase_2 = 0;
    std::vector<uint32_t> wave_buffer, wave_picture;
    int tunnel_offsets[2][2] = {};
    WaterSnapshot water[2] = {{&water_screen, nullptr, nullptr, {}, {}},
                              {&texture_water, nullptr, nullptr, {}, {}}};
    uint32_t random = 1;
    std::vector<uint32_t> efx, efxzucca;  // the scene pictures effects draw into
    int32_t zbuffer_state[kSceneCount] = {};
    float depth_bias = 0.0f;
    // What the built-in flat material paints: the first face clipped at
    // the near plane sets it for the rest of the run.
    uint32_t flat_colour = 0;
};

ShowSnapshot g_snapshot;

WarmholeEffect* const kTunnels[2] = {&texture_tunnel, &tunnel};

std::vector<uint32_t> copy_canvas(const Canvas* c) {
    if (!c || !c->pixels) return {};
    return std::vector<uint32_t>(c->pixels, c->pixels + c->size);
}

void restore_canvas(Canvas* c, const std::vector<uint32_t>& pixels) {
    if (c && c->pixels && pixels.size() == size_t(c->size)) std::copy(pixels.begin(), pixels.end(), c->pixels);
}

size_t target_size(const DemoEffect* e) { return e->target ? size_t(e->target->size) : 0; }

// ---- the player ----

// Every picture layer of the script, by reload index.
PictureEffect* const kLayers[] = {
    &feature_pictures[0], &feature_pictures[1], &scene1_strips[0], &scene1_strips[1],
    &scene1_strips[2],    &scene1_strips[3],    &scene1_strips[4], &scene1_strips[5],
    &scene1_strips[6],    &scene1_strips[7],    &water_overlay,    &scene3_strips[0],
    &scene3_strips[1],    &scene3_strips[2],    &scene3_strips[3], &title_picture,
    &texture_blend,
};
constexpr int kLayerCount = static_cast<int>(sizeof kLayers / sizeof kLayers[0]);

// "SCENA1" .. "SCENA7" into at least 7 bytes.
// The pictures the 2D effects draw from, by reload index.
struct EffectTexture {
    DemoEffect* effect;
    const char* file;
};
const EffectTexture kTextures[] = {
    {&texture_tunnel, "tun.jpg"}, {&tunnel, "tun.jpg"},        {&water_screen, "water.jpg"},
    {&texture_water, "waters4.jpg"}, {&logo_wave, "vavudu.jpg"},
};
constexpr int kTextureCount = static_cast<int>(sizeof kTextures / sizeof kTextures[0]);

void scene_name(int index, char* name) {
    std::memcpy(name, "SCENA", 5);
    name[5] = static_cast<char>('1' + index);
    name[6] = '\0';
}

std::string target_label(const ReloadTarget& t) {
    if (t.kind == kReloadScene) {
        char name[16];
        scene_name(t.index, name);
        return name;
    }
    if (t.kind == kReloadTexture) return kTextures[t.index].file;
    return kLayers[t.index]->picture.name;
}

// ---- clock ----

// The live clock reads `ms` now; the music plays from the same time.
// Returns the module's position reached (0 without music).
double start_live(double ms) {
    g_live_from_ms = ms;
    sync_log_start_at(ms * 0.001);
    g_timer.frames = 0;
    double reached = 0.0;
    if (music_clock_running(g_music)) {
        reached = music_play_from(g_music, ms * 0.001);
        set_tick_source(music_clock_ticks, nullptr);
        g_timer.start_tick = 0.0;
        music_pause(false);
    } else {
        g_timer.start_tick = static_cast<double>(static_cast<uint32_t>(tick_count() - static_cast<uint32_t>(ms)));
    }
    return reached;
}

void pause_live() {
    music_pause(true);
    g_player.paused = true;
}

// ---- overlay ----

void fill_rect(Canvas* c, int x0, int y0, int x1, int y1, uint32_t colour) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, c->width), y1 = std::min(y1, c->height);
    for (int y = y0; y < y1; ++y) std::fill(c->pixels + c->rows[y] + x0, c->pixels + c->rows[y] + x1, colour);
}

void compose_overlay(double ms) {
    Canvas* c = &g_player.overlay;
    std::fill(c->pixels, c->pixels + c->size, 0u);
    OverlayFacts facts;
    facts.ms = ms;
    facts.frame_ms = g_player.frame_ms;
    facts.paused = g_player.paused;
    if (music_clock_running(g_music)) {
        const MusicTiming t = music_timing();
        facts.music_order = t.order;
        facts.music_row = t.row;
    }
    char lines[kOverlayLines][kOverlayLineChars + 1];
    const int count = overlay_text(facts, lines, kOverlayLines);
    int y = 2;
    auto put = [&](const char* text, uint32_t colour) {
        if (y + kCellHeight > c->height) return;
        fill_rect(c, 0, y - 1, text_width(text, 1) + 4, y + kCellHeight, 0xB0000000u);
        draw_text(c, 2, y, text, 1, colour);
        y += kCellHeight + 1;
    };
    for (int i = 0; i < count; ++i) put(lines[i], 0xFFFFFFFFu);
    for (int m = 0; m < g_player.message_count; ++m) {
        // Long messages wrap at the overlay's width.
        const char* text = g_player.messages[m].text;
        const size_t length = std::strlen(text);
        for (size_t at = 0; at < length; at += kOverlayLineChars) {
            char line[kOverlayLineChars + 1];
            std::snprintf(line, sizeof line, "%.*s", kOverlayLineChars, text + at);
            put(line, 0xFFFF7060u);
        }
    }
}

void present_now() {
    present_set_overlay(&g_display.presentation,
                        g_player.options.dev && g_player.overlay_on ? g_player.overlay.pixels : nullptr);
    display_present(g_settings.screen_width, g_settings.screen_height);
}

// ---- reload ----

void set_message(const ReloadTarget& t, const std::string& text) {
    int slot = 0;
    while (slot < g_player.message_count &&
           !(g_player.messages[slot].target.kind == t.kind && g_player.messages[slot].target.index == t.index))
        ++slot;
    if (text.empty()) {
        if (slot == g_player.message_count) return;
        std::copy(g_player.messages + slot + 1, g_player.messages + g_player.message_count, g_player.messages + slot);
        --g_player.message_count;
        return;
    }
    if (slot == g_player.message_count) {
        if (slot == kMaxMessages) slot = kMaxMessages - 1;  // the newest replaces the last
        else ++g_player.message_count;
    }
    g_player.messages[slot].target = t;
    std::snprintf(g_player.messages[slot].text, kMessageChars, "%s", text.c_str());
}

// The show's own set-up of one scene, done again: the effects that draw
// into its pictures get the new ones. A reader's failure comes back; the
// scene then holds what was read and must not be drawn.
//
// The scene it replaces is kept until then: the 2D effects may draw into
// its textures (or a failed read holds what nothing draws from, freed at
// once). Once the effects have the new pictures, the old scene is freed
// whole and its memory given back.
ReadResult reload_scene_in_place(int index) {
    static const Scene blank;
    static Scene replaced[kSceneCount];
    static bool holding[kSceneCount];
    SceneEffect* scene = show_scene(index);
    ZBuffer* shared = scene->scene.zbuffer;
    const int32_t stamp = render_context.stamp;
    char name[16];
    scene_name(index, name);
    if (holding[index]) {
        free_scene(&scene->scene);
    } else {
        replaced[index] = scene->scene;
        holding[index] = true;
    }
    scene->scene = blank;
    const auto release_replaced = [&] {
        free_scene(&replaced[index]);
        replaced[index] = blank;
        holding[index] = false;
        give_back_memory();
    };
    ReadResult read = load_scene_checked(&scene->scene, name);
    if (read.ok) read = setup_scene_checked(scene, name, kShareDepthBuffer);
    scene->scene.zbuffer = shared;
    // Older vertices of every scene must stay stale: the stamp only grows.
    render_context.stamp = std::max(render_context.stamp, stamp);
    if (!read.ok) return read;
    // The pictures the 2D effects draw into; the old ones stay valid (kept
    // with the replaced scene) should the new scene lack them.
    auto picture = [&](const char* file) -> Canvas* {
        Image* image = find_image(&scene->scene, file);
        Canvas* canvas = image ? image_canvas(image) : nullptr;
        if (!canvas || canvas->width < 3 || canvas->height < 3)
            read = read_failuref("%s: the scene has no picture \"%s\", which the show draws into", name, file);
        return read.ok ? canvas : nullptr;
    };
    if (index == 0) {
        Canvas* target = picture("efx.jpg");
        if (!target) return read;
        texture_tunnel.set_target(target);
        texture_tunnel.init();
        g_snapshot.efx = copy_canvas(target);
    } else if (index == 3) {
        Canvas* target = picture("efxzucca.jpg");
        if (!target) return read;
        texture_water.set_target(target);
        texture_water.init();
        texture_blend.set_target(target);
        g_snapshot.efxzucca = copy_canvas(target);
        g_snapshot.water[1] = WaterSnapshot{&texture_water, texture_water.heights_a, texture_water.heights_b,
                                            std::vector<uint16_t>(target_size(&texture_water), 0),
                                            std::vector<uint16_t>(target_size(&texture_water), 0)};
    }
    g_snapshot.zbuffer_state[index] = scene->scene.zbuffer_state;
    release_replaced();
    return read;
}

ReadResult reload_picture_in_place(int index) {
    PictureEffect* layer = kLayers[index];
    char name[kImageNameCapacity];
    std::snprintf(name, sizeof name, "%s", layer->picture.name);
    Image fresh;
    const ReadResult read = load_jpeg(&fresh, name, IMAGE_CANVAS32);
    if (!read.ok) {
        image_release(&fresh);
        return read;
    }
    image_release(&layer->picture);
    layer->picture = fresh;
    return read;
}

bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The 2D effects keep their texture's pixels (and the wave its whole
// picture, which the feature pictures draw into).
ReadResult reload_texture_in_place(int index) {
    const EffectTexture& t = kTextures[index];
    Image fresh;
    ReadResult read = load_jpeg(&fresh, t.file, IMAGE_CANVAS32);
    Canvas* canvas = read.ok ? image_canvas(&fresh) : nullptr;
    if (read.ok && !canvas) read = read_failuref("%s: no pixels", t.file);
    if (read.ok && (t.effect == &texture_tunnel || t.effect == &tunnel) &&
        !(power_of_two(fresh.width) && power_of_two(fresh.height)))
        read = read_failuref("%s: the tunnel's texture is %dx%d; its sides must be powers of two", t.file,
                             fresh.width, fresh.height);
    if (read.ok && t.effect == &logo_wave &&
        (fresh.width != logo_wave.target->width || fresh.height != logo_wave.target->height))
        read = read_failuref("%s: the picture is %dx%d; the wave needs %dx%d", t.file, fresh.width, fresh.height,
                             logo_wave.target->width, logo_wave.target->height);
    if (!read.ok) {
        image_release(&fresh);
        return read;
    }
    if (t.effect == &logo_wave) {
        image_release(&logo_wave.picture);
        logo_wave.picture = fresh;
        logo_wave.texels = reinterpret_cast<uint32_t*>(logo_wave.picture.data);
        for (PictureEffect& layer : feature_pictures) layer.set_target(image_canvas(&logo_wave.picture));
        g_snapshot.wave_picture = copy_canvas(image_canvas(&logo_wave.picture));
    } else if (t.effect == &texture_tunnel || t.effect == &tunnel) {
        auto* w = static_cast<WarmholeEffect*>(t.effect);
        image_release(&w->texture);
        w->texture = fresh;
        w->texels = reinterpret_cast<uint32_t*>(w->texture.data);
    } else {
        auto* w = static_cast<WaterEffect*>(t.effect);
        // Only the pixel block is kept, as the effect's own loader does.
        delete[] reinterpret_cast<uint8_t*>(w->texels);
        w->texels = reinterpret_cast<uint32_t*>(fresh.data);
        w->texel_count = static_cast<size_t>(fresh.size);
        fresh.data = nullptr;
        image_release(&fresh);
    }
    return read;
}

ReadResult reload_in_place(const ReloadTarget& t) {
    if (t.kind == kReloadScene) return reload_scene_in_place(t.index);
    if (t.kind == kReloadTexture) return reload_texture_in_place(t.index);
    return reload_picture_in_place(t.index);
}

// The reload and one frame drawn with it, in a child process: whatever
// the file holds can only end the child.
bool check_in_child(void* context) {
    const ReloadTarget& t = *static_cast<const ReloadTarget*>(context);
    const ReadResult read = reload_in_place(t);
    if (!read.ok) {
        std::fprintf(stderr, "%s\n", read.message);
        return false;
    }
    // A scene is also played at points across its window: a file that
    // breaks a later frame is caught here too.
    if (t.kind == kReloadScene) {
        SceneEffect* scene = show_scene(t.index);
        for (int k = 0; k <= kCheckPoints; ++k)
            scene->do_frame(section_lerp(scene->start, scene->end, double(k) / kCheckPoints));
    }
    draw_frame(g_position);
    return true;
}

bool try_in_child(const ReloadTarget& t, std::string* message) {
    ReloadTarget target = t;
    return run_in_child(check_in_child, &target, kChildSeconds, message);
}

void process_changes() {
    if (g_player.pending_count == 0 || now_seconds() - g_player.last_change < kReloadQuietSeconds) return;
    ReloadTarget done[kMaxReloadTargets];
    int done_count = 0;
    bool changed = false;
    for (int n = 0; n < g_player.pending_count; ++n) {
        ReloadTarget targets[kMaxReloadTargets];
        const int count = reload_targets_of(g_player.pending[n], targets, kMaxReloadTargets);
        for (int i = 0; i < count; ++i) {
            bool seen = false;
            for (int d = 0; d < done_count; ++d)
                seen = seen || (done[d].kind == targets[i].kind && done[d].index == targets[i].index);
            if (seen || done_count == kMaxReloadTargets) continue;
            done[done_count++] = targets[i];
            std::string message;
            const std::string label = target_label(targets[i]);
            const double t0 = now_seconds();
            if (reload_target(targets[i], &message)) {
                set_message(targets[i], "");
                changed = true;
                std::fprintf(stderr, "morrowglint: %s loaded again (%.0f ms)\n", label.c_str(),
                             (now_seconds() - t0) * 1000.0);
            } else {
                set_message(targets[i], label + ": " + message);
                std::fprintf(stderr, "morrowglint: %s kept: %s\n", label.c_str(), message.c_str());
            }
        }
    }
    g_player.pending_count = 0;
    // A paused show shows the new version of the same frame.
    if (changed && g_player.paused) draw_frame(timeline_position(g_player.shown_ms, kShowSeconds));
}

void collect_changes() {
    if (!g_player.watching) return;
    char name[kWatchNameCapacity];
    while (file_watch_next(&g_player.watch, name)) {
        g_player.last_change = now_seconds();
        bool known = false;
        for (int i = 0; i < g_player.pending_count; ++i) known = known || std::strcmp(g_player.pending[i], name) == 0;
        if (!known && g_player.pending_count < kMaxReloadTargets)
            std::memcpy(g_player.pending[g_player.pending_count++], name, kWatchNameCapacity);
    }
}

// ---- seeking ----

// Draws the frame at the time reached so a paused show shows it; the
// module (held) moves there too, so the overlay names its bar and beat.
void show_reached_frame() {
    g_player.shown_ms = g_timer.elapsed_ms;
    fixed_step_render(&g_player.show);
    if (music_clock_running(g_music)) music_play_from(g_music, g_player.shown_ms * 0.001);
}

void seek_to(double seconds) {
    seconds = std::clamp(seconds, 0.0, kShowSeconds - 0.5 * kFrameMs * 0.001);
    const bool was_paused = g_player.paused;
    if (!was_paused) music_pause(true);
    const double t0 = now_seconds();
    const int64_t frames = player_seek(seconds);
    if (frames > 0)
        std::fprintf(stderr, "morrowglint: %.2f s reached (%lld frames drawn in %.2f s)\n", seconds,
                     static_cast<long long>(frames), now_seconds() - t0);
    if (was_paused) {
        show_reached_frame();
    } else {
        g_player.shown_ms = g_timer.elapsed_ms;
        start_live(g_timer.elapsed_ms);
    }
}

void dev_key(int key) {
    const double shown_s = g_player.shown_ms * 0.001;
    switch (key) {
    case VK_SPACE_KEY:
        if (g_player.paused) {
            g_player.paused = false;
            start_live(g_timer.elapsed_ms);
        } else {
            pause_live();
        }
        return;
    case VK_LEFT_KEY: seek_to(shown_s - 1.0); return;
    case VK_RIGHT_KEY: seek_to(shown_s + 1.0); return;
    case VK_PRIOR_KEY: seek_to(shown_s - 10.0); return;
    case VK_NEXT_KEY: seek_to(shown_s + 10.0); return;
    case VK_HOME_KEY: seek_to(0.0); return;
    case VK_TAB_KEY: g_player.overlay_on = !g_player.overlay_on; return;
    case VK_PERIOD_KEY:
        if (g_player.paused && g_position < 1.0) show_reached_frame();
        return;
    case VK_COMMA_KEY:
        if (g_player.paused && g_player.shown_ms >= kFrameMs) seek_to((g_player.shown_ms - kFrameMs) * 0.001);
        return;
    default: return;
    }
}

bool parse_number(const char* text, double low, double high, double* value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!*text || *end || !(v >= low && v <= high)) return false;
    *value = v;
    return true;
}

}  // namespace

// ---- public pieces ----

void show_snapshot_take() {
    ShowSnapshot& s = g_snapshot;
    s.wave_phase_1 = logo_wave.phase_1;
    s.wave_phase_2 = logo_wave.phase_2;
    s.wave_buffer.assign(logo_wave.buffer, logo_wave.buffer + (logo_wave.buffer ? target_size(&logo_wave) : 0));
    s.wave_picture = copy_canvas(image_canvas(&logo_wave.picture));
    for (int i = 0; i < 2; ++i) {
        s.tunnel_offsets[i][0] = kTunnels[i]->offset_u;
        s.tunnel_offsets[i][1] = kTunnels[i]->offset_v;
    }
    for (WaterSnapshot& w : s.water) {
        const size_t n = w.effect->heights_a ? target_size(w.effect) : 0;
        w.heights_a = w.effect->heights_a;
        w.heights_b = w.effect->heights_b;
        w.a.assign(w.effect->heights_a, w.effect->heights_a + n);
        w.b.assign(w.effect->heights_b, w.effect->heights_b + n);
    }
    s.random = random_state();
    s.efx = copy_canvas(texture_tunnel.target);
    s.efxzucca = copy_canvas(texture_water.target);
    for (int i = 0; i < kSceneCount; ++i) s.zbuffer_state[i] = show_scene(i)->scene.zbuffer_state;
    s.depth_bias = raster_state.depth_bias;
    s.flat_colour = raster_state.flat_colour;
    s.taken = true;
}

void show_snapshot_restore() {
    const ShowSnapshot& s = g_snapshot;
    if (!s.taken) return;
    logo_wave.phase_1 = s.wave_phase_1;
    logo_wave.phase_2 = s.wave_phase_2;
    if (logo_wave.buffer && s.wave_buffer.size() == target_size(&logo_wave))
        std::copy(s.wave_buffer.begin(), s.wave_buffer.end(), logo_wave.buffer);
    restore_canvas(image_canvas(&logo_wave.picture), s.wave_picture);
    for (int i = 0; i < 2; ++i) {
        kTunnels[i]->offset_u = s.tunnel_offsets[i][0];
        kTunnels[i]->offset_v = s.tunnel_offsets[i][1];
    }
    for (const WaterSnapshot& w : s.water) {
        // The fields swap roles every frame: the pointers go back too.
        if (!w.heights_a || w.a.size() != target_size(w.effect)) continue;
        w.effect->heights_a = w.heights_a;
        w.effect->heights_b = w.heights_b;
        std::copy(w.a.begin(), w.a.end(), w.heights_a);
        std::copy(w.b.begin(), w.b.end(), w.heights_b);
    }
    reset_random(s.random);
    restore_canvas(texture_tunnel.target, s.efx);
    restore_canvas(texture_water.target, s.efxzucca);
    for (int i = 0; i < kSceneCount; ++i) show_scene(i)->scene.zbuffer_state = s.zbuffer_state[i];
    raster_state.depth_bias = s.depth_bias;
    raster_state.flat_colour = s.flat_colour;
}

int64_t player_seek(double seconds) {
    FixedStepShow* show = &g_player.show;
    const int64_t reached = fixed_step_frames_before(g_timer.elapsed_ms * 0.001, kFps);
    const int64_t wanted = fixed_step_frames_before(seconds, kFps);
    if (wanted < reached || show->next_frame == 0) {
        show_snapshot_restore();
        fixed_step_begin(show);
    } else {
        show->next_frame = reached;
        g_timer.set_length(kShowSeconds);
    }
    return fixed_step_catch_up(show, seconds);
}

int beat_of_row(int row) {
    if (row < 6) return 1;
    if (row < 12) return 2;
    if (row < 18) return 3;
    return 4;
}

int overlay_text(const OverlayFacts& f, char (*lines)[kOverlayLineChars + 1], int capacity) {
    int n = 0;
    auto line = [&]() -> char* { return n < capacity ? lines[n++] : nullptr; };
    const double p = timeline_position(f.ms, kShowSeconds);
    if (char* l = line())
        std::snprintf(l, kOverlayLineChars + 1, "%8.3f s  p %.6f%s", f.ms * 0.001, p, f.paused ? "  PAUSED" : "");
    if (char* l = line()) {
        if (f.music_order >= 0)
            std::snprintf(l, kOverlayLineChars + 1, "section %d  bar %d  beat %d  row %d", section_of(p),
                          f.music_order, beat_of_row(f.music_row), f.music_row);
        else
            std::snprintf(l, kOverlayLineChars + 1, "section %d  (no music)", section_of(p));
    }
    if (char* l = line()) std::snprintf(l, kOverlayLineChars + 1, "frame %.2f ms", f.frame_ms);
    // The effects drawing this frame, in dispatch order, as many to a line as fit.
    char* l = nullptr;
    for (int i = 0; i < g_timeline.count; ++i) {
        const DemoEffect* e = g_timeline.entries[i].effect;
        if (!(e->start <= p && p <= e->end)) continue;
        const char* name = show_effect_name(e);
        if (l && std::strlen(l) + 1 + std::strlen(name) <= size_t(kOverlayLineChars)) {
            std::strcat(l, " ");
            std::strcat(l, name);
            continue;
        }
        l = line();
        if (!l) break;
        std::snprintf(l, kOverlayLineChars + 1, "%s", name);
    }
    return n;
}

int reload_targets_of(const char* file, ReloadTarget* targets, int capacity) {
    int n = 0;
    auto add = [&](ReloadKind kind, int index) {
        if (n < capacity) targets[n++] = ReloadTarget{kind, index};
    };
    for (int s = 0; s < kSceneCount; ++s) {
        char base[16];
        scene_name(s, base);
        const size_t length = std::strlen(base);
        bool uses = strncasecmp(file, base, length) == 0 && file[length] == '.';
        const SceneEffect* scene = show_scene(s);
        for (int t = 0; !uses && t < scene->scene.texture_count; ++t)
            uses = strcasecmp(scene->scene.textures[t].name, file) == 0;
        if (uses) add(kReloadScene, s);
    }
    for (int i = 0; i < kLayerCount; ++i)
        if (kLayers[i]->picture.name[0] && strcasecmp(kLayers[i]->picture.name, file) == 0) add(kReloadPicture, i);
    for (int i = 0; i < kTextureCount; ++i)
        if (strcasecmp(kTextures[i].file, file) == 0) add(kReloadTexture, i);
    return n;
}

bool reload_target(const ReloadTarget& target, std::string* message) {
    // The script's windows of the scenes, kept before any can be left out.
    static double windows[kSceneCount][2];
    static bool kept[kSceneCount];
    SceneEffect* scene = target.kind == kReloadScene ? show_scene(target.index) : nullptr;
    if (scene && !kept[target.index]) {
        windows[target.index][0] = scene->start;
        windows[target.index][1] = scene->end;
        kept[target.index] = true;
    }
    if (!try_in_child(target, message)) return false;
    const ReadResult read = reload_in_place(target);
    if (read.ok) {
        if (scene) scene->set_window(windows[target.index][0], windows[target.index][1]);
        return true;
    }
    // The file changed again after the check: a scene read in part is not
    // drawn until it loads whole.
    *message = read.message;
    if (scene) {
        scene->start = 2.0;
        scene->end = 2.0;
        *message += " (the scene is left out until it loads)";
    }
    return false;
}

bool player_parse(int argc, char** argv, PlayerOptions* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            o->help = true;
        } else if (a == "--window") {
            o->window = true;
            o->fullscreen = false;
        } else if (a == "--fullscreen") {
            o->fullscreen = true;
            o->window = false;
        } else if (a == "--dev") {
            o->dev = true;
        } else if (a == "--scale") {
            double k = 0;
            if (!value || !parse_number(value, 1, 16, &k) || k != std::floor(k)) {
                *error = "--scale needs a whole number from 1 to 16";
                return false;
            }
            o->scale = static_cast<int>(k);
            ++i;
        } else if (a == "--start") {
            if (!value || !parse_number(value, 0.0, kShowSeconds, &o->start)) {
                *error = "--start needs a number of seconds from 0 to 243";
                return false;
            }
            o->start_given = true;
            ++i;
        } else if (a == "--data") {
            if (!value || !*value) {
                *error = "--data needs a directory";
                return false;
            }
            o->data_dir = value;
            ++i;
        } else {
            *error = "unknown argument " + a;
            return false;
        }
    }
    return true;
}

bool player_is_plain(const PlayerOptions& o) {
    return !o.window && !o.fullscreen && o.scale == 0 && o.data_dir.empty() && !(o.start > 0.0) && !o.dev &&
           !o.help;
}

void player_begin(const PlayerOptions& o) {
    g_player.options = o;
    if (o.window) g_settings.fullscreen = false;
    if (o.fullscreen) g_settings.fullscreen = true;
    if (o.scale > 0) {
        g_settings.screen_width = g_settings.buffer_width * o.scale;
        g_settings.screen_height = g_settings.buffer_height * o.scale;
    }
    if (!o.data_dir.empty() && chdir(o.data_dir.c_str()) != 0) {
        const std::string text = "cannot enter the data directory " + o.data_dir + " (" + std::strerror(errno) + ")";
        message_and_exit(text.c_str());
    }
    create_main_window();
    setup_demo();
    const bool catch_up = o.start > 0.0;
    if (catch_up || o.dev) music_pause(true);

    canvas_allocate(&g_player.overlay, g_settings.buffer_width, g_settings.buffer_height);
    std::fill(g_player.overlay.pixels, g_player.overlay.pixels + g_player.overlay.size, 0u);
    if (o.dev) {
        show_snapshot_take();
        g_player.watching = file_watch_open(&g_player.watch, ".");
    }

    if (catch_up) {
        const double t0 = now_seconds();
        fixed_step_begin(&g_player.show);
        const int64_t frames = fixed_step_catch_up(&g_player.show, o.start);
        std::fprintf(stderr, "morrowglint: caught up to %.3f s (%lld frames) in %.2f s\n", o.start,
                     static_cast<long long>(frames), now_seconds() - t0);
    }
    g_player.shown_ms = g_timer.elapsed_ms;
    if (catch_up || o.dev) {
        g_player.first_module_seconds = start_live(g_timer.elapsed_ms);
    }
    g_running = true;
}

bool player_step() {
    while (events_peek()) {
        const Message m = events_get();
        // Paints and size changes redraw without moving the show on.
        if (m.kind == MSG_KEYDOWN) dev_key(m.key);
        if (m.kind == MSG_SIZE && !g_settings.fullscreen) {
            g_settings.screen_width = m.width;
            g_settings.screen_height = m.height;
        }
        if (m.kind != MSG_PAINT && m.kind != MSG_SIZE) window_proc(m);
    }
    collect_changes();
    process_changes();
    if (g_player.paused) {
        compose_overlay(g_player.shown_ms);
        present_now();
        return false;
    }
    const double drawn = g_timer.elapsed_ms;
    const double drawn_p = g_position;
    compose_overlay(drawn);
    g_player.shown_ms = drawn;
    const double t0 = now_seconds();
    draw_frame(g_position);
    g_player.frame_ms = (now_seconds() - t0) * 1000.0;
    const uint32_t now = tick_count();
    g_timer.frames += 1;
    g_timer.elapsed_ms = static_cast<double>(now - static_cast<uint32_t>(g_timer.start_tick));
    g_position = timeline_position(g_timer.elapsed_ms, g_timer.total_seconds);
    present_now();
    sync_log_frame(drawn_p);
    // At the end the show waits for a key instead of closing.
    if (g_position >= 1.0) {
        pause_live();
        g_timer.elapsed_ms = drawn;
        g_position = drawn_p;
    }
    return true;
}

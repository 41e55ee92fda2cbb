/*
 * Decodes tracker modules with libopenmpt into an SDL audio device and derives a millisecond clock
 * from the frames that device asks for. Live playback state sits in g_player, which the SDL audio
 * thread shares with the callers, so the playback fields are exchanged under the device lock.
 * Loading fills a slot, playing points the callback at that slot's module, and the clock and
 * timing calls copy out what the callback last recorded. The device must be open before a module
 * can be played. Offline rendering shares only the opening of the module and touches neither
 * g_player nor a device.
 */
#include "platform/music.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/data_file.h"
#include "platform/module_check.h"

MusicHandle g_music = 0;

namespace {

// A handle is the slot index plus one, so valid handles run from 1 to 4 and 0 can mean no module.
constexpr int kMaxModules = 4;
// Has to stay well above one device buffer (about 0.023 s), or ordinary gaps between callbacks
// would count as a stall in music_clock_ticks.
constexpr double kStallSeconds = 0.5;

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct MusicPlayer {
    SDL_AudioDeviceID device = 0;
    int frequency = 44100;
    int buffer_frames = kMusicDeviceFrames;
    float buffer_seconds = 0.6f;  // asked for; see music.h
    // A null slot is free; a filled one owns its module until music_free destroys it.
    openmpt_module* modules[kMaxModules] = {};
    // Written by the audio thread under the device lock.
    openmpt_module* playing = nullptr;
    // While false the callback leaves the frame totals alone, so a device already running silently
    // does not advance the clock.
    bool counting = false;         // since music_play
    int64_t frames_output = 0;     // handed to the device since music_play
    int64_t callback_frames = 0;   // frames_output when the device last asked
    double callback_time = 0.0;    // steady seconds of that request
    double module_seconds = 0.0;
    int order = 0;
    int row = 0;
    // Main thread only.
    uint32_t last_clock_ms = 0;
};

MusicPlayer g_player;

// Runs on SDL's audio thread, with SDL holding the device lock around the call; that is why it
// reads and writes g_player without locking.
void audio_callback(void*, Uint8* stream, int length) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    // A frame is two 16-bit samples, four bytes: 4096 bytes are 1024 frames.
    const int frames = length / 4;
    int done = 0;
    if (g_player.playing) {
        while (done < frames) {
            const size_t got = openmpt_module_read_interleaved_stereo(
                g_player.playing, g_player.frequency, frames - done, out + done * 2);
            if (got == 0) break;  // the module has ended
            done += static_cast<int>(got);
        }
        // Read after decoding, so these describe the end of the buffer just filled, which has yet
        // to be heard.
        g_player.module_seconds = openmpt_module_get_position_seconds(g_player.playing);
        g_player.order = openmpt_module_get_current_order(g_player.playing);
        g_player.row = openmpt_module_get_current_row(g_player.playing);
    }
    // SDL does not clear the stream beforehand, so whatever the module did not fill must be
    // written here; with nothing playing that is the whole buffer.
    std::fill(out + done * 2, out + frames * 2, int16_t{0});
    if (g_player.counting) {
        // Saved before the addition: with 1024-frame buffers counted from 0, the third callback
        // stores 2048 here and leaves frames_output at 3072. The time beside it belongs to the
        // same request, so the two must change together.
        g_player.callback_frames = g_player.frames_output;
        g_player.callback_time = steady_seconds();
        g_player.frames_output += frames;  // the silence after the end counts too
    }
}

// What libopenmpt's log says while it reads a module: passed on as
// warnings naming the file when the module loads (a refusal has its own
// message).
void keep_log_line(const char* message, void* user) {
    if (message && *message) static_cast<std::vector<std::string>*>(user)->emplace_back(message);
}

// The caller owns the returned module. On failure the result is null and *error holds the reason.
openmpt_module* open_module(const char* file_name, std::string* error) {
    std::vector<uint8_t> content;
    if (!read_data_file(file_name, &content)) {
        *error = std::string("cannot read \"") + file_name + "\"";
        return nullptr;
    }
    int code = 0;
    const char* message = nullptr;
    std::vector<std::string> log;
    openmpt_module* module = openmpt_module_create_from_memory2(
        content.data(), content.size(), keep_log_line, &log, nullptr, nullptr, &code, &message, nullptr);
    // Damage the library plays through without a word: a cut file, a
    // count past the format's limits.
    if (module) {
        for (const std::string& problem : module_problems(content.data(), content.size())) log.push_back(problem);
        for (const std::string& line : log) std::fprintf(stderr, "music: %s: warning: %s\n", file_name, line.c_str());
    }
    // libopenmpt dithers 16-bit output with noise of its own by default;
    // without it a module decodes to the same samples on every run.
    if (module) openmpt_module_ctl_set_integer(module, "dither", 0);
    if (!module)
        *error = std::string("\"") + file_name + "\" is not a module libopenmpt can play (" +
                 (message ? message : "unknown format") + ")";
    // The string is ours to free, but only after the error text above has copied it.
    openmpt_free_string(message);
    return module;
}

}  // namespace

uint32_t music_version() { return kMusicVersion; }

int music_init(int device, int frequency) {
    (void)device;  // always the default output
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "music: no audio (%s)\n", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kMusicDeviceFrames;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    // Only the rate and buffer size may differ from the request. SDL converts format and channels
    // itself, so the callback can count on four-byte frames. The device opens paused.
    g_player.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (g_player.device == 0) {
        std::fprintf(stderr, "music: cannot open the audio output (%s)\n", SDL_GetError());
        return 0;
    }
    // Decoding and the conversions between frames and seconds must use the rate granted: on a
    // 48000 Hz device, 48000 frames are one second.
    g_player.frequency = have.freq;
    g_player.buffer_frames = have.samples > 0 ? have.samples : kMusicDeviceFrames;
    return 1;
}

MusicHandle music_load(const char* file_name) {
    std::string error;
    openmpt_module* module = open_module(file_name, &error);
    if (!module) {
        std::fprintf(stderr, "music: %s; the show runs silent\n", error.c_str());
        return 0;
    }
    // The lowest free slot is taken, so a freed handle's number can come back for another module.
    for (int i = 0; i < kMaxModules; ++i) {
        if (!g_player.modules[i]) {
            g_player.modules[i] = module;
            return static_cast<MusicHandle>(i + 1);
        }
    }
    // No slot took ownership, so the module is released here.
    openmpt_module_destroy(module);
    std::fprintf(stderr, "music: too many modules loaded\n");
    return 0;
}

void music_set_buffer_length(float seconds) { g_player.buffer_seconds = seconds; }

void music_start() {
    if (g_player.device) SDL_PauseAudioDevice(g_player.device, 0);
}

void music_play(MusicHandle music) { music_play_from(music, 0.0); }

double music_play_from(MusicHandle music, double seconds) {
    if (!music_clock_running(music)) return 0.0;
    // Written as a negation so that NaN also becomes 0.
    if (!(seconds > 0.0)) seconds = 0.0;
    openmpt_module* module = g_player.modules[music - 1];
    // Held through the seek and decoding, so the callback cannot read the module meanwhile; it
    // waits until the new state is complete.
    SDL_LockAudioDevice(g_player.device);
    // A seek lands on the start of the row after the time asked for; one
    // a second earlier lands before it, and decoding on reaches the frame.
    double reached = 0.0;
    if (seconds > 0.0) {
        reached = openmpt_module_set_position_seconds(module, std::max(0.0, seconds - 1.0));
        // Where rows are long even the early seek can overshoot; then everything from the start is
        // decoded.
        if (reached > seconds) reached = openmpt_module_set_position_seconds(module, 0.0);
        int16_t scratch[2 * 1024];
        // For 10 s with the seek landing on 9.2 s at 44100 Hz, 35280 frames are decoded and thrown
        // away.
        int64_t left = static_cast<int64_t>((seconds - reached) * g_player.frequency + 0.5);
        while (left > 0) {
            const size_t got = openmpt_module_read_interleaved_stereo(
                module, g_player.frequency, static_cast<size_t>(std::min<int64_t>(left, 1024)), scratch);
            if (got == 0) break;  // past the module's end
            left -= static_cast<int64_t>(got);
            reached += static_cast<double>(got) / g_player.frequency;
        }
    } else {
        openmpt_module_set_position_seconds(module, 0.0);
    }
    // Counted from the time asked for, not the position reached, so a start past the module's end
    // still sets the clock to that time.
    const int64_t start_frames = static_cast<int64_t>(std::llround(seconds * g_player.frequency));
    g_player.playing = module;
    g_player.module_seconds = reached;
    g_player.order = openmpt_module_get_current_order(module);
    g_player.row = openmpt_module_get_current_row(module);
    g_player.counting = true;
    g_player.frames_output = start_frames;
    g_player.callback_frames = start_frames;
    g_player.callback_time = steady_seconds();
    // Assigned rather than raised, so a new start can move the clock back. It is also the floor
    // that hides the buffer subtraction: starting at 10 s reads 10000, not 9976.
    g_player.last_clock_ms = static_cast<uint32_t>(seconds * 1000.0);
    SDL_UnlockAudioDevice(g_player.device);
    return reached;
}

void music_pause(bool paused) {
    if (g_player.device) SDL_PauseAudioDevice(g_player.device, paused ? 1 : 0);
}

// The current module and its position are kept, so unpausing the device would go on from the same
// place.
void music_stop() {
    if (g_player.device) SDL_PauseAudioDevice(g_player.device, 1);
}

void music_free(MusicHandle music) {
    if (music == 0 || music > kMaxModules) return;
    openmpt_module* module = g_player.modules[music - 1];
    if (!module) return;
    if (g_player.device) SDL_LockAudioDevice(g_player.device);
    // Detached under the lock, which waits out a running callback; after that no callback can
    // reach the module and it can be destroyed unlocked.
    if (g_player.playing == module) g_player.playing = nullptr;
    if (g_player.device) SDL_UnlockAudioDevice(g_player.device);
    g_player.modules[music - 1] = nullptr;
    openmpt_module_destroy(module);
}

void music_shutdown() {
    if (g_player.device) SDL_CloseAudioDevice(g_player.device);
    g_player.device = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double music_position_seconds() {
    if (!g_player.device) return 0.0;
    SDL_LockAudioDevice(g_player.device);
    const double seconds = static_cast<double>(g_player.frames_output) / g_player.frequency;
    SDL_UnlockAudioDevice(g_player.device);
    return seconds;
}

bool music_clock_running(MusicHandle music) {
    // The range tests must come before the lookup, since handle 0 would wrap to a huge index.
    return g_player.device && music != 0 && music <= kMaxModules && g_player.modules[music - 1];
}

uint32_t music_clock_ticks(void*) {
    if (!g_player.device) return g_player.last_clock_ms;
    SDL_LockAudioDevice(g_player.device);
    const bool counting = g_player.counting;
    const int64_t frames = g_player.callback_frames;
    const double asked_at = g_player.callback_time;
    SDL_UnlockAudioDevice(g_player.device);
    if (!counting) return 0;  // the clock starts with music_play

    const double buffer = static_cast<double>(g_player.buffer_frames) / g_player.frequency;
    double since = steady_seconds() - asked_at;
    // A device that has stopped asking would stop the show: past the
    // stall limit the system clock carries the time on.
    if (since < kStallSeconds) since = std::min(since, buffer);
    // With 44100 frames handed over before the last request and a 1024-frame buffer, this gives
    // 976 ms at the request and 1000 ms one buffer later.
    const double heard = static_cast<double>(frames) / g_player.frequency - buffer + since;
    const uint32_t ms = heard > 0.0 ? static_cast<uint32_t>(heard * 1000.0) : 0;
    // After a stall the frame count lies behind the time the system clock supplied, so the reading
    // holds until the frames catch up.
    g_player.last_clock_ms = std::max(g_player.last_clock_ms, ms);
    return g_player.last_clock_ms;
}

MusicTiming music_timing() {
    MusicTiming t;
    if (!g_player.device) return t;
    // One lock around the copies keeps them from the same callback; buffer size and rate change
    // only in music_init.
    SDL_LockAudioDevice(g_player.device);
    t.module_seconds = g_player.module_seconds;
    t.callback_seconds = g_player.callback_time;
    t.frames_output = g_player.frames_output;
    t.order = g_player.order;
    t.row = g_player.row;
    SDL_UnlockAudioDevice(g_player.device);
    t.buffer_frames = g_player.buffer_frames;
    t.frequency = g_player.frequency;
    return t;
}

bool music_render_file(const char* file_name, int frequency, int64_t first_frame, int64_t frame_count,
                       MusicSink sink, void* context, std::string* error) {
    openmpt_module* module = open_module(file_name, error);
    if (!module) return false;
    constexpr int kPiece = 4096;
    std::vector<int16_t> piece(kPiece * 2);
    // Decoded from the start and dropped up to first_frame: a seek could
    // land off the frame the live player reaches by playing.
    int64_t frame = 0;
    const int64_t last = first_frame + frame_count;
    bool ended = false;
    while (frame < last) {
        const int want = static_cast<int>(std::min<int64_t>(kPiece, last - frame));
        int got = 0;
        while (!ended && got < want) {
            const size_t n = openmpt_module_read_interleaved_stereo(module, frequency, want - got,
                                                                    piece.data() + got * 2);
            if (n == 0) ended = true;
            got += static_cast<int>(n);
        }
        std::fill(piece.begin() + got * 2, piece.begin() + want * 2, int16_t{0});
        // For first_frame 5000 and frame_count 1000, the first piece of 4096 is dropped whole; the
        // second holds 1904 frames, skips 904 and hands on 1000.
        const int64_t skip = std::clamp<int64_t>(first_frame - frame, 0, want);
        if (skip < want) sink(piece.data() + skip * 2, static_cast<int>(want - skip), context);
        // Advances by the frames wanted, not decoded, so silence after the end fills out the
        // requested range.
        frame += want;
    }
    openmpt_module_destroy(module);
    return true;
}

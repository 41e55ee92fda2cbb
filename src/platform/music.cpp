#include "platform/music.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <vector>

#include "platform/data_file.h"

MusicHandle g_music = 0;

namespace {

constexpr int kMaxModules = 4;

struct MusicPlayer {
    SDL_AudioDeviceID device = 0;
    int frequency = 44100;
    float buffer_seconds = 0.6f;
    openmpt_module* modules[kMaxModules] = {};
    openmpt_module* playing = nullptr;  // read by the audio thread under the device lock
    int64_t frames_played = 0;
};

MusicPlayer g_player;

void audio_callback(void*, Uint8* stream, int length) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int frames = length / 4;
    int done = 0;
    if (g_player.playing) {
        while (done < frames) {
            const size_t got = openmpt_module_read_interleaved_stereo(
                g_player.playing, g_player.frequency, frames - done, out + done * 2);
            if (got == 0) break;  // the module has ended
            done += static_cast<int>(got);
        }
        g_player.frames_played += done;
    }
    for (int i = done * 2; i < frames * 2; ++i) out[i] = 0;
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
    want.samples = 2048;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    g_player.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (g_player.device == 0) {
        std::fprintf(stderr, "music: cannot open the audio output (%s)\n", SDL_GetError());
        return 0;
    }
    g_player.frequency = have.freq;
    return 1;
}

MusicHandle music_load(const char* file_name) {
    std::vector<uint8_t> content;
    if (!read_data_file(file_name, &content)) {
        std::fprintf(stderr, "music: cannot read \"%s\"; the show runs silent\n", file_name);
        return 0;
    }
    int error = 0;
    const char* error_message = nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(
        content.data(), content.size(), nullptr, nullptr, nullptr, nullptr, &error,
        &error_message, nullptr);
    if (!module) {
        std::fprintf(stderr, "music: \"%s\" is not a module libopenmpt can play (%s); the show runs silent\n",
                     file_name, error_message ? error_message : "unknown format");
        openmpt_free_string(error_message);
        return 0;
    }
    openmpt_free_string(error_message);
    for (int i = 0; i < kMaxModules; ++i) {
        if (!g_player.modules[i]) {
            g_player.modules[i] = module;
            return static_cast<MusicHandle>(i + 1);
        }
    }
    openmpt_module_destroy(module);
    std::fprintf(stderr, "music: too many modules loaded\n");
    return 0;
}

void music_set_buffer_length(float seconds) { g_player.buffer_seconds = seconds; }

void music_start() {
    if (g_player.device) SDL_PauseAudioDevice(g_player.device, 0);
}

void music_play(MusicHandle music) {
    if (!g_player.device || music == 0 || music > kMaxModules) return;
    openmpt_module* module = g_player.modules[music - 1];
    if (!module) return;
    SDL_LockAudioDevice(g_player.device);
    openmpt_module_set_position_seconds(module, 0.0);
    g_player.playing = module;
    g_player.frames_played = 0;
    SDL_UnlockAudioDevice(g_player.device);
}

void music_stop() {
    if (g_player.device) SDL_PauseAudioDevice(g_player.device, 1);
}

void music_free(MusicHandle music) {
    if (music == 0 || music > kMaxModules) return;
    openmpt_module* module = g_player.modules[music - 1];
    if (!module) return;
    if (g_player.device) SDL_LockAudioDevice(g_player.device);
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
    const double seconds = static_cast<double>(g_player.frames_played) / g_player.frequency;
    SDL_UnlockAudioDevice(g_player.device);
    return seconds;
}

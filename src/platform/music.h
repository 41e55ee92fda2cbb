// music.h - the tracker module player: libopenmpt decoding, SDL output.
//
// The nine calls the show makes, in the order it makes them:
//
//   if (music_version() != kMusicVersion) ...;     // wrong library
//   if (!music_init(-1, 44100)) ...;               // no audio output
//   g_music = music_load("&glimmer.mo3");          // 0 when missing
//   music_set_buffer_length(0.6f);
//   music_start();                                 // output runs, silent
//   music_play(g_music);                           // the module starts now
//   ... frames ...
//   music_stop(); music_free(g_music); music_shutdown();
//
// The module is read by its content: MOD, XM, S3M, IT, MO3 and the other
// formats libopenmpt knows, whatever the file's extension. A missing or
// unreadable file gives handle 0 and one line on standard error; playing
// handle 0 plays nothing.
#pragma once

#include <cstdint>

using MusicHandle = uint32_t;

constexpr uint32_t kMusicVersion = 0x70000;

uint32_t music_version();
// device -1: the default output. Non-zero on success.
int music_init(int device, int frequency);
MusicHandle music_load(const char* file_name);
void music_set_buffer_length(float seconds);
void music_start();
void music_play(MusicHandle music);
void music_stop();
void music_free(MusicHandle music);
void music_shutdown();

// Seconds of the current module played so far (0 when none plays).
double music_position_seconds();

// The handle of the show's module, kept for the shutdown.
extern MusicHandle g_music;

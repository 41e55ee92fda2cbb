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
// handle 0 plays nothing. A module that loads damaged still plays: what
// libopenmpt's log reports and what the file's own structure shows
// (platform/module_check.h) are warnings on standard error naming the file.
//
// The output keeps a short device buffer (kMusicDeviceFrames) whatever
// length set_buffer_length asks for: the length only changes how far
// ahead a library with its own mixer would decode, and a long buffer here
// would put the sound that far behind the picture.
//
// The music clock: music_clock_ticks() is a tick source (platform/clock.h)
// that counts milliseconds of sound played since music_play(), from the
// frames the device has taken, less the one buffer it holds, plus the
// time since it last asked for more (at most one buffer). It keeps
// counting through the silence after the module's end, never runs
// backwards, and falls back to the system clock if the device stops
// asking for sound for half a second.
//
//   if (music_clock_running(g_music)) set_tick_source(music_clock_ticks, nullptr);
//
// Offline: music_render_file() decodes a module file without a device,
// frame-exactly from its start, for an offline renderer's soundtrack.
#pragma once

#include <cstdint>
#include <string>

using MusicHandle = uint32_t;

constexpr uint32_t kMusicVersion = 0x70000;
constexpr int kMusicDeviceFrames = 1024;  // 23 ms at 44100 Hz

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

// Plays the module from `seconds` of its start, as if it had played up to
// there: the music clock then counts from that time (it never reads less).
// The module seeks to the row before and decodes on to the exact frame.
// Returns the module position reached (0 when nothing plays).
double music_play_from(MusicHandle music, double seconds);
// Holds (true) or lets go (false) the output; the clock holds too, only
// until it falls back to the system clock (see above): a player that
// pauses starts again with music_play_from.
void music_pause(bool paused);

// Seconds of sound handed to the device since music_play (0 when none plays).
double music_position_seconds();

// True when the device is open and the handle names a loaded module.
bool music_clock_running(MusicHandle music);
// Milliseconds of sound heard since music_play (see above).
uint32_t music_clock_ticks(void* unused);

// What the output did last, for measuring picture against sound.
struct MusicTiming {
    double module_seconds = 0.0;  // the module's own position after the last buffer
    double callback_seconds = 0.0;  // steady-clock time of that buffer
    int64_t frames_output = 0;    // frames of the module handed on (counted from its start)
    int buffer_frames = 0;        // the device's buffer
    int frequency = 0;
    int order = 0;                // the module's order and row after that buffer
    int row = 0;
};
MusicTiming music_timing();

// Decodes frames [first_frame, first_frame + frame_count) of the module
// in file_name at `frequency` Hz, interleaved stereo 16-bit, handing them
// to sink in pieces; past the module's end the frames are silent. False,
// with the reason in *error, when the file cannot be read or played.
using MusicSink = void (*)(const int16_t* frames, int count, void* context);
bool music_render_file(const char* file_name, int frequency, int64_t first_frame, int64_t frame_count,
                       MusicSink sink, void* context, std::string* error);

// The handle of the show's module, kept for the shutdown.
extern MusicHandle g_music;

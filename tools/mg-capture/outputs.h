// outputs.h - where mg-capture's frames and sound go: numbered PNG files,
// a WAV file, and the ffmpeg program fed through a pipe.
//
//   ScaledFrame scaled;  scaled_frame_init(&scaled, 320, 240, 2);
//   const Canvas* c = scaled_frame_fill(&scaled, frame_buffer);  // K x K blocks
//   write_png_frame(c, "out", 42, &error);     // out/frame-000042.png
//
//   WavWriter wav;  wav_open(&wav, "show.wav", 44100, &error);
//   wav_write(&wav, frames, count);  wav_close(&wav, &error);
//
//   VideoPipe video;
//   video_open(&video, "show.mp4", 640, 480, 60, "sound.wav", &error);
//   video_write(&video, canvas, &error);  video_close(&video, &error);
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/canvas.h"

struct ScaledFrame {
    int scale = 1;
    Canvas canvas{};  // owned when scale > 1
};
void scaled_frame_init(ScaledFrame* s, int width, int height, int scale);
// The source itself at scale 1, else the nearest-neighbour enlargement.
const Canvas* scaled_frame_fill(ScaledFrame* s, const Canvas* source);

std::string png_frame_path(const std::string& dir, int64_t frame);
bool write_png_frame(const Canvas* canvas, const std::string& dir, int64_t frame, std::string* error);

struct WavWriter {
    FILE* file = nullptr;
    std::string path;
    int64_t frames = 0;
    int frequency = 44100;
};
bool wav_open(WavWriter* w, const std::string& path, int frequency, std::string* error);
void wav_write(WavWriter* w, const int16_t* frames, int count);
// Patches the sizes into the header and closes.
bool wav_close(WavWriter* w, std::string* error);

// The path of the ffmpeg program, or "" when it is not installed.
std::string find_ffmpeg();

struct VideoPipe {
    pid_t child = -1;
    int fd = -1;
    std::string path;
};
// H.264 (and AAC from the WAV file, when one is given) in the container
// that the output's extension names; MP4 for ".mp4".
bool video_open(VideoPipe* v, const std::string& path, int width, int height, int fps,
                const std::string& sound_wav, std::string* error);
bool video_write(VideoPipe* v, const Canvas* canvas, std::string* error);
bool video_close(VideoPipe* v, std::string* error);

// outputs.h - where mg-capture's frames and sound go besides the video:
// numbered PNG files and a WAV file.
//
//   write_png_frame(canvas, "out", 42, &error);     // out/frame-000042.png
//
//   WavWriter wav;  wav_open(&wav, "show.wav", 44100, &error);
//   wav_write(&wav, frames, count);  wav_close(&wav, &error);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/canvas.h"

std::string png_frame_path(const std::string& dir, int64_t frame);
bool write_png_frame(const Canvas* canvas, const std::string& dir, int64_t frame, std::string* error);

struct WavWriter {
    FILE* file = nullptr;
    std::string path;
    int64_t frames = 0;
    int frequency = 44100;
    int error_number = 0;  // errno of the first write that failed
};
bool wav_open(WavWriter* w, const std::string& path, int frequency, std::string* error);
void wav_write(WavWriter* w, const int16_t* frames, int count);
// Patches the sizes into the header and closes.
bool wav_close(WavWriter* w, std::string* error);

// A new empty file in TMPDIR (else /tmp) whose name begins with stem;
// "" when none can be made.
std::string temporary_file(const char* stem);

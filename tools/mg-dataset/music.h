// music.h - the show's music, "&glimmer.mo3": an XM module of our own.
//
//   write_music(&out);
//
// The song: 100 bars of 27 rows at tempo 250, speed 9 (2.43 s a bar, 243 s
// in all), eight sections that follow the show's sections; samples are
// synthesised by synth.cpp, the file is written by xm_writer.cpp.
#pragma once

#include <cstdint>
#include <vector>

struct Output;

constexpr int kMusicFileCount = 1;
constexpr const char* kMusicFileName = "&glimmer.mo3";

// The module's bytes.
std::vector<uint8_t> compose_music();

void write_music(Output* out);

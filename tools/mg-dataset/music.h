// music.h - the show's music, "&glimmer.mo3": an XM module of our own.
//
//   write_music(&out);
//
// The song: 101 bars at tempo 250, speed 9, nearly all of 27 rows (2.43 s;
// 100 bars make the show's 243 s, the last is a tail); the arrangement
// changes with the show's eight sections. Samples are synthesised by
// synth.cpp, the file is written by xm_writer.cpp.
#pragma once

#include <cstdint>
#include <vector>

struct Output;

constexpr int kMusicFileCount = 1;
constexpr const char* kMusicFileName = "&glimmer.mo3";

// The module's bytes.
std::vector<uint8_t> compose_music();

void write_music(Output* out);

// module_song.h - the times of a module's bars and rows, read from its own
// order list and patterns (no player needed: the page uses it).
//
//   ModuleSong song;
//   ReadResult r = read_module_song("&glimmer.mo3", bytes.data(), bytes.size(), &song);
//   double at = song_row_seconds(song, 19, 0);   // < 0: never played
//
// Reads XM (FastTracker 2) and four- to 32-channel ProTracker modules. The
// song is walked as a player walks it: speed and tempo (Fxx), position
// jumps (Bxx), pattern breaks (Dxx) and pattern delays (EEx); it ends at the
// end of the order list or where it comes back to a row it played. A module
// with pattern loops (E6x) is refused. A tick
// lasts 2.5 / tempo seconds, rounded to whole samples at 48 kHz as the
// module library does. Every read is checked against the end of the bytes:
// a cut or damaged module is refused, the message naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/message.h"

constexpr int kSongMaxBars = 256;
constexpr int kSongMaxRows = 256;

struct ModuleSong {
    int bar_count = 0;
    std::vector<int16_t> bar_rows;     // per bar; 0 for a bar naming no pattern
    std::vector<double> row_seconds;   // bar * kSongMaxRows + row; -1: never played
    double length = 0;
};

ReadResult read_module_song(const char* file_name, const uint8_t* bytes, size_t size, ModuleSong* song);
// Seconds at which a row first starts; -1 outside the song or never played.
double song_row_seconds(const ModuleSong& song, int bar, int row);

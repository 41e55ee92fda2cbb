// sync_track.h - a column of keys on the music's rows, as sync trackers
// keep them: each key a row, a value and how the value goes on to the next
// key; read at any (fractional) row.
//
//   SyncTrack t;
//   sync_track_set_name(&t, "tunnel.speed");
//   sync_track_set_key(&t, SyncKey{0, 1.0f, SYNC_LINEAR});
//   sync_track_set_key(&t, SyncKey{32, 3.0f, SYNC_STEP});
//   float v = sync_track_value(t, 16.0);      // 2.0
//
// Files: one per track. The binary layout is the one sync editors and
// their demos exchange (`BASE_NAME.track`: a 32-bit key count, then per key
// a 32-bit row, a 32-bit float value and one byte of interpolation, all
// little-endian); the text layout is ours, for people and diffs
// (`BASE_NAME.keys`, one key a line: row, value, interpolation name).
// Readers check every key and never read past the end; a failure names
// the file and the key.
//
// Keys are kept sorted by row, one key a row. Editing a track may
// allocate; reading one never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message.h"

enum SyncInterpolation : uint8_t {
    SYNC_STEP = 0,    // hold the key's value up to the next key
    SYNC_LINEAR = 1,  // straight to the next key
    SYNC_SMOOTH = 2,  // 3t^2 - 2t^3
    SYNC_RAMP = 3,    // t^2
};
constexpr int kSyncInterpolationCount = 4;

struct SyncKey {
    int32_t row = 0;
    float value = 0.0f;
    uint8_t interpolation = SYNC_STEP;
};

constexpr int kSyncNameCapacity = 64;

struct SyncTrack {
    char name[kSyncNameCapacity] = {};
    std::vector<SyncKey> keys;  // ascending rows, no row twice
};

// Names longer than the capacity are cut.
void sync_track_set_name(SyncTrack* track, const char* name);

// Adds the key, or replaces the key at its row.
void sync_track_set_key(SyncTrack* track, const SyncKey& key);
// Removes the key at the row; false when there is none.
bool sync_track_delete_key(SyncTrack* track, int32_t row);

// The value at a row: before the first key the first key's value, after
// the last the last's, 0 for a track without keys; between two keys the
// interpolation of the earlier one over the fraction of the way.
float sync_track_value(const SyncTrack& track, double row);
// The same over keys held elsewhere (ascending rows, no row twice).
float sync_keys_value(const SyncKey* keys, int count, double row);

// "step", "linear", "smooth", "ramp"; null for a value out of range.
const char* sync_interpolation_name(int interpolation);
// The interpolation of a name; -1 when it is none of them.
int sync_interpolation_from_name(const char* name);

// The file of a track: BASE + "_" + NAME + EXTENSION, where every character
// of NAME other than letters, digits and "_-." is written as "-XX"
// (two lower-case hexadecimal digits of its byte).
std::string sync_track_path(const char* base, const char* track_name, const char* extension);

// Binary track files. Reading replaces the track's keys (the name stays);
// on a failure the track is left as it was.
ReadResult read_track_file(const char* path, SyncTrack* track);
ReadResult write_track_file(const char* path, const SyncTrack& track);
// The same bytes in memory (the reader's checks, the file's name for messages).
ReadResult read_track_bytes(const uint8_t* data, size_t size, const char* file_name, SyncTrack* track);
std::vector<uint8_t> track_bytes(const SyncTrack& track);

// Where the music's rows start: seconds[i] is the start of row i, rows
// counted from the start of the song through all its bars, ascending.
struct SyncRowTimes {
    const double* seconds = nullptr;
    int count = 0;
};

struct ModuleTiming;

// The start of every row the song plays, its bars one after another (a
// bar the song never plays is left out, as is a row no later than the one
// before it), at most `capacity` rows; returns how many were written.
int sync_row_starts(const ModuleTiming* timing, double* seconds, int capacity);
// The same from the module's own structure (platform/module_song.h): the
// times the page has, so that native and page agree to the bit.
struct ModuleSong;
int sync_row_starts(const ModuleSong& song, double* seconds, int capacity);

// The row playing at a time, with the fraction of the way to the next
// row's start: 0 before the first row; past the last row's start, rows
// go on at the last row's length.
double sync_row_position(const SyncRowTimes& rows, double seconds);
// The row whose start is nearest the time; -1 when there are no rows or
// the time lies outside [first start, last start + the last row's length].
int32_t sync_row_nearest(const SyncRowTimes& rows, double seconds);

// Text track files: lines "ROW VALUE INTERPOLATION", "#" to the end of a
// line is a comment, blank lines are passed over; rows in any order, a row
// twice is refused. A row written with "s" after it ("12.5s") is a time of
// the song: the key goes on the row starting nearest it, which needs the
// rows' times (without them such a key is refused).
ReadResult read_track_text(const char* text, size_t size, const char* file_name, SyncTrack* track,
                           const SyncRowTimes* rows = nullptr);
ReadResult read_track_text_file(const char* path, SyncTrack* track, const SyncRowTimes* rows = nullptr);
std::string track_text(const SyncTrack& track);
ReadResult write_track_text_file(const char* path, const SyncTrack& track);

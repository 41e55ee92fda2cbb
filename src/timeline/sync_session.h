// sync_session.h - a show's tracks and their sync editor: asks the editor
// for each track, takes its edits, follows its row while paused, saves on
// its word and tells it the row while playing.
//
//   SyncSession s;
//   sync_session_add_track(&s, "tunnel.speed");
//   ReadResult r = sync_session_connect(&s, "127.0.0.1", 1338, 1000);
//   each frame:
//     SyncUpdate u = sync_session_update(&s, row_playing);
//     if (u.row_from_editor) seek to u.row;
//     float speed = sync_track_value(s.tracks[0], fractional_row);
//
// The tracks stay when the editor goes away (the show plays on with the
// last values); connecting again asks for every track again.
#pragma once

#include <cstdint>

#include "platform/sync_socket.h"
#include "timeline/sync_track.h"

constexpr int kSyncTrackCapacity = 64;
constexpr int kSyncBaseCapacity = 256;

struct SyncSession {
    SyncConnection connection;
    SyncTrack tracks[kSyncTrackCapacity];
    int track_count = 0;
    char save_base[kSyncBaseCapacity] = {};  // "DIR/BASE"; empty: saving is refused
    uint32_t row = 0;         // the row last told or taken
    bool paused = false;      // as the editor said
};

struct SyncUpdate {
    bool row_from_editor = false;  // the editor moved the row to `row`
    uint32_t row = 0;
    bool edited = false;           // a key changed
    bool saved = false;            // the editor asked for a save (see `saving`)
    ReadResult saving;             // the first failure of that save
    bool closed = false;           // the connection ended here (see `why`)
    ReadResult why;
};

// The index of the track; -1 when the session is full (names longer than
// the capacity are cut).
int sync_session_add_track(SyncSession* s, const char* name);
int sync_session_find_track(const SyncSession& s, const char* name);  // -1: none

// Connects and asks for every track.
ReadResult sync_session_connect(SyncSession* s, const char* host, int port, int timeout_ms);

// One frame: the editor's messages, then the playing row told to the
// editor when it changed (not while paused).
SyncUpdate sync_session_update(SyncSession* s, uint32_t row_playing);

// Every track in both forms: BASE_NAME.track and BASE_NAME.keys.
ReadResult sync_session_save(const SyncSession& s);

// sync_session.h - a show's tracks and their sync editor: asks the editor
// for each track, takes its edits, follows its row while paused, saves on
// its word and tells it the row while playing.
//
//   SyncSession s;
//   sync_session_add_track(&s, "tunnel.speed");
//   ReadResult r = sync_session_connect(&s, "127.0.0.1", 1338, 1000);
//   (or sync_session_dial, then sync_session_dial_step each frame)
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
    bool row_known = false;   // false: the editor has not been told a row yet
    bool paused = false;      // as the editor said
};

struct SyncUpdate {
    bool row_from_editor = false;  // the editor moved the row to `row`
    uint32_t row = 0;
    bool pause_from_editor = false;  // the editor said pause or play (`paused`)
    bool paused = false;
    bool edited = false;           // a key changed
    uint32_t edited_from = 0;      // the first row whose values may have changed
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
// The same without waiting: sync_session_dial begins, then
// sync_session_dial_step (waiting at most wait_ms) carries it on, asking
// for every track once the editor has answered.
ReadResult sync_session_dial(SyncSession* s, const char* host, int port);
SyncDial sync_session_dial_step(SyncSession* s, int wait_ms, ReadResult* why);

// One frame: the editor's messages, then the row told to the editor when
// it is not the row last told or taken (a new connection is told the row
// at once).
SyncUpdate sync_session_update(SyncSession* s, uint32_t row_playing);

// Every track in both forms: BASE_NAME.track and BASE_NAME.keys.
ReadResult sync_session_save(const SyncSession& s);

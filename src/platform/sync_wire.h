// sync_wire.h - the messages between a demo and a sync editor, as bytes.
//
// The demo connects, sends "hello, synctracker!" and reads "hello, demo!".
// Then it asks for each track by name (its index is the order of asking)
// and reads the editor's messages: a key set or deleted, the editor's row,
// pause and save. While it plays it tells the editor its row. Numbers are
// 32-bit big-endian on the wire.
//
//   SyncMessage m;
//   size_t used;
//   char why[128];
//   switch (sync_parse_message(bytes, size, track_count, &m, &used, why, sizeof why)) { ... }
//
// The parser reads only what it is given and checks every field (track
// index against the tracks asked for, interpolation 0 to 3); anything
// else is an error that ends the connection.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kSyncDemoGreeting[] = "hello, synctracker!";
constexpr char kSyncEditorGreeting[] = "hello, demo!";
constexpr int kSyncDefaultPort = 1338;

enum SyncCommand : uint8_t {
    SYNC_SET_KEY = 0,     // editor: u32 track, u32 row, u32 float bits, u8 interpolation
    SYNC_DELETE_KEY = 1,  // editor: u32 track, u32 row
    SYNC_GET_TRACK = 2,   // demo: u32 name length, the name
    SYNC_SET_ROW = 3,     // both: u32 row
    SYNC_PAUSE = 4,       // editor: u8 paused
    SYNC_SAVE_TRACKS = 5, // editor
};

struct SyncMessage {
    uint8_t command = 0;
    uint32_t track = 0;
    uint32_t row = 0;
    float value = 0.0f;
    uint8_t interpolation = 0;
    bool paused = false;
};

enum SyncParse {
    SYNC_PARSE_MESSAGE,    // *message filled, *used bytes taken
    SYNC_PARSE_NEED_MORE,  // the message is not all there yet
    SYNC_PARSE_ERROR,      // *why says what is wrong
};

// One message of the editor from the front of the bytes.
SyncParse sync_parse_message(const uint8_t* data, size_t size, uint32_t track_count, SyncMessage* message,
                             size_t* used, char* why, size_t why_size);

constexpr size_t kSyncNameLimit = 255;  // longest track name asked for

// The demo's messages; each returns its length (0 when it does not fit).
size_t sync_encode_get_track(const char* name, uint8_t* out, size_t capacity);
size_t sync_encode_set_row(uint32_t row, uint8_t* out, size_t capacity);

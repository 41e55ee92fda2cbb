// sync_socket.h - the demo's end of a connection to a sync editor, over TCP.
//
//   SyncConnection c;
//   ReadResult r = sync_connect(&c, "127.0.0.1", 1338, 1000);   // greeting both ways
//   or, never waiting (a frame at a time):
//   r = sync_dial(&c, "127.0.0.1", 1338);
//   each frame: switch (sync_dial_step(&c, 0, &r)) ...          // SYNC_DIAL_READY: connected
//   sync_send(&c, bytes, n);                                   // asks, rows
//   SyncMessage m[64]; int n;
//   if (!sync_receive(&c, track_count, m, 64, &n, &r)) ...     // closed: r says why
//
// Nothing blocks once connected: sync_receive takes what has arrived and
// returns the whole messages in it; a message cut by the read stays for
// the next call. sync_connect waits at most the time given for the
// connection and the greeting; sync_dial and sync_dial_step do the same
// steps without waiting. In the page there is no connection (sync_connect
// and sync_dial say so).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"
#include "platform/sync_wire.h"

constexpr size_t kSyncInputCapacity = 4096;

enum SyncStage : uint8_t {
    SYNC_CLOSED,
    SYNC_CONNECTING,  // the connection under way
    SYNC_GREETING,    // the demo's greeting sent, the editor's awaited
    SYNC_OPEN,
};

struct SyncConnection {
    int socket = -1;
    SyncStage stage = SYNC_CLOSED;
    char peer[80] = {};  // "HOST:PORT", for messages
    // The address of `peer` as last looked up: dialling again does not
    // ask the resolver again.
    uint8_t address[128] = {};
    uint32_t address_size = 0;
    int family = 0;
    uint8_t input[kSyncInputCapacity];
    size_t input_used = 0;
};

enum SyncDial {
    SYNC_DIAL_PENDING,  // under way
    SYNC_DIAL_READY,    // connected, the greeting answered
    SYNC_DIAL_FAILED,   // closed; *why says why
};

// "HOST:PORT", "PORT" or "" (127.0.0.1:1338); false for anything else.
bool sync_parse_address(const char* text, char* host, size_t host_size, int* port);

ReadResult sync_connect(SyncConnection* c, const char* host, int port, int timeout_ms);
// Begins connecting (closing what was open) without waiting; a failure
// found at once (an unknown host, no socket) is returned.
ReadResult sync_dial(SyncConnection* c, const char* host, int port);
// Carries on a connection begun by sync_dial, waiting at most wait_ms
// (0: not at all).
SyncDial sync_dial_step(SyncConnection* c, int wait_ms, ReadResult* why);
// True once the greeting is answered, until the connection closes.
bool sync_connected(const SyncConnection& c);
// False, with the connection closed, when the editor has gone.
bool sync_send(SyncConnection* c, const uint8_t* bytes, size_t size, ReadResult* why);
// Whole messages that have arrived, at most `capacity`; false, with the
// connection closed and *why filled, when the editor has gone or sent
// something not understood.
bool sync_receive(SyncConnection* c, uint32_t track_count, SyncMessage* messages, int capacity, int* count,
                  ReadResult* why);
void sync_close(SyncConnection* c);

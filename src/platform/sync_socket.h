// sync_socket.h - the demo's end of a connection to a sync editor, over TCP.
//
//   SyncConnection c;
//   ReadResult r = sync_connect(&c, "127.0.0.1", 1338, 1000);   // greeting both ways
//   sync_send(&c, bytes, n);                                   // asks, rows
//   SyncMessage m[64]; int n;
//   if (!sync_receive(&c, track_count, m, 64, &n, &r)) ...     // closed: r says why
//
// Nothing blocks once connected: sync_receive takes what has arrived and
// returns the whole messages in it; a message cut by the read stays for
// the next call. The greeting waits at most the time given. In the page
// there is no connection (sync_connect says so).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"
#include "platform/sync_wire.h"

constexpr size_t kSyncInputCapacity = 4096;

struct SyncConnection {
    int socket = -1;
    uint8_t input[kSyncInputCapacity];
    size_t input_used = 0;
};

// "HOST:PORT", "PORT" or "" (127.0.0.1:1338); false for anything else.
bool sync_parse_address(const char* text, char* host, size_t host_size, int* port);

ReadResult sync_connect(SyncConnection* c, const char* host, int port, int timeout_ms);
bool sync_connected(const SyncConnection& c);
// False, with the connection closed, when the editor has gone.
bool sync_send(SyncConnection* c, const uint8_t* bytes, size_t size, ReadResult* why);
// Whole messages that have arrived, at most `capacity`; false, with the
// connection closed and *why filled, when the editor has gone or sent
// something not understood.
bool sync_receive(SyncConnection* c, uint32_t track_count, SyncMessage* messages, int capacity, int* count,
                  ReadResult* why);
void sync_close(SyncConnection* c);

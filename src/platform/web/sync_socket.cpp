// sync_socket.cpp (page) - the page has no editor connection; it plays
// the tracks from their files.
#include "platform/sync_socket.h"

#include <cstdio>

// Host and port receive the default whatever the text, but only null or empty text is accepted:
// even "1338" returns false here.
bool sync_parse_address(const char* text, char* host, size_t host_size, int* port) {
    std::snprintf(host, host_size, "127.0.0.1");
    *port = kSyncDefaultPort;
    return !text || !*text;
}

// No function here sets SYNC_OPEN, so a connection that starts closed stays unconnected.
bool sync_connected(const SyncConnection& c) { return c.stage == SYNC_OPEN; }

void sync_close(SyncConnection* c) {
    c->socket = -1;
    c->stage = SYNC_CLOSED;
    c->input_used = 0;
}

ReadResult sync_dial(SyncConnection*, const char*, int) {
    return read_failure("sync: the page plays the tracks from their files; an editor connects to morrowglint --dev --sync");
}

// Fails at the first step with sync_dial's own message, so a caller polling each frame stops at
// once.
SyncDial sync_dial_step(SyncConnection* c, int, ReadResult* why) {
    *why = sync_dial(c, "", 0);
    return SYNC_DIAL_FAILED;
}

ReadResult sync_connect(SyncConnection* c, const char* host, int port, int) { return sync_dial(c, host, port); }

bool sync_send(SyncConnection*, const uint8_t*, size_t, ReadResult* why) {
    *why = read_failure("sync: not connected");
    return false;
}

bool sync_receive(SyncConnection*, uint32_t, SyncMessage*, int, int* count, ReadResult* why) {
    *count = 0;
    *why = read_failure("sync: not connected");
    return false;
}

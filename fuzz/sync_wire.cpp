// fuzz_sync_wire - libFuzzer target for the sync editor's messages (see
// fuzz/README.md).
//
// The first byte is how many tracks the demo asked for; the rest is what
// the editor sends, handed to the parser in pieces of the sizes a socket
// may deliver (the second byte sets the piece size), as sync_receive does:
// whole messages are taken, a cut one waits for more bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sync_wire.h"

namespace {
volatile uint32_t g_sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t tracks = data[0];
    const size_t piece = size_t(data[1] % 16) + 1;
    data += 2;
    size -= 2;
    uint8_t buffer[64];
    size_t held = 0, fed = 0;
    while (fed < size || held > 0) {
        const size_t take = std::min(piece, std::min(size - fed, sizeof buffer - held));
        std::memcpy(buffer + held, data + fed, take);
        held += take;
        fed += take;
        size_t at = 0;
        for (;;) {
            SyncMessage m;
            size_t used = 0;
            char why[128];
            const SyncParse r = sync_parse_message(buffer + at, held - at, tracks, &m, &used, why, sizeof why);
            if (r == SYNC_PARSE_ERROR) return 0;
            if (r == SYNC_PARSE_NEED_MORE) break;
            if (used == 0 || used > held - at) __builtin_trap();
            if ((m.command == SYNC_SET_KEY || m.command == SYNC_DELETE_KEY) && m.track >= tracks) __builtin_trap();
            g_sink = m.row + m.track + m.interpolation;
            at += used;
        }
        std::memmove(buffer, buffer + at, held - at);
        held -= at;
        if (take == 0) break;  // a cut message at the end
    }
    return 0;
}

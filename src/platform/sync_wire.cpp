// sync_wire.cpp - the sync editor's messages, parsed and written.
#include "platform/sync_wire.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t read_be32(const uint8_t* p) {
    // Each byte is widened to uint32_t before its shift: as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Each cast keeps the low eight bits, so 1338 (0x53A) is written as 00 00 05 3A whatever the
// machine's own byte order.
void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Bytes of each editor message after its command byte; -1: not one the editor sends.
int body_size(uint8_t command) {
    switch (command) {
        case SYNC_SET_KEY: return 13;
        case SYNC_DELETE_KEY: return 8;
        case SYNC_SET_ROW: return 4;
        case SYNC_PAUSE: return 1;
        case SYNC_SAVE_TRACKS: return 0;
        default: return -1;
    }
}

}  // namespace

// *message and *used are written only with SYNC_PARSE_MESSAGE, and why only with SYNC_PARSE_ERROR.
// An unknown command fails on its first byte, since its length cannot be known.
SyncParse sync_parse_message(const uint8_t* data, size_t size, uint32_t track_count, SyncMessage* message,
                             size_t* used, char* why, size_t why_size) {
    if (size == 0) return SYNC_PARSE_NEED_MORE;
    const uint8_t command = data[0];
    const int body = body_size(command);
    if (body < 0) {
        std::snprintf(why, why_size, "the editor sent command %u, which is none of 0, 1, 3, 4, 5", command);
        return SYNC_PARSE_ERROR;
    }
    // The fields below are read only once the whole message is there: a key takes 1 + 13 = 14
    // bytes, so 13 still ask for more.
    if (size < size_t(1 + body)) return SYNC_PARSE_NEED_MORE;
    const uint8_t* p = data + 1;
    SyncMessage m;
    m.command = command;
    if (command == SYNC_SET_KEY || command == SYNC_DELETE_KEY) {
        m.track = read_be32(p);
        m.row = read_be32(p + 4);
        if (m.track >= track_count) {
            std::snprintf(why, why_size, "the editor named track %u; %u were asked for", m.track, track_count);
            return SYNC_PARSE_ERROR;
        }
        if (m.row > 0x7FFFFFFFu) {
            std::snprintf(why, why_size, "the editor sent row %u, beyond the rows a show can have", m.row);
            return SYNC_PARSE_ERROR;
        }
    }
    if (command == SYNC_SET_KEY) {
        // The float travels as its bits: 3F 80 00 00 becomes 1.0. memcpy carries them over without
        // breaking the aliasing rules.
        const uint32_t bits = read_be32(p + 8);
        std::memcpy(&m.value, &bits, sizeof m.value);
        m.interpolation = p[12];
        if (m.interpolation > 3) {
            std::snprintf(why, why_size, "the editor sent interpolation %u for a key (0 to 3)", m.interpolation);
            return SYNC_PARSE_ERROR;
        }
        // NaN differs from itself, and infinity minus infinity is NaN, which differs from 0.
        // Compiler flags that assume finite numbers could drop this test.
        if (!(m.value == m.value) || m.value - m.value != 0.0f) {
            std::snprintf(why, why_size, "the editor sent a key whose value is not a finite number");
            return SYNC_PARSE_ERROR;
        }
    } else if (command == SYNC_SET_ROW) {
        m.row = read_be32(p);
        if (m.row > 0x7FFFFFFFu) {
            std::snprintf(why, why_size, "the editor sent row %u, beyond the rows a show can have", m.row);
            return SYNC_PARSE_ERROR;
        }
    } else if (command == SYNC_PAUSE) {
        m.paused = p[0] != 0;
    }
    *message = m;
    *used = size_t(1 + body);
    return SYNC_PARSE_MESSAGE;
}

size_t sync_encode_get_track(const char* name, uint8_t* out, size_t capacity) {
    const size_t length = std::strlen(name);
    // The name goes out without its terminator, so "cam" takes 5 + 3 = 8 bytes. A return of 0
    // means nothing was written.
    if (length > kSyncNameLimit || capacity < 5 + length) return 0;
    out[0] = SYNC_GET_TRACK;
    put_be32(out + 1, uint32_t(length));
    std::memcpy(out + 5, name, length);
    return 5 + length;
}

size_t sync_encode_set_row(uint32_t row, uint8_t* out, size_t capacity) {
    if (capacity < 5) return 0;
    out[0] = SYNC_SET_ROW;
    put_be32(out + 1, row);
    return 5;
}

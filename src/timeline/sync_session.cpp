// sync_session.cpp - the show's tracks against a sync editor.
#include "timeline/sync_session.h"

#include <algorithm>
#include <cstring>

int sync_session_add_track(SyncSession* s, const char* name) {
    if (s->track_count == kSyncTrackCapacity) return -1;
    sync_track_set_name(&s->tracks[s->track_count], name);
    // Returns the index the track was stored at. The editor's messages pick tracks by this index,
    // so tracks must not be reordered while connected.
    return s->track_count++;
}

int sync_session_find_track(const SyncSession& s, const char* name) {
    for (int i = 0; i < s.track_count; ++i)
        if (std::strcmp(s.tracks[i].name, name) == 0) return i;
    return -1;
}

namespace {

// Every track asked for, in the order of their indices.
ReadResult ask_for_tracks(SyncSession* s) {
    ReadResult r;
    // Forgetting the row makes the next update send one even if the number has not changed since
    // the last connection.
    s->row_known = false;
    // Stops at the first failed send, whose reason is returned; the tracks after it are not asked
    // for.
    for (int i = 0; r.ok && i < s->track_count; ++i) {
        uint8_t bytes[kSyncNameLimit + 8];
        const size_t n = sync_encode_get_track(s->tracks[i].name, bytes, sizeof bytes);
        sync_send(&s->connection, bytes, n, &r);
    }
    return r;
}

// The row of the key before `row` on the track (0 when none): a key
// set or deleted at `row` changes the values from there on.
uint32_t first_row_changed(const SyncTrack& t, uint32_t row) {
    // With keys at 0, 16 and 32, an edit at 16 gives 0, since the values between 0 and 16 lead up
    // to the edited key. The last smaller key found wins, so the keys must be in ascending row
    // order.
    uint32_t from = 0;
    for (const SyncKey& k : t.keys)
        if (uint32_t(k.row) < row) from = uint32_t(k.row);
    return from;
}

}  // namespace

ReadResult sync_session_connect(SyncSession* s, const char* host, int port, int timeout_ms) {
    const ReadResult r = sync_connect(&s->connection, host, port, timeout_ms);
    return r.ok ? ask_for_tracks(s) : r;
}

ReadResult sync_session_dial(SyncSession* s, const char* host, int port) {
    return sync_dial(&s->connection, host, port);
}

SyncDial sync_session_dial_step(SyncSession* s, int wait_ms, ReadResult* why) {
    // Once connected, further calls return here without asking for the tracks again, so this can
    // be called each frame.
    if (sync_connected(s->connection)) return SYNC_DIAL_READY;
    const SyncDial d = sync_dial_step(&s->connection, wait_ms, why);
    if (d != SYNC_DIAL_READY) return d;
    *why = ask_for_tracks(s);
    return why->ok ? SYNC_DIAL_READY : SYNC_DIAL_FAILED;
}

ReadResult sync_session_save(const SyncSession& s) {
    if (!s.save_base[0]) return read_failure("sync: the tracks have no folder to be saved in");
    // Stops at the first failure: tracks before it have both files written, the failing one may
    // have only its .track file, and later ones keep what was on disk.
    for (int i = 0; i < s.track_count; ++i) {
        const SyncTrack& t = s.tracks[i];
        ReadResult r = write_track_file(sync_track_path(s.save_base, t.name, ".track").c_str(), t);
        if (r.ok) r = write_track_text_file(sync_track_path(s.save_base, t.name, ".keys").c_str(), t);
        if (!r.ok) return r;
    }
    return ReadResult{};
}

SyncUpdate sync_session_update(SyncSession* s, uint32_t row_playing) {
    SyncUpdate u;
    if (!sync_connected(s->connection)) return u;
    SyncMessage m[64];
    int count = 0;
    // At most 64 messages are taken per call. When receiving fails, the update ends here: no
    // message in m is applied and no row is told.
    if (!sync_receive(&s->connection, uint32_t(s->track_count), m, 64, &count, &u.why)) {
        u.closed = true;
        return u;
    }
    bool moved = false;
    auto edited = [&](uint32_t from) {
        // Keeps the lowest row over all edits of the frame: edits reaching back to 16 and then 8
        // report 8. The first edit sets it outright, because the initial 0 would otherwise always
        // win.
        u.edited_from = u.edited ? std::min(u.edited_from, from) : from;
        u.edited = true;
    };
    for (int i = 0; i < count; ++i) {
        SyncTrack* t = &s->tracks[m[i].track];
        switch (m[i].command) {
        case SYNC_SET_KEY: {
            const uint32_t from = first_row_changed(*t, m[i].row);
            sync_track_set_key(t, SyncKey{int32_t(m[i].row), m[i].value, m[i].interpolation});
            edited(from);
            break;
        }
        case SYNC_DELETE_KEY: {
            const uint32_t from = first_row_changed(*t, m[i].row);
            // A delete that removed nothing is not reported as an edit.
            if (sync_track_delete_key(t, int32_t(m[i].row))) edited(from);
            break;
        }
        case SYNC_SET_ROW:
            // Several row messages in one batch overwrite each other, so the caller gets a single
            // seek, to the last one.
            s->row = m[i].row;
            moved = true;
            break;
        case SYNC_PAUSE:
            s->paused = m[i].paused;
            u.pause_from_editor = true;
            u.paused = s->paused;
            break;
        case SYNC_SAVE_TRACKS:
            // Each request saves again, but once a save has failed its reason is kept and later
            // results are ignored.
            if (const ReadResult r = sync_session_save(*s); u.saving.ok) u.saving = r;
            u.saved = true;
            break;
        }
    }
    // A row taken from the editor is not sent back in the same call. The caller should seek to
    // u.row before the next update; otherwise row_playing differs from s->row and the old position
    // is sent to the editor.
    if (moved) {
        u.row_from_editor = true;
        u.row = s->row;
        s->row_known = true;
    } else if (!s->row_known || row_playing != s->row) {
        s->row = row_playing;
        s->row_known = true;
        uint8_t bytes[8];
        const size_t n = sync_encode_set_row(row_playing, bytes, sizeof bytes);
        // A failed send marks the connection closed, yet the edits, pause and save already
        // gathered in u are still returned.
        if (!sync_send(&s->connection, bytes, n, &u.why)) u.closed = true;
    }
    return u;
}

// The demo's side of a sync editor session, against the scripted editor
// (tests/sync/editor.py) over 127.0.0.1: tracks asked for, key edits
// applied, the paused demo on the editor's row, tracks saved, rows told
// while playing, reconnecting, a message not understood, a cut message.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync_socket.h"
#include "timeline/sync_track.h"

namespace {

struct Editor {
    FILE* pipe = nullptr;
    int port = 0;
};

Editor start_editor(const std::string& tracks, const std::string& base) {
    Editor e;
    const std::string command = std::string("python3 '") + MG_SOURCE_DIR + "/tests/sync/editor.py' --tracks '" +
                                tracks + "' --save-base '" + base + "' 2>&1";
    e.pipe = popen(command.c_str(), "r");
    char line[128] = {};
    if (e.pipe && std::fgets(line, sizeof line, e.pipe)) std::sscanf(line, "port %d", &e.port);
    return e;
}

// What the editor printed after its port line, and whether it passed.
bool finish_editor(Editor* e, std::string* out) {
    char line[256];
    while (std::fgets(line, sizeof line, e->pipe)) *out += line;
    return pclose(e->pipe) == 0;
}

struct Demo {
    SyncConnection connection;
    SyncTrack tracks[2];
    uint32_t row = 0;
    bool paused = false;
    std::string base;
    float value_when_saved = -1.0f;
    uint32_t row_when_saved = 0;
};

void ask_for_tracks(Demo* d) {
    for (const SyncTrack& t : d->tracks) {
        uint8_t bytes[300];
        const size_t n = sync_encode_get_track(t.name, bytes, sizeof bytes);
        ReadResult why;
        ASSERT_TRUE(sync_send(&d->connection, bytes, n, &why)) << why.message;
    }
}

// One frame of the demo: the editor's messages, then a row on while playing.
// False when the connection closed (*why says why).
bool demo_frame(Demo* d, ReadResult* why) {
    SyncMessage m[16];
    int count = 0;
    if (!sync_receive(&d->connection, 2, m, 16, &count, why)) return false;
    for (int i = 0; i < count; ++i) {
        switch (m[i].command) {
        case SYNC_SET_KEY:
            sync_track_set_key(&d->tracks[m[i].track], SyncKey{int32_t(m[i].row), m[i].value, m[i].interpolation});
            break;
        case SYNC_DELETE_KEY: sync_track_delete_key(&d->tracks[m[i].track], int32_t(m[i].row)); break;
        case SYNC_SET_ROW: d->row = m[i].row; break;
        case SYNC_PAUSE: d->paused = m[i].paused; break;
        case SYNC_SAVE_TRACKS:
            d->row_when_saved = d->row;
            d->value_when_saved = sync_track_value(d->tracks[0], d->row);
            for (const SyncTrack& t : d->tracks) {
                const ReadResult r = write_track_file(sync_track_path(d->base.c_str(), t.name, ".track").c_str(), t);
                EXPECT_TRUE(r.ok) << r.message;
            }
            break;
        }
    }
    if (!d->paused) {
        ++d->row;
        uint8_t bytes[8];
        const size_t n = sync_encode_set_row(d->row, bytes, sizeof bytes);
        if (!sync_send(&d->connection, bytes, n, why)) return false;
    }
    return true;
}

TEST(SyncEditorSession, EditsSaveRowsReconnectAndMessagesNotUnderstood) {
    const std::filesystem::path dir = std::filesystem::path(MG_BINARY_DIR) / "sync-session";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Demo d;
    d.base = (dir / "show").string();
    d.paused = true;
    sync_track_set_name(&d.tracks[0], "tunnel.speed");
    sync_track_set_name(&d.tracks[1], "logo:x");
    Editor editor = start_editor("tunnel.speed,logo:x", d.base);
    ASSERT_NE(editor.port, 0) << "the editor did not start";

    std::vector<std::string> closed;  // why each connection ended
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (closed.size() < 3 && std::chrono::steady_clock::now() < until) {
        const ReadResult c = sync_connect(&d.connection, "127.0.0.1", editor.port, 30000);
        ASSERT_TRUE(c.ok) << c.message;
        ask_for_tracks(&d);
        ReadResult why;
        while (demo_frame(&d, &why) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the next frame
        closed.push_back(why.message);
    }
    std::string out;
    const bool passed = finish_editor(&editor, &out);
    EXPECT_TRUE(passed) << out;
    ASSERT_EQ(closed.size(), 3u) << out;

    // Saved while paused on the editor's row, with the edits of that connection.
    EXPECT_EQ(d.row_when_saved, 16u);
    EXPECT_FLOAT_EQ(d.value_when_saved, 2.0f);  // halfway from 1 to 3, linear
    EXPECT_NE(closed[0].find("has gone"), std::string::npos) << closed[0];
    EXPECT_NE(closed[1].find("command 9"), std::string::npos) << closed[1];
    EXPECT_NE(closed[2].find("has gone"), std::string::npos) << closed[2];
    // The key sent in two pieces arrived; the cut one at the end did not.
    // The last values stay after the editor has gone.
    ASSERT_EQ(d.tracks[0].keys.size(), 3u);
    EXPECT_EQ(d.tracks[0].keys[1].row, 4);
    EXPECT_FLOAT_EQ(sync_track_value(d.tracks[0], 4.0), 2.0f);
    EXPECT_FLOAT_EQ(sync_track_value(d.tracks[0], 40.0), 3.0f);
    ASSERT_EQ(d.tracks[1].keys.size(), 1u);
    EXPECT_EQ(d.tracks[1].keys[0].interpolation, SYNC_SMOOTH);
    EXPECT_TRUE(d.paused);
    EXPECT_EQ(d.row, 4u);
}

}  // namespace

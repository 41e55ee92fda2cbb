// A sync session on the demo's side, against the scripted editor
// (tests/sync/editor.py) over 127.0.0.1: tracks asked for, key edits
// applied, the paused demo on the editor's row, tracks saved, rows told
// while playing, reconnecting, a message not understood, a cut message;
// and the updates of a session over a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/directories.h"
#include "timeline/sync_session.h"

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

// One frame of a demo on the session: playing moves a row on.
struct Demo {
    SyncSession session;
    uint32_t row = 0;
    float value_when_saved = -1.0f;
    uint32_t row_when_saved = 0;
};

bool demo_frame(Demo* d, ReadResult* why) {
    const SyncUpdate u = sync_session_update(&d->session, d->row);
    if (u.row_from_editor) d->row = u.row;
    if (u.saved) {
        EXPECT_TRUE(u.saving.ok) << u.saving.message;
        d->row_when_saved = d->row;
        d->value_when_saved = sync_track_value(d->session.tracks[0], d->row);
    }
    if (!d->session.paused) ++d->row;
    *why = u.why;
    return !u.closed;
}

TEST(SyncEditorSession, EditsSaveRowsReconnectAndMessagesNotUnderstood) {
    const TempDirectory dir;
    auto demo = std::make_unique<Demo>();
    Demo& d = *demo;
    const std::string base = dir.file("show");
    std::snprintf(d.session.save_base, sizeof d.session.save_base, "%s", base.c_str());
    d.session.paused = true;
    ASSERT_EQ(sync_session_add_track(&d.session, "tunnel.speed"), 0);
    ASSERT_EQ(sync_session_add_track(&d.session, "logo:x"), 1);
    EXPECT_EQ(sync_session_find_track(d.session, "logo:x"), 1);
    EXPECT_EQ(sync_session_find_track(d.session, "logo"), -1);
    Editor editor = start_editor("tunnel.speed,logo:x", base);
    ASSERT_NE(editor.port, 0) << "the editor did not start";

    std::vector<std::string> closed;  // why each connection ended
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (closed.size() < 3 && std::chrono::steady_clock::now() < until) {
        const ReadResult c = sync_session_connect(&d.session, "127.0.0.1", editor.port, 30000);
        ASSERT_TRUE(c.ok) << c.message;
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
    // Both forms saved; the text one reads back as the binary one.
    SyncTrack text;
    ASSERT_TRUE(read_track_text_file((base + "_logo-3ax.keys").c_str(), &text).ok);
    SyncTrack binary;
    ASSERT_TRUE(read_track_file((base + "_logo-3ax.track").c_str(), &binary).ok);
    EXPECT_EQ(track_bytes(text), track_bytes(binary));
    // The key sent in two pieces arrived; the cut one at the end did not.
    // The last values stay after the editor has gone.
    ASSERT_EQ(d.session.tracks[0].keys.size(), 3u);
    EXPECT_EQ(d.session.tracks[0].keys[1].row, 4);
    EXPECT_FLOAT_EQ(sync_track_value(d.session.tracks[0], 4.0), 2.0f);
    EXPECT_FLOAT_EQ(sync_track_value(d.session.tracks[0], 40.0), 3.0f);
    ASSERT_EQ(d.session.tracks[1].keys.size(), 1u);
    EXPECT_EQ(d.session.tracks[1].keys[0].interpolation, SYNC_SMOOTH);
    EXPECT_TRUE(d.session.paused);
    EXPECT_EQ(d.row, 4u);
}

}  // namespace

namespace {

// A session whose editor is the other end of a socket pair.
struct Paired {
    std::unique_ptr<SyncSession> session = std::make_unique<SyncSession>();
    int editor = -1;
    Paired() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends) != 0) return;
        session->connection.socket = ends[0];
        session->connection.stage = SYNC_OPEN;
        editor = ends[1];
    }
    ~Paired() {
        sync_close(&session->connection);
        if (editor >= 0) ::close(editor);
    }
    // The bytes sent (at once readable at the other end), then one update.
    SyncUpdate update(const std::vector<uint8_t>& bytes, uint32_t row_playing = 0) {
        if (!bytes.empty()) {
            EXPECT_EQ(::send(editor, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        }
        return sync_session_update(session.get(), row_playing);
    }
};

std::vector<uint8_t> be(uint8_t command, std::initializer_list<uint32_t> words, int tail = -1) {
    std::vector<uint8_t> m{command};
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) m.push_back(uint8_t(w >> shift));
    if (tail >= 0) m.push_back(uint8_t(tail));
    return m;
}

std::vector<uint8_t> key(uint32_t track, uint32_t row, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return be(SYNC_SET_KEY, {track, row, bits}, SYNC_LINEAR);
}

}  // namespace

// The first row whose values an edit can change: from the key before it
// (which interpolates towards it), from 0 before the first key.
TEST(SyncSessionUpdate, EditsSayFromWhichRowTheValuesChange) {
    Paired p;
    ASSERT_GE(p.editor, 0);
    sync_session_add_track(p.session.get(), "a");
    sync_session_add_track(p.session.get(), "b");
    for (int32_t row : {16, 32, 64}) sync_track_set_key(&p.session->tracks[0], SyncKey{row, 1.0f, SYNC_LINEAR});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool edited;
        uint32_t from;
    } cases[] = {
        {"a key between two", key(0, 40, 2.0f), true, 32},
        {"a key replaced", key(0, 32, 3.0f), true, 16},
        {"a key before the first", key(0, 8, 2.0f), true, 0},
        {"a key after the last", key(0, 90, 2.0f), true, 64},
        {"a key deleted", be(SYNC_DELETE_KEY, {0, 64}), true, 40},
        {"no key to delete", be(SYNC_DELETE_KEY, {0, 65}), false, 0},
        {"an empty track", key(1, 100, 2.0f), true, 0},
        {"the earliest of two", [] {
             auto two = key(0, 200, 1.0f);
             const auto other = key(0, 12, 1.0f);
             two.insert(two.end(), other.begin(), other.end());
             return two;
         }(), true, 8},
    };
    for (const auto& c : cases) {
        const SyncUpdate u = p.update(c.bytes);
        EXPECT_FALSE(u.closed) << c.name << ": " << u.why.message;
        EXPECT_EQ(u.edited, c.edited) << c.name;
        if (c.edited) {
            EXPECT_EQ(u.edited_from, c.from) << c.name;
        }
    }
}

// The editor's pause and row come back in the update; the row is told at
// once on a new connection, then only when it is not the row last told or
// taken, paused or not.
TEST(SyncSessionUpdate, PauseRowsBothWays) {
    Paired p;
    ASSERT_GE(p.editor, 0);
    auto told = [&] {
        uint8_t bytes[64];
        const ssize_t n = ::recv(p.editor, bytes, sizeof bytes, 0);
        std::vector<uint32_t> rows;
        for (ssize_t at = 0; at + 5 <= n; at += 5)
            rows.push_back(uint32_t(bytes[at + 1]) << 24 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 8 |
                           bytes[at + 4]);
        return rows;
    };
    using Rows = std::vector<uint32_t>;
    SyncUpdate u = p.update({}, 0);
    EXPECT_EQ(told(), Rows{0}) << "a new connection hears the row at once";
    u = p.update({}, 0);
    EXPECT_EQ(told(), Rows{});
    u = p.update(be(SYNC_PAUSE, {}, 1), 0);
    EXPECT_TRUE(u.pause_from_editor && u.paused);
    u = p.update(be(SYNC_SET_ROW, {77}), 0);
    EXPECT_TRUE(u.row_from_editor);
    EXPECT_EQ(u.row, 77u);
    EXPECT_EQ(told(), Rows{}) << "the editor's own row is not told back";
    u = p.update({}, 77);
    EXPECT_EQ(told(), Rows{});
    u = p.update({}, 78);  // paused, moved on by the player's own keys
    EXPECT_EQ(told(), Rows{78});
    u = p.update(be(SYNC_PAUSE, {}, 0), 78);
    EXPECT_TRUE(u.pause_from_editor && !u.paused);
    EXPECT_FALSE(u.row_from_editor);
}

// A sync session on the demo's side, against the scripted editor
// (tests/sync/editor.py) over 127.0.0.1: tracks asked for, key edits
// applied, the paused demo on the editor's row, tracks saved, rows told
// while playing, reconnecting, a message not understood, a cut message.
#include <gtest/gtest.h>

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

/*
 * Checks the messages exchanged with a sync editor, first as plain byte arrays and then over real
 * TCP connections on the loopback address. The helpers build the editor's bytes by hand, so the
 * parser is not tested against the project's own encoder. In the connection tests a second thread
 * plays the editor while the test's own thread runs the demo's side. The two scripts must stay in
 * step, because each side waits for bytes or for a close from the other, and the thread is joined
 * before the locals it refers to go away.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync_socket.h"
#include "platform/sync_wire.h"

namespace {

// Most significant byte first, whatever the host's order: be32(96) gives 0, 0, 0, 96.
std::vector<uint8_t> be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Joins the command byte and the parts with no padding or total length. A SYNC_SET_KEY is thus 1 +
// 4 + 4 + 4 + 1 = 14 bytes.
std::vector<uint8_t> message(uint8_t command, std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> m = {command};
    for (const auto& p : parts) m.insert(m.end(), p.begin(), p.end());
    return m;
}

uint32_t float_bits(float f) {
    uint32_t b;
    // Copying the bytes avoids reading a float through an integer pointer, which the language does
    // not allow. -2.5f gives 0xC0200000.
    std::memcpy(&b, &f, 4);
    return b;
}

// A listening socket on 127.0.0.1 with a port of the system's choice.
struct Listener {
    int socket = -1;
    int port = 0;
    Listener() {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The address was zeroed, so port 0 asks the system for a free one; getsockname can report
        // it only after this call.
        bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        // From here on the system completes connections by itself, so the demo's side may connect
        // before the editor thread reaches accept.
        listen(socket, 1);
    }
    ~Listener() { ::close(socket); }
};

void send_all(int s, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

std::string receive_exactly(int s, size_t n) {
    std::string got(n, '\0');
    size_t at = 0;
    while (at < n) {
        const ssize_t r = ::recv(s, &got[at], n - at, 0);
        // A closed connection or an error ends the wait early, and the shorter string then shows
        // in the caller's comparison. Asking for one byte that is never sent therefore serves as a
        // wait for the peer to close.
        if (r <= 0) break;
        at += size_t(r);
    }
    got.resize(at);
    return got;
}

// Receives until `want` messages came or the connection closed, waiting
// on the condition with a generous limit.
std::vector<SyncMessage> receive_until(SyncConnection* c, uint32_t tracks, size_t want, ReadResult* why,
                                       bool* open) {
    std::vector<SyncMessage> all;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    *open = true;
    while (all.size() < want && std::chrono::steady_clock::now() < until) {
        SyncMessage m[8];
        int n = 0;
        // Messages that came with the final call are appended before the result is looked at, so
        // none is lost when the connection ends. As up to 8 arrive per call, the result may hold
        // more than `want`.
        const bool still = sync_receive(c, tracks, m, 8, &n, why);
        all.insert(all.end(), m, m + n);
        if (!still) {
            *open = false;
            break;
        }
        // Sleeps only when nothing came, so waiting does not keep the processor busy.
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return all;
}

}  // namespace

TEST(SyncWire, ParsesEachEditorMessageAndWaitsForCutOnes) {
    const std::vector<uint8_t> set_key =
        message(SYNC_SET_KEY, {be32(1), be32(96), be32(float_bits(-2.5f)), {2}});
    const std::vector<uint8_t> all[] = {
        set_key,
        message(SYNC_DELETE_KEY, {be32(0), be32(7)}),
        message(SYNC_SET_ROW, {be32(0x01020304)}),
        message(SYNC_PAUSE, {{1}}),
        message(SYNC_PAUSE, {{0}}),
        message(SYNC_SAVE_TRACKS, {}),
    };
    SyncMessage m;
    size_t used = 0;
    char why[128];
    for (const auto& bytes : all) {
        // Each shorter prefix, the empty one included, must ask for more bytes and not be an
        // error: 14 cuts, 0 to 13, for the SYNC_SET_KEY message.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_EQ(sync_parse_message(bytes.data(), cut, 2, &m, &used, why, sizeof why), SYNC_PARSE_NEED_MORE);
        ASSERT_EQ(sync_parse_message(bytes.data(), bytes.size(), 2, &m, &used, why, sizeof why), SYNC_PARSE_MESSAGE);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(m.command, bytes[0]);
    }
    // Parsed again because m holds the last message of the loop by now.
    sync_parse_message(set_key.data(), set_key.size(), 2, &m, &used, why, sizeof why);
    EXPECT_EQ(m.track, 1u);
    EXPECT_EQ(m.row, 96u);
    EXPECT_EQ(m.value, -2.5f);
    EXPECT_EQ(m.interpolation, 2);
    sync_parse_message(all[2].data(), all[2].size(), 2, &m, &used, why, sizeof why);
    // Four different bytes, so that a wrong byte order cannot pass.
    EXPECT_EQ(m.row, 0x01020304u);
    sync_parse_message(all[3].data(), all[3].size(), 2, &m, &used, why, sizeof why);
    EXPECT_TRUE(m.paused);
}

TEST(SyncWire, MessagesNotUnderstoodAreErrors) {
    // The parser is told of 2 tracks, so 0 and 1 are valid and 2 is the first one refused.
    // 0x7F800000 is the bit pattern of positive infinity, and 0x80000000 is one more than the
    // largest 32-bit int.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"get track from the editor", message(SYNC_GET_TRACK, {be32(1), {'a'}}), "command 2"},
        {"unknown command", {77}, "command 77"},
        {"track not asked for", message(SYNC_SET_KEY, {be32(2), be32(0), be32(0), {0}}), "track 2; 2 were"},
        {"delete on a track not asked for", message(SYNC_DELETE_KEY, {be32(9), be32(0)}), "track 9"},
        {"interpolation 4", message(SYNC_SET_KEY, {be32(0), be32(0), be32(0), {4}}), "interpolation 4"},
        {"infinite value", message(SYNC_SET_KEY, {be32(0), be32(0), be32(0x7F800000), {0}}), "finite"},
        {"row beyond int", message(SYNC_SET_ROW, {be32(0x80000000u)}), "beyond the rows"},
    };
    for (const auto& c : cases) {
        SyncMessage m;
        size_t used = 0;
        // Zeroed so that strstr has a terminated string to search even if the parser writes no
        // reason.
        char why[128] = {};
        EXPECT_EQ(sync_parse_message(c.bytes.data(), c.bytes.size(), 2, &m, &used, why, sizeof why), SYNC_PARSE_ERROR)
            << c.name;
        EXPECT_NE(std::strstr(why, c.says), nullptr) << c.name << ": " << why;
    }
}

TEST(SyncWire, DemoMessagesAreBigEndian) {
    // Larger than the 5 + 256 = 261 bytes the long name below would take, so that refusal is due
    // to the name's length and not to lack of room.
    uint8_t out[300];
    ASSERT_EQ(sync_encode_get_track("cam.x", out, sizeof out), 10u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10),
              (std::vector<uint8_t>{2, 0, 0, 0, 5, 'c', 'a', 'm', '.', 'x'}));
    ASSERT_EQ(sync_encode_set_row(0x0A0B0C0D, out, sizeof out), 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{3, 0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(sync_encode_get_track(std::string(256, 'a').c_str(), out, sizeof out), 0u);
    // A row message takes 5 bytes; with room for 4 the encoder returns 0.
    EXPECT_EQ(sync_encode_set_row(1, out, 4), 0u);
}

TEST(SyncAddress, HostAndPortOrTheDefaults) {
    // Digits alone are a port on the default host. The port follows the last colon, which is how
    // "::1:1338" splits into "::1" and 1338. 70000 is above the highest port, 65535.
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"", true, "127.0.0.1", 1338},         {"1400", true, "127.0.0.1", 1400},
        {"example:99", true, "example", 99},   {"::1:1338", true, "::1", 1338},
        {"host:", false, "", 0},               {":80", false, "", 0},
        {"70000", false, "", 0},               {"12ab", false, "", 0},
    };
    for (const auto& c : cases) {
        char host[64];
        int port = 0;
        EXPECT_EQ(sync_parse_address(c.text, host, sizeof host, &port), c.ok) << c.text;
        // After a refusal the outputs are not looked at; the host and port in those rows are only
        // fillers.
        if (c.ok) {
            EXPECT_STREQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(SyncConnection, GreetingMessagesInPiecesAndTheEditorGoing) {
    Listener editor;
    std::thread side([&] {
        const int s = ::accept(editor.socket, nullptr, nullptr);
        EXPECT_EQ(receive_exactly(s, std::strlen(kSyncDemoGreeting)), kSyncDemoGreeting);
        send_all(s, {'h', 'e', 'l', 'l', 'o', ',', ' ', 'd', 'e', 'm', 'o', '!'});
        // One message cut over two writes, then two at once.
        const auto key = message(SYNC_SET_KEY, {be32(0), be32(16), be32(float_bits(4.0f)), {1}});
        // The first 6 bytes are the command, the track and one byte of the row, so the cut falls
        // inside a number. The short sleep makes it likely that the 8 remaining bytes arrive in a
        // separate read.
        send_all(s, std::vector<uint8_t>(key.begin(), key.begin() + 6));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        send_all(s, std::vector<uint8_t>(key.begin() + 6, key.end()));
        // Holds 5 + 2 = 7 bytes in one write, so the receiver has to find where the first message
        // ends.
        auto two = message(SYNC_SET_ROW, {be32(40)});
        const auto pause = message(SYNC_PAUSE, {{1}});
        two.insert(two.end(), pause.begin(), pause.end());
        send_all(s, two);
        // What the demo says is read before the editor goes away.
        EXPECT_EQ(receive_exactly(s, 10), std::string("\x02\0\0\0\x05speed", 10));
        ::close(s);
    });
    SyncConnection c;
    ReadResult r = sync_connect(&c, "127.0.0.1", editor.port, 30000);
    ASSERT_TRUE(r.ok) << r.message;
    uint8_t ask[64];
    // The encoder's return value is the number of bytes to send: 1 + 4 + 5 = 10 for "speed", the
    // count the editor thread waits for.
    ASSERT_TRUE(sync_send(&c, ask, sync_encode_get_track("speed", ask, sizeof ask), &r));
    bool open = true;
    const std::vector<SyncMessage> got = receive_until(&c, 1, 3, &r, &open);
    ASSERT_EQ(got.size(), 3u) << r.message;
    EXPECT_EQ(got[0].command, SYNC_SET_KEY);
    EXPECT_EQ(got[0].row, 16u);
    EXPECT_EQ(got[0].value, 4.0f);
    EXPECT_EQ(got[1].command, SYNC_SET_ROW);
    EXPECT_EQ(got[1].row, 40u);
    EXPECT_TRUE(got[2].paused);
    // No fourth message is coming, so this call ends when the editor's close is noticed.
    receive_until(&c, 1, 1, &r, &open);
    EXPECT_FALSE(open);
    EXPECT_NE(std::strstr(r.message, "the editor has gone"), nullptr) << r.message;
    EXPECT_FALSE(sync_connected(c));
    side.join();
}

TEST(SyncConnection, NoEditorAWrongGreetingAndAMessageNotUnderstood) {
    int free_port;
    {
        // The listener lives only for this block. Its port was free a moment ago and has no
        // listener once the block ends.
        Listener closed;
        free_port = closed.port;
    }
    SyncConnection c;
    ReadResult r = sync_connect(&c, "127.0.0.1", free_port, 5000);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(std::strstr(r.message, "no editor listening at 127.0.0.1:"), nullptr) << r.message;

    Listener other;
    // Serves two connections in turn, matching the two sync_connect calls below. The first gets a
    // wrong answer of 12 bytes, as long as the right one. The second gets the right greeting with
    // two more bytes in the same write, so whatever follows the greeting must be kept for the
    // message parser.
    std::thread side([&] {
        int s = ::accept(other.socket, nullptr, nullptr);
        receive_exactly(s, std::strlen(kSyncDemoGreeting));
        send_all(s, {'H', 'T', 'T', 'P', '/', '1', '.', '1', ' ', '4', '0', '0'});
        ::close(s);
        s = ::accept(other.socket, nullptr, nullptr);
        receive_exactly(s, std::strlen(kSyncDemoGreeting));
        send_all(s, {'h', 'e', 'l', 'l', 'o', ',', ' ', 'd', 'e', 'm', 'o', '!', 9, 9});
        // Returns only when the demo's side closes. Nothing in the test closes c before the join,
        // so sync_receive itself has to end the connection after the bad command, or the join
        // would wait forever.
        receive_exactly(s, 1);  // until the demo closes
        ::close(s);
    });
    r = sync_connect(&c, "127.0.0.1", other.port, 30000);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(std::strstr(r.message, "not a sync editor"), nullptr) << r.message;
    r = sync_connect(&c, "127.0.0.1", other.port, 30000);
    ASSERT_TRUE(r.ok) << r.message;
    bool open = true;
    receive_until(&c, 1, 1, &r, &open);
    EXPECT_FALSE(open);
    EXPECT_NE(std::strstr(r.message, "command 9"), nullptr) << r.message;
    side.join();
}

TEST(SyncConnection, DialsWithoutWaiting) {
    Listener editor;
    // Written by the test's thread and read by the editor's, hence atomic. Until it is set, the
    // editor holds back its greeting.
    std::atomic<bool> answer{false};
    std::thread side([&] {
        const int s = ::accept(editor.socket, nullptr, nullptr);
        receive_exactly(s, std::strlen(kSyncDemoGreeting));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!answer && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        send_all(s, {'h', 'e', 'l', 'l', 'o', ',', ' ', 'd', 'e', 'm', 'o', '!'});
        receive_exactly(s, 1);  // until the demo closes
        ::close(s);
    });
    SyncConnection c;
    ReadResult r = sync_dial(&c, "127.0.0.1", editor.port);
    ASSERT_TRUE(r.ok) << r.message;
    // Until the editor answers, every step comes back at once, still under way.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (c.stage != SYNC_GREETING && std::chrono::steady_clock::now() < until)
        ASSERT_EQ(sync_dial_step(&c, 0, &r), SYNC_DIAL_PENDING);
    ASSERT_EQ(c.stage, SYNC_GREETING);
    // The editor is still silent, so each of these steps must report pending, with a wait of 0,
    // instead of blocking for the answer.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(sync_dial_step(&c, 0, &r), SYNC_DIAL_PENDING);
    EXPECT_FALSE(sync_connected(c));
    // Releases the editor's greeting; the steps from here on may wait up to 10 ms each.
    answer = true;
    SyncDial d = SYNC_DIAL_PENDING;
    while (d == SYNC_DIAL_PENDING && std::chrono::steady_clock::now() < until) d = sync_dial_step(&c, 10, &r);
    EXPECT_EQ(d, SYNC_DIAL_READY) << r.message;
    EXPECT_TRUE(sync_connected(c));
    // Has to come before the join, because the editor thread waits for this close before it
    // finishes.
    sync_close(&c);
    side.join();

    // A port nobody listens on: failed at once or on a later step.
    int free_port;
    {
        Listener closed;
        free_port = closed.port;
    }
    r = sync_dial(&c, "127.0.0.1", free_port);
    // A dial refused at once is already the final answer and must not be stepped further. Only one
    // still under way enters the loop, which keeps to the deadline set earlier in the test.
    d = r.ok ? SYNC_DIAL_PENDING : SYNC_DIAL_FAILED;
    while (d == SYNC_DIAL_PENDING && std::chrono::steady_clock::now() < until) d = sync_dial_step(&c, 10, &r);
    EXPECT_EQ(d, SYNC_DIAL_FAILED);
    EXPECT_NE(std::strstr(r.message, "no editor listening at 127.0.0.1:"), nullptr) << r.message;
    EXPECT_FALSE(sync_connected(c));
}

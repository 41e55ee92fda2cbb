// sync_socket.cpp - TCP to a sync editor, POSIX sockets, non-blocking.
#include "platform/sync_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Clamped at 0 because poll takes a negative timeout as waiting without limit.
int remaining_ms(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

bool sync_parse_address(const char* text, char* host, size_t host_size, int* port) {
    std::snprintf(host, host_size, "127.0.0.1");
    *port = kSyncDefaultPort;
    if (!text || !*text) return true;
    // Splitting at the last colon lets an IPv6 host through: "::1:1400" gives host "::1" and port
    // 1400.
    const char* colon = std::strrchr(text, ':');
    const char* port_text = text;
    if (colon) {
        const size_t length = size_t(colon - text);
        if (length == 0 || length >= host_size) return false;
        std::memcpy(host, text, length);
        host[length] = '\0';
        port_text = colon + 1;
    }
    char* stop = nullptr;
    const long p = std::strtol(port_text, &stop, 10);
    // Refuses an empty port as in "pc:", trailing characters as in "14x", and numbers outside 1 to
    // 65535.
    if (!*port_text || *stop || p < 1 || p > 65535) return false;
    *port = int(p);
    return true;
}

bool sync_connected(const SyncConnection& c) { return c.stage == SYNC_OPEN; }

// Can be called in any stage. The resolved address and peer name are left in place, so sync_dial
// can reuse them and later messages can still name the peer.
void sync_close(SyncConnection* c) {
    if (c->socket >= 0) ::close(c->socket);
    c->socket = -1;
    c->stage = SYNC_CLOSED;
    c->input_used = 0;
}

// Starts a connection without waiting for it; an ok result means only that the attempt is under
// way, and sync_dial_step carries it to SYNC_OPEN.
ReadResult sync_dial(SyncConnection* c, const char* host, int port) {
    sync_close(c);
    char peer[sizeof c->peer];
    std::snprintf(peer, sizeof peer, "%s:%d", host, port);
    // The lookup can block, so it is skipped when the same host and port are dialled again.
    if (c->address_size == 0 || std::strcmp(peer, c->peer) != 0) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        char port_text[16];
        std::snprintf(port_text, sizeof port_text, "%d", port);
        // Cleared before the lookup, so that a failure cannot leave an old address to be reused.
        // The peer name is stored only once an address has been kept.
        c->address_size = 0;
        if (getaddrinfo(host, port_text, &hints, &found) != 0 || !found)
            return read_failuref("sync: the editor's host \"%s\" is not known", host);
        if (found->ai_addrlen <= sizeof c->address) {
            std::memcpy(c->address, found->ai_addr, found->ai_addrlen);
            c->address_size = uint32_t(found->ai_addrlen);
            c->family = found->ai_family;
        }
        freeaddrinfo(found);
        if (c->address_size == 0) return read_failuref("sync: the address of \"%s\" is too long", host);
        std::memcpy(c->peer, peer, sizeof peer);
    }
    const int s = ::socket(c->family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return read_failuref("sync: no socket (%s)", std::strerror(errno));
    c->socket = s;
    c->stage = SYNC_CONNECTING;
    // A non-blocking connect normally reports EINPROGRESS, which is not a failure here.
    if (::connect(s, reinterpret_cast<const sockaddr*>(c->address), socklen_t(c->address_size)) != 0 &&
        errno != EINPROGRESS) {
        // Saved first, because closing the socket may overwrite errno.
        const int error = errno;
        sync_close(c);
        return read_failuref("sync: no editor listening at %s (%s)", peer, std::strerror(error));
    }
    return ReadResult{};
}

// Does as much of the handshake as fits in wait_ms and can be called again after
// SYNC_DIAL_PENDING: the stage and input_used hold the progress. Any failure closes the connection
// and puts the reason in *why.
SyncDial sync_dial_step(SyncConnection* c, int wait_ms, ReadResult* why) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    auto fail = [&](ReadResult r) {
        sync_close(c);
        *why = r;
        return SYNC_DIAL_FAILED;
    };
    if (c->stage == SYNC_OPEN) return SYNC_DIAL_READY;
    if (c->stage == SYNC_CLOSED) return fail(read_failure("sync: not connected"));
    if (c->stage == SYNC_CONNECTING) {
        pollfd p{c->socket, POLLOUT, 0};
        if (poll(&p, 1, remaining_ms(until)) != 1) return SYNC_DIAL_PENDING;
        int error = 0;
        socklen_t length = sizeof error;
        // The socket also becomes writable when connecting fails, so the outcome has to be read
        // from SO_ERROR.
        getsockopt(c->socket, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) return fail(read_failuref("sync: no editor listening at %s (%s)", c->peer, std::strerror(error)));
        const int one = 1;
        // Sends small messages at once instead of letting TCP hold them back to be combined.
        setsockopt(c->socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Moving the stage on before sending means a later call resumes at the answer and does not
        // send the greeting twice.
        c->stage = SYNC_GREETING;
        c->input_used = 0;
        ReadResult gone;
        if (!sync_send(c, reinterpret_cast<const uint8_t*>(kSyncDemoGreeting), std::strlen(kSyncDemoGreeting), &gone))
            return fail(gone);
    }
    // The editor's answer; only its bytes are read, what follows is the
    // first message.
    const size_t want = std::strlen(kSyncEditorGreeting);
    while (c->input_used < want) {
        pollfd p{c->socket, POLLIN, 0};
        if (poll(&p, 1, remaining_ms(until)) != 1) return SYNC_DIAL_PENDING;
        const ssize_t n = ::recv(c->socket, c->input + c->input_used, want - c->input_used, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) return fail(read_failuref("sync: the editor at %s closed the connection during the greeting", c->peer));
        c->input_used += size_t(n);
    }
    if (std::memcmp(c->input, kSyncEditorGreeting, want) != 0)
        return fail(read_failuref("sync: %s answered \"%.*s\", not \"%s\": not a sync editor", c->peer, int(want),
                                  reinterpret_cast<const char*>(c->input), kSyncEditorGreeting));
    // The greeting is dropped, so sync_receive starts with an empty buffer at the first message.
    c->input_used = 0;
    c->stage = SYNC_OPEN;
    return SYNC_DIAL_READY;
}

// Blocks until the greeting is done, a step fails or timeout_ms runs out, sharing one deadline
// among the steps.
ReadResult sync_connect(SyncConnection* c, const char* host, int port, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    ReadResult r = sync_dial(c, host, port);
    if (!r.ok) return r;
    for (;;) {
        const SyncDial d = sync_dial_step(c, remaining_ms(until), &r);
        if (d == SYNC_DIAL_READY) return ReadResult{};
        if (d == SYNC_DIAL_FAILED) return r;
        // A step can report pending early, for instance when a signal interrupts poll, so it is
        // retried while time remains.
        if (remaining_ms(until) > 0) continue;
        // Read before closing, which resets the stage; it decides which timeout message is given.
        const SyncStage stage = c->stage;
        sync_close(c);
        if (stage == SYNC_CONNECTING)
            return read_failuref("sync: no editor listening at %s (%s)", c->peer, std::strerror(ETIMEDOUT));
        return read_failuref("sync: the editor at %s did not answer the greeting within %d ms", c->peer, timeout_ms);
    }
}

bool sync_send(SyncConnection* c, const uint8_t* bytes, size_t size, ReadResult* why) {
    size_t sent = 0;
    while (sent < size && c->socket >= 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process. A short write is continued from the sent offset.
        const ssize_t n = ::send(c->socket, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The editor reads slowly: wait a little for room, then give up.
            pollfd p{c->socket, POLLOUT, 0};
            // The second applies to each wait, not to the whole send: once room appears, the next
            // full buffer gets a new one.
            if (poll(&p, 1, 1000) == 1) continue;
        }
        *why = read_failuref("sync: the editor has gone (%s)", n < 0 ? std::strerror(errno) : "closed");
        sync_close(c);
        return false;
    }
    return c->socket >= 0;
}

// True with a count of 0 means nothing complete has arrived yet; false means the connection is not
// open or has just been closed, with the reason in *why.
bool sync_receive(SyncConnection* c, uint32_t track_count, SyncMessage* messages, int capacity, int* count,
                  ReadResult* why) {
    *count = 0;
    if (c->stage != SYNC_OPEN) {
        *why = read_failure("sync: not connected");
        return false;
    }
    for (;;) {
        // Whole messages first, so the buffer always has room for the next.
        size_t at = 0;
        bool bad_next = false;
        while (*count < capacity) {
            size_t used = 0;
            char text[160];
            const SyncParse r = sync_parse_message(c->input + at, c->input_used - at, track_count,
                                                   &messages[*count], &used, text, sizeof text);
            if (r == SYNC_PARSE_NEED_MORE) break;
            // The bad bytes stay in the buffer. If two good messages precede them, this call
            // returns the two, and the next parses the bad one with a count of 0 and closes.
            if (r == SYNC_PARSE_ERROR && *count > 0) {  // reported by the next call
                bad_next = true;
                break;
            }
            if (r == SYNC_PARSE_ERROR) {
                *why = read_failuref("sync: %s; the connection is closed", text);
                sync_close(c);
                return false;
            }
            at += used;
            ++*count;
        }
        // Moves the unparsed tail to the front: with 20 bytes held and 13 used, 7 remain and the
        // next read appends after them. The regions can overlap, hence memmove.
        std::memmove(c->input, c->input + at, c->input_used - at);
        c->input_used -= at;
        // Returns before reading more, so messages beyond the capacity wait in the buffer for the
        // next call.
        if (bad_next || *count == capacity) return true;
        const ssize_t n = ::recv(c->socket, c->input + c->input_used, sizeof c->input - c->input_used, 0);
        if (n > 0) {
            c->input_used += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        // Messages that came before the end are handed out first; the next
        // call finds the end again.
        if (*count > 0) return true;
        *why = read_failuref("sync: the editor has gone (%s)", n < 0 ? std::strerror(errno) : "closed");
        sync_close(c);
        return false;
    }
}

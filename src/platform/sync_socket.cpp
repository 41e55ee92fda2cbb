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

int remaining_ms(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

bool sync_parse_address(const char* text, char* host, size_t host_size, int* port) {
    std::snprintf(host, host_size, "127.0.0.1");
    *port = kSyncDefaultPort;
    if (!text || !*text) return true;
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
    if (!*port_text || *stop || p < 1 || p > 65535) return false;
    *port = int(p);
    return true;
}

bool sync_connected(const SyncConnection& c) { return c.socket >= 0; }

void sync_close(SyncConnection* c) {
    if (c->socket >= 0) ::close(c->socket);
    c->socket = -1;
    c->input_used = 0;
}

ReadResult sync_connect(SyncConnection* c, const char* host, int port, int timeout_ms) {
    sync_close(c);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    char port_text[16];
    std::snprintf(port_text, sizeof port_text, "%d", port);
    if (getaddrinfo(host, port_text, &hints, &found) != 0 || !found)
        return read_failuref("sync: the editor's host \"%s\" is not known", host);
    int s = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (s < 0) {
        freeaddrinfo(found);
        return read_failuref("sync: no socket (%s)", std::strerror(errno));
    }
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    int error = 0;
    if (::connect(s, found->ai_addr, found->ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            if (poll(&p, 1, remaining_ms(until)) == 1) {
                socklen_t length = sizeof error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
            } else {
                error = ETIMEDOUT;
            }
        }
    }
    freeaddrinfo(found);
    if (error != 0) {
        ::close(s);
        return read_failuref("sync: no editor listening at %s:%d (%s)", host, port, std::strerror(error));
    }
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c->socket = s;
    ReadResult why;
    if (!sync_send(c, reinterpret_cast<const uint8_t*>(kSyncDemoGreeting), std::strlen(kSyncDemoGreeting), &why))
        return why;
    // The editor's answer, waited for at most the time left.
    const size_t want = std::strlen(kSyncEditorGreeting);
    char answer[32] = {};
    size_t got = 0;
    while (got < want) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, remaining_ms(until)) != 1) {
            sync_close(c);
            return read_failuref("sync: the editor at %s:%d did not answer the greeting within %d ms", host, port,
                                 timeout_ms);
        }
        const ssize_t n = ::recv(s, answer + got, want - got, 0);
        if (n <= 0) {
            sync_close(c);
            return read_failuref("sync: the editor at %s:%d closed the connection during the greeting", host, port);
        }
        got += size_t(n);
    }
    if (std::memcmp(answer, kSyncEditorGreeting, want) != 0) {
        sync_close(c);
        return read_failuref("sync: %s:%d answered \"%.*s\", not \"%s\": not a sync editor", host, port, int(want),
                             answer, kSyncEditorGreeting);
    }
    return ReadResult{};
}

bool sync_send(SyncConnection* c, const uint8_t* bytes, size_t size, ReadResult* why) {
    size_t sent = 0;
    while (sent < size && c->socket >= 0) {
        const ssize_t n = ::send(c->socket, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The editor reads slowly: wait a little for room, then give up.
            pollfd p{c->socket, POLLOUT, 0};
            if (poll(&p, 1, 1000) == 1) continue;
        }
        *why = read_failuref("sync: the editor has gone (%s)", n < 0 ? std::strerror(errno) : "closed");
        sync_close(c);
        return false;
    }
    return c->socket >= 0;
}

bool sync_receive(SyncConnection* c, uint32_t track_count, SyncMessage* messages, int capacity, int* count,
                  ReadResult* why) {
    *count = 0;
    if (c->socket < 0) {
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
        std::memmove(c->input, c->input + at, c->input_used - at);
        c->input_used -= at;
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

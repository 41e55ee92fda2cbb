/*
 * Reports changed files of one directory by draining inotify events through the buffer in
 * FileWatch. file_watch_next refills the buffer once used bytes are consumed, and otherwise steps
 * offset to the next record. Closing sets fd to -1, after which reading returns false and closing
 * again does nothing.
 */
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool file_watch_open(FileWatch* watch, const char* directory) {
    watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->fd < 0) {
        std::fprintf(stderr, "watch: inotify is not available (%s)\n", std::strerror(errno));
        return false;
    }
    const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE;
    if (inotify_add_watch(watch->fd, directory, mask) < 0) {
        std::fprintf(stderr, "watch: cannot watch %s (%s)\n", directory, std::strerror(errno));
        // Closed after the message is printed, since close may change errno.
        file_watch_close(watch);
        return false;
    }
    watch->used = watch->offset = 0;
    return true;
}

bool file_watch_next(FileWatch* watch, char* name) {
    if (watch->fd < 0) return false;
    for (;;) {
        if (watch->offset >= watch->used) {
            const ssize_t got = read(watch->fd, watch->buffer, sizeof watch->buffer);
            if (got <= 0) return false;  // nothing waits (EAGAIN) or the watch broke
            watch->used = static_cast<int>(got);
            watch->offset = 0;
        }
        inotify_event event;
        // Copied out rather than read through a cast pointer, so the record's alignment does not
        // matter.
        std::memcpy(&event, watch->buffer + watch->offset, sizeof event);
        const char* event_name = watch->buffer + watch->offset + sizeof(inotify_event);
        // Advanced before the checks below, so a skipped record is not met again.
        watch->offset += static_cast<int>(sizeof(inotify_event) + event.len);
        if (event.len == 0 || (event.mask & IN_ISDIR)) continue;
        // The kernel pads the name with zeros, so event.len can exceed its real length.
        const size_t length = strnlen(event_name, event.len);
        if (length + 1 > size_t(kWatchNameCapacity)) continue;
        std::memcpy(name, event_name, length);
        name[length] = '\0';
        return true;
    }
}

void file_watch_close(FileWatch* watch) {
    if (watch->fd >= 0) close(watch->fd);
    watch->fd = -1;
}

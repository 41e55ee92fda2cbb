// The data directory's changes in the browser: the page (web/page.js, in
// its ?dev mode) asks the server for the data files' dates, fetches a file
// whose date changed into the page's file system, then names it here.
#include "platform/file_watch.h"

#include <emscripten/emscripten.h>

#include <cstring>

namespace {
constexpr int kQueued = 32;
char g_names[kQueued][kWatchNameCapacity];
int g_first = 0, g_count = 0;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void mg_web_file_written(const char* name) {
    const size_t length = std::strlen(name);
    if (length + 1 > size_t(kWatchNameCapacity) || g_count == kQueued) return;
    std::memcpy(g_names[(g_first + g_count) % kQueued], name, length + 1);
    ++g_count;
}

bool file_watch_open(FileWatch* watch, const char*) {
    watch->fd = 0;
    return true;
}

bool file_watch_next(FileWatch* watch, char* name) {
    if (watch->fd < 0 || g_count == 0) return false;
    std::memcpy(name, g_names[g_first], kWatchNameCapacity);
    g_first = (g_first + 1) % kQueued;
    --g_count;
    return true;
}

void file_watch_close(FileWatch* watch) { watch->fd = -1; }

// file_watch.h - tells which files of one directory were written, through
// inotify, without blocking.
//
//   FileWatch watch;
//   if (!file_watch_open(&watch, ".")) ...;          // reason on stderr
//   char name[kWatchNameCapacity];
//   while (file_watch_next(&watch, name)) ...;       // each finished write
//   file_watch_close(&watch);
//
// A file counts as written when a writer closes it, when it is moved into
// the directory (editors that save by renaming) or removed.
// Names longer than the capacity are skipped. In the browser the page
// names the files it fetched again (platform/web/file_watch.cpp).
#pragma once

constexpr int kWatchNameCapacity = 256;
constexpr int kWatchBufferBytes = 16384;

struct FileWatch {
    int fd = -1;
    int used = 0;   // bytes of buffer read but not yet handed out
    int offset = 0;
    alignas(8) char buffer[kWatchBufferBytes];
};

bool file_watch_open(FileWatch* watch, const char* directory);
// Copies the next changed name into name; false when none waits.
bool file_watch_next(FileWatch* watch, char* name);
void file_watch_close(FileWatch* watch);

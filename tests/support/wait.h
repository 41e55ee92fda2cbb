// wait.h - waiting on a condition in a test, with a generous limit.
//
//   if (!wait_until([] { return music_position_seconds() > 0.0; }, 60,
//                   "Music.Plays", "the music's position to pass 0")) ...
//
// A busy machine (a parallel build, the sanitizers, two cores) makes
// anything slow: tests wait for what they need rather than for a fixed
// time. When the limit runs out, the test's name and what it waited for
// go to standard error, so a failure in a child process says why.
#pragma once

#include <chrono>
#include <cstdio>
#include <thread>

template <typename Condition>
bool wait_until(Condition condition, int limit_seconds, const char* test, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "%s: gave up after %d s waiting for %s\n", test, limit_seconds, what);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// message.h - the one way the system reports a message and ends, and the
// outcome record the readers hand back instead of ending.
//
// message_and_exit(text) writes the text to standard error, shows it in a
// box titled "QZ-Debug" when a display is available, then ends the process:
// exit code 1 for errors (the default), 0 for the normal end reports (the
// frame rate, the F5 position).
//
// The readers of files (pictures, scenes, side files) never end the
// process: they return a ReadResult, ok or the message the show prints.
// The show's set-up passes it to exit_on_failure; tools and a player that
// reloads report it and go on.
//
//   const ReadResult read = loadscene_3DS(scene, "SCENA1.3DS");
//   exit_on_failure(read);          // the show
//   if (!read.ok) std::puts(read.message);   // a tool
#pragma once

#include <cstddef>

constexpr int kExitError = 1;
constexpr int kExitNormal = 0;

[[noreturn]] void message_and_exit(const char* text, int exit_code = kExitError);

constexpr size_t kReadMessageCapacity = 512;  // longer messages are cut

struct ReadResult {
    bool ok = true;
    bool missing = false;  // the file could not be opened (message says so)
    char message[kReadMessageCapacity] = {};
};

// A failure with the text (cut to fit).
ReadResult read_failure(const char* text);
ReadResult read_failuref(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The failure with a line before its message that names what it is about
// (a file, a scene): "SCENA2 (SCENA2.Q3D):\nSceneEffect::setup: ...". The
// message's own text stays whole after it (cut at the end when it must
// be). An ok result comes back unchanged.
ReadResult read_failure_about(const ReadResult& result, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Records a failure in *result unless it already holds one: the first
// failure is the one to report, later ones follow from it.
void read_fail(ReadResult* result, const char* text);

// message_and_exit(result.message) when the result is a failure.
void exit_on_failure(const ReadResult& result);

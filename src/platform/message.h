// message.h - the one way the system reports a message and ends.
//
// message_and_exit(text) writes the text to standard error, shows it in a
// box titled "QZ-Debug" when a display is available, then ends the process:
// exit code 1 for errors (the default), 0 for the normal end reports (the
// frame rate, the F5 position).
//
// Programs that must survive an error (fuzz targets, tools probing files)
// install a fatal handler; it is called instead of ending the process and
// must not return (it throws or jumps).
#pragma once

constexpr int kExitError = 1;
constexpr int kExitNormal = 0;

[[noreturn]] void message_and_exit(const char* text, int exit_code = kExitError);

using FatalHandler = void (*)(const char* text, int exit_code);

// Installs a handler (null restores the default); returns the previous one.
FatalHandler set_fatal_handler(FatalHandler handler);

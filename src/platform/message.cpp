/*
 * Carries failures as values until exit_on_failure turns one into the end of the process. The
 * read_failure functions build or extend a ReadResult, and message_and_exit prints, shows the box
 * and leaves.
 */
#include "platform/message.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/message_box.h"

void message_and_exit(const char* text, int exit_code) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    // _Exit need not flush stdio, so both streams are flushed here, before the box waits for the
    // user.
    std::fflush(stderr);
    std::fflush(stdout);
    message_box_show("QZ-Debug", text);
    // The music thread may still be running: leave without static destructors.
    std::_Exit(exit_code);
}

ReadResult read_failure(const char* text) {
    ReadResult result;
    read_fail(&result, text);
    return result;
}

ReadResult read_failuref(const char* format, ...) {
    ReadResult result;
    result.ok = false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(result.message, sizeof result.message, format, args);
    va_end(args);
    return result;
}

ReadResult read_failure_about(const ReadResult& result, const char* format, ...) {
    if (result.ok) return result;
    // Copying the whole result keeps its missing flag.
    ReadResult about = result;
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(about.message, sizeof about.message, format, args);
    va_end(args);
    // vsnprintf returns the uncut length. With 512 bytes, a heading of 510 leaves room for just
    // the newline and terminator; from 511 on nothing is appended.
    if (length >= 0 && size_t(length) + 1 < sizeof about.message)
        std::snprintf(about.message + length, sizeof about.message - size_t(length), "\n%s", result.message);
    return about;
}

void read_fail(ReadResult* result, const char* text) {
    if (!result->ok) return;
    result->ok = false;
    std::snprintf(result->message, sizeof result->message, "%s", text);
}

void exit_on_failure(const ReadResult& result) {
    if (!result.ok) message_and_exit(result.message);
}

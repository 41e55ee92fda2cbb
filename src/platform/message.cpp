#include "platform/message.h"

#include <cstdio>
#include <cstdlib>

#include "platform/message_box.h"

namespace {
FatalHandler g_fatal_handler = nullptr;
}

FatalHandler set_fatal_handler(FatalHandler handler) {
    FatalHandler previous = g_fatal_handler;
    g_fatal_handler = handler;
    return previous;
}

void message_and_exit(const char* text, int exit_code) {
    if (g_fatal_handler) {
        g_fatal_handler(text, exit_code);
        std::abort();  // a handler that returns breaks the contract
    }
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    message_box_show("QZ-Debug", text);
    // The music thread may still be running: leave without static destructors.
    std::_Exit(exit_code);
}

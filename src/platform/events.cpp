/*
 * Feeds the shell's message queue from SDL on demand. events_get goes through events_peek, which
 * polls SDL only while the queue is empty, so messages already posted are handed out before newer
 * SDL input is looked at. Each polled event passes through translate, and those it has no message
 * for are dropped.
 */
#include "platform/events.h"

#include <SDL.h>

#include "platform/message_queue.h"

namespace {

bool translate(const SDL_Event& e, Message* out) {
    switch (e.type) {
    case SDL_QUIT:
        *out = Message{MSG_CLOSE};
        return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            *out = Message{MSG_CLOSE};
            return true;
        // data1 and data2 are the new width and height; the 0 before them fills the key field.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            *out = Message{MSG_SIZE, 0, e.window.data1, e.window.data2};
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            *out = Message{MSG_PAINT};
            return true;
        case SDL_WINDOWEVENT_ENTER:
            *out = Message{MSG_SETCURSOR};
            return true;
        default:
            return false;
        }
    case SDL_MOUSEMOTION:
        *out = Message{MSG_SETCURSOR};
        return true;
    case SDL_KEYDOWN:
        *out = Message{MSG_KEYDOWN, virtual_key_of(e.key.keysym.sym)};
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        *out = Message{MSG_LBUTTONDOWN};
        return true;
    default:
        return false;
    }
}

}  // namespace

// Letters map to their capital's code whether or not Shift is held: SDLK_c gives 'A' + 2 = 67. The
// function keys are consecutive in SDL, so F5 gives 112 + 4 = 116.
int virtual_key_of(int k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return 112 + (k - SDLK_F1);
    switch (k) {
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: return 13;
    case SDLK_SPACE: return 32;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_COMMA: return 188;
    case SDLK_PERIOD: return 190;
    default: return 0;
    }
}

bool events_peek() {
    if (!message_queue_empty()) return true;
    // Asked after the queue, so messages posted before video starts are still found.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event e;
    // Stops at the first event that yields a message and leaves the rest with SDL.
    while (message_queue_empty() && SDL_PollEvent(&e)) {
        Message m;
        if (translate(e, &m)) events_post(m);
    }
    return !message_queue_empty();
}

Message events_get() {
    if (!events_peek()) return Message{};
    return message_queue_take();
}

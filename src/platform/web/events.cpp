// The browser's event source: the page's key and click handlers post
// into the queue through mg_web_post (web/page.js).
#include "platform/events.h"

#include <emscripten/emscripten.h>

#include "platform/message_queue.h"

extern "C" EMSCRIPTEN_KEEPALIVE void mg_web_post(int kind, int key) {
    if (kind != MSG_KEYDOWN && kind != MSG_LBUTTONDOWN && kind != MSG_CLOSE) return;
    events_post(Message{static_cast<MessageKind>(kind), virtual_key_of(key)});
}

// DOM key codes are the Windows virtual-key numbers for the keys we use.
int virtual_key_of(int key_code) {
    if (key_code >= 'A' && key_code <= 'Z') return key_code;
    if (key_code >= '0' && key_code <= '9') return key_code;
    if (key_code >= 112 && key_code <= 123) return key_code;  // F1 .. F12
    switch (key_code) {
    case 8: case 9: case 13: case 27: case 32: case 33: case 34: case 36: case 37: case 38: case 39:
    case 40: case 188: case 190:
        return key_code;
    default:
        return 0;
    }
}

bool events_peek() { return !message_queue_empty(); }

Message events_get() { return message_queue_take(); }

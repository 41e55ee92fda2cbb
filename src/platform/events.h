// events.h - the message queue the shell works from.
//
// SDL's events become the few messages the shell acts on, with Windows
// virtual-key numbers for keys (Escape 27, F5 116, F12 123, comma 188). Events that
// arrive while nothing reads the queue (during set-up) wait in it.
//
//   if (events_peek()) { Message m = events_get(); window_proc(m); }
//   events_post(Message{MSG_CLOSE});
#pragma once

enum MessageKind {
    MSG_NONE,
    MSG_CLOSE,
    MSG_DESTROY,
    MSG_SIZE,        // width, height: the new client size
    MSG_PAINT,
    MSG_SETCURSOR,
    MSG_KEYDOWN,     // key: virtual-key number, 0 for keys without one
    MSG_LBUTTONDOWN,
};

struct Message {
    MessageKind kind = MSG_NONE;
    int key = 0;
    int width = 0;
    int height = 0;
};

constexpr int VK_ESCAPE_KEY = 27;
constexpr int VK_F5_KEY = 116;
constexpr int VK_F12_KEY = 123;
constexpr int VK_TAB_KEY = 9;
constexpr int VK_SPACE_KEY = 32;
constexpr int VK_PRIOR_KEY = 33;  // Page Up
constexpr int VK_NEXT_KEY = 34;   // Page Down
constexpr int VK_HOME_KEY = 36;
constexpr int VK_LEFT_KEY = 37;
constexpr int VK_RIGHT_KEY = 39;
constexpr int VK_COMMA_KEY = 188;
constexpr int VK_PERIOD_KEY = 190;

// True when a message waits (reads SDL's queue when ours is empty).
bool events_peek();
// The oldest waiting message; MSG_NONE when there is none.
Message events_get();
// Appends a message to the queue.
void events_post(Message message);
// Drops every waiting message of our own queue (tests).
void events_clear();

// The virtual-key number of an SDL key code, 0 when it has none.
int virtual_key_of(int sdl_keycode);

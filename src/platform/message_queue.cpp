/*
 * Keeps waiting messages in a fixed ring shared through one global: posting writes behind the
 * newest, taking advances head.
 */
#include "platform/message_queue.h"

namespace {

constexpr int kQueueCapacity = 256;

struct MessageQueue {
    Message items[kQueueCapacity];
    int head = 0;
    int count = 0;
};

MessageQueue g_queue;

}  // namespace

bool message_queue_empty() { return g_queue.count == 0; }

Message message_queue_take() {
    if (g_queue.count == 0) return Message{};
    const Message m = g_queue.items[g_queue.head];
    g_queue.head = (g_queue.head + 1) % kQueueCapacity;
    --g_queue.count;
    return m;
}

void events_post(Message message) {
    if (g_queue.count == kQueueCapacity) return;  // a full queue drops input
    // The ring wraps: with head 255 and count 2, the next message lands in slot 1.
    g_queue.items[(g_queue.head + g_queue.count) % kQueueCapacity] = message;
    ++g_queue.count;
}

void events_clear() { g_queue = MessageQueue{}; }

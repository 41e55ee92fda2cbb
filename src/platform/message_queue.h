// message_queue.h - the queue behind events.h, the same for every event
// source (SDL's, the browser page's). events_post and events_clear are
// defined with it; each source defines events_peek and events_get on top.
#pragma once

#include "platform/events.h"

bool message_queue_empty();
// The oldest message, taken off the queue; MSG_NONE when it is empty.
Message message_queue_take();

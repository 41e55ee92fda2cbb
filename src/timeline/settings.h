// settings.h - start-up settings fixed at build time.
#pragma once

struct Settings {
    bool fullscreen;     // full screen (true) or a centred window
    int priority_class;  // 32: normal priority (left as it is)
    int buffer_width;    // frame buffer size
    int buffer_height;
    int screen_width;    // display mode or window client size; a window's
    int screen_height;   // resize stores the new client size here
};

extern Settings g_settings;

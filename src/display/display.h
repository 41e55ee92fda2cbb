// display.h - the frame buffer and its presentation.
//
//   display_init(main_window(), 320, 240, 320, 240, 32, true);
//   ... draw into g_display.frame_buffer ...
//   display_present(g_settings.screen_width, g_settings.screen_height);
//   display_release();
//
// A failed set-up step ends the program with
// "QZ-DX Error: " + call name + " - " + error name.
#pragma once

#include "display/canvas.h"
#include "platform/presentation.h"

struct Display {
    Presentation presentation;
    SDL_Window* window = nullptr;
    bool ready = false;
    Canvas* frame_buffer = nullptr;  // owned
};

extern Display g_display;

void display_init(SDL_Window* window, int screen_width, int screen_height, int buffer_width,
                  int buffer_height, int bits_per_pixel, bool fullscreen);
// Only the frame buffer, for runs that draw without a screen (tests, offline).
void display_init_offscreen(int buffer_width, int buffer_height);
void display_present(int out_width, int out_height);
void display_release();

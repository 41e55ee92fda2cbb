// window.h - the main window on SDL.
//
// window_create() initialises SDL video when needed and opens the window:
// full screen at the desktop size, or a window centred on the desktop whose
// client area is client_width x client_height. It returns null when no
// window can be made (no display); the reason goes to standard error.
#pragma once

struct SDL_Window;

// Starts SDL video; false when there is no display. SDL's headless
// drivers count only when SDL_VIDEODRIVER names them.
bool video_start();

SDL_Window* window_create(const char* title, const char* class_name, bool fullscreen,
                          int client_width, int client_height);
void window_destroy(SDL_Window* window);

// The window that owns message boxes; null when there is none.
SDL_Window* main_window();
void set_main_window(SDL_Window* window);

// Shows or hides the pointer over the window.
void window_show_pointer(bool show);

// True when SDL video runs on a driver that puts pictures on a real screen
// (not the dummy or offscreen drivers used by headless runs).
bool video_on_real_display();

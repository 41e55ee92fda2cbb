/*
 * Keeps the main window's pointer and wraps SDL's video start, window creation and cursor.
 * window_create starts video itself, so callers need not call video_start first. video_start
 * relies on video_on_real_display, which can judge the driver only after SDL has picked one.
 */
#include "platform/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
SDL_Window* g_main_window = nullptr;
}

SDL_Window* main_window() { return g_main_window; }
void set_main_window(SDL_Window* window) { g_main_window = window; }

bool video_start() {
    // Video already running is accepted without judging its driver again.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video: no display (%s)\n", SDL_GetError());
        return false;
    }
    // SDL falls back to its headless drivers when no display exists; they
    // count only when asked for by name.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!video_on_real_display() && !(asked && *asked)) {
        std::fprintf(stderr, "video: no display (no X11 or Wayland server; "
                             "set SDL_VIDEODRIVER=offscreen to run headless)\n");
        // Undoes the start made above; otherwise the next call would find video initialised and
        // return true.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

SDL_Window* window_create(const char* title, const char* class_name, bool fullscreen,
                          int client_width, int client_height) {
    // The window class name of X11 and Wayland, unless the user set one.
    setenv("SDL_VIDEO_X11_WMCLASS", class_name, 0);
    // The last argument, 0, keeps a value already in the environment. These names are set before
    // video_start so that they are in place when SDL starts its driver.
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", class_name, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, class_name);
    if (!video_start()) return nullptr;
    SDL_Window* window;
    if (fullscreen) {
        // With the desktop kind of full screen SDL covers the desktop at its current size, so the
        // client size given does not change the display mode.
        window = SDL_CreateWindow(title, 0, 0, client_width, client_height,
                                  SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP);
    } else {
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  client_width, client_height, SDL_WINDOW_RESIZABLE);
    }
    if (!window) std::fprintf(stderr, "window: cannot create the window (%s)\n", SDL_GetError());
    return window;
}

void window_destroy(SDL_Window* window) {
    if (window) SDL_DestroyWindow(window);
    // Only the pointer's value is compared. Clearing it keeps main_window() from handing out a
    // destroyed window.
    if (window == g_main_window) g_main_window = nullptr;
}

void window_show_pointer(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool video_on_real_display() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

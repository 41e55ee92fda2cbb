// The main window in the browser is the page's canvas: always there.
#include "platform/window.h"

#include <emscripten/emscripten.h>

namespace {
SDL_Window* g_main_window = nullptr;
char g_canvas_token;  // stands for the canvas where a window pointer is asked for
}  // namespace

bool video_start() { return true; }

SDL_Window* window_create(const char*, const char*, bool, int, int) {
    return reinterpret_cast<SDL_Window*>(&g_canvas_token);
}

void window_destroy(SDL_Window*) {}

SDL_Window* main_window() { return g_main_window; }
void set_main_window(SDL_Window* window) { g_main_window = window; }

EM_JS(void, mg_web_show_pointer, (int show), {
    if (Module.canvas) Module.canvas.style.cursor = show ? 'auto' : 'none';
});

void window_show_pointer(bool show) { mg_web_show_pointer(show ? 1 : 0); }

bool video_on_real_display() { return true; }

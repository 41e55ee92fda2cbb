/*
 * Keeps the one shared Display and carries its frame buffer to the window. display_init runs the
 * presentation steps in a fixed order, hands each result to report_dd and sets ready last, after
 * the final step. Drawing without a screen needs just display_init_offscreen, which display_init
 * also uses.
 */
#include "display/display.h"

Display g_display;

void display_init(SDL_Window* window, int screen_width, int screen_height, int buffer_width,
                  int buffer_height, int bits_per_pixel, bool fullscreen) {
    (void)bits_per_pixel;  // the output converts whatever the screen depth
    Display& d = g_display;
    d.window = window;
    report_dd(present_open_video(), "DirectDrawCreate");
    report_dd(present_attach_window(&d.presentation, window), "QueryInterface");
    report_dd(present_set_cooperation(&d.presentation, fullscreen), "SetCooperativeLevel");
    if (fullscreen)
        report_dd(present_set_mode(&d.presentation, screen_width, screen_height),
                  "SetDisplayMode FAILED");
    report_dd(present_create_renderer(&d.presentation), "CreateSurface (primary)");
    report_dd(present_describe_output(&d.presentation), "primary surface -> GetSurfaceDesc");
    display_init_offscreen(buffer_width, buffer_height);
    report_dd(present_create_buffer(&d.presentation, buffer_width, buffer_height),
              "CreateSurface (buffer)");
    d.ready = true;
}

void display_init_offscreen(int buffer_width, int buffer_height) {
    Display& d = g_display;
    // A later call keeps the first buffer at its first size and just clears it.
    if (!d.frame_buffer) {
        d.frame_buffer = new Canvas;
        canvas_allocate(d.frame_buffer, buffer_width, buffer_height);
    }
    canvas_clear(d.frame_buffer, 0);
}

void display_present(int out_width, int out_height) {
    Display& d = g_display;
    if (!d.frame_buffer) return;
    present_frame(&d.presentation, d.frame_buffer->bits, d.frame_buffer->width,
                  d.frame_buffer->height, out_width, out_height);
}

void display_release() {
    Display& d = g_display;
    d.ready = false;
    // The frame buffer stays allocated, so a later display_init finds it and reuses it.
    present_release(&d.presentation);
}

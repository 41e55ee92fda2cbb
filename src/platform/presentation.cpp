/*
 * Sets up an SDL window, renderer and streaming texture step by step, then shows a 32-bit frame
 * buffer through them. The steps share one Presentation: attaching the window comes before the
 * mode and the renderer, and the renderer before the texture. The mode step decides whether the
 * picture must be stretched, and present_frame reads that choice for each frame. Failing SDL steps
 * go through one helper that prints SDL's error and hands back the caller's code.
 */
#include "platform/presentation.h"

#include <SDL.h>

#include <cstdio>

#include "platform/window.h"

namespace {

DisplayResult fail(DisplayResult code, const char* step) {
    std::fprintf(stderr, "display: %s failed (%s)\n", step, SDL_GetError());
    return code;
}

}  // namespace

DisplayResult present_open_video() {
    return video_start() ? kDisplayOk : DDERR_NODIRECTDRAWHW;
}

DisplayResult present_attach_window(Presentation* p, SDL_Window* window) {
    if (!window) {
        // Sets SDL's error text by hand, because fail prints that and no SDL call has failed here.
        SDL_SetError("there is no main window");
        return fail(DDERR_NOHWND, "window");
    }
    p->window = window;
    return kDisplayOk;
}

DisplayResult present_set_cooperation(Presentation* p, bool fullscreen) {
    p->fullscreen = fullscreen;
    if (!fullscreen) return kDisplayOk;
    SDL_RaiseWindow(p->window);
    return kDisplayOk;
}

DisplayResult present_set_mode(Presentation* p, int width, int height) {
    const int display = SDL_GetWindowDisplayIndex(p->window);
    SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
    SDL_DisplayMode closest;
    // SDL may offer a larger mode as the closest, so the size is compared exactly before
    // switching.
    if (display >= 0 && SDL_GetClosestDisplayMode(display, &wanted, &closest) &&
        closest.w == width && closest.h == height &&
        SDL_SetWindowDisplayMode(p->window, &closest) == 0 &&
        SDL_SetWindowFullscreen(p->window, SDL_WINDOW_FULLSCREEN) == 0) {
        p->fill_output = false;
        return kDisplayOk;
    }
    // No mode of that size: desktop full screen, the picture stretched.
    if (SDL_SetWindowFullscreen(p->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return fail(DDERR_INVALIDMODE, "full-screen mode");
    p->fill_output = true;
    return kDisplayOk;
}

DisplayResult present_create_renderer(Presentation* p) {
    // Must precede texture creation, as SDL reads this hint when a texture is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: 1:1 stays exact
    p->renderer = SDL_CreateRenderer(p->window, -1, 0);
    // Falls back to the software renderer when no default one can be created.
    if (!p->renderer) p->renderer = SDL_CreateRenderer(p->window, -1, SDL_RENDERER_SOFTWARE);
    if (!p->renderer) return fail(DDERR_NODIRECTDRAWHW, "renderer creation");
    return kDisplayOk;
}

DisplayResult present_describe_output(Presentation* p) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(p->renderer, &info) != 0) return fail(DDERR_GENERIC, "renderer query");
    return kDisplayOk;
}

DisplayResult present_create_buffer(Presentation* p, int width, int height) {
    // 0x00RRGGBB words: the fourth byte is ignored by this format.
    p->texture = SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!p->texture) return fail(dd_facility_code(510), "buffer texture");
    return kDisplayOk;
}

void present_frame(Presentation* p, const void* pixels, int width, int height,
                   int out_width, int out_height) {
    if (!p->renderer || !p->texture) return;
    // The pitch is in bytes, four per pixel: a 640-pixel row is 2560.
    SDL_UpdateTexture(p->texture, nullptr, pixels, width * 4);
    int output_w = 0, output_h = 0;
    SDL_GetRendererOutputSize(p->renderer, &output_w, &output_h);
    SDL_Rect destination{0, 0, out_width, out_height};
    if (p->fill_output || p->fullscreen) {
        destination = SDL_Rect{0, 0, output_w, output_h};
    } else {
        int window_w = 0, window_h = 0;
        SDL_GetWindowSize(p->window, &window_w, &window_h);
        if (window_w > 0 && window_h > 0 && (window_w != output_w || window_h != output_h)) {
            // High-density output: scale window units to output pixels.
            destination.w = out_width * output_w / window_w;
            // Multiplying first keeps fractional scales: height 480 with a 480-unit window and 720
            // output pixels gives 720, while dividing first would give 480.
            destination.h = out_height * output_h / window_h;
        }
    }
    (void)height;
    SDL_RenderClear(p->renderer);
    SDL_RenderCopy(p->renderer, p->texture, nullptr, &destination);
    SDL_RenderPresent(p->renderer);
}

void present_release(Presentation* p) {
    // The texture goes first, because destroying a renderer also frees its textures. The nulls
    // make a second release harmless and present_frame return early.
    if (p->texture) SDL_DestroyTexture(p->texture);
    p->texture = nullptr;
    if (p->renderer) SDL_DestroyRenderer(p->renderer);
    p->renderer = nullptr;
}

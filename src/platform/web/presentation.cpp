// Presentation into the page's <canvas>: the frame buffer (0x00RRGGBB)
// becomes RGBA bytes once per frame and the page puts them on a canvas of
// the buffer's size, which CSS scales by a whole number (web/page.js).
#include "platform/presentation.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

namespace {
std::vector<uint8_t> g_rgba;  // sized once, in present_create_buffer
}  // namespace

EM_JS(void, mg_web_put_frame, (const uint8_t* rgba, int width, int height), {
    if (Module.mgPutFrame) Module.mgPutFrame(rgba, width, height);
});

DisplayResult present_open_video() { return 0; }
DisplayResult present_attach_window(Presentation*, SDL_Window*) { return 0; }
DisplayResult present_set_cooperation(Presentation* p, bool fullscreen) {
    p->fullscreen = fullscreen;
    return 0;
}
DisplayResult present_set_mode(Presentation*, int, int) { return 0; }
DisplayResult present_create_renderer(Presentation*) { return 0; }
DisplayResult present_describe_output(Presentation*) { return 0; }
DisplayResult present_create_buffer(Presentation*, int width, int height) {
    g_rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    return 0;
}

void present_frame(Presentation*, const void* pixels, int width, int height, int, int) {
    if (g_rgba.size() != static_cast<size_t>(width) * height * 4) return;
    const uint32_t* in = static_cast<const uint32_t*>(pixels);
    uint8_t* out = g_rgba.data();
    for (int i = 0; i < width * height; ++i, out += 4) {
        const uint32_t c = in[i];
        out[0] = static_cast<uint8_t>(c >> 16);
        out[1] = static_cast<uint8_t>(c >> 8);
        out[2] = static_cast<uint8_t>(c);
    }
    mg_web_put_frame(g_rgba.data(), width, height);
}

void present_release(Presentation*) {}

// Presentation into the page's <canvas>: the frame buffer (0x00RRGGBB)
// becomes RGBA bytes once per frame and the page puts them on a canvas of
// the buffer's size, which CSS scales by a whole number (web/page.js).
// The player's overlay (0xAARRGGBB, the buffer's size) is blended in on
// the way; scaling comes after, so it lies over the picture as the native
// renderer lays it over the scaled one.
#include "platform/presentation.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

namespace {
std::vector<uint32_t> g_rgba;  // a pixel a word; sized once, in present_create_buffer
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
    g_rgba.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    return 0;
}

namespace {

struct NoOverlay {
    static uint32_t pixel(uint32_t c, const uint32_t*, int) { return c; }
};

// out = overlay * a + picture * (1 - a), per channel, rounded.
struct BlendOverlay {
    static uint32_t pixel(uint32_t c, const uint32_t* overlay, int i) {
        const uint32_t o = overlay[i];
        const uint32_t a = o >> 24, keep = 255 - a;
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t v = (((o >> shift) & 255) * a + ((c >> shift) & 255) * keep + 127) / 255;
            out |= v << shift;
        }
        return out;
    }
};

// A word at a time: the bytes R, G, B, 255 in memory order (little-endian
// words 0xFFBBGGRR), which the compiler does four pixels a round.
template <class Overlay>
void to_rgba(const uint32_t* in, const uint32_t* overlay, int count, uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const uint32_t c = Overlay::pixel(in[i], overlay, i);
        out[i] = 0xFF000000u | (c & 0x0000FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
    }
}

}  // namespace

void present_frame(Presentation* p, const void* pixels, int width, int height, int, int) {
    if (g_rgba.size() != static_cast<size_t>(width) * height) return;
    const uint32_t* in = static_cast<const uint32_t*>(pixels);
    const uint32_t* overlay = static_cast<const uint32_t*>(p->overlay);
    if (overlay) to_rgba<BlendOverlay>(in, overlay, width * height, g_rgba.data());
    else to_rgba<NoOverlay>(in, nullptr, width * height, g_rgba.data());
    mg_web_put_frame(reinterpret_cast<const uint8_t*>(g_rgba.data()), width, height);
}

void present_set_overlay(Presentation* p, const void* pixels) { p->overlay = pixels; }

// The page's canvas is read back by the page itself, not through here.
bool present_read_output(Presentation*, uint32_t*, int, int* width, int* height) {
    *width = *height = 0;
    return false;
}

void present_release(Presentation*) {}

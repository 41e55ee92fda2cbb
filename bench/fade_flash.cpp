// One frame of the fade and of the flash over the 320x240 frame buffer,
// beside a plain copy of it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/canvas.h"
#include "effects/fade_flash.h"
#include "effects/packed.h"

namespace {

Canvas& frame() {
    static Canvas c = [] {
        Canvas f;
        canvas_allocate(&f, 320, 240);
        canvas_clear(&f, 0x80);
        return f;
    }();
    return c;
}

void BM_CopyFrameBuffer(benchmark::State& state) {
    static Canvas other = [] {
        Canvas f;
        canvas_allocate(&f, 320, 240);
        return f;
    }();
    for (auto _ : state) {
        std::memcpy(other.pixels, frame().pixels, 320 * 240 * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrameBuffer);

void BM_Fade(benchmark::State& state) {
    FadeEffect fade;
    fade.set_target(&frame());
    for (auto _ : state) {
        fade.do_frame(0.0);  // level 0: the same work, the picture kept
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fade);

void BM_Flash(benchmark::State& state) {
    FlashEffect flash;
    flash.set_target(&frame());
    for (auto _ : state) {
        flash.do_frame(0.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Flash);

void BM_FadePlain(benchmark::State& state) {
    for (auto _ : state) {
        packed_sub_saturate_plain(frame().bytes, 320 * 240 / 2, packed_repeat_byte(1));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadePlain);

}  // namespace

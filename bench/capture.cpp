// mg-capture's work on a written frame, beside a plain copy of the
// 320x240 frame buffer (x_copy): framing into 1920x1080 (whole factor and
// Lanczos) and the Y'CbCr the lossy encoders are fed, from a frame or
// straight from the frame buffer's pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "framing.h"
#include "yuv.h"

namespace {

Canvas make_frame(int width, int height) {
    Canvas c;
    canvas_allocate(&c, width, height);
    uint32_t s = 12345;
    for (int i = 0; i < c.size; ++i) c.pixels[i] = (s = s * 1664525u + 1013904223u) >> 8;
    return c;
}

Canvas& source() {
    static Canvas c = make_frame(320, 240);
    return c;
}

double copy_ns_per_frame() {
    static const double ns = [] {
        static Canvas to = make_frame(320, 240);
        constexpr int kRounds = 2000;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            std::memcpy(to.pixels, source().pixels, 320 * 240 * 4);
            benchmark::ClobberMemory();
        }
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kRounds;
    }();
    return ns;
}

template <typename Work>
void timed(benchmark::State& state, Work work) {
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        work();
        benchmark::ClobberMemory();
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (state.iterations() > 0)
        state.counters["x_copy"] = std::chrono::duration<double, std::nano>(t1 - t0).count() /
                                   double(state.iterations()) / copy_ns_per_frame();
}

void BM_Framing1080(benchmark::State& state) {
    const ScaleFilter filter = state.range(0) ? ScaleFilter::smooth : ScaleFilter::sharp;
    FrameLayout layout;
    std::string error;
    layout_for_size(320, 240, 1920, 1080, filter, &layout, &error);
    FrameScaler scaler;
    frame_scaler_init(&scaler, 320, 240, layout);
    timed(state, [&] { frame_scaler_fill(&scaler, &source()); });
    frame_scaler_release(&scaler);
}
BENCHMARK(BM_Framing1080)->Arg(0)->Arg(1)->ArgName("smooth");

void BM_Yuv420(benchmark::State& state) {
    const int height = int(state.range(0));
    Canvas frame = make_frame(height * 16 / 9 / 2 * 2, height);
    std::vector<uint8_t> planes(yuv420_bytes(frame.width, frame.height));
    timed(state, [&] { rgb_to_yuv420(&frame, yuv_matrix_for_height(height), planes.data()); });
    canvas_release(&frame);
}
BENCHMARK(BM_Yuv420)->Arg(480)->Arg(1080);

// The default 1920x1080 video frame: Y'CbCr from the frame buffer's pixels.
void BM_Yuv420Blocks1080(benchmark::State& state) {
    std::vector<uint8_t> planes(yuv420_bytes(1920, 1080));
    timed(state, [&] { blocks_to_yuv420(&source(), 1920, 1080, 320, 60, 4, YuvMatrix::bt709, planes.data()); });
}
BENCHMARK(BM_Yuv420Blocks1080);

}  // namespace

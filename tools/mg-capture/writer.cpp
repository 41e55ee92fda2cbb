#include "writer.h"

#include <cstring>

#include "outputs.h"
#include "yuv.h"

namespace {

bool write_one(FrameWriter* w, const Canvas* frame, int64_t number, std::string* error) {
    const FrameLayout& l = w->scaler->layout;
    // Y'CbCr straight from the frame buffer when every 2 x 2 block lies in
    // one enlarged pixel: the frame itself is made for PNG files only.
    const bool blocks =
        w->video && w->video_format->video->yuv && l.factor > 0 && yuv420_blocks_fit(l.factor, l.x, l.y);
    const Canvas* out = nullptr;
    if (!w->png_dir.empty() || (w->video && !blocks)) out = frame_scaler_fill(w->scaler, frame);
    if (!w->png_dir.empty() && !write_png_frame(out, w->png_dir, number, error)) return false;
    if (!w->video) return true;
    if (!w->video_format->video->yuv) return video_write(w->video, out->bytes, size_t(out->size) * 4, error);
    if (blocks)
        blocks_to_yuv420(frame, l.width, l.height, l.x, l.y, l.factor, video_matrix(l.height), w->planes.data());
    else
        rgb_to_yuv420(out, video_matrix(l.height), w->planes.data());
    return video_write(w->video, w->planes.data(), w->planes.size(), error);
}

void run(FrameWriter* w) {
    for (;;) {
        int slot;
        {
            std::unique_lock<std::mutex> hold(w->lock);
            w->changed.wait(hold, [w] { return w->count > 0 || w->closing || w->stopping; });
            if (w->stopping || w->count == 0) return;
            slot = w->head;
        }
        std::string error;
        const bool ok = write_one(w, &w->slots[slot], w->numbers[slot], &error);
        {
            std::lock_guard<std::mutex> hold(w->lock);
            if (!ok) {
                w->failed = true;
                w->error = error;
            }
            w->head = (w->head + 1) % kWriterSlots;
            w->count -= 1;
        }
        w->written.fetch_add(1, std::memory_order_relaxed);
        w->changed.notify_all();
        if (!ok) return;
    }
}

void release(FrameWriter* w) {
    for (Canvas& c : w->slots)
        if (c.pixels) canvas_release(&c);
    w->planes = {};
}

}  // namespace

void writer_start(FrameWriter* w, int width, int height) {
    for (Canvas& c : w->slots) canvas_allocate(&c, width, height);
    if (w->video && w->video_format->video->yuv)
        w->planes.assign(yuv420_bytes(w->scaler->layout.width, w->scaler->layout.height), 0);
    w->thread = std::thread(run, w);
}

bool writer_push(FrameWriter* w, const Canvas* frame, int64_t number) {
    int slot;
    {
        std::unique_lock<std::mutex> hold(w->lock);
        w->changed.wait(hold, [w] { return w->count < kWriterSlots || w->failed; });
        if (w->failed) return false;
        slot = (w->head + w->count) % kWriterSlots;
    }
    // The slot is the producer's until it is counted in.
    std::memcpy(w->slots[slot].pixels, frame->pixels, sizeof(uint32_t) * size_t(frame->size));
    w->numbers[slot] = number;
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->count += 1;
    }
    w->changed.notify_all();
    return true;
}

bool writer_finish(FrameWriter* w, std::string* error) {
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->closing = true;
    }
    w->changed.notify_all();
    if (w->thread.joinable()) w->thread.join();
    release(w);
    if (w->failed) *error = w->error;
    return !w->failed;
}

void writer_stop(FrameWriter* w) {
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->stopping = true;
    }
    w->changed.notify_all();
    if (w->thread.joinable()) w->thread.join();
    release(w);
}

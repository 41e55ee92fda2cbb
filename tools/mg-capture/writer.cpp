/*
 * Hands frames from the rendering thread to worker threads, and on to PNG files and the video.
 * writer_push copies a frame into a slot and raises pushed; run builds the output bytes outside
 * the mutex, waits for its turn, writes and raises written, which frees the slot. Counters, flags
 * and error share one mutex and one condition variable, so a change wakes every waiter to test its
 * own condition again. Call writer_start first, push from one thread, then end with writer_finish
 * or writer_stop.
 */
#include "writer.h"

#include <cstring>

#include "outputs.h"
#include "yuv.h"

namespace {

// The frame's own work, beside the other worker: framing, PNG, Y'CbCr.
// Returns the bytes for the video (nullptr when there is no video).
const void* make_frame(FrameWriter* w, WriterWorker* worker, const Canvas* frame, int64_t number, size_t* bytes,
                       std::string* error, bool* ok) {
    const FrameLayout& l = w->layout;
    // Y'CbCr straight from the frame buffer when every 2 x 2 block lies in
    // one enlarged pixel: the frame itself is made for PNG files only.
    const bool yuv = w->video && w->video_format->video->yuv;
    // A factor of 0 counts as even and would pass the fit test, so it is ruled out first.
    const bool blocks = yuv && l.factor > 0 && yuv420_blocks_fit(l.factor, l.x, l.y);
    const Canvas* out = nullptr;
    if (!w->png_dir.empty() || (w->video && !blocks)) out = frame_scaler_fill(&worker->scaler, frame);
    *ok = w->png_dir.empty() || write_png_frame(out, w->png_dir, number, error);
    if (!*ok || !w->video) return nullptr;
    if (!yuv) {
        *bytes = size_t(out->size) * 4;
        return out->bytes;
    }
    if (blocks)
        blocks_to_yuv420(frame, l.width, l.height, l.x, l.y, l.factor, video_matrix(l.height), worker->planes.data());
    else
        rgb_to_yuv420(out, video_matrix(l.height), worker->planes.data());
    *bytes = worker->planes.size();
    return worker->planes.data();
}

void run(FrameWriter* w, int index) {
    WriterWorker* worker = &w->workers[index];
    for (int64_t k = index;; k += kWriterWorkers) {
        {
            std::unique_lock<std::mutex> hold(w->lock);
            // Closing alone does not drop work: a worker whose frame k is below pushed still makes
            // it, and leaves at the first k that was never pushed.
            w->changed.wait(hold, [w, k] { return k < w->pushed || w->closing || w->stopping || w->failed; });
            if (w->stopping || w->failed || k >= w->pushed) return;
        }
        const int slot = int(k % kWriterSlots);
        std::string error;
        bool ok = true;
        size_t bytes = 0;
        // No lock is needed to read the slot: written cannot pass k before this worker counts it,
        // so the producer cannot reuse the slot yet.
        const void* video = make_frame(w, worker, &w->slots[slot], w->numbers[slot], &bytes, &error, &ok);
        {
            // The pipe takes the frames in their order.
            std::unique_lock<std::mutex> hold(w->lock);
            // A frame that failed waits for its turn too, so the error kept is that of the
            // earliest failing frame.
            w->changed.wait(hold, [w, k] { return w->written.load() == k || w->stopping || w->failed; });
            if (w->stopping || w->failed) return;
        }
        // The turn keeps the other worker out of the encoder, so the mutex stays free and pushing
        // goes on during a slow write.
        if (ok && video) ok = video_write(w->video, video, bytes, &error);
        {
            std::lock_guard<std::mutex> hold(w->lock);
            if (!ok) {
                w->failed = true;
                w->error = error;
            }
            w->written.fetch_add(1);
        }
        w->changed.notify_all();
        if (!ok) return;
    }
}

void join_and_release(FrameWriter* w) {
    for (WriterWorker& worker : w->workers) {
        // Join before releasing anything: a running worker still uses its scaler, its planes and
        // the slots.
        if (worker.thread.joinable()) worker.thread.join();
        frame_scaler_release(&worker.scaler);
        worker.planes = {};
    }
    for (Canvas& c : w->slots)
        if (c.pixels) canvas_release(&c);
}

}  // namespace

void writer_start(FrameWriter* w, int width, int height) {
    for (Canvas& c : w->slots) canvas_allocate(&c, width, height);
    for (WriterWorker& worker : w->workers) {
        frame_scaler_init(&worker.scaler, width, height, w->layout);
        if (w->video && w->video_format->video->yuv)
            worker.planes.assign(yuv420_bytes(w->layout.width, w->layout.height), 0);
    }
    // Threads start last, once the buffers they use exist.
    for (int i = 0; i < kWriterWorkers; ++i) w->workers[i].thread = std::thread(run, w, i);
}

bool writer_push(FrameWriter* w, const Canvas* frame, int64_t number) {
    int slot;
    {
        std::unique_lock<std::mutex> hold(w->lock);
        // With 8 slots, frame 8 waits until written reaches 1, when slot 0 is free again.
        w->changed.wait(hold, [w] { return w->pushed - w->written.load() < kWriterSlots || w->failed; });
        if (w->failed) return false;
        slot = int(w->pushed % kWriterSlots);
    }
    // The slot is the producer's until it is counted in.
    std::memcpy(w->slots[slot].pixels, frame->pixels, sizeof(uint32_t) * size_t(frame->size));
    w->numbers[slot] = number;
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->pushed += 1;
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
    join_and_release(w);
    if (w->failed) *error = w->error;
    return !w->failed;
}

void writer_stop(FrameWriter* w) {
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->stopping = true;
    }
    w->changed.notify_all();
    join_and_release(w);
}

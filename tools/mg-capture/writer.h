// writer.h - the frames' way out of the render loop: two worker threads
// take copies of the frame buffer from a ring of slots (allocated once),
// make the written frames from them (bars, scaling, Y'CbCr) and the PNG
// files side by side, and feed the video's pipe in the frames' order,
// while the next frames render. A full ring waits for the workers; a
// failure stops them taking frames.
//
//   FrameWriter w;
//   w.layout = layout;  w.png_dir = "out";  w.video = &encoder;  w.video_format = format;
//   writer_start(&w, 320, 240);
//   ... for every frame: if (!writer_push(&w, frame_buffer, n)) break;
//   writer_finish(&w, &error);            // every frame written, or the first failure
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/canvas.h"
#include "framing.h"
#include "video.h"

constexpr int kWriterSlots = 8;
constexpr int kWriterWorkers = 2;  // frame k goes to worker k % 2

struct WriterWorker {
    FrameScaler scaler;
    std::vector<uint8_t> planes;  // one frame for the video
    std::thread thread;
};

struct FrameWriter {
    // Set before writer_start.
    FrameLayout layout;
    std::string png_dir;                      // "": no PNG files
    VideoEncoder* video = nullptr;            // nullptr: no video
    const VideoFormat* video_format = nullptr;

    Canvas slots[kWriterSlots];               // frame k in slot k % kWriterSlots
    int64_t numbers[kWriterSlots] = {};
    int64_t pushed = 0;                       // frames handed over
    std::atomic<int64_t> written{0};          // frames done, in order (their slots are free)
    bool closing = false, stopping = false, failed = false;
    std::string error;
    std::mutex lock;
    std::condition_variable changed;
    WriterWorker workers[kWriterWorkers];
};

void writer_start(FrameWriter* w, int width, int height);
// Copies the frame into a free slot (waiting for one); false once the
// writer has failed.
bool writer_push(FrameWriter* w, const Canvas* frame, int64_t number);
// Writes what is queued, ends the workers and frees the slots; false with
// the first failure.
bool writer_finish(FrameWriter* w, std::string* error);
// Ends the workers without writing what is queued.
void writer_stop(FrameWriter* w);

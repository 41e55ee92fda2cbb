// writer.h - the frames' way out of the render loop: a thread takes
// copies of the frame buffer from a ring of slots (allocated once) and
// makes the written frames from them (bars, scaling, Y'CbCr), PNG files
// and the video's input, while the next frames render. A full ring
// waits for the writer; a writer that fails stops taking frames.
//
//   FrameWriter w;
//   w.scaler = &scaler;  w.png_dir = "out";  w.video = &encoder;  w.video_format = format;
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

struct FrameWriter {
    // Set before writer_start.
    FrameScaler* scaler = nullptr;
    std::string png_dir;                      // "": no PNG files
    VideoEncoder* video = nullptr;            // nullptr: no video
    const VideoFormat* video_format = nullptr;

    Canvas slots[kWriterSlots];
    int64_t numbers[kWriterSlots] = {};
    int head = 0, count = 0;  // the oldest filled slot, and how many are filled
    bool closing = false, stopping = false, failed = false;
    std::string error;
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<int64_t> written{0};
    std::vector<uint8_t> planes;  // one frame for the video
    std::thread thread;
};

void writer_start(FrameWriter* w, int width, int height);
// Copies the frame into a free slot (waiting for one); false once the
// writer has failed.
bool writer_push(FrameWriter* w, const Canvas* frame, int64_t number);
// Writes what is queued, ends the thread and frees the slots; false with
// the first failure.
bool writer_finish(FrameWriter* w, std::string* error);
// Ends the thread without writing what is queued.
void writer_stop(FrameWriter* w);

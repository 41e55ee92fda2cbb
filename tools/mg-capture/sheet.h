// sheet.h - a contact sheet: frames at even times across a span, shrunk
// to half size and laid out in rows, each labelled with its time, in one
// PNG for seeing a whole show at a glance.
//
//   ContactSheet sheet;
//   sheet_init(&sheet, 48, 320, 240, start_s, end_s, FrameRate{60});
//   ... for every rendered frame n:
//       if (sheet_wants(&sheet, n)) sheet_add(&sheet, frame_buffer, n);
//   sheet_write(&sheet, "sheet.png", &error);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "runtime/fixed_step.h"

constexpr int kSheetColumns = 8;
constexpr int kSheetLabelHeight = 16;

struct ContactSheet {
    Canvas canvas{};
    std::vector<int64_t> frames;  // the frame of every cell, ascending
    size_t next = 0;              // the next cell to fill
    int cell_width = 0, cell_height = 0;
    FrameRate rate;
};

// count cells at the middles of count equal parts of [start_s, end_s).
void sheet_init(ContactSheet* s, int count, int width, int height, double start_s, double end_s, FrameRate rate);
bool sheet_wants(const ContactSheet* s, int64_t frame);
// Fills every cell that shows this frame.
void sheet_add(ContactSheet* s, const Canvas* frame, int64_t frame_number);
bool sheet_write(const ContactSheet* s, const std::string& path, std::string* error);

// "m:ss.ss", the label of a time in seconds.
std::string sheet_time_label(double seconds);

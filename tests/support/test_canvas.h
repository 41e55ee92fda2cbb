// test_canvas.h - a Canvas that a test owns: allocated at construction,
// freed at the end of the scope (the show keeps its canvases to the end).
//
//   TestCanvas frame(320, 240);
//   effect.set_target(&frame);
#pragma once

#include "display/canvas.h"

struct TestCanvas : Canvas {
    TestCanvas(int width, int height) { canvas_allocate(this, width, height); }
    ~TestCanvas() { canvas_release(this); }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;
};

// canvas.h - the 32-bit drawing surface shared by every part of the engine.
//
// A Canvas is one block of 32-bit pixels 0x00RRGGBB (in memory: blue, green,
// red, then a fourth byte that carries no colour), rows top to bottom, pitch
// = width. The frame buffer, every effect's target and the pixel view of a
// loaded picture are Canvas records.
//
//   Canvas c{};
//   canvas_allocate(&c, 320, 240);   // owns its pixels from now on
//   canvas_clear(&c, 0);             // black
//   c.pixels[c.rows[y] + x] = 0x00FF0000;
#pragma once

#include <cstdint>

struct Canvas {
    uint32_t* base = nullptr;    // start of the allocated block
    int full_height = 0;         // rows in the allocated block
    int full_size = 0;           // pixels in the allocated block
    uint32_t* pixels = nullptr;  // first visible pixel
    uint8_t* bytes = nullptr;    // the same, as bytes
    void* bits = nullptr;        // the same, as handed to presentation
    int size = 0;                // visible pixels (width * height)
    int width = 0;               // pixels per row, also the pitch
    int height = 0;              // visible rows
    int* rows = nullptr;         // rows[y] = y * width, owned
};

// Sets the sizes and allocates pixels (not cleared) and the row table.
// Sizes must be positive and width * height must fit an int.
void canvas_allocate(Canvas* canvas, int width, int height);

// Fills every pixel with (grey & 255) * 0x010101.
void canvas_clear(Canvas* canvas, int grey);

// Builds the row table for a canvas whose width and height are set.
void canvas_build_rows(Canvas* canvas);

// Frees what canvas_allocate gave the canvas (the pixel block, if it owns
// one, and the row table) and makes it empty again.
void canvas_release(Canvas* canvas);

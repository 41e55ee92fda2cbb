// screen_vertex.h - one projected vertex, as the triangle routines read it.
#pragma once

struct screen_vertex {
    float x, y;    // pixel position; y grows downwards
    float w;       // 1 / z: larger is nearer
    float u, v;    // texture column and row, texels * 65536
    float eu, ev;  // environment-map column and row, texels * 65536
    float r, g, b; // light colour, 0 to 253 * 65536
};

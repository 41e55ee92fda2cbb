// output.h - writing the data set's files: the target folder, JPEG
// encoding, and the progress line.
//
//   Output out = open_output("build/data", 21);   // ends with a message if unwritable
//   write_jpeg(&out, "tun.jpg", &canvas);         // encodes, writes, counts
//   write_bytes(&out, "&glimmer.mo3", bytes);
//   finish_output(&out);                           // closes the progress line
//
// Every failure ends the program through message_and_exit naming the file.
// The progress line ("mg-dataset: 5/21 files") appears on standard error
// once the run has taken more than a second; the files themselves depend on
// nothing but the code.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct Canvas;

struct Output {
    std::string dir;
    int files_expected = 0;
    int files_written = 0;
    uint64_t bytes_written = 0;
    std::chrono::steady_clock::time_point started;
    bool progress_shown = false;
};

// Creates dir (and its parents) when missing and checks that a file can be
// created in it.
Output open_output(const std::string& dir, int files_expected);

// Quality of every picture: high enough that thin lines and text survive.
constexpr int kJpegQuality = 92;

// Encodes the canvas as a baseline colour JPEG with libjpeg's compressor
// (integer DCT, so every machine gives the same bytes) and writes it.
void write_jpeg(Output* out, const char* name, const Canvas* canvas);

// The JPEG bytes of a canvas, as write_jpeg writes them.
std::vector<uint8_t> encode_jpeg(const Canvas* canvas, int quality);

void write_bytes(Output* out, const char* name, const std::vector<uint8_t>& bytes);

// Shows the progress line when it is due; called between long steps too.
void report_progress(Output* out);

void finish_output(Output* out);

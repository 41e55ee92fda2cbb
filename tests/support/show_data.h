// show_data.h - a small stand-in for the show's data set, for the tests of
// the demo script and the offline renderer: every picture the script
// loads (small, patterned, in sizes that fit their use), seven tiny Q3D
// scenes with their materials files (scene 1 textured with "efx.jpg",
// scene 4 with "efxzucca.jpg") and a short module.
//
//   write_show_data(dir);                              // all of it
//   write_show_data(dir, {.omit = {"tun.jpg"}});       // without a file
#pragma once

#include <string>
#include <vector>

struct ShowDataOptions {
    std::vector<std::string> omit;  // file names not written
    bool module = true;             // "&glimmer.mo3"
};

// Writes the data set into the existing directory dir; false on failure.
bool write_show_data(const std::string& dir, const ShowDataOptions& options = {});

// A JPEG of width x height whose pixels follow a pattern chosen by seed.
bool write_pattern_jpeg(const std::string& path, int width, int height, unsigned seed);

// Every file name the demo script reads, pictures and scenes.
const std::vector<std::string>& show_data_files();

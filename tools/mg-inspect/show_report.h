// show_report.h - the inspector's view of a show file: its timeline.
//
//   inspect_show_file("shows/mine.toml", &report, &error);
//   render_show_png("shows/mine.toml", "timeline.png", &report, &error);
//
// The show file is read as the player reads it (runtime/show_files.h),
// its data files named relative to the working directory: run in the data
// set, the module is found and every window is given in bars and rows
// too. Reports the length, the module, the sections (seconds, clear rule)
// and every instance in layer order: name, kind, files, target,
// operation, window in seconds (and bars and rows), parameters.
#pragma once

#include <string>

#include "report.h"

bool is_show_file(const std::string& path);
bool inspect_show_file(const std::string& path, Report* report, std::string* error);
// The timeline picture of the show (docs/show-timeline.png) into a PNG.
bool render_show_png(const std::string& path, const std::string& png_path, Report* report, std::string* error);

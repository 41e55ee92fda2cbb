// module_check.h - the damage a module file shows in its own structure,
// which the module library plays through without a word.
//
//   std::vector<std::string> problems = module_problems(bytes, size);
//   for (const std::string& p : problems) fprintf(stderr, "music: %s: %s\n", file, p.c_str());
//
// An XM module (the show's format) is walked header by header: the
// pattern and instrument counts against the format's limits (256 and 128),
// and every pattern, instrument header, sample header and sample against
// the end of the file. A cut file or a damaged count gives one line saying
// what is missing; a sound file, and a file of another format, none.
// Nothing is read outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kXmMaxPatterns = 256;
constexpr int kXmMaxInstruments = 128;

std::vector<std::string> module_problems(const uint8_t* bytes, size_t size);

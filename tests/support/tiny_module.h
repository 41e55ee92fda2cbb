// tiny_module.h - writes a small four-channel ProTracker module for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A module of `patterns` patterns of 64 rows that plays one looped square
// wave note per row in channel 1.
std::vector<uint8_t> tiny_module(int patterns = 1);

// Writes bytes to path; false on failure.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

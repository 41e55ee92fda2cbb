// data_file.h - opening the show's data files by name.
//
// The name is opened exactly as given; when that fails, the one entry of
// the same directory whose name matches ignoring ASCII case is opened
// instead (data sets made on Windows name "FEAT1.JPG" and ship
// "feat1.jpg"). When several entries match, none is chosen, and a line on
// standard error says so, naming the file (once per name).
//
//   FILE* f = open_data_file("FEAT1.JPG");            // null when absent
//   std::vector<uint8_t> bytes;
//   if (read_data_file("SCENA1.3DS", &bytes)) ...
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

FILE* open_data_file(const char* name);
bool read_data_file(const char* name, std::vector<uint8_t>* content);

// Writes bytes to the file name (created or replaced); false on failure.
bool write_data_file(const char* name, const std::vector<uint8_t>& bytes);

// The path that open_data_file() would open, or "" when none exists.
std::string resolve_data_file(const char* name);

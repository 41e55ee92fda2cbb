// hostile_files.h - small files that claim a great deal, and the edits
// that keep a scene file well formed while one field lies, for the bad
// data suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A flat JPEG of 16 x 16 pixels whose frame header then claims width x height.
std::vector<uint8_t> jpeg_claiming(int width, int height, bool progressive);

// A three-plane PCX header claiming width x height, and one byte of rows.
std::vector<uint8_t> pcx_claiming(int width, int height);

// A Q3D file of about `size` bytes: one mesh, then vertex records of one
// vertex each whose counts claim every vertex up to the end of the file.
std::vector<uint8_t> q3d_repeated_vertex_records(size_t size);

// The records of a Q3D file: where each starts, its type and its data.
struct Q3DRecord {
    size_t at;          // the type field
    int32_t type;
    size_t size_field;
    size_t data;
    int32_t size;
};
std::vector<Q3DRecord> q3d_records(const std::vector<uint8_t>& file);
// The first record of the type; null when there is none.
const Q3DRecord* first_record(const std::vector<Q3DRecord>& records, int32_t type);
void add_to_int(std::vector<uint8_t>* file, size_t at, int32_t delta);

// The first named object (0x4000) of a 3DS file's editor that has a
// sibling right after it: its offset, and that sibling's. False when none.
bool first_object_pair_3ds(const std::vector<uint8_t>& file, size_t* object, size_t* next);
uint32_t chunk_length_3ds(const std::vector<uint8_t>& file, size_t at);
void set_chunk_length_3ds(std::vector<uint8_t>* file, size_t at, uint32_t length);

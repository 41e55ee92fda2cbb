/*
 * Builds small files whose headers claim far more data than follows, and finds and changes single
 * fields in Q3D and 3DS bytes. The JPEG and Q3D builders let a real encoder or writer produce
 * valid bytes and then overwrite the size fields, while the PCX header is filled in by hand. The
 * field edits rewrite four little-endian bytes in place at an offset found by walking the records
 * or chunks; they do not check it, so the caller must pass one that lies inside the file.
 */
#include "hostile_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>  // after cstdio: it uses FILE

#include "assets/writer_q3d.h"
#include "pictures/pcx.h"

std::vector<uint8_t> jpeg_claiming(int width, int height, bool progressive) {
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    jpeg_mem_dest(&encoder, &out, &out_size);
    encoder.image_width = 16;
    encoder.image_height = 16;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    if (progressive) jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    JSAMPLE row[16 * 3];
    for (int i = 0; i < 16 * 3; ++i) row[i] = JSAMPLE(i * 5);
    JSAMPROW rows[1] = {row};
    while (encoder.next_scanline < encoder.image_height) jpeg_write_scanlines(&encoder, rows, 1);
    // Finishing flushes the encoder and settles out and out_size, so the copy has to come after
    // it. The buffer is malloc'ed by the library and outlives the destroy, hence the free below.
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::vector<uint8_t> file(out, out + out_size);
    std::free(out);
    // The frame header (SOF0 or SOF2): length, precision, height, width.
    for (size_t at = 2; at + 9 < file.size(); ++at)
        if (file[at] == 0xFF && (file[at + 1] == 0xC0 || file[at + 1] == 0xC2)) {
            // High byte first: 60000 is 0xEA60, stored as EA 60. A side above 65535 would lose its
            // upper bits.
            file[at + 5] = uint8_t(height >> 8);
            file[at + 6] = uint8_t(height);
            file[at + 7] = uint8_t(width >> 8);
            file[at + 8] = uint8_t(width);
            break;
        }
    return file;
}

std::vector<uint8_t> pcx_claiming(int width, int height) {
    std::vector<uint8_t> file(kPcxHeaderSize + 1, 0);
    file[0] = 0x0A, file[1] = 5, file[2] = 1, file[3] = 8;
    // The header stores the last column and row, low byte first, so 65536 rows still fit in 16
    // bits, as 65535.
    file[8] = uint8_t(width - 1), file[9] = uint8_t((width - 1) >> 8);
    file[10] = uint8_t(height - 1), file[11] = uint8_t((height - 1) >> 8);
    file[65] = 3;
    file[kPcxHeaderSize] = 0xC1;  // a run byte without its value
    return file;
}

std::vector<uint8_t> q3d_repeated_vertex_records(size_t size) {
    Q3DWriter w;
    q3d_write_camera(&w, "Cam", 1, 1000, 1, 0, {0, -10, 0}, {0, 0, 0});
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    q3d_write_mesh(&w, "M", nullptr, nullptr, axes, {0, 0, 0}, {0, 0, 0});
    // Type, the name M with its ending zero, size, then a count and three floats: 26 bytes.
    constexpr size_t kRecord = 4 + 2 + 4 + 16;
    std::vector<size_t> counts;
    while (w.bytes.size() + kRecord <= size) {
        q3d_begin(&w, Q3D_VERTICES, "M");
        // Kept as offsets, because the vector may move while it grows and the counts can only be
        // raised once the final length is known. The last record keeps its count of 1; the one
        // before it has 38 bytes after its count and claims 3.
        counts.push_back(w.bytes.size());
        q3d_int(&w, 1);
        for (int i = 0; i < 3; ++i) q3d_float(&w, 0);
        q3d_end(&w);
    }
    // Each count claims every vertex from its record up to the file's end.
    for (size_t at : counts) add_to_int(&w.bytes, at, int32_t((w.bytes.size() - at - 4) / 12) - 1);
    return w.bytes;
}

namespace {

int32_t load_i32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + i];
    return int32_t(v);
}

}  // namespace

// Stops at the first record that is cut short or has a negative size and returns those before it.
std::vector<Q3DRecord> q3d_records(const std::vector<uint8_t>& file) {
    std::vector<Q3DRecord> records;
    size_t at = 0;
    while (at + 4 <= file.size()) {
        Q3DRecord r;
        r.at = at;
        r.type = load_i32(file, at);
        size_t name = at + 4;
        while (name < file.size() && file[name] != 0) ++name;
        r.size_field = name + 1;
        if (r.size_field + 4 > file.size()) break;
        r.size = load_i32(file, r.size_field);
        r.data = r.size_field + 4;
        // The sign is tested first, since a negative size would wrap when cast to size_t.
        if (r.size < 0 || r.data + size_t(r.size) > file.size()) break;
        records.push_back(r);
        at = r.data + size_t(r.size);
    }
    return records;
}

// The result points into records, so it is valid only while that vector lives unchanged.
const Q3DRecord* first_record(const std::vector<Q3DRecord>& records, int32_t type) {
    for (const Q3DRecord& r : records)
        if (r.type == type) return &r;
    return nullptr;
}

void add_to_int(std::vector<uint8_t>* file, size_t at, int32_t delta) {
    const uint32_t v = uint32_t(load_i32(*file, at) + delta);
    for (int i = 0; i < 4; ++i) (*file)[at + i] = uint8_t(v >> (8 * i));
}

uint32_t chunk_length_3ds(const std::vector<uint8_t>& file, size_t at) { return uint32_t(load_i32(file, at + 2)); }

// Moves no bytes: a longer chunk simply takes in what follows it.
void set_chunk_length_3ds(std::vector<uint8_t>* file, size_t at, uint32_t length) {
    for (int i = 0; i < 4; ++i) (*file)[at + 2 + i] = uint8_t(length >> (8 * i));
}

bool first_object_pair_3ds(const std::vector<uint8_t>& file, size_t* object, size_t* next) {
    const auto id = [&](size_t at) { return unsigned(file[at] | file[at + 1] << 8); };
    // The editor among the main chunk's parts, then its first two objects in a row.
    for (size_t at = 6; at + 6 <= file.size(); at += chunk_length_3ds(file, at)) {
        // A length includes the chunk's own six-byte header, and a length of zero would keep the
        // loop in place.
        if (chunk_length_3ds(file, at) < 6) return false;
        if (id(at) != 0x3D3D) continue;
        const size_t end = at + chunk_length_3ds(file, at);
        for (size_t o = at + 6; o + 6 <= end; o += chunk_length_3ds(file, o)) {
            const size_t after = o + chunk_length_3ds(file, o);
            if (chunk_length_3ds(file, o) < 6 || after + 6 > end) return false;
            if (id(o) == 0x4000 && id(after) == 0x4000) {
                *object = o;
                *next = after;
                return true;
            }
        }
    }
    return false;
}

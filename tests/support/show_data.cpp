/*
 * Writes a complete set of input files for the show into a directory: patterned JPEGs from one
 * table, seven numbered scenes with a materials file each, and a module. write_show_data() goes
 * through them in that order, skips the omitted names and stops at the first failure, leaving the
 * files already written in place. show_data_files() builds its list from the same picture table
 * and the same scene numbering, so a change to the scene loop has to be made in both.
 */
#include "support/show_data.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/writer_q3d.h"
#include "support/tiny_module.h"

namespace {

struct PictureFile {
    const char* name;
    int width, height;
};

// Sizes by use: full-screen pictures are the frame buffer's size, textures
// powers of two, the layers small enough to slide across the screen.
const PictureFile kPictures[] = {
    {"LOADING.JPG", 320, 240}, {"vavudu.jpg", 320, 240},  {"FEAT1.JPG", 120, 80},
    {"FEAT2.JPG", 120, 80},    {"tun.jpg", 64, 64},       {"S1STR1.JPG", 80, 40},
    {"S1BARRA1.JPG", 80, 40},  {"S1STR2.JPG", 40, 80},    {"S1BARRA2.JPG", 40, 80},
    {"S1STR3.JPG", 100, 40},   {"S1BARRA3.JPG", 100, 40}, {"S1STR4.JPG", 100, 40},
    {"S1BARRA4.JPG", 100, 40}, {"GLEAM.JPG", 320, 240},   {"water.jpg", 320, 240},
    {"wat1.jpg", 320, 240},    {"S3STR8.JPG", 60, 580},   {"S3STR3.JPG", 580, 60},
    {"S3STR6.JPG", 480, 60},   {"S3STR5.JPG", 60, 480},   {"waters4.jpg", 64, 64},
    {"efx.jpg", 64, 64},       {"efxzucca.jpg", 64, 64},
};

// Names must match exactly, case included: "TUN.JPG" does not omit "tun.jpg".
bool omitted(const ShowDataOptions& options, const std::string& name) {
    return std::find(options.omit.begin(), options.omit.end(), name) != options.omit.end();
}

bool write_text(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}

// A square facing the camera, both windings, mapped once over its texture.
std::vector<uint8_t> square_scene(int index) {
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Q3DWriter w;
    q3d_write_frames(&w, 0, 99);
    const char* names[] = {"SKIN"};
    const int32_t numbers[] = {0};
    q3d_write_material_table(&w, 1, numbers, names);
    q3d_write_mesh(&w, "Square", nullptr, nullptr, axes, {0, 0, 0}, {0, 0, 0});
    // Each scene gets its own size: half a side is 3.5 for scene 1 and 6.5 for scene 7.
    const float h = 3.0f + index * 0.5f;
    // The square lies in the plane y = 0, and the camera looks at it from y = -12.
    const vec3 v[4] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    q3d_write_vertices(&w, "Square", 4, v);
    // Triangles 0 1 2 and 0 2 3, then the same two with their last corners swapped, so one pair
    // faces the camera whichever winding is culled.
    const int32_t abc[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    q3d_write_faces(&w, "Square", 4, abc);
    const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    q3d_write_mapcoords(&w, "Square", 4, uv);
    // Four numbers for each face: its corners in the order of abc, then 0.
    const int32_t entries[] = {0, 1, 2, 0, 0, 2, 3, 0, 0, 2, 1, 0, 0, 3, 2, 0};
    q3d_write_face_mapping(&w, "Square", 4, entries);
    q3d_write_camera(&w, "Cam", 1, 1000, 1.0f, 0, {0, -12, 0}, {0, 0, 0});
    q3d_write_end(&w, 1);
    return w.bytes;
}

}  // namespace

bool write_pattern_jpeg(const std::string& path, int width, int height, unsigned seed) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress(), which may already report
    // through it. The standard one ends the process on a fatal error, so false is returned only
    // for failures of fopen and fclose.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, f);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // Reads in_color_space to choose its defaults, so it must follow that assignment; the quality
    // is set after it because the defaults would overwrite it.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 95, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    while (encoder.next_scanline < encoder.image_height) {
        const int y = static_cast<int>(encoder.next_scanline);
        for (int x = 0; x < width; ++x) {
            // With seed 2, x = 10 gives red (40 + 74) & 0xFF = 114. The mask makes red repeat
            // every 64 columns and green every 64 rows; the seed shifts the pattern without
            // changing its shape.
            row[x * 3 + 0] = static_cast<JSAMPLE>((x * 4 + seed * 37) & 0xFF);
            row[x * 3 + 1] = static_cast<JSAMPLE>((y * 4 + seed * 91) & 0xFF);
            row[x * 3 + 2] = static_cast<JSAMPLE>(((x ^ y) * 2 + seed * 53) & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    // Must run before fclose, as it writes the rest of the compressed data to f.
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    return std::fclose(f) == 0;
}

bool write_show_data(const std::string& dir, const ShowDataOptions& options) {
    unsigned seed = 1;
    for (const PictureFile& p : kPictures) {
        // Counted before the omission test, so leaving out one file does not change the pixels of
        // those after it. The first picture gets seed 2.
        ++seed;
        if (omitted(options, p.name)) continue;
        if (!write_pattern_jpeg(dir + "/" + p.name, p.width, p.height, seed)) return false;
    }
    for (int i = 1; i <= 7; ++i) {
        const std::string base = "SCENA" + std::to_string(i);
        const char* texture = i == 1 ? "efx.jpg" : i == 4 ? "efxzucca.jpg" : "tun.jpg";
        if (!omitted(options, base + ".QZM") &&
            !write_text(dir + "/" + base + ".QZM",
                        std::string("material \"SKIN\" {\n  texture = \"") + texture + "\";\n}\n"))
            return false;
        if (!omitted(options, base + ".Q3D") &&
            !write_file(dir + "/" + base + ".Q3D", square_scene(i)))
            return false;
    }
    // Either module = false or its name in omit leaves the module out; show_data_files() does not
    // list it.
    if (options.module && !omitted(options, "&glimmer.mo3") &&
        !write_file(dir + "/&glimmer.mo3", tiny_module(4)))
        return false;
    return true;
}

const std::vector<std::string>& show_data_files() {
    // Built on the first call and kept, so the returned reference stays valid: 23 pictures and 14
    // scene files.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names;
        for (const PictureFile& p : kPictures) names.push_back(p.name);
        for (int i = 1; i <= 7; ++i) {
            names.push_back("SCENA" + std::to_string(i) + ".QZM");
            names.push_back("SCENA" + std::to_string(i) + ".Q3D");
        }
        return names;
    }();
    return files;
}

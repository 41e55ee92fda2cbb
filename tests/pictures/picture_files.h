// picture_files.h - helpers of the picture tests: reference decodes, working
// directories and small files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Image;

// A binary PPM (P6, maxval 255): width, height and RGB triples.
struct Ppm {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
bool read_ppm(const std::string& path, Ppm* out);

// Counts the pixels of a loaded 32-bit picture that differ from the
// reference (colour bytes or a fourth byte other than 0); -1 on a size
// mismatch.
long count_pixel_differences(const Image& image, const Ppm& reference);

// Changes the working directory for its lifetime (loaders take short,
// relative names, as the show does).
class InDirectory {
public:
    explicit InDirectory(const std::string& dir);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::string previous_;
};

// A fresh empty directory under the system's temporary folder, removed
// with its content at the end of its lifetime.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);  // empty when it cannot be read

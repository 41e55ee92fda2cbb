#include "pictures/pcx.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/image.h"
#include "platform/data_file.h"
#include "platform/message.h"

namespace {

ReadResult refuse(const char* name, const std::string& what) {
    return read_failuref("PCX loader error: %s: %s", name, what.c_str());
}

int read_u16(const uint8_t* p) { return p[0] | (p[1] << 8); }

struct ByteSource {
    const uint8_t* next;
    const uint8_t* end;

    bool take(uint8_t* b) {
        if (next == end) return false;
        *b = *next++;
        return true;
    }
};

// Decodes one plane row of `width` bytes into row. A run that reaches past
// the row end is cut there. Returns the bytes decoded: `width`, or fewer
// when the data ended first.
int decode_plane_row(ByteSource* in, uint8_t* row, int width) {
    int position = 0;
    while (position < width) {
        uint8_t b;
        if (!in->take(&b)) return position;
        if (b >= 0xC0) {
            uint8_t value;
            if (!in->take(&value)) return position;
            const int count = std::min(b & 0x3F, width - position);
            std::memset(row + position, value, count);
            position += count;
        } else {
            row[position++] = b;
        }
    }
    return width;
}

// Where one decoded plane row goes.
struct TrueColourRows {  // plane k of three: byte 2 - k of each 32-bit pixel
    uint8_t* data;
    int width;
    void store(int y, int plane, const uint8_t* row, int count) const {
        uint8_t* out = data + (static_cast<size_t>(y) * width) * 4 + (2 - plane);
        for (int i = 0; i < count; ++i) out[i * 4] = row[i];
    }
};

struct IndexRows {  // one index byte per pixel
    uint8_t* data;
    int width;
    void store(int y, int, const uint8_t* row, int count) const {
        std::memcpy(data + static_cast<size_t>(y) * width, row, count);
    }
};

struct PaletteRows {  // indices looked up in the file's palette, 0..255
    uint8_t* data;
    int width;
    const uint8_t* file_palette;
    void store(int y, int, const uint8_t* row, int count) const {
        uint8_t* out = data + (static_cast<size_t>(y) * width) * 4;
        for (int i = 0; i < count; ++i, out += 4) {
            const uint8_t* rgb = file_palette + row[i] * 3;
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
};

// The fewest bytes that encode `height` rows of `planes` planes of `width`
// bytes: runs of 63 in two bytes each, and what is left as one run or as
// literals, whichever is shorter.
size_t smallest_rows_length(int width, int height, int planes) {
    const int full_runs = width / 63;
    const int rest = width % 63;
    const size_t row = size_t(full_runs) * 2 + size_t(std::min(rest, 2));
    return row * size_t(height) * size_t(planes);
}

// A zeroed pixel block handed to the image (its name already checked).
uint8_t* attach_new_pixels(Image* image, const char* name, int width, int height, uint8_t format,
                           size_t bytes) {
    uint8_t* data = new uint8_t[bytes]();
    image_attach_pixels(image, name, width, height, format, data);
    return data;
}

// Returns the row the data ended in, or -1 when every row was decoded.
template <class Rows>
int decode_rows(ByteSource in, int height, int planes, const Rows& rows) {
    uint8_t row[kPcxRowCapacity];
    for (int y = 0; y < height; ++y) {
        for (int plane = 0; plane < planes; ++plane) {
            const int decoded = decode_plane_row(&in, row, rows.width);
            rows.store(y, plane, row, decoded);
            if (decoded < rows.width) return y;
        }
    }
    return -1;
}

// A file cut short would show as a picture with a black lower part (or,
// indexed, with pixel bytes taken for its palette): refused instead, and
// the pixels let go.
ReadResult refuse_if_cut(Image* image, const char* name, int cut_row, int height) {
    if (cut_row < 0) return ReadResult{};
    image_release(image);
    return refuse(name, "the file ends in row " + std::to_string(cut_row) + " of " + std::to_string(height));
}

}  // namespace

ReadResult decode_pcx(Image* image, const char* name, const uint8_t* bytes, size_t length, int format) {
    if (length < static_cast<size_t>(kPcxHeaderSize)) return refuse(name, "file shorter than a PCX header");
    const int x_min = read_u16(bytes + 4);
    const int y_min = read_u16(bytes + 6);
    const int x_max = read_u16(bytes + 8);
    const int y_max = read_u16(bytes + 10);
    // Only 8-bit run-length rows are decoded; anything else would come out
    // as noise while looking like a good picture.
    const int encoding = bytes[2];
    const int bits_per_pixel = bytes[3];
    if (encoding != 1)
        return refuse(name, "encoding " + std::to_string(encoding) + "; only run-length encoding (1) is read");
    if (bits_per_pixel != 8)
        return refuse(name, std::to_string(bits_per_pixel) + " bits per pixel; only 8 is read");
    const int planes = bytes[65];
    if (planes != 1 && planes != 3)
        return refuse(name, std::to_string(planes) + " planes; only 1 and 3 are read");
    if (x_max < x_min || y_max < y_min) return refuse(name, "x_max or y_max below its minimum");
    const int width = x_max - x_min + 1;
    const int height = y_max - y_min + 1;
    if (width > kPcxRowCapacity)
        return refuse(name, "rows wider than " + std::to_string(kPcxRowCapacity) + " pixels");
    if (planes == 1 && length < static_cast<size_t>(kPcxHeaderSize + 1 + kPcxPaletteSize))
        return refuse(name, "no room for the 256-colour palette");
    // Without its marker the last 768 bytes are no palette: a file cut by
    // a byte would show every pixel in the wrong colour.
    if (planes == 1 && bytes[length - kPcxPaletteSize - 1] != kPcxPaletteMarker)
        return refuse(name, "no palette marker (0x0C) before the last 768 bytes; the file may be cut short");
    // Run-length data holds at most 63 bytes of a row in two bytes: a size
    // the file cannot hold is refused before its pixels are allocated.
    const size_t data_length = length - kPcxHeaderSize - (planes == 1 ? kPcxPaletteSize + 1 : 0);
    const size_t least = smallest_rows_length(width, height, planes);
    if (least > data_length)
        return refuse(name, std::to_string(width) + "x" + std::to_string(height) + " pixels need at least " +
                                std::to_string(least) + " bytes of rows; the file holds " +
                                std::to_string(data_length));

    const ReadResult name_fits = image_check_name(name);
    if (!name_fits.ok) return name_fits;

    const size_t pixels = static_cast<size_t>(width) * height;
    const ByteSource rows_source{bytes + kPcxHeaderSize, bytes + length};
    if (planes == 3) {
        uint8_t* data = attach_new_pixels(image, name, width, height, IMAGE_CANVAS32, pixels * 4);
        delete[] image->palette;
        image->palette = nullptr;
        return refuse_if_cut(image, name, decode_rows(rows_source, height, planes, TrueColourRows{data, width}),
                             height);
    }

    const uint8_t* file_palette = bytes + length - kPcxPaletteSize;
    const bool expand = format == IMAGE_CANVAS32;
    uint8_t* data = attach_new_pixels(image, name, width, height, expand ? IMAGE_CANVAS32 : IMAGE_INDEXED8,
                                      expand ? pixels * 4 : pixels);
    delete[] image->palette;
    image->palette = new uint8_t[kPcxPaletteSize];
    for (int i = 0; i < kPcxPaletteSize; ++i) image->palette[i] = file_palette[i] >> 2;
    // The rows of an indexed picture end where its palette marker stands.
    const ByteSource index_source{rows_source.next, file_palette - 1};
    const int cut_row = expand ? decode_rows(index_source, height, planes, PaletteRows{data, width, file_palette})
                               : decode_rows(index_source, height, planes, IndexRows{data, width});
    return refuse_if_cut(image, name, cut_row, height);
}

ReadResult load_pcx(Image* image, const char* path, int format) {
    std::vector<uint8_t> bytes;
    if (!read_data_file(path, &bytes)) {
        ReadResult missing = read_failure("PCX loader error: file not found!");
        missing.missing = true;
        return missing;
    }
    return decode_pcx(image, path, bytes.data(), bytes.size(), format);
}

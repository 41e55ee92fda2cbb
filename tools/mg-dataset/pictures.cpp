// pictures.cpp - the show's pictures: one painter per file, in one table.
#include "pictures.h"

#include "art.h"
#include "output.h"

namespace {

struct PictureFile {
    const char* name;
    int width, height;
    void (*paint)(Art*);
};

void paint_placeholder(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(x / 40.f, y / 40.f, 4, 0, 1);
        return Rgb{n * 60, n * 40 + y * 0.2f, n * 120};
    });
}

const PictureFile kPictures[] = {
    {"LOADING.JPG", 320, 240, paint_placeholder},
    {"vavudu.jpg", 320, 240, paint_placeholder},
    {"FEAT1.JPG", 120, 100, paint_placeholder},
    {"FEAT2.JPG", 128, 72, paint_placeholder},
    {"S1STR1.JPG", 80, 120, paint_placeholder},
    {"S1BARRA1.JPG", 80, 80, paint_placeholder},
    {"S1STR2.JPG", 160, 80, paint_placeholder},
    {"S1BARRA2.JPG", 120, 80, paint_placeholder},
    {"S1STR3.JPG", 160, 120, paint_placeholder},
    {"S1BARRA3.JPG", 120, 80, paint_placeholder},
    {"S1STR4.JPG", 160, 120, paint_placeholder},
    {"S1BARRA4.JPG", 120, 80, paint_placeholder},
    {"tun.jpg", 256, 256, paint_placeholder},
    {"GLEAM.JPG", 320, 240, paint_placeholder},
    {"water.jpg", 320, 240, paint_placeholder},
    {"wat1.jpg", 320, 240, paint_placeholder},
    {"S3STR8.JPG", 60, 580, paint_placeholder},
    {"S3STR3.JPG", 580, 58, paint_placeholder},
    {"S3STR6.JPG", 480, 66, paint_placeholder},
    {"S3STR5.JPG", 66, 480, paint_placeholder},
    {"waters4.jpg", 256, 256, paint_placeholder},
};
static_assert(sizeof kPictures / sizeof kPictures[0] == kPictureFileCount);

}  // namespace

void write_pictures(Output* out) {
    for (const PictureFile& file : kPictures) {
        Art art(file.width, file.height);
        file.paint(&art);
        const Paper paper(art);
        write_jpeg(out, file.name, paper.canvas());
    }
}

// Every picture of the data set loads with load_jpeg at a size that fits
// how the show uses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataset_dir.h"
#include "display/image.h"
#include "pictures/jpeg.h"

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

enum class Use {
    Screen,   // the wave and water effects: the target's own size
    Texture,  // tunnel and scene textures: powers of two
    Blit,     // unclipped at (0, 0): within the screen, even width
    Still,    // clipped at a fixed place: wholly on the 320x240 target
    Slide,    // slides from (x0, y0) to (x1, y1): starts or ends just off screen
};

struct PictureUse {
    const char* name;
    Use use;
    bool added;  // drawn with saturating addition: mostly dark
    int x0, y0, x1, y1;
};

const PictureUse kUses[] = {
    {"LOADING.JPG", Use::Blit, false, 0, 0, 0, 0},
    {"vavudu.jpg", Use::Screen, false, 0, 0, 0, 0},
    {"FEAT1.JPG", Use::Still, false, 180, 30, 180, 30},
    {"FEAT2.JPG", Use::Still, false, 40, 150, 40, 150},
    {"S1STR1.JPG", Use::Slide, true, -80, 10, 320, 10},
    {"S1BARRA1.JPG", Use::Slide, true, 320, 150, -80, 150},
    {"S1STR2.JPG", Use::Slide, true, 10, -80, 10, 240},
    {"S1BARRA2.JPG", Use::Slide, true, 190, 240, 190, -80},
    {"S1STR3.JPG", Use::Still, true, 10, 10, 10, 10},
    {"S1BARRA3.JPG", Use::Still, true, 190, 150, 190, 150},
    {"S1STR4.JPG", Use::Still, true, 10, 10, 10, 10},
    {"S1BARRA4.JPG", Use::Still, true, 190, 150, 190, 150},
    {"tun.jpg", Use::Texture, false, 0, 0, 0, 0},
    {"GLEAM.JPG", Use::Blit, true, 0, 0, 0, 0},
    {"water.jpg", Use::Screen, false, 0, 0, 0, 0},
    {"wat1.jpg", Use::Blit, false, 0, 0, 0, 0},
    {"S3STR8.JPG", Use::Slide, true, 260, -580, 260, 0},
    {"S3STR3.JPG", Use::Slide, true, -580, 182, 0, 182},
    {"S3STR6.JPG", Use::Slide, true, -480, 175, 0, 175},
    {"S3STR5.JPG", Use::Slide, true, 255, -480, 255, 0},
    {"waters4.jpg", Use::Texture, false, 0, 0, 0, 0},
};

bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Along the axis of motion a key at -c means the picture is c long (it
// just hides beyond that edge); across it the picture stays on screen.
void expect_slides(const PictureUse& u, int w, int h) {
    const bool along_x = u.x0 != u.x1;
    const int size = along_x ? w : h;
    const int start = along_x ? u.x0 : u.y0, end = along_x ? u.x1 : u.y1;
    const int screen = along_x ? kScreenWidth : kScreenHeight;
    bool hidden_at_some_end = false;
    for (int c : {start, end}) {
        if (c < 0) {
            EXPECT_EQ(size, -c) << u.name;
        }
        hidden_at_some_end |= c < 0 || c >= screen;
    }
    EXPECT_TRUE(hidden_at_some_end) << u.name;
    const int across = along_x ? u.y0 : u.x0, across_size = along_x ? h : w;
    const int across_screen = along_x ? kScreenHeight : kScreenWidth;
    EXPECT_GE(across, 0) << u.name;
    EXPECT_LE(across + across_size, across_screen) << u.name;
}

// A picture that frees what it holds at the end of its scope.
struct OwnedImage : Image {
    OwnedImage() = default;
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    ~OwnedImage() { image_release(this); }
};

// The show loads its pictures by bare name from its working directory.
class DatasetPictures : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(generated_dataset());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    static bool load(Image* picture, const char* name) { return load_jpeg(picture, name, 2).ok; }

private:
    std::filesystem::path previous_;
};

TEST_F(DatasetPictures, EachLoadsAtTheSizeItsUseNeeds) {
    for (const PictureUse& u : kUses) {
        OwnedImage picture;
        ASSERT_TRUE(load(&picture, u.name)) << u.name;
        const int w = picture.width, h = picture.height;
        switch (u.use) {
            case Use::Screen:
                EXPECT_EQ(w, kScreenWidth) << u.name;
                EXPECT_EQ(h, kScreenHeight) << u.name;
                break;
            case Use::Texture:
                EXPECT_TRUE(power_of_two(w) && power_of_two(h)) << u.name << " " << w << "x" << h;
                break;
            case Use::Blit:
                EXPECT_LE(w, kScreenWidth) << u.name;
                EXPECT_LE(h, kScreenHeight) << u.name;
                EXPECT_EQ(w % 2, 0) << u.name;
                break;
            case Use::Still:
                EXPECT_LE(u.x0 + w, kScreenWidth) << u.name;
                EXPECT_LE(u.y0 + h, kScreenHeight) << u.name;
                break;
            case Use::Slide:
                expect_slides(u, w, h);
                break;
        }
        // Added pictures glow over the scene rather than wash it out.
        if (u.added) {
            uint64_t sum = 0;
            int brightest = 0;
            for (int i = 0; i < picture.size; ++i) {
                const uint32_t p = picture.canvas.pixels[i];
                const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
                sum += r + g + b;
                brightest = std::max({brightest, r, g, b});
            }
            EXPECT_LT(sum / (3.0 * picture.size), 64) << u.name << " is too bright to add";
            EXPECT_GE(brightest, 160) << u.name << " has nothing that glows";
        }
    }
}

TEST_F(DatasetPictures, FeaturePicturesDoNotOverlapOnTheLogo) {
    OwnedImage a, b;
    ASSERT_TRUE(load(&a, "FEAT1.JPG"));
    ASSERT_TRUE(load(&b, "FEAT2.JPG"));
    const bool apart_x = 180 >= 40 + b.width || 40 >= 180 + a.width;
    const bool apart_y = 30 >= 150 + b.height || 150 >= 30 + a.height;
    EXPECT_TRUE(apart_x || apart_y);
}

// Mean difference of neighbouring pixels in the three channels.
double step(const Image& p, int x0, int y0, int x1, int y1) {
    const uint32_t a = p.canvas.pixels[y0 * p.width + x0], b = p.canvas.pixels[y1 * p.width + x1];
    return (std::abs(static_cast<int>(a >> 16 & 255) - static_cast<int>(b >> 16 & 255)) +
            std::abs(static_cast<int>(a >> 8 & 255) - static_cast<int>(b >> 8 & 255)) +
            std::abs(static_cast<int>(a & 255) - static_cast<int>(b & 255))) / 3.0;
}

// Mean step between column x - 1 and column x (x = 0: the last and the
// first, where the texture wraps); rows likewise when transposed.
double column_step(const Image& p, int x, bool transposed) {
    const int n = transposed ? p.width : p.height;
    const int last = (transposed ? p.height : p.width) - 1;
    const int before = x == 0 ? last : x - 1;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += transposed ? step(p, i, before, i, x) : step(p, before, i, x, i);
    return sum / n;
}

// The tunnel wraps its texture in both directions and scene 4's texture
// repeats over the mesh: where the last column meets the first there is no
// stronger edge than between any two columns inside.
TEST_F(DatasetPictures, TexturesTileWithoutASeam) {
    for (const char* name : {"tun.jpg", "waters4.jpg"}) {
        OwnedImage p;
        ASSERT_TRUE(load(&p, name));
        for (bool rows : {false, true}) {
            double strongest = 0;
            for (int x = 1; x < (rows ? p.height : p.width); ++x) strongest = std::max(strongest, column_step(p, x, rows));
            EXPECT_LE(column_step(p, 0, rows), strongest * 1.1) << name << (rows ? " rows" : " columns");
        }
    }
}

TEST_F(DatasetPictures, SceneFourWaterHasTheSizeOfTheTextureItDrawsInto) {
    OwnedImage water;
    ASSERT_TRUE(load(&water, "waters4.jpg"));
    if (!std::filesystem::exists("efxzucca.jpg")) {
        EXPECT_EQ(water.width, 256);
        EXPECT_EQ(water.height, 256);
        return;
    }
    OwnedImage target;
    ASSERT_TRUE(load(&target, "efxzucca.jpg"));
    EXPECT_EQ(water.width, target.width);
    EXPECT_EQ(water.height, target.height);
}

}  // namespace

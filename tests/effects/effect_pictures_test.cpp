// The effects' own picture loaders: a real JPEG file, and the message of
// each when the file cannot be opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "display/image.h"
#include "effects/qwave2d.h"
#include "effects/warmhole.h"
#include "effects/water.h"
#include "pictures/jpeg.h"
#include "support/show_data.h"

namespace {

// Picture names are short: the tests load copies of a fixture from a
// working directory of their own, as the show loads its files.
const char* const kPicture = "tun.jpg";  // IMAGE1.jpg, 400 x 300

class InCopyDirectory {
public:
    InCopyDirectory() {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("mg_effects_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::copy_file(MG_FIXTURES_DIR "/jpeg/IMAGE1.jpg", dir_ / kPicture,
                      fs::copy_options::overwrite_existing);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~InCopyDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path dir_, previous_;
};

bool same_pixels(const uint8_t* pixels, size_t count) {
    Image reference;
    if (!load_jpeg(&reference, kPicture, IMAGE_CANVAS32).ok) return false;
    const bool same = count == static_cast<size_t>(reference.size) &&
                      std::memcmp(pixels, reference.data, count * 4) == 0;
    image_release(&reference);
    return same;
}

}  // namespace

TEST(EffectPictures, EachEffectKeepsTheDecodedPixels) {
    InCopyDirectory here;
    // The tunnel's texture must have sides that are powers of two; a
    // picture that has not is refused and the old texture stays.
    WarmholeEffect tunnel;
    ASSERT_TRUE(write_pattern_jpeg("side.jpg", 64, 32, 3));
    ASSERT_TRUE(tunnel.load_texture_checked("side.jpg").ok);
    EXPECT_EQ(tunnel.texture.width, 64);
    EXPECT_EQ(tunnel.texels, reinterpret_cast<uint32_t*>(tunnel.texture.data));
    const ReadResult refused = tunnel.load_texture_checked(kPicture);
    EXPECT_FALSE(refused.ok);
    EXPECT_STREQ(refused.message, "tun.jpg: the tunnel's texture is 400x300; its sides must be powers of two");
    EXPECT_EQ(tunnel.texture.width, 64);

    QWave2DEffect wave;
    wave.load_picture(kPicture);
    EXPECT_NE(image_canvas(&wave.picture), nullptr);  // other effects draw into it
    EXPECT_EQ(wave.texels, reinterpret_cast<uint32_t*>(wave.picture.data));
    EXPECT_TRUE(same_pixels(wave.picture.data, wave.picture.size));

    WaterEffect water;
    water.load_texture(kPicture);
    EXPECT_EQ(water.texel_count, 400u * 300u);
    EXPECT_TRUE(same_pixels(reinterpret_cast<uint8_t*>(water.texels), water.texel_count));

    // The show keeps its effects; a test frees what they loaded.
    image_release(&tunnel.texture);
    image_release(&wave.picture);
    delete[] water.texels;
}

TEST(EffectPicturesDeath, MissingFilesEndWithTheEffectsMessages) {
    EXPECT_EXIT(WarmholeEffect().load_texture("no-such-tun.jpg"), ::testing::ExitedWithCode(1),
                "warmhole error: texture not found");
    EXPECT_EXIT(QWave2DEffect().load_picture("no-such-vavudu.jpg"), ::testing::ExitedWithCode(1),
                "qwave2D error: texture not found");
    EXPECT_EXIT(WaterEffect().load_texture("no-such-water.jpg"), ::testing::ExitedWithCode(1),
                "water error: texture not found");
}

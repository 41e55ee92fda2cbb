/*
 * Checks what bind_target and use_material leave in the global raster_state. Building a TestTarget
 * binds it, so each test creates one and then reads the fields back through a const reference.
 * Because raster_state is shared by the whole process, values written in one test carry over to
 * the next unless they are put back or bound again.
 */
#include <gtest/gtest.h>

#include "raster/raster_state.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "raster_support.h"
#include "scene/material.h"

TEST(BindTarget, TakesTheTargetAndResetsTheFrameState) {
    // Three fields are dirtied before the bind so that its effect shows: the bias must drop to 0
    // and the material to null, while the flat colour must survive.
    raster_state.depth_bias = 3.5f;
    Material m;
    raster_state.current_material = &m;
    raster_state.flat_colour = 0x00ABCDEF;
    TestTarget target(320, 240);
    const RasterState& rs = raster_state;
    EXPECT_EQ(rs.depth, target.depth());
    EXPECT_EQ(rs.depth_bias, 0.0f);
    EXPECT_EQ(rs.width, 320);
    EXPECT_EQ(rs.height, 240);
    EXPECT_EQ(rs.rows, target.canvas.rows);
    EXPECT_EQ(rs.write_pixels, target.pixels());
    EXPECT_EQ(rs.read_pixels, target.pixels());
    EXPECT_EQ(rs.centre_x, 160.0f);
    EXPECT_EQ(rs.centre_y, 120.0f);
    EXPECT_EQ(rs.current_material, nullptr);
    EXPECT_EQ(rs.flat_colour, 0x00ABCDEFu);  // not the target's
    // For a sum i, add is i capped at 255 and diff is what the cap cut off: 400 gives 255 and 400
    // - 255 = 145. Two bytes add up to at most 510; at 511 the -1 skips the diff check.
    const struct {
        int i, add, diff;
    } entries[] = {{0, 0, 0}, {100, 100, 0}, {254, 254, 0}, {255, 255, 0},
                   {256, 255, 1}, {400, 255, 145}, {510, 255, 255}, {511, 255, -1}};
    for (const auto& e : entries) {
        EXPECT_EQ(rs.add_clamp_table[e.i], e.add) << e.i;
        if (e.diff >= 0) {
            EXPECT_EQ(rs.diff_clamp_table[e.i], e.diff) << e.i;
        }
    }
    raster_state.flat_colour = 0;
}

TEST(BindTargetDeathTest, DepthBufferOfAnotherSizeIsRefused) {
    TestTarget target(16, 12);
    // One row short of the target's 12, with equal width, so the height alone has to trigger the
    // refusal.
    std::vector<int32_t> words(16 * 11);
    EXPECT_EXIT(bind_target(DepthView{words.data(), 16, 11}, &target.canvas),
                ::testing::ExitedWithCode(1), "depth buffer and target differ in size");
}

TEST(UseMaterial, LoadsWhatTheFlagsName) {
    TestTarget target(4, 4);
    TestPicture texture(16, 8, [](int) { return 0u; });
    TestPicture envmap(32, 32, [](int) { return 0u; });
    uint8_t level[256] = {}, alpha[256] = {};

    Material both;
    both.paint_flags = PAINT_TEXTURE | PAINT_ENVMAP | PAINT_LEVEL;
    both.triangle_routine = tri_texenv;
    both.span_routine = span_texenv_add_tlev;
    both.texture = &texture.image;
    both.envmap = &envmap.image;
    both.trasparency_table = level;
    both.alpha_table = alpha;
    use_material(&both);
    const RasterState& rs = raster_state;
    EXPECT_EQ(rs.paint_flags, both.paint_flags);
    EXPECT_EQ(rs.triangle_routine, tri_texenv);
    EXPECT_EQ(rs.span_routine, span_texenv_add_tlev);
    EXPECT_EQ(rs.texture_pixels, texture.texels());
    // A 16 x 8 texture wraps by masking: 16 - 1 = 15 for columns, 8 - 1 = 7 for rows, and a shift
    // of 4 because 16 is 2 to the 4th.
    EXPECT_EQ(rs.texture_column_mask, 15);
    EXPECT_EQ(rs.texture_row_mask, 7);
    EXPECT_EQ(rs.texture_shift, 4);
    EXPECT_EQ(rs.envmap_pixels, envmap.texels());
    EXPECT_EQ(rs.envmap_shift, 5);
    EXPECT_EQ(rs.envmap_last, uint32_t(envmap.image.width * envmap.image.height - 1));
    EXPECT_EQ(rs.level_table, level);
    EXPECT_EQ(rs.alpha_table, alpha);

    // A flat material changes only flags and routines.
    Material flat;
    flat.paint_flags = PAINT_FLAT;
    flat.triangle_routine = tri_flat;
    flat.span_routine = span_flat;
    use_material(&flat);
    EXPECT_EQ(rs.paint_flags, PAINT_FLAT);
    EXPECT_EQ(rs.span_routine, span_flat);
    EXPECT_EQ(rs.texture_pixels, texture.texels());
    EXPECT_EQ(rs.envmap_pixels, envmap.texels());
    EXPECT_EQ(rs.level_table, level);

    // An environment map alone keeps the texture, takes the tables.
    TestPicture other(8, 8, [](int) { return 0u; });
    // No tables are set here, yet null is expected in both table fields below: an environment map
    // replaces the tables with the material's own, even without PAINT_LEVEL.
    Material env;
    env.paint_flags = PAINT_ENVMAP;
    env.envmap = &other.image;
    use_material(&env);
    EXPECT_EQ(rs.texture_pixels, texture.texels());
    EXPECT_EQ(rs.texture_shift, 4);
    EXPECT_EQ(rs.envmap_pixels, other.texels());
    EXPECT_EQ(rs.envmap_shift, 3);
    EXPECT_EQ(rs.envmap_last, 63u);
    EXPECT_EQ(rs.level_table, nullptr);
    EXPECT_EQ(rs.alpha_table, nullptr);
    EXPECT_EQ(rs.current_material, nullptr);  // left to the caller
}

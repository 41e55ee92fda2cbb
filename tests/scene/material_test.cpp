/*
 * Holds a material to its starting values, the numbers behind its mixing keywords and paint flags,
 * and the ownership of its name.
 */
#include "scene/material.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Material, NewMaterialDefaults) {
    Material m;
    EXPECT_EQ(m.name, nullptr);
    EXPECT_EQ(m.trasparency, 0);
    EXPECT_EQ(m.mapsmixtype, 256);
    EXPECT_EQ(m.mapsmixtype, MAPSMIX_BLEND50);
    EXPECT_EQ(m.alphamixfactor, 0);
    EXPECT_EQ(m.lightmixtype, 256);
    EXPECT_EQ(m.lightmixtype, LIGHTMIX_BLEND50);
    EXPECT_EQ(m.bucket, nullptr);
    EXPECT_EQ(m.bucket_size, 0);
    EXPECT_EQ(m.trasparency_table, nullptr);
    EXPECT_EQ(m.alpha_table, nullptr);
    // -1 stands for no picture, since 0 is a usable index.
    EXPECT_EQ(m.texture_index, -1);
    EXPECT_EQ(m.envmap_index, -1);
    EXPECT_EQ(m.texture, nullptr);
    EXPECT_EQ(m.envmap, nullptr);
}

TEST(Material, KeywordValuesAndFlagBits) {
    EXPECT_EQ(MAPSMIX_ADD, 0);
    EXPECT_EQ(MAPSMIX_TEXSUBENV, 1);
    EXPECT_EQ(MAPSMIX_ENVSUBTEX, 2);
    EXPECT_EQ(MAPSMIX_ALPHABLEND, 257);
    EXPECT_EQ(LIGHTMIX_ADD, 0);
    EXPECT_EQ(LIGHTMIX_SUB, 5);
    EXPECT_EQ(LIGHTMIX_NONE, 6);
    EXPECT_EQ(LIGHTMIX_BLEND3DS, 7);
    EXPECT_EQ(TRASPARENCY_BLEND50, 256);
    // The other four flags add up to 30, so 31 needs PAINT_FLAT to bring bit 1.
    EXPECT_EQ(PAINT_FLAT | PAINT_LIT | PAINT_TEXTURE | PAINT_ENVMAP | PAINT_LEVEL, 31u);
    EXPECT_EQ(PAINT_LIT, 2u);
    EXPECT_EQ(PAINT_TEXTURE, 4u);
    EXPECT_EQ(PAINT_ENVMAP, 8u);
    EXPECT_EQ(PAINT_LEVEL, 16u);
}

TEST(Material, SetNameOwnsACopyAndReplaces) {
    Material m;
    char name[] = "STEEL";
    material_set_name(&m, name);
    // Changing the caller's buffer after the call proves the copy: a kept pointer would now read
    // XTEEL.
    name[0] = 'X';
    EXPECT_STREQ(m.name, "STEEL");
    material_set_name(&m, "GLASS_LONGER_NAME");
    EXPECT_STREQ(m.name, "GLASS_LONGER_NAME");
    material_set_name(&m, "");
    EXPECT_STREQ(m.name, "");
    // The name is an array the material's holder has to release with delete[], the empty one
    // included.
    delete[] m.name;
}

}  // namespace

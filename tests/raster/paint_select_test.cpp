/*
 * Runs select_paint on materials with varied maps, transparency levels, mix types and light
 * counts, and checks the triangle routine, span routine, paint flags and level tables it leaves in
 * the material. Routines are compared by name, through the same lookups that the last test checks
 * in both directions. A sweep over the combinations rebuilds each expected name from its parts and
 * collects the routines reached, to show which ones materials can select. The tables are heap
 * arrays, so the tests free them through material_release or delete[].
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "raster/paint_select.h"
#include "raster/routine_names.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "raster_support.h"
#include "scene/material.h"

namespace {

// The lookup can return null, and a std::string must not be built from null; "?" turns that case
// into an ordinary failed comparison.
std::string tri_name(const Material& m) {
    const char* n = triangle_routine_name(m.triangle_routine);
    return n ? n : "?";
}
std::string span_name(const Material& m) {
    const char* n = span_routine_name(m.span_routine);
    return n ? n : "?";
}

// Presence of a map: index and picture both, or only one of them.
enum class Map { none, present, index_only, picture_only };

// No test here draws, so the black texels do not matter, only the image addresses. Materials point
// into this object, so it must outlive them.
struct Pictures {
    TestPicture texture{4, 4, [](int) { return 0u; }};
    TestPicture envmap{4, 4, [](int) { return 0u; }};
};

// Sets the index and the picture separately, so that a map can be half there: index_only leaves
// the picture pointer at its default, and picture_only leaves the index at its default. The
// texture uses index 0 and the envmap index 1. Without further arguments the material is opaque
// and both mix types are blend50.
Material material(Pictures& p, Map texture, Map envmap, int trasparency = 0,
                  int mapsmixtype = MAPSMIX_BLEND50, int lightmixtype = LIGHTMIX_BLEND50,
                  int alphamixfactor = 0) {
    Material m;
    if (texture == Map::present || texture == Map::index_only) m.texture_index = 0;
    if (texture == Map::present || texture == Map::picture_only) m.texture = &p.texture.image;
    if (envmap == Map::present || envmap == Map::index_only) m.envmap_index = 1;
    if (envmap == Map::present || envmap == Map::picture_only) m.envmap = &p.envmap.image;
    m.trasparency = trasparency;
    m.mapsmixtype = mapsmixtype;
    m.lightmixtype = lightmixtype;
    m.alphamixfactor = alphamixfactor;
    return m;
}

void expect_level_table(const uint8_t* table, int level) {
    // On null this leaves only the helper, before the loop can read the table; the calling test
    // goes on.
    ASSERT_NE(table, nullptr);
    // Integer division rounds down: level 128 at i = 3 gives 384 / 255 = 1. Levels up to 255 never
    // exceed 255 here, so the mask changes nothing for them.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], (level * i / 255) & 255) << level << " " << i;
}

}  // namespace

TEST(PaintSelect, TexturedMaterialLitAndUnlit) {
    Pictures p;
    Material lit = material(p, Map::present, Map::none);
    select_paint(&lit, 1);
    EXPECT_EQ(tri_name(lit), "tri_tex_rgb");
    EXPECT_EQ(span_name(lit), "span_tex_l50");
    // 6 is PAINT_LIT (2) plus PAINT_TEXTURE (4); the unlit material below keeps only the 4.
    EXPECT_EQ(lit.paint_flags, 6u);
    EXPECT_EQ(lit.trasparency_table, nullptr);
    EXPECT_EQ(lit.alpha_table, nullptr);

    Material unlit = material(p, Map::present, Map::none);
    select_paint(&unlit, 0);
    EXPECT_EQ(tri_name(unlit), "tri_tex");
    EXPECT_EQ(span_name(unlit), "span_tex");
    EXPECT_EQ(unlit.paint_flags, 4u);
}

TEST(PaintSelect, LightMixNoneInALitSceneUsesTheUnlitTable) {
    Pictures p;
    Material m = material(p, Map::present, Map::present, 0, MAPSMIX_ADD, LIGHTMIX_NONE);
    select_paint(&m, 3);
    EXPECT_EQ(tri_name(m), "tri_texenv");
    EXPECT_EQ(span_name(m), "span_texenv_add");
    // PAINT_LIT follows the light count alone, so it is set even though the chosen routines are
    // the unlit ones.
    EXPECT_EQ(m.paint_flags, PAINT_LIT | PAINT_TEXTURE | PAINT_ENVMAP);
}

TEST(PaintSelect, LevelTables) {
    Pictures p;
    // This level has a routine of its own, ending in _t50, instead of the general _tlev, yet
    // select_paint still builds the table and sets PAINT_LEVEL.
    Material blend = material(p, Map::present, Map::none, TRASPARENCY_BLEND50);
    select_paint(&blend, 0);
    EXPECT_EQ(span_name(blend), "span_tex_t50");
    EXPECT_EQ(blend.paint_flags, PAINT_TEXTURE | PAINT_LEVEL);
    EXPECT_NE(blend.trasparency_table, nullptr);  // read by no routine of this material

    Material half = material(p, Map::none, Map::present, 128);
    select_paint(&half, 0);
    EXPECT_EQ(span_name(half), "span_env_tlev");
    const uint8_t* t = half.trasparency_table;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0);
    // The first step falls between 1 and 2: 128 * 1 / 255 is 0, while 128 * 2 / 255 is 256 / 255,
    // so 1. Entry 255 is the level itself.
    EXPECT_EQ(t[2], 1);
    EXPECT_EQ(t[3], 1);
    EXPECT_EQ(t[4], 2);
    EXPECT_EQ(t[255], 128);
    expect_level_table(t, 128);  // floor, no rounding up
    // The ends of the range: level 1 gives 0 everywhere but at entry 255, and level 255 maps each
    // value to itself.
    for (int level : {1, 77, 254, 255}) {
        // The caller owns the returned array and frees it with delete[].
        const uint8_t* table = make_level_table(level);
        expect_level_table(table, level);
        delete[] table;
    }

    // The two tables are independent: the mix factor 77 fills alpha_table, while a transparency of
    // 0 leaves the other one null.
    Material alpha = material(p, Map::present, Map::present, 0, MAPSMIX_ALPHABLEND, LIGHTMIX_ADD, 77);
    select_paint(&alpha, 0);
    EXPECT_EQ(span_name(alpha), "span_texenv_alphablend");
    expect_level_table(alpha.alpha_table, 77);
    EXPECT_EQ(alpha.trasparency_table, nullptr);

    // The factor is still 77, but the maps are added, so it must be ignored.
    Material add = material(p, Map::present, Map::present, 0, MAPSMIX_ADD, LIGHTMIX_ADD, 77);
    select_paint(&add, 0);
    EXPECT_EQ(add.alpha_table, nullptr);
    // Alphablend with one map only: no table either.
    Material one = material(p, Map::present, Map::none, 0, MAPSMIX_ALPHABLEND, LIGHTMIX_ADD, 77);
    select_paint(&one, 0);
    EXPECT_EQ(one.alpha_table, nullptr);
    // Materials without tables, such as add and one, go through the same release as those that own
    // some.
    for (Material* m : {&blend, &half, &alpha, &add, &one}) material_release(m);
}

TEST(PaintSelect, LitBothMapsIgnoreTheLevel) {
    Pictures p;
    Material m = material(p, Map::present, Map::present, 100, MAPSMIX_TEXSUBENV, LIGHTMIX_SUB);
    select_paint(&m, 1);
    EXPECT_EQ(tri_name(m), "tri_texenv_rgb");
    EXPECT_EQ(span_name(m), "span_texenv_texsubenv_lsub");  // opaque
    // 30 is 2 + 4 + 8 + 16: lit, both maps and the level. The flag and the table record the level
    // although the span routine's name has no level part.
    EXPECT_EQ(m.paint_flags, 30u);
    expect_level_table(m.trasparency_table, 100);
    material_release(&m);
}

TEST(PaintSelect, NoMapsIgnoreTheLevel) {
    Pictures p;
    Material m = material(p, Map::none, Map::none, 50);
    select_paint(&m, 0);
    EXPECT_EQ(tri_name(m), "tri_flat");
    EXPECT_EQ(span_name(m), "span_flat");
    // With neither lights nor maps, the level flag is the only one set, and the routine stays the
    // plain flat one.
    EXPECT_EQ(m.paint_flags, PAINT_LEVEL);
    expect_level_table(m.trasparency_table, 50);
    material_release(&m);
}

TEST(PaintSelect, AnIndexOrAPictureAloneCountsAsAbsent) {
    Pictures p;
    // A map counts only when it has both an index and a picture. With both maps halved the
    // material falls back to flat, and the alphablend mix builds no table.
    for (Map half : {Map::index_only, Map::picture_only}) {
        Material m = material(p, half, half, 0, MAPSMIX_ALPHABLEND);
        select_paint(&m, 0);
        EXPECT_EQ(tri_name(m), "tri_flat");
        EXPECT_EQ(m.paint_flags, 0u);
        EXPECT_EQ(m.alpha_table, nullptr);
        // A half envmap beside a whole texture must not select the texenv routines; the result is
        // the same as with no envmap.
        Material tex = material(p, Map::present, half);
        select_paint(&tex, 2);
        EXPECT_EQ(span_name(tex), "span_tex_l50");
        EXPECT_EQ(tex.paint_flags, PAINT_LIT | PAINT_TEXTURE);
    }
}

// The names the tables give, built from the naming scheme.
TEST(PaintSelect, EveryCombinationGetsTheRoutinesItsTableNames) {
    Pictures p;
    const Map maps[] = {Map::none, Map::present, Map::index_only, Map::picture_only};
    // 0 is opaque and 256 selects the _t50 routines; 1, 100 and 255 share _tlev, so both ends of
    // that range are tried.
    const int trasparencies[] = {0, 1, 100, 255, 256};
    const struct {
        int value;
        const char* word;
    } mixes[] = {{0, "add"}, {1, "texsubenv"}, {2, "envsubtex"}, {256, "blend50"}, {257, "alphablend"}};
    // The null word marks the light mix that adds no suffix and makes the material count as unlit,
    // however many lights there are.
    const struct {
        int value;
        const char* word;
    } lights[] = {{0, "ladd"}, {5, "lsub"}, {6, nullptr}, {7, "l3ds"}, {256, "l50"}};
    // The scheme yields 67 span names: flat and rgb, 15 for each map alone (3 levels, each unlit
    // or with 4 light mixes), and 35 for both maps (5 mixes, each with 3 unlit levels or 4 light
    // mixes).
    std::set<SpanRoutine> reached;
    std::set<TriangleRoutine> reached_tri;
    int combinations = 0;
    for (Map texture : maps)
        for (Map envmap : maps)
            for (int trasparency : trasparencies)
                for (const auto& mix : mixes)
                    for (const auto& light : lights)
                        for (int light_count : {0, 1, 7}) {
                            // The factor 33 is the same in each pass, so whether alpha_table
                            // exists depends only on the maps and the mix.
                            Material m = material(p, texture, envmap, trasparency, mix.value,
                                                  light.value, 33);
                            select_paint(&m, light_count);
                            ++combinations;

                            const bool tex = texture == Map::present;
                            const bool env = envmap == Map::present;
                            // The routine names need a light and a mix that uses it, while the
                            // PAINT_LIT flag further down needs only the light.
                            const bool lit = light_count > 0 && light.word != nullptr;
                            std::string surface = tex && env ? std::string("texenv_") + mix.word
                                                  : tex      ? "tex"
                                                  : env      ? "env"
                                                  : lit      ? "rgb"
                                                             : "flat";
                            std::string level;
                            // The level part is dropped without maps, and also when a lit material
                            // has both. A texture alone at level 100 with light mix 7 and one
                            // light gives span_tex_tlev_l3ds.
                            if ((tex || env) && !(lit && tex && env))
                                level = trasparency == 0     ? ""
                                        : trasparency == 256 ? "_t50"
                                                             : "_tlev";
                            std::string light_part;
                            // Lit materials without maps are plain span_rgb: the light mix does
                            // not show in their name.
                            if (lit && (tex || env)) light_part = std::string("_") + light.word;
                            std::string tri = tex && env ? "tri_texenv" : tex ? "tri_tex" : env ? "tri_env" : "";
                            if (tri.empty())
                                tri = lit ? "tri_rgb" : "tri_flat";
                            else if (lit)
                                tri += "_rgb";

                            const std::string where = surface + level + light_part + " " +
                                                      std::to_string(light_count);
                            EXPECT_EQ(span_name(m), "span_" + surface + level + light_part) << where;
                            EXPECT_EQ(tri_name(m), tri) << where;
                            uint32_t flags = 0;
                            if (light_count > 0) flags |= PAINT_LIT;
                            if (tex) flags |= PAINT_TEXTURE;
                            if (env) flags |= PAINT_ENVMAP;
                            if (trasparency != 0) flags |= PAINT_LEVEL;
                            EXPECT_EQ(m.paint_flags, flags) << where;
                            EXPECT_EQ(m.trasparency_table != nullptr, trasparency != 0) << where;
                            EXPECT_EQ(m.alpha_table != nullptr, tex && env && mix.value == 257) << where;
                            reached.insert(m.span_routine);
                            reached_tri.insert(m.triangle_routine);
                            // Freed in each pass, after the pointer checks above; delete[] on a
                            // null table does nothing.
                            delete[] m.trasparency_table;
                            delete[] m.alpha_table;
                        }
    // 6000 passes. The product is written out, so adding or removing a value in a list above fails
    // here until it is updated.
    EXPECT_EQ(combinations, 4 * 4 * 5 * 5 * 5 * 3);
    // Every routine but the sprites' glow is some material's choice.
    EXPECT_EQ(reached.size(), size_t(kSpanRoutineCount - 1));
    // The glow routine is the one left out of the count above, as no material here leads to it.
    EXPECT_EQ(reached.count(span_tex_glow), 0u);
    EXPECT_EQ(reached_tri.size(), size_t(kTriangleRoutineCount));
}

TEST(RoutineNames, BothWaysForEveryRoutine) {
    // Shared by both loops, so a span routine and a triangle routine may not have the same name
    // either; insert reports false in second for a repeat.
    std::set<std::string> names;
    std::set<SpanRoutine> spans;
    for (const SpanMember& e : kSpanMembers) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_TRUE(spans.insert(e.routine).second) << e.name;  // distinct routines
        EXPECT_EQ(find_span_routine(e.name), e.routine);
        EXPECT_STREQ(span_routine_name(e.routine), e.name);
    }
    std::set<TriangleRoutine> tris;
    for (const TriangleMember& e : kTriangleMembers) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_TRUE(tris.insert(e.routine).second) << e.name;
        EXPECT_EQ(find_triangle_routine(e.name), e.routine);
        EXPECT_STREQ(triangle_routine_name(e.routine), e.name);
    }
    // Each lookup knows only its own family, so a valid name from the other one gives null.
    EXPECT_EQ(find_span_routine("tri_flat"), nullptr);
    EXPECT_EQ(find_triangle_routine("span_flat"), nullptr);
    // One letter too many finds nothing: names must match in full, not by their beginning.
    EXPECT_EQ(find_span_routine("span_tex_glows"), nullptr);
    EXPECT_EQ(span_routine_name(nullptr), nullptr);
    EXPECT_EQ(triangle_routine_name(nullptr), nullptr);
    EXPECT_EQ(find_span_routine("span_texenv_blend50_l3ds"), span_texenv_blend50_l3ds);
    EXPECT_EQ(find_triangle_routine("tri_tex_rgb"), tri_tex_rgb);
}

#include "raster/paint_select.h"

#include "display/image.h"
#include "raster/paint.h"
#include "raster/span.h"
#include "raster/triangle.h"

namespace {

// Table columns and rows.
enum Level { LEVEL_NONE, LEVEL_T50, LEVEL_TLEV, LEVEL_KINDS };
enum Light { LIGHT_ADD, LIGHT_SUB, LIGHT_50, LIGHT_3DS, LIGHT_KINDS };
enum Maps { MAPS_ADD, MAPS_TEXSUBENV, MAPS_ENVSUBTEX, MAPS_BLEND50, MAPS_ALPHABLEND, MAPS_KINDS };

Level level_kind(int32_t trasparency) {
    if (trasparency == 0) return LEVEL_NONE;
    return trasparency == TRASPARENCY_BLEND50 ? LEVEL_T50 : LEVEL_TLEV;
}

Light light_kind(int32_t lightmixtype) {
    switch (lightmixtype) {
        case LIGHTMIX_ADD: return LIGHT_ADD;
        case LIGHTMIX_SUB: return LIGHT_SUB;
        case LIGHTMIX_BLEND3DS: return LIGHT_3DS;
        default: return LIGHT_50;
    }
}

Maps maps_kind(int32_t mapsmixtype) {
    switch (mapsmixtype) {
        case MAPSMIX_ADD: return MAPS_ADD;
        case MAPSMIX_TEXSUBENV: return MAPS_TEXSUBENV;
        case MAPSMIX_ENVSUBTEX: return MAPS_ENVSUBTEX;
        case MAPSMIX_ALPHABLEND: return MAPS_ALPHABLEND;
        default: return MAPS_BLEND50;
    }
}

// Lit table (lights in the scene, lightmixtype not NONE).
constexpr SpanRoutine kLitTex[LEVEL_KINDS][LIGHT_KINDS] = {
    {span_tex_ladd, span_tex_lsub, span_tex_l50, span_tex_l3ds},
    {span_tex_t50_ladd, span_tex_t50_lsub, span_tex_t50_l50, span_tex_t50_l3ds},
    {span_tex_tlev_ladd, span_tex_tlev_lsub, span_tex_tlev_l50, span_tex_tlev_l3ds},
};
constexpr SpanRoutine kLitEnv[LEVEL_KINDS][LIGHT_KINDS] = {
    {span_env_ladd, span_env_lsub, span_env_l50, span_env_l3ds},
    {span_env_t50_ladd, span_env_t50_lsub, span_env_t50_l50, span_env_t50_l3ds},
    {span_env_tlev_ladd, span_env_tlev_lsub, span_env_tlev_l50, span_env_tlev_l3ds},
};
// Both maps, lit: no level part, whatever the trasparency.
constexpr SpanRoutine kLitTexEnv[MAPS_KINDS][LIGHT_KINDS] = {
    {span_texenv_add_ladd, span_texenv_add_lsub, span_texenv_add_l50, span_texenv_add_l3ds},
    {span_texenv_texsubenv_ladd, span_texenv_texsubenv_lsub, span_texenv_texsubenv_l50,
     span_texenv_texsubenv_l3ds},
    {span_texenv_envsubtex_ladd, span_texenv_envsubtex_lsub, span_texenv_envsubtex_l50,
     span_texenv_envsubtex_l3ds},
    {span_texenv_blend50_ladd, span_texenv_blend50_lsub, span_texenv_blend50_l50,
     span_texenv_blend50_l3ds},
    {span_texenv_alphablend_ladd, span_texenv_alphablend_lsub, span_texenv_alphablend_l50,
     span_texenv_alphablend_l3ds},
};

// Unlit table (no lights, or lightmixtype NONE).
constexpr SpanRoutine kUnlitTex[LEVEL_KINDS] = {span_tex, span_tex_t50, span_tex_tlev};
constexpr SpanRoutine kUnlitEnv[LEVEL_KINDS] = {span_env, span_env_t50, span_env_tlev};
constexpr SpanRoutine kUnlitTexEnv[MAPS_KINDS][LEVEL_KINDS] = {
    {span_texenv_add, span_texenv_add_t50, span_texenv_add_tlev},
    {span_texenv_texsubenv, span_texenv_texsubenv_t50, span_texenv_texsubenv_tlev},
    {span_texenv_envsubtex, span_texenv_envsubtex_t50, span_texenv_envsubtex_tlev},
    {span_texenv_blend50, span_texenv_blend50_t50, span_texenv_blend50_tlev},
    {span_texenv_alphablend, span_texenv_alphablend_t50, span_texenv_alphablend_tlev},
};

}  // namespace

uint8_t* make_level_table(int32_t level) {
    auto* table = new uint8_t[256];
    for (int64_t i = 0; i < 256; ++i) {
        const int64_t n = int64_t(level) * i;
        const int64_t q = n >= 0 ? n / 255 : -((-n + 254) / 255);  // floor
        table[i] = uint8_t(q);
    }
    return table;
}

void select_paint(MaterialPaint* m, int light_count) {
    // An index without its picture counts as absent, and so does an empty
    // picture (a file the side-file rules passed over): its material is
    // painted as if it had no such map.
    const bool texture = m->texture_index != -1 && image_has_pixels(m->texture);
    const bool envmap = m->envmap_index != -1 && image_has_pixels(m->envmap);

    m->paint_flags = 0;
    if (texture && envmap && m->mapsmixtype == MAPSMIX_ALPHABLEND)
        m->alpha_table = make_level_table(m->alphamixfactor);
    if (m->trasparency != 0) {
        m->trasparency_table = make_level_table(m->trasparency);
        m->paint_flags |= PAINT_LEVEL;
    }
    if (texture) m->paint_flags |= PAINT_TEXTURE;
    if (envmap) m->paint_flags |= PAINT_ENVMAP;
    if (light_count > 0) m->paint_flags |= PAINT_LIT;

    const Level level = level_kind(m->trasparency);
    const Maps maps = maps_kind(m->mapsmixtype);
    if (light_count > 0 && m->lightmixtype != LIGHTMIX_NONE) {
        const Light light = light_kind(m->lightmixtype);
        if (texture && envmap) {
            m->triangle_routine = tri_texenv_rgb;
            m->span_routine = kLitTexEnv[maps][light];
        } else if (texture) {
            m->triangle_routine = tri_tex_rgb;
            m->span_routine = kLitTex[level][light];
        } else if (envmap) {
            m->triangle_routine = tri_env_rgb;
            m->span_routine = kLitEnv[level][light];
        } else {
            m->triangle_routine = tri_rgb;
            m->span_routine = span_rgb;
        }
    } else {
        if (texture && envmap) {
            m->triangle_routine = tri_texenv;
            m->span_routine = kUnlitTexEnv[maps][level];
        } else if (texture) {
            m->triangle_routine = tri_tex;
            m->span_routine = kUnlitTex[level];
        } else if (envmap) {
            m->triangle_routine = tri_env;
            m->span_routine = kUnlitEnv[level];
        } else {
            m->triangle_routine = tri_flat;
            m->span_routine = span_flat;
        }
    }
}

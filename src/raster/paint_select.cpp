#include "raster/paint_select.h"

#include "display/image.h"
#include "raster/paint.h"
#include "raster/routine_names.h"

#include <iterator>

namespace {

// The parts a material's settings ask for; a member matches by its parts'
// words (word_of), the way it rounds being its own.
MapsMix maps_part(int32_t mapsmixtype) {
    switch (mapsmixtype) {
        case MAPSMIX_ADD: return MapsMix::add;
        case MAPSMIX_TEXSUBENV: return MapsMix::texsubenv;
        case MAPSMIX_ENVSUBTEX: return MapsMix::envsubtex;
        case MAPSMIX_ALPHABLEND: return MapsMix::alphablend;
        default: return MapsMix::blend50;
    }
}

LightMix light_part(int32_t lightmixtype) {
    switch (lightmixtype) {
        case LIGHTMIX_ADD: return LightMix::ladd;
        case LIGHTMIX_SUB: return LightMix::lsub;
        case LIGHTMIX_BLEND3DS: return LightMix::l3ds;
        default: return LightMix::l50;
    }
}

LevelMix level_part(int32_t trasparency) {
    if (trasparency == 0) return LevelMix::none;
    return trasparency == TRASPARENCY_BLEND50 ? LevelMix::t50 : LevelMix::tlev;
}

// Places in the tables rather than pointers: GCC's sanitizers keep pointer
// comparisons from folding at compile time, and the check below needs them.
constexpr int kNoMember = -1;

constexpr int span_member(SpanSurface surface, MapsMix maps, LightMix light, LevelMix level) {
    for (int i = 0; i < int(std::size(kSpanMembers)); ++i) {
        const SpanRecipe& r = kSpanMembers[i].recipe;
        if (r.surface == surface && word_of(r.maps) == maps && word_of(r.light) == light &&
            word_of(r.level) == level)
            return i;
    }
    return kNoMember;
}

// The triangle routine interpolates what its span routine reads.
constexpr int triangle_for(const SpanRecipe& r) {
    const TriangleValues reads = triangle_values_for(r);
    for (int i = 0; i < int(std::size(kTriangleMembers)); ++i) {
        const TriangleValues& t = kTriangleMembers[i].values;
        if (t.texture == reads.texture && t.envmap == reads.envmap && t.colour == reads.colour)
            return i;
    }
    return kNoMember;
}

// The member for a material with these maps, lit (lights in the scene and
// a lightmixtype other than NONE) or not. Without maps the colours are
// flat or interpolated, opaque; a lit material with both maps has no
// level part, whatever its trasparency.
constexpr int choose(bool texture, bool envmap, bool lit, MapsMix maps,
                                   LightMix light, LevelMix level) {
    if (!texture && !envmap)
        return span_member(lit ? SpanSurface::rgb : SpanSurface::flat, MapsMix::none,
                           LightMix::none, LevelMix::none);
    if (texture && envmap)
        return span_member(SpanSurface::texenv, maps, lit ? light : LightMix::none,
                           lit ? LevelMix::none : level);
    return span_member(texture ? SpanSurface::tex : SpanSurface::env, MapsMix::none,
                       lit ? light : LightMix::none, level);
}

// Every material gets a pair of routines.
constexpr bool every_choice_has_routines() {
    for (MapsMix maps : {MapsMix::add, MapsMix::texsubenv, MapsMix::envsubtex, MapsMix::blend50,
                         MapsMix::alphablend})
        for (LightMix light : {LightMix::ladd, LightMix::lsub, LightMix::l50, LightMix::l3ds})
            for (LevelMix level : {LevelMix::none, LevelMix::t50, LevelMix::tlev})
                for (int with = 0; with < 8; ++with) {
                    const int m = choose(with & 1, with & 2, with & 4, maps, light, level);
                    if (m == kNoMember || triangle_for(kSpanMembers[m].recipe) == kNoMember)
                        return false;
                }
    return true;
}
static_assert(every_choice_has_routines());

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

    const bool lit = light_count > 0 && m->lightmixtype != LIGHTMIX_NONE;
    const SpanMember* member =
        &kSpanMembers[choose(texture, envmap, lit, maps_part(m->mapsmixtype),
                             light_part(m->lightmixtype), level_part(m->trasparency))];
    m->span_routine = member->routine;
    m->triangle_routine = kTriangleMembers[triangle_for(member->recipe)].routine;
}

/*
 * Translates between paint routine pointers and their names by searching kTriangleMembers and
 * kSpanMembers from the front. The same tables are checked during compilation: each row's name is
 * rebuilt from its recipe or values, and a mismatch stops the build. The lookups therefore return
 * table entries as they stand and compose no names at run time.
 */
#include "raster/routine_names.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

// The words of a span routine's name, by the parts' words (word_of).
constexpr std::string_view surface_word(SpanSurface s) {
    constexpr std::string_view words[] = {"flat", "rgb", "tex", "env", "texenv"};
    // The enumerator's value is the index, so the words must stay in the order of SpanSurface.
    return words[int(s)];
}
constexpr std::string_view maps_word(MapsMix m) {
    // Empty words add nothing to a name but hold their place, so that later words keep their
    // index.
    constexpr std::string_view words[] = {"", "_add", "_texsubenv", "_envsubtex", "_blend50", "",
                                          "_alphablend"};
    return words[int(word_of(m))];
}
constexpr std::string_view light_word(LightMix l) {
    constexpr std::string_view words[] = {"", "_ladd", "_lsub", "_l50", "", "_l3ds", ""};
    return words[int(word_of(l))];
}
constexpr std::string_view level_word(LevelMix v) {
    constexpr std::string_view words[] = {"", "_t50", "_tlev", "", "_glow"};
    return words[int(word_of(v))];
}

// Whether name is the words, one after the other.
constexpr bool spelled_by(std::string_view name, std::initializer_list<std::string_view> words) {
    // Each word is cut off the front in turn; an empty word always matches. "span_tex_t50_ladd"
    // loses "span_", "tex", "", "_t50" and "_ladd", leaving nothing; leftover characters would
    // make the result false.
    for (std::string_view word : words) {
        if (!name.starts_with(word)) return false;
        name.remove_prefix(word.size());
    }
    return name.empty();
}

// span_, the surface and maps mix, the level part, the light part.
constexpr bool name_follows_parts(const SpanMember& m) {
    const SpanRecipe& r = m.recipe;
    return spelled_by(m.name, {"span_", surface_word(r.surface), maps_word(r.maps),
                               level_word(r.level), light_word(r.light)});
}
static_assert(std::all_of(std::begin(kSpanMembers), std::end(kSpanMembers), name_follows_parts),
              "a span row's name and parts disagree");

// tri_ and the maps, then _rgb for the colours; flat and rgb without maps.
constexpr bool name_follows_values(const TriangleMember& m) {
    const TriangleValues v = m.values;
    if (!v.texture && !v.envmap) return spelled_by(m.name, {v.colour ? "tri_rgb" : "tri_flat"});
    return spelled_by(m.name,
                      {"tri_", v.texture ? "tex" : "", v.envmap ? "env" : "", v.colour ? "_rgb" : ""});
}
static_assert(std::all_of(std::begin(kTriangleMembers), std::end(kTriangleMembers),
                          name_follows_values),
              "a triangle row's name and values disagree");

template <class Entry, int N, class Routine>
const char* name_of(const Entry (&table)[N], Routine routine) {
    // A null routine has no name. span_tex_plain has no row either, so it also ends in null.
    if (routine == nullptr) return nullptr;
    for (const Entry& e : table)
        if (e.routine == routine) return e.name;
    return nullptr;
}

// name goes straight to strcmp, so it must be a terminated string and not null; an unknown name
// gives null.
template <class Entry, int N>
decltype(Entry::routine) routine_of(const Entry (&table)[N], const char* name) {
    for (const Entry& e : table)
        if (std::strcmp(e.name, name) == 0) return e.routine;
    return nullptr;
}

}  // namespace

const char* triangle_routine_name(TriangleRoutine r) { return name_of(kTriangleMembers, r); }
const char* span_routine_name(SpanRoutine r) { return name_of(kSpanMembers, r); }
TriangleRoutine find_triangle_routine(const char* n) { return routine_of(kTriangleMembers, n); }
SpanRoutine find_span_routine(const char* n) { return routine_of(kSpanMembers, n); }

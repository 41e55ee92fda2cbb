/*
 * Maps the address of each effect instance to the name the show table uses for it, so tools can
 * label an effect they hold only by pointer. The table is constant, and the lookup reads it
 * without changing any state.
 */
#include "runtime/effect_names.h"

#include "runtime/demo_script.h"

// Each name has to match its instance by hand. Entries follow the layer order of the default show,
// which makes a missing one easier to spot.
const EffectName kShowEffectNames[] = {
    {&logo_wave, "logo_wave"},         {&feature_pictures[0], "feature_pictures[0]"},
    {&feature_pictures[1], "feature_pictures[1]"}, {&intro_fade, "intro_fade"},
    {&texture_tunnel, "texture_tunnel"}, {&scene1, "scene1"},
    {&scene1_strips[0], "scene1_strips[0]"}, {&scene1_strips[1], "scene1_strips[1]"},
    {&scene1_strips[2], "scene1_strips[2]"}, {&scene1_strips[3], "scene1_strips[3]"},
    {&scene1_strips[4], "scene1_strips[4]"}, {&scene1_strips[5], "scene1_strips[5]"},
    {&scene1_strips[6], "scene1_strips[6]"}, {&scene1_strips[7], "scene1_strips[7]"},
    {&tunnel, "tunnel"},               {&scene2, "scene2"},
    {&water_screen, "water_screen"},   {&water_overlay, "water_overlay"},
    {&scene3_strips[0], "scene3_strips[0]"}, {&scene3_strips[1], "scene3_strips[1]"},
    {&scene3_strips[2], "scene3_strips[2]"}, {&scene3_strips[3], "scene3_strips[3]"},
    {&title_picture, "title_picture"}, {&scene3, "scene3"},
    {&scene3_fade, "scene3_fade"},     {&texture_water, "texture_water"},
    {&texture_blend, "texture_blend"}, {&scene4, "scene4"},
    {&scene5, "scene5"},               {&scene6, "scene6"},
    {&scene7, "scene7"},               {&final_fade, "final_fade"},
    {&flashes[0], "flashes[0]"},       {&flashes[1], "flashes[1]"},
    {&flashes[2], "flashes[2]"},       {&flashes[3], "flashes[3]"},
    {&flashes[4], "flashes[4]"},       {&flashes[5], "flashes[5]"},
    {&flashes[6], "flashes[6]"},       {&flashes[7], "flashes[7]"},
    {&flashes[8], "flashes[8]"},
};
// The header declares the array without a size, so other files cannot use sizeof on it and need
// this count.
const int kShowEffectNameCount = static_cast<int>(sizeof kShowEffectNames / sizeof kShowEffectNames[0]);

// Compares addresses, not contents, and returns a string literal that the caller must not free.
const char* show_effect_name(const DemoEffect* effect) {
    for (const EffectName& entry : kShowEffectNames)
        if (entry.effect == effect) return entry.name;
    // Reached for null too, as no entry has a null address.
    return "?";
}

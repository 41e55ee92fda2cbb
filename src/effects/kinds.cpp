/*
 * Gathers the engine's effect kinds in one table and looks them up by exact, case-sensitive name.
 */
#include "effects/kinds.h"

#include <cstring>
#include <iterator>

#include "effects/bump.h"
#include "effects/fade_flash.h"
#include "effects/picture_effect.h"
#include "effects/points.h"
#include "effects/qwave2d.h"
#include "effects/scene_kind.h"
#include "effects/sine_grid.h"
#include "effects/warmhole.h"
#include "effects/water.h"

const EffectKind* const kEffectKinds[] = {
    &kPictureKind,
    &kFadeKind,
    &kFlashKind,
    &kWarmholeKind,
    &kQWave2DKind,
    &kWaterKind,
    &kSceneKind,
    &kBumpKind,
    &kSineGridKind,
    &kPointsKind,
};
const int kEffectKindCount = static_cast<int>(std::size(kEffectKinds));

// A linear search that returns the first match; name must not be null, since strcmp reads through
// it.
const EffectKind* find_kind(const char* name) {
    for (const EffectKind* k : kEffectKinds)
        if (std::strcmp(k->name, name) == 0) return k;
    return nullptr;
}

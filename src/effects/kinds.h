// kinds.h - every kind of effect the engine has, by name.
//
//   const EffectKind* k = find_kind("water");   // null for an unknown name
//   for (int i = 0; i < kEffectKindCount; ++i) kEffectKinds[i]->name ...
//
// A new kind is its own files (the class and its EffectKind, see
// timeline/effect_kind.h) and one line in kinds.cpp.
#pragma once

#include "timeline/effect_kind.h"

extern const EffectKind* const kEffectKinds[];
extern const int kEffectKindCount;

const EffectKind* find_kind(const char* name);

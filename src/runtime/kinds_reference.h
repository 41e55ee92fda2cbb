// kinds_reference.h - the reference page of every kind of effect and its
// parameters, made from the kinds' own declarations (effects/kinds.h):
// docs/effect-kinds.md is this text, which `mg-inspect --kinds` prints and
// a test compares with the page.
#pragma once

#include <string>

std::string kinds_reference_markdown();

// maths.h - the maths of the data set: the engine's own trig, exp, log
// and pow (math/trig.h, math/exp_log.h), never the C library's.
//
// The files must come out the same, byte for byte, on every machine and
// in the browser build; C maths libraries round differently in the last
// bit, so the art, the synthesiser and the scene geometry call these.
//
//   const float s = trig_sin(x), d = det_exp(-t / tau);
#pragma once

#include "math/exp_log.h"
#include "math/trig.h"

constexpr float kPi = 3.14159265f;

/*
 * Stores an effect's window, cut at 0 and 1, and its target.
 */
#include "timeline/demo_effect.h"

void DemoEffect::set_window(double s, double e) {
    start = (s >= 0.0) ? s : 0.0;  // false for NaN too
    end = (e > 1.0) ? 1.0 : e;
}

void DemoEffect::set_target(Canvas* t) { target = t; }

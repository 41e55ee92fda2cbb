// demo_effect.h - base of every effect on the timeline.
//
// An effect draws into its target during its window [start, end] of the
// timeline position p (both ends inclusive). Effects are global objects;
// the demo script sets windows and targets, then calls init() once.
#pragma once

#include "display/canvas.h"

class DemoEffect {
public:
    double start = 0.0;
    double end = 1.0;
    Canvas* target = nullptr;  // not owned

    virtual void init() {}
    virtual void do_frame(double p) { (void)p; }

    // start below 0 (or not a number) becomes 0; end above 1 becomes 1.
    void set_window(double start, double end);
    void set_target(Canvas* target);

protected:
    ~DemoEffect() = default;  // effects are never destroyed through the base
};

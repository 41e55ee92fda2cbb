// keytrack.h - key tracks of vectors, rotations and single values.
//
// Kochanek-Bartels splines (tension, continuity, bias) with 3DS-style ease
// and unequal key spacing; rotations are spherical interpolations between
// absolute key quaternions with extra whole turns.
//
//   keytrack position;                        // filled by a scene reader:
//   position.count = n;                       //   keys in increasing frame order,
//   position.keys = new tcbkey[n];            //   frame, value, tcb and ease
//   position.prepare();                       // once, at scene set-up
//   if (position.count > 0) position.evaluate(frame, &object_position);
//
// prepare() runs exactly once per track, whatever its count (a second call
// would scale scalar values and compose rotations again). evaluate() writes
// the value at a frame (a single, in key-frame units) or leaves out as it
// was: for a negative or NaN frame, no key array or a count below 1. A
// track with one key gives that key at every frame >= 0; at or after the
// last key it gives the last key's value exactly (a rotation key with whole
// turns may come out negated at its own frame: the same rotation). Before
// the first key the first segment is extrapolated.
//
// Keys are expected to have increasing frames. Two keys on one frame make
// a segment of no length: it evaluates to its later key, and the tangent
// factors that would divide by zero frames are 0, so nothing non-finite
// comes out of a track whose values are finite.
//
// Readers store rotkey::rotation as (axis x, y, z, angle) relative to the
// previous key and total_angle as the running sum of the angles; prepare()
// turns the slots into absolute quaternions. Between two rotation keys the
// slerp follows the arc between the stored quaternions (never the negated
// one) plus the whole turns of the later key's angle, truncated towards
// zero: a 270-degree key turns 270 degrees, not -90. Past one turn the
// stored arc is the complementary one, so a 400-degree key turns -680
// degrees and a -400-degree key turns -40. scalartrack values are read in
// degrees; prepare() converts them to radians.
#pragma once

#include <cstdint>

#include "math/vec.h"


// Every key kind starts with the same six fields (bias before continuity).
struct tcbkey {
    uint16_t spline_flags = 0;  // which of the next five the file gave
    float tension = 0;
    float bias = 0;
    float continuity = 0;
    float ease_to = 0;
    float ease_from = 0;
    vec3 in_tangent = {0, 0, 0};   // filled by prepare()
    vec3 out_tangent = {0, 0, 0};  // filled by prepare()
    int32_t frame = 0;
    vec3 value = {0, 0, 0};
};

struct rotkey {
    uint16_t spline_flags = 0;
    float tension = 0;  // the five spline values are not used for rotations
    float bias = 0;
    float continuity = 0;
    float ease_to = 0;
    float ease_from = 0;
    float total_angle = 0;       // this key's angle plus all earlier ones, radians
    quat rotation = {0, 0, 0, 0};  // (axis, angle) as read; absolute after prepare()
    int32_t frame = 0;
};

struct scalarkey {
    uint16_t spline_flags = 0;
    float tension = 0;
    float bias = 0;
    float continuity = 0;
    float ease_to = 0;
    float ease_from = 0;
    float in_tangent = 0;   // filled by prepare()
    float out_tangent = 0;  // filled by prepare()
    float value = 0;        // degrees as read; radians after prepare()
    int32_t frame = 0;
};

// count: -1 for a track never filled, 0 for one made static by its owner.
// The key array is allocated once by the reader and kept.

struct keytrack {
    uint32_t flags = 0;  // from the file; tracks never loop
    int32_t count = -1;
    tcbkey* keys = nullptr;

    // Computes every key's in_tangent and out_tangent.
    void prepare();
    void evaluate(float frame, vec3* out) const;
};

struct rottrack {
    uint32_t flags = 0;
    int32_t count = -1;
    rotkey* keys = nullptr;

    // Composes the relative key rotations into absolute quaternions.
    void prepare();
    void evaluate(float frame, quat* out) const;
};

struct scalartrack {
    uint32_t flags = 0;
    int32_t count = -1;
    scalarkey* keys = nullptr;

    // Converts the values from degrees to radians, then computes the tangents.
    void prepare();
    void evaluate(float frame, float* out) const;
};

// The eased segment parameter for ease-from a (of the segment's first key)
// and ease-to b (of its second key). a + b above 1 is scaled down to 1;
// a = b = 0 returns t unchanged; t = 1 returns exactly 1. Where one side
// has no ease, t beyond that end (extrapolation) continues the linear
// middle.
float ease(float t, float a, float b);

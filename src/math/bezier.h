// bezier.h - cubic Bezier curves and paths of joined curves.
//
// A path of n curves holds 3n + 1 control points: curve i runs from point
// 3i through 3i + 1 and 3i + 2 to 3i + 3, so neighbours share an end. The
// path parameter s runs from 0 to 1 over the whole path, each curve taking
// an equal share; the arc-length table turns a fraction of the length
// into s, for motion at constant speed.
//
//   BezierPath path;
//   bezier_path_set(&path, points, 7);         // two curves
//   bezier_path_through(&path, keys, 5);       // or: a smooth path through 5 points
//   vec3 p = bezier_path_point(&path, s);      // by parameter
//   vec3 q = bezier_path_at_length(&path, f);  // by fraction of the length
#pragma once

#include "math/vec.h"

constexpr int kBezierMaxCurves = 64;
constexpr int kBezierMaxPoints = 3 * kBezierMaxCurves + 1;
constexpr int kBezierSamples = 32;  // arc-length samples per curve

// One cubic curve at t (0 to 1), and its derivative by t.
vec3 bezier_point(const vec3 p[4], float t);
vec3 bezier_derivative(const vec3 p[4], float t);

struct BezierPath {
    vec3 points[kBezierMaxPoints] = {};
    int curve_count = 0;
    // length_to[i]: length from the start to sample i (curve i / kBezierSamples,
    // sample i % kBezierSamples); the last entry is the whole length.
    float length_to[kBezierMaxCurves * kBezierSamples + 1] = {};
    float length = 0;
};

// Takes count = 3n + 1 control points (1 <= n <= kBezierMaxCurves) and
// builds the arc-length table; false (the path left empty) for any other count.
bool bezier_path_set(BezierPath* path, const vec3* points, int count);
// A path through count points (2 to kBezierMaxCurves + 1), with the
// tangent at each inner point parallel to the chord of its neighbours
// (Catmull-Rom); false for another count.
bool bezier_path_through(BezierPath* path, const vec3* points, int count);

// At path parameter s (clamped to 0..1). An empty path gives 0.
vec3 bezier_path_point(const BezierPath* path, float s);
vec3 bezier_path_derivative(const BezierPath* path, float s);  // by s
// The parameter at which the length from the start is fraction f of the
// whole (clamped to 0..1), and the point there.
float bezier_path_parameter(const BezierPath* path, float f);
vec3 bezier_path_at_length(const BezierPath* path, float f);

#include <gtest/gtest.h>

#include <cmath>

#include "math/bezier.h"

namespace {

float dist(const vec3& a, const vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

TEST(Bezier, CurveEndsDerivativeAndSymmetry) {
    const vec3 p[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}};
    EXPECT_EQ(dist(bezier_point(p, 0), p[0]), 0.0f);
    EXPECT_NEAR(dist(bezier_point(p, 1), p[3]), 0.0f, 1e-6f);
    // End tangents are three times the first and last legs.
    const vec3 d0 = bezier_derivative(p, 0), d1 = bezier_derivative(p, 1);
    EXPECT_NEAR(dist(d0, vec3{3, 6, 0}), 0.0f, 1e-5f);
    EXPECT_NEAR(dist(d1, vec3{3, -6, 0}), 0.0f, 1e-5f);
    // The derivative matches a central difference along the curve.
    for (float t : {0.1f, 0.37f, 0.5f, 0.9f}) {
        const float h = 1e-3f;
        const vec3 a = bezier_point(p, t - h), b = bezier_point(p, t + h), d = bezier_derivative(p, t);
        EXPECT_NEAR((b.x - a.x) / (2 * h), d.x, 2e-2f) << t;
        EXPECT_NEAR((b.y - a.y) / (2 * h), d.y, 2e-2f) << t;
    }
}

TEST(BezierPath, CountsOtherThanThreeNPlusOneAreRefused) {
    static BezierPath path;
    const vec3 pts[200] = {};
    for (int count : {0, 1, 3, 5, 6, 3 * kBezierMaxCurves + 4}) {
        EXPECT_FALSE(bezier_path_set(&path, pts, count)) << count;
        EXPECT_EQ(path.curve_count, 0);
    }
    EXPECT_FALSE(bezier_path_through(&path, pts, 1));
    EXPECT_FALSE(bezier_path_through(&path, pts, kBezierMaxCurves + 2));
    EXPECT_TRUE(bezier_path_set(&path, pts, 3 * kBezierMaxCurves + 1));
    // An empty path answers 0 everywhere; a path of one point's length 0 stays put.
    BezierPath empty;
    EXPECT_EQ(bezier_path_point(&empty, 0.5f).x, 0.0f);
    EXPECT_EQ(bezier_path_parameter(&path, 0.5f), 0.5f);
}

TEST(BezierPath, ArcLengthGivesConstantSpeedOnUnevenControls) {
    // A straight line whose controls crowd the start: by parameter the
    // motion is uneven, by length it is even.
    static BezierPath path;
    const vec3 pts[7] = {{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {5, 0, 0}, {6, 0, 0}, {9, 0, 0}, {10, 0, 0}};
    ASSERT_TRUE(bezier_path_set(&path, pts, 7));
    EXPECT_NEAR(path.length, 10.0f, 1e-3f);
    EXPECT_NEAR(bezier_path_point(&path, 0.5f).x, 5.0f, 1e-5f);  // the shared end
    for (int i = 0; i <= 20; ++i) {
        const float f = float(i) / 20;
        EXPECT_NEAR(bezier_path_at_length(&path, f).x, 10.0f * f, 2e-3f) << f;
    }
    EXPECT_NEAR(bezier_path_at_length(&path, -3.0f).x, 0.0f, 1e-6f);
    EXPECT_NEAR(bezier_path_at_length(&path, 7.0f).x, 10.0f, 1e-5f);
    EXPECT_NEAR(bezier_path_at_length(&path, NAN).x, 0.0f, 1e-6f);
}

TEST(BezierPath, ThroughPassesEveryPointWithOneTangentAtEachJoin) {
    static BezierPath path;
    const vec3 keys[5] = {{0, 0, 0}, {10, 5, 0}, {20, 0, 3}, {30, -5, 0}, {25, -20, 0}};
    ASSERT_TRUE(bezier_path_through(&path, keys, 5));
    ASSERT_EQ(path.curve_count, 4);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(dist(bezier_path_point(&path, i / 4.0f), keys[i]), 0.0f, 1e-4f) << i;
    // At a join, the derivative just before equals the one just after.
    for (int i = 1; i < 4; ++i) {
        const vec3 a = bezier_path_derivative(&path, i / 4.0f - 1e-6f);
        const vec3 b = bezier_path_derivative(&path, i / 4.0f + 1e-6f);
        EXPECT_NEAR(dist(a, b), 0.0f, 0.05f * path.length) << i;
    }
}

/*
 * Checks the vector, matrix and quaternion functions of math/vec.h against values worked out by
 * hand or reached by a second route through the same library. The helpers in the anonymous
 * namespace build inputs and compare results, and the tests share no mutable state. Matrices act
 * on column vectors with the translation in the fourth column, so a product applies its right
 * operand first. Several tests pass an input as the output too and expect the same bits as with a
 * separate output, which makes aliasing part of the contract.
 */
#include "math/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

// A rotation, a non-uniform scale and a translation, fourth row 0 0 0 1.
mat4 sample_matrix(float angle, float sx, float sy, float sz, vec3 t) {
    // The axis goes in x, y, z and the angle in w; the call below turns that into a rotation
    // quaternion in place. The axis need not have unit length: this one has a squared length of
    // 0.98.
    quat q = {0.3f, -0.8f, 0.5f, angle};
    quat_from_axis_angle(&q);
    mat4 rotation, scale, translation, m;
    quat_to_mat4(&q, &rotation);
    mat4_scaling(&scale, sx, sy, sz);
    mat4_translation(&translation, &t);
    // Scale acts first, then rotation. Multiplying by the translation last puts t into the fourth
    // column unscaled, where the swap test reads it back exactly.
    mat4_mul_linear(&rotation, &scale, &m);
    mat4_mul(&translation, &m, &m);
    return m;
}

// Stricter than comparing floats, since even the sign of a zero has to match.
bool same_bits(const mat4& a, const mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_vec_near(const vec3& got, const vec3& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Compares by component, so q and -q count as different although they are the same rotation. The
// one-spin test depends on this.
void expect_quat_close(const quat& got, const quat& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}

quat rotation(float ax, float ay, float az, float angle) {
    quat q = {ax, ay, az, angle};
    quat_from_axis_angle(&q);
    return q;
}

TEST(Vec3, CrossIsLeftToRightAndNormalizeGivesUnitLength) {
    const vec3 x = {1, 0, 0}, y = {0, 1, 0};
    vec3 z;
    vec3_cross(&x, &y, &z);
    expect_vec_near(z, {0, 0, 1}, 0);
    vec3 v = {3, -4, 12};
    EXPECT_FLOAT_EQ(vec3_length(&v), 13.0f);
    vec3_normalize(&v);
    EXPECT_NEAR(vec3_length(&v), 1.0f, 1e-6f);
    expect_vec_near(v, {3.0f / 13, -4.0f / 13, 12.0f / 13}, 1e-6f);
}

// There is no guard for zero length: a caller that may hold a zero vector has to test for it
// before normalising.
TEST(Vec3, NormalizeOfZeroIsNotFinite) {
    vec3 v = {0, 0, 0};
    vec3_normalize(&v);
    EXPECT_FALSE(std::isfinite(v.x));
}

TEST(Vec3, AddSubScaleIntoAnInput) {
    vec3 a = {1, 2, 3};
    const vec3 b = {10, 20, 30};
    vec3_add(&a, &b, &a);
    expect_vec_near(a, {11, 22, 33}, 0);
    vec3_sub(&a, &a, &a);
    expect_vec_near(a, {0, 0, 0}, 0);
    vec3 c = {1, -2, 4};
    vec3_scale(&c, 0.5f, &c);
    expect_vec_near(c, {0.5f, -1, 2}, 0);
}

TEST(Mat4, MulIntoEitherInputMatchesSeparateOutput) {
    const mat4 a = sample_matrix(0.7f, 2, 3, 0.5f, {1, -2, 3});
    const mat4 b = sample_matrix(-1.9f, 0.25f, 1, 4, {-5, 6, 0.5f});
    mat4 separate;
    mat4_mul(&a, &b, &separate);

    mat4 into_a = a;
    mat4_mul(&into_a, &b, &into_a);
    EXPECT_TRUE(same_bits(into_a, separate));

    mat4 into_b = b;
    mat4_mul(&a, &into_b, &into_b);
    EXPECT_TRUE(same_bits(into_b, separate));

    // Both inputs and the output are one object here, so a result written before the inputs are
    // fully read would show.
    mat4 square = a, square_separate;
    mat4_mul(&a, &a, &square_separate);
    mat4_mul(&square, &square, &square);
    EXPECT_TRUE(same_bits(square, square_separate));
}

TEST(Mat4, MulAppliesSecondOperandFirstAndIgnoresItsFourthRow) {
    const mat4 a = sample_matrix(0.7f, 2, 3, 0.5f, {1, -2, 3});
    mat4 b = sample_matrix(-1.9f, 0.25f, 1, 4, {-5, 6, 0.5f});
    mat4 ab;
    mat4_mul(&a, &b, &ab);
    const vec3 p = {0.5f, -7, 2};
    vec3 bp, abp, direct;
    mat4_transform(&b, &p, &bp);
    mat4_transform(&a, &bp, &abp);
    mat4_transform(&ab, &p, &direct);
    expect_vec_near(direct, abp, 1e-4f);
    EXPECT_EQ(ab.m[3][0], 0.0f);
    EXPECT_EQ(ab.m[3][3], 1.0f);

    // If this row were read, a.m[0][3] * b.m[3][0] = 1 * 9 would be added to the first element of
    // the product. Equal bits show that it is taken as 0 0 0 1.
    b.m[3][0] = 9;
    b.m[3][1] = -9;
    b.m[3][2] = 5;
    b.m[3][3] = 7;
    mat4 with_junk;
    mat4_mul(&a, &b, &with_junk);
    EXPECT_TRUE(same_bits(with_junk, ab));
}

TEST(Mat4, MulLinearIntoAnInputResetsFourthColumnAndRow) {
    const mat4 a = sample_matrix(0.7f, 2, 3, 0.5f, {1, -2, 3});
    const mat4 b = sample_matrix(-1.9f, 0.25f, 1, 4, {-5, 6, 0.5f});
    mat4 separate;
    mat4_mul_linear(&a, &b, &separate);
    mat4 full;
    mat4_mul(&a, &b, &full);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(separate.m[r][c], full.m[r][c]);
        EXPECT_EQ(separate.m[r][3], 0.0f);
    }
    EXPECT_EQ(separate.m[3][0], 0.0f);
    EXPECT_EQ(separate.m[3][3], 1.0f);

    // The copies carry the translations (1, -2, 3) and (-5, 6, 0.5), so matching bits require the
    // fourth column to be cleared, not just left alone.
    mat4 into_a = a, into_b = b;
    mat4_mul_linear(&into_a, &b, &into_a);
    mat4_mul_linear(&a, &into_b, &into_b);
    EXPECT_TRUE(same_bits(into_a, separate));
    EXPECT_TRUE(same_bits(into_b, separate));
}

TEST(Mat4, TranslationMovesTheOrigin) {
    const vec3 t = {4, -5, 6.5f}, origin = {0, 0, 0};
    mat4 m;
    vec3 out;
    mat4_transform(mat4_translation(&m, &t), &origin, &out);
    expect_vec_near(out, t, 0);
}

TEST(Mat4, RotateAndTransformXyLeaveOutTranslationAndZ) {
    const mat4 m = sample_matrix(1.1f, 1, 2, 3, {10, 20, 30});
    const vec3 v = {1, 2, 3};
    // The 42 is a marker that shows whether mat4_transform_xy writes z.
    vec3 full, rotated, xy = {0, 0, 42};
    mat4_transform(&m, &v, &full);
    mat4_rotate(&m, &v, &rotated);
    mat4_transform_xy(&m, &v, &xy);
    // mat4_rotate applies the whole upper 3x3, scale included, so it equals the full transform
    // less the translation, up to rounding.
    expect_vec_near(rotated, {full.x - 10, full.y - 20, full.z - 30}, 1e-4f);
    EXPECT_EQ(xy.x, rotated.x);
    EXPECT_EQ(xy.y, rotated.y);
    EXPECT_EQ(xy.z, 42.0f);
}

TEST(Mat4, TransposeAndSetRow) {
    mat4 m, t;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(i);
    mat4_transpose(&m, &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[r][c], m.m[c][r]);
    const vec3 row = {-1, -2, -3};
    mat4_set_row(&m, 2, &row);
    EXPECT_EQ(m.m[2][0], -1.0f);
    EXPECT_EQ(m.m[2][2], -3.0f);
    // Row 2 was filled with 8, 9, 10, 11; setting a row replaces the first three values and keeps
    // the fourth.
    EXPECT_EQ(m.m[2][3], 11.0f);
}

// The swap exchanges rows 1 and 2 and also columns 1 and 2 of the upper 3x3. The translation keeps
// its order: 8 and 9 do not trade places.
TEST(Mat4, SwapYzTwiceRestoresAndKeepsTranslation) {
    const mat4 m = sample_matrix(0.9f, 1, 2, 3, {7, 8, 9});
    mat4 s = m;
    mat4_swap_yz(&s);
    EXPECT_EQ(s.m[0][3], 7.0f);
    EXPECT_EQ(s.m[1][3], 8.0f);
    EXPECT_EQ(s.m[2][3], 9.0f);
    EXPECT_EQ(s.m[1][1], m.m[2][2]);
    EXPECT_EQ(s.m[0][1], m.m[0][2]);
    EXPECT_EQ(s.m[1][0], m.m[2][0]);
    mat4_swap_yz(&s);
    EXPECT_TRUE(same_bits(s, m));
}

TEST(Mat4, SwapYzIsTheSameTransformInSwappedAxes) {
    mat4 m = sample_matrix(0.9f, 1, 2, 3, {0, 0, 0});
    const vec3 p = {1, -2, 5};
    vec3 mp, swapped_p = p, swapped_result;
    // The reference has to be taken before m is swapped in place. The swapped point is (1, 5, -2).
    mat4_rotate(&m, &p, &mp);
    vec3_swap_yz(&mp);
    mat4_swap_yz(&m);
    vec3_swap_yz(&swapped_p);
    mat4_rotate(&m, &swapped_p, &swapped_result);
    expect_vec_near(swapped_result, mp, 1e-5f);
}

// Unlike vec3_normalize, a zero axis must not produce NaN. For kPi the expected w is about -4.4e-8
// and EXPECT_FLOAT_EQ allows four units in the last place, so w has to come from practically the
// same cosine.
TEST(Quat, FromAxisAngleOfZeroAxisKeepsOnlyTheCosine) {
    for (const float angle : {0.0f, 1.0f, kPi, -2.5f}) {
        quat q = {0, 0, 0, angle};
        quat_from_axis_angle(&q);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_FLOAT_EQ(q.w, std::cos(angle / 2)) << angle;
    }
}

TEST(Quat, FromAxisAngleNormalisesTheAxis) {
    // The half angle is 45 degrees, so z and w are both 0.7071; without normalising, z would be
    // 1.414.
    quat q = {0, 0, 2, kPi / 2};
    quat_from_axis_angle(&q);
    expect_quat_close(q, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, 1e-6f);
}

TEST(Quat, ToMat4TurnsLeftHanded) {
    // 90 degrees about y takes x to -z and z to x.
    mat4 m;
    const quat q = rotation(0, 1, 0, kPi / 2);
    quat_to_mat4(&q, &m);
    // Turning x and z reads out columns 0 and 2, which hold the two sine terms with opposite
    // signs, so a transposed matrix fails both checks.
    const vec3 x = {1, 0, 0}, z = {0, 0, 1};
    vec3 out;
    mat4_rotate(&m, &x, &out);
    expect_vec_near(out, {0, 0, -1}, 1e-6f);
    mat4_rotate(&m, &z, &out);
    expect_vec_near(out, {1, 0, 0}, 1e-6f);
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(Quat, ProductMatchesMatrixProductAndMayAlias) {
    const quat p = rotation(1, 2, -1, 0.8f), q = rotation(-0.5f, 0, 3, 2.1f);
    quat pq;
    quat_mul(&p, &q, &pq);
    mat4 mp, mq, product, from_quat;
    quat_to_mat4(&p, &mp);
    quat_to_mat4(&q, &mq);
    mat4_mul(&mp, &mq, &product);
    quat_to_mat4(&pq, &from_quat);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(from_quat.m[r][c], product.m[r][c], 1e-5f);

    quat into_p = p, into_q = q;
    quat_mul(&into_p, &q, &into_p);
    quat_mul(&p, &into_q, &into_q);
    EXPECT_EQ(std::memcmp(&into_p, &pq, sizeof pq), 0);
    EXPECT_EQ(std::memcmp(&into_q, &pq, sizeof pq), 0);
}

TEST(Quat, SlerpEndsWithoutSpins) {
    const quat q0 = rotation(0, 1, 0, 0.4f), q1 = rotation(1, 1, 0, 1.7f);
    quat out;
    quat_slerp(&q0, &q1, 0, 0, &out);
    expect_quat_close(out, q0, 1e-6f);
    quat_slerp(&q0, &q1, 1, 0, &out);
    expect_quat_close(out, q1, 1e-6f);
}

TEST(Quat, SlerpWithOneSpinEndsOnTheNegatedQuaternion) {
    const quat q0 = rotation(0, 1, 0, 0.4f), q1 = rotation(1, 1, 0, 1.7f);
    quat out;
    // A spin adds pi to the angle swept between the quaternions, so t = 1 lands on -q1, the same
    // rotation with opposite signs.
    quat_slerp(&q0, &q1, 1, 1, &out);
    expect_quat_close(out, {-q1.x, -q1.y, -q1.z, -q1.w}, 1e-6f);
    // Halfway, one spin adds half a turn of the quaternion angle.
    quat no_spin, one_spin;
    quat_slerp(&q0, &q1, 0.5f, 0, &no_spin);
    quat_slerp(&q0, &q1, 0.5f, 1, &one_spin);
    // The dot is about 0.752 and theta about 0.719, so the two halfway dots should be near 0.936
    // and -0.352.
    const float theta = std::acos(quat_dot(&q0, &q1));
    EXPECT_NEAR(quat_dot(&q0, &no_spin), std::cos(theta / 2), 1e-5f);
    EXPECT_NEAR(quat_dot(&q0, &one_spin), std::cos(theta / 2 + kPi / 2), 1e-5f);
}

TEST(Quat, SlerpOfNearlyParallelQuaternionsBlendsLinearly) {
    const quat q0 = {0, 0, 0, 1};
    struct Case {
        quat q1;
        float t;
    };
    // Dot products within 1e-6 of +1 and of -1.
    const Case cases[] = {
        {{0.0009f, 0, 0, 0.9999996f}, 0.3f},
        {{0.0009f, 0, 0, -0.9999996f}, 0.5f},
        {{0, 0, 0, 1}, 0.75f},
    };
    for (const Case& c : cases) {
        ASSERT_LT(1.0 - std::fabs(double(quat_dot(&q0, &c.q1))), 1e-6);
        quat out;
        quat_slerp(&q0, &c.q1, c.t, 0, &out);
        const float u = 1 - c.t;
        // The blend is not renormalised: the second case gives x = 0.00045 and w = 0.5 -
        // 0.4999998, about 2e-7, far from unit length.
        expect_quat_close(out, {u * q0.x + c.t * c.q1.x, u * q0.y + c.t * c.q1.y,
                               u * q0.z + c.t * c.q1.z, u * q0.w + c.t * c.q1.w},
                         1e-7f);
    }
}

TEST(Quat, SlerpWithNegativeDotTakesTheLongerArc) {
    // 270 degrees about z: dot with the identity is cos(135 deg) < 0.
    const quat q0 = {0, 0, 0, 1}, q1 = rotation(0, 0, 1, 1.5f * kPi);
    ASSERT_LT(quat_dot(&q0, &q1), 0.0f);
    quat half;
    quat_slerp(&q0, &q1, 0.5f, 0, &half);
    // Halfway along 270 degrees is 135 degrees, not the -45 of the short way.
    expect_quat_close(half, rotation(0, 0, 1, 0.75f * kPi), 1e-5f);
    const quat short_way = rotation(0, 0, 1, -0.25f * kPi);
    // The dot is about 0 here: 0.9239 * -0.3827 + 0.3827 * 0.9239. Blending towards -q1 instead
    // would make it 1.
    EXPECT_LT(quat_dot(&half, &short_way), 0.5f);
}

}  // namespace

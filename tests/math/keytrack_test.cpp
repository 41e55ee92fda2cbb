/*
 * Checks keyframe interpolation: the ease curve by itself, then vector, scalar and rotation
 * tracks. A track holds a count and a pointer to keys that the test owns, so the keys must outlive
 * it. prepare() has to run first and writes into those keys: tangents for vectors and scalars,
 * radians in place of degrees for scalars, composed quaternions for rotations. evaluate() then
 * computes the value at a frame and stores it through an output pointer. The helpers fill that
 * output with a marker beforehand, so a call that writes nothing shows up.
 */
#include "math/keytrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kDegree = 0.017453292f;

// The components are value, -value and 2 * value, so a result that mixes up x, y and z cannot pass
// the y and z checks.
tcbkey vector_key(int32_t frame, float value, float tension = 0) {
    tcbkey k;
    k.frame = frame;
    k.value = {value, -value, 2 * value};
    k.tension = tension;
    return k;
}

// A prepared track over the given keys (kept alive by the vector).
keytrack make_track(std::vector<tcbkey>& keys) {
    // The returned copy still points into the caller's vector. Adding keys to that vector later
    // could move its storage and leave the track dangling.
    keytrack track;
    track.count = int32_t(keys.size());
    track.keys = keys.data();
    track.prepare();
    return track;
}

// No key here has the value -99, so getting it back means evaluate() left the output alone.
float x_at(const keytrack& track, float frame) {
    vec3 out = {-99, -99, -99};
    track.evaluate(frame, &out);
    return out.x;
}

TEST(Ease, Values) {
    for (const float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f, -0.4f}) EXPECT_EQ(ease(t, 0, 0), t);
    EXPECT_FLOAT_EQ(ease(0.5f, 0.5f, 0.5f), 0.5f);
    // a + b above 1 scales to a = b = 0.5, where k = 1.
    for (const float t : {0.1f, 0.25f, 0.5f, 0.7f, 0.95f})
        EXPECT_FLOAT_EQ(ease(t, 1, 1), ease(t, 0.5f, 0.5f)) << t;
    EXPECT_FLOAT_EQ(ease(0.25f, 1, 1), 0.125f);
    EXPECT_FLOAT_EQ(ease(0.75f, 1, 1), 0.875f);
    EXPECT_EQ(ease(1, 0.3f, 0), 1.0f);
    EXPECT_EQ(ease(1, 0.3f, 0.4f), 1.0f);
    // 0.5 lies on the straight middle part: 2 * 0.5 - 0.3 = 0.7, divided by 1.7.
    EXPECT_FLOAT_EQ(ease(0.5f, 0.3f, 0), 1 / 1.7f * (1 - 0.3f));
    EXPECT_FLOAT_EQ(ease(0, 0.3f, 0.4f), 0);
}

TEST(Ease, OutsideTheSegmentWithoutEaseStaysFinite) {
    // t < 0 before the first key, with no ease on that side: the linear part.
    EXPECT_FLOAT_EQ(ease(-0.5f, 0, 0.5f), -1 / 1.5f);
    // Past the end with b = 0 the straight part goes on: 2 * 1.5 - 0.5 = 2.5, times k = 1 / 1.5.
    // Taking the end parabola here would divide by b = 0.
    EXPECT_FLOAT_EQ(ease(1.5f, 0.5f, 0), 2.5f / 1.5f);
    EXPECT_TRUE(std::isfinite(ease(-2, 0.25f, 0.25f)));
}

// Tangents span the whole segment and are not per frame: both equal the value difference 10, which
// turns the Hermite cubic into a straight line.
TEST(KeyTrack, TwoKeysWithoutParametersAreLinear) {
    std::vector<tcbkey> keys = {vector_key(0, 0), vector_key(10, 10)};
    keytrack track = make_track(keys);
    EXPECT_FLOAT_EQ(keys[0].out_tangent.x, 10);
    EXPECT_FLOAT_EQ(keys[1].in_tangent.x, 10);
    for (const float f : {0.0f, 2.5f, 5.0f, 7.25f}) EXPECT_FLOAT_EQ(x_at(track, f), f) << f;
    vec3 out;
    track.evaluate(5, &out);
    EXPECT_FLOAT_EQ(out.y, -5);
    EXPECT_FLOAT_EQ(out.z, 10);
}

// Tension 1 makes both tangents 0, leaving 3s^2 - 2s^3. At frame 2.5, s = 0.25 gives 0.1875 -
// 0.03125 = 0.15625, times 10.
TEST(KeyTrack, TensionOneStartsSmoothly) {
    std::vector<tcbkey> keys = {vector_key(0, 0, 1), vector_key(10, 10, 1)};
    keytrack track = make_track(keys);
    EXPECT_EQ(keys[0].out_tangent.x, 0);
    EXPECT_EQ(keys[1].in_tangent.x, 0);
    EXPECT_FLOAT_EQ(x_at(track, 5), 5);
    EXPECT_FLOAT_EQ(x_at(track, 2.5f), 1.5625f);
}

// The steps are 10 and 30 in value over 10 and 20 frames. In the end tangents g is the
// neighbouring step and g2 the whole change of 40, weighted by half the segment's share of the 30
// frames: 1/6 and 1/3. The middle key scales its tangents by twice the share of the other segment
// for in and its own for out, 20/30 * 2 = 4/3 on the way out, so that speed stays matched across
// unequal spacing.
TEST(KeyTrack, TangentsOfThreeUnequallySpacedKeys) {
    std::vector<tcbkey> keys = {vector_key(0, 0), vector_key(10, 10), vector_key(30, 40)};
    keys[1].tension = 0.5f;
    keys[1].continuity = 0.5f;
    keys[1].bias = -0.5f;
    keytrack track = make_track(keys);
    EXPECT_FLOAT_EQ(keys[0].out_tangent.x, 15 - 40.0f / 6);   // 1.5 g - g2 / 6
    EXPECT_FLOAT_EQ(keys[2].in_tangent.x, 45 - 40.0f / 3);    // 1.5 g - g2 / 3
    EXPECT_FLOAT_EQ(keys[1].out_tangent.x, 10);               // 4/3 * 1/4 * (7.5 + 22.5)
    EXPECT_FLOAT_EQ(keys[1].in_tangent.x, 35.0f / 3);         // 2/3 * 1/4 * (2.5 + 67.5)
    EXPECT_FLOAT_EQ(keys[1].in_tangent.z, 70.0f / 3);
    EXPECT_FLOAT_EQ(x_at(track, 10), 10);
    // Frame 20 is halfway through the segment 10..30, where the Hermite weights are 0.5 and 0.5
    // for the values and 0.125 and -0.125 for the tangents.
    EXPECT_FLOAT_EQ(x_at(track, 20), 0.5f * 10 + 0.5f * 40 + 0.125f * 10 - 0.125f * (45 - 40.0f / 3));
}

TEST(KeyTrack, LastKeyAndBeyondGiveItsValueExactly) {
    // An even and an odd last frame take the two ways of the search.
    for (const int32_t last : {20, 21}) {
        std::vector<tcbkey> keys = {vector_key(0, 1), vector_key(10, 3.3f), vector_key(last, 7.1f)};
        keys[2].ease_to = 0.4f;
        keytrack track = make_track(keys);
        // The last two frames do not fit an int32_t or come near its limit, so the end has to be
        // recognised without relying on a converted frame number. The comparison is exact:
        // interpolating with the ease could miss 7.1f by rounding.
        for (const float f : {float(last), float(last) + 0.3f, float(last) + 1, 1e9f, 3e38f}) {
            vec3 out;
            track.evaluate(f, &out);
            EXPECT_EQ(out.x, 7.1f) << last << " " << f;
            EXPECT_EQ(out.z, 14.2f) << last << " " << f;
        }
    }
}

// A frame that is negative or NaN leaves the caller's value in place; frame 0 is the first one
// that writes.
TEST(KeyTrack, NegativeOrNanFramesAndEmptyTracksLeaveTheOutput) {
    std::vector<tcbkey> keys = {vector_key(0, 0), vector_key(10, 10)};
    keytrack track = make_track(keys);
    EXPECT_EQ(x_at(track, -0.001f), -99);
    EXPECT_EQ(x_at(track, std::nanf("")), -99);
    EXPECT_EQ(x_at(track, 0), 0);

    keytrack unfilled;  // count -1, no keys
    unfilled.prepare();
    EXPECT_EQ(x_at(unfilled, 3), -99);
    // The copy shares its keys with track. A count of 0 alone must stop evaluation, even with a
    // valid key pointer.
    keytrack made_static = track;
    made_static.count = 0;
    EXPECT_EQ(x_at(made_static, 3), -99);
    keytrack no_array;
    no_array.count = 1;
    EXPECT_EQ(x_at(no_array, 3), -99);
}

// The single key sits on frame 40, yet its value already holds from frame 0, and there is no
// neighbour to give it a tangent.
TEST(KeyTrack, OneKeyHoldsEverywhereFromFrameZero) {
    std::vector<tcbkey> keys = {vector_key(40, 6)};
    keytrack track = make_track(keys);
    EXPECT_EQ(keys[0].out_tangent.x, 0);
    for (const float f : {0.0f, 39.0f, 40.0f, 500.0f}) EXPECT_EQ(x_at(track, f), 6);
}

TEST(KeyTrack, BeforeTheFirstKeyExtrapolatesTheFirstSegment) {
    std::vector<tcbkey> keys = {vector_key(10, 10), vector_key(20, 20)};
    keytrack track = make_track(keys);
    // Frame 4 is s = (4 - 10) / 10 = -0.6 of the first segment, so the line continues backwards to
    // 10 - 0.6 * 10 = 4.
    EXPECT_FLOAT_EQ(x_at(track, 4), 4);
    EXPECT_FLOAT_EQ(x_at(track, 0), 0);
    keys[1].ease_to = 0.5f;  // eases only the far end
    EXPECT_TRUE(std::isfinite(x_at(track, 4)));
}

// Coincident keys give segments of length 0, where dividing by the length would yield infinity or
// NaN. Such a segment answers with its later key.
TEST(KeyTrack, KeysOnOneFrameGiveTheLaterKeyAndStayFinite) {
    std::vector<tcbkey> keys = {vector_key(0, 1), vector_key(0, 2), vector_key(0, 3),
                                vector_key(10, 4), vector_key(10, 5), vector_key(20, 6)};
    keytrack track = make_track(keys);
    for (const tcbkey& k : keys) {
        EXPECT_TRUE(std::isfinite(k.in_tangent.x) && std::isfinite(k.out_tangent.x));
    }
    EXPECT_EQ(x_at(track, 0), 2);  // segment 0..1 has no length
    for (float f = 0; f < 25; f += 0.25f) EXPECT_TRUE(std::isfinite(x_at(track, f))) << f;
    // Frame 10 still ends the segment that starts at frame 0, so the first of the two keys there
    // is the one that counts.
    EXPECT_FLOAT_EQ(x_at(track, 10), 4);

    // Both keys share frame 5, and even frame 1 before them gives the second key, since there is
    // no slope to extrapolate.
    std::vector<tcbkey> pair = {vector_key(5, 1), vector_key(5, 2)};
    keytrack both = make_track(pair);
    EXPECT_EQ(x_at(both, 1), 2);
    EXPECT_EQ(x_at(both, 5), 2);
}

// prepare() replaces the degrees in the key by radians, and the tangent is in radians as well: 90
// degrees becomes 1.5707963 in both.
TEST(ScalarTrack, RollKeyOfNinetyDegrees) {
    std::vector<scalarkey> keys(2);
    keys[0].frame = 0;
    keys[0].value = 0;
    keys[1].frame = 10;
    keys[1].value = 90;
    scalartrack track;
    track.count = 2;
    track.keys = keys.data();
    track.prepare();
    EXPECT_FLOAT_EQ(keys[1].value, 1.5707963f);
    EXPECT_FLOAT_EQ(keys[0].out_tangent, 1.5707963f);
    float out = -1;
    track.evaluate(10, &out);
    EXPECT_FLOAT_EQ(out, 1.5707963f);
    track.evaluate(5, &out);
    EXPECT_FLOAT_EQ(out, 1.5707963f / 2);
    out = -1;
    track.evaluate(-1, &out);
    EXPECT_EQ(out, -1);
}

// A single key needs no tangents, but its conversion to radians must not be skipped along with
// them.
TEST(ScalarTrack, OneKeyIsConvertedToo) {
    scalarkey key;
    key.value = -45;
    scalartrack track;
    track.count = 1;
    track.keys = &key;
    track.prepare();
    float out = 0;
    track.evaluate(12, &out);
    EXPECT_EQ(out, -45 * kDegree);
}

// Rotation keys about z: each angle relative to the previous key.
struct RotationTrack {
    // The track points into this vector, so the keys may be edited but not added to after
    // construction.
    std::vector<rotkey> keys;
    rottrack track;

    // Each rotation goes in as an axis with its angle in w, and prepare() turns it into a
    // quaternion. total_angle carries the running sum of the angles, while the rotation itself
    // stays relative to the previous key.
    explicit RotationTrack(std::vector<float> angles, float ax = 0, float ay = 0, float az = 1) {
        float total = 0;
        for (size_t i = 0; i < angles.size(); ++i) {
            rotkey k;
            k.frame = int32_t(10 * i);
            k.rotation = {ax, ay, az, angles[i]};
            total += angles[i];
            k.total_angle = total;
            keys.push_back(k);
        }
        track.count = int32_t(keys.size());
        track.keys = keys.data();
        track.prepare();
    }

    // All nines is no unit quaternion, so it marks an output that was not written.
    quat at(float frame) const {
        quat out = {9, 9, 9, 9};
        track.evaluate(frame, &out);
        return out;
    }
};

void expect_quat_near(const quat& got, const quat& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}

// The x axis goes to y by the first key and on to z by the second. Composed in the other order it
// would end on y, because the x rotation leaves it unmoved.
TEST(RotTrack, PrepareComposesLaterKeysAfterEarlierOnes) {
    rotkey keys[2];
    keys[0].rotation = {0, 0, 1, 1.5707963f};  // z, 90 degrees: x goes to y
    keys[1].rotation = {1, 0, 0, 1.5707963f};  // x, 90 degrees: y goes to z
    keys[1].frame = 10;
    rottrack track;
    track.count = 2;
    track.keys = keys;
    track.prepare();
    mat4 m;
    quat_to_mat4(&keys[1].rotation, &m);
    const vec3 x = {1, 0, 0};
    vec3 out;
    mat4_rotate(&m, &x, &out);
    EXPECT_NEAR(out.x, 0, 1e-6f);
    EXPECT_NEAR(out.y, 0, 1e-6f);
    EXPECT_NEAR(out.z, 1, 1e-6f);
}

// 6.98 / 6.283 is 1.11, so one whole turn is passed to quat_slerp; 4.71 is less than a turn and
// gives 0. The sign of the angle carries over to the spins.
TEST(RotTrack, SpinsAreTheWholeTurnsOfTheKeyAngle) {
    struct Case {
        float angle;  // 400, -400 and 270 degrees
        float spins;
    };
    for (const Case c : {Case{6.98f, 1}, Case{-6.98f, -1}, Case{4.71f, 0}}) {
        RotationTrack r({0, c.angle});
        const rotkey& k0 = r.keys[0];
        const rotkey& k1 = r.keys[1];
        for (const float f : {2.5f, 5.0f, 9.0f}) {
            quat want;
            quat_slerp(&k0.rotation, &k1.rotation, f / 10, c.spins, &want);
            expect_quat_near(r.at(f), want, 1e-6f);
        }
        // One turn more or less is visibly another path.
        for (const float other : {c.spins - 1, c.spins + 1}) {
            quat elsewhere;
            quat_slerp(&k0.rotation, &k1.rotation, 0.5f, other, &elsewhere);
            const quat got = r.at(5);
            const float apart = std::fabs(got.x - elsewhere.x) + std::fabs(got.y - elsewhere.y) +
                                std::fabs(got.z - elsewhere.z) + std::fabs(got.w - elsewhere.w);
            EXPECT_GT(apart, 0.1f) << c.angle << " " << other;
        }
    }
}

// The short way to the same orientation would be -90 degrees. Quaternions hold half the angle, so
// 135 degrees appears as 67.5, or 0.375 pi.
TEST(RotTrack, TwoHundredSeventyDegreesTurnsTheLongWay) {
    RotationTrack r({0, 4.71238898f});
    // Halfway is 135 degrees about z, not -45.
    const quat half = r.at(5);
    expect_quat_near(half, {0, 0, std::sin(0.375f * 3.14159265f), std::cos(0.375f * 3.14159265f)},
                     1e-5f);
    // A quarter of the way is 67.5 degrees.
    const quat quarter = r.at(2.5f);
    EXPECT_NEAR(2 * std::atan2(quarter.z, quarter.w), 0.375f * 3.14159265f, 1e-5f);
}

// Adds up small steps to learn how far and which way the rotation really travels, which the end
// orientation cannot tell. The expected turn may differ from the key angle, but by whole turns:
// 400 and -680 are 1080 apart.
TEST(RotTrack, TurnFollowedAcrossTheSegment) {
    struct Case {
        float angle, turned;  // degrees
    };
    for (const Case c : {Case{270, 270}, Case{-270, -270}, Case{400, -680}, Case{-400, -40}}) {
        RotationTrack r({0, c.angle * kDegree});
        double turned = 0, previous = 0;
        for (int step = 1; step <= 200; ++step) {
            const quat q = r.at(step * 0.05f);
            const double angle = 2 * std::atan2(double(q.z), double(q.w));
            // Folding into half a turn either way removes the jumps of atan2 and of a quaternion
            // changing sign. The largest case moves about 3.4 degrees a step, far below the 180
            // where folding would become ambiguous.
            const double d = std::remainder(angle - previous, 2 * 3.141592653589793);
            turned += d;
            previous = angle;
        }
        EXPECT_NEAR(turned / kDegree, c.turned, 0.5) << c.angle;
    }
}

TEST(RotTrack, KeysLastKeyAndEmptyTrack) {
    RotationTrack r({0.5f, 1.0f, -0.25f});
    // The keys lie on frames 0, 10 and 20, so 30 and 31 are both past the end; tolerance 0 demands
    // the stored last rotation itself.
    expect_quat_near(r.at(30), r.keys[2].rotation, 0);
    expect_quat_near(r.at(31), r.keys[2].rotation, 0);
    expect_quat_near(r.at(10), r.keys[1].rotation, 1e-6f);
    expect_quat_near(r.at(-0.5f), {9, 9, 9, 9}, 0);
    expect_quat_near(r.at(0), r.keys[0].rotation, 1e-6f);

    RotationTrack one({2.0f});
    expect_quat_near(one.at(7), {0, 0, std::sin(1.0f), std::cos(1.0f)}, 1e-6f);

    RotationTrack same_frame({0.5f, 1.0f});
    // The frame is moved after prepare(), so the rotations are already composed and just the
    // segment length becomes 0.
    same_frame.keys[1].frame = 0;
    expect_quat_near(same_frame.at(0), same_frame.keys[1].rotation, 1e-6f);
}

}  // namespace

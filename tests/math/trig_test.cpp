/*
 * Holds the program's own trigonometric, exponential, logarithm and power functions against the C
 * library. The sweeps feed repeatable arguments to both and measure the gap with ulps_apart, which
 * works on bit patterns. Separate tests cover what a sweep misses: infinities, NaN, signed zeros,
 * domain errors and huge arguments. The float overloads are compared with the double ones rounded
 * to float.
 */
#include "math/trig.h"
#include "math/exp_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Distance in units of the last place between two finite doubles.
int64_t ulps_apart(double a, double b) {
    // Bit patterns of positive doubles rise with their value, but those of negative ones run
    // backwards. Subtracting them from the minimum puts both on one scale, on which -0.0 and 0.0
    // are both 0.
    int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    if (ia < 0) ia = std::numeric_limits<int64_t>::min() - ia;
    if (ib < 0) ib = std::numeric_limits<int64_t>::min() - ib;
    return ia > ib ? ia - ib : ib - ia;
}

// A deterministic spread of arguments: small, near multiples of pi/2, large.
template <typename F>
void for_each_argument(double low, double high, F f) {
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 53 bits, as many as a double holds exactly, and dividing by 2^53
        // gives u in [0, 1).
        const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
        f(low + (high - low) * u);
    }
    // Near these multiples sine, cosine or tangent comes close to 0 or to a pole, where an error
    // in reducing the argument shows most. In the range -1..1 only k = 0 remains, which gives 0
    // and the smallest subnormals.
    for (int k = -64; k <= 64; ++k) {
        const double x = k * 1.57079632679489661923;
        if (x >= low && x <= high) {
            f(x);
            f(std::nextafter(x, 1e300));
            f(std::nextafter(x, -1e300));
        }
    }
}

// The C library is correctly rounded or nearly so; ours must stay within
// one unit in the last place of it everywhere the show goes.
TEST(Trig, AgreesWithTheCLibraryToOneUlp) {
    // A failing ASSERT leaves the lambda, not the loop, so later arguments still run.
    for_each_argument(-100.0, 100.0, [](double x) {
        ASSERT_LE(ulps_apart(trig_sin(x), std::sin(x)), 1) << "sin " << x;
        ASSERT_LE(ulps_apart(trig_cos(x), std::cos(x)), 1) << "cos " << x;
        ASSERT_LE(ulps_apart(trig_tan(x), std::tan(x)), 1) << "tan " << x;
        ASSERT_LE(ulps_apart(trig_atan(x), std::atan(x)), 1) << "atan " << x;
        // The second argument changes sign near x = 8.1, so the sweep crosses three quadrants.
        ASSERT_LE(ulps_apart(trig_atan2(x, 0.37 * x - 3.0), std::atan2(x, 0.37 * x - 3.0)), 1)
            << "atan2 " << x;
    });
    for_each_argument(-1.0, 1.0, [](double x) {
        ASSERT_LE(ulps_apart(trig_asin(x), std::asin(x)), 1) << "asin " << x;
        ASSERT_LE(ulps_apart(trig_acos(x), std::acos(x)), 1) << "acos " << x;
    });
}

// Results here are as tiny as the arguments, so an absolute tolerance would accept even 0;
// counting units in the last place does not.
TEST(Trig, SmallAnglesNearZeroKeepTheirRelativeAccuracy) {
    for (double x = 1e-300; x < 1.0; x *= 3.7) {
        EXPECT_LE(ulps_apart(trig_sin(x), std::sin(x)), 1) << x;
        EXPECT_LE(ulps_apart(trig_tan(-x), std::tan(-x)), 1) << x;
        EXPECT_LE(ulps_apart(trig_asin(x), std::asin(x)), 1) << x;
        EXPECT_LE(ulps_apart(trig_atan(x), std::atan(x)), 1) << x;
    }
}

TEST(Trig, EdgesAndSpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(trig_sin(inf)));
    EXPECT_TRUE(std::isnan(trig_cos(-inf)));
    EXPECT_TRUE(std::isnan(trig_tan(std::nan(""))));
    EXPECT_TRUE(std::isnan(trig_asin(1.0000001)));
    EXPECT_TRUE(std::isnan(trig_acos(-1.5)));
    EXPECT_EQ(trig_acos(1.0), 0.0);
    EXPECT_EQ(trig_acos(-1.0), std::acos(-1.0));
    EXPECT_EQ(trig_asin(-1.0), std::asin(-1.0));
    EXPECT_EQ(trig_atan(inf), std::atan(inf));
    // The sign of a zero first argument picks the side of the cut: atan2 gives pi for 0.0 and -pi
    // for -0.0.
    EXPECT_EQ(trig_atan2(0.0, -1.0), std::atan2(0.0, -1.0));
    EXPECT_EQ(trig_atan2(-0.0, -1.0), std::atan2(-0.0, -1.0));
    EXPECT_EQ(trig_atan2(1.0, 0.0), std::atan2(1.0, 0.0));
    EXPECT_EQ(trig_atan2(-inf, inf), std::atan2(-inf, inf));
    EXPECT_EQ(trig_atan2(2.0, -inf), std::atan2(2.0, -inf));
    // EXPECT_EQ would take 0.0 for -0.0, so the sign is read directly.
    EXPECT_TRUE(std::signbit(trig_sin(-0.0)));
}

// No match with the library is asked for here, only bounds and the identity. Sine gets x and
// cosine -x, so both must reduce the argument consistently for the squares to sum to 1.
TEST(Trig, HugeArgumentsStayBoundedAndFinite) {
    for (double x = 1e7; x < 1e300; x *= 11.3) {
        const double s = trig_sin(x), c = trig_cos(-x);
        ASSERT_TRUE(std::isfinite(s) && std::isfinite(c)) << x;
        ASSERT_LE(std::fabs(s), 1.0);
        ASSERT_LE(std::fabs(c), 1.0);
        ASSERT_NEAR(s * s + c * c, 1.0, 1e-12) << x;
    }
}

TEST(Trig, FloatOverloadsRoundTheDoubleResultOnce) {
    for (float x = -7.0f; x < 7.0f; x += 0.01337f) {
        EXPECT_EQ(trig_sin(x), static_cast<float>(trig_sin(static_cast<double>(x))));
        // 1.2e-7 is about one float step at 1.
        EXPECT_NEAR(trig_cos(x), std::cos(x), 1.2e-7f);
    }
}

TEST(ExpLog, AgreesWithTheCLibraryToOneUlp) {
    // The limits keep exp finite and above 0: it overflows just below 710, and under about -708
    // the results are subnormal.
    for_each_argument(-740.0, 709.0, [](double x) {
        ASSERT_LE(ulps_apart(det_exp(x), std::exp(x)), 1) << "exp " << x;
    });
    for_each_argument(-20.0, 20.0, [](double x) {
        ASSERT_LE(ulps_apart(det_exp(x), std::exp(x)), 1) << "exp " << x;
        // The mantissa runs from 1 to 2 while the exponent follows x, so log sees almost the whole
        // range of normal doubles.
        const double a = std::ldexp(1.0 + std::fabs(x) / 20, static_cast<int>(x * 50));  // 2^-1000 .. 2^1000
        ASSERT_LE(ulps_apart(det_log(a), std::log(a)), 1) << "log " << a;
    });
    for_each_argument(1e-3, 4.0, [](double x) {
        ASSERT_LE(ulps_apart(det_log(x), std::log(x)), 1) << "log " << x;
        // pow is allowed 2 units, one more than exp and log.
        ASSERT_LE(ulps_apart(det_pow(x, 0.3), std::pow(x, 0.3)), 2) << "pow " << x;
    });
}

// A negative base works with a whole exponent, whose parity sets the sign: (-2)^3 is -8 and
// (-2)^100 is positive. With 0.5 the result is NaN, which is checked outside the table because
// ulps_apart has no meaning for it.
TEST(ExpLog, EdgesAndSpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* what; double got, expected; };
    const Case cases[] = {
        {"exp 0", det_exp(0.0), 1.0},
        {"exp 1", det_exp(1.0), 2.718281828459045},
        {"exp tiny", det_exp(1e-300), 1.0},
        {"exp overflow", det_exp(710.0), inf},
        {"exp underflow", det_exp(-746.0), 0.0},
        {"exp -inf", det_exp(-inf), 0.0},
        {"log 1", det_log(1.0), 0.0},
        {"log 0", det_log(0.0), -inf},
        {"log inf", det_log(inf), inf},
        {"log subnormal", det_log(4.9406564584124654e-324), -744.4400719213812},
        {"pow 2^10", det_pow(2.0, 10.0), 1024.0},
        {"pow 3^-2", det_pow(3.0, -2.0), 1.0 / 9.0},
        {"pow (-2)^3", det_pow(-2.0, 3.0), -8.0},
        {"pow (-2)^100", det_pow(-2.0, 100.0), 1267650600228229401496703205376.0},
        {"pow 0^0", det_pow(0.0, 0.0), 1.0},
        {"pow 0^0.5", det_pow(0.0, 0.5), 0.0},
        {"pow 0^-1", det_pow(0.0, -1.0), inf},
        {"pow 4^0.5", det_pow(4.0, 0.5), 2.0},
    };
    for (const Case& c : cases) EXPECT_LE(ulps_apart(c.got, c.expected), 1) << c.what << ": " << c.got;
    EXPECT_TRUE(std::isnan(det_log(-1.0)));
    EXPECT_TRUE(std::isnan(det_exp(std::nan(""))));
    EXPECT_TRUE(std::isnan(det_pow(-2.0, 0.5)));
    EXPECT_EQ(det_exp(0.5f), static_cast<float>(det_exp(0.5)));
}

}  // namespace

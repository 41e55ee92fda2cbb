/*
 * Pins the exact texts made from a frame rate and a show position, mostly at values where
 * rounding, cutting or a missing number changes what is displayed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/shell.h"

// 35.99996 becomes 36.0000 and shows 36.0, but 35.46 stays 35.4600 and is cut to 35.4, not rounded
// to 35.5.
TEST(FrameRateText, RoundsToFourDecimalsThenShowsOneDigit) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {
        {35.4567, "35.4 fps"},  {35.46, "35.4 fps"},   {35.99996, "36.0 fps"},
        {0.5, ".5 fps"},        {0.1, ".1 fps"},       {40.0, "40.0 fps"},
        {1234.56, "1234.5 fps"}, {9.99994, "9.9 fps"}, {1.0, "1.0 fps"},
    };
    for (const auto& c : cases) EXPECT_EQ(frame_rate_text(c.rate), c.text) << c.rate;
}

// Zero and 0.05 keep the leading zero that .5 goes without.
TEST(FrameRateText, RatesWithoutAMeaningfulValue) {
    EXPECT_EQ(frame_rate_text(0.05), "0.0 fps");
    EXPECT_EQ(frame_rate_text(0.0), "0.0 fps");
    EXPECT_EQ(frame_rate_text(std::numeric_limits<double>::infinity()), "-- fps");
    EXPECT_EQ(frame_rate_text(std::nan("")), "-- fps");
}

// 0.999999996 rounds up to 1.00000000, and 1.002 is not held to 1.
TEST(PositionText, EightDecimalsWithLeadingZeros) {
    const struct {
        double p;
        const char* text;
    } cases[] = {
        {0.0512, "pos: 0.05120000"}, {0.25, "pos: 0.25000000"}, {0.0399, "pos: 0.03990000"},
        {0.0, "pos: 0.00000000"},    {0.123456789, "pos: 0.12345679"},
        {0.999999996, "pos: 1.00000000"}, {1.002, "pos: 1.00200000"},
    };
    for (const auto& c : cases) EXPECT_EQ(position_text(c.p), c.text) << c.p;
}

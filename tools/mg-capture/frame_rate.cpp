/*
 * Parses a frame rate written as a whole number, a decimal or a fraction into an exact ratio, and
 * converts frame numbers to sample positions with it. All three forms end in one range check, and
 * the caller's rate is written only on success; on failure the error text says what was expected.
 */
#include "frame_rate.h"

#include <cctype>
#include <numeric>

namespace {

// Digits only, at most 12 of them (any rate the tool takes has fewer).
bool whole_digits(const std::string& text, int64_t* value) {
    // Twelve digits also keep the sum below far from overflowing 64 bits.
    if (text.empty() || text.size() > 12) return false;
    int64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

FrameRate reduced(int64_t num, int64_t den) {
    const int64_t g = std::gcd(num, den);
    return FrameRate{num / g, den / g};
}

// The rate N x 1000 / 1001 whose value rounded to `decimals` digits is
// scaled / 10^decimals, if there is one.
bool video_rate(int64_t scaled, int decimals, FrameRate* rate) {
    int64_t unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    // For 29.97, scaled is 2997 and unit 100: 3049997 / 100000 gives N = 30. Rounding 30000/1001
    // back gives 2997 again, so the rate is accepted.
    const int64_t n = (scaled * 1001 + 500 * unit) / (1000 * unit);  // N, rounded
    if (n <= 0) return false;
    // N x 1000 / 1001 in units of 10^-decimals, rounded half up.
    const int64_t rounded = (2 * n * 1000 * unit + 1001) / (2 * 1001);
    if (rounded != scaled) return false;
    *rate = reduced(n * 1000, 1001);
    return true;
}

}  // namespace

bool parse_frame_rate(const char* text, FrameRate* rate, std::string* error) {
    const std::string t = text;
    FrameRate r;
    const size_t slash = t.find('/');
    const size_t point = t.find('.');
    if (slash != std::string::npos) {
        int64_t num = 0, den = 0;
        if (!whole_digits(t.substr(0, slash), &num) || !whole_digits(t.substr(slash + 1), &den) || den == 0) {
            *error = "a fraction of two whole numbers, as 30000/1001";
            return false;
        }
        r = reduced(num, den);
        if (r.den > 1000000) {
            *error = "a fraction whose lowest terms have a denominator of at most 1000000";
            return false;
        }
    } else if (point != std::string::npos) {
        int64_t whole = 0, part = 0;
        const std::string digits = t.substr(point + 1);
        if (!whole_digits(t.substr(0, point), &whole) || !whole_digits(digits, &part) ||
            digits.size() > size_t(kFrameRateDecimals) || whole > kFrameRateHigh) {
            *error = "a rate from 1 to 1000 with at most 6 digits after the point, as 29.97";
            return false;
        }
        int64_t unit = 1;
        for (size_t i = 0; i < digits.size(); ++i) unit *= 10;
        const int64_t scaled = whole * unit + part;
        // One digit is too coarse: 30.0 would match 30000/1001, which also rounds to 30.0.
        if (digits.size() < 2 || !video_rate(scaled, int(digits.size()), &r)) r = reduced(scaled, unit);
    } else {
        int64_t whole = 0;
        if (!whole_digits(t, &whole)) {
            *error = "a whole number, a decimal or a fraction, as 60, 29.97 or 30000/1001";
            return false;
        }
        r = FrameRate{whole, 1};
    }
    // Multiplying by the denominator avoids rounding. A zero such as 0/5 has become 0/1 and is
    // refused here.
    if (r.num < kFrameRateLow * r.den || r.num > kFrameRateHigh * r.den) {
        *error = "a rate from 1 to 1000 frames a second";
        return false;
    }
    *rate = r;
    return true;
}

std::string frame_rate_text(FrameRate rate) {
    if (rate.den == 1) return std::to_string(rate.num);
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

double frame_rate_value(FrameRate rate) { return double(rate.num) / double(rate.den); }

int64_t sample_of_frame(int64_t frame, FrameRate rate, int frequency) {
    // Dividing last, from frame 0 each time, keeps errors from adding up: frame 1 at 30000/1001
    // and 44100 Hz is 1471.47, cut to 1471.
    return frame * rate.den * frequency / rate.num;
}

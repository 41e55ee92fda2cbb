// The music: loads in libopenmpt, plays the whole show with sound in every
// section, and its bar lines fall on the show's cuts and flashes.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "dataset_dir.h"

namespace {

constexpr double kShowSeconds = 243.0;
constexpr double kBarSeconds = 2.43;
constexpr int kRate = 44100;  // the show's mixing rate

// Section starts of the show as timeline positions (exact doubles).
constexpr double kSectionStarts[] = {0.0399, 0.18989999999999999, 0.24989999999999998,
                                     0.32989999999999997, 0.3619, 0.6599, 0.6899000000000001};

// Flash windows of the show; a flash peaks at the middle of its window.
constexpr double kFlashWindows[][2] = {
    {0.054899, 0.05894873},   {0.0863969, 0.09044663},   {0.14114325, 0.14564295},
    {0.18899006, 0.19048996}, {0.2492901, 0.2504899},    {0.348491942, 0.349739938},
    {0.360939903, 0.363499895}, {0.65393902, 0.66585898}, {0.6874908, 0.692889},
};

std::unique_ptr<openmpt::module> load_music() {
    const std::vector<uint8_t> bytes = read_bytes(generated_dataset() + "/&glimmer.mo3");
    return std::make_unique<openmpt::module>(bytes);
}

// One offline rendering of the whole module at the show's rate.
struct Rendering {
    std::vector<float> left, right;
    std::vector<double> bar_lines;  // seconds at which the order changed
};

const Rendering& rendering() {
    static const Rendering r = [] {
        Rendering out;
        auto music = load_music();
        constexpr size_t kBlock = 441;  // 10 ms
        std::vector<float> l(kBlock), r(kBlock);
        int order = music->get_current_order();
        size_t frames = 0;
        while (size_t got = music->read(kRate, kBlock, l.data(), r.data())) {
            out.left.insert(out.left.end(), l.begin(), l.begin() + got);
            out.right.insert(out.right.end(), r.begin(), r.begin() + got);
            frames += got;
            if (music->get_current_order() != order) {
                order = music->get_current_order();
                // The change happened within this block; its start is the estimate.
                out.bar_lines.push_back(static_cast<double>(frames - got) / kRate);
            }
        }
        return out;
    }();
    return r;
}

struct SongPosition {
    int order = 0, row = 0;
    double seconds = 0;  // when that row starts
};

// The row whose start is nearest to t. Seeking lands on the first row that
// starts at or after the time asked for, so the row before t is found by
// seeking a little earlier.
SongPosition nearest_row(openmpt::module* music, double t) {
    SongPosition best;
    double best_distance = 1e9;
    for (double probe : {t - 0.12, t - 0.06, t}) {
        music->set_position_seconds(probe < 0 ? 0 : probe);
        SongPosition p{music->get_current_order(), music->get_current_row(), 0};
        p.seconds = music->set_position_order_row(p.order, p.row);
        if (std::fabs(p.seconds - t) < best_distance) best = p, best_distance = std::fabs(p.seconds - t);
    }
    return best;
}

double rms_db(const Rendering& r, double from, double to) {
    const size_t a = static_cast<size_t>(from * kRate), b = std::min(r.left.size(), static_cast<size_t>(to * kRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += r.left[i] * r.left[i] + r.right[i] * r.right[i];
    return 10 * std::log10(sum / (2.0 * std::max<size_t>(b - a, 1)) + 1e-20);
}

TEST(DatasetMusic, LoadsAndLastsTheWholeShow) {
    auto music = load_music();
    EXPECT_GE(music->get_duration_seconds(), kShowSeconds);
    EXPECT_LE(music->get_duration_seconds(), kShowSeconds + 10) << "a long silent tail";
    EXPECT_GE(music->get_num_channels(), 8);
    const Rendering& r = rendering();
    EXPECT_GE(static_cast<double>(r.left.size()) / kRate, kShowSeconds);
}

TEST(DatasetMusic, EverySectionSoundsAndNothingClips) {
    const Rendering& r = rendering();
    std::vector<double> bounds = {0};
    for (double p : kSectionStarts) bounds.push_back(p * kShowSeconds);
    bounds.push_back(kShowSeconds);
    for (size_t s = 0; s + 1 < bounds.size(); ++s)
        EXPECT_GT(rms_db(r, bounds[s], bounds[s + 1]), -30.0) << "section " << s;
    // No silent stretch inside the show, apart from the final fade.
    for (double t = 0; t + 1 <= kShowSeconds - 3; t += 0.5)
        EXPECT_GT(rms_db(r, t, t + 1), -45.0) << "a silent second at " << t << " s";
    float peak = 0;
    for (size_t i = 0; i < r.left.size(); ++i) peak = std::max({peak, std::fabs(r.left[i]), std::fabs(r.right[i])});
    EXPECT_LT(peak, 0.99f);
    EXPECT_GT(peak, 0.25f);
}

TEST(DatasetMusic, SectionStartsFallOnBarLines) {
    auto music = load_music();
    const Rendering& r = rendering();
    for (double p : kSectionStarts) {
        const double t = p * kShowSeconds;
        // The song's own position at that time, and the bar lines around it.
        const SongPosition at = nearest_row(music.get(), t);
        const double bar_start = music->set_position_order_row(at.order, 0);
        const double next_bar = music->set_position_order_row(at.order + 1, 0);
        ASSERT_LT(bar_start, next_bar);
        const double off = std::min(std::fabs(t - bar_start), std::fabs(next_bar - t)) / kBarSeconds;
        EXPECT_LE(off, 0.03) << "section at " << t << " s is " << off << " bar from a bar line";
        // And where the rendering actually crossed a bar line.
        double nearest = 1e9;
        for (double line : r.bar_lines) nearest = std::min(nearest, std::fabs(line - t));
        EXPECT_LE(nearest / kBarSeconds, 0.03) << "rendered, section at " << t << " s";
    }
}

TEST(DatasetMusic, EveryFlashHasACrashWithinHalfARow) {
    auto music = load_music();
    const std::vector<std::string> instruments = music->get_instrument_names();
    const auto crash = std::find(instruments.begin(), instruments.end(), "crash");
    ASSERT_NE(crash, instruments.end());
    const int crash_number = static_cast<int>(crash - instruments.begin()) + 1;
    for (const auto& window : kFlashWindows) {
        const double peak = (window[0] + window[1]) / 2 * kShowSeconds;
        const SongPosition at = nearest_row(music.get(), peak);
        const int order = at.order, row = at.row;
        const double nearest = std::fabs(at.seconds - peak);
        const int pattern = music->get_order_pattern(order);
        bool crashed = false;
        for (int ch = 0; ch < music->get_num_channels(); ++ch)
            crashed |= music->get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument) ==
                           crash_number &&
                       music->get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note) != 0;
        EXPECT_TRUE(crashed) << "flash at " << peak << " s, order " << order << " row " << row;
        EXPECT_LE(nearest, 0.046) << "flash at " << peak << " s";
    }
}

// Each section plays its own arrangement: compared with the section before,
// some instrument plays clearly more or less often per bar (or not at all).
TEST(DatasetMusic, EverySectionChangesTheArrangement) {
    auto music = load_music();
    const int instruments = music->get_num_instruments();
    std::vector<double> bounds;
    for (double p : kSectionStarts) bounds.push_back(p * kShowSeconds);
    std::vector<std::vector<double>> per_bar;  // notes per bar of each instrument, per section
    std::vector<double> counts(instruments + 1, 0);
    int bars = 0;
    size_t section = 0;
    for (int order = 0; order < music->get_num_orders(); ++order) {
        const double start = music->set_position_order_row(order, 0);
        if (start >= kShowSeconds) break;
        if (section < bounds.size() && start >= bounds[section] - 0.1) {
            for (double& c : counts) c /= bars;
            per_bar.push_back(counts);
            counts.assign(instruments + 1, 0);
            bars = 0;
            ++section;
        }
        const int pattern = music->get_order_pattern(order);
        for (int row = 0; row < music->get_pattern_num_rows(pattern); ++row)
            for (int ch = 0; ch < music->get_num_channels(); ++ch) {
                const int note = music->get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
                const int ins = music->get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument);
                if (note >= 1 && note <= 120 && ins >= 1 && ins <= instruments) counts[ins] += 1;
            }
        ++bars;
    }
    for (double& c : counts) c /= bars;
    per_bar.push_back(counts);
    ASSERT_EQ(per_bar.size(), 8u);
    for (size_t s = 1; s < per_bar.size(); ++s) {
        double largest_change = 0;
        for (int i = 1; i <= instruments; ++i) {
            const double a = per_bar[s - 1][i], b = per_bar[s][i];
            const double change = std::fabs(a - b) / std::max({a, b, 1.0});
            largest_change = std::max(largest_change, change);
        }
        EXPECT_GE(largest_change, 0.25) << "section " << s << " plays like section " << s - 1;
    }
}

// Instruments stand across the field: the difference of the two channels
// carries at least a third of the overall level.
TEST(DatasetMusic, IsWideInStereo) {
    const Rendering& r = rendering();
    const size_t n = std::min(r.left.size(), static_cast<size_t>(kShowSeconds * kRate));
    double sum = 0, difference = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += r.left[i] * r.left[i] + r.right[i] * r.right[i];
        const double d = r.left[i] - r.right[i];
        difference += d * d;
    }
    const double overall = std::sqrt(sum / (2.0 * n)), side = std::sqrt(difference / n);
    EXPECT_GE(side, overall / 3) << "difference RMS " << side << " against " << overall;
}

// The level follows the show: the intro builds up, and the breakdowns
// (sections 4 and 6) stand at least 6 dB below the climaxes (section 2 and
// the start of section 7).
TEST(DatasetMusic, LoudnessFollowsTheShow) {
    const Rendering& r = rendering();
    auto section = [&](int s, double from = 0, double to = 1) {
        const double a = s == 0 ? 0 : kSectionStarts[s - 1] * kShowSeconds;
        const double b = s == 7 ? kShowSeconds : kSectionStarts[s] * kShowSeconds;
        return rms_db(r, a + (b - a) * from, a + (b - a) * to);
    };
    const double climax = std::min(section(2), section(7, 0, 0.25));
    for (int breakdown : {4, 6}) EXPECT_LE(section(breakdown), climax - 6) << "section " << breakdown;
    EXPECT_LE(section(0, 0, 0.25), section(0, 0.75, 1) - 6) << "the intro does not build up";
}

}  // namespace

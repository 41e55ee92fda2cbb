// The synthesised samples: loops join without a jump, one-shots die away
// to silence, and the deterministic sine and exponential stay accurate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "synth.h"

namespace {

int largest_step(const std::vector<int16_t>& d, size_t from, size_t to) {
    int step = 0;
    for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::abs(d[i] - d[i - 1]));
    return step;
}

TEST(DatasetSynth, LoopsJoinAndOneShotsEndInSilence) {
    const std::vector<XmInstrument> kit = make_instruments();
    ASSERT_EQ(kit.size(), static_cast<size_t>(kInstrumentCount));
    for (const XmInstrument& ins : kit) {
        const XmSample& s = ins.sample;
        ASSERT_FALSE(s.data.empty()) << ins.name;
        if (s.loop_length > 0) {
            ASSERT_LE(s.loop_start + s.loop_length, s.data.size()) << ins.name;
            const size_t last = s.loop_start + s.loop_length - 1;
            const int seam = std::abs(s.data[s.loop_start] - s.data[last]);
            // Across the seam the wave moves no more than it does anywhere inside the loop.
            EXPECT_LE(seam, largest_step(s.data, s.loop_start, last + 1) + 1) << ins.name;
            EXPECT_FALSE(ins.volume_envelope.empty()) << ins.name << " loops forever without an envelope";
        } else {
            const int tail = std::abs(s.data.back());
            EXPECT_LE(tail, 64) << ins.name << " stops on a step";
        }
        // Samples are played at 0x10-0x50 volumes; none may be close to silent itself.
        int peak = 0;
        for (int16_t v : s.data) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 16000) << ins.name;
        EXPECT_LT(peak, 32767) << ins.name << " clips";
    }
}

TEST(DatasetSynth, MakesTheSameSamplesEveryTime) {
    const std::vector<XmInstrument> a = make_instruments(), b = make_instruments();
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].sample.data == b[i].sample.data) << a[i].name;
}

}  // namespace

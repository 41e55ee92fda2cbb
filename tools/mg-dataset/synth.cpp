// synth.cpp - drum, bass, pad, lead and pluck samples and their envelopes.
#include "synth.h"

#include <cmath>

#include "maths.h"

namespace {

constexpr int kRate = 33452;  // frames per second at the note each sample is tuned for
constexpr int kPeriod = 128;  // frames per cycle of the pitched samples (note C)

struct Noise {
    uint32_t state;
    float next() {  // -1..1
        state = state * 1103515245u + 12345u;
        return static_cast<float>(static_cast<int32_t>(state) >> 8) / 8388608.f;
    }
};

// Soft saturation, roughly tanh for |x| < 3.
float soft_clip(float x) {
    if (x > 3) return 1;
    if (x < -3) return -1;
    return x * (27 + x * x) / (27 + 9 * x * x);
}

int16_t to_pcm(float v) {
    float s = v * 32767.f;
    if (s > 32767) s = 32767;
    if (s < -32767) s = -32767;
    return static_cast<int16_t>(std::lround(s));
}

// Scales the frames so the loudest one has the given peak.
void normalise(std::vector<float>* frames, float peak) {
    float top = 0;
    for (float v : *frames) top = std::fabs(v) > top ? std::fabs(v) : top;
    if (top > 0)
        for (float& v : *frames) v *= peak / top;
}

// A short linear fade over the last frames so a one-shot ends at 0.
void fade_tail(std::vector<float>* frames, int length) {
    const int n = static_cast<int>(frames->size());
    for (int i = 0; i < length && i < n; ++i) (*frames)[n - 1 - i] *= static_cast<float>(i) / length;
}

// An instrument of one sample, no envelope; loops are set by the caller.
XmInstrument instrument(const char* name, const std::vector<float>& frames, bool eight_bit,
                        int8_t relative_note, uint8_t panning) {
    XmInstrument ins;
    ins.name = name;
    XmSample& s = ins.sample;
    s.name = name;
    s.eight_bit = eight_bit;
    s.relative_note = relative_note;
    s.panning = panning;
    s.data.reserve(frames.size());
    for (float v : frames) s.data.push_back(to_pcm(v));
    return ins;
}

// One period of a sine, for harmonic k at frame n read entry (k * n) % kPeriod.
struct SineTable {
    float v[kPeriod];
    SineTable() {
        for (int i = 0; i < kPeriod; ++i) v[i] = trig_sin(2 * kPi * i / kPeriod);
    }
};
const SineTable& sine_table() {
    static const SineTable table;
    return table;
}

XmInstrument kick() {
    std::vector<float> f(static_cast<size_t>(kRate * 0.5));
    Noise noise{7};
    float phase = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float freq = 44 + 120 * det_exp(-t / 0.035f) + 40 * det_exp(-t / 0.006f);
        phase += 2 * kPi * freq / kRate;
        if (phase > 2 * kPi) phase -= 2 * kPi;
        const float body = trig_sin(phase) * det_exp(-t / 0.22f);
        const float click = noise.next() * det_exp(-t / 0.0015f) * 0.5f;
        f[i] = soft_clip(1.8f * body + click);
    }
    fade_tail(&f, 600);
    normalise(&f, 0.95f);
    return instrument("kick", f, false, 24, 128);
}

XmInstrument snare() {
    std::vector<float> f(static_cast<size_t>(kRate * 0.32));
    Noise noise{11};
    float low = 0, previous = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float tone = (trig_sin(2 * kPi * 185 * t) * 0.6f + trig_sin(2 * kPi * 330 * t) * 0.3f) * det_exp(-t / 0.045f);
        const float n = noise.next();
        low += (n - low) * 0.35f;  // soften the top a little
        const float high = low - previous * 0.6f;
        previous = low;
        f[i] = soft_clip(1.2f * tone + high * det_exp(-t / 0.09f) * 1.1f);
    }
    fade_tail(&f, 500);
    normalise(&f, 0.9f);
    return instrument("snare", f, false, 24, 120);
}

// Metallic noise: noise through a simple high pass, then a decay.
std::vector<float> hat_frames(float seconds, float decay, uint32_t seed) {
    std::vector<float> f(static_cast<size_t>(kRate * seconds));
    Noise noise{seed};
    float previous = 0, held = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float n = noise.next();
        const float high = n - previous;
        previous = n;
        held = high * 0.7f + held * -0.3f;  // tilt towards the top octave
        f[i] = held * det_exp(-t / decay);
    }
    fade_tail(&f, 300);
    normalise(&f, 0.8f);
    return f;
}

XmInstrument closed_hat() { return instrument("closed hat", hat_frames(0.08f, 0.018f, 23), true, 24, 160); }

XmInstrument open_hat() { return instrument("open hat", hat_frames(0.4f, 0.12f, 29), true, 24, 160); }

XmInstrument crash() {
    // Stored at half rate (relative note +12) to keep the long tail small.
    const int rate = kRate / 2;
    std::vector<float> f(static_cast<size_t>(rate * 1.8));
    Noise noise{31};
    float previous = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float n = noise.next();
        const float high = n - previous * 0.8f;
        previous = n;
        const float shimmer = 0.8f + 0.2f * trig_sin(2 * kPi * 7 * t);
        f[i] = high * shimmer * (det_exp(-t / 0.45f) * 0.85f + 0.15f * det_exp(-t / 0.03f));
    }
    fade_tail(&f, 2000);
    normalise(&f, 0.7f);
    return instrument("crash", f, true, 12, 100);
}

// Additive band-limited saw whose brightness follows cutoff(t) (in
// harmonics) for `periods` periods; the last period is the loop and is
// drawn with the final cutoff, so the loop repeats exactly.
template <class Cutoff>
std::vector<float> swept_saw(int periods, int harmonics, Cutoff cutoff) {
    const SineTable& sine = sine_table();
    std::vector<float> f(static_cast<size_t>(periods) * kPeriod);
    for (size_t i = 0; i < f.size(); ++i) {
        const int loop_start = (periods - 1) * kPeriod;
        const float t = static_cast<float>(i < static_cast<size_t>(loop_start) ? i : loop_start) / kRate;
        const float c = cutoff(t);
        float v = 0;
        for (int k = 1; k <= harmonics; ++k) {
            const float r = k / c;
            v += sine.v[(k * i) % kPeriod] / (k * (1 + r * r * r * r));
        }
        f[i] = v;
    }
    return f;
}

XmInstrument bass() {
    std::vector<float> f = swept_saw(120, 48, [](float t) { return 2.5f + 16 * det_exp(-t / 0.07f); });
    // A stronger fundamental keeps the body once the sweep has closed.
    const SineTable& sine = sine_table();
    for (size_t i = 0; i < f.size(); ++i) f[i] = soft_clip(1.3f * (f[i] + 0.35f * sine.v[i % kPeriod]));
    normalise(&f, 0.9f);
    XmInstrument ins = instrument("bass", f, false, 24, 128);
    ins.sample.loop_start = static_cast<uint32_t>(f.size()) - kPeriod;
    ins.sample.loop_length = kPeriod;
    ins.volume_envelope = {{0, 64}, {12, 50}, {40, 36}, {80, 30}};
    ins.sustain_point = 3;
    ins.fadeout = 2400;
    return ins;
}

XmInstrument pad() {
    // Three saws of 127, 128 and 129 cycles in 16384 frames: a slow chorus
    // whose loop is the whole sample.
    constexpr int kLength = 16384;
    constexpr int kCycles[3] = {127, 128, 129};
    std::vector<float> table(kLength);
    for (int i = 0; i < kLength; ++i) table[i] = trig_sin(2 * kPi * i / kLength);
    std::vector<float> f(kLength, 0.f);
    for (int osc = 0; osc < 3; ++osc)
        for (int k = 1; k <= 20; ++k) {
            const float r = k / 5.f;
            const float a = 1.f / (k * (1 + r * r));
            const int step = k * kCycles[osc];
            const int offset = osc * 5003;  // start the saws at unrelated phases
            for (int i = 0; i < kLength; ++i) f[i] += a * table[(static_cast<int64_t>(step) * i + offset) % kLength];
        }
    normalise(&f, 0.8f);
    XmInstrument ins = instrument("pad", f, false, 24, 128);
    ins.sample.loop_start = 0;
    ins.sample.loop_length = kLength;
    ins.volume_envelope = {{0, 0}, {30, 48}, {70, 64}, {140, 0}};
    ins.sustain_point = 2;
    ins.fadeout = 300;
    return ins;
}

XmInstrument lead() {
    // Odd harmonics strong, even ones soft: between a square and a saw.
    const SineTable& sine = sine_table();
    std::vector<float> f(kPeriod * 2);
    for (size_t i = 0; i < f.size(); ++i) {
        float v = 0;
        for (int k = 1; k <= 14; ++k) v += sine.v[(k * i) % kPeriod] * ((k % 2) ? 1.f : 0.4f) / k;
        f[i] = v;
    }
    normalise(&f, 0.75f);
    XmInstrument ins = instrument("lead", f, false, 24, 128);
    ins.sample.loop_start = 0;
    ins.sample.loop_length = static_cast<uint32_t>(f.size());
    ins.volume_envelope = {{0, 0}, {2, 64}, {20, 44}, {60, 40}, {90, 0}};
    ins.sustain_point = 3;
    ins.fadeout = 1200;
    ins.vibrato_type = 0;
    ins.vibrato_sweep = 60;
    ins.vibrato_depth = 3;
    ins.vibrato_rate = 12;
    return ins;
}

XmInstrument pluck() {
    // Harmonics that die away faster the higher they are; ends in silence.
    const SineTable& sine = sine_table();
    std::vector<float> f(kPeriod * 170);
    for (size_t i = 0; i < f.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0;
        for (int k = 1; k <= 12; ++k) {
            const float weight = (k == 1 ? 1.f : (k == 2 ? 0.6f : (k == 3 ? 0.45f : 0.8f / k)));
            v += sine.v[(k * i) % kPeriod] * weight * det_exp(-t * (3 + 5.f * k));
        }
        f[i] = v;
    }
    fade_tail(&f, 800);
    normalise(&f, 0.8f);
    return instrument("pluck", f, false, 24, 176);
}

XmInstrument riser() {
    // Noise that swells and opens over 1.62 s, stored at half rate; it is
    // cut by the crash it leads into, so it ends loud but on a fade.
    const int rate = kRate / 2;
    std::vector<float> f(static_cast<size_t>(rate * 1.62));
    Noise noise{37};
    float low = 0;
    const float n_frames = static_cast<float>(f.size());
    for (size_t i = 0; i < f.size(); ++i) {
        const float t = static_cast<float>(i) / n_frames;  // 0..1
        const float opening = 0.03f + 0.6f * t * t;        // one-pole coefficient: brighter towards the end
        low += (noise.next() - low) * opening;
        f[i] = low * t * t * (0.6f + 0.4f * trig_sin(2 * kPi * 3 * t * t));
    }
    fade_tail(&f, 300);
    normalise(&f, 0.7f);
    return instrument("riser", f, true, 12, 128);
}

}  // namespace

std::vector<XmInstrument> make_instruments() {
    return {kick(), snare(), closed_hat(), open_hat(), crash(), bass(), pad(), lead(), pluck(), riser()};
}

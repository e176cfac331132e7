#pragma once
// An initialised engine at a given rate with a plain saw on oscillator 1 into
// the mixer's first input on every lane, a counting key notifier, and a
// block renderer that keeps the output.
#include "engine/Tessaly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace TessalyTest {

using namespace Norvane::Tessaly;

// Records every key report; answers false beyond a bound, as a full
// outgoing queue does.
class KeyLog : public Norvane::NKSHostNotifier {
  public:
    KeyLog() : NKSHostNotifier(nullptr, nullptr) {}
    bool NotifyKeyState(uint8_t key, bool on) override
    {
        events.push_back(on ? key : -key);
        return events.size() <= 128;
    }
    std::vector<int> downs() const
    {
        std::vector<int> d;
        for (int e : events)
            if (e > 0)
                d.push_back(e);
        return d;
    }
    std::vector<int> events;
};

struct Engine {
    std::unique_ptr<CTessaly> e = std::make_unique<CTessaly>();
    EngineCommand r;
    KeyLog keys;
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);

    explicit Engine(float rate = 44100.0f, bool sound = true)
    {
        keys.events.reserve(4096);
        r.voiceCount = 2;
        EXPECT_EQ(e->Init(r), 0);
        e->SetHostNotifier(&keys);
        Send(2, [&](EngineCommand& c) { c.sampleRate = rate; });
        if (sound)
            Voice();
    }
    template <typename F> void Send(int32_t code, F&& fill)
    {
        fill(r);
        e->HandleMessage(r, code);
    }
    void Send(int32_t code) { e->HandleMessage(r, code); }
    // A sawtooth on oscillator 1 at full level into the mixer, no drift,
    // a quick envelope that sustains fully.
    void Voice()
    {
        Send(274, [](EngineCommand& c) { c.amount = 0.0f; });
        for (int32_t v = 0; v < kVoices; ++v) {
            r.voice = v;
            r.width = 0.5f;
            r.wave[0] = 1;
            r.wave[1] = r.wave[2] = r.wave[3] = 0;
            Send(16);
            r.slot = 0;
            r.level = 1.0f;
            Send(87);
            for (int32_t env = 0; env < 2; ++env) {
                r.slot = env;
                r.envelope[0] = 2.0f;
                r.envelope[1] = 200.0f;
                r.envelope[2] = 200.0f;
                r.envelope[5] = 1.0f;
                Send(55);
            }
            r.cutoff = 12000.0f;
            r.emphasis = 0.0f;
            Send(3);
        }
        r.voice = 0;
    }
    void Mode(int32_t mode, int32_t voices, int32_t legato = 0)
    {
        Send(21, [&](EngineCommand& c) { c.voiceCount = voices; });
        Send(82, [&](EngineCommand& c) {
            c.voiceMode = mode;
            c.legatoMode = legato;
        });
    }
    void On(int32_t note, int32_t velocity = 100)
    {
        r.value = kNoteOn;
        r.note = note;
        r.velocity = velocity;
        Send(1);
    }
    void Off(int32_t note)
    {
        r.value = kNoteOff;
        r.note = note;
        r.velocity = 0;
        Send(1);
    }
    void Block() { e->Render(nullptr, nullptr, left.data(), right.data()); }
    // n blocks of the left output.
    std::vector<float> Capture(int32_t blocks)
    {
        std::vector<float> out;
        out.reserve(static_cast<size_t>(blocks * kBlock));
        for (int32_t b = 0; b < blocks; ++b) {
            Block();
            out.insert(out.end(), left.begin(), left.end());
        }
        return out;
    }
};

// The frequency of the strongest partial within 4 % of a guess, by a
// Hann-windowed DFT scanned in 0.05 Hz steps.
inline double StrongestNear(const std::vector<float>& x, double rate, double guess)
{
    const size_t n = x.size();
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1)));
    double best = guess, bestPower = -1.0;
    for (double f = guess * 0.96; f <= guess * 1.04; f += 0.05) {
        const double k = 2.0 * M_PI * f / rate;
        double s0 = 0.0, s1 = 0.0;
        const double c = 2.0 * std::cos(k);
        for (size_t i = 0; i < n; ++i) {
            const double s = w[i] + c * s0 - s1;
            s1 = s0;
            s0 = s;
        }
        const double p = s0 * s0 + s1 * s1 - c * s0 * s1;
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

inline double Rms(const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.empty() ? 1 : x.size()));
}

} // namespace TessalyTest

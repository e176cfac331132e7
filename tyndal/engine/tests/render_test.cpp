// The render: notes in tune at their level, block edges, the ring, release,
// the sample rate, and the hand-over of tables and routing sets.
#include "CTyndalWorker.h"
#include "TyndalMath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Tyndal;

namespace {

struct Rig {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
    std::vector<float> left, right;

    explicit Rig(float rate = 44100.0f)
    {
        Set("PartialVolume 1", 1.0f);
        Set("DefaultIntonation", 0.0f);
        e->SetSampleRate(rate);
        EXPECT_TRUE(WaitForTables());
    }
    void Set(const char* name, float v)
    {
        const int row = e->FindParameter(name);
        ASSERT_NE(row, 0) << name;
        e->SetParameterValue(row, v);
    }
    // Renders until the worker has built every table, at most 2 s.
    bool WaitForTables()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::vector<float> l(256), r(256);
        while (std::chrono::steady_clock::now() < end) {
            e->Render(l.data(), r.data(), 256);
            if (e->TablesReady())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Note(int key, int velocity = 127)
    {
        const uint8_t m[3] = {0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
        e->MidiEvent(3, m);
    }
    void Off(int key)
    {
        const uint8_t m[3] = {0x80, static_cast<uint8_t>(key), 64};
        e->MidiEvent(3, m);
    }
    // Renders `frames` in blocks of `block` into left/right.
    void Run(int frames, int blockSize = 256)
    {
        left.assign(static_cast<size_t>(frames), 0.0f);
        right.assign(static_cast<size_t>(frames), 0.0f);
        for (int done = 0; done < frames; done += blockSize) {
            const int n = std::min(blockSize, frames - done);
            e->Render(left.data() + done, right.data() + done, n);
        }
    }
};

// Frequency from the rising zero crossings, interpolated between samples.
double MeasuredFrequency(const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

float Peak(const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

} // namespace

TEST(Sound, ALoudKeyIsASineAtItsPitchAndLevel)
{
    struct Case {
        float rate;
        int key;
        double hertz;
    };
    const Case cases[] = {{44100.0f, 69, 440.0}, {48000.0f, 69, 440.0}, {44100.0f, 33, 55.0},
                          {48000.0f, 105, 3520.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, key " << c.key);
        Rig rig(c.rate);
        rig.Note(c.key);
        rig.Run(static_cast<int>(c.rate) / 2); // past the attack
        rig.Run(static_cast<int>(c.rate));
        EXPECT_NEAR(MeasuredFrequency(rig.left, c.rate), c.hertz, 1.0);
        EXPECT_NEAR(MeasuredFrequency(rig.right, c.rate), c.hertz, 1.0);
        const TyndalOverallBlock& o = *rig.e->overallBlock();
        const TyndalTimbre& t = rig.e->timbre();
        const float level = o.derived.gain * t.derived.normalisation * t.derived.gain * t.partials[0].derived.gain *
                            0.70710678f;
        EXPECT_GT(level, 0.1f);
        EXPECT_NEAR(Peak(rig.left), level, level * 0.01f);
        EXPECT_NEAR(Peak(rig.right), level, level * 0.01f);
    }
}

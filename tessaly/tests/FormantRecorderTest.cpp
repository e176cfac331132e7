// The formant filter's vowel weights and formants, its bypass, and the
// motion recorders' recording, ending, grid and speed.
#include "EngineFixture.h"
#include "TessalyFixture.h"

#include <array>

namespace {

using namespace TessalyTest;

// Silent blocks are enough here, as only the computed weights and band frequencies are read. Each
// row of weights adds up to 1 within rounding, 0.8782 + 2 * 0.0609 for vowel A, and at x = 0.5 the
// weights come in equal pairs, so a lopsided pad mapping fails.
TEST(TessalyFormant, WeightsAndFormantsAtVowelAAndAtTheCentre)
{
    struct Case {
        float x, y;
        float weights[5];
        float formants[5];
    };
    const Case cases[] = {
        {0.5f, 0.1f, {0.8782f, 0.0609f, 0.0f, 0.0f, 0.0609f}, {737.6f, 1174.4f, 2802.5f, 3814.7f, 4892.1f}},
        {0.5f, 0.5f, {0.0071f, 0.1309f, 0.3655f, 0.3655f, 0.1309f}, {344.3f, 1436.3f, 2683.2f, 3680.2f, 4825.6f}},
    };
    for (const Case& c : cases) {
        FormantFilter f;
        f.enabled = 1;
        f.SetPad(c.x, c.y);
        std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
        for (int32_t b = 0; b < 20; ++b)
            f.Process(l.data(), r.data(), kBlock);
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_NEAR(f.weight[k], c.weights[k], 0.00051f) << k;
            EXPECT_NEAR(f.bank->bands[k].frequency, c.formants[k], 0.15f) << k;
        }
    }
}

TEST(TessalyFormant, SwitchedOffPassesTheInputAndFollowsThePad)
{
    FormantFilter f;
    std::vector<float> l(kBlock), r(kBlock);
    for (int32_t i = 0; i < kBlock; ++i) {
        l[static_cast<size_t>(i)] = std::sin(0.3f * static_cast<float>(i));
        // The right channel differs from the left in sign and level, so swapped or mixed channels
        // would not compare equal.
        r[static_cast<size_t>(i)] = -0.5f * l[static_cast<size_t>(i)];
    }
    const std::vector<float> l0 = l, r0 = r;
    f.padX = 0.8f;
    f.padY = 0.9f;
    f.Process(l.data(), r.data(), kBlock);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    // Even while bypassed, Process works out how far the pad point is from the centre (0.5, 0.5):
    // sqrt(0.3 * 0.3 + 0.4 * 0.4) = 0.5.
    EXPECT_NEAR(f.distance, 0.5f, 1e-6f);

    // Switched on, rotation at speed 0 keeps the point still, and a mix of 0
    // fades the wet part out.
    f.enabled = 1;
    f.rotationOn = 1;
    f.SetRotationSpeed(0.0f);
    f.bank->mixTarget = 0.0f;
    for (int32_t b = 0; b < 2000; ++b) {
        // Process writes its result over its input, so each pass needs a fresh copy of the signal.
        l = l0;
        r = r0;
        f.Process(l.data(), r.data(), kBlock);
    }
    EXPECT_NEAR(f.padX, 0.8f, 1e-5f);
    EXPECT_NEAR(f.padY, 0.9f, 1e-5f);
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_NEAR(l[static_cast<size_t>(i)], l0[static_cast<size_t>(i)], 1e-4f);
}

// An event is {kind, recorder, id, end point}, with kind 0 for a start and 1 for an end; a start
// leaves the last two at 0.
struct Listener : RecorderListener {
    std::vector<std::array<float, 4>> events;
    void NotifyRecordStart(int32_t recorder) override { events.push_back({0, float(recorder), 0, 0}); }
    void NotifyRecordEnd(int32_t recorder, int32_t id, int32_t slot, float end) override
    {
        events.push_back({1, float(recorder), float(id), end});
        (void)slot;
    }
};

struct Recorder {
    MotionRecorder m{2};
    Listener listener;
    GatePort gate;
    Recorder()
    {
        // The recorder points at this object's own listener and gate, so a Recorder has to stay
        // where it was built.
        m.engine = &listener;
        m.gate[0] = &gate.port;
    }
    void Blocks(int32_t n)
    {
        for (int32_t b = 0; b < n; ++b) {
            m.Process();
            // A retrigger lasts one block; left set, the next block would see it again.
            gate.gate.retrigger = 0;
        }
    }
};

TEST(TessalyRecorder, RecordingEndsByGateOrAtTheBufferEnd)
{
    {
        Recorder r;
        r.m.mode = 1;
        r.gate.Set(1, 1);
        r.Blocks(100);
        r.gate.Set(0);
        r.Blocks(1);
        ASSERT_EQ(r.listener.events.size(), 2u);
        EXPECT_EQ(r.listener.events[0][0], 0.0f);
        EXPECT_EQ(r.listener.events[1][0], 1.0f);
        EXPECT_EQ(r.listener.events[1][2], -1.0f);
        // A block at speed 1 advances 0.024 steps, so 100 blocks reach step 2.4. End points map
        // steps 0..384 to -1..1, which gives 2 * 2.4 / 384 - 1 = -0.9875.
        EXPECT_NEAR(r.listener.events[1][3], 2.0f * 2.4f / 384.0f - 1.0f, 1e-3f);
        EXPECT_EQ(r.m.mode, 0);
    }
    {
        // The first change 100 steps in fills steps 0..100; a recording
        // longer than the buffer stops itself with end point 1.
        Recorder r;
        r.m.mode = 1;
        r.gate.Set(1, 1);
        // The cast truncates to 4187 blocks, which is step 100.49. Stopping mid-step keeps
        // accumulated rounding from moving the change to a neighbouring step.
        r.Blocks(static_cast<int32_t>(100.5f / 0.024f));
        r.m.RecordValue(7, 0.9f);
        for (int32_t i = 0; i <= 100; ++i)
            ASSERT_NEAR(r.m.curve[i], 0.4f, 1e-6f) << i;
        // The whole buffer lasts 384 / 0.024 = 16000 blocks, so these run well past its end. The
        // gate stays on, yet the event count shows that no second recording starts.
        r.Blocks(20000);
        ASSERT_EQ(r.listener.events.size(), 2u);
        EXPECT_EQ(r.listener.events[1][2], 7.0f);
        EXPECT_EQ(r.listener.events[1][3], 1.0f);
        EXPECT_NEAR(r.m.curve[383], 0.4f, 1e-6f);
    }
}

TEST(TessalyRecorder, PlaybackGridAndSpeed)
{
    Recorder r;
    // Every step holds its index over 1000, so an output value tells which step was played: 0.096
    // is step 96.
    for (int32_t i = 0; i < kRecorderSteps; ++i)
        r.m.curve[i] = static_cast<float>(i) / 1000.0f;
    r.m.users = 1;
    for (int32_t v = 0; v < kVoices; ++v)
        r.m.voiceState[v] = kGateSounding;
    r.gate.Set(1, 1);
    r.m.speed = 8.0f;
    r.Blocks(1);
    EXPECT_NEAR(r.m.position[0], 0.192f, 1e-5f);

    // Division 16 steps the output every 3 steps, division 2 every 24.
    r.m.speed = 1.0f;
    for (auto [division, steps] : {std::pair{16.0f, 3}, std::pair{2.0f, 24}}) {
        r.m.division = division;
        std::vector<float> seen;
        // 8000 blocks cover 192 steps, which is about 64 held values at division 16 and 8 at
        // division 2.
        for (int32_t b = 0; b < 8000; ++b) {
            r.Blocks(1);
            const float out = r.m.outputs[0].data[0];
            if (seen.empty() || seen.back() != out)
                seen.push_back(out);
        }
        ASSERT_GT(seen.size(), 4u) << division;
        for (size_t i = 1; i < seen.size(); ++i)
            if (seen[i] > seen[i - 1]) { // a loop back to the start goes down
                EXPECT_NEAR(seen[i] - seen[i - 1], 0.001f * static_cast<float>(steps), 1e-6f) << division;
            }
    }

    // Without looping playback stops at the end point and holds its value.
    r.m.loop = 0;
    r.m.division = 0.0f;
    r.m.endPoint = -0.5f; // step 96
    r.m.speed = 8.0f;
    // At 0.192 steps a block this covers 192 steps, twice the way from the start to the end point.
    r.Blocks(1000);
    EXPECT_EQ(r.m.position[0], 96.0f);
    EXPECT_NEAR(r.m.outputs[0].data[0], 0.096f, 1e-4f);
}

TEST(TessalyRecorder, EngineQueuesStartAndEnd)
{
    Engine a;
    a.e->recordersOn = 1;
    a.e->recorders[3]->mode = 1;
    a.On(60);
    a.Capture(10);
    a.Off(60);
    a.Capture(2);
    int32_t m[4];
    ASSERT_TRUE(a.e->queue.Read(m));
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 3);
    ASSERT_TRUE(a.e->queue.Read(m));
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 3);
    EXPECT_EQ(m[2], -1);
    EXPECT_EQ(m[3], 0);
    // The queue messages are integers, so the fractional end point is read from the notifications
    // instead: ten blocks are 0.24 steps, or -0.99875.
    EXPECT_NEAR(a.e->notifications[5], 2.0f * 0.24f / 384.0f - 1.0f, 1e-3f);
    EXPECT_FALSE(a.e->queue.Read(m));
}

} // namespace

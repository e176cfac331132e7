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

// Builds an engine that is ready to play and renders audio from it, so that tests can measure
// sound or look into the sounding voices. The constructor sets the parameters and the rate, then
// renders until the tables are ready; notes then go in as MIDI bytes and Run collects the output.
// MeasuredFrequency and Peak judge that output. Tables and routing sets are built by a worker
// thread, or at the block start when a block begins as offline, so tests either poll with a time
// limit or call BeginBlock before Render.
struct Rig {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
    std::vector<float> left, right;

    explicit Rig(float rate = 44100.0f, bool noise = false)
    {
        // The noise floor would spoil the tests for exact zeros and equal samples, so it is off
        // unless a test asks for it.
        if (!noise)
            Set("OverallNoise", 0.0f);
        Set("PartialVolume 1", 1.0f);
        Set("DefaultIntonation", 0.0f);
        e->SetSampleRate(rate);
        // A fatal ASSERT returns from its function and cannot be used in a constructor, so a
        // timeout is only recorded here and the test goes on.
        EXPECT_TRUE(WaitForTables());
    }
    void Set(const char* name, float v)
    {
        const int row = e->FindParameter(name);
        // Row 0 is No_Parameter, so 0 means that the name was not found. The ASSERT leaves only
        // this method, not the test that called it.
        ASSERT_NE(row, 0) << name;
        e->SetParameterValue(row, v);
    }
    // Renders until the worker has built every table, at most 2 s.
    bool WaitForTables()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::vector<float> l(256), r(256);
        while (std::chrono::steady_clock::now() < end) {
            // The render is what asks for tables, so waiting without rendering could go on until
            // the time limit.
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
        // Each run replaces the earlier audio, so a test drops an attack or a transition by
        // running once and then running again.
        left.assign(static_cast<size_t>(frames), 0.0f);
        right.assign(static_cast<size_t>(frames), 0.0f);
        for (int done = 0; done < frames; done += blockSize) {
            // The last block is cut to what is left: 12288 frames in blocks of 4095 end with one
            // of 3.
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
        // A sample of exactly 0 counts as the end of a rise but not as the start of one, so no
        // crossing counts twice and the divisor below cannot be 0.
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Linear interpolation between the two samples: from -1 to 3 the crossing lies at -1 /
            // -4 = 0.25 past the earlier one.
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 3 crossings over 200 samples at 44100 Hz give 2 * 44100 /
    // 200 = 441 Hz. Fewer than two give 0, which fails the pitch checks.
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
    // Keys 33 and 105 lie three octaves below and above key 69: 440 / 8 = 55 and 440 * 8 = 3520.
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
        // The level is the product of the gains along the path: overall, timbre normalisation,
        // timbre, partial, and 1 / sqrt 2 for the middle pan position.
        const float level = o.derived.gain * t.derived.normalisation * t.derived.gain * t.partials[0].derived.gain *
                            0.70710678f;
        // Without this, a level of 0 would let silence pass the comparisons below.
        EXPECT_GT(level, 0.1f);
        EXPECT_NEAR(Peak(rig.left), level, level * 0.01f);
        EXPECT_NEAR(Peak(rig.right), level, level * 0.01f);
    }
}

TEST(Render, GuardSilenceAndEmptyBlocks)
{
    Rig rig;
    // One sample more than the largest block, filled with ones, so that both cleared and untouched
    // samples can be told apart.
    std::vector<float> l(4097, 1.0f), r(4097, 1.0f);
    const int index = rig.e->ringReadIndex();
    // 4097 frames are over the limit: the output is cleared in full, but the engine does not move
    // on.
    rig.e->Render(l.data(), r.data(), 4097);
    EXPECT_EQ(Peak(l), 0.0f);
    EXPECT_EQ(Peak(r), 0.0f);
    EXPECT_EQ(rig.e->ringReadIndex(), index); // nothing advanced

    // No voice and no noise: exact zeros, 4096 frames rendered.
    std::fill(l.begin(), l.end(), 1.0f);
    rig.e->Render(l.data(), r.data(), 4096);
    EXPECT_EQ(Peak(std::vector<float>(l.begin(), l.begin() + 4096)), 0.0f);
    // The sample just past the block keeps its 1, so the render wrote no further than asked.
    EXPECT_EQ(l[4096], 1.0f);
    // 4096 frames are one full turn of the ring, so the read index comes back to where it was.
    EXPECT_EQ(rig.e->ringReadIndex(), index);

    // A negative count writes nothing.
    rig.e->Render(l.data(), r.data(), -5);
    EXPECT_EQ(l[0], 0.0f);
    // The sample was 0, which a stray clear would not change; 2 makes such a write visible.
    l[0] = 2.0f;
    rig.e->Render(l.data(), r.data(), -5);
    EXPECT_EQ(l[0], 2.0f);

    // The default noise floor is there, far below any note.
    Rig noisy(44100.0f, true);
    noisy.Run(8192);
    // Only the second half is measured, so the noise has had 4096 samples to come up.
    EXPECT_GT(Peak(noisy.left, 4096), 0.0f);
    EXPECT_GT(Peak(noisy.right, 4096), 0.0f);
    EXPECT_LT(Peak(noisy.left, 4096), 1e-3f);

    // A sounding note: 4096 frames hold sound.
    rig.Note(69);
    rig.e->Render(l.data(), r.data(), 4096);
    EXPECT_GT(Peak(l), 0.1f);
}

TEST(Render, BlockSizesAndTheRingWrapGiveTheSameSamples)
{
    // One engine renders in blocks of 128, others in 64s and in uneven blocks
    // that cross the ring's end at other places.
    Rig whole, halves, uneven;
    for (Rig* r : {&whole, &halves, &uneven})
        r->Note(69, 100);
    // Three turns of the ring. Blocks of 4095 start at other ring positions each time, so they
    // split at the wrap where the smaller blocks fit exactly.
    const int total = 3 * 4096;
    whole.Run(total, 128);
    halves.Run(total, 64);
    uneven.Run(total, 4095);
    ASSERT_GT(Peak(whole.left), 0.1f);
    int differing = 0;
    float largest = 0.0f;
    for (int i = 0; i < total; ++i) {
        // Blocks of 128 and 64 must agree bit for bit, on both sides; a frame that differs on
        // either counts once.
        differing += whole.left[i] != halves.left[i] || whole.right[i] != halves.right[i];
        largest = std::max(largest, std::fabs(whole.left[i] - uneven.left[i]));
    }
    EXPECT_EQ(differing, 0);
    // Other cuts only round the linear ramps differently.
    EXPECT_LT(largest, 1e-4f);
    // No seam at the ring's end: the step across 4095 -> 0 is as small as any.
    float step = 0.0f;
    for (int i = 1; i < total; ++i)
        step = std::max(step, std::fabs(whole.left[i] - whole.left[i - 1]));
    EXPECT_LT(std::fabs(whole.left[4096] - whole.left[4095]), step * 1.01f);
}

TEST(Render, ReleaseEndsInSilenceAndANewRateStopsNotes)
{
    {
        Rig rig;
        rig.Note(60);
        rig.Run(4410);
        EXPECT_GT(Peak(rig.left), 0.1f);
        rig.Off(60);
        // At most 200 * 4410 samples, 20 s of sound, so a release that never ends fails instead of
        // hanging the test.
        for (int i = 0; i < 200 && rig.e->activeVoiceCount() > 0; ++i)
            rig.Run(4410);
        EXPECT_EQ(rig.e->activeVoiceCount(), 0);
        // One more turn of the ring, after which nothing of the tail may be left.
        rig.Run(4096);
        EXPECT_EQ(Peak(rig.left), 0.0f);
        EXPECT_EQ(Peak(rig.right), 0.0f);
    }
    {
        Rig rig;
        rig.Note(60);
        rig.Run(2048);
        // A new rate stops sounding notes outright, with no release: 64 frames later there is no
        // voice and the output is exactly 0.
        rig.e->SetSampleRate(48000.0f);
        rig.Run(64);
        EXPECT_EQ(rig.e->activeVoiceCount(), 0);
        EXPECT_EQ(Peak(rig.left), 0.0f);
    }
}

TEST(Render, RebuiltTablesCrossFadeOver1000SamplesOnlyWhileANoteSounds)
{
    for (const bool sounding : {true, false}) {
        SCOPED_TRACE(sounding ? "note sounding" : "no note");
        Rig rig;
        if (sounding)
            rig.Note(69);
        rig.Run(512);
        // The address tells whether a set was swapped, so it is taken before the change.
        const WaveSet* before = rig.e->partialTables(0).carrier;
        // A new bit depth rebuilds the carrier set first.
        rig.Set("TimbreBitDepth", 1.0f);
        std::vector<float> weights;
        // Blocks of 300 cut a 1000-sample fade into weights 0.3, 0.6, 0.9 and 1.0, the last one
        // held at 1 rather than reaching 1.2.
        std::vector<float> l(300), r(300);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (rig.e->partialTables(0).carrier == before && std::chrono::steady_clock::now() < end) {
            rig.e->Render(l.data(), r.data(), 300);
            // The weight is above 0 only during a fade. Without a note the new set comes in at
            // once and nothing is collected.
            const float w = rig.e->partialTables(0).transition;
            if (w > 0.0f)
                weights.push_back(w);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_NE(rig.e->partialTables(0).carrier, before);
        if (sounding)
            EXPECT_EQ(weights, (std::vector<float>{0.3f, 0.6f, 0.9f, 1.0f}));
        else
            EXPECT_TRUE(weights.empty());
    }
}

TEST(Render, AChorusRouteWithOffsetZeroPlaysTwoUnisonOscillators)
{
    Rig rig;
    // Modulator 6: channel pressure to Chorus, on partial 1 only.
    TyndalModulator& m = rig.e->timbre().modulators[5];
    StoreValue(m.source, 8.0f / 64.0f);
    StoreValue(m.destination, 5.0f / 64.0f);
    rig.Set("Modulator_6_Partial_1", 1.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The routing set arrives some time after the change and may still be null, so the pointer is
    // tested before the route.
    while ((rig.e->routingSet() == nullptr || !rig.e->routingSet()->hasRoute[0][kDestChorus]) &&
           std::chrono::steady_clock::now() < end) {
        rig.Run(64);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(rig.e->routingSet()->hasRoute[0][kDestChorus]);
    rig.Note(69);
    rig.Run(4410);
    const TyndalPartialVoice* pv = rig.e->firstActiveVoice()->partials.head;
    ASSERT_NE(pv, nullptr);
    // No pressure was sent, so the chorus amount is 0, yet the route alone is enough for a second
    // oscillator.
    EXPECT_EQ(pv->oscillators, 2);
    // Half the gain for each of two equal oscillators adds up to the level of a single one.
    EXPECT_FLOAT_EQ(pv->chorusGain, 0.5f);
    EXPECT_EQ(pv->osc[0].carrierInc, pv->osc[1].carrierInc);
    EXPECT_NEAR(MeasuredFrequency(rig.left, 44100.0), 440.0, 1.0);
}

TEST(Render, AudioCaptureKeepsTheSoundAndHoldsThePartial)
{
    Rig plain, captured, analysed;
    // The setting picks one of three modes: 0 is off, 0.5 is mode 1 and 1.0 is mode 2.
    captured.Set("AudioCaptureMode", 0.5f);
    analysed.Set("AudioCaptureMode", 1.0f);
    for (Rig* r : {&plain, &captured, &analysed}) {
        r->Run(256);
        r->Note(69);
        r->Run(1024, 256);
    }
    // Capture only listens in: the output must be equal sample for sample in all three modes.
    EXPECT_EQ(plain.left, captured.left);
    EXPECT_EQ(plain.left, analysed.left);
    EXPECT_TRUE(captured.e->captureReady);
    // Mode 1: the buffers hold the partial's output of the last samples.
    const int at = captured.e->capturePosition(0);
    // The position is where the next sample would go, so looking back 256 samples needs at least
    // that many behind it.
    ASSERT_GE(at, 256);
    for (int n = 0; n < 256; ++n) {
        // The last 256 captured samples line up with output samples 768 to 1023. They can be
        // compared with the mix because only this partial sounds.
        ASSERT_EQ(captured.e->captureBuffer(0, 0)[at - 256 + n], captured.left[1024 - 256 + n]) << n;
        ASSERT_EQ(captured.e->captureBuffer(0, 1)[at - 256 + n], captured.right[1024 - 256 + n]) << n;
    }
    // Mode 2: the carrier wave at display scale (a full envelope shows at 1).
    float peak = 0.0f;
    for (int n = 0; n < analysed.e->capturePosition(0); ++n)
        peak = std::max(peak, std::fabs(analysed.e->captureBuffer(0, 0)[n]));
    EXPECT_NEAR(peak, 1.0f, 0.01f);

    // The captured channels arrive through the changed texts, left then
    // right, and once taken wait for new captured audio.
    int* ids = nullptr;
    const char** data = nullptr;
    int* sizes = nullptr;
    // Other changes may be waiting first, so lists are taken until one begins with the left
    // capture channel.
    while (captured.e->GetChangedTexts(&ids, &data, &sizes) > 0 && ids[0] != captured.e->FindParameter("Audio_LC_1")) {
    }
    ASSERT_EQ(ids[0], captured.e->FindParameter("Audio_LC_1"));
    EXPECT_EQ(sizes[0], static_cast<int>(sizeof(float)) * kCaptureSamples);
    // The entries point into the engine's own capture buffers, not at copies of them.
    EXPECT_EQ(data[0], reinterpret_cast<const char*>(captured.e->captureBuffer(0, 0)));
    EXPECT_EQ(data[1], reinterpret_cast<const char*>(captured.e->captureBuffer(0, 1)));
    EXPECT_EQ(ids[1], ids[0] + 1);
    // Taking the list uses it up; a second call finds nothing until another render has captured
    // more.
    EXPECT_EQ(captured.e->GetChangedTexts(&ids, &data, &sizes), 0);
    EXPECT_TRUE(captured.e->captureReady) << "capture stays on";
    captured.Run(256);
    EXPECT_EQ(captured.e->GetChangedTexts(&ids, &data, &sizes), 2);
}

TEST(Render, AVolumeChangeWhileSoundingMovesSmoothlyToTheNewLevel)
{
    Rig rig;
    rig.Note(69);
    rig.Run(22050);
    // The peak comes from the second half of the run, after the attack has settled.
    const float before = Peak(rig.left, 11025);
    rig.Set("PartialVolume 1", 0.8f);
    // The earlier peak was made at volume 1, so the new derived gain alone gives the expected
    // share.
    const float expected = before * rig.e->timbre().partials[0].derived.gain / 1.0f;
    rig.Run(22050);
    EXPECT_NEAR(Peak(rig.left, 11025), expected, expected * 0.01f);
    // Makes sure that the change is large enough to be heard, or the smoothness check below would
    // prove little.
    EXPECT_LT(expected, before * 0.9f);
    // No step: the largest sample-to-sample change stays that of the sine.
    float step = 0.0f;
    for (size_t i = 1; i < rig.left.size(); ++i)
        step = std::max(step, std::fabs(rig.left[i] - rig.left[i - 1]));
    // A sine of peak A moves at most A * 2 * pi * f / rate per sample, here about 0.063 of the old
    // peak. A jump in gain would go past that and the 5% allowance.
    EXPECT_LT(step, before * 2.0f * static_cast<float>(M_PI) * 440.0f / 44100.0f * 1.05f);
}

TEST(Render, AControllerRouteScalesTheVolumeOfASoundingNote)
{
    Rig rig;
    // Modulator 6: controller 7 (source code 16) scales partial 1's volume.
    TyndalModulator& m = rig.e->timbre().modulators[5];
    StoreValue(m.source, 16.0f / 64.0f);
    StoreValue(m.destination, 1.0f / 64.0f);
    StoreValue(m.curve, 0.0f);
    StoreValue(m.style, 0.0f);
    rig.Set("Modulator_6_Partial_1", 1.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // (Volume has a route from the start: the keyboard envelope's.)
    while ((rig.e->routingSet() == nullptr || rig.e->routingSet()->sourceMasks[15] == 0) &&
           std::chrono::steady_clock::now() < end) {
        rig.Run(64);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(rig.e->routingSet()->sourceMasks[15], 0x80u | 0x100000u);
    const uint8_t full[3] = {0xB0, 7, 127};
    // The controller is at full before the note starts, so the peak measured next is the reference
    // for the shares.
    rig.e->MidiEvent(3, full);
    rig.Note(69);
    rig.Run(22050);
    const float loud = Peak(rig.left, 11025);
    ASSERT_GT(loud, 0.1f);
    struct Step {
        uint8_t value;
        float share;
    };
    // The share follows the value linearly: 64 gives 64 / 127 = 0.504 of the reference, 0 gives
    // silence, and 127 must bring the full level back.
    for (const Step& s : {Step{64, 64.0f / 127.0f}, Step{0, 0.0f}, Step{127, 1.0f}}) {
        const uint8_t cc[3] = {0xB0, 7, s.value};
        rig.e->MidiEvent(3, cc);
        rig.Run(22050);
        EXPECT_NEAR(Peak(rig.left, 11025), loud * s.share, loud * 0.01f) << int(s.value);
    }
}

TEST(Render, AFrameSequenceMovesThePitchThroughItsSplice)
{
    Rig rig;
    // Frame 1: enabled, an octave up, reached by a 0.1 s splice without delay.
    const int row = rig.e->FindParameter("Partial 1 Frame 1");
    ASSERT_NE(row, 0);
    TyndalFrame frame{};
    int size = sizeof(frame);
    // The frame is read first and written back whole, so the values not set below keep what the
    // engine had.
    ASSERT_TRUE(rig.e->GetParameterData(row, &frame, &size));
    frame.values[0] = 1.0f;
    frame.values[1] = 0.0f;
    frame.values[2] = 0.3f;
    // The range is 96 semitones with 0 at the middle, so 48 + 12 = 60 parts of 96 are an octave
    // up.
    frame.values[4] = 60.0f / 96.0f; // +12 semitones
    // The size is passed by pointer and the read may have changed it, so it is set again before
    // the write.
    size = sizeof(frame);
    ASSERT_TRUE(rig.e->SetParameterData(row, &frame, &size));
    ASSERT_TRUE(rig.WaitForTables());
    rig.Note(69);
    rig.Run(2205); // 50 ms: still near frame 0's pitch
    // Halfway through a 0.1 s splice the pitch is still well short of the 880 Hz it ends at.
    EXPECT_LT(MeasuredFrequency(rig.left, 44100.0), 600.0);
    rig.Run(8820); // to 0.25 s: the splice is over
    // The run before ended at 0.25 s, so this half second holds only the settled pitch.
    rig.Run(22050);
    EXPECT_NEAR(MeasuredFrequency(rig.left, 44100.0), 880.0, 1.0);
    const TyndalPartialVoice* pv = rig.e->firstActiveVoice()->partials.head;
    EXPECT_EQ(pv->frame.current, 1);
    // The sequence has ended on frame 1 and waits there instead of going back to frame 0.
    EXPECT_EQ(pv->frame.stage, TyndalFrameState::kIdle);
}

TEST(Render, ANewPolyphonyReleasesTheSoundingNotesQuickly)
{
    for (const char* setting : {"TimbrePolyphony", "DefaultPolyphony"}) {
        SCOPED_TRACE(setting);
        Rig rig;
        // The long release makes the cut visible: left alone, the note would sound far beyond the
        // 0.3 s rendered below.
        rig.Set("PartialVEnvFDecay 1", 1.0f); // a 30 s release, cut to 0.25 s
        rig.Note(60);
        rig.Run(4410);
        ASSERT_EQ(rig.e->activeVoiceCount(), 1);
        rig.Set(setting, std::string(setting) == "TimbrePolyphony" ? 0.5f : 1.0f);
        rig.Run(256);
        // After one block the old voice is either gone already or marked stale, which means it is
        // on its quick way out.
        EXPECT_TRUE(rig.e->firstActiveVoice() == nullptr || rig.e->firstActiveVoice()->stale);
        rig.Run(static_cast<int>(44100 * 0.3));
        EXPECT_EQ(rig.e->activeVoiceCount(), 0);
    }
}

TEST(Render, APitchAboveHalfTheRateStaysFinite)
{
    Rig rig;
    // Frame 0 four octaves up, the partial two more, on the top key.
    const int row = rig.e->FindParameter("Partial 1 Frame 0");
    TyndalFrame frame{};
    int size = sizeof(frame);
    ASSERT_TRUE(rig.e->GetParameterData(row, &frame, &size));
    // The top of the frame's tuning range, 48 semitones up.
    frame.values[4] = 1.0f;
    ASSERT_TRUE(rig.e->SetParameterData(row, &frame, &size));
    rig.Set("PartialOctave 1", 1.0f);
    rig.Set("PartialMod 1", 1.0f);
    ASSERT_TRUE(rig.WaitForTables());
    // Key 127 is about 12.5 kHz; six octaves more ask for some 800 kHz, far above half the rate.
    rig.Note(127);
    rig.Run(8192);
    const TyndalPartialVoice* pv = rig.e->firstActiveVoice()->partials.head;
    ASSERT_NE(pv, nullptr);
    // The step is held to half a table length per sample, which is half the sample rate.
    EXPECT_LE(pv->osc[0].carrierInc, 0.5f * rig.e->partialTables(0).carrier->lengthF);
    for (float x : rig.left)
        ASSERT_TRUE(std::isfinite(x));
    // The phase must stay inside its table, or the next lookup would read beyond the end.
    EXPECT_LT(pv->osc[0].carrierPhase, rig.e->partialTables(0).carrier->lengthF);
    EXPECT_LT(pv->osc[0].modulatorPhase, rig.e->partialTables(0).modulator->lengthF);
}

namespace {

// A timbre of two partials (the second an octave up, quieter) as a state text.
std::string TwoPartialState()
{
    Rig source;
    source.Set("PartialVolume 2", 0.8f);
    source.Set("PartialOctave 2", 0.875f);
    int size = 0;
    // A null buffer asks only for the size; the second call then fills a string of that length.
    EXPECT_TRUE(source.e->GetState(0, nullptr, &size));
    std::string text(static_cast<size_t>(size), '\0');
    EXPECT_TRUE(source.e->GetState(0, text.data(), &size));
    return text;
}

// A fresh engine given the state, then `lead` blocks without a note, then a
// note at the start of the next block; every block begins as an offline one.
std::vector<float> OfflineTake(const std::string& state, int lead, int frames)
{
    // Built by hand and not as a Rig, because a Rig waits for its tables and the point here is a
    // note that comes before them. The block must outlive the engine, so it is created first.
    auto block = std::make_unique<TyndalOverallBlock>();
    auto e = std::make_unique<CTyndalWorker>(block.get());
    e->SetParameterValue(e->FindParameter("OverallNoise"), 0.0f);
    e->SetSampleRate(48000.0f);
    EXPECT_TRUE(e->SetState(0, state.data(), static_cast<int>(state.size())));
    std::vector<float> out, l(256), r(256);
    for (int b = 0; b < lead; ++b) {
        e->BeginBlock(true);
        e->Render(l.data(), r.data(), 256);
    }
    for (int done = 0; done < frames; done += 256) {
        // The offline block start comes before the note, so the tables for the loaded state are
        // ready when the note sounds in this same block.
        e->BeginBlock(true);
        if (done == 0) {
            const uint8_t on[3] = {0x90, 57, 100};
            e->MidiEvent(3, on);
        }
        e->Render(l.data(), r.data(), 256);
        // Only the left side is kept, and whole blocks of it: 9600 frames asked for give 38 * 256
        // = 9728.
        out.insert(out.end(), l.begin(), l.end());
    }
    e->Detach();
    return out;
}

} // namespace

TEST(Render, OfflineANoteRightAfterALoadSoundsFromItsFirstBlock)
{
    const std::string state = TwoPartialState();
    const std::vector<float> first = OfflineTake(state, 0, 9600);
    // The first block already holds the note's attack, and the note plays as
    // one played long after its tables were built.
    EXPECT_GT(Peak(std::vector<float>(first.begin(), first.begin() + 256)), 1e-3f);
    // Forty blocks without a note, 10240 samples, leave plenty of time for tables; both takes then
    // start the note on a block edge.
    const std::vector<float> prepared = OfflineTake(state, 40, 9600);
    ASSERT_EQ(first.size(), prepared.size());
    float worst = 0.0f;
    for (size_t i = 0; i < first.size(); ++i)
        worst = std::max(worst, std::fabs(first[i] - prepared[i]));
    EXPECT_LT(worst, 1e-5f);
    // Both partials sound: A3 and the octave above.
    const auto magnitude = [&](double hertz) {
        double re = 0.0, im = 0.0;
        for (size_t i = 4800; i < first.size(); ++i) {
            re += first[i] * std::cos(2.0 * M_PI * hertz * static_cast<double>(i) / 48000.0);
            im += first[i] * std::sin(2.0 * M_PI * hertz * static_cast<double>(i) / 48000.0);
        }
        return std::hypot(re, im) / static_cast<double>(first.size() - 4800);
    };
    EXPECT_GT(magnitude(220.0), 0.005);
    EXPECT_GT(magnitude(440.0), 0.005);
    // 330 Hz lies between the two partials and shows that the magnitudes come from tones and not
    // from energy spread over the spectrum.
    EXPECT_LT(magnitude(330.0), 0.1 * magnitude(440.0));
    // The same state and notes render the same samples every time.
    EXPECT_EQ(OfflineTake(state, 0, 9600), first);
}

TEST(Render, WhileOfflineTheWorkerBuildsNothingAndResumesInRealTime)
{
    Rig rig;
    std::vector<float> l(256), r(256);
    // Beginning a block as offline makes the engine synchronous, and it stays so until a block
    // begins in real time.
    rig.e->BeginBlock(true);
    EXPECT_TRUE(rig.e->synchronous());
    const WaveSet* before = rig.e->partialTables(0).carrier;
    rig.Set("PartialCCoeff_2 1", 0.8f);
    rig.e->Render(l.data(), r.data(), 256); // asks for the tables
    // Gives the worker time in which it could have built; the next render would then take the new
    // set. No offline block begins in between, as that would build the tables itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    rig.e->Render(l.data(), r.data(), 256);
    EXPECT_EQ(rig.e->partialTables(0).carrier, before) << "the worker built while the host rendered offline";
    // In real time the worker builds again; the block start does not wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (rig.e->partialTables(0).carrier == before && std::chrono::steady_clock::now() < end) {
        // The first real-time block lets the worker go on. Its start returns without waiting,
        // hence the loop with short sleeps.
        rig.e->BeginBlock(false);
        rig.e->Render(l.data(), r.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(rig.e->synchronous());
    EXPECT_NE(rig.e->partialTables(0).carrier, before);
}

TEST(Render, VelocityReachesTheDestinationsItIsRoutedTo)
{
    // Modulator 6 sends velocity (source button 3) to one destination of
    // partial 1 at full amount, linear curve, scaling style.
    struct Case {
        const char* what;
        int destinationButton; // of 31
    };
    const Case cases[] = {{"volume", 1}, {"pan", 2}, {"modulation index", 6}, {"tune", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Heard {
            float left, right, index, pitch;
        } heard[2] = {};
        const int velocities[2] = {30, 127};
        for (int k = 0; k < 2; ++k) {
            // A new engine for each velocity, so that the two notes differ in nothing else.
            Rig rig;
            rig.Set("PartialMod 1", 0.4f);
            rig.Set("Modulator_6_Source", 3.0f / 9.0f);
            rig.Set("Modulator_6_Destination", static_cast<float>(c.destinationButton) / 31.0f);
            rig.Set("Modulator_6_Curve", 0.0f);
            rig.Set("Modulator_6_Style", 0.0f);
            rig.Set("Modulator_6_Partial_1", 1.0f);
            std::vector<float> l(256), r(256);
            // Four offline blocks build the tables and the routing set before the note, which then
            // starts with the route in place.
            for (int b = 0; b < 4; ++b) {
                rig.e->BeginBlock(true);
                rig.e->Render(l.data(), r.data(), 256);
            }
            rig.e->BeginBlock(true);
            rig.Note(69, velocities[k]);
            // 40 blocks are 10240 samples, enough for the smoothed gains and the index to reach
            // their targets.
            for (int b = 0; b < 40; ++b) {
                rig.e->BeginBlock(true);
                rig.e->Render(l.data(), r.data(), 256);
            }
            const TyndalVoice* v = rig.e->firstActiveVoice();
            ASSERT_NE(v, nullptr);
            const TyndalPartialVoice* pv = v->partials.head;
            ASSERT_NE(pv, nullptr);
            // The values come from the partial voice itself, as pan and modulation index are hard
            // to measure in the sound.
            heard[k] = {pv->gainLeft.value, pv->gainRight.value, pv->index.value, pv->pitchTarget};
        }
        const Heard& soft = heard[0];
        const Heard& hard = heard[1];
        // With a linear curve and full scaling the soft note gets 30 / 127 = 0.236 of the hard
        // one.
        const float share = 30.0f / 127.0f;
        switch (c.destinationButton) {
        case 1:
            EXPECT_NEAR(soft.left / hard.left, share, 0.01f);
            EXPECT_NEAR(soft.right / hard.right, share, 0.01f);
            // The route must not leak: a destination that is not routed has to be exactly the same
            // at both velocities.
            EXPECT_EQ(soft.index, hard.index);
            break;
        case 2:
            // Pan routes add: the harder note sits further to one side.
            EXPECT_GT(std::fabs(hard.left / hard.right - 1.0f), std::fabs(soft.left / soft.right - 1.0f) + 0.05f);
            break;
        case 6:
            EXPECT_NEAR(soft.index / hard.index, share, 0.01f);
            EXPECT_EQ(soft.left, hard.left);
            break;
        default:
            // Pitch is in units of 1024 to the octave, so 1 is about 1.2 cents; the test asks only
            // that velocity moves it.
            EXPECT_GT(std::fabs(hard.pitch - soft.pitch), 1.0f);
            EXPECT_EQ(soft.left, hard.left);
            break;
        }
    }
}

TEST(Render, MonoHandOverAndHandBackPlayTheKeyThatSounds)
{
    // Mode 2 restarts the partial voices on the new key; mode 3 keeps them
    // running: both must play the key that now holds them.
    for (float polyphony : {0.75f, 1.0f}) {
        SCOPED_TRACE(polyphony == 1.0f ? "legato" : "mono");
        Rig rig;
        rig.Set("TimbrePolyphony", polyphony);
        rig.Run(256);
        // Keys 60 and 64 lie nine and five semitones below A 440: about 261.6 and 329.6 Hz.
        const double f60 = 440.0 * std::pow(2.0, -9.0 / 12.0), f64 = 440.0 * std::pow(2.0, -5.0 / 12.0);
        rig.Note(60);
        rig.Run(4096);
        EXPECT_NEAR(MeasuredFrequency(rig.left, 44100.0), f60, f60 * 0.003);
        rig.Note(64);
        // These 512 samples hold the change of key and are dropped by the next run, so the
        // measurement sees only the new pitch.
        rig.Run(512);
        rig.Run(4096);
        EXPECT_NEAR(MeasuredFrequency(rig.left, 44100.0), f64, f64 * 0.003) << "hand-over";
        // Key 60 is still held, so letting go of 64 has to give the sound back to it and not end
        // it.
        rig.Off(64);
        rig.Run(512);
        rig.Run(4096);
        EXPECT_NEAR(MeasuredFrequency(rig.left, 44100.0), f60, f60 * 0.003) << "hand-back";
    }
}

TEST(Render, AReStrikeOfASoundingKeyComesBackWithoutAStep)
{
    struct Case {
        const char* name;
        float polyphony;
        float attack; // seconds
        float delay;  // seconds
        bool release; // released before the re-strike
        bool damped;  // damped now, full restart 5 ms later
        bool attackNow;
    };
    const Case cases[] = {
        {"short attack, released", 0.5f, 0.00065f, 0.0f, true, true, false},
        {"slow attack, released", 0.5f, 0.5f, 0.0f, true, false, true},
        {"slow attack and a delay, released", 0.5f, 0.5f, 0.2f, true, false, false},
        {"mono retrigger of the held key", 0.75f, 0.5f, 0.0f, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Takes times in seconds and lets the engine convert them to the 0 to 1 value of that row.
        auto plain = [&](const char* name, float value) {
            const int row = rig.e->FindParameter(name);
            rig.e->SetParameterValue(row, rig.e->PlainToValue(row, value));
        };
        rig.Set("TimbrePolyphony", c.polyphony);
        plain("PartialVEnvAttack 1", c.attack);
        plain("PartialVEnvDelay 1", c.delay);
        plain("PartialVEnvFDecay 1", 5.0f);
        rig.Run(256);
        rig.Note(60);
        // The delayed case needs 1 s to pass its 0.2 s delay and its attack; 0.6 s is past the
        // attack of the others.
        rig.Run(c.delay > 0.0f ? 44100 : 26460); // past the delay, well into the attack or sustain
        const TyndalVoice* v = rig.e->voiceGroup().current;
        ASSERT_NE(v, nullptr);
        const TyndalPartialVoice* pv = v->partials.head;
        ASSERT_NE(pv, nullptr);
        if (c.release) {
            rig.Off(60);
            // 50 ms into a 5 s release, so the level is still high when the key is struck again.
            rig.Run(2205);
            ASSERT_EQ(pv->volumeEnvelope.stage, TyndalEnvelope::kFinalDecay);
        }
        // Level and start count are taken just before the re-strike, as the checks below compare
        // with them.
        const float level = pv->volumeEnvelope.value;
        const int starts = pv->starts;
        ASSERT_GT(level, 0.05f);
        rig.Note(60);
        // The same voice goes on, so the partial pointer taken before still refers to what sounds.
        ASSERT_EQ(rig.e->voiceGroup().current, v) << "the same voice is re-struck";
        EXPECT_EQ(pv->starts, starts) << "nothing restarts at once";
        if (c.damped) {
            EXPECT_EQ(pv->volumeEnvelope.stage, TyndalEnvelope::kFinalDecay);
            // A millisecond is 44 whole samples here, so the fall to 0 takes 3 * 44 = 132 samples
            // from whatever level was reached.
            EXPECT_FLOAT_EQ(pv->volumeEnvelope.increment, -level / (3.0f * 44.0f)) << "a 3 ms damp";
            rig.Run(200); // 4.5 ms
            EXPECT_EQ(pv->starts, starts);
            // The restart is due at 5 * 44 = 220 samples: not yet at 200, done by 244.
            rig.Run(44);
            EXPECT_EQ(pv->starts, starts + 1) << "restarted 5 ms after the re-strike";
            continue;
        }
        if (c.attackNow) {
            EXPECT_EQ(pv->volumeEnvelope.stage, TyndalEnvelope::kAttack);
            // Starting from 0 instead would be heard as a click.
            EXPECT_FLOAT_EQ(pv->volumeEnvelope.value, level) << "from the level reached";
            rig.Run(256);
            EXPECT_GT(pv->volumeEnvelope.value, level);
            continue;
        }
        // With a delay the release runs on for it, then the attack starts from there.
        rig.Run(4410 * 2 - 1);
        EXPECT_EQ(pv->volumeEnvelope.stage, TyndalEnvelope::kFinalDecay);
        const float reached = pv->volumeEnvelope.value;
        EXPECT_LT(reached, level);
        rig.Run(300);
        EXPECT_EQ(pv->volumeEnvelope.stage, TyndalEnvelope::kAttack);
        // Up from the level reached, at the attack's slope (about 0.014 in 300 samples).
        EXPECT_GT(pv->volumeEnvelope.value, reached);
        // The attack has had about 299 of its 22050 samples, a rise of 0.0136. A jump to a higher
        // level would go past 0.02.
        EXPECT_LT(pv->volumeEnvelope.value, reached + 0.02f);
        EXPECT_EQ(pv->starts, starts);
    }
}

TEST(Render, ABendReachesThePitchThroughTheGlideWithoutASteppedJump)
{
    Rig rig;
    rig.Note(69);
    rig.Run(4410);
    const TyndalPartialVoice* pv = rig.e->firstActiveVoice()->partials.head;
    ASSERT_NE(pv, nullptr);
    EXPECT_FLOAT_EQ(pv->glide.current, 4864.0f);
    // Full bend up through the default route to the tune.
    const uint8_t bend[3] = {0xE0, 0x7F, 0x7F};
    rig.e->MidiEvent(3, bend);
    // A single frame is enough for the render to take the bend and set the new target.
    rig.Run(1);
    const float target = pv->pitchTarget;
    ASSERT_GT(target - 4864.0f, 100.0f) << "the bend moves the target";
    EXPECT_TRUE(pv->glide.active);
    rig.Run(44); // one 1 ms tick: one exponential step
    // A tick covers 5.91% of the distance left: for a target 100 units away the first one moves
    // 5.91.
    EXPECT_NEAR(pv->glide.current - 4864.0f, (target - 4864.0f) * 0.0591f, 0.05f);
    // Further targets while it glides keep its tick, and it settles exactly.
    rig.e->MidiEvent(3, bend);
    rig.Run(44 * 5);
    // Six ticks leave 0.9409 to the sixth, about 0.69 of the way, so 0.31 is covered; the bound of
    // 0.2 allows for a tick more or less.
    EXPECT_GT(pv->glide.current - 4864.0f, (target - 4864.0f) * 0.2f);
    rig.Run(13230); // 0.3 s
    EXPECT_FALSE(pv->glide.active);
    // An exponential approach alone never arrives, so the glide must end by taking the target
    // itself, and equality is exact.
    EXPECT_EQ(pv->glide.current, target);
    rig.Run(8192);
    const double expected = 440.0 * std::pow(2.0, (target - 4864.0) / 1024.0);
    EXPECT_NEAR(MeasuredFrequency(rig.left, 44100.0), expected, expected * 0.002);
}

TEST(Render, TheModulationDepthFollowsTheKeyByTheAdjustPerOctave)
{
    // An adjust of 2 doubles the depth each octave above key 60 and halves it
    // each octave below; an adjust of 1 leaves every key alike.
    struct Case {
        float adjust;
        int key;
        float ratio; // to key 60
    };
    // The ratio is the adjust raised to the octaves from key 60: 2 at key 84 gives 2 * 2 = 4, and
    // 0.5 at key 72 gives 0.5.
    const Case cases[] = {{2.0f, 72, 2.0f}, {2.0f, 48, 0.5f}, {2.0f, 84, 4.0f}, {1.0f, 84, 1.0f}, {0.5f, 72, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adjust " << c.adjust << ", key " << c.key);
        float depth[2] = {};
        const int keys[2] = {60, c.key};
        for (int k = 0; k < 2; ++k) {
            Rig rig;
            rig.Set("PartialMod 1", 0.4f);
            const int row = rig.e->FindParameter("PartialIEnvAdjust 1");
            rig.e->SetParameterValue(row, rig.e->PlainToValue(row, c.adjust));
            // Reads the value back in plain terms first, so that a conversion error is not taken
            // for a wrong depth.
            ASSERT_NEAR(rig.e->ValueToPlain(row, rig.e->GetParameterValue(row)), c.adjust, 1e-3f);
            rig.Run(256);
            rig.Note(keys[k]);
            rig.Run(256);
            const TyndalPartialVoice* pv = rig.e->firstActiveVoice()->partials.head;
            ASSERT_NE(pv, nullptr);
            // The target and not the smoothed value, which may still be on its way after one
            // block.
            depth[k] = pv->index.target;
        }
        ASSERT_GT(depth[0], 0.0f);
        EXPECT_NEAR(depth[1] / depth[0], c.ratio, c.ratio * 0.01f);
    }
}

namespace {

// A note's first partial voice after one offline block (the routing set built).
const TyndalPartialVoice* StartedPartial(Rig& rig, int key, int velocity)
{
    std::vector<float> l(256), r(256);
    // These blocks come before the note because envelope times and routes are read as it starts.
    for (int b = 0; b < 2; ++b) {
        rig.e->BeginBlock(true);
        rig.e->Render(l.data(), r.data(), 256);
    }
    rig.Note(key, velocity);
    rig.e->BeginBlock(true);
    rig.e->Render(l.data(), r.data(), 256);
    // The pointer returned leads into the rig's engine and is valid only while that rig lives.
    const TyndalVoice* v = rig.e->voiceGroup().current;
    return v != nullptr ? v->partials.head : nullptr;
}

void SetPlain(Rig& rig, const char* name, float plain)
{
    // As in Set, row 0 means an unknown name, and the ASSERT leaves only this helper.
    const int row = rig.e->FindParameter(name);
    ASSERT_NE(row, 0) << name;
    rig.e->SetParameterValue(row, rig.e->PlainToValue(row, plain));
}

} // namespace

TEST(Render, EnvelopeTimesTakeTheTimbreOffsetsTheKeyAndTheirRoutes)
{
    {
        SCOPED_TRACE("timbre offsets move the partial's values along the time curve");
        Rig rig;
        rig.Set("PartialVEnvAttack 1", 0.3f);
        rig.Set("PartialVEnvIDecay 1", 0.6f);
        rig.Set("PartialVEnvFDecay 1", 0.7f);
        rig.Set("PartialVEnvSust 1", 0.5f);
        rig.Set("PartialIEnvAttack 1", 0.3f);
        rig.Set("TimbreVolEnvAttack", 0.75f);  // +0.5
        rig.Set("TimbreVolEnvIDecay", 0.25f);  // -0.5
        rig.Set("TimbreVolEnvFDecay", 1.0f);   // +1: the top of the curve
        rig.Set("TimbreIndexEnvAttack", 0.0f); // -1: the bottom
        const TyndalPartialVoice* pv = StartedPartial(rig, 60, 100);
        ASSERT_NE(pv, nullptr);
        // An offset is (value - 0.5) * 2 and is added before the time curve: 0.3 + 0.5 = 0.8. The
        // curve's time then has 0.00065 s added, so no stage is ever instant.
        EXPECT_FLOAT_EQ(pv->volumeEnvelope.attackTime, TimeCurveAt(0.8f) + 0.00065f);
        EXPECT_FLOAT_EQ(pv->volumeEnvelope.idecayTime, TimeCurveAt(0.1f) + 0.00065f);
        // 0.3 - 1 falls below the curve and is held at its bottom, 0; the final decay below is
        // held at 1 in the same way.
        EXPECT_FLOAT_EQ(pv->indexEnvelope.attackTime, TimeCurveAt(0.0f) + 0.00065f);
        // The final decay time is read after the key is let go, as the release is where it takes
        // effect.
        rig.Off(60);
        EXPECT_FLOAT_EQ(pv->volumeEnvelope.fdecayTime, TimeCurveAt(1.0f) + 0.00065f);
    }
    {
        SCOPED_TRACE("decays follow the key: an adjust of 2 doubles them each octave below key 96");
        float idecay[3] = {}, fdecay[3] = {};
        // Key 96 is the reference and comes first; the others lie an octave below and above it, so
        // the decays are doubled and halved.
        const int keys[3] = {96, 84, 108};
        for (int k = 0; k < 3; ++k) {
            Rig rig;
            rig.Set("PartialVEnvIDecay 1", 0.5f);
            rig.Set("PartialVEnvFDecay 1", 0.5f);
            rig.Set("PartialVEnvSust 1", 0.5f);
            SetPlain(rig, "PartialVEnvAdjust 1", 2.0f);
            const TyndalPartialVoice* pv = StartedPartial(rig, keys[k], 100);
            ASSERT_NE(pv, nullptr);
            idecay[k] = pv->volumeEnvelope.idecayTime;
            rig.Off(keys[k]);
            fdecay[k] = pv->volumeEnvelope.fdecayTime;
        }
        EXPECT_NEAR(idecay[1] / idecay[0], 2.0f, 0.01f);
        EXPECT_NEAR(idecay[2] / idecay[0], 0.5f, 0.01f);
        EXPECT_NEAR(fdecay[1] / fdecay[0], 2.0f, 0.01f);
        EXPECT_NEAR(fdecay[2] / fdecay[0], 0.5f, 0.01f);
    }
    {
        SCOPED_TRACE("a velocity route adds to the attack, and one to the sustain scales it");
        float attack[2] = {}, sustain[2] = {};
        const int velocities[2] = {127, 1};
        for (int k = 0; k < 2; ++k) {
            Rig rig;
            rig.Set("PartialVEnvSust 1", 0.8f);
            rig.Set("Modulator_6_Source", 3.0f / 9.0f); // velocity
            rig.Set("Modulator_6_Destination", 24.0f / 31.0f); // volume envelope attack (code 11)
            rig.Set("Modulator_6_Curve", 0.0f);
            rig.Set("Modulator_6_Style", 0.5f); // offset
            // The amount runs from -1 to 1 with 0 at 0.5, so 0.51 is 0.02, and 0.02 * 30 s is at
            // most 0.6 s.
            rig.Set("Modulator_6_Partial_1", 0.51f); // +0.02 x 30 s
            rig.Set("Modulator_7_Source", 3.0f / 9.0f);
            rig.Set("Modulator_7_Destination", 26.0f / 31.0f); // volume envelope sustain (code 15)
            rig.Set("Modulator_7_Curve", 0.0f);
            rig.Set("Modulator_7_Style", 0.0f); // scaling
            rig.Set("Modulator_7_Partial_1", 1.0f);
            const TyndalPartialVoice* pv = StartedPartial(rig, 60, velocities[k]);
            ASSERT_NE(pv, nullptr);
            attack[k] = pv->volumeEnvelope.attackTime;
            sustain[k] = pv->volumeEnvelope.sustain;
        }
        // Offset routes add 0.6 s * velocity / 127, so the two notes differ by 126 / 127 of it;
        // the attack's own time cancels out.
        EXPECT_NEAR(attack[0] - attack[1], 0.6f * 126.0f / 127.0f, 0.01f);
        // A scaling route multiplies instead, so velocity 1 leaves 1 / 127 of the sustain.
        EXPECT_NEAR(sustain[1] / sustain[0], 1.0f / 127.0f, 0.001f);
    }
}

TEST(Render, EnvelopeCaptureShowsTheLastPlayedVoicesStagesAndArrivesWhenSent)
{
    for (bool send : {true, false}) {
        SCOPED_TRACE(send ? "sent" : "not sent");
        Rig rig;
        rig.Set("EnvelopeCapture", 1.0f);
        rig.Set("EnvelopeSend", send ? 1.0f : 0.0f);
        SetPlain(rig, "PartialVEnvAttack 1", 0.5f);
        SetPlain(rig, "PartialVEnvFDecay 1", 0.05f);
        rig.Run(256);
        const int row = rig.e->FindParameter("EnvelopeData");
        auto read = [&] {
            // Filled with -1, a value that the checks below never expect, so floats left unwritten
            // stand out.
            std::vector<float> block(72, -1.0f);
            int size = 0;
            // Without a buffer the call fails but still reports the size: 72 floats, which is 288
            // bytes.
            EXPECT_FALSE(rig.e->GetParameterData(row, nullptr, &size));
            EXPECT_EQ(size, 288);
            EXPECT_TRUE(rig.e->GetParameterData(row, block.data(), &size));
            return block;
        };
        // Taking the list also empties it, so each call tells only what changed since the one
        // before.
        auto reported = [&] {
            int* ids = nullptr;
            const char** data = nullptr;
            int* sizes = nullptr;
            const int n = rig.e->GetChangedTexts(&ids, &data, &sizes);
            for (int i = 0; i < n; ++i)
                if (ids[i] == row) {
                    EXPECT_EQ(sizes[i], 288);
                    return true;
                }
            return false;
        };
        // Clears the changes made while setting up, so that the later answers come from the note.
        reported();
        rig.Note(60);
        rig.Run(11025); // a quarter of a second into the half-second attack
        std::vector<float> b = read();
        // Stages are shown in sixths: attack is 2, sustain 4, final decay 5, and 6 means done.
        EXPECT_FLOAT_EQ(b[0], 1.0f / 3.0f) << "attack";
        EXPECT_NEAR(b[1], 0.5f, 0.02f) << "half way up";
        EXPECT_GT(b[2], 0.0f) << "the index envelope's stage";
        EXPECT_FLOAT_EQ(b[4], 0.0f) << "frame 0";
        // Each of the 12 partials has 6 floats, so from index 6 on the other partials must read 0.
        for (int i = 6; i < 72; ++i)
            ASSERT_EQ(b[static_cast<size_t>(i)], 0.0f) << "a partial that does not sound: " << i;
        // The row can be read either way; the send setting only decides whether it is also
        // reported as changed.
        EXPECT_EQ(reported(), send);
        EXPECT_FALSE(reported()) << "nothing new until the render runs";
        rig.Run(22050);
        b = read();
        EXPECT_FLOAT_EQ(b[0], 2.0f / 3.0f) << "sustain";
        EXPECT_EQ(b[1], 0.0f);
        rig.Off(60);
        rig.Run(256);
        EXPECT_FLOAT_EQ(read()[0], 5.0f / 6.0f) << "final decay";
        // Half a second is ten times the 0.05 s release, so both envelopes have ended.
        rig.Run(22050);
        b = read();
        EXPECT_EQ(std::vector<float>(b.begin(), b.begin() + 4), (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}))
            << "a finished partial voice shows as done";
        EXPECT_EQ(reported(), send);
    }
}

TEST(Render, PortamentoGlidesFromTheLastNoteInItsTicks)
{
    struct Case {
        float seconds;
        bool on;
        int tick; // samples at 44.1 kHz
    };
    // The tick grows with the time: 5 ms glides step each 1 ms, 44 samples, and 1 s glides each 5
    // ms, 5 * 44 = 220.
    const Case cases[] = {{0.005f, true, 44}, {1.0f, true, 220}, {1.0f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s" << (c.on ? "" : ", off"));
        Rig rig;
        rig.Set("TimbrePortOnOff", c.on ? 1.0f : 0.0f);
        rig.Set("TimbrePortLinExp", 0.0f); // linear
        SetPlain(rig, "TimbrePortRate", c.seconds);
        rig.Run(256);
        rig.Note(60);
        rig.Run(256);
        const float from = rig.e->voiceGroup().current->pitch;
        rig.Note(72);
        const TyndalVoice* v = rig.e->voiceGroup().current;
        ASSERT_EQ(v->note, 72);
        const float to = v->keyTarget;
        ASSERT_NEAR(to - from, 1024.0f, 0.5f);
        if (!c.on) {
            // With portamento off the voice starts on its own key at once and no glide is set up.
            EXPECT_EQ(v->pitch, to);
            EXPECT_FALSE(v->portamento.active);
            continue;
        }
        // The time is read back because the stored value may not be exactly the one asked for.
        const float seconds = rig.e->ValueToPlain(rig.e->FindParameter("TimbrePortRate"),
                                                   rig.e->GetParameterValue(rig.e->FindParameter("TimbrePortRate")));
        EXPECT_EQ(v->pitch, from) << "it starts at the last note";
        EXPECT_EQ(v->portamento.tick, c.tick);
        const int half = static_cast<int>(seconds * 44100.0f * 0.5f);
        rig.Run(half);
        // Within one tick's step of half way.
        const float step = static_cast<float>(c.tick) / (seconds * 44100.0f);
        EXPECT_NEAR(v->pitch - from, (to - from) * 0.5f, (to - from) * (step + 0.01f)) << "half way, linearly";
        const TyndalPartialVoice* pv = v->partials.head;
        ASSERT_NE(pv, nullptr);
        EXPECT_EQ(pv->pitchTarget, v->pitch) << "the partial follows each tick";
        // Two ticks more than the second half, since the last step may fall after the nominal end;
        // the pitch must then be exactly the target.
        rig.Run(half + c.tick * 2);
        EXPECT_EQ(v->pitch, to);
        EXPECT_FALSE(v->portamento.active);
    }
}

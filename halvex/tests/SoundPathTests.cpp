// The sound path through the processor interface: a sine injected into a
// voice's sample buffers plays at the note's pitch and stops after its
// release; units give their documented values.
#include "Envelope.h"
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "Portamento.h"
#include "SSM2045Filter.h"
#include "TestSupport.h"

#include <kissfft/kiss_fft.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <vector>

using namespace Norvane::PalmyreEngine;
using namespace Norvane::Processor;
using halvextest::EngineBlock;
using halvextest::RealTimeGuard;

namespace {

constexpr float kRate = 44100.0f;
constexpr float kPi = 3.14159265358979f;

// Each voice has a run of 960 ids from 448 on: slot 5 of voice 1 is 448 + 960 + 5 = 1413. The
// layout is written out as numbers, so a change to it has to be repeated here.
uint32_t VoiceId(uint32_t voice, uint32_t slot)
{
    return 448 + 960 * voice + slot;
}

// Owns a processor and steps it as a host would: parameters between BeginBlock and
// EndParameterChanges, keys as MIDI packets, then blocks. TEST_F constructs it with the default
// rate, while PlayingNote passes its own.
struct SoundPath : ::testing::Test {
    explicit SoundPath(float hostRate = kRate) : rate(hostRate), block(32, hostRate) {}

    float rate;
    PalmyreProcessor processor;
    Palmyre* engine = nullptr;
    EngineBlock block;

    void SetUp() override
    {
        processor.Initialize(nullptr, false);
        float r = rate;
        processor.Setup(&r);
        engine = &processor.GetEngine();
        Send({{Id::kPresetLoading, 1.0f}, {Id::kPresetLoading, 0.0f}});
    }

    // Parameters as a host block brings them; by default the poly voices the
    // voices then need are built at once, so that a note can follow
    // (`asTheHostDoes` leaves that to the worker).
    void Send(std::initializer_list<std::pair<uint32_t, float>> params, bool asTheHostDoes = false)
    {
        processor.BeginBlock();
        for (const auto& [id, v] : params)
            processor.SetParameter(id, v);
        processor.EndParameterChanges();
        if (!asTheHostDoes)
            engine->PreparePolyVoices();
    }

    // A sine of `hz` at the voice's sample rate "Fs" (44100), one second, at
    // 16 bits. The rate and depth go first: once a path is set they would
    // ask for a reload of the sample.
    void LoadSine(uint32_t voice, float hz)
    {
        Send({{VoiceId(voice, VoiceSlot::kFs), 1.0f}, {VoiceId(voice, VoiceSlot::kBitDepth), 1.0f}});
        VoiceParams& vp = engine->GetVoiceParams(voice);
        auto& left = vp.GetLeftSample();
        // One second of a whole-numbered frequency holds whole cycles, at 441 Hz 441 of them with
        // 100 samples each, so the looped sample joins without a jump that would blur the
        // spectrum.
        left.assign(44100, 0.0f);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = 0.5f * std::sin(2.0f * kPi * hz * static_cast<float>(i) / kRate);
        vp.GetRightSample() = left;
        const char path[] = "Samples/test/sine.wav";
        // The size counts the closing zero of the path. The load is then completed by hand for the
        // buffers already filled above, so the sine is what the voice plays.
        uint32_t size = sizeof(path);
        ASSERT_TRUE(engine->SetParameterData(Id::kAudioSamplePath + voice, path, &size));
        engine->CompleteSampleLoad(voice);
        Send({{VoiceId(voice, VoiceSlot::kHighNote), 1.0f}});
    }

    // The event is handled during the call, not at the next block: tests read the poly voice that
    // a key took right after it, without a Render in between.
    void Midi(uint8_t status, uint8_t d1, uint8_t d2)
    {
        NorvaneMIDIPacket packet{status, d1, d2, 0, 0, 0, 0};
        processor.ProcessMidiEvent(&packet);
    }

    // Runs blocks and returns the left channel.
    std::vector<float> Render(uint32_t blocks)
    {
        // Reserves room and hands over to the other Render, which appends to the caller's vector.
        // A test under RealTimeGuard calls that one with a vector it has reserved itself, because
        // this one allocates.
        std::vector<float> out;
        out.reserve(blocks * 32);
        return Render(blocks, out);
    }
    std::vector<float>& Render(uint32_t blocks, std::vector<float>& out)
    {
        for (uint32_t b = 0; b < blocks; ++b) {
            std::fill(block.left.begin(), block.left.end(), 0.0f);
            std::fill(block.right.begin(), block.right.end(), 0.0f);
            processor.BeginBlock();
            processor.EndParameterChanges();
            processor.ProcessBlock(&block.record);
            ParameterPacket* params = nullptr;
            int32_t count = 0;
            processor.GetOutputParameters(&params, &count);
            ParamDataPacket* data = nullptr;
            while (processor.GetOutputParamData(&data, &count) && count > 0) {
            }
            out.insert(out.end(), block.left.begin(), block.left.end());
        }
        return out;
    }
};

// GetParam is a static function, so it can be called here although SoundPath is constructed before
// WithParamInterface.
struct PlayingNote : SoundPath, ::testing::WithParamInterface<float> {
    PlayingNote() : SoundPath(GetParam()) {}
};

// Finds the strongest frequency in n samples, to the nearest bin of rate / n. The window fades
// both ends to zero, so a tone that does not fit a whole number of cycles leaks less into distant
// bins. At 48000 Hz and 4096 samples a bin is 11.7 Hz wide, and 441 Hz is found in bin 38, at
// 445.3 Hz.
float PeakFrequency(const std::vector<float>& x, size_t from, size_t n, float rate)
{
    kiss_fft_cfg cfg = kiss_fft_alloc(static_cast<int>(n), 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        const float w = 0.5f - 0.5f * std::cos(2.0f * kPi * i / (n - 1));
        in[i].r = x[from + i] * w;
        in[i].i = 0.0f;
    }
    kiss_fft(cfg, in.data(), out.data());
    kiss_fft_free(cfg);
    // Bin 0 is skipped so that a constant offset cannot win, and the search stops at n / 2 because
    // for real input the upper half mirrors the lower. Squared magnitudes are enough for a
    // comparison. Silence gives bin 1.
    size_t best = 1;
    float bestMag = 0.0f;
    for (size_t k = 1; k < n / 2; ++k) {
        const float m = out[k].r * out[k].r + out[k].i * out[k].i;
        if (m > bestMag) {
            bestMag = m;
            best = k;
        }
    }
    return static_cast<float>(best) * rate / static_cast<float>(n);
}

// Sums in double, so that small squares late in a long window are not lost against the total. The
// window must lie within x, and n must not be 0.
float Rms(const std::vector<float>& x, size_t from, size_t n)
{
    double s = 0.0;
    for (size_t i = from; i < from + n; ++i)
        s += static_cast<double>(x[i]) * x[i];
    return static_cast<float>(std::sqrt(s / n));
}

} // namespace

// The voice's level, its mixer channel and the master volume at 0 dB, as a
// preset sets them: a fresh engine starts them at -70 dB.
TEST_P(PlayingNote, NoteOnAVoicePlaysAtItsPitchAndStopsAfterTheRelease)
{
    LoadSine(0, 441.0f);
    // Root note 60, the whole sample looped, short damping; a keyboard of 12
    // steps to the octave (base 2), no transposition or detune.
    VoiceParams& vp = engine->GetVoiceParams(0);
    Send({{VoiceId(0, VoiceSlot::kRootNote), 60.0f / 127.0f},
          {VoiceId(0, VoiceSlot::kLoopActive), 1.0f},
          {VoiceId(0, VoiceSlot::kStartSeg), 0.0f},
          {VoiceId(0, VoiceSlot::kSampleLength), 1.0f},
          {VoiceId(0, VoiceSlot::kLoopStart), 0.0f},
          {VoiceId(0, VoiceSlot::kLoopLength), 1.0f},
          {VoiceId(0, VoiceSlot::kKeyboardRoot), 11.5f / 255.0f},
          {VoiceId(0, VoiceSlot::kKeyboardBaseInt), 1.5f / 7.0f},
          {VoiceId(0, VoiceSlot::kOctave), 0.5f},
          {VoiceId(0, VoiceSlot::kSemitone), 0.5f},
          {VoiceId(0, VoiceSlot::kFine), 0.5f},
          {VoiceId(0, VoiceSlot::kTuning), 0.5f},
          {VoiceId(0, VoiceSlot::kDamping1), 0.05f},
          {VoiceId(0, VoiceSlot::kFilterCutoff), 1.0f},
          {VoiceId(0, VoiceSlot::kMidiChannel), 0.0f},
          {VoiceId(0, VoiceSlot::kLevel), Norvane::PalmyreEngine::kLevelCentre},
          {Id::kMixer, Norvane::PalmyreEngine::kLevelCentre},
          {Id::kMasterVolume, Norvane::PalmyreEngine::kLevelCentre}});
    ASSERT_EQ(vp.GetStep(VoiceSlot::kRootNote), 60);
    // The smoothed master and channel gains reach 0 dB from silence.
    Render(static_cast<uint32_t>(rate / 160.0f) + 8);

    // The root note plays the sample at its own 441 Hz, the octave above doubles it, and seven
    // semitones give 441 * 2^(7/12), about 661 Hz.
    const struct {
        uint8_t note;
        float hz;
    } cases[] = {{60, 441.0f}, {72, 882.0f}, {67, 441.0f * std::pow(2.0f, 7.0f / 12.0f)}};
    // Doubling the window along with the rate keeps a bin at 11.7 Hz, so the tolerance of 1.5 bins
    // is about 17.6 Hz in both runs, far less than the distance between the three pitches.
    const size_t window = rate > 50000.0f ? 8192 : 4096;
    const uint32_t blocks = static_cast<uint32_t>((2048 + window) / 32);
    for (const auto& c : cases) {
        Midi(0x90, c.note, 100);
        std::vector<float> y;
        y.reserve(blocks * 32);
        {
            RealTimeGuard guard;
            Render(blocks, y);
            EXPECT_EQ(guard.Allocations(), 0);
            EXPECT_EQ(guard.Locks(), 0);
            EXPECT_EQ(guard.Throws(), 0);
        }
        EXPECT_NEAR(PeakFrequency(y, 2048, window, rate), c.hz, rate / window * 1.5f) << int(c.note);
        // A sine of peak 0.5 has an RMS of about 0.35, so 0.1 leaves room for a lower gain and
        // still tells a sounding note from a silent one.
        EXPECT_GT(Rms(y, 2048, window), 0.1f) << "0.5 peak through unity gains";
        EXPECT_EQ(engine->GetVoiceParams(0).GetStep(VoiceSlot::kIsPlaying), 1);
        Midi(0x80, c.note, 0);
        // Half a second at either rate, 750 blocks at 48000 Hz. Just the last 2048 samples of it
        // must be silent, so the release may take its time before them.
        std::vector<float> tail = Render(static_cast<uint32_t>(rate / 32.0f / 2.0f));
        EXPECT_LT(Rms(tail, tail.size() - 2048, 2048), 1e-4f) << "silent after the release";
        EXPECT_EQ(engine->GetVoiceChannel(0).currentPolyVoice, -1);
        EXPECT_EQ(engine->GetVoiceParams(0).GetStep(VoiceSlot::kIsPlaying), 0);
        EXPECT_FALSE(engine->GetPolyVoice(0).params.active);
    }
}

INSTANTIATE_TEST_SUITE_P(HostRates, PlayingNote, ::testing::Values(48000.0f, 96000.0f));

// A voice holds poly voices only while it can play: the worker builds them
// while its first note waits, and they go once it can no longer play.
TEST_F(SoundPath, PolyVoicesExistWhileTheirVoiceCanPlay)
{
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k)
        EXPECT_EQ(engine->GetPolyVoiceCapacity(k), 0u) << k;
    EXPECT_EQ(engine->GetPolyVoiceCapacity(kPreviewVoice), 2u);

    // Computed sound: the voice can play without a sample file.
    // The blocks neither allocate nor free nor lock: the worker does.
    std::vector<float> out;
    out.reserve(2 * 20000 * 32);
    // The guard lives until the end of the test, so out is reserved before it, and the Render(2)
    // near the end, which allocates, comes after the counts are checked.
    RealTimeGuard guard;
    Send({{VoiceId(1, VoiceSlot::kEditMode), 0.5f}, {VoiceId(1, VoiceSlot::kHighNote), 1.0f}}, true);
    Midi(0x90, 60, 100);
    EXPECT_EQ(engine->GetWaitingNoteCount(), 1u) << "the note waits for the poly voices";
    // Bounded, so that a worker that never delivers fails the check after the loop instead of
    // hanging the test. Blocks go on meanwhile as in a host, and yield lets the worker run.
    for (int b = 0; b < 20000 && engine->GetWaitingNoteCount() > 0; ++b) {
        Render(1, out);
        std::this_thread::yield();
    }
    ASSERT_EQ(engine->GetWaitingNoteCount(), 0u);
    EXPECT_EQ(engine->GetPolyVoiceCapacity(1), 2u) << "as many as its polyphony";
    // Poly voices are numbered across the engine, kPolyVoicesPerVoice to a voice. Voice 1 starts
    // at that index, so + 2 would be its third, one more than its polyphony.
    EXPECT_FALSE(engine->HasPolyVoice(kPolyVoicesPerVoice + 2));
    EXPECT_GE(engine->GetVoiceChannel(1).currentPolyVoice, int64_t{kPolyVoicesPerVoice}) << "the note sounds";
    EXPECT_EQ(engine->GetPolyVoiceCapacity(0), 0u) << "other voices get none";

    // More polyphony: the next note waits for the poly voices added.
    Send({{VoiceId(1, VoiceSlot::kPoly), 1.0f}}, true);
    Midi(0x90, 62, 100);
    EXPECT_EQ(engine->GetWaitingNoteCount(), 1u);
    for (int b = 0; b < 20000 && engine->GetWaitingNoteCount() > 0; ++b) {
        Render(1, out);
        std::this_thread::yield();
    }
    ASSERT_EQ(engine->GetWaitingNoteCount(), 0u);
    EXPECT_EQ(engine->GetPolyVoiceCapacity(1), kPolyVoicesPerVoice);
    EXPECT_TRUE(engine->HasPolyVoice(2 * kPolyVoicesPerVoice - 1));
    EXPECT_GE(engine->GetVoiceChannel(1).currentPolyVoice, int64_t{kPolyVoicesPerVoice});

    // Back to the sample, which it has none of: released once silent.
    Midi(0x80, 62, 0);
    Send({{VoiceId(1, VoiceSlot::kEditMode), 0.0f}}, true);
    for (int b = 0; b < 20000 && engine->GetPolyVoiceCapacity(1) > 0; ++b) {
        Render(1, out);
        std::this_thread::yield();
    }
    EXPECT_EQ(engine->GetPolyVoiceCapacity(1), 0u);
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_FALSE(engine->HasPolyVoice(kPolyVoicesPerVoice));
    Midi(0x90, 60, 100);
    Render(2);
    EXPECT_EQ(engine->GetWaitingNoteCount(), 0u) << "a voice that cannot play keeps no note";
    EXPECT_EQ(engine->GetVoiceChannel(1).currentPolyVoice, -1);
}

TEST_F(SoundPath, NinthKeyOnAnEightVoiceVoiceStealsTheOldestHeld)
{
    LoadSine(0, 441.0f);
    Send({{VoiceId(0, VoiceSlot::kPoly), 1.0f / 3.0f}, {VoiceId(0, VoiceSlot::kLoopActive), 1.0f}});
    ASSERT_EQ(engine->GetVoiceParams(0).GetPolyphony(), 8u);
    // Keys 60 to 67 take poly voices 0 to 7 in turn, one block apart, which makes poly voice 0 the
    // oldest.
    for (uint8_t n = 0; n < 8; ++n) {
        Midi(0x90, 60 + n, 100);
        Render(1);
    }
    for (uint32_t p = 0; p < 8; ++p)
        EXPECT_EQ(engine->GetPolyVoice(p).params.note, 60 + p);
    Midi(0x90, 80, 100);
    EXPECT_EQ(engine->GetPolyVoice(0).params.note, 80) << "the oldest held poly voice";
    // A releasing poly voice goes before any held one.
    Midi(0x80, 63, 0);
    Render(1);
    // Key 63 was on poly voice 3. That one is taken although poly voices 1 and 2 hold older keys.
    Midi(0x90, 81, 100);
    EXPECT_EQ(engine->GetPolyVoice(3).params.note, 81);
}

TEST(Units, EnvelopeAttackAndRefusedRestart)
{
    Envelope env;
    env.Prepare(44100.0f, 32);
    // Attack 0 gives a ramp of 1 ms, which is 44.1 frames: frame 1 is at 1 / 44.1, and frame 45 is
    // the first at full level. That frame lies in the second block, frames 32 to 63, so the state
    // is still 1 after the first.
    env.SetParameter(Envelope::kAttack, 0.0f);
    env.SetParameter(Envelope::kState, 0.25f);
    float out[64];
    float* o[1] = {out};
    Norvane::dsp::BlockContext b;
    b.outputs = o;
    b.numOutputs = 1;
    b.frames = 32;
    env.Process(b);
    EXPECT_NEAR(out[1], 1.0f / 44.1f, 1e-6f);
    EXPECT_EQ(env.GetState(), 1);
    env.Process(b);
    EXPECT_EQ(env.GetState(), 2) << "from the 46th frame";
    env.SetParameter(Envelope::kState, 0.25f);
    env.Process(b);
    EXPECT_EQ(env.GetState(), 2) << "attack refused at full level";
    env.SetParameter(Envelope::kState, 1.0f); // release, 5 ms
    // Ten blocks are 320 frames, more than the release of about 221, so the envelope is back in
    // state 0. The last sample must not have run below zero.
    for (int i = 0; i < 10; ++i)
        env.Process(b);
    EXPECT_EQ(env.GetState(), 0);
    EXPECT_GE(out[31], 0.0f);
}

TEST(Units, FilterTableIndexAndCutoffClamp)
{
    // The expected values lie on a line over the logarithm of cutoff / rate, about 1.43 per
    // octave: halving the rate adds 1.43 (17.52 to 18.95), and at 44100 Hz a cutoff of 4 Hz gives
    // index 0.
    EXPECT_NEAR(SSM2045Filter::TableIndex(20000.0f, 44100.0f), 17.52f, 0.01f);
    EXPECT_NEAR(SSM2045Filter::TableIndex(20000.0f, 22050.0f), 18.95f, 0.01f);
    EXPECT_NEAR(SSM2045Filter::TableIndex(20.0f, 44100.0f), 3.31f, 0.01f);
    EXPECT_FLOAT_EQ(SSM2045Filter::TableIndex(4.0f, 44100.0f), 0.0f);
    SSM2045Filter f;
    f.Prepare(44100.0f, 32);
    f.Reset();
    f.SetParameter(SSM2045Filter::kCutoff, 1.0f);
    f.SetCutoffMultiplier(4.0);
    float in[32] = {}, out[32];
    const float* i[1] = {in};
    float* o[1] = {out};
    Norvane::dsp::BlockContext b;
    b.inputs = i;
    b.numInputs = 1;
    b.outputs = o;
    b.numOutputs = 1;
    b.frames = 32;
    f.Process(b);
    EXPECT_FLOAT_EQ(f.GetAppliedCutoff(), 20000.0f);
}

TEST(Units, FiltersRunTogetherGiveEachFiltersOwnOutput)
{
    // Eleven filters (a full group of lanes and a partial one), each with its
    // own cutoff, playback ratio, offset input and signal, once through
    // Process and once side by side; blocks of 32 frames and a short one.
    constexpr uint32_t kCount = 11;
    SSM2045Filter alone[kCount], together[kCount];
    for (SSM2045Filter* set : {alone, together})
        for (uint32_t f = 0; f < kCount; ++f) {
            set[f].Prepare(48000.0f, 32);
            set[f].SetParameter(SSM2045Filter::kCutoff, 0.1f + 0.08f * static_cast<float>(f));
            set[f].SetCutoffMultiplier(0.5 + 0.25 * f);
        }
    uint32_t phase = 1;
    // The block of 7 frames stands between full ones, so the state that a short block leaves
    // behind is compared too, through the block after it.
    for (const uint32_t frames : {32u, 32u, 7u, 32u}) {
        float in[kCount][32], offset[kCount], outAlone[kCount][32] = {}, outTogether[kCount][32] = {};
        SSM2045Filter* group[kCount];
        const float* groupIn[kCount];
        float* groupOut[kCount];
        for (uint32_t f = 0; f < kCount; ++f) {
            for (uint32_t i = 0; i < 32; ++i) {
                // A fixed generator in wrapping 32-bit arithmetic gives the same noise on each
                // run. Its top 24 bits fit a float exactly and are scaled to -1 up to just below
                // 1.
                phase = phase * 1664525u + 1013904223u;
                in[f][i] = static_cast<float>(phase >> 8) / 8388608.0f - 1.0f;
            }
            // Filters 0, 3, 6 and 9 get offset 0 and the others f - 5, from -4 up to 5, so that
            // neighbouring filters differ.
            offset[f] = f % 3 == 0 ? 0.0f : static_cast<float>(f) - 5.0f;
            const float* inputs[2] = {in[f], offset + f};
            float* a[1] = {outAlone[f]};
            float* t[1] = {outTogether[f]};
            Norvane::dsp::BlockContext b;
            b.inputs = inputs;
            b.numInputs = f == 4 ? 1 : 2; // one without the offset input
            b.numOutputs = 1;
            b.frames = frames;
            b.outputs = a;
            ASSERT_TRUE(alone[f].Process(b));
            b.outputs = t;
            ASSERT_TRUE(together[f].BeginBlock(b));
            group[f] = &together[f];
            groupIn[f] = in[f];
            groupOut[f] = outTogether[f];
        }
        SSM2045Filter::RunTogether(group, groupIn, groupOut, kCount, frames);
        // Compared bit by bit, so even a rounding difference fails. The loop covers 32 frames for
        // the short block too: both outputs start at zero, so a write past its 7 frames on one
        // side alone would show.
        for (uint32_t f = 0; f < kCount; ++f)
            for (uint32_t i = 0; i < 32; ++i)
                ASSERT_EQ(std::memcmp(&outAlone[f][i], &outTogether[f][i], sizeof(float)), 0)
                    << "filter " << f << " frame " << i << " of a block of " << frames << ": " << outAlone[f][i]
                    << " alone, " << outTogether[f][i] << " together";
    }
}

TEST(Units, GlissandoStepsThroughTheSemitones)
{
    Portamento porta;
    porta.Prepare(44100.0f, 32);
    porta.SetParameter(Portamento::kGlissando, 1.0f);
    porta.SetParameter(Portamento::kSpeed, 1.0f - 0.2f);
    porta.SetParameter(Portamento::kNextNote, 60.0f / 127.0f);
    float out[32];
    float* o[1] = {out};
    Norvane::dsp::BlockContext b;
    b.outputs = o;
    b.numOutputs = 1;
    b.frames = 32;
    porta.Process(b);
    EXPECT_EQ(out[0], 60.0f);
    porta.SetParameter(Portamento::kNextNote, 65.0f / 127.0f);
    std::vector<float> seen;
    // One value is looked at per block and kept when it differs from the last, so a semitone must
    // last longer than a block to be sure of being seen. The exact comparison allows whole notes
    // and nothing in between. 2000 blocks are about 1.45 s.
    for (int i = 0; i < 2000; ++i) {
        porta.Process(b);
        if (seen.empty() || seen.back() != out[0])
            seen.push_back(out[0]);
    }
    EXPECT_EQ(seen, (std::vector<float>{60, 61, 62, 63, 64, 65}));
}

TEST_F(SoundPath, PolyGeneratorContinuesFromTheVoiceGeneratorAndFollowsItsNotes)
{
    LoadSine(0, 441.0f);
    Send({{VoiceId(0, VoiceSlot::kPoly), 1.0f / 3.0f},
          {VoiceId(0, VoiceSlot::kLoopActive), 1.0f},
          {VoiceId(0, VoiceSlot::kFunctionPoly), 1.0f},
          {VoiceId(0, VoiceSlot::kDamping1), 0.05f}});
    VoiceGenerator& source = engine->GetVoiceChannel(0).generators[0];
    // Two points: a ramp from 0 to 0.75 over the curve.
    source.SetParameter(VoiceGenerator::kRateUnSynced, 0.2f);
    source.SetParameter(VoiceGenerator::kLastActivePointIndex, 1.5f / 16.0f);
    source.SetParameter(VoiceGenerator::kPointX1 + 1, 1.0f);
    source.SetParameter(VoiceGenerator::kPointY1 + 1, 0.75f);

    Midi(0x90, 60, 100);
    // The generator is moved off its start first; otherwise the comparison of positions below
    // would prove nothing.
    Render(20);
    ASSERT_TRUE(source.IsNoteHeld(60)) << "the voice generator hears the key";
    ASSERT_GT(source.GetPosition(), 0.0f);

    // No block runs before the checks, so the copy must stand at the position that the source has
    // when the key arrives.
    Midi(0x90, 64, 90);
    PolyVoice& second = engine->GetPolyVoice(1);
    ASSERT_EQ(second.params.note, 64);
    VoiceGenerator& own = second.generators[0];
    EXPECT_EQ(second.generatorRefs[0], &own);
    EXPECT_EQ(second.generatorRefs[1], &engine->GetVoiceChannel(0).generators[1]) << "not polyphonic";
    EXPECT_TRUE(second.params.generatorsRunning);
    EXPECT_EQ(own.GetPosition(), source.GetPosition());
    EXPECT_EQ(own.GetParameter(VoiceGenerator::kPointY1 + 1), 0.75f);
    EXPECT_EQ(own.GetParameter(VoiceGenerator::kOnOff), 1.0f);
    EXPECT_TRUE(own.IsNoteHeld(64));
    EXPECT_FALSE(own.IsNoteHeld(60)) << "the copy holds only its own note";
    EXPECT_TRUE(source.IsNoteHeld(64));

    // Later edits of the voice generator reach the copy.
    source.SetParameter(VoiceGenerator::kPointY1 + 1, 0.25f);
    EXPECT_EQ(own.GetParameter(VoiceGenerator::kPointY1 + 1), 0.25f);

    // The copy runs every block on its own.
    const float before = own.GetParameterSlot(VoiceGenerator::kOutputValue).value;
    Render(8);
    EXPECT_NE(own.GetParameterSlot(VoiceGenerator::kOutputValue).value, before);

    Midi(0x80, 64, 0);
    EXPECT_FALSE(own.IsNoteHeld(64));
    EXPECT_FALSE(source.IsNoteHeld(64));
    EXPECT_TRUE(source.IsNoteHeld(60));

    // A key never played still reaches the voice generators.
    source.HandleMidiEvent({Norvane::dsp::kEventMidi, 0, 0x90, 30, 1});
    // Key 30 was given to the source directly, so no poly voice has played it. The note-off comes
    // through the processor and must still reach the generator.
    Midi(0x80, 30, 0);
    EXPECT_FALSE(source.IsNoteHeld(30));

    // Once stopped, the copy no longer follows the voice generator.
    Render(400);
    ASSERT_FALSE(second.params.active);
    source.SetParameter(VoiceGenerator::kPointY1 + 1, 0.5f);
    EXPECT_EQ(own.GetParameter(VoiceGenerator::kPointY1 + 1), 0.25f);
}

TEST(Units, VibratoWaitsFadesInAndRunsATriangle)
{
    // At 1000 Hz, 10 Hz: a cycle of 100 samples, a quarter of 25.
    const struct {
        float delay, attack;
        size_t index;
        // A delay of 0.1 s is 100 samples at rest on 0.5; the triangle then reaches 1 after 25
        // samples, 0.5 after 50 and 0 after 75. Without an attack, sample 10 is 0.5 + 0.5 * 10 /
        // 25 = 0.7. With an attack of 50 samples, the peak at sample 25 has half the depth, 0.75,
        // and a delay of 20 moves it to sample 45.
        float expected;
    } cases[] = {
        {0.1f, 0.0f, 0, 0.5f},    {0.1f, 0.0f, 99, 0.5f},   {0.1f, 0.0f, 100, 0.5f},
        {0.1f, 0.0f, 125, 1.0f},  {0.1f, 0.0f, 150, 0.5f},  {0.1f, 0.0f, 175, 0.0f},
        {0.1f, 0.0f, 200, 0.5f},  {0.0f, 0.0f, 10, 0.7f},   {0.0f, 0.05f, 25, 0.75f},
        {0.0f, 0.05f, 75, 0.0f},  {0.02f, 0.05f, 45, 0.75f},
    };
    for (const auto& c : cases) {
        Vibrato vib;
        vib.Prepare(1000.0f, 32);
        vib.SetValue(Vibrato::kSpeed, 10.0f);
        vib.SetValue(Vibrato::kDelay, c.delay);
        vib.SetValue(Vibrato::kAttack, c.attack);
        std::vector<float> y;
        float out[32];
        float* o[1] = {out};
        Norvane::dsp::BlockContext b;
        b.outputs = o;
        b.numOutputs = 1;
        b.frames = 32;
        while (y.size() <= c.index) {
            ASSERT_TRUE(vib.Process(b));
            y.insert(y.end(), out, out + 32);
        }
        EXPECT_NEAR(y[c.index], c.expected, 1e-3f) << c.delay << " " << c.attack << " @" << c.index;
    }
}

// The matrix re-evaluates a destination only when a source routed to it or
// its global offset changed: values planted in a poly voice's slots stay
// until then.
TEST_F(SoundPath, ModulationReevaluatesOnlyWhatChanged)
{
    LoadSine(0, 441.0f);
    constexpr uint32_t kCutoff = 3, kDamping1 = 5;
    // Amounts are stored by destination, in rows of kNumSources. A slot value of 0.5 means no
    // modulation and the ends are -1 and 1: 0.75 gives (0.75 - 0.5) * 2 = 0.5.
    auto amount = [](uint32_t d, uint32_t s) { return VoiceId(0, VoiceSlot::kMapAmount + kNumSources * d + s); };
    Send({{VoiceId(0, VoiceSlot::kPoly), 1.0f / 3.0f},
          {VoiceId(0, VoiceSlot::kLoopActive), 1.0f},
          {VoiceId(0, VoiceSlot::kFilterCutoff), 0.5f},
          {VoiceId(0, VoiceSlot::kDamping1), 0.25f},
          {amount(kCutoff, 0), 0.75f},    // Cntrl1 x 0.5 on "FilterCutoff"
          {amount(kDamping1, 1), 0.75f}}); // Cntrl2 x 0.5 on "Damping1"
    Midi(0x90, 60, 100);
    Midi(0x90, 64, 100);
    Render(2);
    PolyVoiceParams* polys[2] = {&engine->GetPolyVoice(0).params, &engine->GetPolyVoice(1).params};
    ASSERT_TRUE(polys[0]->active && polys[1]->active);
    EXPECT_NEAR(polys[1]->GetParameter(PolySlot::kFilterCutoff), 0.5f, 0.008f) << "base value with the sources at 0";

    // The planted values differ from what the matrix would compute, so a destination that still
    // holds one was not evaluated, and one that changed was. LoopStart has no source and must keep
    // its value throughout.
    auto plant = [&] {
        for (PolyVoiceParams* p : polys) {
            p->SetParameter(PolySlot::kFilterCutoff, 0.125f);
            p->SetParameter(PolySlot::kDamping1, 0.375f);
            p->SetParameter(PolySlot::kLoopStart, 0.625f);
        }
    };
    auto expect = [&](float cutoff, float damping, const char* what) {
        for (PolyVoiceParams* p : polys) {
            // The poly voice's slots keep their own steps and curves.
            EXPECT_NEAR(p->GetParameter(PolySlot::kFilterCutoff), cutoff, 0.008f) << what;
            EXPECT_NEAR(p->GetParameter(PolySlot::kDamping1), damping, 0.008f) << what;
            EXPECT_NEAR(p->GetParameter(PolySlot::kLoopStart), 0.625f, 0.008f) << what << ": nothing routed";
        }
    };

    plant();
    Render(3);
    expect(0.125f, 0.375f, "no change");

    // The result comes from the base, 0.5 + 0.4 * 0.5 = 0.7, and not from the planted 0.125.
    // "Damping1" listens to Cntrl2, which did not move, and keeps 0.375.
    Send({{Id::kControllers + 0, 0.4f}});
    Render(1);
    expect(0.7f, 0.375f, "Cntrl1 reaches only its destination");
    EXPECT_NEAR(engine->GetVoiceParams(0).GetParameter(VoiceSlot::kMapFeedback + kCutoff), 0.7f, 0.008f)
        << "the feedback shows the followed poly voice";

    plant();
    Send({{Id::kGlobalOffsets + 0, 0.1f}}); // "Global Filter"
    Render(1);
    expect(0.8f, 0.375f, "Global Filter without a source change");

    plant();
    // The result is 0.25 + 0.05 = 0.3, as Cntrl2 adds nothing at 0. This time the cutoff keeps its
    // planted value, since its own offset did not move.
    Send({{Id::kGlobalOffsets + 6, 0.05f}}); // "Global Damping1"
    Render(1);
    expect(0.125f, 0.3f, "Global Damping1");

    // Results are clamped to 0..1.
    Send({{Id::kControllers + 0, 1.0f}, {Id::kGlobalOffsets + 0, 0.5f}});
    Render(1);
    EXPECT_FLOAT_EQ(polys[0]->GetParameter(PolySlot::kFilterCutoff), 1.0f);
    // Amount 0 stands for -1, so Cntrl1 at 1 gives 0.5 - 1 = -0.5, which is held at 0.
    Send({{amount(kCutoff, 0), 0.0f}, {Id::kGlobalOffsets + 0, 0.0f}});
    Render(1);
    EXPECT_FLOAT_EQ(polys[0]->GetParameter(PolySlot::kFilterCutoff), 0.0f) << "0.5 - 1";
}

// A monophonic voice remembers the key it leaves; releasing the newer key
// while the first is held plays the first again.
TEST_F(SoundPath, MonoVoiceHandsBackToTheKeyStillHeld)
{
    LoadSine(0, 441.0f);
    Send({{VoiceId(0, VoiceSlot::kPoly), 0.0f},
          {VoiceId(0, VoiceSlot::kLoopActive), 1.0f},
          {VoiceId(0, VoiceSlot::kDamping1), 0.05f}});
    VoiceChannel& voice = engine->GetVoiceChannel(0);
    Midi(0x90, 60, 100);
    Render(2);
    ASSERT_EQ(voice.currentPolyVoice, 0);
    // Even a monophonic voice uses two poly voices for a change of key: the new note starts on 1
    // while 0 is still in its release.
    Midi(0x90, 62, 90);
    EXPECT_EQ(voice.currentPolyVoice, 1);
    EXPECT_EQ(engine->GetPolyVoice(0).envelope.GetState(), Envelope::kRelease) << "short release of the old note";
    ASSERT_EQ(voice.heldCount, 2u) << "the first key is still held";
    // Held keys are listed in the order they were pressed, so the last entry is the sounding one
    // and the one before it is next in line.
    EXPECT_EQ(voice.heldNotes[0].note, 60);
    EXPECT_EQ(voice.heldNotes[1].note, 62);

    Midi(0x80, 62, 0);
    Render(8);
    const int64_t q = voice.currentPolyVoice;
    ASSERT_GE(q, 0);
    const PolyVoice& back = engine->GetPolyVoice(static_cast<uint32_t>(q));
    EXPECT_TRUE(back.params.active);
    EXPECT_EQ(back.params.note, 60);
    const int state = back.envelope.GetState();
    // The returning note is played anew: after eight blocks its envelope is in attack or already
    // at full level, not left in a release.
    EXPECT_TRUE(state == Envelope::kAttackState || state == Envelope::kFullLevel) << state;
    EXPECT_EQ(engine->GetVoiceParams(0).GetStep(VoiceSlot::kIsPlaying), 1);

    // The poly voice left behind ends without taking the key or the voice's
    // playing state with it.
    Render(200);
    EXPECT_EQ(voice.currentPolyVoice, q);
    EXPECT_EQ(voice.heldCount, 1u);
    EXPECT_EQ(engine->GetVoiceParams(0).GetStep(VoiceSlot::kIsPlaying), 1);
    Midi(0x90, 64, 90);
    Render(2);
    Midi(0x80, 64, 0);
    Render(8);
    ASSERT_GE(voice.currentPolyVoice, 0);
    EXPECT_EQ(engine->GetPolyVoice(static_cast<uint32_t>(voice.currentPolyVoice)).params.note, 60) << "back again";

    Midi(0x80, 60, 0);
    Render(400);
    EXPECT_EQ(voice.currentPolyVoice, -1);
    EXPECT_EQ(voice.heldCount, 0u);
    EXPECT_EQ(engine->GetVoiceParams(0).GetStep(VoiceSlot::kIsPlaying), 0);
}

// The same key twice on a polyphonic voice: the new poly voice takes the
// note, and once the old one is freed the voice follows the new one.
TEST_F(SoundPath, SameKeyTwiceFollowsTheNewPolyVoice)
{
    LoadSine(0, 441.0f);
    Send({{VoiceId(0, VoiceSlot::kPoly), 1.0f / 3.0f}, {VoiceId(0, VoiceSlot::kLoopActive), 1.0f}});
    VoiceChannel& voice = engine->GetVoiceChannel(0);
    Midi(0x90, 60, 100);
    Render(2);
    Midi(0x90, 60, 110);
    EXPECT_EQ(engine->GetPolyVoice(1).params.note, 60);
    EXPECT_EQ(engine->GetPolyVoice(0).envelope.GetState(), Envelope::kRelease);
    // One entry although the key was struck twice. The single note-off at the end of the test is
    // therefore enough to silence the voice.
    ASSERT_EQ(voice.heldCount, 1u);
    EXPECT_EQ(voice.heldNotes[0].polyVoice, 1) << "listed with the poly voice that sounds it";

    Render(200);
    ASSERT_FALSE(engine->GetPolyVoice(0).params.active) << "the old poly voice is freed";
    ASSERT_EQ(voice.currentPolyVoice, 1);
    EXPECT_TRUE(engine->GetPolyVoice(1).params.active);

    Midi(0x80, 60, 0);
    Render(400);
    EXPECT_EQ(voice.currentPolyVoice, -1);
    EXPECT_FALSE(engine->GetPolyVoice(1).params.active);
}

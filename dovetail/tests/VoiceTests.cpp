// The voice's sound path through the processor interface: a played note is a
// finite, pitched tone whose fundamental doubles an octave up at 48 and
// 96 kHz; the insert slots switch types without allocating; the transport
// stop releases the voice.
#include "TestSupport.h"

#include "modules/InsertFx.h"
#include "modules/Keyboard.h"
#include "modules/MixMute.h"
#include "modules/OutputSection.h"

#include <Processor/IProcessor.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace dovetailtest;
using Norvane::Processor::DovetailVProcessor;
using Norvane::Processor::NorvaneMIDIPacket;
using Norvane::Processor::ProcessData_V3;

namespace {

// A processor with the smallest patch that sounds: key follow into the
// complex oscillator, gate 1 held open, mix-mute channel A up, full volume.
struct PlayedProcessor {
    // Builds the state the voice tests start from: the processor is initialised, set up at the
    // given rate, run until an order computation has been counted, and only then patched. A caller
    // can therefore send a note in its first Render.
    explicit PlayedProcessor(float rate)
    {
        EXPECT_TRUE(processor.Initialize(nullptr, false));
        EXPECT_TRUE(processor.Setup(&rate));
        // Real blocks are rendered while polling, and the one-millisecond sleep gives other
        // threads time between them. The 3000 tries bound the wait, so a count that stays at zero
        // cannot hang the test run.
        for (int i = 0; i < 3000 && processor.GetOrderComputationCount() == 0; ++i) {
            // Render steps in blocks of 256, so asking for 64 frames still processes one whole
            // block.
            Render(64);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const struct {
            uint32_t id;
            float value;
        } patch[] = {
            {607, 1.0f},  // complex oscillator follows the keyboard
            {603, 0.0f},  // pitch knob at its lowest
            {30, 1.0f},   // gate 1 level offset: open
            {710, 1.0f},  // mix-mute channel A
            {51, 1.0f},   // master volume
        };
        for (const auto& p : patch)
            EXPECT_TRUE(processor.SetParameter(p.id, p.value));
    }

    // Renders frames in host blocks of 256 with the notes at the start.
    std::vector<float> Render(uint32_t frames, std::vector<NorvaneMIDIPacket> notes = {}, bool playing = true)
    {
        // Only the left channel is collected. The frame count is rounded up to whole blocks: 4800
        // frames take 19 blocks and return 4864 samples.
        std::vector<float> result;
        result.reserve(frames);
        std::vector<float> left(256), right(256);
        float* outs[2] = {left.data(), right.data()};
        for (uint32_t done = 0; done < frames; done += 256) {
            // Each block keeps the host's order: begin, close the parameter changes, deliver the
            // MIDI events, then process. Events sent before ProcessBlock belong to the block about
            // to be rendered.
            processor.BeginBlock();
            processor.EndParameterChanges();
            for (const NorvaneMIDIPacket& n : notes)
                processor.ProcessMidiEvent(&n);
            // Clearing after the first block sends each note once. The vector was taken by value,
            // so the caller's list is untouched.
            notes.clear();
            ProcessData_V3 data;
            data.mOutputs = outs;
            data.mNumOutputs = 2;
            data.mNumSamples = 256;
            data.mHeaderV3.mPlaying = playing;
            data.mHeaderV3.mTempo = 120.0f;
            processor.ProcessBlock(&data);
            result.insert(result.end(), left.begin(), left.end());
        }
        return result;
    }

    DovetailVProcessor processor;
};

// Builds a three-byte MIDI channel message. Status 0x90 is a note-on for the first channel, and
// with velocity 0 the same status means note-off.
NorvaneMIDIPacket Note(uint8_t status, uint8_t note, uint8_t velocity)
{
    NorvaneMIDIPacket p;
    p.mStatus = status;
    p.mData1 = note;
    p.mData2 = velocity;
    return p;
}

// Frequency of the lowest strong peak of a Hann-windowed DFT, refined by
// parabolic interpolation.
double Fundamental(const std::vector<float>& x, double rate)
{
    const size_t n = x.size();
    // The mean is removed first, because the window would spread a constant offset into the lowest
    // bins, where it could pass for the fundamental.
    double mean = 0.0;
    for (float v : x)
        mean += v;
    mean /= static_cast<double>(n);
    const size_t bins = n / 2;
    std::vector<double> magnitude(bins, 0.0);
    const double pi = 3.14159265358979323846;
    // The transform is computed directly, at a cost of bins times samples, so it stops at 4 kHz.
    // For 8192 samples that is 682 bins at 48 kHz and 341 at 96 kHz.
    const size_t maxBin = std::min(bins, static_cast<size_t>(4000.0 / rate * n));
    for (size_t k = 1; k < maxBin; ++k) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            // The Hann window fades both ends to zero, which keeps a tone that does not fit a
            // whole number of periods from leaking into distant bins.
            const double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / (n - 1));
            const double s = (x[i] - mean) * w;
            re += s * std::cos(2.0 * pi * k * i / n);
            im -= s * std::sin(2.0 * pi * k * i / n);
        }
        magnitude[k] = std::sqrt(re * re + im * im);
    }
    double peak = 0.0;
    for (size_t k = 1; k < maxBin; ++k)
        peak = std::max(peak, magnitude[k]);
    // The scan runs upwards and returns at the first local maximum of at least a fifth of the
    // highest peak, so a harmonic louder than the fundamental is not chosen. The bounds keep both
    // neighbours inside the computed bins.
    for (size_t k = 2; k + 1 < maxBin; ++k) {
        if (magnitude[k] >= 0.2 * peak && magnitude[k] >= magnitude[k - 1] && magnitude[k] >= magnitude[k + 1]) {
            const double a = magnitude[k - 1], b = magnitude[k], c = magnitude[k + 1];
            // This is the vertex of the parabola through the three magnitudes, as an offset from
            // bin k towards the larger neighbour. With 6, 10 and 8 it is 0.5 * (6 - 8) / (6 - 20 +
            // 8), about 0.17 of a bin upwards.
            const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
            return (static_cast<double>(k) + shift) * rate / static_cast<double>(n);
        }
    }
    return 0.0;
}

// Measures one note on a fresh processor, so no earlier note or parameter can colour the result.
// It also checks that the tone is finite and audible before its frequency is taken.
double ToneOf(float rate, uint8_t note)
{
    PlayedProcessor played(rate);
    // The first tenth of a second is thrown away to keep the onset out of the measurement. Scaling
    // by the rate skips about the same time at 48 and 96 kHz.
    played.Render(static_cast<uint32_t>(rate * 0.1f), {Note(0x90, note, 100)});
    const std::vector<float> tone = played.Render(8192);
    double energy = 0.0;
    for (float v : tone) {
        EXPECT_TRUE(std::isfinite(v));
        energy += static_cast<double>(v) * v;
    }
    // The mean square must exceed 1e-4, an RMS level of 0.01, so near silence is reported here and
    // not just as an odd frequency.
    EXPECT_GT(energy / tone.size(), 1e-4) << "note " << int(note) << " at " << rate;
    return Fundamental(tone, rate);
}

} // namespace

// The test parameter is the sample rate in Hz.
class NotePitch : public ::testing::TestWithParam<float> {};

TEST_P(NotePitch, AnOctaveUpDoublesTheFundamental)
{
    const float rate = GetParam();
    const double low = ToneOf(rate, 60);
    const double high = ToneOf(rate, 72);
    // Fundamental returns 0 when it finds no peak. Stopping here keeps that value out of the
    // division below.
    ASSERT_GT(low, 20.0);
    // The allowed 0.06 is about half a semitone at this ratio, since one semitone above 2.0 is
    // 2.119.
    EXPECT_NEAR(high / low, 2.0, 0.06) << low << " Hz and " << high << " Hz at " << rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, NotePitch, ::testing::Values(48000.0f, 96000.0f));

TEST(VoicePath, PitchDoesNotDependOnTheSampleRate)
{
    // Both tones have 8192 samples, so a bin is 5.86 Hz wide at 48 kHz and 11.72 Hz at 96 kHz. The
    // one per cent limit, about 17 cents, relies on the interpolation in Fundamental to even that
    // out.
    EXPECT_NEAR(ToneOf(48000.0f, 64) / ToneOf(96000.0f, 64), 1.0, 0.01);
}

TEST(VoicePath, TransportStopReleasesTheVoiceAndFadesItOut)
{
    PlayedProcessor played(48000.0f);
    played.Render(4800, {Note(0x90, 60, 100)});
    Keyboard& keyboard = played.processor.GetEngine().GetKeyboard();
    ASSERT_TRUE(keyboard.IsHeld(60));
    auto& mix = static_cast<MixMute&>(*played.processor.GetEngine().GetVoiceModule(kMixMute, 0));
    EXPECT_EQ(mix.GetMuteState(), MixMute::kOpen);

    // One block with the transport stopped and no note-off: the release can come only from the
    // playing flag.
    played.Render(256, {}, false);
    EXPECT_FALSE(keyboard.IsHeld(60));
    EXPECT_EQ(keyboard.GetVoiceState(0) & 2u, 0u); // the gate is released
    EXPECT_EQ(mix.GetMuteState(), MixMute::kFadingOut);
    // About a second of stopped blocks lets the fade finish before the muted state is checked.
    played.Render(48000, {}, false);
    EXPECT_EQ(mix.GetMuteState(), MixMute::kMuted);
    // What is left decays in the output filters; denormals are flushed on
    // the audio thread, so it never lingers in the subnormal range.
    const std::vector<float> after = played.Render(48000, {}, false);
    // An exact zero passes both checks. A value such as 1e-39 would pass the level check and fail
    // the second one.
    for (float v : after) {
        ASSERT_LT(std::fabs(v), 1e-6f);
        ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
    }
}

TEST(VoicePath, NoteOnWithVelocityZeroReleasesTheNote)
{
    PlayedProcessor played(48000.0f);
    played.Render(1024, {Note(0x90, 60, 100)});
    Keyboard& keyboard = played.processor.GetEngine().GetKeyboard();
    ASSERT_TRUE(keyboard.IsHeld(60));
    // The status is still note-on, so the release depends on the velocity alone, and it has to
    // take effect within this one block.
    played.Render(256, {Note(0x90, 60, 0)});
    EXPECT_FALSE(keyboard.IsHeld(60));
    EXPECT_EQ(keyboard.GetActiveVoiceCount(), 0);
}

TEST(VoicePath, InsertSlotsSwitchEveryTypeWithoutAllocating)
{
    PlayedProcessor played(48000.0f);
    played.Render(2048, {Note(0x90, 60, 100)});
    OutputSection& output = played.processor.GetEngine().GetOutputSection();
    // Active, half wet, on both slots.
    for (uint32_t slot = 0; slot < 2; ++slot) {
        // Each slot owns a run of kParamCount consecutive ids, the first starting at 714. Slot 1
        // therefore begins at 714 + kParamCount.
        const uint32_t first = 714 + slot * InsertFx::kParamCount;
        ASSERT_TRUE(played.processor.SetParameter(first + InsertFx::kActive, 0.5f));
        ASSERT_TRUE(played.processor.SetParameter(first + InsertFx::kDryWet, 0.5f));
    }
    std::vector<float> left(256), right(256);
    float* outs[2] = {left.data(), right.data()};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mNumOutputs = 2;
    data.mNumSamples = 256;
    data.mHeaderV3.mPlaying = true;
    long allocations = 0;
    // The two slots walk the types in opposite directions, so they differ in every round but type
    // 5. The 10 and 11 below are written out and have to follow any change of kTypeCount.
    for (uint32_t type = 0; type < InsertFx::kTypeCount; ++type) {
        for (int block = 0; block < 8; ++block) {
            // The guard lives for one block and surrounds just the processor calls. The assertions
            // after the loop may allocate without being counted.
            RealTimeGuard guard;
            played.processor.BeginBlock();
            if (block == 0) {
                // Half a step is added to land in the middle of a type's range, away from rounding
                // at its edges: type 4 gives 4.5 / 11, about 0.409.
                played.processor.SetParameter(714 + InsertFx::kType, (type + 0.5f) / 11.0f);
                played.processor.SetParameter(714 + InsertFx::kParamCount + InsertFx::kType,
                                              ((10 - type) + 0.5f) / 11.0f);
            }
            played.processor.EndParameterChanges();
            played.processor.ProcessBlock(&data);
            allocations += guard.Allocations();
        }
        EXPECT_EQ(output.GetInsertFx(0).GetCurrentType(), type);
        EXPECT_EQ(output.GetInsertFx(1).GetCurrentType(), 10 - type);
        for (float v : left)
            ASSERT_TRUE(std::isfinite(v)) << "type " << type;
    }
    EXPECT_EQ(allocations, 0);
}

// Only the chosen type's effect exists. Offline, a block that chooses a type
// waits for the worker and plays it; in real time the block passes dry and
// the effect arrives in a later block; a type given up is let go.
TEST(VoicePath, InsertSlotHoldsOnlyTheChosenEffect)
{
    PlayedProcessor played(48000.0f);
    OutputSection& output = played.processor.GetEngine().GetOutputSection();
    InsertFx& first = output.GetInsertFx(0);
    // Returns the full list of types that have an effect, so a leftover from an earlier choice
    // shows up beside the wanted one.
    const auto holds = [&](const InsertFx& slot) {
        std::vector<uint32_t> types;
        for (uint32_t t = 0; t < InsertFx::kTypeCount; ++t)
            if (slot.GetEffect(t))
                types.push_back(t);
        return types;
    };
    EXPECT_TRUE(holds(first).empty()) << "no type chosen: no effect built";
    EXPECT_TRUE(holds(output.GetInsertFx(1)).empty());

    std::vector<float> left(256), right(256);
    float* outs[2] = {left.data(), right.data()};
    // Processes one block, offline or in real time. A negative type leaves the parameter alone,
    // which lets the test wait without choosing again.
    const auto block = [&](bool offline, float type) {
        played.processor.BeginBlock();
        if (type >= 0.0f)
            played.processor.SetParameter(714 + InsertFx::kType, (type + 0.5f) / 11.0f);
        played.processor.EndParameterChanges();
        ProcessData_V3 data;
        data.mOutputs = outs;
        data.mNumOutputs = 2;
        data.mNumSamples = 256;
        data.mHeader.mOffline = offline ? 1 : 0;
        data.mHeaderV3.mPlaying = true;
        played.processor.ProcessBlock(&data);
    };

    block(true, 4.0f);
    EXPECT_EQ(holds(first), std::vector<uint32_t>{4}) << "the offline block waited for the delay";

    long allocations = 0;
    {
        RealTimeGuard guard;
        block(false, 10.0f);
        allocations += guard.Allocations();
    }
    EXPECT_TRUE(holds(first).empty()) << "the delay given up, the reverb not handed over yet";
    // Real-time blocks run until the effect has been handed over, for at most 2000 tries. The
    // helper holds builds a vector, so it is called in the loop condition, outside the guard's
    // scope.
    for (int i = 0; i < 2000 && holds(first).empty(); ++i) {
        RealTimeGuard guard;
        block(false, -1.0f);
        allocations += guard.Allocations();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(holds(first), std::vector<uint32_t>{10});
    EXPECT_EQ(allocations, 0) << "the audio thread neither built nor freed an effect";

    // Type 0 has no effect object, so choosing it leaves the slot empty.
    block(true, 0.0f);
    EXPECT_TRUE(holds(first).empty());
}

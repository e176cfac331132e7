/*
 * Feeds normalised parameter values into ZephonSetting and checks three results: the value the
 * parameter block stores, the commands that reach the sink, and the cables made in the patch. Most
 * tests use Rig, whose recording doubles keep commands and cables for inspection; they often clear
 * the log first, so that what they find comes from the next call. The last test uses EngineRig
 * instead, which connects the same setting object to a real engine, renders audio and measures
 * level and pitch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ZephonCurves.h"
#include "ZephonSetting.h"

using namespace Norvane::Zephon;

namespace {

// Takes the engine's place and logs commands in the order they are sent.
class RecordingSink : public CommandSink {
public:
    struct Sent {
        int32_t code;
        ZephonCommand command;
    };
    // Stores a copy, so a caller that reuses its command object for the next send cannot alter
    // what was recorded.
    void Send(ZephonCommand& command, int32_t code) override { sent.push_back({code, command}); }
    void Panic() override { ++panics; }
    // Keeps the index and first point of the latest curve but not the pointer, so the points need
    // to live only for the call.
    void SetCurve(int32_t k, const float* points) override
    {
        curve = k;
        firstPoint = points[0];
    }
    // Searches from the newest entry back and gives null when the code was never sent. The pointer
    // leads into the vector, so the next Send or clear can invalidate it; the tests call Last
    // again after each change.
    const ZephonCommand* Last(int32_t code) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->code == code)
                return &it->command;
        return nullptr;
    }
    std::vector<Sent> sent;
    int panics = 0;
    // -1 means that no curve has arrived yet.
    int32_t curve = -1;
    float firstPoint = 0.0f;
};

// Holds one source per input, with -1 for an open input. Connect overwrites, so an input has at
// most one cable, and the input index must be below kPatchInputs.
class FakePatch : public CablePatch {
public:
    FakePatch()
    {
        for (auto& s : source)
            s = -1;
    }
    int32_t ConnectedSource(int32_t input) const override { return source[input]; }
    void Connect(int32_t s, int32_t input) override { source[input] = s; }
    void Disconnect(int32_t input) override { source[input] = -1; }
    int32_t source[kPatchInputs];
};

struct Rig {
    ZephonParamBlock block;
    ZephonCommand command;
    RecordingSink sink;
    FakePatch patch;
    // Declared last because members are built in declaration order and this one is constructed
    // from the four above.
    ZephonSetting setting{block, command, sink, patch};

    // Every parameter sent once, as a state load does.
    void ApplyAll()
    {
        // Goes through Normalised because SetParameter expects the host's scale, which can differ
        // from the stored one: a voice setting of 0.95 is stored as 9.
        for (uint32_t id = 0; id <= 292; ++id)
            setting.SetParameter(id, block.Normalised(id));
        // Drops the commands of the load so that a test sees only later ones; the cables in the
        // patch stay.
        sink.sent.clear();
    }
};

} // namespace

TEST(ZephonSetting, FamiliesSendTheirCommands)
{
    {
        Rig r;
        // The block stores a step, not a number of voices: 0.95 becomes step 9, which is sent as
        // 32 voices, while 0.85 gives 16 and 0 gives a single voice.
        r.setting.SetParameter(kNbrVoices, 0.95f);
        EXPECT_EQ(r.block.Stored(kNbrVoices), 9.0f);
        ASSERT_NE(r.sink.Last(kCmdVoiceCount), nullptr);
        EXPECT_EQ(r.sink.Last(kCmdVoiceCount)->voiceCount, 32);
        r.setting.SetParameter(kNbrVoices, 0.85f);
        EXPECT_EQ(r.sink.Last(kCmdVoiceCount)->voiceCount, 16);
        r.setting.SetParameter(kNbrVoices, 0.0f);
        EXPECT_EQ(r.sink.Last(kCmdVoiceCount)->voiceCount, 1);
    }
    {
        Rig r;
        // A position of n/64 is stored as n - 2, so 2/64 selects source 0. Position 1/64 lies just
        // below the first source and restores the normalled connection, which is source 54 for
        // this input.
        r.setting.SetParameter(kInFm1Osc1, 2.0f / 64.0f);
        EXPECT_EQ(r.block.Stored(kInFm1Osc1), 0.0f);
        EXPECT_EQ(r.patch.source[0], 0);
        r.setting.SetParameter(kInFm1Osc1, 1.0f / 64.0f);
        EXPECT_EQ(r.patch.source[0], 54);
    }
    {
        Rig r;
        // Coarse tune is set first, so the later range change has to send it again under the new
        // range's rule: range 0 passes 0.75 through LowFrequencyCurve, range 3 sends 0.75
        // unchanged.
        r.setting.SetParameter(kCoarseTuneOsc1, 0.75f);
        r.setting.SetParameter(kRangeOsc1, 0.1f);
        const ZephonCommand* c = r.sink.Last(kCmdOscillator);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->range, 0);
        EXPECT_FLOAT_EQ(c->coarse, LowFrequencyCurve(0.75f));
        EXPECT_FLOAT_EQ(c->width, 0.499f);
        r.setting.SetParameter(kRangeOsc1, 0.7f);
        EXPECT_EQ(r.sink.Last(kCmdOscillator)->range, 3);
        EXPECT_FLOAT_EQ(r.sink.Last(kCmdOscillator)->coarse, 0.75f);
    }
    {
        Rig r;
        // The same order for the filter: each type change must send the resonance again, since 0.9
        // goes through Resonance24Curve for type 12 and ResonanceCurve for type 10.
        r.setting.SetParameter(kResonanceFilter, 0.9f);
        r.setting.SetParameter(kTypeFilter, 0.9f);
        const ZephonCommand* c = r.sink.Last(kCmdFilter);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->filterType, 12);
        EXPECT_FLOAT_EQ(c->resonance, Resonance24Curve(0.9f));
        r.setting.SetParameter(kTypeFilter, 0.1f);
        EXPECT_EQ(r.sink.Last(kCmdFilter)->filterType, 10);
        EXPECT_FLOAT_EQ(r.sink.Last(kCmdFilter)->resonance, ResonanceCurve(0.9f));
    }
    {
        // The sample and hold follows the tempo below 0.5 of its switch.
        Rig r;
        // The tempo of 90 shows up only while synced. Once the switch is at 1 the command carries
        // 120 and the rate comes from the block's default of 0.5.
        r.setting.SetTempo(90.0f);
        r.setting.SetParameter(kSynchroSampleHold, 0.0f);
        EXPECT_EQ(r.sink.Last(kCmdSampleHold)->syncOn, 1);
        EXPECT_EQ(r.sink.Last(kCmdSampleHold)->tempo, 90.0f);
        r.setting.SetParameter(kSynchroSampleHold, 1.0f);
        EXPECT_EQ(r.sink.Last(kCmdSampleHold)->syncOn, 0);
        EXPECT_EQ(r.sink.Last(kCmdSampleHold)->tempo, 120.0f);
        EXPECT_FLOAT_EQ(r.sink.Last(kCmdSampleHold)->rate, RateCurve(0.5f));
        // The LFO the other way round.
        r.setting.SetParameter(kSynchroLfo, 1.0f);
        EXPECT_EQ(r.sink.Last(kCmdLfo)->syncOn, 1);
    }
    {
        Rig r;
        // The delay runs only with both the effects switch on and the dry/wet above zero: 1 with
        // 0.0 gives mode 0, 1 with 0.5 gives mode 1, and turning the switch off gives mode 0
        // again.
        r.setting.SetParameter(260, 1.0f); // TRAPPE_EFFETS
        r.setting.SetParameter(91, 0.0f);  // DRY_WET_DELAY
        EXPECT_EQ(r.sink.Last(kCmdDelay)->mode, 0);
        r.setting.SetParameter(91, 0.5f);
        EXPECT_EQ(r.sink.Last(kCmdDelay)->mode, 1);
        r.setting.SetParameter(260, 0.0f);
        EXPECT_EQ(r.sink.Last(kCmdDelay)->mode, 0);
    }
    {
        Rig r;
        // A frequency of zero must send a rate of exactly 0. Channels count from 0, so the fourth
        // generator is channel 3.
        r.setting.SetParameter(kFreq1Tracking, 0.0f);
        EXPECT_EQ(r.sink.Last(kCmdTracking)->rate, 0.0f);
        EXPECT_EQ(r.sink.Last(kCmdTracking)->channel, 0);
        r.setting.SetParameter(81, 0.5f); // FREQ_4_TRACKING
        EXPECT_EQ(r.sink.Last(kCmdTracking)->channel, 3);
        EXPECT_FLOAT_EQ(r.sink.Last(kCmdTracking)->rate, RateCurve(0.5f));
    }
    {
        // The voltage-processor pair: eight commands, the invert switch in all.
        Rig r;
        r.setting.SetParameter(133, 1.0f); // INV_3_4
        // An assertion on the exact count, so a missing command and a surplus one both fail.
        // Channels 2 and 3 are inputs 3 and 4 counted from 0.
        ASSERT_EQ(r.sink.sent.size(), 8u);
        for (const auto& s : r.sink.sent) {
            EXPECT_EQ(s.command.mode, 1);
            EXPECT_TRUE(s.command.channel == 2 || s.command.channel == 3);
        }
    }
}

TEST(ZephonSetting, SnappingAndTheSequencerFm)
{
    Rig r;
    // With the sequencer synced, the amount is quantised to a clock ratio.
    r.setting.SetParameter(kSynchroSequencer, 1.0f);
    // AmountCurveInverse turns an amount into the control position that yields it, so the amounts
    // here can be read directly: 0.3 is moved to the ratio 1/3.
    r.setting.SetParameter(kAmountFmSequencer, AmountCurveInverse(0.3f));
    EXPECT_NEAR(r.block.Stored(kAmountFmSequencer), AmountCurveInverse(1.0f / 3.0f), 1e-6f);
    // This 0.05 is a control position, not an amount, and it ends at 0.
    r.setting.SetParameter(kAmountFmSequencer, 0.05f);
    EXPECT_EQ(r.block.Stored(kAmountFmSequencer), 0.0f);
    // Free running: drawn only within its window.
    r.setting.SetParameter(kSynchroSequencer, 0.0f);
    r.setting.SetParameter(kAmountFmSequencer, AmountCurveInverse(0.3f));
    EXPECT_NEAR(r.block.Stored(kAmountFmSequencer), AmountCurveInverse(0.3f), 1e-6f);
    // 0.503 is close enough to 0.5 to be drawn to it, while 0.3 above is left alone. The command
    // must carry the snapped amount as well as the block.
    r.setting.SetParameter(kAmountFmSequencer, AmountCurveInverse(0.503f));
    EXPECT_NEAR(r.block.Stored(kAmountFmSequencer), AmountCurveInverse(0.5f), 1e-6f);
    EXPECT_NEAR(r.sink.Last(kCmdSequencer)->amount1, 0.5f, 1e-6f);

    // The filter's FM 1 snaps to the tuned point while normalled.
    r.setting.SetParameter(kAmountFm1Filter, AmountCurveInverse(0.1115f));
    // The stored position stands for 0.11111 while the command carries 0.1111111. EXPECT_FLOAT_EQ
    // allows a difference of only 4 ULPs, so one constant cannot replace the other.
    EXPECT_FLOAT_EQ(r.block.Stored(kAmountFm1Filter), AmountCurveInverse(0.11111f));
    EXPECT_FLOAT_EQ(r.sink.Last(kCmdFilterModulation)->amount1, 0.1111111f);
    // Choosing a source, here 12 - 2 = 10, ends the normalled state, so the same 0.1115 is now
    // kept as it is.
    r.setting.SetParameter(kInFm1Filter, 12.0f / 64.0f);
    r.setting.SetParameter(kAmountFm1Filter, AmountCurveInverse(0.1115f));
    EXPECT_NEAR(AmountCurve(r.block.Stored(kAmountFm1Filter)), 0.1115f, 1e-6f);
}

TEST(ZephonSetting, ControlsTooltipAndLoading)
{
    Rig r;
    // TOOLTIP_UPDATE names a parameter by its identifier.
    r.setting.SetParameter(kResonanceFilter, 0.5f);
    // The value is the identifier itself, not a normalised position; 26 is the filter resonance
    // set just before.
    r.setting.SetParameter(kTooltipUpdate, 26.0f);
    EXPECT_STREQ(r.setting.TooltipText(), "0.10");
    EXPECT_EQ(r.setting.TooltipCount(), 1u);
    // Invalid identifiers and parameters without a text publish nothing.
    for (float bad : {-1.0f, 298.0f, 1e9f, 254.0f, 262.0f})
        r.setting.SetParameter(kTooltipUpdate, bad);
    // The count shows that nothing new was published, the text that the earlier one was not wiped.
    EXPECT_EQ(r.setting.TooltipCount(), 1u);
    EXPECT_STREQ(r.setting.TooltipText(), "0.10");

    // Only exactly 1.0 sets the loading flag; clearing it resets the sequencer.
    r.setting.SetParameter(295, 0.999f);
    EXPECT_FALSE(r.setting.PresetLoading());
    r.setting.SetParameter(295, 1.0f);
    EXPECT_TRUE(r.setting.PresetLoading());
    EXPECT_EQ(r.sink.panics, 1);
    r.setting.SetParameter(92, 0.75f);
    EXPECT_EQ(r.sink.Last(kCmdSequencerStepValue)->mode, 1);
    // 0.75 is sent as 0.5, which is 2 * 0.75 - 1: step values are centred on zero.
    EXPECT_FLOAT_EQ(r.sink.Last(kCmdSequencerStepValue)->stepValue, 0.5f);
    // Cleared so that a reset found below can only come from lowering the flag.
    r.sink.sent.clear();
    r.setting.SetParameter(295, 0.0f);
    EXPECT_FALSE(r.setting.PresetLoading());
    EXPECT_NE(r.sink.Last(kCmdSequencerReset), nullptr);

    // NaN is refused and changes nothing; out-of-range values are held.
    r.sink.sent.clear();
    EXPECT_FALSE(r.setting.SetParameter(kVolumeGeneral, NAN));
    EXPECT_TRUE(r.sink.sent.empty());
    EXPECT_EQ(r.block.Stored(kVolumeGeneral), 0.5f);
    // 3.0 is held at 1.0, the last position, which gives 64 - 2 = 62.
    r.setting.SetParameter(kInFm1Osc1, 3.0f);
    EXPECT_EQ(r.block.Stored(kInFm1Osc1), 62.0f);
    EXPECT_EQ(r.patch.source[0], 62);

    // The curves go to their LFOs.
    r.setting.SetParameter(258, 0.0f);
    EXPECT_EQ(r.sink.curve, 2);
}

TEST(ZephonSetting, ATempoChangeResendsTheSynchronisedModules)
{
    Rig r;
    r.setting.SetParameter(kSynchroLfo, 1.0f);
    r.sink.sent.clear();
    // 400 is held at 350 and still counts as a change. The comparison uses the held value, which
    // is why 350 is refused afterwards and -5, held at 1, is accepted.
    EXPECT_TRUE(r.setting.FollowTempo(400.0f));
    EXPECT_EQ(r.setting.Tempo(), 350.0f);
    // The sample and hold (synced by default), four generators, LFO (and its
    // vibrato depth), sequencer and delay and chorus.
    for (int32_t code : {kCmdSampleHold, kCmdTracking, kCmdLfo, kCmdSequencer, kCmdDelay})
        EXPECT_NE(r.sink.Last(code), nullptr) << code;
    EXPECT_EQ(r.sink.Last(kCmdSampleHold)->tempo, 350.0f);
    EXPECT_EQ(r.sink.Last(kCmdLfo)->tempo, 350.0f);
    EXPECT_EQ(r.sink.Last(kCmdLfo)->syncOn, 1);
    // The same tempo again sends nothing; a tempo below 1 holds at 1.
    r.sink.sent.clear();
    EXPECT_FALSE(r.setting.FollowTempo(350.0f));
    EXPECT_FALSE(r.setting.FollowTempo(NAN));
    EXPECT_TRUE(r.sink.sent.empty());
    EXPECT_TRUE(r.setting.FollowTempo(-5.0f));
    EXPECT_EQ(r.setting.Tempo(), 1.0f);
}

TEST(ZephonSetting, ApplyingTheDefaultBlockWiresTheNormalledPatch)
{
    Rig r;
    r.ApplyAll();
    // Normalled inputs take their source where their level is up; a level at
    // zero leaves the input open (oscillator 1's FM 2, the filter's audio 1).
    struct Row {
        int32_t input;
        int32_t source;
    };
    // All inputs start at -1 in the fake patch, so a -1 row passes if the input was never
    // connected or was disconnected again.
    const Row rows[] = {{0, 54}, {1, -1}, {19, 3},  {18, -1}, {23, -1}, {28, 15}, {31, 16}, {34, 18},
                        {37, 39}, {46, -1}, {59, 54}, {60, 44},  {5, -1},  {69, -1}, {4, -1}};
    for (const auto& row : rows)
        EXPECT_EQ(r.patch.source[row.input], row.source) << row.input;
    // The default block fires the envelopes from the sample-and-hold clock.
    EXPECT_EQ(r.patch.source[26], 28);
    EXPECT_EQ(r.patch.source[27], 28);
    // At 1 the keyboard fires the envelopes, so both trigger inputs move from source 28 to 57.
    r.setting.SetParameter(kChoixTriggEnveloppes, 1.0f);
    EXPECT_EQ(r.patch.source[26], 57);
    EXPECT_EQ(r.patch.source[27], 57);

    // Re-sending every stored value keeps the block byte for byte.
    uint64_t size = kStateSize;
    std::vector<unsigned char> before(kStateSize), after(kStateSize);
    ASSERT_TRUE(r.block.GetState(before.data(), &size));
    // Holds only if Normalised exactly undoes the scaling of SetParameter and a snapped value
    // snaps to itself; drift in a single float would break the comparison.
    r.ApplyAll();
    ASSERT_TRUE(r.block.GetState(after.data(), &size));
    EXPECT_EQ(before, after);
}

#include <memory>

#include "ToneMeasure.h"

namespace {

// The engine and its modules set up as the processor does, every parameter
// of the default block sent once.
struct EngineRig {
    std::unique_ptr<ZephonEngine> engine = std::make_unique<ZephonEngine>();
    std::unique_ptr<ZephonModules> modules = std::make_unique<ZephonModules>();
    ZephonParamBlock block;
    ZephonCommand command;
    std::unique_ptr<EngineCommandSink> sink;
    std::unique_ptr<EngineCablePatch> patch;
    std::unique_ptr<ZephonSetting> setting;
    float left[44] = {}, right[44] = {};

    // The order matters: the engine is initialised before the modules are prepared on it, the
    // sample rate is set before any parameter is sent, and the sink and patch exist before the
    // setting that uses them. EXPECT is used because ASSERT cannot return from a constructor, so a
    // failure is recorded and construction continues.
    EngineRig()
    {
        EXPECT_EQ(engine->Init(command), 0);
        EXPECT_EQ(modules->Prepare(*engine), 0);
        command.sampleRate = 44100.0f;
        engine->HandleMessage(command, kCmdSampleRate);
        sink = std::make_unique<EngineCommandSink>(*engine, *modules);
        patch = std::make_unique<EngineCablePatch>(*engine);
        setting = std::make_unique<ZephonSetting>(block, command, *sink, *patch);
        for (uint32_t id = 0; id <= 292; ++id)
            setting->SetParameter(id, block.Normalised(id));
    }
    ~EngineRig()
    {
        // The modules were prepared on the engine, so they go before it is freed.
        modules.reset();
        engine->Free();
    }
    // Renders whole blocks of 44 samples and returns the left channel. The count is rounded down:
    // 0.1 s is 4410 / 44 = 100 blocks, or 4400 samples.
    std::vector<float> Take(double seconds)
    {
        std::vector<float> out;
        for (int b = 0; b < static_cast<int>(44100.0 * seconds / 44.0); ++b) {
            std::memset(left, 0, sizeof(left));
            std::memset(right, 0, sizeof(right));
            engine->Render(nullptr, left, right);
            out.insert(out.end(), left, left + 44);
        }
        return out;
    }
    // Goes straight to the engine, past the setting object, and reuses the shared command; fields
    // other than these three keep their last values.
    void Note(int32_t key, int32_t velocity, bool on)
    {
        command.mode = on ? kNoteOn : kNoteOff;
        command.key = key;
        command.velocity = velocity;
        engine->HandleMessage(command, kCmdNote);
    }
};

float PeakOf(const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::fmax(p, std::fabs(v));
    return p;
}

double MagnitudeAt(const std::vector<float>& x, double f)
{
    return Norvane::Test::HannMagnitude(x.data(), x.size(), 44100.0, f);
}

// The search is given the expected frequency, so the test also compares the level an octave lower
// to settle which octave is sounding.
double PitchOf(const std::vector<float>& x, double expected)
{
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x.data(), x.size(), 44100.0, f); };
    return Norvane::Test::StrongestFrequency(score, expected, 50.0, 1.002, 30);
}

} // namespace

TEST(ZephonSetting, TheSettingsPlayInTuneThroughTheEngine)
{
    EngineRig r;
    // Keyboard trigger, no vibrato: silent before any note.
    r.setting->SetParameter(kChoixTriggEnveloppes, 1.0f);
    r.setting->SetParameter(83, 0.0f); // DEPTH_VIBRATO
    // Rendered and thrown away, so the silence is measured after the parameter changes have
    // settled.
    r.Take(0.2);
    EXPECT_LT(PeakOf(r.Take(0.2)), 1e-4f);

    // The default range sounds an octave below the key.
    r.Note(69, 100, true);
    r.Take(0.1);
    const std::vector<float> low = r.Take(0.5);
    EXPECT_GT(PeakOf(low), 1e-3f);
    EXPECT_NEAR(PitchOf(low, 220.0), 220.0, 0.5);
    // If 220 Hz were only the second harmonic of a 110 Hz tone, a strong component at 110 would
    // show here.
    EXPECT_LT(MagnitudeAt(low, 110.0), 0.1 * MagnitudeAt(low, 220.0));
    r.Note(69, 0, false);
    // Leaves half a second for the release, so the first note does not leak into the next
    // measurement.
    r.Take(0.5);

    // The tuned range plays A4 at 440 Hz.
    r.setting->SetParameter(kRangeOsc1, 0.7f);
    r.Note(69, 100, true);
    r.Take(0.1);
    const std::vector<float> a4 = r.Take(0.5);
    EXPECT_GT(PeakOf(a4), 1e-3f);
    // The tolerance doubles with the pitch: 0.5 in 220 and 1.0 in 440 are both about 4 cents.
    EXPECT_NEAR(PitchOf(a4, 440.0), 440.0, 1.0);
    // The fundamental, not a harmonic of the octave below.
    EXPECT_LT(MagnitudeAt(a4, 220.0), 0.1 * MagnitudeAt(a4, 440.0));
}

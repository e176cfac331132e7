// The reed piano's processor: identity and interface, the engine messages,
// notes through the velocity curve, the effect rack's paths and inserts,
// the state, the output parameters and the real-time block path.
#include "BrisantProcessor.h"
#include "BrisantSoftwareAudioKernel.h"
#include "EngineJournalReader.h"
#include "ProcessorRig.h"
#include "RealTimeGuard.h"
#include "Resources.h"
#include "SilentStage.h"
#include "ToneMeasure.h"
#include "VleMessageBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Norvane::Processor;
using Norvane::Reed::BrisantProcessor;
using Norvane::Reed::BrisantProcessorFactory;
using Norvane::Reed::BrisantSoftwareAudioKernel;

namespace {

using pvtest::FindId;
using pvtest::Note;
using pvtest::Play;
using pvtest::Render;

const std::string kEngineLibrary = std::string(PV_MODEL_ENGINE_DIR) + "/x64/vw64.so";

// The engine's folder joins the search list for the rest of the process
// (the test without an engine runs first).
struct EngineFolder {
    EngineFolder()
    {
        Norvane::Resources::GetInstance().AddNewResourcesPath(PV_MODEL_ENGINE_DIR,
                                                              Norvane::Resources::PathPlacement::kAppend);
    }
};

// The stand-in engine's call journal.
struct Journal : Norvane::ModelEngine::EngineJournalReader {
    Journal() : EngineJournalReader(kEngineLibrary) {}
};

uint32_t Word(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The position of step `index` of a stepped parameter with `steps` steps.
float Step(int index, int steps)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(steps);
}

// A rising straight velocity curve, and no pedal, which sends the gain.
void MakeAudible(IProcessor_V3& p)
{
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Nb Points"), Step(2, 6)));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Point 1 Y"), 0.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Point 2 Y"), 1.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Point 2 X"), 1.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "FX in slot 1"), 0.0f));
}

double Peak(const std::vector<float>& x, size_t from = 0)
{
    double peak = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(double(x[i])));
    return peak;
}

double Pitch(const std::vector<float>& x, size_t from, size_t n, double rate, double around)
{
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x.data() + from, n, rate, f); };
    return Norvane::Test::StrongestFrequency(score, around, 100.0, 1.002, 40);
}

// A processor set up at a rate and made audible, its settings run.
struct Audible {
    BrisantProcessor p;
    float rate;
    explicit Audible(float r = 48000.0f) : rate(r)
    {
        p.Initialize(nullptr, false);
        p.Setup(&rate);
        MakeAudible(p);
        Play(p, rate, 9600);
    }
    BrisantSoftwareAudioKernel& K() { return *p.Kernel(); }
};

class BrisantProcessorTest : public ::testing::Test {
  protected:
    EngineFolder folder;
};

} // namespace

// Declared first: it must run before any test adds the engine's folder.
TEST(BrisantWithoutEngine, AnswersAndRendersSilence)
{
    BrisantProcessor p;
    EXPECT_FALSE(p.HasEngine());
    p.Initialize(nullptr, false);
    float rate = 44100.0f;
    EXPECT_TRUE(p.Setup(&rate));
    MakeAudible(p);
    Render r = Play(p, rate, 4410, {Note(0x90, 60, 127)});
    // Only the modules' anti-denormal offsets remain.
    EXPECT_LT(Peak(r.left), 1e-12);
    EXPECT_LT(Peak(r.right), 1e-12);
    uint64_t size = 0;
    EXPECT_TRUE(p.GetState(nullptr, &size));
    EXPECT_EQ(size, 1084u);
}

TEST_F(BrisantProcessorTest, FactoryIdentityAndInterface)
{
    BrisantProcessorFactory factory;
    EXPECT_STREQ(factory.mVersion, "?.?.?");
    EXPECT_STREQ(factory.mVendor, "Norvane");
    EXPECT_STREQ(factory.mName, "Brisant");
    EXPECT_EQ(factory.GetVersion(), 3u);
    std::unique_ptr<IProcessor_V3> p(static_cast<IProcessor_V3*>(factory.CreateProcessor()));
    ASSERT_TRUE(p);
    EXPECT_TRUE(static_cast<BrisantProcessor*>(p.get())->HasEngine());
    EXPECT_TRUE(p->Initialize(nullptr, false));
    EXPECT_EQ(p->GetParameterCount(), 263u);
    EXPECT_EQ(p->GetBlockSize(44100.0f), 32u);
    uint64_t size = 0;
    EXPECT_TRUE(p->GetState(nullptr, &size));
    EXPECT_EQ(size, 1084u);
    ParamInfo info;
    ASSERT_TRUE(p->GetParameterInfo(262, &info));
    EXPECT_STREQ(info.mName, "NoteColor128");

    // Every slot refuses the id past the table.
    float v = 0.0f;
    uint32_t bytes = 4;
    EXPECT_FALSE(p->GetParameterInfo(263, &info));
    EXPECT_FALSE(p->SetParameter(263, 0.5f));
    EXPECT_FALSE(p->GetParameter(263, &v));
    EXPECT_FALSE(p->SetParameterData(263, &v, &bytes));
    EXPECT_FALSE(p->GetParameterData(263, &v, &bytes));
    // NaN positions are refused.
    EXPECT_FALSE(p->SetParameter(0, std::nanf("")));

    // States: a short buffer, the tine piano's size, a truncated chunk and
    // a block announcing more than 100,000 bytes are refused.
    std::vector<uint8_t> state(1084);
    size = state.size();
    ASSERT_TRUE(p->GetState(state.data(), &size));
    std::vector<uint8_t> shortBuffer(100);
    size = shortBuffer.size();
    EXPECT_FALSE(p->GetState(shortBuffer.data(), &size));
    std::vector<uint8_t> tine(972, 0);
    const uint32_t tineHeads[4] = {1, 352, 2, 588};
    std::memcpy(tine.data() + 16, &tineHeads[0], 8);
    std::memcpy(tine.data() + 24 + 352, &tineHeads[2], 8);
    EXPECT_FALSE(p->SetState(tine.data(), tine.size()));
    EXPECT_FALSE(p->SetState(state.data(), 600));
    std::vector<uint8_t> huge = state;
    const uint32_t tooLong = 100004;
    std::memcpy(huge.data() + 20, &tooLong, 4);
    EXPECT_FALSE(p->SetState(huge.data(), huge.size()));
    EXPECT_TRUE(p->SetState(state.data(), state.size()));
}

// The engine's calls in order: construction, Setup, the kernel parameters
// that reach the engine or do not, and destruction.
TEST_F(BrisantProcessorTest, EngineMessages)
{
    Journal journal;
    ASSERT_TRUE(journal.read) << kEngineLibrary;
    auto p = std::make_unique<BrisantProcessor>();
    std::vector<VleJournalRecord> r = journal.Take();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].mCode, Norvane::kVleRegisterHost);
    EXPECT_STREQ(r[0].mName, "Brisant V");
    EXPECT_EQ(r[0].mInts[0], 1);
    EXPECT_EQ(r[0].mInts[1], 36);
    EXPECT_EQ(r[0].mInts[2], 60);
    EXPECT_EQ(r[1].mCode, Norvane::kVleLoadResource);
    EXPECT_EQ(r[1].mBlobSize, 465736);
    EXPECT_EQ(r[2].mCode, Norvane::kVleCreateInstance);
    EXPECT_EQ(r[3].mCode, Norvane::kVleLoadPreset);
    EXPECT_EQ(r[3].mBlobSize, 2059);
    EXPECT_EQ(r[3].mInts[1], 0);
    EXPECT_EQ(r[4].mCode, Norvane::kVleSetParameter);
    EXPECT_EQ(r[4].mInts[0], 13);
    EXPECT_EQ(r[4].mValue, 1.0f);

    float rate = 48000.0f;
    p->Setup(&rate);
    r = journal.Take();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].mCode, Norvane::kVleSetParameter);
    EXPECT_EQ(r[0].mInts[0], 33);
    EXPECT_EQ(r[0].mValue, 48000.0f);
    EXPECT_EQ(r[1].mCode, Norvane::kVleSetAudioFormat);
    const int32_t format[5] = {48000, 2, 1, 32, 32};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r[1].mInts[i], format[i]) << i;
    // The same rate again sends nothing.
    p->Setup(&rate);
    EXPECT_TRUE(journal.Take().empty());

    BrisantSoftwareAudioKernel& k = *p->Kernel();
    EXPECT_EQ(k.KernelParameter(34, 9), 0);
    EXPECT_TRUE(journal.Take().empty());
    EXPECT_EQ(k.KernelParameter(34, 3), 0);
    r = journal.Take();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].mCode, Norvane::kVleLoadPreset);
    EXPECT_EQ(r[0].mBlobSize, 4136);
    EXPECT_EQ(r[0].mInts[1], 1);
    for (uint32_t on : {Word(1.0f), 1u}) {
        k.KernelParameter(19, on);
        r = journal.Take();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].mInts[0], 14);
        EXPECT_EQ(r[0].mValue, 1.0f);
    }
    // A table of direct engine parameters.
    const struct {
        uint32_t id;
        int32_t engine;
    } direct[] = {{0, 5}, {7, 6}, {15, 0}, {16, 4}, {18, 34}, {20, 15}, {23, 18}};
    for (const auto& d : direct) {
        k.KernelParameter(d.id, Word(0.25f));
        r = journal.Take();
        ASSERT_EQ(r.size(), 1u) << d.id;
        EXPECT_EQ(r[0].mInts[0], d.engine) << d.id;
        EXPECT_EQ(r[0].mValue, 0.25f) << d.id;
    }
    EXPECT_EQ(k.KernelParameter(62, 0), -1);

    p.reset();
    r = journal.Take();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].mCode, Norvane::kVleReleaseAll);
    EXPECT_EQ(r[1].mCode, Norvane::kVleDestroyInstance);
}

// The program answers the rack's instances for the slots the rack serves,
// so a rate change reaches them (the equaliser's bands take the new rate).
TEST_F(BrisantProcessorTest, RateChangesReachTheRacksModules)
{
    Audible a(44100.0f);
    BrisantSoftwareAudioKernel& k = a.K();
    auto& m = k.Rack().Modules().Instances();
    Norvane::Program& program = k.MainProgram();
    EXPECT_EQ(program.GetModuleAtSlot(13), static_cast<void*>(&m.flanger));
    EXPECT_EQ(program.GetModuleAtSlot(17), static_cast<void*>(&m.equaliser));
    EXPECT_EQ(program.GetModuleAtSlot(2), static_cast<void*>(&m.plate));
    for (uint32_t slot : {0u, 8u, 10u})
        EXPECT_EQ(k.GetModuleAtSlot(slot), nullptr) << slot;
    EXPECT_FLOAT_EQ(m.equaliser.bands[0].inverseRate, 1.0f / 44100.0f);
    float rate = 96000.0f;
    a.p.Setup(&rate);
    EXPECT_FLOAT_EQ(m.equaliser.bands[0].inverseRate, 1.0f / 96000.0f);
    rate = 48000.0f;
    a.p.Setup(&rate);
    EXPECT_FLOAT_EQ(k.Globals().blocksPerSecond, 1500.0f);
    EXPECT_FLOAT_EQ(m.equaliser.bands[9].inverseRate, 1.0f / 48000.0f);
}

// Silent with the construction values; with a rising curve and the gain
// that "FX in slot 1" sends, note 69 sounds at 440 Hz on both channels, and
// the gain ramps by 1 % of the remaining distance per sample.
TEST_F(BrisantProcessorTest, SilentByDefaultThenInTune)
{
    BrisantProcessor p;
    p.Initialize(nullptr, false);
    float rate = 48000.0f;
    p.Setup(&rate);
    Render quiet = Play(p, rate, 24000, {Note(0x90, 69, 127)});
    EXPECT_EQ(Peak(quiet.left), 0.0);
    EXPECT_EQ(p.NoteNotices(), 1u);
    Play(p, rate, 4800, {Note(0x80, 69, 0)});

    MakeAudible(p);
    EXPECT_EQ(p.Kernel()->Rack().Gain(), 0.0f);
    Play(p, rate, 32);
    const float target = std::pow(10.0f, 0.05f);
    EXPECT_FLOAT_EQ(p.Kernel()->Rack().GainTarget(), target);
    EXPECT_NEAR(p.Kernel()->Rack().Gain(), target * (1.0 - std::pow(0.99, 32)), 1e-4);
    EXPECT_EQ(p.Kernel()->CurveCount(), 2);
    Play(p, rate, 9600);
    Render tone = Play(p, rate, 48000, {Note(0x90, 69, 127)});
    ASSERT_GT(Peak(tone.left), 0.01);
    EXPECT_LT(Peak(tone.left), 1.0);
    EXPECT_NEAR(Pitch(tone.left, 4800, 32768, rate, 440.0), 440.0, 1.0);
    EXPECT_NEAR(Pitch(tone.right, 4800, 32768, rate, 440.0), 440.0, 1.0);
}

TEST_F(BrisantProcessorTest, KeysAcrossTheKeyboardAreInTuneAndFollowVelocity)
{
    Audible a(44100.0f);
    for (int key : {33, 48, 60, 81, 96}) {
        const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        Render loud = Play(a.p, a.rate, 44100, {Note(0x90, static_cast<uint8_t>(key), 120)});
        Play(a.p, a.rate, 22050, {Note(0x80, static_cast<uint8_t>(key), 0)});
        Render soft = Play(a.p, a.rate, 44100, {Note(0x90, static_cast<uint8_t>(key), 30)});
        Play(a.p, a.rate, 22050, {Note(0x80, static_cast<uint8_t>(key), 0)});
        ASSERT_GT(Peak(loud.left), 0.001) << key;
        EXPECT_NEAR(Pitch(loud.left, 4410, 32768, a.rate, f), f, f * 0.0015) << key;
        EXPECT_GT(Peak(loud.left), 1.5 * Peak(soft.left)) << key;
    }
}

// The rack's routes, each against a reference processor with the same notes.
// The stand-in engine renders the same samples for the same calls.
TEST_F(BrisantProcessorTest, RackPathsAndInserts)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> reference, changed;
        bool equal; // the changed output equals the reference
        bool silent;
    };
    const uint32_t one = Word(1.0f);
    const std::vector<std::pair<uint32_t, uint32_t>> allWet = {{24, one}, {25, one}, {26, one}, {27, one},
                                                               {28, one}, {29, one}, {30, one}, {31, one}};
    auto with = [](std::vector<std::pair<uint32_t, uint32_t>> a, std::vector<std::pair<uint32_t, uint32_t>> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"inserts of type 0 pass whatever the wet targets", {}, allWet, true, false},
        {"types outside 0-8 pass like type 0",
         {},
         with(allWet, {{45, 9}, {46, 0xFFFFFFFFu}, {47, 100}, {48, 12}}),
         true,
         false},
        {"an overdrive insert changes the sound", {}, {{28, one}, {45, 6}}, false, false},
        {"a type named again in later inserts runs at the first only",
         {{26, one}, {45, 2}},
         {{46, 2}, {47, 2}, {48, 2}},
         true,
         false},
        {"a phaser named again after a flanger runs once, before it",
         {{25, one}, {26, one}, {45, 2}, {46, 1}},
         {{47, 2}},
         true,
         false},
        {"path 2 bypasses the plate reverb", {{49, 2}, {36, Word(0.5f)}, {44, Word(0.5f)}}, {{32, one}}, true, false},
        {"path 2 goes through the amp head", {}, {{49, 2}, {36, Word(0.5f)}, {44, Word(0.5f)}}, false, false},
        {"the plate reverb's mix changes path 0", {}, {{32, one}}, false, false},
        {"path 1 adds the rotary speaker", {}, {{49, 1}}, false, false},
        {"path 3 is silent", {}, {{49, 3}}, false, true},
    };
    for (const Case& c : cases) {
        Audible reference, changed;
        for (const auto& [id, word] : c.reference) {
            reference.K().KernelParameter(id, word);
            changed.K().KernelParameter(id, word);
        }
        for (const auto& [id, word] : c.changed)
            changed.K().KernelParameter(id, word);
        Play(reference.p, reference.rate, 3200);
        Play(changed.p, changed.rate, 3200);
        const std::vector<NorvaneMIDIPacket> chord = {Note(0x90, 57, 100), Note(0x90, 64, 100)};
        Render a = Play(reference.p, reference.rate, 24000, chord);
        Render b = Play(changed.p, changed.rate, 24000, chord);
        ASSERT_GT(Peak(a.left), 0.01) << c.what;
        if (c.silent) {
            EXPECT_EQ(Peak(b.left), 0.0) << c.what;
            EXPECT_EQ(Peak(b.right), 0.0) << c.what;
            continue;
        }
        double difference = 0.0;
        for (size_t i = 0; i < a.left.size(); ++i)
            difference = std::max(
                {difference, std::fabs(double(a.left[i]) - b.left[i]), std::fabs(double(a.right[i]) - b.right[i])});
        if (c.equal)
            EXPECT_EQ(difference, 0.0) << c.what;
        else
            EXPECT_GT(difference, 1e-3) << c.what;
    }
}

// Two instances playing the same notes, block by block in turn, give the
// same samples into the decay (the equaliser's anti-denormal noise was one
// state for the whole process: the instances drew from it in turn, and two
// renders of one state differed once the notes had died away).
TEST_F(BrisantProcessorTest, TwoInstancesRenderTheSameSamples)
{
    Audible a, b;
    const std::vector<NorvaneMIDIPacket> on = {Note(0x90, 57, 100), Note(0x90, 64, 100)};
    const std::vector<NorvaneMIDIPacket> off = {Note(0x80, 57, 0), Note(0x80, 64, 0)};
    int differing = 0;
    for (int block = 0; block < 4500; ++block) {
        const std::vector<NorvaneMIDIPacket>& midi = block == 0     ? on
                                                     : block == 400 ? off
                                                                    : std::vector<NorvaneMIDIPacket>{};
        Render x = Play(a.p, a.rate, 32, midi);
        Render y = Play(b.p, b.rate, 32, midi);
        for (int i = 0; i < 32; ++i)
            differing += (x.left[i] != y.left[i]) + (x.right[i] != y.right[i]);
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(BrisantProcessorTest, StateRoundTripRestoresEveryValue)
{
    BrisantProcessor a;
    a.Initialize(nullptr, false);
    std::vector<float> values(263);
    for (uint32_t id = 0; id < 263; ++id) {
        values[id] = static_cast<float>((id * 37) % 101) / 100.0f;
        a.SetParameter(id, values[id]);
    }
    uint64_t size = 1084;
    std::vector<uint8_t> state(size);
    ASSERT_TRUE(a.GetState(state.data(), &size));
    BrisantProcessor b;
    b.Initialize(nullptr, false);
    ASSERT_TRUE(b.SetState(state.data(), state.size()));
    for (uint32_t id = 0; id < 263; ++id) {
        float got = -1.0f;
        ASSERT_TRUE(b.GetParameter(id, &got));
        EXPECT_EQ(got, values[id]) << id;
    }
}

TEST_F(BrisantProcessorTest, OutputParametersPanicAndInternalReads)
{
    BrisantProcessor p;
    Norvane::Processor::ParameterPacket* list = nullptr;
    int32_t count = 0;
    EXPECT_FALSE(p.GetOutputParameters(&list, &count));
    uint32_t message[4] = {1u | 16u << 16, 0, Word(0.25f), Word(0.75f)};
    EXPECT_TRUE(p.ReceiveKernelMessage(reinterpret_cast<const uint8_t*>(message)));
    ASSERT_TRUE(p.GetOutputParameters(&list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].mId, 68u);
    EXPECT_EQ(list[0].mSampleOffset, 0);
    EXPECT_EQ(list[0].mValue, 0.25f);
    EXPECT_EQ(list[1].mId, 69u);
    EXPECT_EQ(list[1].mValue, 0.75f);
    EXPECT_FALSE(p.GetOutputParameters(&list, &count));
    message[0] = 2;
    EXPECT_THROW(p.ReceiveKernelMessage(reinterpret_cast<const uint8_t*>(message)), std::out_of_range);

    // Internal values read back as their first four bytes.
    EXPECT_TRUE(p.SetParameter(150, 0.375f));
    float v = 0.0f;
    ASSERT_TRUE(p.GetParameter(150, &v));
    EXPECT_EQ(v, 0.375f);
}

// The vocal filter in an insert slot reports its position through the
// kernel: the host gets parameters 68 and 69 once.
TEST_F(BrisantProcessorTest, VocalFilterReportsItsPosition)
{
    Audible a;
    Norvane::Processor::ParameterPacket* list = nullptr;
    int32_t count = 0;
    a.p.GetOutputParameters(&list, &count);
    a.p.SetParameter(FindId(a.p, "FX in slot 2"), Step(7, 9));
    a.p.SetParameter(FindId(a.p, "Vocal Filter"), 1.0f);
    Play(a.p, a.rate, 32 * 100, {Note(0x90, 60, 100)});
    ASSERT_TRUE(a.p.GetOutputParameters(&list, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[0].mId, 68u);
    EXPECT_EQ(list[1].mId, 69u);
    EXPECT_TRUE(std::isfinite(list[0].mValue) && std::isfinite(list[1].mValue));
    EXPECT_FALSE(a.p.GetOutputParameters(&list, &count));
}

// Panic stops the program's notes before the mapper sees the value.
TEST_F(BrisantProcessorTest, PanicAnswersAndKeepsPlaying)
{
    Audible a;
    EXPECT_TRUE(a.p.SetParameter(BrisantProcessor::kPanicId, 1.0f));
    Render r = Play(a.p, a.rate, 9600, {Note(0x90, 60, 100)});
    EXPECT_GT(Peak(r.left), 0.01);
}

// After Setup, blocks with notes, parameter changes and the whole rack (all
// inserts, plate, rotary, then the amp head) neither allocate, lock nor throw.
TEST_F(BrisantProcessorTest, BlocksAreRealTimeSafe)
{
    Audible a;
    for (int slot = 0; slot < 4; ++slot)
        a.K().KernelParameter(45 + static_cast<uint32_t>(slot), static_cast<uint32_t>(slot * 2 + 1));
    for (uint32_t id = 24; id <= 32; ++id)
        a.K().KernelParameter(id, Word(0.5f));
    const std::vector<NorvaneMIDIPacket> chord = {Note(0x90, 48, 100), Note(0x90, 55, 100), Note(0x90, 64, 100)};
    for (const NorvaneMIDIPacket& packet : chord)
        a.p.ProcessMidiEvent(&packet);
    std::vector<float> left(32), right(32);
    float* outs[2] = {left.data(), right.data()};
    ProcessData_V3 data{};
    data.mHeaderV3.mSampleRate = a.rate;
    data.mNumSamples = 32;
    data.mNumOutputs = 2;
    data.mOutputs = outs;
    const uint32_t path = FindId(a.p, "Output Signal Path");
    const uint32_t drive = FindId(a.p, "Guitar Amp Drive");
    Norvane::Test::RealTimeGuard guard;
    for (int b = 0; b < 3000; ++b) {
        if (b == 1000)
            a.p.SetParameter(path, Step(1, 3));
        if (b == 2000) {
            a.p.SetParameter(path, Step(2, 3));
            a.p.SetParameter(drive, 0.7f);
        }
        a.p.ProcessBlock(&data);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
    EXPECT_TRUE(std::isfinite(left[0]) && std::isfinite(right[31]));
}

// Every insert type, switched on with its controls at the ends of their
// ranges and in the middle, under a loud chord of half a second: the output
// stays finite and within the type's gains (a resonance's lift; the
// compressor's input and makeup gains, the overdrive's and the pitch-shift
// chorus's output levels, each up to their +12 or +20 dB), and whatever rings
// after the release (a resonance, the delay's echoes) dies away under
// -60 dBFS within 10 s. The phaser and the delay at full feedback used to
// ring for ever, and the pitch-shift chorus took its wet signal 6 dB above
// its output level.
TEST_F(BrisantProcessorTest, EveryInsertAtEveryValueStaysBoundedAndDiesAway)
{
    struct Type {
        int32_t type;
        const char* prefix; // of its controls
        const char* onOff;
        double mostGainDb; // over the dry chord
    };
    const Type types[] = {{1, "Flanger ", "Flanger", 12.0},
                          {2, "Phaser ", "Phaser", 12.0},
                          {3, "Chorus ", "Chorus", 12.0},
                          {4, "Delay ", "Delay", 12.0},
                          {5, "Compressor ", "Compressor", 24.0},
                          {6, "Overdrive ", "Overdrive", 20.0},
                          {7, "Vocal Filter ", "Vocal Filter", 12.0},
                          {8, "Pitch Chorus ", "Pitch-shift chorus", 20.0 + 1.0}};
    const std::vector<NorvaneMIDIPacket> chord = {Note(0x90, 48, 127), Note(0x90, 55, 127), Note(0x90, 64, 127),
                                                  Note(0x90, 84, 127)};
    const std::vector<NorvaneMIDIPacket> release = {Note(0x80, 48, 0), Note(0x80, 55, 0), Note(0x80, 64, 0),
                                                    Note(0x80, 84, 0)};
    double dry = 0.0;
    {
        Audible a;
        dry = Peak(Play(a.p, a.rate, 24000, chord).left);
    }
    for (const Type& t : types) {
        for (float value : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << t.onOff << " at " << value);
            Audible a;
            for (uint32_t id = 0; id < a.p.GetParameterCount(); ++id) {
                ParamInfo info;
                if (a.p.GetParameterInfo(id, &info) && std::strncmp(info.mName, t.prefix, std::strlen(t.prefix)) == 0 &&
                    !std::strstr(info.mName, "position"))
                    a.p.SetParameter(id, value);
            }
            ASSERT_TRUE(a.p.SetParameter(FindId(a.p, t.onOff), 1.0f));
            ASSERT_TRUE(a.p.SetParameter(FindId(a.p, "FX in slot 2"), Step(t.type, 9)));
            Play(a.p, a.rate, 64);
            const Render held = Play(a.p, a.rate, 24000, chord);
            const Render after = Play(a.p, a.rate, 15 * 48000, release);
            double peak = std::max(Peak(held.left), Peak(held.right));
            size_t lastLoud = 0;
            for (size_t i = 0; i < after.left.size(); ++i) {
                ASSERT_TRUE(std::isfinite(after.left[i]) && std::isfinite(after.right[i])) << i;
                const double m = std::max(std::fabs(double(after.left[i])), std::fabs(double(after.right[i])));
                peak = std::max(peak, m);
                if (m > 1e-3)
                    lastLoud = i;
            }
            EXPECT_LE(20.0 * std::log10(peak / dry), t.mostGainDb + 0.1);
            EXPECT_LT(lastLoud / 48000.0, 10.0) << "seconds of ringing";
        }
    }
}

// A value beyond the float range inside the rack (here a NaN handed in) gives
// one silent block and no more: the rack's memories start again, so the
// notes that follow sound.
TEST_F(BrisantProcessorTest, ANonFiniteBlockIsSilencedAndTheRackStartsAgain)
{
    Audible a;
    ASSERT_TRUE(a.p.SetParameter(FindId(a.p, "Flanger"), 1.0f));
    ASSERT_TRUE(a.p.SetParameter(FindId(a.p, "FX in slot 2"), Step(1, 9)));
    ASSERT_TRUE(a.p.SetParameter(FindId(a.p, "Reverb Mix"), 0.5f));
    Play(a.p, a.rate, 3200, {Note(0x90, 60, 100)});
    float in[32], outL[32], outR[32];
    std::fill(std::begin(in), std::end(in), 0.1f);
    in[7] = std::numeric_limits<float>::quiet_NaN();
    a.K().Rack().Process(in, in, outL, outR);
    EXPECT_EQ(a.K().Rack().NonFiniteBlocks(), 1u);
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(outL[i] == 0.0f && outR[i] == 0.0f) << i;
    const Render r = Play(a.p, a.rate, 9600, {Note(0x90, 64, 100)});
    for (size_t i = 0; i < r.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(r.left[i]) && std::isfinite(r.right[i])) << i;
    EXPECT_GT(Peak(r.left), 0.01);
    EXPECT_EQ(a.K().Rack().NonFiniteBlocks(), 1u);
}

// Every control of the engine that the content exposes changes the sound,
// each the way its name says: a key at velocity 100 held 0.3 s, the sustain
// pedal pressed and lifted after it, rendered with the control at its lowest
// and at its highest position.
TEST_F(BrisantProcessorTest, EngineControlsActAsTheirNamesSay)
{
    const float rate = 48000.0f;
    auto render = [&](const char* control, float position, int key) {
        Audible a(rate);
        EXPECT_TRUE(a.p.SetParameter(FindId(a.p, control), position));
        const uint32_t pedal = FindId(a.p, "Sustain Pedal");
        Play(a.p, rate, 3200);
        Render r = Play(a.p, rate, 14400, {Note(0x90, static_cast<uint8_t>(key), 100)});
        Render off = Play(a.p, rate, 2400, {Note(0x80, static_cast<uint8_t>(key), 0)});
        a.p.SetParameter(pedal, 1.0f);
        Render down = Play(a.p, rate, 4800);
        a.p.SetParameter(pedal, 0.0f);
        Render up = Play(a.p, rate, 4800);
        for (const Render* more : {&off, &down, &up})
            r.left.insert(r.left.end(), more->left.begin(), more->left.end());
        return r.left;
    };
    auto* rms = &Norvane::Test::WindowRms;
    auto* harmonic = &Norvane::Test::KeyHarmonic;
    auto* edge = &Norvane::Test::EdgeEnergy;
    struct Case {
        const char* control;
        int key;
        // Larger at the highest position than at the lowest.
        std::function<double(const std::vector<float>&)> grows;
    };
    const Case cases[] = {
        {"Pickup Distance", 60, [&](const auto& x) { return -rms(x, 0.04, 0.3); }},
        {"Pickup Axis", 60, [&](const auto& x) { return harmonic(x, 60, 2) / harmonic(x, 60, 1); }},
        {"Impedance", 60,
         [&](const auto& x) { return -(harmonic(x, 60, 9) + harmonic(x, 60, 11)) / harmonic(x, 60, 1); }},
        {"Octave Stretching", 84,
         [&](const auto& x) { return Pitch(x, 1920, 16384, 48000.0, 440.0 * std::exp2(15.0 / 12.0)); }},
        {"Hammer Noise", 48, [&](const auto& x) { return edge(x, 0.0, 0.004) / edge(x, 0.1, 0.104); }},
        {"Key Release Noise", 48, [&](const auto& x) { return rms(x, 0.30, 0.33); }},
        {"Sustain Pedal Noise", 48, [&](const auto& x) { return rms(x, 0.35, 0.40) + rms(x, 0.45, 0.50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const std::vector<float> low = render(c.control, 0.0f, c.key), high = render(c.control, 1.0f, c.key);
        double difference = 0.0;
        for (size_t i = 0; i < low.size(); ++i)
            difference = std::max(difference, std::fabs(double(low[i]) - high[i]));
        EXPECT_GT(20.0 * std::log10(std::max(difference, 1e-12)), -60.0);
        EXPECT_GT(c.grows(high), c.grows(low));
    }
    // Fully stretched, C6 stands more than 5 cents sharp.
    const double plain = Pitch(render("Octave Stretching", 0.0f, 84), 1920, 16384, 48000.0, 1046.5);
    const double stretched = Pitch(render("Octave Stretching", 1.0f, 84), 1920, 16384, 48000.0, 1046.5);
    EXPECT_NEAR(1200.0 * std::log2(plain / 1046.5), 0.0, 1.0);
    EXPECT_GT(1200.0 * std::log2(stretched / plain), 5.0);
}

// A harder hammer brightens the strike: over the first 100 ms of C4 the
// bands above 2 kHz stand at least 10 dB higher with "Hammer Hardness" at its
// top than at its bottom, in the default variation and in a soft one.
TEST_F(BrisantProcessorTest, AHarderHammerBrightensTheAttack)
{
    auto attack = [](int variation, float hardness) {
        Audible a;
        EXPECT_TRUE(a.p.SetParameter(FindId(a.p, "Brisant Variation"), Step(variation, 8)));
        EXPECT_TRUE(a.p.SetParameter(FindId(a.p, "Hammer Hardness"), hardness));
        Play(a.p, a.rate, 9600);
        const Render r = Play(a.p, a.rate, 14400, {Note(0x90, 60, 100)});
        const double high = Norvane::Test::HighPassedRms(r.left, 0.0, 0.1, 2000.0);
        return 20.0 * std::log10(std::max(high, 1e-12));
    };
    for (int variation : {0, 3}) {
        SCOPED_TRACE(variation);
        EXPECT_GT(attack(variation, 1.0f), attack(variation, 0.0f) + 10.0);
    }
}

// The pedal's thump is heard when it goes down and when it comes up, with
// no key held: above -60 dBFS with "Sustain Pedal Noise" at the top, and
// the 45 dB of its range (-20 to +25 dB) apart from the bottom.
TEST_F(BrisantProcessorTest, ThePedalNoiseSoundsAtItsPressAndFollowsItsLevel)
{
    double thumps[2][2] = {};
    for (int top = 0; top < 2; ++top) {
        Audible a;
        ASSERT_TRUE(a.p.SetParameter(FindId(a.p, "Sustain Pedal Noise"), top ? 1.0f : 0.0f));
        const uint32_t pedal = FindId(a.p, "Sustain Pedal");
        Play(a.p, a.rate, 4800);
        a.p.SetParameter(pedal, 1.0f);
        const Render down = Play(a.p, a.rate, 4800);
        a.p.SetParameter(pedal, 0.0f);
        const Render up = Play(a.p, a.rate, 4800);
        for (int i = 0; i < 2; ++i) {
            const Render& r = i ? up : down;
            thumps[top][i] = 20.0 * std::log10(std::max(std::max(Peak(r.left), Peak(r.right)), 1e-12));
        }
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i ? "up" : "down");
        EXPECT_GT(thumps[1][i], -60.0);
        EXPECT_NEAR(thumps[1][i] - thumps[0][i], 45.0, 3.0);
    }
}

// Only the factory leaves the built library.
TEST(BrisantLibrary, ExportsTheFactory)
{
    void* library = dlopen(PV_BRISANT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    using Entry = Norvane::Processor::IProcessorFactory* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, "GetProcessorFactory"));
    ASSERT_TRUE(entry);
    std::unique_ptr<Norvane::Processor::IProcessorFactory> factory(entry());
    EXPECT_STREQ(factory->mName, "Brisant");
    EXPECT_EQ(dlsym(library, "_ZN7Norvane4Reed16BrisantProcessorC1Ev"), nullptr);
}

// A note in the first block after the set-up sounds as the same note played
// half a second later: the rack's gain, the equaliser's bands, the inserts'
// levels and the amp head's controls start at their settings, not at rest.
TEST_F(BrisantProcessorTest, TheFirstBlocksNoteSoundsAsALaterOne)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
    };
    const Case cases[] = {
        {"equaliser", {{"63 Hz peak gain", 0.6f}, {"1 kHz peak gain", 0.7f}, {"8 kHz peak gain", 0.3f}}},
        {"chorus", {{"FX in slot 2", Step(3, 9)}, {"Chorus", 1.0f}, {"Chorus Mix", 0.5f}}},
        {"delay", {{"FX in slot 2", Step(4, 9)}, {"Delay", 1.0f}, {"Delay Mix", 0.3f}}},
        {"amp head", {{"Output Signal Path", Step(2, 3)}, {"Guitar Amp Drive", 0.6f}, {"Guitar Amp Volume", 0.3f}}},
    };
    auto firstFiftyMs = [](const Render& r) {
        double sum = 0.0;
        for (size_t i = 0; i < 2400; ++i)
            sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
        return 10.0 * std::log10(sum / 4800.0 + 1e-30);
    };
    for (const Case& c : cases) {
        double levels[2];
        for (int later = 0; later < 2; ++later) {
            BrisantProcessor p;
            p.Initialize(nullptr, false);
            float rate = 48000.0f;
            p.Setup(&rate);
            MakeAudible(p);
            for (const auto& [name, value] : c.settings)
                ASSERT_TRUE(p.SetParameter(FindId(p, name), value)) << name;
            if (later)
                Play(p, rate, 24000);
            levels[later] = firstFiftyMs(Play(p, rate, 4800, {Note(0x90, 60, 100)}));
        }
        EXPECT_GT(levels[1], -60.0) << c.what;
        EXPECT_NEAR(levels[0], levels[1], 0.3) << c.what;
    }
}

// The rack's stages skip their work while nothing sounds through them: each
// effect falls asleep once its input is silent and what it holds has died
// away, and when the next note comes it sounds sample for sample (within the
// silence floor) as on a twin whose stages never skip. A delay still holding
// an echo stays awake until the echo has sounded.
TEST_F(BrisantProcessorTest, SilentStagesSleepAndWakeAsIfTheyHadRun)
{
    using Rack = Norvane::Reed::EffectRack;
    using Settings = std::vector<std::pair<const char*, float>>;
    struct Case {
        const char* what;
        Settings settings;
        std::function<bool(const Rack&)> asleep;
        // Seconds after the note-off at which an echo still sounds (0: none).
        double echo = 0.0;
    };
    auto insert = [](int type, const char* on, Settings more) {
        Settings s{{"FX in slot 2", Step(type, 9)}, {on, 1.0f}};
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    auto slot = [](const Rack& r) { return r.InsertAsleep(0); };
    const Case cases[] = {
        {"equaliser and plate",
         {{"63 Hz peak gain", 0.6f}, {"8 kHz peak gain", 0.3f}, {"Reverb Mix", 0.3f}, {"Reverb Decay time", 0.6f}},
         [](const Rack& r) { return r.EqualiserAsleep() && r.PlateAsleep(); }},
        {"flanger", insert(1, "Flanger", {{"Flanger Resonance", 0.7f}}), slot},
        {"phaser", insert(2, "Phaser", {}), slot},
        {"chorus", insert(3, "Chorus", {{"Chorus Mix", 0.5f}, {"Chorus Delay", 0.2f}}), slot},
        {"delay",
         insert(4, "Delay",
                {{"Delay Mix", 0.5f},
                 {"Delay Feedback", 0.5f},
                 {"Delay Feedback tone", 0.5f},
                 {"Delay Delay time", 1.0f}}),
         slot, 2.5},
        {"compressor", insert(5, "Compressor", {}), slot},
        {"vocal filter", insert(7, "Vocal Filter", {{"Vocal Filter LFO", 1.0f}}), slot},
        {"pitch-shift chorus",
         insert(8, "Pitch-shift chorus", {{"Pitch Chorus Mix", 0.5f}, {"Pitch Chorus Output level", 0.7f}}), slot},
        {"rotary speaker",
         {{"Output Signal Path", Step(1, 3)}, {"Leslie Speed", Step(2, 3)}},
         [](const Rack& r) { return r.RotaryAsleep(); }},
        {"amp head",
         {{"Output Signal Path", Step(2, 3)},
          {"Guitar Amp Drive", 0.6f},
          {"Guitar Amp Volume", 0.5f},
          {"Guitar Amp Reverb", 0.3f}},
         [](const Rack& r) { return r.AmpHeadAsleep(); }},
    };
    constexpr int kNote = 24000, kRelease = 4800 * 50;
    for (const Case& c : cases) {
        Audible sleeping, twin;
        twin.K().Rack().SetSleeping(false);
        int firstAsleep = -1;
        std::vector<float> outs[2];
        for (int k = 0; k < 2; ++k) {
            Audible& a = k == 0 ? sleeping : twin;
            for (const auto& [name, value] : c.settings)
                ASSERT_TRUE(a.p.SetParameter(FindId(a.p, name), value)) << c.what << ": " << name;
            auto keep = [&](const Render& r) { outs[k].insert(outs[k].end(), r.left.begin(), r.left.end()); };
            keep(Play(a.p, a.rate, kNote, {Note(0x90, 60, 110)}));
            // The release in tenths of a second, noting when the stage slept.
            for (int at = 0; at < kRelease; at += 4800) {
                keep(Play(a.p, a.rate, 4800,
                          at == 0 ? std::vector{Note(0x80, 60, 0)} : std::vector<NorvaneMIDIPacket>{}));
                if (k == 0 && c.asleep(a.K().Rack()) && firstAsleep < 0)
                    firstAsleep = at + 4800;
            }
            keep(Play(a.p, a.rate, kNote, {Note(0x90, 64, 90)}));
        }
        double worst = 0.0;
        for (size_t i = 0; i < outs[0].size(); ++i)
            worst = std::max(worst, std::fabs(double(outs[0][i]) - outs[1][i]));
        EXPECT_LE(worst, Norvane::dsp::kSilenceFloor) << c.what;
        EXPECT_GT(Peak(outs[0], kNote + kRelease), 1e-3) << c.what << ": the note after the silence";
        if (c.echo > 0.0) {
            const size_t at = kNote + static_cast<size_t>(c.echo * 48000.0);
            const std::vector<float> echo(outs[0].begin() + at, outs[0].begin() + at + 48000);
            EXPECT_GT(Peak(echo), 1e-4) << c.what << ": the echo in flight";
            EXPECT_TRUE(firstAsleep < 0 || firstAsleep > int(at) + 48000) << c.what << ": asleep at " << firstAsleep;
        } else {
            EXPECT_GT(firstAsleep, 0) << c.what << ": never asleep after the first note";
        }
        // Asleep again after the second note has died away, echoes and all.
        Play(sleeping.p, sleeping.rate, 4800, {Note(0x80, 64, 0)});
        for (int second = 0; second < 30 && !c.asleep(sleeping.K().Rack()); ++second)
            Play(sleeping.p, sleeping.rate, 48000);
        EXPECT_TRUE(c.asleep(sleeping.K().Rack())) << c.what;
    }
}

// The tine piano's processor: identity, engine set-up, notes through the
// velocity curve, the kernel parameters and the effect chain.
#include "BrisantProcessor.h"
#include "BrisantSoftwareAudioKernel.h"
#include "EngineJournalReader.h"
#include "FxProcessor.h"
#include "ProcessorRig.h"
#include "RealTimeGuard.h"
#include "Resources.h"
#include "ToneMeasure.h"
#include "VleMessageBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using Norvane::BrisantSoftwareAudioKernel;
using Norvane::Corvell::FxProcessor;
using namespace Norvane::Processor;

namespace {

using pvtest::FindId;
using pvtest::Note;
using pvtest::Play;
using pvtest::Render;

// The processor's own front folder becomes the resources folder when it is
// built, so the engine's folder joins the search list (for the rest of the
// process: the test without an engine runs first).
struct EngineFolder {
    EngineFolder()
    {
        Norvane::Resources::GetInstance().AddNewResourcesPath(PV_MODEL_ENGINE_DIR,
                                                              Norvane::Resources::PathPlacement::kAppend);
    }
};

// A rising straight velocity curve, the volume pedal and the tone volume up.
void MakeAudible(IProcessor_V3& p)
{
    // Stepped positions: index = trunc(6 p), here 2 points.
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Nb Points"), 2.5f / 6.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Point 1 Y"), 0.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Point 2 Y"), 1.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Velocity Curve Point 2 X"), 1.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Volume pedal"), 1.0f));
    ASSERT_TRUE(p.SetParameter(FindId(p, "Tone Circuit Volume"), 1.0f));
}

double Peak(const std::vector<float>& x)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, std::fabs(double(v)));
    return peak;
}

double Pitch(const std::vector<float>& x, size_t from, size_t n, double rate, double around)
{
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x.data() + from, n, rate, f); };
    return Norvane::Test::StrongestFrequency(score, around, 100.0, 1.002, 40);
}

const std::string kEngineLibrary = std::string(PV_MODEL_ENGINE_DIR) + "/x64/vw64.so";

// The stand-in engine's call journal (renders not recorded).
struct Journal : Norvane::ModelEngine::EngineJournalReader {
    Journal() : EngineJournalReader(kEngineLibrary) {}
};

// A call as the tests expect it: the code and its first integer field
// (index, rate or note; -1 when not checked).
struct Call {
    int32_t code;
    int32_t first = -1;
};

void ExpectCalls(const std::vector<VleJournalRecord>& r, const std::vector<Call>& expected, const char* what)
{
    ASSERT_EQ(r.size(), expected.size()) << what;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].mCode, expected[i].code) << what << " #" << i;
        if (expected[i].first >= 0) {
            EXPECT_EQ(r[i].mInts[0], expected[i].first) << what << " #" << i;
        }
    }
}

uint32_t Word(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

class CorvellProcessor : public ::testing::Test {
  protected:
    EngineFolder folder;
};

} // namespace

// Declared first: it must run before any test adds the engine's folder.
TEST(CorvellWithoutEngine, AnswersAndRendersSilence)
{
    BrisantProcessor p;
    EXPECT_FALSE(p.HasEngine());
    p.Initialize(nullptr, false);
    float rate = 44100.0f;
    EXPECT_TRUE(p.Setup(&rate));
    MakeAudible(p);
    Render r = Play(p, rate, 4410, {Note(0x90, 60, 127)});
    EXPECT_EQ(Peak(r.left), 0.0);
    uint64_t size = 0;
    EXPECT_TRUE(p.GetState(nullptr, &size));
    EXPECT_EQ(size, 972u);
}

TEST_F(CorvellProcessor, FactoryIdentityAndInterface)
{
    BrisantProcessorFactory a, b;
    EXPECT_STREQ(a.mVersion, "?.?.?");
    EXPECT_STREQ(a.mVendor, "Norvane");
    EXPECT_STREQ(a.mName, "Brisant");
    EXPECT_STREQ(b.mName, "Brisant");
    EXPECT_EQ(a.GetVersion(), 3u);
    std::unique_ptr<IProcessor_V3> p(static_cast<IProcessor_V3*>(a.CreateProcessor()));
    ASSERT_TRUE(p);
    EXPECT_TRUE(static_cast<BrisantProcessor*>(p.get())->HasEngine());
    EXPECT_EQ(p->GetParameterCount(), 235u);
    EXPECT_EQ(p->GetBlockSize(44100.0f), 32u);
    uint64_t size = 0;
    EXPECT_TRUE(p->GetState(nullptr, &size));
    EXPECT_EQ(size, 972u);
    ParamInfo info;
    EXPECT_FALSE(p->GetParameterInfo(235, &info));
    float v = 0.0f;
    EXPECT_FALSE(p->SetParameter(235, 0.5f));
    EXPECT_FALSE(p->GetParameter(235, &v));
    std::vector<uint8_t> shortBuffer(100);
    size = shortBuffer.size();
    EXPECT_FALSE(p->GetState(shortBuffer.data(), &size));
}

// The engine's calls in order: construction (registration, the two packs,
// the instance, the default preset and the 46 parameters read back), Setup
// at a range of rates, a preset change, the notes of the curve and
// destruction.
TEST_F(CorvellProcessor, EngineMessagesInOrder)
{
    using namespace Norvane;
    Journal journal;
    ASSERT_TRUE(journal.read) << kEngineLibrary;
    auto p = std::make_unique<BrisantProcessor>();
    std::vector<VleJournalRecord> r = journal.Take();
    ASSERT_EQ(r.size(), 5u + 46u);
    EXPECT_EQ(r[0].mCode, kVleRegisterHost);
    EXPECT_STREQ(r[0].mName, "Corvell V");
    EXPECT_EQ(r[0].mInts[0], 4);
    EXPECT_EQ(r[0].mInts[1], 46);
    EXPECT_EQ(r[0].mInts[2], 60);
    EXPECT_EQ(r[1].mCode, kVleLoadResource);
    EXPECT_EQ(r[1].mBlobSize, 133318);
    EXPECT_EQ(r[2].mCode, kVleLoadResource);
    EXPECT_EQ(r[2].mBlobSize, 285382);
    EXPECT_EQ(r[3].mCode, kVleCreateInstance);
    EXPECT_EQ(r[4].mCode, kVleLoadPreset);
    EXPECT_EQ(r[4].mBlobSize, 10662);
    EXPECT_EQ(r[4].mInts[1], 0);
    for (int i = 0; i < 46; ++i) {
        EXPECT_EQ(r[5 + i].mCode, kVleGetParameter) << i;
        EXPECT_EQ(r[5 + i].mInts[0], i);
        EXPECT_EQ(r[5 + i].mInts[1], 0) << i;
    }

    // Setup: the kernel's rate (engine parameter 43), then the engine stopped
    // when it runs at another rate, then the format. A rate whose whole part
    // differs from it (44100.5) restarts the engine every time.
    const struct {
        float rate;
        std::vector<Call> calls;
    } setups[] = {
        {8000.0f, {{kVleSetParameter, 43}, {kVleSetAudioFormat, 11025}}},
        {8000.0f, {}},
        {48000.0f, {{kVleSetParameter, 43}, {kVleStop}, {kVleSetAudioFormat, 48000}}},
        {48000.0f, {}},
        {250000.0f, {{kVleSetParameter, 43}, {kVleStop}, {kVleSetAudioFormat, 192000}}},
        {44100.5f, {{kVleSetParameter, 43}, {kVleStop}, {kVleSetAudioFormat, 44100}}},
        {44100.5f, {{kVleStop}, {kVleSetAudioFormat, 44100}}},
    };
    for (const auto& s : setups) {
        float rate = s.rate;
        EXPECT_TRUE(p->Setup(&rate));
        r = journal.Take();
        const std::string what = "Setup " + std::to_string(s.rate);
        ExpectCalls(r, s.calls, what.c_str());
        for (const VleJournalRecord& record : r) {
            if (record.mCode == kVleSetParameter) {
                EXPECT_EQ(record.mValue, std::min(std::max(s.rate, 11025.0f), 192000.0f)) << what;
            }
            if (record.mCode == kVleSetAudioFormat) {
                EXPECT_EQ(record.mInts[1], 2) << what;
                EXPECT_EQ(record.mInts[2], 0) << what;
                EXPECT_EQ(record.mInts[3], 0) << what;
                EXPECT_EQ(record.mInts[4], 32) << what;
            }
        }
    }

    // Kernel parameter 65: the blob, then the 15 cached values in their
    // order, among them one the kernel set since (engine 29 from id 3). An
    // index outside the blobs loads nothing and still refreshes.
    BrisantSoftwareAudioKernel& k = *p->Kernel();
    k.KernelParameter(3, Word(0.375f));
    ExpectCalls(journal.Take(), {{kVleSetParameter, 29}}, "id 3");
    const int32_t refreshed[15] = {29, 28, 10, 30, 33, 9, 23, 24, 25, 27, 18, 20, 21, 19, 17};
    for (uint32_t index : {4u, 9u}) {
        EXPECT_EQ(k.KernelParameter(65, index), 0);
        r = journal.Take();
        const size_t first = index == 4 ? 1 : 0;
        ASSERT_EQ(r.size(), first + 15) << index;
        if (first) {
            EXPECT_EQ(r[0].mCode, kVleLoadPreset);
            EXPECT_EQ(r[0].mBlobSize, 10662);
            EXPECT_EQ(r[0].mInts[1], 0);
        }
        for (int i = 0; i < 15; ++i) {
            const VleJournalRecord& c = r[first + i];
            EXPECT_EQ(c.mCode, kVleSetParameter) << index << " #" << i;
            EXPECT_EQ(c.mInts[0], refreshed[i]) << index << " #" << i;
            EXPECT_EQ(c.mValue, k.CachedEngineParameter(refreshed[i])) << index << " #" << i;
        }
        EXPECT_EQ(r[first].mValue, 0.375f);
    }
    // The same through "Spectrum Profile" (blob 4 at its fifth step), in the next block.
    ASSERT_TRUE(p->SetParameter(FindId(*p, "Spectrum Profile"), 4.5f / 8.0f));
    Play(*p, 44100.5f, 32);
    r = journal.Take();
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r[0].mCode, kVleLoadPreset);
    EXPECT_EQ(r[0].mBlobSize, 10662);

    // Notes: the construction curve turns a loud note-on into a note-off; a
    // rising curve plays it; poly pressure reaches nothing.
    const uint32_t loud = 0x90u << 8 | 69u << 16 | 127u << 24;
    k.KernelParameter(95, loud);
    ExpectCalls(journal.Take(), {{kVleNoteOff, 69}}, "silent curve");
    MakeAudible(*p);
    Play(*p, 44100.5f, 32, {Note(0x90, 69, 127), Note(0xA0, 69, 100), Note(0x80, 69, 0)});
    r = journal.Take();
    std::vector<VleJournalRecord> notes;
    for (const VleJournalRecord& record : r)
        if (record.mCode == kVleNoteOn || record.mCode == kVleNoteOff)
            notes.push_back(record);
    ExpectCalls(notes, {{kVleNoteOn, 69}, {kVleNoteOff, 69}}, "rising curve");
    if (!notes.empty()) {
        EXPECT_EQ(notes[0].mValue, 1.0f);
    }

    // Destruction: every voice released, then the instance.
    p.reset();
    r = journal.Take();
    ExpectCalls(r, {{kVleReleaseAll}, {kVleDestroyInstance}}, "destruction");
    if (r.size() == 2) {
        EXPECT_EQ(r[0].mInstance, -1);
        EXPECT_EQ(r[0].mHasBlock, 0);
        EXPECT_EQ(r[1].mHasBlock, 0);
    }
}

// The kernel's one program: the fourteen module blocks that the mappers
// write are declared in the working program block and in the current bank's,
// the five global blocks in the global record; stage 1 fills the program's
// two items, which are the output blocks while the program is active.
TEST_F(CorvellProcessor, ProgramDeclaresItsModuleBlocks)
{
    BrisantProcessor p;
    BrisantSoftwareAudioKernel& k = *p.Kernel();
    auto* program = dynamic_cast<Norvane::BrisantProgram*>(&k.MainProgram());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Chain(), &k.Chain());
    Norvane::KernelGlobals& g = k.Globals();
    auto expectHeader = [&](const uint8_t* block, uint32_t kind, uint32_t slot, uint32_t type, const char* where) {
        Norvane::KernelGlobals* owner = nullptr;
        std::memcpy(&owner, block, sizeof(owner));
        uint32_t word2 = 0;
        std::memcpy(&word2, block + 8, 4);
        EXPECT_EQ(owner, &g) << where << " slot " << slot;
        EXPECT_EQ(word2 >> 16, type) << where << " slot " << slot;
        EXPECT_EQ(block[12], 1) << where << " slot " << slot;
        EXPECT_EQ(block[13], kind == 1 ? 1 : 2) << where << " slot " << slot;
        EXPECT_EQ(block[14], slot) << where << " slot " << slot;
        EXPECT_EQ(block[15], kind == 1 ? 1 : 0) << where << " slot " << slot;
    };
    const uint32_t programTypes[14] = {45, 47, 50, 90, 91, 40, 95, 64, 33, 92, 93, 100, 28, 94};
    // The preset generator filled the other bank; the current one is declared.
    for (int i = 0; i < 14; ++i) {
        const uint32_t slot = Norvane::BrisantProgram::kDeclaredSlotOrder[i];
        expectHeader(k.ModuleBlock(1, slot), 1, slot, programTypes[i], "working");
        expectHeader(g.image.CurrentProgramBlock() + Norvane::kProgramSlotOffsets[slot], 1, slot, programTypes[i],
                     "bank");
    }
    const uint32_t globalSlots[5][2] = {{20, 46}, {22, 63}, {21, 55}, {23, 65}, {19, 10}};
    for (const auto& gs : globalSlots)
        expectHeader(k.ModuleBlock(0, gs[0]), 0, gs[0], gs[1], "global");

    float left[32], right[32];
    for (int i = 0; i < 32; ++i) {
        left[i] = 0.01f * static_cast<float>(i);
        right[i] = -left[i];
    }
    const float* signals[2] = {left, right};
    EXPECT_EQ(program->ProcessStage(1, signals), 0);
    EXPECT_EQ(program->ProcessStage(5, nullptr), 0);
    EXPECT_EQ(std::memcmp(program->Left().data, left, sizeof(left)), 0);
    EXPECT_EQ(std::memcmp(program->Right().data, right, sizeof(right)), 0);
    EXPECT_EQ(program->Left().base, 0.5f);
    EXPECT_EQ(program->Left().ownIndex, -1);
    EXPECT_TRUE(program->Left().IsAudio());
    EXPECT_TRUE(program->Right().IsAudio());
    EXPECT_EQ(k.OutputBlock(2), nullptr);
    // The start passes leave the program loaded, waiting (state 9) for the
    // next message-only pass: until then its channels read silence.
    EXPECT_EQ(k.ProgramState(0), 9u);
    ASSERT_FALSE(k.ProgramActive(0));
    const float* silent = k.OutputBlock(0);
    ASSERT_NE(silent, nullptr);
    EXPECT_NE(silent, program->Left().data);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(silent[i], 0.0f) << i;
    k.ProcessBlock(nullptr, true);
    ASSERT_TRUE(k.ProgramActive(0)) << k.ProgramState(0);
    EXPECT_EQ(k.OutputBlock(0), program->Left().data);
    EXPECT_EQ(k.OutputBlock(1), program->Right().data);
}

TEST_F(CorvellProcessor, SetupClampsAndRestartsOnlyOnANewRate)
{
    BrisantProcessor p;
    struct Case {
        float rate;
        int32_t engineRate;
    } cases[] = {{8000.0f, 11025}, {250000.0f, 192000}, {48000.0f, 48000}, {48000.0f, 48000}, {44100.5f, 44100}};
    for (const Case& c : cases) {
        float rate = c.rate;
        EXPECT_TRUE(p.Setup(&rate));
        EXPECT_TRUE(p.EngineStarted());
        EXPECT_EQ(p.EngineRate(), c.engineRate) << c.rate;
    }
    EXPECT_FLOAT_EQ(p.Kernel()->Globals().sampleRate, 44100.5f);
    EXPECT_FLOAT_EQ(p.Kernel()->CachedEngineParameter(43), 44100.5f);
}

TEST_F(CorvellProcessor, SilentByDefaultThenInTune)
{
    BrisantProcessor p;
    p.Initialize(nullptr, false);
    float rate = 48000.0f;
    p.Setup(&rate);
    Render quiet = Play(p, rate, 48000, {Note(0x90, 69, 127)});
    EXPECT_EQ(Peak(quiet.left), 0.0);
    EXPECT_EQ(p.NoteNotices(), 1u);
    Play(p, rate, 4800, {Note(0x80, 69, 0)});

    MakeAudible(p);
    Play(p, rate, 9600); // the messages run, the level ramps in
    EXPECT_EQ(p.Kernel()->CurveCount(), 2);
    Render tone = Play(p, rate, 48000, {Note(0x90, 69, 127)});
    ASSERT_GT(Peak(tone.left), 0.01);
    EXPECT_LT(Peak(tone.left), 1.0);
    EXPECT_NEAR(Pitch(tone.left, 4800, 32768, rate, 440.0), 440.0, 1.0);
    EXPECT_NEAR(Pitch(tone.right, 4800, 32768, rate, 440.0), 440.0, 1.0);
}

// Settings and a note in the same block: the note is played with the new
// settings (before, it met the silent curve and was lost).
TEST_F(CorvellProcessor, NoteInTheBlockOfItsSettingsSounds)
{
    BrisantProcessor p;
    p.Initialize(nullptr, false);
    float rate = 48000.0f;
    p.Setup(&rate);
    MakeAudible(p);
    Render r = Play(p, rate, 9600, {Note(0x90, 60, 100)});
    EXPECT_GT(Peak(r.left), 0.01);
}

// After Setup, blocks with notes, parameter changes and every effect and the
// amp running neither allocate, lock nor throw.
TEST_F(CorvellProcessor, BlocksAreRealTimeSafe)
{
    BrisantProcessor p;
    p.Initialize(nullptr, false);
    float rate = 48000.0f;
    p.Setup(&rate);
    MakeAudible(p);
    for (const char* on : {"Chorus On/Off", "Phaser On/Off", "Delay On/Off", "Overdrive On/Off", "Guitar Amp On"})
        p.SetParameter(FindId(p, on), 1.0f);
    p.SetParameter(FindId(p, "Guitar Amp Reverb"), 0.5f);
    Play(p, rate, 4800);
    const std::vector<NorvaneMIDIPacket> chord = {Note(0x90, 48, 100), Note(0x90, 55, 100), Note(0x90, 64, 100)};
    for (const NorvaneMIDIPacket& packet : chord)
        p.ProcessMidiEvent(&packet);
    std::vector<float> left(32), right(32);
    float* outs[2] = {left.data(), right.data()};
    ProcessData_V3 data{};
    data.mHeaderV3.mSampleRate = rate;
    data.mNumSamples = 32;
    data.mNumOutputs = 2;
    data.mOutputs = outs;
    const uint32_t pickup = FindId(p, "Pickup Distance");
    Norvane::Test::RealTimeGuard guard;
    for (int b = 0; b < 3000; ++b) {
        if (b == 100)
            p.SetParameter(pickup, 0.6f);
        p.ProcessBlock(&data);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

TEST_F(CorvellProcessor, KeysAcrossTheKeyboardAreInTune)
{
    BrisantProcessor p;
    p.Initialize(nullptr, false);
    float rate = 44100.0f;
    p.Setup(&rate);
    MakeAudible(p);
    Play(p, rate, 9600);
    for (int key : {33, 48, 60, 81, 96}) {
        const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        Render r = Play(p, rate, 44100, {Note(0x90, static_cast<uint8_t>(key), 100)});
        Play(p, rate, 22050, {Note(0x80, static_cast<uint8_t>(key), 0)});
        ASSERT_GT(Peak(r.left), 0.001) << key;
        EXPECT_NEAR(Pitch(r.left, 4410, 32768, rate, f), f, f * 0.0015) << key;
    }
}

TEST_F(CorvellProcessor, VelocityCurvePointsAndGuards)
{
    BrisantProcessor p;
    BrisantSoftwareAudioKernel& k = *p.Kernel();
    auto word = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    };
    // Defaults: every velocity gives 0.
    EXPECT_EQ(k.CurveVelocity(1.0f), 0.0f);
    EXPECT_EQ(k.CurveVelocity(0.5f), 0.0f);
    k.KernelParameter(96, 2);
    k.KernelParameter(97, word(0.0f));
    k.KernelParameter(98, word(1.0f));
    k.KernelParameter(102, word(1.0f));
    EXPECT_FLOAT_EQ(k.CurveVelocity(127 * BrisantSoftwareAudioKernel::kVelocityScale), 1.0f);
    EXPECT_FLOAT_EQ(k.CurveVelocity(64 * BrisantSoftwareAudioKernel::kVelocityScale), 64.0f / 127.0f);
    // A segment of no width answers its upper point; a count past 5 stays at 5.
    k.KernelParameter(102, word(0.0f));
    EXPECT_FLOAT_EQ(k.CurveVelocity(0.0f), 1.0f);
    k.KernelParameter(96, 1000);
    EXPECT_EQ(k.CurveCount(), 5);
    k.KernelParameter(97, word(std::nanf("")));
    k.KernelParameter(102, word(0.5f));
    for (float v : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, -1.0f}) {
        const float out = k.CurveVelocity(v);
        EXPECT_TRUE(out >= 0.0f && out <= 1.0f) << v;
    }
    EXPECT_EQ(k.KernelParameter(63, 0), -1);
    EXPECT_EQ(k.KernelParameter(105, 0), -1);
}

TEST_F(CorvellProcessor, RenderOffChannelFilterAndPressure)
{
    BrisantProcessor p;
    p.Initialize(nullptr, false);
    float rate = 44100.0f;
    p.Setup(&rate);
    MakeAudible(p);
    Play(p, rate, 9600);
    p.Kernel()->KernelParameter(94, 1);
    Render off = Play(p, rate, 8820, {Note(0x90, 60, 127)});
    EXPECT_EQ(Peak(off.left), 0.0);
    EXPECT_EQ(Peak(off.right), 0.0);
    // Messages still run: the note-off of the muted note and a new setting.
    Play(p, rate, 4410, {Note(0x80, 60, 0)});
    p.Kernel()->KernelParameter(94, 0);
    Play(p, rate, 44100);

    p.Kernel()->KernelParameter(93, 2);
    const uint32_t before = p.NoteNotices();
    Render other = Play(p, rate, 8820, {Note(0x92, 60, 127), Note(0xA1, 60, 100)});
    EXPECT_EQ(Peak(other.left), 0.0);
    EXPECT_EQ(p.NoteNotices(), before);
    Render played = Play(p, rate, 8820, {Note(0x91, 60, 127)});
    EXPECT_GT(Peak(played.left), 0.01);
    EXPECT_EQ(p.NoteNotices(), before + 1);
}

TEST_F(CorvellProcessor, PresetLoadingHandshakeOnce)
{
    BrisantProcessor p;
    ParameterPacket* list = nullptr;
    int32_t count = 0;
    EXPECT_FALSE(p.GetOutputParameters(&list, &count));
    ASSERT_TRUE(p.SetParameter(FindId(p, "PresetLoading"), 1.0f));
    ASSERT_TRUE(p.GetOutputParameters(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mId, 0xFFFFFFFFu);
    EXPECT_EQ(list[0].mSampleOffset, 0);
    EXPECT_EQ(list[0].mValue, 0.0f);
    EXPECT_FALSE(p.GetOutputParameters(&list, &count));
    const uint32_t unknown = 5;
    EXPECT_THROW(p.ReceiveKernelMessage(reinterpret_cast<const uint8_t*>(&unknown)), std::out_of_range);
}

TEST_F(CorvellProcessor, StateRoundTripRestoresEveryValue)
{
    BrisantProcessor a;
    MakeAudible(a);
    a.SetParameter(FindId(a, "Pickup Distance"), 0.3f);
    uint64_t size = 0;
    a.GetState(nullptr, &size);
    std::vector<uint8_t> chunk(size);
    ASSERT_TRUE(a.GetState(chunk.data(), &size));
    BrisantProcessor b;
    ASSERT_TRUE(b.SetState(chunk.data(), size));
    for (uint32_t id = 0; id < 235; ++id) {
        float va = -1.0f, vb = -2.0f;
        a.GetParameter(id, &va);
        b.GetParameter(id, &vb);
        EXPECT_EQ(std::memcmp(&va, &vb, 4), 0) << id;
    }
    std::vector<uint8_t> again(size);
    ASSERT_TRUE(b.GetState(again.data(), &size));
    EXPECT_EQ(chunk, again);
}

// Every control of the engine that the content exposes changes the sound,
// each the way its name says: a key at velocity 100 held 0.3 s, rendered with
// the control at its lowest and at its highest position; and the eight
// spectrum profiles sound eight ways.
TEST_F(CorvellProcessor, EngineControlsActAsTheirNamesSay)
{
    const float rate = 48000.0f;
    auto render = [&](const char* control, float position, int key) {
        BrisantProcessor p;
        p.Initialize(nullptr, false);
        float r = rate;
        p.Setup(&r);
        MakeAudible(p);
        EXPECT_TRUE(p.SetParameter(FindId(p, control), position));
        Play(p, rate, 9600);
        Render a = Play(p, rate, 14400, {Note(0x90, static_cast<uint8_t>(key), 100)});
        Render b = Play(p, rate, 9600, {Note(0x80, static_cast<uint8_t>(key), 0)});
        a.left.insert(a.left.end(), b.left.begin(), b.left.end());
        return a.left;
    };
    auto* rms = &Norvane::Test::WindowRms;
    auto* harmonic = &Norvane::Test::KeyHarmonic;
    auto* edge = &Norvane::Test::EdgeEnergy;
    struct Case {
        const char* control;
        // Larger at the highest position than at the lowest.
        std::function<double(const std::vector<float>&)> grows;
    };
    const Case cases[] = {
        // Closer, the tine drives the pickup into its curve: more overtones.
        {"Pickup Distance",
         [&](const auto& x) { return -(harmonic(x, 48, 2) + harmonic(x, 48, 3)) / harmonic(x, 48, 1); }},
        {"Pickup Alignment", [&](const auto& x) { return harmonic(x, 48, 2) / harmonic(x, 48, 1); }},
        {"Tonebar Resonance", [&](const auto& x) { return rms(x, 0.25, 0.3) / rms(x, 0.04, 0.09); }},
        {"Damper Distance", [&](const auto& x) { return rms(x, 0.33, 0.4); }},
        {"Hammer Noise", [&](const auto& x) { return edge(x, 0.0, 0.004) / edge(x, 0.1, 0.104); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const std::vector<float> low = render(c.control, 0.0f, 48), high = render(c.control, 1.0f, 48);
        double difference = 0.0;
        for (size_t i = 0; i < low.size(); ++i)
            difference = std::max(difference, std::fabs(double(low[i]) - high[i]));
        EXPECT_GT(20.0 * std::log10(std::max(difference, 1e-12)), -60.0);
        EXPECT_GT(c.grows(high), c.grows(low));
    }
    std::vector<std::vector<float>> profiles;
    for (int k = 0; k < 8; ++k)
        profiles.push_back(render("Spectrum Profile", (k + 0.5f) / 8.0f, 60));
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) {
            double difference = 0.0;
            for (size_t i = 0; i < profiles[a].size(); ++i)
                difference = std::max(difference, std::fabs(double(profiles[a][i]) - profiles[b][i]));
            EXPECT_GT(20.0 * std::log10(std::max(difference, 1e-12)), -60.0) << "profiles " << a << " and " << b;
        }
}

// The effect chain alone, on a known input.
namespace {

struct ChainRig {
    FxProcessor chain;
    float inL[32], inR[32], outL[32], outR[32];
    explicit ChainRig(int32_t mode)
    {
        chain.Init(nullptr);
        chain.SetSampleRate(48000.0f);
        chain.SetSetting(92, static_cast<uint32_t>(mode));
        float zeroDb = 0.0f;
        uint32_t w;
        std::memcpy(&w, &zeroDb, 4);
        chain.SetSetting(64, w);
        for (int i = 0; i < 32; ++i) {
            inL[i] = 0.25f * std::sin(0.3f * i);
            inR[i] = 0.1f * std::cos(0.17f * i);
        }
    }
    void Run(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            chain.Process(inL, inR, outL, outR, true);
    }
    // Block `block` of a burst of two sines, or zeros outside the burst.
    void Feed(int block, bool burst)
    {
        for (int i = 0; i < 32; ++i) {
            inL[i] = burst ? 0.25f * std::sin(0.3f * float(block * 32 + i)) : 0.0f;
            inR[i] = burst ? 0.1f * std::cos(0.17f * float(block * 32 + i)) : 0.0f;
        }
    }
};

} // namespace

TEST(CorvellChain, StagesAndPositions)
{
    // Mode 2: stereo through, no output model; the level starts on its
    // target in the first block after a set-up.
    {
        ChainRig rig(2);
        rig.chain.Process(rig.inL, rig.inR, rig.outL, rig.outR, true);
        EXPECT_NEAR(rig.outL[1], rig.inL[1], 1e-6f);
        rig.Run(200);
        EXPECT_NEAR(rig.chain.SmoothedLevel(), 1.0f, 1e-4f);
        for (int i = 0; i < 32; ++i) {
            EXPECT_NEAR(rig.outL[i], rig.inL[i], 1e-4f);
            EXPECT_NEAR(rig.outR[i], rig.inR[i], 1e-4f);
        }
    }
    // Mode 0, amp off, flanger off at every position: the filtered mono sum on both sides.
    {
        ChainRig rig(0);
        rig.chain.SetSetting(79, 0x3F800000u); // tone volume 1
        rig.Run(200);
        EXPECT_TRUE(rig.chain.Bypassed(FxProcessor::kFlanger));
        double energy = 0.0;
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(rig.outL[i], rig.outR[i]);
            energy += rig.outL[i] * rig.outL[i];
        }
        EXPECT_GT(energy, 1e-4);
    }
    // One effect in two positions runs once, at the first; an order entry
    // outside 0..5 passes.
    {
        ChainRig once(2), twice(2), outside(2);
        for (ChainRig* rig : {&once, &twice, &outside}) {
            rig->chain.SetParameter(52, 0.8f);
            rig->chain.SetParameter(54, 0.7f);
            rig->chain.SetParameter(55, 1.0f);
        }
        once.chain.SetSetting(88, 5);
        twice.chain.SetSetting(88, 5);
        twice.chain.SetSetting(89, 5);
        outside.chain.SetSetting(88, 9);
        outside.chain.SetSetting(89, static_cast<uint32_t>(-3));
        once.Run(100);
        twice.Run(100);
        outside.Run(100);
        double diff = 0.0;
        for (int i = 0; i < 32; ++i) {
            diff += std::fabs(once.outL[i] - twice.outL[i]);
            EXPECT_NEAR(outside.outL[i], outside.inL[i], 1e-4f);
        }
        EXPECT_EQ(diff, 0.0);
        EXPECT_GT(std::fabs(once.outL[7] - once.inL[7]), 1e-3);
    }
    // A phaser that cannot run (tempo not positive) passes its input.
    {
        ChainRig rig(2);
        rig.chain.SetParameter(44, 1.0f);
        rig.chain.SetSetting(88, 1);
        rig.chain.Context().tempo = 0.0f;
        rig.Run(200);
        for (int i = 0; i < 32; ++i)
            EXPECT_NEAR(rig.outL[i], rig.inL[i], 1e-4f);
    }
    FxProcessor chain;
    EXPECT_THROW(chain.BindParameter("no-such-module", "rate", 26), std::runtime_error);
    EXPECT_NO_THROW(chain.BindParameter("FlangerStereo", "no-such-name", 33));
}

// The library as the plug-in loads it: the factory is its one export (the
// engine's entry is not re-exported), and two processors live side by side.
TEST_F(CorvellProcessor, LoadedLibraryExportsOnlyTheFactory)
{
    void* handle = dlopen(PV_CORVELL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto entry = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(handle, "GetProcessorFactory"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(dlsym(handle, "vle_callback"), nullptr);
    std::unique_ptr<IProcessorFactory> factory(entry());
    EXPECT_STREQ(factory->mName, "Brisant");
    std::unique_ptr<IProcessor> p(factory->CreateProcessor());
    std::unique_ptr<IProcessor> q(factory->CreateProcessor());
    ASSERT_TRUE(p && q);
    EXPECT_EQ(static_cast<IProcessor_V3*>(p.get())->GetParameterCount(), 235u);
    EXPECT_EQ(dlsym(handle, "_ZN7Norvane9Processor16BrisantProcessorC1Ev"), nullptr);
}

// Every effect alone, switched on with its values at the ends of their
// ranges and in the middle, under half a second of a loud sine with noise:
// the chain's output stays finite and within the effect's gains (a
// resonance's lift, the compressor's input and output gains of up to +12 and
// +48 dB), and once the input has stopped whatever rings (a flanger's or a
// phaser's resonance, the delay's echoes) dies away under -60 dBFS within
// 10 s. A phaser at full feedback used to hold its ring for ever, and the
// delay at full feedback its echoes.
TEST(CorvellChain, EveryEffectAtEveryValueStaysBoundedAndDiesAway)
{
    // The largest gain over the input of each effect, in dB.
    const double mostGainDb[FxProcessor::kNumEffects] = {12.0, 12.0, 12.0, 12.0, 60.0, 12.0};
    for (int effect = 0; effect < FxProcessor::kNumEffects; ++effect) {
        for (float value : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << value);
            const int burstEnd = 750;
            ChainRig rig(2);
            for (uint32_t id = 25; id <= 61; ++id)
                if (std::find(std::begin(FxProcessor::kSwitchIds), std::end(FxProcessor::kSwitchIds), id) ==
                    std::end(FxProcessor::kSwitchIds))
                    rig.chain.SetParameter(id, value);
            for (uint32_t id : FxProcessor::kSwitchIds)
                rig.chain.SetParameter(id, 0.0f);
            rig.chain.SetParameter(FxProcessor::kSwitchIds[effect], 1.0f);
            rig.chain.SetSetting(88, static_cast<uint32_t>(effect));
            for (uint32_t slot = 89; slot <= 91; ++slot)
                rig.chain.SetSetting(slot, 9);
            uint32_t seed = 7;
            double peak = 0.0, inPeak = 0.0;
            int lastLoud = burstEnd;
            const int blocks = burstEnd + 15000;
            for (int b = 0; b < blocks; ++b) {
                for (int i = 0; i < 32; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    const float noise = static_cast<float>(static_cast<int32_t>(seed)) * (0.1f / 2147483648.0f);
                    rig.inL[i] = b < burstEnd ? 0.4f * std::sin(0.05f * static_cast<float>(b * 32 + i)) + noise : 0.0f;
                    rig.inR[i] = rig.inL[i] * -0.8f;
                    inPeak = std::max(inPeak, std::fabs(double(rig.inL[i])));
                }
                rig.chain.Process(rig.inL, rig.inR, rig.outL, rig.outR, false);
                for (int i = 0; i < 32; ++i) {
                    ASSERT_TRUE(std::isfinite(rig.outL[i]) && std::isfinite(rig.outR[i])) << "block " << b;
                    const double m = std::max(std::fabs(double(rig.outL[i])), std::fabs(double(rig.outR[i])));
                    peak = std::max(peak, m);
                    if (m > 1e-3)
                        lastLoud = b;
                }
            }
            EXPECT_LE(20.0 * std::log10(peak / inPeak), mostGainDb[effect] + 0.1);
            EXPECT_LT((lastLoud - burstEnd) * 32.0 / 48000.0, 10.0) << "seconds of ringing";
        }
    }
}

// A value beyond the float range inside the chain (here a NaN handed in) gives
// one silent block and no more: the chain's memories start again, so the
// following blocks sound.
TEST(CorvellChain, ANonFiniteBlockIsSilencedAndTheChainStartsAgain)
{
    ChainRig rig(2);
    rig.chain.SetParameter(38, 1.0f); // flanger on, in every position
    rig.Run(50);
    rig.inL[5] = std::numeric_limits<float>::quiet_NaN();
    rig.chain.Process(rig.inL, rig.inR, rig.outL, rig.outR, true);
    EXPECT_EQ(rig.chain.NonFiniteBlocks(), 1u);
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(rig.outL[i] == 0.0f && rig.outR[i] == 0.0f) << i;
    rig.inL[5] = 0.25f * std::sin(0.3f * 5);
    rig.Run(50);
    EXPECT_EQ(rig.chain.NonFiniteBlocks(), 1u);
    double energy = 0.0;
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(std::isfinite(rig.outL[i]) && std::isfinite(rig.outR[i]));
        energy += rig.outL[i] * rig.outL[i];
    }
    EXPECT_GT(energy, 1e-3);
}

// Each peak band of the equaliser at the top of its range lifts a note at its
// frequency well above its level with the band flat (0.5). Flat bands leave
// the engine's blocks untouched: from the first block after a set-up, and
// again once a lifted band is back at flat and has settled.
TEST_F(CorvellProcessor, EqualiserBandsLiftTheirFrequency)
{
    const struct {
        const char* mBand;
        uint8_t mKey; // a key whose fundamental lies at the band's frequency
        double mHz;
    } bands[] = {{"1 kHz peak gain", 83, 987.8}, {"2 kHz peak gain", 95, 1975.5}, {"4 kHz peak gain", 107, 3951.1}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band.mBand);
        double level[2] = {};
        for (int lifted = 0; lifted < 2; ++lifted) {
            BrisantProcessor p;
            p.Initialize(nullptr, false);
            float rate = 48000.0f;
            p.Setup(&rate);
            MakeAudible(p);
            const uint32_t id = FindId(p, band.mBand);
            Play(p, rate, 32);
            EXPECT_TRUE(p.Kernel()->EqualiserPasses());
            ASSERT_TRUE(p.SetParameter(id, lifted ? 1.0f : 0.5f));
            Play(p, rate, 9600);
            EXPECT_EQ(p.Kernel()->EqualiserPasses(), !lifted);
            Render r = Play(p, rate, 24000, {Note(0x90, band.mKey, 100)});
            level[lifted] = Norvane::Test::HannMagnitude(r.left.data() + 2400, 16384, rate, band.mHz);
            if (lifted) {
                ASSERT_TRUE(p.SetParameter(id, 0.5f));
                Play(p, rate, 9600);
                EXPECT_TRUE(p.Kernel()->EqualiserPasses());
            }
        }
        ASSERT_GT(level[0], 0.0);
        EXPECT_GT(20.0 * std::log10(level[1] / level[0]), 6.0) << level[0] << " -> " << level[1];
    }
}

// Every effect alone in the first position, fed a burst and then silence:
// while it still sounds (the delay's echoes in flight, the chorus's lines)
// it runs; once it has been silent in and out for longer than it holds
// anything it sleeps, and a burst after that comes out as from a twin whose
// stages never skipped, within the silence floor.
TEST(CorvellChain, SilentEffectsSleepAndWakeAsTheyWere)
{
    for (int effect = 0; effect < FxProcessor::kNumEffects; ++effect) {
        SCOPED_TRACE(effect);
        ChainRig skipping(2), running(2);
        running.chain.SetSkipSilentStages(false);
        for (ChainRig* rig : {&skipping, &running}) {
            rig->chain.SetParameter(57, 0.3f); // delay feedback
            rig->chain.SetParameter(61, 0.5f); // delay mix
            rig->chain.SetParameter(56, 0.2f); // delay time
            rig->chain.SetParameter(FxProcessor::kSwitchIds[effect], 1.0f);
            rig->chain.SetSetting(88, static_cast<uint32_t>(effect));
            for (uint32_t slot = 89; slot <= 91; ++slot)
                rig->chain.SetSetting(slot, 9); // positions that pass
        }
        double difference = 0.0;
        bool sleptWhileSounding = false, slept = false;
        for (int b = 0; b < 15000; ++b) {
            // Bursts at the start and after 8 s.
            const bool burst = b < 50 || (b >= 12000 && b < 12050);
            for (ChainRig* rig : {&skipping, &running}) {
                rig->Feed(b, burst);
                rig->chain.Process(rig->inL, rig->inR, rig->outL, rig->outR, false);
            }
            const bool sounding = !Norvane::dsp::BlockIsSilent(running.outL, 32);
            sleptWhileSounding = sleptWhileSounding || (sounding && skipping.chain.SleepingStages() > 0);
            slept = slept || skipping.chain.SleepingStages() > 0;
            for (int i = 0; i < 32; ++i)
                difference = std::max({difference, std::fabs(double(skipping.outL[i]) - running.outL[i]),
                                       std::fabs(double(skipping.outR[i]) - running.outR[i])});
        }
        EXPECT_TRUE(slept);
        EXPECT_FALSE(sleptWhileSounding);
        EXPECT_LT(difference, 1e-5);
    }
}

TEST(CorvellChain, ZerosSkippedAsIfProcessed)
{
    // A chain handed its blocks of zeros through SkipZeros (or Process where
    // it refuses) against one that processes them all: after a burst, the
    // silence and a second burst they sound the same bit for bit. Each
    // effect stands in the first position with a bypassed one after it (it
    // still counts its silence) and positions that pass; the output models
    // are the filtered mono path with and without the amp, and stereo.
    const struct {
        int32_t mode;
        bool amp;
    } outputs[] = {{0, false}, {0, true}, {2, false}};
    for (const auto& [mode, amp] : outputs) {
        for (int effect = 0; effect < FxProcessor::kNumEffects; ++effect) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " amp " << amp << " effect " << effect);
            const int bypassed = (effect + 1) % FxProcessor::kNumEffects;
            ChainRig skipping(mode), running(mode);
            for (ChainRig* rig : {&skipping, &running}) {
                rig->chain.SetParameter(57, 0.3f); // delay feedback
                rig->chain.SetParameter(61, 0.5f); // delay mix
                rig->chain.SetParameter(56, 0.2f); // delay time
                rig->chain.SetParameter(FxProcessor::kSwitchIds[effect], 1.0f);
                rig->chain.SetSetting(77, amp ? 1u : 0u);
                rig->chain.SetSetting(88, static_cast<uint32_t>(effect));
                rig->chain.SetSetting(89, static_cast<uint32_t>(bypassed));
                rig->chain.SetSetting(90, 9);
                rig->chain.SetSetting(91, 9);
            }
            int skipped = 0;
            for (int b = 0; b < 12000; ++b) {
                const bool burst = b < 50 || (b >= 11000 && b < 11050);
                for (ChainRig* rig : {&skipping, &running}) {
                    rig->Feed(b, burst);
                }
                running.chain.Process(running.inL, running.inR, running.outL, running.outR, true);
                if (!burst && skipping.chain.SkipZeros(true)) {
                    ++skipped;
                    EXPECT_TRUE(Norvane::dsp::BlockIsSilent(running.outL, 32) &&
                                Norvane::dsp::BlockIsSilent(running.outR, 32))
                        << "block " << b;
                    ASSERT_EQ(skipping.chain.SleepingStages(), running.chain.SleepingStages()) << "block " << b;
                    continue;
                }
                skipping.chain.Process(skipping.inL, skipping.inR, skipping.outL, skipping.outR, true);
                ASSERT_EQ(std::memcmp(skipping.outL, running.outL, sizeof(running.outL)), 0) << "block " << b;
                ASSERT_EQ(std::memcmp(skipping.outR, running.outR, sizeof(running.outR)), 0) << "block " << b;
            }
            EXPECT_GT(skipped, 3000);
            EXPECT_EQ(skipping.chain.AtRest(), running.chain.AtRest());
        }
    }
}

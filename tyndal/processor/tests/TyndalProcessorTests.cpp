// The workstation's processor over the built engine library: the parameter
// space, the effect slots, blocks, state, outgoing lists, the library's
// lifetime, and the processor without its engine.
#include "RealTimeGuard.h"
#include "Resources.h"
#include "TyndalEngineLibrary.h"
#include "TyndalProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::Tyndal;

namespace {

// Shared by the whole test binary. Once any fixture test has run, the engine folder stays on the
// search path, so the test without an engine reads this flag to tell whether its setting still
// exists.
bool sEnginePathAdded = false;

void AddEngineFolder()
{
    // Every fixture test comes through here, but the resource search is process-wide, so the
    // folder is added on the first call and later calls change nothing.
    if (!sEnginePathAdded)
        Resources::GetInstance().AddNewResourcesPath(TYNDAL_ENGINE_FOLDER);
    sEnginePathAdded = true;
}

// Keeps error lines and drops every other log type, so a test can count refusals without other
// messages getting in the way.
struct RecordingHandler : Processor::IProcessorHandler {
    void Log(const char* text, int32_t type) override
    {
        if (type == kLogTypeError)
            errors.push_back(text);
    }
    void DumpBinary(const uint8_t*, uint64_t) override {}
    std::vector<std::string> errors;
};

// One host block record over two output channels.
struct Block {
    // The record holds raw pointers into this object's own vectors, and a copied Block would still
    // point at the buffers of its source. Build one in place and keep it alive through the process
    // call. Both channels start as zeros, so a test that checks for silence has to fill them
    // first.
    explicit Block(uint32_t frames) : left(frames), right(frames)
    {
        channels[0] = left.data();
        channels[1] = right.data();
        data.mOutputs = channels;
        data.mNumOutputs = 2;
        data.mNumSamples = frames;
        data.mHeaderV3.mSampleRate = 48000.0f;
        data.mHeaderV3.mTempo = 120.0f;
    }
    // The packets are moved into the member because the record keeps only a pointer and a count;
    // they must live as long as the block is in use. A second call replaces the earlier packets,
    // it does not add to them.
    void Midi(std::vector<Processor::NorvaneMIDIPacket> packets)
    {
        midi = std::move(packets);
        data.mMidiPackets = midi.data();
        data.mMidiCount = static_cast<uint32_t>(midi.size());
    }
    std::vector<float> left, right;
    float* channels[2] = {};
    std::vector<Processor::NorvaneMIDIPacket> midi;
    Processor::ProcessData_V3 data{};
};

// Builds a three-byte channel message: status 0x90 starts a note and 0x80 ends it, both on the
// first MIDI channel. The offset counts frames from the start of the block that carries the
// packet.
Processor::NorvaneMIDIPacket Note(uint8_t status, uint8_t key, uint8_t velocity, int32_t offset = 0)
{
    Processor::NorvaneMIDIPacket p{};
    p.mStatus = status;
    p.mData1 = key;
    p.mData2 = velocity;
    p.mSampleOffset = offset;
    p.mSize = 3;
    return p;
}

// Times the upward zero crossings and divides the whole periods between the first and the last by
// the time they span. Using the full span keeps the error of a single crossing small.
double ZeroCrossingFrequency(const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Linear interpolation places the crossing between two samples: with -0.25 followed by
            // 0.75 it is -0.25 / -1.0 = 0.25 of a frame after the first. The divisor cannot be
            // zero, because the earlier sample is below zero and the later one is not.
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    // N crossings enclose N - 1 periods: 441 crossings spread over 48000 frames at 48 kHz give 440
    // Hz. With fewer than two there is no period to measure, and 0 makes the caller's comparison
    // fail.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// Each test gets a new processor with the engine loaded. A failed assertion in SetUp skips the
// test body but still runs TearDown. The count n is also the id of the first effect parameter, so
// the tests write effect ids as n plus an offset.
class TyndalProcessor : public ::testing::Test {
  protected:
    void SetUp() override
    {
        AddEngineFolder();
        p = std::make_unique<Tyndal2Processor>();
        ASSERT_NE(p->Engine(), nullptr) << "the engine library was not found in " << TYNDAL_ENGINE_FOLDER;
        ASSERT_TRUE(p->Initialize(&handler, false));
        n = p->EngineParameterCount();
    }
    void TearDown() override
    {
        if (p)
            p->Terminate();
    }
    // Searches the processor in p by exact name. A miss is recorded as a failure, yet the caller
    // goes on with id 0, which is a real parameter, so later failures in the same test may only
    // follow from the miss. The id also holds for other instances, since they load the same
    // engine.
    uint32_t Id(const char* name)
    {
        for (uint32_t id = 0; id < p->GetParameterCount(); ++id) {
            Processor::ParamInfo info;
            if (p->GetParameterInfo(id, &info) && std::strcmp(info.mName, name) == 0)
                return id;
        }
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    // The sound of a single sine partial at the played pitch.
    void OnePartial()
    {
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(p->SetParameter(Id("PartialVolume 1"), 1.0f));
        ASSERT_TRUE(p->SetParameter(Id("DefaultIntonation"), 0.0f));
        ASSERT_TRUE(p->SetParameter(Id("OverallNoise"), 0.0f));
    }
    // Blocks of `frames` until the left channel is not silent (the worker
    // builds the tables first); false after 2 s.
    bool PlayUntilSounding(uint32_t frames)
    {
        // The limit is wall-clock time and not a number of blocks, because the tables are built on
        // another thread while blocks render much faster than real time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            // These blocks carry no MIDI, so the note must have been sent before the call. The
            // first sounding block is consumed here and does not appear in a later recording.
            Block b(frames);
            p->ProcessBlock(&b.data);
            for (float x : b.left)
                if (x != 0.0f)
                    return true;
        }
        return false;
    }
    // Renders whole blocks, so a total that is not a multiple of the block size is rounded up:
    // 48000 frames in blocks of 256 take 188 blocks and give 48128 frames. The right channel is
    // appended to what the caller's vector already holds.
    std::vector<float> Record(uint32_t total, uint32_t frames, std::vector<float>* right = nullptr)
    {
        std::vector<float> left;
        for (uint32_t done = 0; done < total; done += frames) {
            Block b(frames);
            p->ProcessBlock(&b.data);
            left.insert(left.end(), b.left.begin(), b.left.end());
            if (right)
                right->insert(right->end(), b.right.begin(), b.right.end());
        }
        return left;
    }

    // Declared before the processor so that it is destroyed after it; the processor is given a
    // pointer to this handler in SetUp.
    RecordingHandler handler;
    std::unique_ptr<Tyndal2Processor> p;
    uint32_t n = 0;
};

} // namespace

// Runs before the engine's folder joins the search (the test binary's folders
// hold no engine library).
TEST(TyndalProcessorWithoutEngine, AnswersWithNothingAndRendersSilence)
{
    // Tests normally run in the order they are defined, but shuffling or repeating them can put a
    // fixture test first. The engine would then be found and every expectation below would fail,
    // so the test steps aside.
    if (sEnginePathAdded)
        GTEST_SKIP() << "the engine folder is already searched";
    Tyndal2Processor p;
    ASSERT_EQ(p.Engine(), nullptr);
    EXPECT_TRUE(p.Initialize(nullptr, false));
    EXPECT_EQ(p.GetParameterCount(), 0u);
    EXPECT_EQ(p.GetInfo()->mParameterNumber, 0u);
    float v = 0.0f;
    EXPECT_FALSE(p.GetParameter(0, &v));
    EXPECT_FALSE(p.SetParameter(0, 0.5f));
    Processor::ParamInfo info;
    EXPECT_FALSE(p.GetParameterInfo(0, &info));
    // Starts at 10 so the check below shows that a refused call still writes a size of zero.
    uint64_t size = 10;
    EXPECT_FALSE(p.GetState(nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(p.SetState("x", 1));
    float rate = 48000.0f;
    EXPECT_TRUE(p.Setup(&rate));
    Block b(32);
    // Filled with ones because the block's buffers begin as zeros: silence has to be written by
    // the processor, not merely left in place.
    std::fill(b.left.begin(), b.left.end(), 1.0f);
    std::fill(b.right.begin(), b.right.end(), 1.0f);
    EXPECT_TRUE(p.ProcessBlock(&b.data));
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(b.left[i] + b.right[i], 0.0f);
    Processor::ParameterPacket* params = nullptr;
    Processor::ParamDataPacket* texts = nullptr;
    Processor::NorvaneMIDIPacket* midi = nullptr;
    // Starting at 7 exposes a call that returns true without setting its count.
    int32_t c1 = 7, c2 = 7, c3 = 7;
    EXPECT_TRUE(p.GetOutputParameters(&params, &c1));
    EXPECT_TRUE(p.GetOutputParamData(&texts, &c2));
    EXPECT_TRUE(p.GetOutputMidiEvents(&midi, &c3));
    EXPECT_EQ(c1 + c2 + c3, 0);
    EXPECT_FALSE(EngineLibraryLoaded());
}

TEST_F(TyndalProcessor, TheEnginesRowsThenTheProcessorsMakeTheParameterSpace)
{
    EXPECT_GT(n, 0u);
    EXPECT_EQ(p->GetParameterCount(), n + 149);
    EXPECT_EQ(p->GetInfo()->mParameterNumber, n + 149);
    EXPECT_EQ(p->GetBlockSize(96000.0f), 32u);
    Processor::ParamInfo info;
    ASSERT_TRUE(p->GetParameterInfo(2, &info));
    EXPECT_STREQ(info.mName, "OverallVolume");
    EXPECT_EQ(info.mMin, -50.0f);
    EXPECT_EQ(info.mMax, 0.0f);
    // 501 values over the 50 units from -50 to 0 make 500 steps, 0.1 each when evenly spaced.
    EXPECT_EQ(info.mValuesNb, 501u);
    EXPECT_EQ(info.mType, Processor::ParamInfo::kType_Float);
    // Data rows keep their sizes.
    const int timbreName = p->Engine()->FindParameter("TimbreName");
    ASSERT_TRUE(p->GetParameterInfo(static_cast<uint32_t>(timbreName), &info));
    EXPECT_EQ(info.mType, Processor::ParamInfo::kType_Data);
    EXPECT_EQ(info.mDataSize, static_cast<uint64_t>(p->Engine()->GetParameterInfo(timbreName)->dataSize));
    EXPECT_GT(info.mDataSize, 0u);

    struct Row {
        uint32_t offset;
        const char* name;
        uint32_t values;
    };
    // Each slot takes 49 ids, so the slots begin at offsets 0, 49 and 98. Offset 98 + 48 = 146 is
    // the last cell of the third slot, directly before the two switches at 147 and 148. Only the
    // type rows report a number of values, one for each of the seven effect kinds.
    for (const Row& row : {Row{0, "Effect1_FXTYPE", 7}, Row{1, "Effect1_ACTIVE", 0}, Row{2, "Effect1_DRYWET", 0},
                           Row{3, "Effect1_Chorus_TypeEffet", 0}, Row{49, "Effect2_FXTYPE", 7},
                           Row{52, "Effect2_Chorus_TypeEffet", 0}, Row{98 + 26, "Effect3_Delay_time_ch1", 0},
                           Row{98 + 48, "Effect3_DubDelay_dry_wet", 0}, Row{147, "PresetLoading", 0},
                           Row{148, "AllNotesOffZero", 0}}) {
        SCOPED_TRACE(row.name);
        uint32_t id = 0;
        ASSERT_TRUE(p->GetParameterInfoByIndex(n + row.offset, &id, &info));
        EXPECT_EQ(id, n + row.offset);
        EXPECT_STREQ(info.mName, row.name);
        EXPECT_EQ(info.mValuesNb, row.values);
        EXPECT_EQ(info.mMin, 0.0f);
        EXPECT_EQ(info.mMax, 1.0f);
    }
    // The valid ids end at n + 148, so this is the first one past the end.
    EXPECT_FALSE(p->GetParameterInfo(n + 149, &info));
    float v = 0.0f;
    EXPECT_FALSE(p->GetParameter(n + 149, &v));
    EXPECT_FALSE(p->SetParameter(n + 149, 0.5f));
    // NaN is refused and changes nothing.
    EXPECT_FALSE(p->SetParameter(2, std::numeric_limits<float>::quiet_NaN()));
    // Id 2 is an engine row and n + 3 an effect cell, so both halves of the parameter space are
    // shown to refuse NaN.
    EXPECT_FALSE(p->SetParameter(n + 3, std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(TyndalProcessor, EffectParametersDriveTheSlots)
{
    struct Case {
        uint32_t offset;
        float value;
        int32_t slot;
        int32_t kind;
    };
    // The 0 to 1 range maps to kinds 0 to 6. Both 0.999 and 1.0 must give 6: plain truncation of
    // value times 6 would turn 5.994 into 5, and the top of the range must not run past the last
    // kind.
    for (const Case& c : {Case{0, 0.0f, 0, 0}, Case{0, 0.5f, 0, 3}, Case{49, 1.0f, 1, 6}, Case{98, 0.2f, 2, 1},
                          Case{49, 0.999f, 1, 6}}) {
        ASSERT_TRUE(p->SetParameter(n + c.offset, c.value));
        EXPECT_EQ(p->Chain().Kind(c.slot), c.kind) << c.offset << " " << c.value;
    }
    // The cases above gave this slot a kind, yet it is still bypassed: choosing an effect does not
    // switch it on.
    EXPECT_TRUE(p->Chain().Bypassed(0));
    // Any value above zero is not required to reach one half to count as active; 0.3 already
    // switches the slot on.
    ASSERT_TRUE(p->SetParameter(n + 1, 0.3f));
    EXPECT_FALSE(p->Chain().Bypassed(0));
    ASSERT_TRUE(p->SetParameter(n + 1, 0.0f));
    EXPECT_TRUE(p->Chain().Bypassed(0));
    // Offset 51 is 49 + 2, the dry/wet cell of the second slot, which the chain calls slot 1. A
    // quarter is exact in binary, so the values can be compared without a tolerance.
    ASSERT_TRUE(p->SetParameter(n + 51, 0.25f));
    EXPECT_EQ(p->Chain().DryWet(1), 0.25f);
    // A module parameter is stored and read back; no engine row moves.
    const float volume = p->Engine()->GetParameterValue(2);
    ASSERT_TRUE(p->SetParameter(n + 98 + 26, 0.625f));
    float v = 0.0f;
    ASSERT_TRUE(p->GetParameter(n + 98 + 26, &v));
    EXPECT_EQ(v, 0.625f);
    EXPECT_EQ(p->Engine()->GetParameterValue(2), volume);
}

// "AllNotesOffZero" sounds everything off whatever its value; "PresetLoading"
// passes its own value to the engine's all-sounds-off trigger.
TEST_F(TyndalProcessor, TheServiceSwitchesSoundEverythingOff)
{
    OnePartial();
    float rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    Block first(32);
    p->ProcessBlock(&first.data);
    struct Case {
        uint32_t offset;
        float value;
        bool silences;
    };
    // The last case is the control: the same trigger gets a value of 0 and the note must go on
    // sounding. Without it, a note that dies by itself would look like a working switch.
    for (const Case c : {Case{148, 0.0f, true}, Case{147, 1.0f, true}, Case{147, 0.0f, false}}) {
        SCOPED_TRACE(c.offset);
        Block on(32);
        on.Midi({Note(0x90, 69, 127)});
        p->ProcessBlock(&on.data);
        ASSERT_TRUE(PlayUntilSounding(32));
        ASSERT_TRUE(p->SetParameter(n + c.offset, c.value));
        Record(4800, 32); // the quick damp
        const std::vector<float> after = Record(3200, 32);
        float peak = 0.0f;
        for (float x : after)
            peak = std::max(peak, std::fabs(x));
        if (c.silences)
            EXPECT_LT(peak, 1e-4f);
        else
            EXPECT_GT(peak, 0.05f);
        // Ends the note and lets one second pass, so that the release of a note still sounding
        // cannot reach the next case's peak.
        Block off(32);
        off.Midi({Note(0x80, 69, 0)});
        p->ProcessBlock(&off.data);
        Record(48000, 32);
    }
}

TEST_F(TyndalProcessor, AnA4FromOnePartialPlays440HzThroughTheChain)
{
    OnePartial();
    float rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    Block first(32);
    p->ProcessBlock(&first.data); // the first block after a new rate stops every note
    Block on(32);
    on.Midi({Note(0x90, 69, 127)});
    p->ProcessBlock(&on.data);
    ASSERT_TRUE(PlayUntilSounding(32));
    std::vector<float> right;
    const std::vector<float> left = Record(48000, 32, &right);
    // Key 69 is A4, 440 Hz in the usual tuning. The recording starts after the first sounding
    // block, so the silence before the tables were ready cannot distort the measurement.
    EXPECT_NEAR(ZeroCrossingFrequency(left, 48000.0), 440.0, 1.0);
    EXPECT_NEAR(ZeroCrossingFrequency(right, 48000.0), 440.0, 1.0);
    // Loud, with headroom.
    float loud = 0.0f;
    for (float x : left)
        loud = std::max(loud, std::fabs(x));
    EXPECT_GT(loud, 0.05f);
    EXPECT_LT(loud, 1.0f);
}

TEST_F(TyndalProcessor, LongRecordsRunIn32FrameBlocksAndSoundAsShortOnes)
{
    // Two processors with the same timbre: one fed 256-frame records, one 32.
    auto other = std::make_unique<Tyndal2Processor>();
    ASSERT_TRUE(other->Initialize(nullptr, false));
    // Rows are looked up on each processor's own engine here, because Id and OnePartial work on p
    // alone.
    for (Tyndal2Processor* q : {p.get(), other.get()}) {
        for (const char* name : {"PartialVolume 1", "DefaultIntonation", "OverallNoise"}) {
            const int row = q->Engine()->FindParameter(name);
            q->SetParameter(static_cast<uint32_t>(row), std::strcmp(name, "PartialVolume 1") == 0 ? 1.0f : 0.0f);
        }
        float rate = 48000.0f;
        q->Setup(&rate);
        Block b(32);
        q->ProcessBlock(&b.data);
    }
    // Wait until both have their tables, without a note.
    Block probe(32);
    probe.Midi({Note(0x90, 60, 100)});
    p->ProcessBlock(&probe.data);
    ASSERT_TRUE(PlayUntilSounding(32));
    // PlayUntilSounding and Record always act on p, so the two processors change places whenever
    // the second one needs them. The swaps come in pairs: afterwards p is again the processor that
    // gets the long record, and the one TearDown terminates.
    std::swap(p, other);
    Block probe2(32);
    probe2.Midi({Note(0x90, 60, 100)});
    p->ProcessBlock(&probe2.data);
    ASSERT_TRUE(PlayUntilSounding(32));
    std::swap(p, other);
    for (Tyndal2Processor* q : {p.get(), other.get()}) {
        Block off(32);
        off.Midi({Note(0x80, 60, 0)});
        q->ProcessBlock(&off.data);
    }
    // Both go silent, then get the same note in the same place.
    Record(48000, 256);
    std::swap(p, other);
    Record(48000, 32);
    std::swap(p, other);
    Block longBlock(256);
    // Frame 70 lies in the third 32-frame block, 2 * 32 + 6, so the short run below sends the same
    // note at k == 2 with offset 6.
    longBlock.Midi({Note(0x90, 69, 110, 70)});
    std::vector<float> a;
    {
        // The guard covers the process call alone. The block and its packets are allocated before
        // it, and the scope closes before the output is copied, since both would count as
        // allocations.
        Norvane::Test::RealTimeGuard guard;
        p->ProcessBlock(&longBlock.data);
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    a = longBlock.left;
    std::vector<float> b;
    for (uint32_t k = 0; k < 8; ++k) {
        Block shortBlock(32);
        if (k == 2)
            shortBlock.Midi({Note(0x90, 69, 110, 6)});
        other->ProcessBlock(&shortBlock.data);
        b.insert(b.end(), shortBlock.left.begin(), shortBlock.left.end());
    }
    // Exact equality is meant: cutting a long record into blocks must give the same samples, with
    // the note starting on the same frame.
    EXPECT_EQ(a, b);
    other->Terminate();
}

TEST_F(TyndalProcessor, WithEverySlotBypassedTheOutputIsTheEngines)
{
    FxProcessor& chain = p->Chain();
    // The chain's input is written directly, so the engine takes no part and the expected output
    // is known to the last bit.
    for (int32_t i = 0; i < 32; ++i) {
        chain.InputLeft()[i] = std::sin(0.1f * static_cast<float>(i));
        chain.InputRight()[i] = -0.5f * chain.InputLeft()[i];
    }
    // Kinds chosen but bypassed.
    p->SetParameter(n + 0, 0.5f);
    p->SetParameter(n + 49, 0.9f);
    chain.Process(Polyvault::BlockRecord{120.0f, 48000.0f, 32});
    // The comparison is by bits, not by value. The first right sample is -0.0, and even adding a
    // zero to it would change its sign bit and fail the check on the right channel.
    EXPECT_EQ(std::memcmp(chain.OutputLeft(), chain.InputLeft(), 32 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(chain.OutputRight(), chain.InputRight(), 32 * sizeof(float)), 0);
    // A gated kind that cannot run (tempo 0) passes its input on.
    p->SetParameter(n + 0, 0.5f); // chorus
    p->SetParameter(n + 1, 1.0f);
    chain.Process(Polyvault::BlockRecord{0.0f, 48000.0f, 32});
    EXPECT_EQ(std::memcmp(chain.OutputLeft(), chain.InputLeft(), 32 * sizeof(float)), 0);
    // Vector instructions that load four floats from an aligned address need it to be a multiple
    // of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chain.InputLeft()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chain.OutputRight()) % 16, 0u);
}

TEST_F(TyndalProcessor, AnalogDelaysProcessLeftAndRightApartFromTheSameCells)
{
    float rate = 48000.0f;
    p->Setup(&rate);
    p->SetParameter(n + 98, 1.0f); // slot 3: analog delays
    p->SetParameter(n + 99, 1.0f);
    p->SetParameter(n + 98 + 48, 1.0f); // wet
    p->SetParameter(n + 98 + 43, 0.1f); // delay time
    p->SetParameter(n + 98 + 45, 0.5f); // feedback
    FxProcessor& chain = p->Chain();
    bool leftSounds = false, rightSounds = false;
    // 400 blocks are 12800 frames, about 0.27 s at 48 kHz, which leaves the delay time to bring
    // the impulse back.
    for (int32_t block = 0; block < 400; ++block) {
        for (int32_t i = 0; i < 32; ++i) {
            // The input is rewritten before every block, so the impulse enters once, on the left
            // only. Any nonzero sample on the right must then have leaked from the left channel's
            // delay.
            chain.InputLeft()[i] = block == 0 && i == 0 ? 1.0f : 0.0f;
            chain.InputRight()[i] = 0.0f;
        }
        chain.Process(Polyvault::BlockRecord{120.0f, 48000.0f, 32});
        for (int32_t i = 0; i < 32; ++i) {
            leftSounds = leftSounds || chain.OutputLeft()[i] != 0.0f;
            rightSounds = rightSounds || chain.OutputRight()[i] != 0.0f;
        }
    }
    EXPECT_TRUE(leftSounds);
    EXPECT_FALSE(rightSounds);
}

// Each slot's chorus reads its "type" from its own block of the effect
// values: a known signal through the chain with one slot running the chorus
// changes with that slot's type cell and with no other slot's. Every run
// starts from a fresh processor, so equal settings give equal samples.
TEST_F(TyndalProcessor, EachSlotsChorusTypeComesFromItsOwnBlock)
{
    struct Run {
        int32_t slot;     // the slot that runs the chorus; the others stay bypassed
        float firstType;  // the type cell of slot 1's block
        float secondType; // the type cell of slot 2's block
    };
    // EXPECT is used throughout because the lambda returns a vector, and a failing ASSERT can only
    // return from a function that returns nothing.
    auto play = [&](const Run& run) {
        Tyndal2Processor q;
        EXPECT_TRUE(q.Initialize(nullptr, false));
        float rate = 48000.0f;
        EXPECT_TRUE(q.Setup(&rate));
        const uint32_t base = n + static_cast<uint32_t>(kFxSlotParameters * run.slot);
        EXPECT_TRUE(q.SetParameter(base + 0, 0.5f)); // chorus
        EXPECT_TRUE(q.SetParameter(base + 1, 1.0f)); // active
        EXPECT_TRUE(q.SetParameter(base + 4, 2.0f)); // rate, Hz
        EXPECT_TRUE(q.SetParameter(base + 5, 1.0f)); // depth
        EXPECT_TRUE(q.SetParameter(base + 8, 0.5f)); // base delay
        EXPECT_TRUE(q.SetParameter(base + 9, 1.0f)); // all wet
        EXPECT_TRUE(q.SetParameter(n + 3, run.firstType));
        // Offset 52 is 49 + 3, the same cell in the second slot's block that n + 3 is in the
        // first. Both are written in every run, whichever slot runs the chorus.
        EXPECT_TRUE(q.SetParameter(n + 52, run.secondType));
        FxProcessor& chain = q.Chain();
        std::vector<float> out;
        for (int32_t block = 0; block < 300; ++block) {
            for (int32_t i = 0; i < kFxFrames; ++i) {
                // The frame count runs on across blocks, so the two sines have no jump at a block
                // edge that could show up as a difference. Left and right get different
                // frequencies.
                const float t = static_cast<float>(block * kFxFrames + i);
                chain.InputLeft()[i] = 0.5f * std::sin(0.0571f * t);
                chain.InputRight()[i] = 0.5f * std::sin(0.0373f * t);
            }
            chain.Process(Polyvault::BlockRecord{120.0f, 48000.0f, kFxFrames});
            out.insert(out.end(), chain.OutputLeft(), chain.OutputLeft() + kFxFrames);
            out.insert(out.end(), chain.OutputRight(), chain.OutputRight() + kFxFrames);
        }
        q.Terminate();
        return out;
    };
    auto largestDifference = [](const std::vector<float>& a, const std::vector<float>& b) {
        float d = 0.0f;
        // Both recordings must be equally long; each run gives 300 blocks of 32 frames for two
        // channels, 19200 samples.
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max(d, std::fabs(a[i] - b[i]));
        return d;
    };
    // Type 0 runs one voice, type 1 three.
    for (int32_t slot : {0, 1}) {
        const std::vector<float> reference = play({slot, 0.0f, 0.0f});
        // Compared with the reference, this run changes only the type cell of the slot that plays,
        // and the next run only the cell of the bypassed one.
        const std::vector<float> own = play(slot == 0 ? Run{0, 1.0f, 0.0f} : Run{1, 0.0f, 1.0f});
        const std::vector<float> other = play(slot == 0 ? Run{0, 0.0f, 1.0f} : Run{1, 1.0f, 0.0f});
        EXPECT_GT(largestDifference(reference, own), 0.05f) << "slot " << slot + 1 << " ignores its own type";
        EXPECT_EQ(reference, other) << "slot " << slot + 1 << " follows the other slot's type";
        // The control for the exact comparison above: if two runs with equal settings could
        // differ, equality with the other slot's type changed would prove nothing.
        EXPECT_EQ(reference, play({slot, 0.0f, 0.0f})) << "runs with the same settings differ";
    }
}

TEST_F(TyndalProcessor, BindingAnUnknownModuleThrows)
{
    float cells[149] = {};
    try {
        p->Chain().BindModuleParameter(0, "ring-modulator", "rate", 3, cells);
        // Another exception type is not caught here; it reaches the test framework, which fails
        // the test.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown module in FxProcessor");
    }
}

TEST_F(TyndalProcessor, SetupRefusesRatesThatCannotBe)
{
    // NaN needs a check of its own, since every ordered comparison with it is false, and infinity
    // would pass a test for a positive rate.
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        float rate = bad;
        EXPECT_FALSE(p->Setup(&rate)) << bad;
    }
    EXPECT_FALSE(p->Setup(nullptr));
    float rate = 44100.0f;
    EXPECT_TRUE(p->Setup(&rate));
}

TEST_F(TyndalProcessor, StateIsTheEnginesTimbreTextAndABadOneIsRefused)
{
    uint64_t size = 0;
    const bool has = p->GetState(nullptr, &size);
    int engineSize = 0;
    p->Engine()->GetState(0, nullptr, &engineSize);
    // The engine reports its size as a signed int, so a negative one is expected to reach the host
    // as zero.
    EXPECT_EQ(size, static_cast<uint64_t>(std::max(engineSize, 0)));
    // Refused before the engine sees them: no data, no size, beyond the int32 range.
    EXPECT_FALSE(p->SetState(nullptr, 10));
    EXPECT_FALSE(p->SetState("x", 0));
    // Cut to 32 bits, this size would become 0, so it has to be refused before any narrowing. The
    // same holds for 1 << 33 below.
    EXPECT_FALSE(p->SetState("x", uint64_t{1} << 32));
    EXPECT_FALSE(handler.errors.empty());
    // Cleared so that the refusal of the unreadable text can be checked as exactly one message.
    handler.errors.clear();
    uint64_t huge = uint64_t{1} << 33;
    EXPECT_FALSE(p->GetState(nullptr, &huge));
    // Text the engine cannot read is refused and said so.
    const char garbage[] = "\x01\x02 not a timbre";
    EXPECT_FALSE(p->SetState(garbage, sizeof(garbage)));
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_NE(handler.errors[0].find("refused"), std::string::npos);

    // The refusals above are already checked at this point; only the round trip is skipped when
    // there is no state to carry.
    if (!has || size == 0)
        GTEST_SKIP() << "the engine library gives no state chunk yet";
    OnePartial();
    // The timbre text holds what differs from the defaults: it grew.
    ASSERT_TRUE(p->GetState(nullptr, &size));
    std::vector<char> saved(size);
    ASSERT_TRUE(p->GetState(saved.data(), &size));
    // The state goes into a second instance, since reading it back in p would find the value that
    // was set there directly.
    auto fresh = std::make_unique<Tyndal2Processor>();
    ASSERT_TRUE(fresh->Initialize(nullptr, false));
    ASSERT_TRUE(fresh->SetState(saved.data(), saved.size()));
    const uint32_t partial = static_cast<uint32_t>(p->Engine()->FindParameter("PartialVolume 1"));
    float a = 0.0f, b = 0.0f;
    p->GetParameter(partial, &a);
    fresh->GetParameter(partial, &b);
    EXPECT_EQ(a, b);
    fresh->Terminate();
}

TEST_F(TyndalProcessor, OutgoingListsWithNothingPendingCountZero)
{
    float rate = 48000.0f;
    p->Setup(&rate);
    Block b(32);
    p->ProcessBlock(&b.data);
    Processor::ParameterPacket* params = nullptr;
    Processor::ParamDataPacket* texts = nullptr;
    Processor::NorvaneMIDIPacket* midi = nullptr;
    int32_t c1 = 7, c2 = 7, c3 = 7;
    // The flags are cleared by hand after the block, so the lists are read with nothing pending,
    // whatever that block left set.
    p->Engine()->paramsChanged = false;
    p->Engine()->timersActive = false;
    EXPECT_TRUE(p->GetOutputParameters(&params, &c1));
    EXPECT_TRUE(p->GetOutputParamData(&texts, &c2));
    EXPECT_TRUE(p->GetOutputMidiEvents(&midi, &c3));
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 0);
    EXPECT_EQ(c3, 0);
}

TEST_F(TyndalProcessor, TheTempoReachesTheEngineOnlyWhenItChanges)
{
    Block b(32);
    b.data.mHeaderV3.mTempo = 97.0f;
    p->ProcessBlock(&b.data);
    EXPECT_EQ(p->Engine()->tempoBpm, 97.0f);
    // The engine's own value is what the processor compares against: a
    // second block at the same tempo leaves a value written behind its back.
    p->Engine()->tempoBps = -1.0f;
    p->ProcessBlock(&b.data);
    EXPECT_EQ(p->Engine()->tempoBps, -1.0f);
    b.data.mHeaderV3.mTempo = 140.0f;
    p->ProcessBlock(&b.data);
    EXPECT_NEAR(p->Engine()->tempoBps, 140.0f / 60.0f, 1e-5f);
}

TEST_F(TyndalProcessor, TheLastInstanceFreesTheEngineLibrary)
{
    const int before = EngineInstanceCount();
    auto second = std::make_unique<Tyndal2Processor>();
    ASSERT_NE(second->Engine(), nullptr);
    EXPECT_EQ(EngineInstanceCount(), before + 1);
    // Terminate is not called first: destroying the processor must be enough to give up its hold
    // on the library.
    p.reset();
    EXPECT_TRUE(EngineLibraryLoaded());
    second.reset();
    EXPECT_EQ(EngineInstanceCount(), before - 1);
    // Other instances in the process would keep the library loaded, so the unload is checked only
    // when p was the sole one at the start.
    if (before == 1) {
        EXPECT_FALSE(EngineLibraryLoaded());
    }
    // A new instance loads it again.
    p = std::make_unique<Tyndal2Processor>();
    EXPECT_NE(p->Engine(), nullptr);
}

namespace {

// Peak of the left channel over `total` frames of offline 32-frame blocks,
// the first one starting `notes`.
float OfflinePeak(Tyndal2Processor& q, uint32_t total, std::vector<Processor::NorvaneMIDIPacket> notes = {},
                  uint32_t from = 0)
{
    // The blocks are marked offline, so the engine finishes its tables at the block start and no
    // waiting loop is needed. Playing goes on from wherever the processor stands: a call without
    // notes continues those already held. Blocks that start before `from` are rendered but not
    // measured.
    float peak = 0.0f;
    for (uint32_t done = 0; done < total; done += 32) {
        Block b(32);
        b.data.mHeaderV3.mOffline = 1;
        if (done == 0)
            b.Midi(notes);
        q.ProcessBlock(&b.data);
        if (done >= from)
            for (float x : b.left)
                peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

} // namespace

TEST_F(TyndalProcessor, OfflineANoteRightAfterAStateLoadSoundsFromTheFirstBlock)
{
    OnePartial();
    uint64_t size = 0;
    ASSERT_TRUE(p->GetState(nullptr, &size));
    std::vector<char> saved(size);
    ASSERT_TRUE(p->GetState(saved.data(), &size));

    // A fresh instance set up and loaded, then rendered at once, as an export does.
    auto fresh = std::make_unique<Tyndal2Processor>();
    ASSERT_TRUE(fresh->Initialize(&handler, false));
    float rate = 48000.0f;
    ASSERT_TRUE(fresh->Setup(&rate));
    ASSERT_TRUE(fresh->SetState(saved.data(), saved.size()));
    // A noise floor in the first block could be taken for the note, so it is turned off here. Id
    // searches p, but the engine's rows have the same ids in both instances.
    fresh->SetParameter(Id("OverallNoise"), 0.0f);
    // The block covers only 32 frames, 0.67 ms, so the note is still in its attack and a small
    // threshold has to do. The next call carries on with the same note and asks for full level.
    EXPECT_GT(OfflinePeak(*fresh, 32, {Note(0x90, 69, 127)}), 1e-4f) << "the note's first block";
    EXPECT_GT(OfflinePeak(*fresh, 4800), 0.05f);
    fresh->Terminate();
}

TEST_F(TyndalProcessor, VelocityRoutedToVolumeScalesTheNote)
{
    OnePartial();
    float rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    OfflinePeak(*p, 256); // the default routes are built and in use
    // Modulator 3 sends velocity to volume. Its amount first, then its curve
    // and style, each after the routes were built once more.
    ASSERT_TRUE(p->SetParameter(Id("Modulator_3_Partial_1"), 1.0f));
    OfflinePeak(*p, 256);
    ASSERT_TRUE(p->SetParameter(Id("Modulator_3_Curve"), 0.0f));
    ASSERT_TRUE(p->SetParameter(Id("Modulator_3_Style"), 0.0f));
    struct Case {
        uint8_t velocity;
        float peak = 0.0f;
    };
    // The velocities neither rise nor fall steadily, so a level that just drifted from one note to
    // the next could not match all the ratios.
    Case cases[] = {{30}, {127}, {64}};
    for (Case& c : cases) {
        // The peak is taken from the second 0.1 s, after the attack. The note-off and two silent
        // seconds then keep its release out of the next note's peak.
        c.peak = OfflinePeak(*p, 9600, {Note(0x90, 69, c.velocity)}, 4800);
        OfflinePeak(*p, 32, {Note(0x80, 69, 0)});
        OfflinePeak(*p, 96000);
    }
    // The loudest note is the divisor below, so a silent one has to stop the test here.
    ASSERT_GT(cases[1].peak, 0.05f);
    // Linear scaling: the level follows velocity / 127.
    EXPECT_NEAR(cases[0].peak / cases[1].peak, 30.0f / 127.0f, 0.01f);
    EXPECT_NEAR(cases[2].peak / cases[1].peak, 64.0f / 127.0f, 0.01f);
}

TEST_F(TyndalProcessor, ArpeggioStepsReachTheOutgoingMidiList)
{
    OnePartial();
    float rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    ASSERT_TRUE(p->SetParameter(Id("ArpegMIDISend"), 1.0f));
    ASSERT_TRUE(p->SetParameter(Id("TimbreArpeggiate"), 1.0f));
    ASSERT_TRUE(p->SetParameter(Id("TimbreRepeat"), 1.0f));
    const int rateRow = p->Engine()->FindParameter("TimbreRepeatRate");
    // SetParameter takes the row's own scale, so 10 Hz is converted through the engine first.
    ASSERT_TRUE(p->SetParameter(Id("TimbreRepeatRate"), p->Engine()->PlainToValue(rateRow, 10.0f)));
    OfflinePeak(*p, 256);
    std::vector<std::pair<int, int>> events;
    // Has to run after every block: the outgoing lists are fixed arrays reused by the next one,
    // and events not copied by then are lost. Only status and key are kept, so velocity and timing
    // are not compared.
    auto collect = [&] {
        Processor::NorvaneMIDIPacket* list = nullptr;
        int32_t count = -1;
        ASSERT_TRUE(p->GetOutputMidiEvents(&list, &count));
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(list[i].mSize, 3u);
            events.emplace_back(list[i].mStatus, list[i].mData1);
        }
    };
    OfflinePeak(*p, 32, {Note(0x90, 60, 100), Note(0x90, 64, 100)});
    collect();
    for (int block = 0; block < 700; ++block) { // 0.47 s at 10 Hz: four steps
        OfflinePeak(*p, 32);
        collect();
    }
    OfflinePeak(*p, 32, {Note(0x80, 60, 0), Note(0x80, 64, 0)});
    collect();
    // A step lasts 4800 frames at 10 Hz, so notes start at frames 0, 4800, 9600, 14400 and 19200,
    // going back and forth between the two held keys. The sixth would start at 24000, beyond the
    // 22464 frames played, which leaves five pairs of on and off.
    const std::vector<std::pair<int, int>> expected{{0x90, 60}, {0x80, 60}, {0x90, 64}, {0x80, 64}, {0x90, 60},
                                                    {0x80, 60}, {0x90, 64}, {0x80, 64}, {0x90, 60}, {0x80, 60}};
    EXPECT_EQ(events, expected);
}

namespace {

// The left channel of a fresh instance set up, restored from `state` and
// rendered at once in 32-frame blocks, live or offline, a note in the first block.
std::vector<float> RenderAfterLoad(RecordingHandler& handler, const std::vector<char>& state, bool offline)
{
    // Each render uses a new instance, and nothing waits between SetState and the first block.
    // Only the offline flag differs between the two kinds of render, so the live one depends on
    // what Setup and SetState finished beforehand.
    Tyndal2Processor q;
    EXPECT_TRUE(q.Initialize(&handler, false));
    float rate = 48000.0f;
    EXPECT_TRUE(q.Setup(&rate));
    EXPECT_TRUE(q.SetState(state.data(), state.size()));
    std::vector<float> left;
    for (uint32_t done = 0; done < 9600; done += 32) {
        Block b(32);
        b.data.mHeaderV3.mOffline = offline ? 1 : 0;
        if (done == 0)
            b.Midi({Note(0x90, 57, 110), Note(0x90, 64, 90)});
        q.ProcessBlock(&b.data);
        left.insert(left.end(), b.left.begin(), b.left.end());
    }
    q.Terminate();
    return left;
}

} // namespace

TEST_F(TyndalProcessor, LiveANoteRightAfterAStateLoadSoundsAsOffline)
{
    // Two partials an octave apart with a vibrato, so every table and route
    // counts, and the timbre's noise floor as it is by default.
    OnePartial();
    ASSERT_TRUE(p->SetParameter(Id("PartialVolume 2"), 0.8f));
    ASSERT_TRUE(p->SetParameter(Id("PartialOctave 2"), 0.875f));
    ASSERT_TRUE(p->SetParameter(Id("PartialVibratoRate 1"), 0.4f));
    ASSERT_TRUE(p->SetParameter(Id("PartialVibratoCDepth 1"), 0.3f));
    uint64_t size = 0;
    ASSERT_TRUE(p->GetState(nullptr, &size));
    std::vector<char> state(size);
    ASSERT_TRUE(p->GetState(state.data(), &size));

    const std::vector<float> offline = RenderAfterLoad(handler, state, true);
    float first = 0.0f;
    for (int i = 0; i < 32; ++i)
        first = std::max(first, std::fabs(offline[static_cast<size_t>(i)]));
    // Guards the comparison below: two renders that both began with silent blocks while the tables
    // were missing could match and still be wrong.
    ASSERT_GT(first, 0.0f) << "the export sounds from its first block";
    // Rendered twice because a result that depended on another thread's timing might come out
    // right once.
    for (int run = 0; run < 2; ++run) {
        const std::vector<float> live = RenderAfterLoad(handler, state, false);
        // Samples must be equal, with no tolerance, and the first differing frame goes into the
        // message. Both renders are 9600 frames long, as this form of mismatch needs the second
        // range to be at least as long as the first.
        const auto diff = std::mismatch(live.begin(), live.end(), offline.begin());
        EXPECT_TRUE(diff.first == live.end()) << "live render " << run + 1 << " differs from the export from frame "
                                              << diff.first - live.begin();
    }
}
